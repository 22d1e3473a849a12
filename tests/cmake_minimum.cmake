# Catches the README or the package asking a user for another CMake than the oldest the project
# builds with: a reader with an older one, or a package installable beside one, fails to build.
#
# cmake -DSOURCE_DIR= -P cmake_minimum.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
if(NOT top MATCHES "cmake_minimum_required\\(VERSION ([0-9.]+)\\)")
    message(FATAL_ERROR "CMakeLists.txt states no cmake_minimum_required(VERSION X.Y)")
endif()
set(minimum ${CMAKE_MATCH_1})
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "CMake ([0-9.]+) or newer" OR NOT CMAKE_MATCH_1 VERSION_EQUAL minimum)
    message(FATAL_ERROR "README.md does not ask for \"CMake ${minimum} or newer\", "
                        "the project's cmake_minimum_required")
endif()
if(EXISTS ${SOURCE_DIR}/debian/control)
    file(READ ${SOURCE_DIR}/debian/control control)
    if(NOT control MATCHES "[ \t\n,]cmake \\(>= ([0-9.]+)\\)" OR NOT CMAKE_MATCH_1 VERSION_EQUAL minimum)
        message(FATAL_ERROR "debian/control's Build-Depends do not name cmake (>= ${minimum}), "
                            "the project's cmake_minimum_required")
    endif()
endif()
