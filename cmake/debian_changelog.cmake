# Writes the Debian changelog of the packages from the project's CHANGELOG.md.
#
# cmake -DCHANGES=CHANGELOG.md -DOUTPUT=changelog -DSOURCE=name -DVERSION=x.y.z
#       -DDATE=YYYY-MM-DD -DMAINTAINER="Name <address>" -P debian_changelog.cmake
#
# Each "## VERSION (YYYY-MM-DD)" heading starts an entry, each "- " item is a change and each
# line indented by two spaces goes on with it; blank lines, and the title and introduction
# above the first heading, are left out. The newest entry must be VERSION of DATE, so that a
# release cannot be packaged before its changes are written down, nor with another date than
# the project gives. An entry's date is the day of its heading, at midnight UTC, so that the
# file depends on nothing but CHANGELOG.md.
cmake_minimum_required(VERSION 3.21)

foreach(argument IN ITEMS CHANGES OUTPUT SOURCE VERSION DATE MAINTAINER)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "debian_changelog.cmake: ${argument} not given")
    endif()
endforeach()

# RFC 5322's form of a day, for the date of a change: "Tue, 22 Dec 2026 00:00:00 +0000". The
# weekday is worked out from the days since 1970-01-01, a Thursday, by the civil-calendar
# count, so that neither the clock nor the locale enters.
function(debian_date year month day out)
    math(EXPR y "${year}")
    math(EXPR m "${month}")
    math(EXPR d "${day}")
    if(m LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR shifted "${m} + 9")
    else()
        math(EXPR shifted "${m} - 3")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR year_of_era "${y} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${d} - 1")
    math(EXPR day_of_era
         "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    math(EXPR weekday "(${days} + 4) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

file(STRINGS "${CHANGES}" lines)
set(text "")
set(entry_date "")
set(first_version "")
set(first_date "")

# Closes the entry begun last, if any, with its maintainer line.
macro(close_entry)
    if(entry_date)
        string(APPEND text "\n -- ${MAINTAINER}  ${entry_date}\n")
    endif()
endmacro()

foreach(line IN LISTS lines)
    string(REPLACE "`" "" line "${line}")
    if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        set(month ${CMAKE_MATCH_3})
        set(day ${CMAKE_MATCH_4})
        close_entry()
        if(NOT first_version)
            set(first_version ${version})
            set(first_date ${year}-${month}-${day})
        else()
            string(APPEND text "\n")
        endif()
        debian_date(${year} ${month} ${day} entry_date)
        string(APPEND text "${SOURCE} (${version}) unstable; urgency=medium\n\n")
    elseif(line MATCHES "^## ")
        message(FATAL_ERROR "${CHANGES}: a release heading is \"## VERSION (YYYY-MM-DD)\": ${line}")
    elseif(entry_date AND line MATCHES "^- (.*)$")
        string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(entry_date AND line MATCHES "^  ([^ ].*)$")
        string(APPEND text "    ${CMAKE_MATCH_1}\n")
    elseif(entry_date AND NOT line STREQUAL "")
        message(FATAL_ERROR "${CHANGES}: in a release, a line is a \"- \" item or goes on with "
                            "one, indented by two spaces: ${line}")
    endif()
endforeach()
close_entry()

if(NOT first_version STREQUAL VERSION)
    message(FATAL_ERROR "${CHANGES}: the newest entry is \"${first_version}\", not ${VERSION}")
endif()
if(NOT first_date STREQUAL DATE)
    message(FATAL_ERROR "${CHANGES}: ${VERSION} is dated ${first_date}, not ${DATE}")
endif()
file(WRITE "${OUTPUT}" "${text}")
