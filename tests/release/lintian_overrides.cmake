# A lintian override hides a finding from every later check, so each must say why: every
# override in debian/ follows a comment line (lintian's own form for the reason).
#
# cmake -DDEBIAN=debian -P lintian_overrides.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB files "${DEBIAN}/*.lintian-overrides" "${DEBIAN}/source/lintian-overrides")
set(bare "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines)
    set(reason OFF)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*[^ \t]")
            set(reason ON)
        elseif(line MATCHES "^[ \t]*$")
            # A blank line ends the comment: the reason stands right above its overrides.
            set(reason OFF)
        elseif(NOT reason)
            string(APPEND bare "\n  ${file}: ${line}")
        endif()
    endforeach()
endforeach()
if(bare)
    message(FATAL_ERROR "lintian overrides without a comment that gives the reason:${bare}")
endif()
