# Writes the Debian copyright file of the packages, in Debian's machine-readable format, from
# the project's LICENSE, so that the two cannot disagree.
#
# cmake -DLICENSE=LICENSE -DOUTPUT=copyright -DNAME=mlq -P debian_copyright.cmake
#
# LICENSE is the MIT licence: a title, a "Copyright (c) YEAR HOLDER" line, then the licence text.
# That text is the one Debian names Expat, the name the format asks for, since "MIT" names
# several licences.
cmake_minimum_required(VERSION 3.21)

foreach(argument IN ITEMS LICENSE OUTPUT NAME)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "debian_copyright.cmake: ${argument} not given")
    endif()
endforeach()

file(READ "${LICENSE}" licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted[^\n]*\n.*)$")
    message(FATAL_ERROR "${LICENSE}: not the MIT licence with one copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)

# The licence text as a field's continuation: each line indented by one space, an empty line as
# " .". Its paragraphs are kept as they are, so that the text stays the licence's own.
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")

file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${text}
")
