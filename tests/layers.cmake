# The folders are the layers, and their includes hold them: the library (queue/) needs nothing
# of the project; the driver (sim/) the library alone; mlqlab's code (lab/) the driver and the
# library, and within it the record of a run (lab/record/) nothing else of mlqlab, each view
# (lab/tables/, lab/picture/, lab/step/) the record and no other view, and the command line
# (lab/ itself) all of them; the reference model (reference/) the library alone, so that nothing it checks can make
# it agree. The checks (tests/, its support, docs/, fuzz/, bench/) stand on all of them. An
# internal header is named from the one include root, the top folder ("sim/scenario.hpp"); a
# bare name would hide which layer it comes from. The library's own headers outside its installed
# ones (queue/include/) are private to it: no other layer includes them, whatever it may include
# of the library. Fails naming each include that breaks this.
#
# cmake -DSOURCE_DIR= -P layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "layers.cmake needs -DSOURCE_DIR=...")
endif()

# Each layer, and the layers that it may include.
# A folder within another comes first, so that a file is of the innermost layer that holds it.
set(lab_layers lab/record lab/tables lab/picture lab/step lab)
set(layers queue sim ${lab_layers} reference tests/support tests docs fuzz bench)
set(allowed_queue queue)
set(allowed_sim sim queue)
set(allowed_lab/record lab/record sim queue)
foreach(view IN ITEMS lab/tables lab/picture lab/step)
    set(allowed_${view} ${view} lab/record sim queue)
endforeach()
set(allowed_lab ${lab_layers} sim queue)
set(allowed_reference reference queue)
set(allowed_tests/support tests/support reference ${lab_layers} sim queue)
foreach(checks IN ITEMS tests docs fuzz bench)
    set(allowed_${checks} ${layers})
endforeach()

# The layer of a path relative to the top folder, or "" when it is in none.
function(layer_of path out)
    set(found "")
    foreach(layer IN LISTS layers)
        if(path MATCHES "^${layer}/" AND found STREQUAL "")
            set(found ${layer})
        endif()
    endforeach()
    # The public headers are the library's, however they are named.
    if(path MATCHES "^mlq/")
        set(found queue)
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults)
set(files)
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.cpp
         ${SOURCE_DIR}/${layer}/*.hpp)
    list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)
# tests/consumer/ is a user's own project, which includes its own files as a user would.
list(FILTER files EXCLUDE REGEX "^tests/consumer/")
if(NOT files)
    message(FATAL_ERROR "no C++ files under ${SOURCE_DIR}")
endif()

foreach(file IN LISTS files)
    layer_of(${file} from)
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2" parts
               "${line}")
        list(GET parts 0 bracket)
        list(GET parts 1 name)
        if(bracket STREQUAL "\"")
            # A public header names its siblings as its users name it, from its own folder.
            if(file MATCHES "^queue/include/" AND EXISTS ${SOURCE_DIR}/${folder}/${name})
                continue()
            endif()
            if(NOT EXISTS ${SOURCE_DIR}/${name} OR IS_DIRECTORY ${SOURCE_DIR}/${name})
                string(APPEND faults "${file}: ${line}: names no file from the top "
                       "folder; name it with its folder\n")
                continue()
            endif()
        endif()
        layer_of(${name} to)
        if(to STREQUAL "")
            continue()  # the standard library's, or a tool's
        endif()
        if(NOT to IN_LIST allowed_${from})
            string(JOIN ", " may ${allowed_${from}})
            string(APPEND faults "${file}: ${line}: ${from}/ may include only ${may}\n")
        elseif(to STREQUAL "queue" AND NOT from STREQUAL "queue" AND name MATCHES "^queue/"
               AND NOT name MATCHES "^queue/include/")
            string(APPEND faults "${file}: ${line}: a private header of queue/; ${from}/ may "
                   "include only its installed headers, <mlq/...>\n")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes that cross the layers:\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files, each including only what its layer may")
