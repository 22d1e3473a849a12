# The installed program still runs once its prefix is moved: BUILD_DIR, a shared build, is
# installed into WORK/installed, that folder renamed to WORK/moved, and the program run from
# there must write the whole report. Nothing is left at the first place for a path fixed at
# build or install time to find. Where gnuplot is found (GNUPLOT), mlqlab must find its script
# there too and draw mlqsim's run as PICTURE has it.
#
# cmake -DBUILD_DIR= -DWORK= -DEXPECTED= -DPICTURE= [-DGNUPLOT=] -P moved.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(BUILD_DIR WORK EXPECTED)

file(REMOVE_RECURSE ${WORK}/installed ${WORK}/moved)
unset(ENV{DESTDIR})
mlq_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/installed)
file(RENAME ${WORK}/installed ${WORK}/moved)
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${WORK}/moved/bin/mlqsim -DEXPECTED=${EXPECTED}
                        -P ${CMAKE_CURRENT_LIST_DIR}/compare_output.cmake
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "mlqsim did not run from its moved prefix, ${WORK}/moved")
endif()
if(GNUPLOT)
    mlq_run(out ${WORK}/moved/bin/mlqlab --svg=${WORK}/moved.svg)
    file(READ ${WORK}/moved.svg drawn)
    file(READ ${PICTURE} committed)
    if(NOT drawn STREQUAL committed)
        message(FATAL_ERROR "mlqlab, moved with its prefix, drew another picture than ${PICTURE}")
    endif()
endif()
