# Run by cpack on the staged tree of the packages, before it packs them, for what the DEB
# generator does not do itself:
# - Compiled files lose the sections that only name the compiler (.comment, .note), as
#   Debian strips them; the DEB generator moves the debug information of executables into
#   the -dbgsym package afterwards.
# - Static libraries lose their debug information as well, which the -dbgsym package does not
#   take, and with it the build's folders.
# The times need nothing here: where SOURCE_DATE_EPOCH is set, the DEB generator gives it to
# every file and folder that it packs and to the members of the package itself.
cmake_minimum_required(VERSION 3.21)

set(unneeded --remove-section=.comment --remove-section=.note)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46")
        execute_process(COMMAND ${CPACK_MLQ_OBJCOPY} ${unneeded} "${file}"
                        COMMAND_ERROR_IS_FATAL ANY)
    elseif(magic STREQUAL "213c617263683e0a") # "!<arch>\n"
        execute_process(
            COMMAND ${CPACK_MLQ_STRIP} --strip-debug ${unneeded} --enable-deterministic-archives
                    "${file}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
