# Runs PROGRAM under VALGRIND's memcheck with standard input at end of file, and fails unless
# memcheck found nothing, nothing went to standard error and the program wrote exactly the
# contents of EXPECTED. No shell
# stands between it and the programs, so no path needs quoting.
execute_process(
    COMMAND ${VALGRIND} --quiet --error-exitcode=1 --leak-check=full
            --errors-for-leak-kinds=definite,indirect ${PROGRAM}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE report
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "memcheck of ${PROGRAM} ended with ${status}:\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT report STREQUAL expected)
    message(FATAL_ERROR "under memcheck, ${PROGRAM} wrote another report:\n${report}")
endif()
