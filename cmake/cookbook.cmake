# The recipe cookbook of quorvatrine-mcp-native, built from the collection in
# native/cookbook/recipes.
#
# Adding a recipe takes two files in native/cookbook/recipes and no other
# edit:
#
#   NN-<id>.cpp       the example program; NN is its two-digit table position,
#                     so the file names sort in table order. It starts with
#                     the marker lines
#                       // section: <section name>
#                       // task: <title>
#                       // guide: <guide path>
#                     and holds its steps in one
#                       QUORVATRINE_RECIPE(<id with "-" as "_">, <ErrorType>) { ... }
#                     (see native/cookbook/recipe.hpp for printing and checks);
#   NN-<id>.expected  the exact text the program prints.
#
# quorvatrine_cookbook(<target>) then adds to <target>:
# - every recipe program, compiled once into its own object (target
#   cookbook_recipe_<id with "_">) that holds its handler;
# - the generated source unit cookbook.cpp: the table of records in file
#   order and the handler cookbook::<id with "_"> of each recipe, which runs
#   the body and keeps its printed text (native/cookbook/generate.cmake);
# and, with tests, links every recipe's object once more with the shared
# main of native/cookbook/standalone_main.cpp into a standalone program, run
# by the CTest case cookbook.<id>, which compares its standard output with
# NN-<id>.expected byte for byte; e2e.native.cookbook_list runs the native
# program's list answer against one written from the marker lines.
function(quorvatrine_cookbook target)
  set(root ${PROJECT_SOURCE_DIR}/native/cookbook)
  file(GLOB programs CONFIGURE_DEPENDS ${root}/recipes/*.cpp)
  list(SORT programs)
  if(QUORVATRINE_TESTS)
    add_library(quorvatrine_cookbook_main OBJECT ${root}/standalone_main.cpp)
    target_include_directories(quorvatrine_cookbook_main PRIVATE ${root})
    target_link_libraries(quorvatrine_cookbook_main PRIVATE talvene_quorvatrine)
  endif()
  set(expected_files)
  foreach(program IN LISTS programs)
    string(REGEX REPLACE "\\.cpp$" ".expected" expected ${program})
    if(NOT EXISTS ${expected})
      message(FATAL_ERROR "cookbook: ${program} has no ${expected}")
    endif()
    list(APPEND expected_files ${expected})
    get_filename_component(stem ${program} NAME_WE)
    string(REGEX REPLACE "^[0-9]+-" "" id ${stem})
    string(REPLACE "-" "_" name ${id})

    add_library(cookbook_recipe_${name} OBJECT ${program})
    target_include_directories(cookbook_recipe_${name} PUBLIC ${root})
    target_link_libraries(cookbook_recipe_${name} PUBLIC talvene_quorvatrine)
    target_link_libraries(${target} PUBLIC cookbook_recipe_${name})

    if(QUORVATRINE_TESTS)
      # The same object and the shared main, which runs the handler that
      # this symbol names.
      add_executable(cookbook_${name})
      target_link_libraries(cookbook_${name} PRIVATE cookbook_recipe_${name} quorvatrine_cookbook_main)
      target_link_options(cookbook_${name} PRIVATE "LINKER:--defsym=quorvatrine_recipe_standalone=quorvatrine_recipe_${name}")
      set_target_properties(cookbook_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cookbook)
      add_test(NAME cookbook.${id}
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:cookbook_${name}> -DEXPECTED=${expected}
                       -P ${root}/compare_output.cmake)
    endif()
  endforeach()

  set(script ${root}/generate.cmake)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/cookbook.cpp)
  set(list_cases ${CMAKE_CURRENT_BINARY_DIR}/generated/cookbook_list.jsonl)
  string(REPLACE ";" "|" programs_argument "${programs}")
  add_custom_command(
    OUTPUT ${output} ${list_cases}
    COMMAND ${CMAKE_COMMAND} -DPROGRAMS=${programs_argument} -DOUTPUT=${output} -DLIST_CASES=${list_cases}
            -P ${script}
    DEPENDS ${programs} ${expected_files} ${script}
    COMMENT "Generating the recipe cookbook"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})

  if(QUORVATRINE_TESTS)
    add_test(NAME e2e.native.cookbook_list
             COMMAND e2e_runner --program quorvatrine-mcp-native=$<TARGET_FILE:quorvatrine-mcp-native> ${list_cases})
  endif()
endfunction()
