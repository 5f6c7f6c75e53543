# Installs the build tree BUILD into the prefix PREFIX and checks that both
# programs are in PREFIX/bin.
#
#   cmake -DBUILD=<build directory> -DPREFIX=<directory> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed:\n${output}")
endif()
foreach(program IN ITEMS quorvatrine-mcp-native quorvatrine-proof-verifier)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "${PREFIX}/bin/${program} was not installed:\n${output}")
  endif()
endforeach()
