# The rules that every test of the build keeps, read from CTest's own list of them: each has a
# TIMEOUT, so that a hanging one fails by name; and a test that cannot run here is DISABLED
# (CTest lists it as not run) or is a GoogleTest case that GTEST_SKIP ends, never a test that
# is counted skipped because its output matches some text. Fails naming each test that
# breaks a rule.
#
# cmake -DCTEST=ctest -DBUILD_DIR= -P suite.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CTEST BUILD_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "suite.cmake needs -D${variable}=...")
    endif()
endforeach()

execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CTEST} --show-only=json-v1 failed in ${BUILD_DIR}")
endif()
# The one marker of a skipped case that CMake's GoogleTest module gives each case it finds.
set(gtest_skip "\\[  SKIPPED \\]")

set(faults)
string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
    message(FATAL_ERROR "no tests in ${BUILD_DIR}")
endif()
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name GET "${listing}" tests ${index} name)
    string(JSON has_properties ERROR_VARIABLE none TYPE "${listing}" tests ${index} properties)
    set(timeout "")
    if(has_properties STREQUAL "ARRAY")
        string(JSON property_count LENGTH "${listing}" tests ${index} properties)
        math(EXPR last_property "${property_count} - 1")
        foreach(at RANGE ${last_property})
            string(JSON property GET "${listing}" tests ${index} properties ${at} name)
            if(property STREQUAL "TIMEOUT")
                string(JSON timeout GET "${listing}" tests ${index} properties ${at} value)
            elseif(property STREQUAL "SKIP_REGULAR_EXPRESSION")
                string(JSON texts LENGTH "${listing}" tests ${index} properties ${at} value)
                string(JSON text GET "${listing}" tests ${index} properties ${at} value 0)
                if(NOT texts EQUAL 1 OR NOT text STREQUAL gtest_skip)
                    string(APPEND faults "${name}: SKIP_REGULAR_EXPRESSION other than "
                           "GoogleTest's own; a test that cannot run here is DISABLED\n")
                endif()
            endif()
        endforeach()
    endif()
    if(timeout STREQUAL "" OR timeout LESS_EQUAL 0)
        string(APPEND faults "${name}: no TIMEOUT\n")
    endif()
endforeach()

if(faults)
    message(FATAL_ERROR "Tests that break the suite's rules:\n${faults}")
endif()
message(STATUS "${count} tests, each with a TIMEOUT, none skipped by its output")
