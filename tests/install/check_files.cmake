# An install holds exactly the files that LIST names (one path a line, relative to the prefix,
# with @LIBDIR@ for the libdir), and none of its text files names SOURCE_DIR or BUILD_DIR, so
# that the installed tree can move and tells nothing of where it was built. Where DESTDIR is
# given, the install was made under it for /usr, and nothing may lie beside DESTDIR/usr.
#
# cmake -DPREFIX= -DLIST= -DLIBDIR= -DSOURCE_DIR= -DBUILD_DIR= [-DDESTDIR=] -P check_files.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(PREFIX LIST LIBDIR SOURCE_DIR BUILD_DIR)

if(DEFINED DESTDIR)
    file(GLOB outside RELATIVE ${DESTDIR} LIST_DIRECTORIES true ${DESTDIR}/*)
    list(REMOVE_ITEM outside usr)
    if(outside)
        message(FATAL_ERROR "installed outside DESTDIR/usr, in ${DESTDIR}: ${outside}")
    endif()
endif()

file(STRINGS ${LIST} listed)
list(TRANSFORM listed REPLACE "@LIBDIR@" "${LIBDIR}")
file(GLOB_RECURSE installed RELATIVE ${PREFIX} LIST_DIRECTORIES false ${PREFIX}/*)
mlq_compare_lists("${PREFIX} holds other files than ${LIST}" "${installed}" "${listed}")

# A file is text unless its first 8,000 bytes hold a NUL byte, as git tells them apart.
set(naming)
foreach(file IN LISTS installed)
    if(IS_SYMLINK ${PREFIX}/${file})
        continue()
    endif()
    file(READ ${PREFIX}/${file} head LIMIT 8000 HEX)
    if(head MATCHES "^(..)*00")
        continue()
    endif()
    file(READ ${PREFIX}/${file} text)
    foreach(folder IN ITEMS ${SOURCE_DIR} ${BUILD_DIR})
        string(FIND "${text}" "${folder}" at)
        if(NOT at EQUAL -1)
            list(APPEND naming "${file} names ${folder}")
        endif()
    endforeach()
endforeach()
if(naming)
    string(REPLACE ";" "\n  " naming "${naming}")
    message(FATAL_ERROR "installed text files name the build's own folders:\n  ${naming}")
endif()
