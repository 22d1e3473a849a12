# Draws the picture of the run: DATA_PROGRAM writes the run's data into WORK, then GNUPLOT
# draws it with SCRIPT, run in WORK, and the SVG goes to OUTPUT. Run with cmake -P.
#
# gnuplot starts with its default settings and the C locale in UTF-8, so that no one's start-up
# file or language changes a byte of the picture.
foreach(variable DATA_PROGRAM SCRIPT WORK OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_picture.cmake needs -D${variable}=...")
    endif()
endforeach()
# Paths are taken from where cmake -P was run, since gnuplot runs in WORK.
foreach(variable DATA_PROGRAM SCRIPT WORK OUTPUT)
    get_filename_component(${variable} "${${variable}}" ABSOLUTE)
endforeach()
if(NOT GNUPLOT OR NOT EXISTS "${GNUPLOT}")
    message(FATAL_ERROR "gnuplot not found: install it (Debian package gnuplot-nox) and "
                        "configure again")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${DATA_PROGRAM}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${DATA_PROGRAM} failed: ${status}")
endif()
# The picture is written beside its data first, so that a failed drawing leaves OUTPUT as it
# was.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "${GNUPLOT}" --default-settings "${SCRIPT}"
    WORKING_DIRECTORY "${WORK}"
    OUTPUT_FILE "${WORK}/run.svg"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gnuplot failed on ${SCRIPT}: ${status}")
endif()
file(COPY_FILE "${WORK}/run.svg" "${OUTPUT}")
