# Packages of the installed tree: cpack -G DEB for Debian, cpack -G TGZ for a tarball.

set(MLQ_PACKAGE_MAINTAINER "mlq maintainers <maintainers@mlq.invalid>" CACHE STRING
    "Maintainer named in the packages; whoever publishes them sets their own")

set(CPACK_PACKAGE_NAME mlq)
set(CPACK_PACKAGE_VENDOR "the mlq authors")
set(CPACK_PACKAGE_CONTACT "${MLQ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-tier multilevel queue scheduler: simulator and library")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MLQ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "mlqsim simulates a scheduler that keeps jobs in bounded first-in first-out
queues, arranged by class and, within each class, by priority level. It offers
thirty jobs, serves one on every second tick, and reports each event.
The package also brings the queue library behind it, a static library with its
headers, its CMake package (find_package(mlq)) and its pkg-config file (mlq).
Licence: MIT.")
# mlqsim carries its C++ runtime when it was linked in; otherwise it needs the shared one. The
# C library version is the newest that mlqsim asks for when built on Debian 12; CI checks it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.35)")
if(NOT (MLQ_STATIC_RUNTIME AND MLQ_HAS_STATIC_LIBSTDCXX AND MLQ_HAS_STATIC_LIBGCC))
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
endif()

include(CPack)
