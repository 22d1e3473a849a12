# Fails when a C++ file of the project is not laid out as the root .clang-format says, naming
# each place that differs (clang-format --dry-run -Werror, which changes nothing).
#
# cmake -DCLANG_FORMAT=clang-format -DSOURCE_DIR= -P format.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CLANG_FORMAT SOURCE_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "format.cmake needs -D${variable}=...")
    endif()
endforeach()

set(files)
foreach(folder IN ITEMS queue sim lab reference tests docs fuzz bench examples)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp)
    list(APPEND files ${found})
endforeach()
if(NOT files)
    message(FATAL_ERROR "no C++ files under ${SOURCE_DIR}")
endif()
list(SORT files)
# The style file is found from each file's folder upwards, as an editor finds it.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${files}
                RESULT_VARIABLE status ERROR_VARIABLE findings)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Not laid out as .clang-format says (clang-format -i FILE lays it "
                        "out):\n${findings}")
endif()
list(LENGTH files count)
message(STATUS "${count} files laid out as .clang-format says")
