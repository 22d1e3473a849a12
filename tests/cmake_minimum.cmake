# The oldest CMake that the project asks for, in its own cmake_minimum_required, is the one that
# every other cmake_minimum_required of the source states (examples/ and tests/consumer/, and
# the tests' scripts), and the presets, debian/control and the README's "CMake X.Y or newer".
#
# cmake -DSOURCE_DIR= -P cmake_minimum.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "cmake_minimum.cmake needs -DSOURCE_DIR=...")
endif()

# The project's own minimum is the one, and the README asks a reader for it.
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
if(NOT top MATCHES "cmake_minimum_required\\(VERSION ([0-9.]+)\\)")
    message(FATAL_ERROR "CMakeLists.txt states no cmake_minimum_required(VERSION X.Y)")
endif()
set(minimum ${CMAKE_MATCH_1})
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "CMake ([0-9.]+) or newer")
    message(FATAL_ERROR "README.md asks for no \"CMake X.Y or newer\"")
endif()
if(NOT CMAKE_MATCH_1 VERSION_EQUAL minimum)
    message(FATAL_ERROR "README.md asks for CMake ${CMAKE_MATCH_1} or newer, "
                        "while the project asks for CMake ${minimum}")
endif()

# Each project users build must state it; every other file of the source that states a minimum
# (the scripts that the tests run) states the same one, and so do the presets and the package's
# Build-Depends: the minimum is that of the oldest CMake that builds and checks the project.
foreach(project IN ITEMS CMakeLists.txt examples/CMakeLists.txt tests/consumer/CMakeLists.txt)
    file(READ ${SOURCE_DIR}/${project} text)
    if(NOT text MATCHES "cmake_minimum_required\\(VERSION ")
        message(FATAL_ERROR "${project} states no cmake_minimum_required(VERSION ...)")
    endif()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/CMakeLists.txt
     ${SOURCE_DIR}/*.cmake)
# Build folders (the README's, the checks', the package's obj-*) are not part of the source.
list(FILTER sources EXCLUDE REGEX "^(build[^/]*|obj-[^/]*|debian|\\.git)/")
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} stated REGEX "^[ \t]*cmake_minimum_required\\(")
    foreach(line IN LISTS stated)
        if(NOT line MATCHES "cmake_minimum_required\\(VERSION ([0-9.]+)\\)")
            message(FATAL_ERROR "${source}: \"${line}\" is not cmake_minimum_required(VERSION X.Y)")
        endif()
        if(NOT CMAKE_MATCH_1 VERSION_EQUAL minimum)
            message(FATAL_ERROR "${source} requires CMake ${CMAKE_MATCH_1}, "
                                "while the project asks for CMake ${minimum}")
        endif()
    endforeach()
endforeach()

file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON presets_major GET "${presets}" cmakeMinimumRequired major)
string(JSON presets_minor GET "${presets}" cmakeMinimumRequired minor)
if(NOT "${presets_major}.${presets_minor}" VERSION_EQUAL minimum)
    message(FATAL_ERROR "CMakePresets.json asks for CMake ${presets_major}.${presets_minor}, "
                        "while the project asks for CMake ${minimum}")
endif()

if(EXISTS ${SOURCE_DIR}/debian/control)
    file(READ ${SOURCE_DIR}/debian/control control)
    if(NOT control MATCHES "[ \t\n,]cmake \\(>= ([0-9.]+)\\)")
        message(FATAL_ERROR "debian/control's Build-Depends names no cmake (>= X.Y)")
    endif()
    if(NOT CMAKE_MATCH_1 VERSION_EQUAL minimum)
        message(FATAL_ERROR "debian/control builds with cmake (>= ${CMAKE_MATCH_1}), "
                            "while the project asks for CMake ${minimum}")
    endif()
endif()
