# Runs PROGRAM with ARGS (a list) under VALGRIND's memcheck with standard input at end of file,
# and fails unless memcheck found nothing (no memory error, nothing definitely or indirectly
# lost: its errors go to standard error, and its status is then 1), nothing else went to
# standard error, the program exited with status 0 and it wrote exactly the contents of
# EXPECTED; with STARTS instead, something that begins with it; with PICTURE instead, an SVG
# picture into that file (removed first).
#
# ARGS are split as a shell splits words, quotes and all.
#
# cmake -DVALGRIND= -DPROGRAM= [-DARGS=] (-DEXPECTED= | -DSTARTS= | -DPICTURE=) -P memcheck.cmake
cmake_minimum_required(VERSION 3.25)
separate_arguments(ARGS UNIX_COMMAND "${ARGS}")
if(DEFINED PICTURE)
    file(REMOVE ${PICTURE})
endif()
execute_process(COMMAND ${VALGRIND} --quiet --error-exitcode=1 --leak-check=full
                        --errors-for-leak-kinds=definite,indirect ${PROGRAM} ${ARGS}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${ARGS} ended under memcheck with ${status}:\n${errors}")
endif()
if(DEFINED PICTURE)
    file(READ ${PICTURE} drawn LIMIT 64)
    string(FIND "${drawn}" "<?xml" at)
    if(NOT output STREQUAL "" OR NOT at EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGS} drew no picture into ${PICTURE}")
    endif()
    file(REMOVE ${PICTURE})
    return()
endif()
if(DEFINED STARTS)
    string(FIND "${output}" "${STARTS}" at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGS} wrote no text that begins with ${STARTS}")
    endif()
    return()
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} ${ARGS} wrote other than ${EXPECTED}:\n${output}")
endif()
