# clang-tidy's configuration finds what it is meant to find: run as the tidy build runs it, on
# a file of known faults, it fails, and reports each check that the file's "finds:" comments
# name. And the checks are listed once: the top folder's .clang-tidy is the only one in the
# tree, and the tidy build's command names no checks or configuration of its own.
#
# cmake -DTIDY=<clang-tidy;args...> -DSOURCE_DIR=<tree> -DFILE=known_findings.cpp
#       -DCXX_STANDARD=<n> -P known_findings.cmake
cmake_minimum_required(VERSION 3.25)

foreach(argument IN LISTS TIDY)
    if(argument MATCHES "^-?-(checks|config|config-file|warnings-as-errors)(=|$)")
        message(FATAL_ERROR "the tidy build's clang-tidy names its own ${CMAKE_MATCH_1}: "
                            "${argument}; the checks belong in .clang-tidy alone")
    endif()
endforeach()

file(GLOB_RECURSE configurations LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/.clang-tidy" "${SOURCE_DIR}/*/.clang-tidy")
# Build folders and the repository's own are not the tree's.
list(FILTER configurations EXCLUDE REGEX "^(build[^/]*|obj-[^/]*|\\.git)/")
if(NOT configurations STREQUAL ".clang-tidy")
    message(FATAL_ERROR "clang-tidy configurations other than the top folder's: ${configurations}")
endif()

file(STRINGS "${FILE}" marked REGEX "// finds: ")
set(expected "")
foreach(line IN LISTS marked)
    string(REGEX REPLACE ".*// finds: ([a-z0-9.-]+).*" "\\1" check "${line}")
    list(APPEND expected "${check}")
endforeach()
if(NOT expected)
    message(FATAL_ERROR "${FILE} names no check that it expects")
endif()

execute_process(COMMAND ${TIDY} "${FILE}" -- -std=c++${CXX_STANDARD}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(missing "")
foreach(check IN LISTS expected)
    if(NOT output MATCHES "\\[${check}[],]")
        list(APPEND missing "${check}")
    endif()
endforeach()
if(status EQUAL 0 OR missing)
    message(FATAL_ERROR "clang-tidy (exit status ${status}) did not report: ${missing}\n"
                        "${output}${errors}")
endif()
