# docs/run.svg and docs/run-gnuplot.txt are what mlqlab draws and hands gnuplot for mlqsim's run
# (mlqlab --svg, mlqlab --gnuplot), and docs/rules.svg and docs/rules-gnuplot.txt the same for
# the jobs of a scenario under two rules; docs/run-gnuplot-version.txt is what
# `gnuplot --version` said of the gnuplot that drew the pictures. Run with cmake -P.
#
# -DMLQLAB= -DGNUPLOT= -DINPUT= -DOUTPUT= -DVERSION_FILE= -DWORK= [-DARGS=]
#   Without CHECK, writes the three files anew (gnuplot needed). ARGS, apart by spaces, are
#   mlqlab's options before --gnuplot or --svg; none for mlqsim's run.
# ... -DCHECK=ON -DREMAKE=
#   Fails unless mlqlab --gnuplot writes INPUT byte for byte, and, where gnuplot is found,
#   mlqlab --svg draws quietly a picture that matches OUTPUT (see COMPARE below); REMAKE is the
#   command that makes the files anew.
# -DCOMPARE=SVG -DINPUT= -DOUTPUT= -DVERSION_FILE= -DGNUPLOT=
#   Fails unless the picture SVG, drawn from INPUT, matches OUTPUT: byte for byte where GNUPLOT
#   is the gnuplot that drew OUTPUT; with another, which draws other bytes, it must show what
#   matters: each job's labelled row, the key's entry for every class and level used, a cross
#   for each refusal, and a line for each queue that held a job.
cmake_minimum_required(VERSION 3.25)

# Fails unless the picture at `svg` matches OUTPUT, as above.
function(mlq_compare_picture svg)
    set(version "")
    if(GNUPLOT)
        execute_process(COMMAND ${GNUPLOT} --version OUTPUT_VARIABLE version)
    endif()
    file(READ "${VERSION_FILE}" drawn_by)
    if(version STREQUAL drawn_by)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${svg}"
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${svg} is not ${OUTPUT}, though the same gnuplot drew them")
        endif()
        return()
    endif()
    file(READ "${svg}" picture)
    file(STRINGS "${INPUT}" input)
    set(block "")
    set(missing "")
    set(refused 0)
    foreach(line IN LISTS input)
        # A picture of several rules has a block of each name a panel: $refused_1, $refused_2.
        if(line MATCHES "^\\$([a-z]+)(_[0-9]+)? << EOD$")
            set(block ${CMAKE_MATCH_1})
        elseif(line STREQUAL "EOD")
            set(block "")
        elseif(block STREQUAL "jobs" AND line MATCHES "^[0-9]+ [0-9]+ [0-9]+ \"(.*)\"$")
            list(APPEND wanted ">${CMAKE_MATCH_1}<")
        elseif(block STREQUAL "refused")
            math(EXPR refused "${refused} + 1")
        elseif(line MATCHES "^(used|queue)_classes = \"(.*)\"$")
            string(REPLACE " " ";" ${CMAKE_MATCH_1}_classes "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^(used|queue)_levels = \"(.*)\"$")
            string(REPLACE " " ";" ${CMAKE_MATCH_1}_levels "${CMAKE_MATCH_2}")
        endif()
    endforeach()
    foreach(kind used queue)
        list(LENGTH ${kind}_classes count)
        if(count GREATER 0)
            math(EXPR last "${count} - 1")
            foreach(index RANGE ${last})
                list(GET ${kind}_classes ${index} class)
                list(GET ${kind}_levels ${index} level)
                if(kind STREQUAL "used")
                    list(APPEND wanted ">class ${class} level ${level}<")
                else()
                    list(APPEND wanted "<title>queue of class ${class} level ${level}</title>")
                endif()
            endforeach()
        endif()
    endforeach()
    foreach(text IN LISTS wanted)
        string(FIND "${picture}" "${text}" at)
        if(at EQUAL -1)
            string(APPEND missing "  ${text}\n")
        endif()
    endforeach()
    # A refusal is a cross, gnuplot's point type 2; the key shows one more.
    string(REGEX MATCHALL "#gpPt1'" crosses "${picture}")
    list(LENGTH crosses cross_count)
    if(cross_count LESS refused)
        string(APPEND missing "  ${refused} crosses of refusals (${cross_count} found)\n")
    endif()
    if(NOT missing STREQUAL "")
        message(FATAL_ERROR "${svg}, drawn by another gnuplot than ${OUTPUT} (${version}), "
                            "lacks:\n${missing}")
    endif()
endfunction()

if(DEFINED COMPARE)
    mlq_compare_picture("${COMPARE}")
    return()
endif()

foreach(variable MLQLAB INPUT OUTPUT VERSION_FILE WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_picture.cmake needs -D${variable}=...")
    endif()
endforeach()
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${MLQLAB}" ${arguments} --gnuplot OUTPUT_FILE "${WORK}/run-gnuplot.txt"
                ERROR_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "mlqlab --gnuplot failed (${status}): ${said}")
endif()
if(GNUPLOT)
    execute_process(COMMAND "${MLQLAB}" ${arguments} "--svg=${WORK}/run.svg" ERROR_VARIABLE said
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT said STREQUAL "")
        message(FATAL_ERROR "mlqlab --svg did not draw quietly (${status}): ${said}")
    endif()
endif()

if(NOT CHECK)
    if(NOT GNUPLOT)
        message(FATAL_ERROR "gnuplot not found: install it (Debian package gnuplot-nox) and "
                            "configure again")
    endif()
    execute_process(COMMAND ${GNUPLOT} --version OUTPUT_FILE "${VERSION_FILE}")
    file(COPY_FILE "${WORK}/run-gnuplot.txt" "${INPUT}")
    file(COPY_FILE "${WORK}/run.svg" "${OUTPUT}")
    return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${INPUT}" "${WORK}/run-gnuplot.txt"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    find_program(DIFF diff)
    set(lines "")
    if(DIFF)
        execute_process(COMMAND "${DIFF}" -u --label "${INPUT}, committed"
                                --label "mlqlab --gnuplot, now" "${INPUT}"
                                "${WORK}/run-gnuplot.txt"
                        OUTPUT_VARIABLE lines)
    endif()
    # A notice keeps the lines as they are, where an error would reflow them.
    message(NOTICE "${lines}")
    message(FATAL_ERROR "${INPUT} is not what mlqlab hands gnuplot now. Remake it with: "
                        "${REMAKE}")
endif()
if(GNUPLOT)
    mlq_compare_picture("${WORK}/run.svg")
endif()
