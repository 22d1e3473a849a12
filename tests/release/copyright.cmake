# debian/copyright gives the licence of LICENSE, word for word: its copyright line as the
# Copyright field and the rest of its text as the Expat licence (the name Debian gives the MIT
# text, since "MIT" names several licences).
#
# cmake -DLICENSE=LICENSE -DCOPYRIGHT=debian/copyright -P copyright.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${LICENSE}" licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${LICENSE}: not the MIT licence with one copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" text)

file(READ "${COPYRIGHT}" copyright)
if(NOT copyright MATCHES "\nCopyright: ([^\n]+)\n")
    message(FATAL_ERROR "${COPYRIGHT}: no Copyright field")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
# The stand-alone licence paragraph: its text is the field's continuation lines, each indented
# by one space, an empty line written " .".
if(NOT copyright MATCHES "\n\nLicense: Expat\n(( [^\n]*\n)+)")
    message(FATAL_ERROR "${COPYRIGHT}: no paragraph with the text of License: Expat")
endif()
set(copyright_text "\n${CMAKE_MATCH_1}")
string(REPLACE "\n .\n" "\n\n" copyright_text "${copyright_text}")
string(REPLACE "\n " "\n" copyright_text "${copyright_text}")
string(STRIP "${copyright_text}" copyright_text)

if(NOT copyright_holder STREQUAL holder)
    message(FATAL_ERROR "${COPYRIGHT} names \"${copyright_holder}\", ${LICENSE} \"${holder}\"")
endif()
if(NOT copyright_text STREQUAL text)
    message(FATAL_ERROR "${COPYRIGHT}'s Expat text is not ${LICENSE}'s:\n"
                        "--- debian/copyright\n${copyright_text}\n--- LICENSE\n${text}")
endif()
