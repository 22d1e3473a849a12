# Each row: a page of Markdown, made into a session by `.ci/readme --session` and run by bash in
# a folder of its own, and what must come of it: "ok" with the files the run must leave, or
# "refused" (the page is not made into a session) or "failed" (the session stops) with the
# message that must name why.
#
# cmake -DBASH=bash -DRUNNER=.ci/readme -DWORK=folder -P readme_runner.cmake
cmake_minimum_required(VERSION 3.25)
set(fence "```")
set(problems "")

# check(NAME PAGE OUTCOME EXPECTED [FILE CONTENT]...): one row. For "ok", EXPECTED is ignored and
# each FILE (relative to the run's folder) must hold CONTENT; otherwise EXPECTED is a regular
# expression that standard error must match.
function(check name page outcome expected)
    set(dir ${WORK}/${name})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir}/tree)
    string(REPLACE "FENCE" "${fence}" page "${page}")
    file(WRITE ${dir}/page.md "${page}")
    execute_process(COMMAND ${BASH} ${RUNNER} --session ${dir}/session ${dir}/page.md
                    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
    set(got refused)
    if(status EQUAL 0)
        execute_process(COMMAND ${BASH} ${dir}/session/session.sh ${dir}/tree
                        RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET
                        INPUT_FILE ${dir}/page.md)
        set(got failed)
        if(status EQUAL 0)
            set(got ok)
        endif()
    endif()
    if(NOT got STREQUAL outcome)
        string(APPEND problems "\n  ${name}: ${got}, not ${outcome}: ${err}")
    elseif(NOT outcome STREQUAL "ok" AND NOT err MATCHES "${expected}")
        string(APPEND problems "\n  ${name}: says \"${err}\", not \"${expected}\"")
    elseif(outcome STREQUAL "ok")
        set(files ${ARGN})
        while(files)
            list(POP_FRONT files path content)
            set(seen "(none)")
            if(EXISTS ${dir}/tree/${path})
                file(READ ${dir}/tree/${path} seen)
            endif()
            if(NOT seen STREQUAL content)
                string(APPEND problems "\n  ${name}: ${path} holds \"${seen}\", not \"${content}\"")
            endif()
        endwhile()
    endif()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

# The first command of a list fails, and the list itself is no failure to set -e.
check(and_list [[
FENCEsh
false && true
echo after >after.txt
FENCE
]] failed "page.md line 2 failed \\(exit status 1\\)")
check(plain_command [[
FENCEsh
true
sh -c 'exit 3'
echo after >after.txt
FENCE
]] failed "page.md line 3 failed \\(exit status 3\\)")
# A command over two lines is named by its first.
check(continued_line [[
FENCEsh
echo one \
    && false
FENCE
]] failed "page.md line 2 failed \\(exit status 1\\)")
check(failing_pipe [[
FENCEsh
false | cat
FENCE
]] failed "page.md line 2 failed \\(exit status 1\\)")
# Lines run in order, a cd carries on, a file block is written where the session then is, and
# shown blocks are not run.
check(runs_in_order [[
FENCEsh
mkdir -p sub && cd sub
FENCE

<!-- file: made.txt -->
FENCEtext
written
FENCE

FENCEconsole
$ echo shown >shown.txt
FENCE

FENCEsh
cat made.txt >>seen.txt && echo next >>seen.txt
FENCE
]] ok "" sub/seen.txt "written\nnext\n" sub/shown.txt "(none)")
# A fence that says neither, refused rather than skipped.
check(fence_shell [[
FENCEshell
false
FENCE
]] refused "page.md:1: a block fenced \"shell\"")
check(fence_bash [[
FENCEbash
false
FENCE
]] refused "page.md:1: a block fenced \"bash\"")
check(fence_none [[
FENCEsh
true
FENCE
FENCE
false
FENCE
]] refused "page.md:4: a block fenced \"\"")
check(never_ends [[
FENCEsh
true
]] refused "page.md:1: a block that never ends")
check(no_sh_block [[
FENCEtext
true
FENCE
]] refused "page.md: no sh block")

# Pages given together run in the order given, in one session.
set(dir ${WORK}/two_pages)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/tree)
file(WRITE ${dir}/second.md "${fence}sh\necho second >>order.txt\n${fence}\n")
file(WRITE ${dir}/first.md "${fence}sh\necho first >>order.txt\n${fence}\n")
execute_process(COMMAND ${BASH} ${RUNNER} --session ${dir}/session ${dir}/first.md
                        ${dir}/second.md RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0)
    execute_process(COMMAND ${BASH} ${dir}/session/session.sh ${dir}/tree
                    RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
endif()
set(seen "(none)")
if(EXISTS ${dir}/tree/order.txt)
    file(READ ${dir}/tree/order.txt seen)
endif()
if(NOT status EQUAL 0 OR NOT seen STREQUAL "first\nsecond\n")
    string(APPEND problems "\n  two_pages: status ${status}, order.txt \"${seen}\": ${err}")
endif()

if(problems)
    message(FATAL_ERROR "CI's README runner does not do what it promises:${problems}")
endif()
