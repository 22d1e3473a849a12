# Runs PROGRAM under VALGRIND's memcheck with standard input at end of file, and fails unless
# memcheck found nothing (its errors go to standard error, and its status is then 1), nothing
# else went to standard error and the program wrote exactly the contents of EXPECTED: the
# comparison of compare_output.cmake, with memcheck in front of the program.
#
# cmake -DVALGRIND= -DPROGRAM= -DEXPECTED= -P memcheck.cmake
cmake_minimum_required(VERSION 3.25)
set(PROGRAM ${VALGRIND} --quiet --error-exitcode=1 --leak-check=full
            --errors-for-leak-kinds=definite,indirect ${PROGRAM})
include(${CMAKE_CURRENT_LIST_DIR}/install/compare_output.cmake)
