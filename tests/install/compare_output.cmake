# Runs PROGRAM (a program, or a list: a program and what it runs) with standard input at end of
# file, and fails unless it exits with status 0, writes nothing to standard error and writes
# exactly the contents of EXPECTED.
#
# cmake -DPROGRAM= -DEXPECTED= -P compare_output.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(PROGRAM EXPECTED)

execute_process(COMMAND ${PROGRAM}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
string(REPLACE ";" " " command "${PROGRAM}")
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${command} ended with ${status}:\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${command} wrote other than ${EXPECTED}:\n${output}")
endif()
