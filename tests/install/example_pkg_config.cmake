# examples/ built with the flags of the installed mlq.pc alone, as the README's pkg-config
# command builds a program; its output must be the example's expected output.
#
# cmake -DPKG_CONFIG= -DPREFIX= -DLIBDIR= -DCXX= -DEXAMPLE_DIR= -DWORK= -P example_pkg_config.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(PKG_CONFIG PREFIX LIBDIR CXX EXAMPLE_DIR WORK)

mlq_pkg_config_flags(${PKG_CONFIG} ${PREFIX}/${LIBDIR}/pkgconfig)
mlq_run(out ${CXX} -Werror ${EXAMPLE_DIR}/classes_at_once.cpp ${pc_cflags} ${pc_libs}
        -Wl,-rpath,${pc_libdir} -o ${WORK}/classes_at_once)
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${WORK}/classes_at_once
                        -DEXPECTED=${EXAMPLE_DIR}/expected_output.txt
                        -P ${CMAKE_CURRENT_LIST_DIR}/compare_output.cmake
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the example built with pkg-config's flags did not give its output")
endif()
