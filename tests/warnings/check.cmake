# That a warning is on: SNIPPET, compiled with the build's flags and the options of each of
# TARGETS, draws one of DIAGNOSTICS (the diagnostic's name as g++ or clang++ prints it, in
# brackets, as a warning or as an error). With no SNIPPET, the warning has none, which fails.
#
# cmake -DCOMPILER=<c++> -DFLAG=<-W...> -DSNIPPET=<file.cpp> -DDIAGNOSTICS=<name|name...>
#       -DBUILD_FLAGS=<flags> -DTARGETS=<target|target...> -DOPTIONS_<target>=<option|...>
#       -DWORK=<folder> -P check.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SNIPPET)
    message(FATAL_ERROR "${FLAG} is among the project's warnings, but has no snippet in "
                        "tests/warnings/CMakeLists.txt that shows it on")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
separate_arguments(build_flags UNIX_COMMAND "${BUILD_FLAGS}")
string(REPLACE "|" ";" targets "${TARGETS}")
string(REPLACE "." "\\." diagnostics "${DIAGNOSTICS}")
set(silent "")
set(outputs "")
foreach(target IN LISTS targets)
    string(REPLACE "|" ";" options "${OPTIONS_${target}}")
    # g++ reports a null dereference only when it optimises and no sanitizer checks it; neither
    # the level nor the sanitizers change which warnings are on.
    execute_process(COMMAND ${COMPILER} ${build_flags} ${options} -O2 -fno-sanitize=all -S
                            -o "${WORK}/${target}.s" "${SNIPPET}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # g++ writes [-Wname] or, where warnings are errors, [-Werror=name]; clang++ [-Werror,-Wname].
    if(NOT output MATCHES "\\[(-W|-Werror=|-Werror,-W)(${diagnostics})[],=]")
        list(APPEND silent "${target}")
        string(JOIN " " shown ${build_flags} ${options})
        string(APPEND outputs "${target}'s options: ${shown}\n${COMPILER} exit status ${status}:\n${output}")
    endif()
endforeach()
if(silent)
    string(JOIN ", " silent ${silent})
    message(FATAL_ERROR "${FLAG} is not on: ${SNIPPET} draws no [-W${DIAGNOSTICS}] with the "
                        "options of ${silent}\n${outputs}")
endif()
