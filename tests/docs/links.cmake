# Follows each relative link of each Markdown file in a documentation folder, as a reader's
# viewer would from where the file is installed, and fails naming each link that leads to no
# file. A compressed file (README.md.gz, as a Debian package installs it) is read uncompressed.
#
#   cmake -DDIR=FOLDER -P links.cmake
#       checks FOLDER, such as the unpacked /usr/share/doc/mlqsim of a package;
#   cmake -DBUILD=BUILD-DIR -DPREFIX=FOLDER -DDOCDIR=share/doc/mlq -P links.cmake
#       installs BUILD-DIR under PREFIX, as cmake --install --prefix does, and checks
#       PREFIX/DOCDIR.
#   -DLEFT_OUT=PAGE;... (with -DDIR) names pages, relative to FOLDER, that are left out of
#       it on purpose (those that only the source tree needs): a link to one is not followed,
#       and one that FOLDER does hold fails.
# The folder must hold the README.
cmake_minimum_required(VERSION 3.25)
if(DEFINED BUILD)
    foreach(variable PREFIX DOCDIR)
        if(NOT DEFINED ${variable})
            message(FATAL_ERROR "links.cmake needs -D${variable}=... with -DBUILD")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${PREFIX}")
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed: ${status}")
    endif()
    set(DIR "${PREFIX}/${DOCDIR}")
endif()
if(NOT DEFINED DIR)
    message(FATAL_ERROR "links.cmake needs -DDIR=... or -DBUILD=...")
endif()
get_filename_component(DIR "${DIR}" ABSOLUTE)
if(NOT EXISTS "${DIR}/README.md" AND NOT EXISTS "${DIR}/README.md.gz")
    message(FATAL_ERROR "${DIR} holds no README.md")
endif()

# The text of a document of the folder, read uncompressed.
function(mlq_document_text document into)
    if(document MATCHES "\\.gz$")
        execute_process(COMMAND gzip -dc "${DIR}/${document}" OUTPUT_VARIABLE text
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "gzip -dc ${DIR}/${document} failed: ${status}")
        endif()
    else()
        file(READ "${DIR}/${document}" text)
    endif()
    set(${into} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE documents RELATIVE "${DIR}" "${DIR}/*.md" "${DIR}/*.md.gz")

# The anchors of each document's headings, as GitHub makes them: the heading's text in lower
# case, each character but a letter, a digit, a space, "-" and "_" left out, each space made a
# "-", and a second heading of the same anchor given "-1", a third "-2". Kept in anchors_<name>,
# the name without ".gz", as a link names the document. Lines of code blocks are left out.
foreach(document IN LISTS documents)
    mlq_document_text("${document}" text)
    string(REGEX REPLACE "\\.gz$" "" name "${document}")
    set(anchors_${name} "")
    set(fenced OFF)
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "" text "${text}")
    string(REPLACE "]" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*```")
            if(fenced)
                set(fenced OFF)
            else()
                set(fenced ON)
            endif()
        elseif(NOT fenced AND line MATCHES "^#+[ \t]+(.*)$")
            string(TOLOWER "${CMAKE_MATCH_1}" slug)
            string(STRIP "${slug}" slug)
            string(REGEX REPLACE "[^a-z0-9 _-]" "" slug "${slug}")
            string(REPLACE " " "-" slug "${slug}")
            set(anchor "${slug}")
            set(seen 0)
            while("${anchor}" IN_LIST anchors_${name})
                math(EXPR seen "${seen} + 1")
                set(anchor "${slug}-${seen}")
            endwhile()
            list(APPEND anchors_${name} "${anchor}")
        endif()
    endforeach()
endforeach()

set(broken "")
set(followed 0)
foreach(document IN LISTS documents)
    mlq_document_text("${document}" text)
    string(REGEX REPLACE "\\.gz$" "" name "${document}")
    # Inline links and pictures: [text](target) and ![text](target). Square brackets would
    # keep CMake from splitting the list of links, so the closing one is marked by another
    # character first.
    string(ASCII 1 mark)
    string(REPLACE "[" "" text "${text}")
    string(REPLACE "]" "${mark}" text "${text}")
    string(REGEX MATCHALL "${mark}\\([^); ]+\\)" links "${text}")
    get_filename_component(folder "${DIR}/${document}" DIRECTORY)
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^${mark}\\(([^)#]*)(#[^)]*)?\\)$" "\\1" target "${link}")
        set(anchor "")
        if(link MATCHES "#([^)]*)\\)$")
            set(anchor "${CMAKE_MATCH_1}")
        endif()
        if(target MATCHES "^[a-z]+:")
            continue()  # another site
        endif()
        get_filename_component(path "${folder}/${target}" ABSOLUTE)
        file(RELATIVE_PATH path "${DIR}" "${path}")
        if(path IN_LIST LEFT_OUT)
            continue()
        endif()
        math(EXPR followed "${followed} + 1")
        # A link within the page, or to a heading of another document of the folder, leads to
        # one of that document's headings.
        if(target STREQUAL "")
            set(linked "${name}")
        else()
            get_filename_component(linked "${folder}/${target}" ABSOLUTE)
            file(RELATIVE_PATH linked "${DIR}" "${linked}")
        endif()
        if(target STREQUAL "" OR (NOT anchor STREQUAL "" AND DEFINED anchors_${linked}))
            if(NOT "${anchor}" IN_LIST anchors_${linked})
                string(APPEND broken "\n  ${document}: ${target}#${anchor}, a heading it lacks")
            endif()
        elseif(NOT EXISTS "${folder}/${target}")
            string(APPEND broken "\n  ${document}: ${target}")
        endif()
    endforeach()
endforeach()
foreach(page IN LISTS LEFT_OUT)
    if(EXISTS "${DIR}/${page}")
        string(APPEND broken "\n  ${page}: left out on purpose, but installed")
    endif()
endforeach()
if(followed EQUAL 0)
    message(FATAL_ERROR "no relative link found in ${DIR}")
endif()
if(NOT broken STREQUAL "")
    message(FATAL_ERROR "links that lead nowhere in ${DIR}:${broken}")
endif()
message(STATUS "${followed} links followed in ${DIR}, each to its file")
