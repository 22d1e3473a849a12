# The oldest CMake that the README asks for ("CMake X.Y or newer") is the one that
# cmake_minimum_required states in each project of the source: the root one, examples/ and
# tests/consumer/, which users build too.
#
# cmake -DSOURCE_DIR= -P cmake_minimum.cmake
cmake_minimum_required(VERSION 3.21...3.25)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "cmake_minimum.cmake needs -DSOURCE_DIR=...")
endif()

file(READ ${SOURCE_DIR}/README.md readme)
# The sentence may be wrapped anywhere between its words.
set(space "[ \t\r\n]+")
string(REGEX MATCHALL "CMake${space}[0-9]+\\.[0-9]+(\\.[0-9]+)?${space}or${space}newer" asked
       "${readme}")
list(LENGTH asked count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "README.md should say once which CMake it needs, \"CMake X.Y or newer\"; "
                        "it says: ${asked}")
endif()
string(REGEX REPLACE "CMake${space}([0-9.]+)${space}or${space}newer" "\\1" readme_minimum
       "${asked}")

foreach(project IN ITEMS CMakeLists.txt examples/CMakeLists.txt tests/consumer/CMakeLists.txt)
    file(READ ${SOURCE_DIR}/${project} text)
    if(NOT text MATCHES "cmake_minimum_required\\(VERSION ([0-9.]+)")
        message(FATAL_ERROR "${project} states no cmake_minimum_required(VERSION ...)")
    endif()
    if(NOT CMAKE_MATCH_1 VERSION_EQUAL readme_minimum)
        message(FATAL_ERROR "${project} requires CMake ${CMAKE_MATCH_1}, "
                            "while README.md asks for CMake ${readme_minimum} or newer")
    endif()
endforeach()
