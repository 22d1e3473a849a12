# The packages of the installed tree. `cmake --workflow --preset package` makes them as Debian
# does, with MLQ_DEBIAN_LAYOUT on: mlqsim (the program), libmlq-dev (the static library and all
# that builds against it) and mlqsim-dbgsym (the program's debug information), and the source
# tarball.
#
# The shared library is not packaged: a libmlq1 would fix an ABI whose records are the
# interface itself, and bring symbols and shlibs files to keep, before the library has a
# released user. The static library is position-independent, so libmlq-dev serves programs and
# shared libraries alike.

set(MLQ_PACKAGE_MAINTAINER "mlq maintainers <maintainers@mlq.invalid>" CACHE STRING
    "Maintainer named in the packages; whoever publishes them sets their own")

if(MLQ_DEBIAN_LAYOUT)
    get_target_property(mlq_queue_type mlq_queue TYPE)
    if(mlq_queue_type STREQUAL "SHARED_LIBRARY")
        message(FATAL_ERROR "The Debian packages hold the static library: configure them with "
                            "BUILD_SHARED_LIBS off")
    endif()

    # Each package's copyright and changelog.gz, in /usr/share/doc/<package>. The changelog is
    # made from CHANGELOG.md, the copyright file from LICENSE; both are the same in each package,
    # as they come from one source.
    set(debian_dir ${PROJECT_BINARY_DIR}/debian)
    find_program(MLQ_GZIP gzip REQUIRED)
    add_custom_command(OUTPUT ${debian_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DCHANGES=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                -DOUTPUT=${debian_dir}/changelog -DSOURCE=${PROJECT_NAME}
                -DVERSION=${PROJECT_VERSION} -DDATE=${MLQ_RELEASE_DATE}
                -DMAINTAINER=${MLQ_PACKAGE_MAINTAINER}
                -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
        COMMAND ${MLQ_GZIP} -9 -n -f ${debian_dir}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
        VERBATIM)
    add_custom_command(OUTPUT ${debian_dir}/copyright
        COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
                -DOUTPUT=${debian_dir}/copyright -DNAME=${PROJECT_NAME}
                -P ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake
        VERBATIM)
    add_custom_target(mlq_debian_docs ALL
        DEPENDS ${debian_dir}/changelog.gz ${debian_dir}/copyright)
    set(doc_packages ${MLQ_PROGRAM_PACKAGE} ${MLQ_DEVELOPMENT_PACKAGE})
    set(doc_components program development)
    foreach(package component IN ZIP_LISTS doc_packages doc_components)
        install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz README.md
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    endforeach()
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the mlq authors")
set(CPACK_PACKAGE_CONTACT "${MLQ_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_GENERATOR DEB)
# Staged unstripped: the DEB generator moves the debug information into the -dbgsym package
# and strips the files itself.
set(CPACK_STRIP_FILES OFF)
# Folders that the install makes without saying how, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_mend.cmake)
set(CPACK_MLQ_CMAKE "${CMAKE_COMMAND}")
set(CPACK_MLQ_STRIP "${CMAKE_STRIP}")
set(CPACK_MLQ_OBJCOPY "${CMAKE_OBJCOPY}")
find_program(MLQ_DPKG_DEB dpkg-deb)
set(CPACK_MLQ_DPKG_DEB "${MLQ_DPKG_DEB}")

# One package for each component; the shared library's is not among them.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MLQ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is what dpkg-shlibdeps finds that the binaries need, and nothing written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${MLQ_PROGRAM_PACKAGE})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "simulator of a two-tier multilevel queue scheduler
mlqsim runs a scheduler that keeps jobs in bounded first-in first-out
queues, arranged by class and, within each class, by priority level. The
lowest-numbered class that holds a job is served first, its levels take
turns, and each level hands out its oldest job. For thirty ticks it offers
a job on every tick and serves one on every second tick, and it reports
each event on standard output.

This package holds the program and its manual page.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${MLQ_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "two-tier multilevel queue scheduler library (development files)
mlq keeps jobs in bounded first-in first-out queues, arranged by class
and, within each class, by priority level, and hands them out one at a
time: the lowest-numbered class that holds a job first, its levels in
turn, each level oldest first. It is written in C++ and asks C++11 of the
programs that use it.

This package holds the static library, position-independent so that it
can be linked into shared libraries too, its headers, its CMake package
(find_package(mlq), target mlq::queue) and its pkg-config module (mlq).")

# The DEB generator puts the project's one summary above each package's description; each
# description here begins with a summary of its own instead.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_options.cmake)

# The source tarball: the source tree without the version control's folder and without any
# build folder, whatever the name of the folder that holds the tree.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "^${source_pattern}/\\.git(/|$)" "^${source_pattern}/build[^/]*(/|$)")
# CPack writes these into its configuration file as they are, to be read once more.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")

include(CPack)
