# quorvatrine_library(<name> PROFILE|COMPANION) declares the profile library
# source/profiles/<name> or the companion library source/companions/<name>:
#
# - target quorvatrine_<id> (<id>: <name> with hyphens as underscores), a
#   static library of src/**/*.cpp with src/ on its include path, linking
#   talvene_quorvatrine;
# - with tests, the test binary <id>_tests of tests/*.cpp, its CTest names
#   starting with "<name>.".
#
# The native program links every declared library (global property
# QUORVATRINE_LIBRARIES), so adding a library takes its directory and one
# call in source/CMakeLists.txt.
function(quorvatrine_library name kind)
  if(kind STREQUAL "PROFILE")
    set(directory ${PROJECT_SOURCE_DIR}/source/profiles/${name})
  elseif(kind STREQUAL "COMPANION")
    set(directory ${PROJECT_SOURCE_DIR}/source/companions/${name})
  else()
    message(FATAL_ERROR "quorvatrine_library(${name}): PROFILE or COMPANION, not '${kind}'")
  endif()
  string(REPLACE "-" "_" id ${name})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${directory}/src/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "quorvatrine_library(${name}): no sources in ${directory}/src")
  endif()
  add_library(quorvatrine_${id} STATIC ${sources})
  target_include_directories(quorvatrine_${id} PUBLIC ${directory}/src)
  target_link_libraries(quorvatrine_${id} PUBLIC talvene_quorvatrine)
  set_property(GLOBAL APPEND PROPERTY QUORVATRINE_LIBRARIES quorvatrine_${id})

  if(QUORVATRINE_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${directory}/tests/*.cpp)
    if(tests)
      add_executable(${id}_tests ${tests})
      target_link_libraries(${id}_tests PRIVATE quorvatrine_${id} quorvatrine_test_support PkgConfig::GMP GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${id}_tests TEST_PREFIX ${name}. DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
