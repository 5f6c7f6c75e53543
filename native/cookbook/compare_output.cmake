cmake_minimum_required(VERSION 3.25)
# Runs a standalone recipe program and compares its standard output with the
# stored expected text, byte for byte:
#
#   cmake -DPROGRAM=<program> -DEXPECTED=<file> -P compare_output.cmake
execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE printed ERROR_VARIABLE diagnostics RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status}): ${diagnostics}")
endif()
file(READ "${EXPECTED}" expected HEX)
string(HEX "${printed}" printed_hex)
if(NOT printed_hex STREQUAL expected)
  file(READ "${EXPECTED}" expected_text)
  message(FATAL_ERROR "${PROGRAM} printed\n${printed}\ninstead of\n${expected_text}")
endif()
