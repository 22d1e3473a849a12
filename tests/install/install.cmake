# Builds mlq's library and program from SOURCE_DIR in BUILD_DIR, as a release with warnings as
# errors, and installs them: into PREFIX, or, where DESTDIR is given, under DESTDIR as a
# package build does, for the INSTALL_PREFIX the build was configured with. The folder
# installed into is made anew, so that it holds exactly what this install put there.
#
# cmake -DSOURCE_DIR= -DBUILD_DIR= -DGENERATOR= -DMAKE_PROGRAM= -DCXX= -DJOBS= -DSHARED=ON|OFF
#       [-DLIBDIR=] (-DPREFIX= | -DINSTALL_PREFIX= -DDESTDIR=) -P install.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(SOURCE_DIR BUILD_DIR GENERATOR MAKE_PROGRAM CXX JOBS SHARED)

set(options -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=${SHARED} -DMLQ_BUILD_TESTS=OFF
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
if(DEFINED LIBDIR)
    list(APPEND options -DCMAKE_INSTALL_LIBDIR=${LIBDIR})
endif()
if(DEFINED INSTALL_PREFIX)
    list(APPEND options -DCMAKE_INSTALL_PREFIX=${INSTALL_PREFIX})
endif()
mlq_run(out ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX} ${options})
mlq_run(out ${CMAKE_COMMAND} --build ${BUILD_DIR} -j ${JOBS})

if(DEFINED DESTDIR)
    file(REMOVE_RECURSE ${DESTDIR})
    set(ENV{DESTDIR} ${DESTDIR})
    mlq_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR})
else()
    mlq_require(PREFIX)
    file(REMOVE_RECURSE ${PREFIX})
    unset(ENV{DESTDIR})
    mlq_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
endif()
