# The manual page is dated from SOURCE_DATE_EPOCH where it is set, else from the release's
# date (which the build reads from CHANGELOG.md), and never from the clock: the project,
# without its tests, is configured once with SOURCE_DATE_EPOCH at a day that is neither today
# nor the release's, and once without it, and the page's .TH line must show that day, then the
# release's.
#
# cmake -DWORK=folder -DSOURCE=tree -DRELEASE_DATE=YYYY-MM-DD -DGENERATOR=... -DCXX=compiler
#       -P man_date.cmake
cmake_minimum_required(VERSION 3.25)

set(release_date ${RELEASE_DATE})

# Today, by the clock, whatever the caller's SOURCE_DATE_EPOCH (a package build sets one).
unset(ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP today "%Y-%m-%d" UTC)
# 2001-02-03 12:00:00 UTC, or the day after it, should that be today or the release's.
foreach(candidate IN ITEMS 981201600 981288000)
    set(epoch ${candidate})
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP day "%Y-%m-%d" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
    if(NOT day STREQUAL release_date AND NOT day STREQUAL today)
        break()
    endif()
endforeach()

# Each row: the SOURCE_DATE_EPOCH to configure with ("" for none), the day the page must show.
set(rows "${epoch}=${day}" "=${release_date}")
foreach(row IN LISTS rows)
    string(REPLACE "=" ";" row "${row}")
    list(GET row 0 row_epoch)
    list(GET row 1 want)
    set(build "${WORK}/build")
    file(REMOVE_RECURSE "${build}")
    if(row_epoch STREQUAL "")
        set(environment --unset=SOURCE_DATE_EPOCH)
    else()
        set(environment SOURCE_DATE_EPOCH=${row_epoch})
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${environment}
                ${CMAKE_COMMAND} -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                -DCMAKE_CXX_COMPILER=${CXX} -DMLQ_BUILD_TESTS=OFF
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "configuring ${SOURCE} failed:\n${output}")
    endif()
    file(STRINGS "${build}/man/mlqsim.1" th REGEX "^\\.TH " LIMIT_COUNT 1)
    if(NOT th MATCHES "^\\.TH MLQSIM 1 ${want} ")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH \"${row_epoch}\": the page says \"${th}\", "
                            "not the day ${want}")
    endif()
endforeach()
