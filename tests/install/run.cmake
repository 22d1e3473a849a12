# What the consumer checks' scripts share. Each runs its programs with execute_process and an
# argument list, so no shell stands between a check and a program and no path needs quoting.

# mlq_run(OUTPUT-VARIABLE COMMAND...): runs the command and fails, showing all that it wrote,
# unless it exits with status 0. Its standard output is left in OUTPUT-VARIABLE.
function(mlq_run output)
    execute_process(COMMAND ${ARGN}
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err
        RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "${command}\nended with ${status}:\n${out}${err}")
    endif()
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

# mlq_require(NAME...): fails unless each named variable was given to the script.
function(mlq_require)
    foreach(name IN LISTS ARGN)
        if(NOT DEFINED ${name})
            message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE} needs -D${name}=...")
        endif()
    endforeach()
endfunction()

# mlq_compare_lists(WHAT GOT LISTED): fails, naming what is missing and what is extra, unless
# the lists GOT and LISTED hold the same items; WHAT begins the message.
function(mlq_compare_lists what got listed)
    list(SORT got)
    list(SORT listed)
    if(got STREQUAL listed)
        return()
    endif()
    set(missing ${listed})
    set(extra ${got})
    if(got)
        list(REMOVE_ITEM missing ${got})
    endif()
    if(listed)
        list(REMOVE_ITEM extra ${listed})
    endif()
    string(REPLACE ";" "\n  " missing "${missing}")
    string(REPLACE ";" "\n  " extra "${extra}")
    message(FATAL_ERROR "${what}\nlisted, not there:\n  ${missing}\nthere, not listed:\n  ${extra}")
endfunction()

# mlq_pkg_config_flags(PKG_CONFIG PC-DIR): sets pc_cflags, pc_libs (lists of arguments) and
# pc_libdir from mlq.pc in PC-DIR. PKG_CONFIG_LIBDIR names that folder alone, so that an mlq
# installed on the system cannot stand in for a broken one here.
macro(mlq_pkg_config_flags pkg_config pc_dir)
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dir}")
    unset(ENV{PKG_CONFIG_PATH})
    unset(ENV{PKG_CONFIG_SYSROOT_DIR})
    mlq_run(pc_cflags ${pkg_config} --cflags mlq)
    mlq_run(pc_libs ${pkg_config} --libs mlq)
    mlq_run(pc_libdir ${pkg_config} --variable=libdir mlq)
    separate_arguments(pc_cflags UNIX_COMMAND "${pc_cflags}")
    separate_arguments(pc_libs UNIX_COMMAND "${pc_libs}")
    string(STRIP "${pc_libdir}" pc_libdir)
endmacro()
