# tests/consumer built with the flags of the installed mlq.pc and nothing else, as a project
# without CMake builds it: each installed header compiled alone, the program, the shared
# library that links mlq in and the program that uses it, and both programs run. mlq.pc must
# also give the project's version.
#
# cmake -DPKG_CONFIG= -DPREFIX= -DLIBDIR= -DVERSION= -DCXX= -DCONSUMER_DIR= -DWORK=
#       -P pkg_config.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(PKG_CONFIG PREFIX LIBDIR VERSION CXX CONSUMER_DIR WORK)

mlq_pkg_config_flags(${PKG_CONFIG} ${PREFIX}/${LIBDIR}/pkgconfig)
mlq_run(modversion ${PKG_CONFIG} --modversion mlq)
string(STRIP "${modversion}" modversion)
if(NOT modversion STREQUAL VERSION)
    message(FATAL_ERROR "mlq.pc gives version ${modversion}, the project ${VERSION}")
endif()

set(strict -std=c++11 -Wall -Wextra -pedantic-errors -Werror)
file(REMOVE_RECURSE ${WORK}/alone)
file(GLOB headers RELATIVE ${PREFIX}/include/mlq ${PREFIX}/include/mlq/*.hpp)
if(NOT headers)
    message(FATAL_ERROR "no headers in ${PREFIX}/include/mlq")
endif()
foreach(header IN LISTS headers)
    file(WRITE ${WORK}/alone/${header}.cpp "#include <mlq/${header}>\n")
    mlq_run(out ${CXX} ${strict} ${pc_cflags} -fsyntax-only ${WORK}/alone/${header}.cpp)
endforeach()

mlq_run(out ${CXX} ${strict} ${pc_cflags} ${CONSUMER_DIR}/app.cpp ${CONSUMER_DIR}/scenario.cpp
        ${pc_libs} -Wl,-rpath,${pc_libdir} -o ${WORK}/consumer_app)
mlq_run(out ${CXX} ${strict} ${pc_cflags} -fPIC -shared ${CONSUMER_DIR}/plugin.cpp
        ${CONSUMER_DIR}/scenario.cpp ${pc_libs} -Wl,-rpath,${pc_libdir}
        -o ${WORK}/libconsumer_plugin.so)
mlq_run(out ${CXX} ${strict} ${CONSUMER_DIR}/plugin_app.cpp -L${WORK} -lconsumer_plugin
        -Wl,-rpath,${WORK} -o ${WORK}/consumer_plugin_app)
mlq_run(out ${WORK}/consumer_app)
mlq_run(out ${WORK}/consumer_plugin_app)
