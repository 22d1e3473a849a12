# Draws the picture of the run: DATA_PROGRAM writes the run's data into WORK, then GNUPLOT
# draws it with SCRIPT, run in WORK. Run with cmake -P.
#
# Without CHECK, the data go to the folder DATA and the SVG to OUTPUT, as they are committed.
# With -DCHECK=ON, nothing is written outside WORK: the data and the SVG are compared with those
# in DATA and OUTPUT, every data file that differs is shown line by line, so that a reader sees
# which number moved, and the script fails with REMAKE, the command that makes them anew.
#
# gnuplot starts with its default settings and the C locale in UTF-8, so that no one's start-up
# file or language changes a byte of the picture.
foreach(variable DATA_PROGRAM SCRIPT WORK DATA OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_picture.cmake needs -D${variable}=...")
    endif()
endforeach()
# Paths are taken from where cmake -P was run, since gnuplot runs in WORK.
foreach(variable DATA_PROGRAM SCRIPT WORK DATA OUTPUT)
    get_filename_component(${variable} "${${variable}}" ABSOLUTE)
endforeach()
if(NOT GNUPLOT OR NOT EXISTS "${GNUPLOT}")
    message(FATAL_ERROR "gnuplot not found: install it (Debian package gnuplot-nox) and "
                        "configure again")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
execute_process(COMMAND "${DATA_PROGRAM}" "${WORK}/data" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${DATA_PROGRAM} failed: ${status}")
endif()
# The picture is written beside its data first, so that a failed drawing leaves OUTPUT as it
# was.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "${GNUPLOT}" --default-settings "${SCRIPT}"
    WORKING_DIRECTORY "${WORK}/data"
    OUTPUT_FILE "${WORK}/run.svg"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gnuplot failed on ${SCRIPT}: ${status}")
endif()
file(GLOB recorded RELATIVE "${WORK}/data" "${WORK}/data/*")
list(SORT recorded)

if(NOT CHECK)
    file(REMOVE_RECURSE "${DATA}")
    file(MAKE_DIRECTORY "${DATA}")
    foreach(name IN LISTS recorded)
        file(COPY_FILE "${WORK}/data/${name}" "${DATA}/${name}")
    endforeach()
    file(COPY_FILE "${WORK}/run.svg" "${OUTPUT}")
    return()
endif()

# Named as from the folder above the script's, the project's own.
get_filename_component(root "${SCRIPT}" DIRECTORY)
get_filename_component(root "${root}" DIRECTORY)
file(RELATIVE_PATH data_name "${root}" "${DATA}")
file(RELATIVE_PATH output_name "${root}" "${OUTPUT}")
find_program(DIFF diff)
set(moved "")
file(GLOB committed RELATIVE "${DATA}" "${DATA}/*")
list(SORT committed)
if(NOT committed STREQUAL recorded)
    string(APPEND moved "${data_name}/ holds ${committed}; the run now writes ${recorded}\n")
endif()
foreach(name IN LISTS recorded)
    if(NOT EXISTS "${DATA}/${name}")
        continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DATA}/${name}"
                            "${WORK}/data/${name}"
                    RESULT_VARIABLE status)
    if(status EQUAL 0)
        continue()
    endif()
    set(lines "")
    if(DIFF)
        execute_process(COMMAND "${DIFF}" -u --label "${data_name}/${name}, committed"
                                --label "${data_name}/${name}, as the library plays the run now"
                                "${DATA}/${name}" "${WORK}/data/${name}"
                        OUTPUT_VARIABLE lines)
    endif()
    string(APPEND moved "${data_name}/${name} differs:\n${lines}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${WORK}/run.svg"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    string(APPEND moved "${output_name} is not the picture that these data draw now\n")
    # The first <desc> line names the gnuplot that drew the picture.
    file(STRINGS "${OUTPUT}" committed_by REGEX "<desc>" LIMIT_COUNT 1)
    file(STRINGS "${WORK}/run.svg" drawn_by REGEX "<desc>" LIMIT_COUNT 1)
    if(NOT committed_by STREQUAL drawn_by)
        string(APPEND moved
               "(it was drawn by another gnuplot: ${committed_by}; here: ${drawn_by})\n")
    endif()
endif()
if(NOT moved STREQUAL "")
    # A notice keeps the lines as they are, where an error would reflow them.
    message(NOTICE "${moved}")
    message(FATAL_ERROR "The picture of the run or its data are not those of the run as the "
                        "library plays it now. Remake them with: ${REMAKE}")
endif()
