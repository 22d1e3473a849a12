# Installs the build BUILD under PREFIX, as cmake --install --prefix does, and fails unless the
# folder that the installed manual page PAGE (a path under PREFIX) names in its SEE ALSO, the
# line after the line "in" that follows the README's name, holds the README; a relative path is taken under PREFIX, as the
# page says. The page must have no empty line.
# Run with cmake -P.
foreach(variable BUILD PREFIX PAGE CONFIGURED_PREFIX)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "see_also.cmake needs -D${variable}=...")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed: ${status}")
endif()
# An empty line is a break in the middle of a sentence, where a substitution came out empty.
file(READ "${PREFIX}/${PAGE}" page)
if(page MATCHES "\n[ \t]*\n" OR page MATCHES "^[ \t]*\n")
    message(FATAL_ERROR "${PAGE} has an empty line, which breaks its text there")
endif()
file(STRINGS "${PREFIX}/${PAGE}" lines)
set(in_see_also OFF)
set(after_readme OFF)
set(named "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\.SH ")
        set(in_see_also OFF)
        if(line STREQUAL ".SH SEE ALSO")
            set(in_see_also ON)
        endif()
    elseif(in_see_also AND after_readme AND line MATCHES "^\\.I (.*)$")
        set(named "${CMAKE_MATCH_1}")
    endif()
    set(after_readme OFF)
    if(in_see_also AND line STREQUAL "in")
        set(after_readme ON)
    endif()
endforeach()
if(named STREQUAL "")
    message(FATAL_ERROR "${PAGE} names no README in its SEE ALSO")
endif()
# A build configured for the system's prefix names the folder there, as the package installs
# it; installed under PREFIX instead, the folder is found below it.
set(path "${named}")
if(NOT IS_ABSOLUTE "${path}")
    set(path "${PREFIX}/${path}")
elseif(CONFIGURED_PREFIX AND path MATCHES "^${CONFIGURED_PREFIX}/(.*)$")
    set(path "${PREFIX}/${CMAKE_MATCH_1}")
endif()
if(NOT EXISTS "${path}/README.md")
    message(FATAL_ERROR "${PAGE} names ${named} in its SEE ALSO for the README, but an install "
                        "with --prefix ${PREFIX} puts no README.md there")
endif()
