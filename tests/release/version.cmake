# The version is written in CMakeLists.txt, CHANGELOG.md and debian/changelog, the release's
# date in the last two: all must agree, so that no package or page is made of another release.
# CHANGELOG.md's newest version and date come as the build read them from its newest heading.
#
# cmake -DVERSION=x.y.z -DCHANGES_VERSION=x.y.z -DRELEASE_DATE=YYYY-MM-DD
#       -DDEBIAN_CHANGELOG=debian/changelog -P version.cmake
cmake_minimum_required(VERSION 3.25)

set(changes_version ${CHANGES_VERSION})
set(changes_date ${RELEASE_DATE})

# The newest entry is the first: "source (version) distribution; urgency=...", its changes,
# then " -- maintainer  weekday, day month year time zone".
file(STRINGS "${DEBIAN_CHANGELOG}" entry_line REGEX "^[a-z0-9]" LIMIT_COUNT 1)
file(STRINGS "${DEBIAN_CHANGELOG}" trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT entry_line MATCHES "^[a-z0-9][a-z0-9+.-]* \\(([^)]+)\\) ")
    message(FATAL_ERROR "${DEBIAN_CHANGELOG}: no version in \"${entry_line}\"")
endif()
# The upstream version: without an epoch ("1:") or a Debian revision ("-1").
string(REGEX REPLACE "^[0-9]+:" "" debian_version "${CMAKE_MATCH_1}")
string(REGEX REPLACE "-[^-]*$" "" debian_version "${debian_version}")
if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${DEBIAN_CHANGELOG}: no date in \"${trailer}\"")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
math(EXPR day "${CMAKE_MATCH_1}")
foreach(number IN ITEMS month day)
    if(${number} LESS 10)
        set(${number} 0${${number}})
    endif()
endforeach()
set(debian_date "${CMAKE_MATCH_3}-${month}-${day}")

set(failures "")
if(NOT changes_version STREQUAL VERSION)
    string(APPEND failures "\n  CHANGELOG.md's newest entry is ${changes_version}, "
                           "project(VERSION) ${VERSION}")
endif()
if(NOT debian_version STREQUAL VERSION)
    string(APPEND failures "\n  debian/changelog's newest entry is ${debian_version}, "
                           "project(VERSION) ${VERSION}")
endif()
if(NOT debian_date STREQUAL changes_date)
    string(APPEND failures "\n  debian/changelog's newest entry is dated ${debian_date}, "
                           "CHANGELOG.md's ${changes_date}")
endif()
if(failures)
    message(FATAL_ERROR "The release is not written alike everywhere:${failures}")
endif()
