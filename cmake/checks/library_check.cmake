# Checks quorvatrine_library on a throwaway project written into WORK: one
# profile and one companion library, each with a test, and a program that
# links every declared library the way the native program does. Passes when
# the project builds, the program runs and CTest names each test by its
# library.
#
#   cmake -DWORK=<directory> -DGENERATOR=<generator> -DCXX=<compiler> -DCTEST=<ctest>
#         -P library_check.cmake
file(REMOVE_RECURSE ${WORK})
get_filename_component(function_file ${CMAKE_CURRENT_LIST_DIR}/../library.cmake ABSOLUTE)

file(WRITE ${WORK}/project/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(library_check LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 23)
set(QUORVATRINE_TESTS ON)
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
add_library(talvene_quorvatrine INTERFACE)
add_library(quorvatrine_test_support INTERFACE)
add_library(PkgConfig::GMP INTERFACE IMPORTED)
include(${function_file})
quorvatrine_library(sample-profile PROFILE)
quorvatrine_library(sample-companion COMPANION)
get_property(libraries GLOBAL PROPERTY QUORVATRINE_LIBRARIES)
add_executable(program program.cpp)
target_link_libraries(program PRIVATE \${libraries})
")
file(WRITE ${WORK}/project/program.cpp
  "#include \"profile.hpp\"\n#include \"companion.hpp\"\nint main() { return profile_answer() + companion_answer() == 3 ? 0 : 1; }\n")
foreach(library IN ITEMS profiles/sample-profile:profile:1 companions/sample-companion:companion:2)
  string(REPLACE ":" ";" parts ${library})
  list(GET parts 0 directory)
  list(GET parts 1 stem)
  list(GET parts 2 answer)
  set(root ${WORK}/project/source/${directory})
  file(WRITE ${root}/src/${stem}.hpp "int ${stem}_answer();\n")
  file(WRITE ${root}/src/${stem}.cpp "#include \"${stem}.hpp\"\nint ${stem}_answer() { return ${answer}; }\n")
  file(WRITE ${root}/tests/${stem}_test.cpp
    "#include <gtest/gtest.h>\n#include \"${stem}.hpp\"\nTEST(Sample, Answers) { EXPECT_EQ(${stem}_answer(), ${answer}); }\n")
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed:\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(build ${WORK}/build)
run(${CMAKE_COMMAND} -S ${WORK}/project -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${build})
run(${build}/program)
run(${CTEST} --test-dir ${build} --output-on-failure)
foreach(test IN ITEMS sample-profile.Sample.Answers sample-companion.Sample.Answers)
  string(FIND "${output}" "${test}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "no CTest test ${test}:\n${output}")
  endif()
endforeach()
