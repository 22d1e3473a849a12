# The installed programs still run once their prefix is moved, and with the build out of reach:
# BUILD_DIR, a shared build, is installed into WORK/installed, that folder renamed to
# WORK/moved, and BUILD_DIR itself renamed away while the programs run from there; mlqsim must
# write the whole report. Nothing is left at the first place, nor in the build, for a path fixed
# at build or install time to find. Each program's RUNPATH, where it has one, must begin with
# $ORIGIN. Where gnuplot is found (GNUPLOT), mlqlab, whose script is built in, must draw
# mlqsim's run as PICTURE has it. BUILD_DIR is this test's alone (its fixture's build), so
# hiding it for a moment disturbs no other test. (compared as
# docs/run_picture.cmake compares it).
#
# cmake -DBUILD_DIR= -DWORK= -DEXPECTED= -DPICTURE= -DREADELF= [-DGNUPLOT=] -P moved.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(BUILD_DIR WORK EXPECTED READELF)

set(hidden ${BUILD_DIR}.hidden)
# A run stopped while the build was hidden brings it back first.
if(EXISTS ${hidden} AND NOT EXISTS ${BUILD_DIR})
    file(RENAME ${hidden} ${BUILD_DIR})
endif()
file(REMOVE_RECURSE ${WORK}/installed ${WORK}/moved)
unset(ENV{DESTDIR})
mlq_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/installed)
file(RENAME ${WORK}/installed ${WORK}/moved)

# A program finds its libraries relative to itself, or in the system's folders.
foreach(program IN ITEMS mlqsim mlqlab)
    mlq_run(dynamic ${READELF} -d ${WORK}/moved/bin/${program})
    string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
    foreach(path IN LISTS paths)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" path "${path}")
        string(REPLACE ":" ";" entries "${path}")
        foreach(entry IN LISTS entries)
            if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
                message(FATAL_ERROR "${program}'s RUNPATH ${path} has ${entry}, "
                                    "which does not begin with $ORIGIN")
            endif()
        endforeach()
    endforeach()
endforeach()

file(RENAME ${BUILD_DIR} ${hidden})
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${WORK}/moved/bin/mlqsim -DEXPECTED=${EXPECTED}
                        -P ${CMAKE_CURRENT_LIST_DIR}/compare_output.cmake
                RESULT_VARIABLE status)
set(drew 0)
if(GNUPLOT)
    execute_process(COMMAND ${WORK}/moved/bin/mlqlab --svg=${WORK}/moved.svg
                    RESULT_VARIABLE drew OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
file(RENAME ${hidden} ${BUILD_DIR})

if(NOT status STREQUAL "0")
    message(FATAL_ERROR "mlqsim did not run from its moved prefix, ${WORK}/moved, "
                        "with the build out of reach")
endif()
if(GNUPLOT)
    if(NOT drew STREQUAL "0")
        message(FATAL_ERROR "mlqlab --svg, moved with its prefix, ended with ${drew}:\n${out}${err}")
    endif()
    # Compared as the documents' check compares it: byte for byte only with the gnuplot that
    # drew PICTURE.
    get_filename_component(docs ${PICTURE} DIRECTORY)
    execute_process(COMMAND ${CMAKE_COMMAND} -DCOMPARE=${WORK}/moved.svg -DOUTPUT=${PICTURE}
                            -DINPUT=${docs}/run-gnuplot.txt -DGNUPLOT=${GNUPLOT}
                            -DVERSION_FILE=${docs}/run-gnuplot-version.txt
                            -P ${docs}/run_picture.cmake
                    RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "mlqlab, moved with its prefix, drew another picture than ${PICTURE}")
    endif()
endif()
