# Catches a target of the library or the programs built without the project's warnings, or in a
# sanitizer build without the sanitizers, so that its faults would go unreported or its code
# run unchecked by the sanitizer suite.
#
# cmake -DWANTED=<option|...> -DTARGETS=<target|...> -DOPTIONS_<target>=<option|...>
#       -P project_flags.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" wanted "${WANTED}")
string(REPLACE "|" ";" targets "${TARGETS}")
set(faults "")
foreach(target IN LISTS targets)
    string(REPLACE "|" ";" options "${OPTIONS_${target}}")
    foreach(option IN LISTS wanted)
        if(NOT option IN_LIST options)
            string(APPEND faults "\n  ${target} is built without ${option}")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "Targets built without the project's options:${faults}")
endif()
list(LENGTH targets count)
message(STATUS "${count} targets of the library and the programs, each with the project's options")
