# Fails when PROGRAM needs any shared library but those of ALLOWED (a list of sonames; the C
# library alone unless told), as the dynamic section's NEEDED entries, which READELF (readelf
# from PATH unless told) prints, name them. The suite runs it on the programs it builds; it runs
# as well on installed ones:
#
# cmake -DPROGRAM=/usr/bin/mlqsim -P tests/needed.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED PROGRAM)
    message(FATAL_ERROR "needed.cmake needs -DPROGRAM=...")
endif()
if(NOT DEFINED ALLOWED)
    set(ALLOWED libc.so.6)
endif()
if(NOT READELF)
    find_program(READELF readelf)
    if(NOT READELF)
        message(FATAL_ERROR "needed.cmake: no readelf on PATH (Debian package binutils); "
                            "name one with -DREADELF=...")
    endif()
endif()
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
set(needed)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" soname "${entry}")
    list(APPEND needed "${soname}")
endforeach()
if(NOT needed)
    message(FATAL_ERROR "${PROGRAM} needs no shared library at all: not a dynamic program?")
endif()
foreach(soname IN LISTS needed)
    if(NOT soname IN_LIST ALLOWED)
        message(FATAL_ERROR "${PROGRAM} needs ${soname}; it may need only: ${ALLOWED}")
    endif()
endforeach()
message(STATUS "${PROGRAM} needs ${needed}")
