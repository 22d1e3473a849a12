# Run by cpack on the packages it has made. CPack 3.25 writes the md5sums of a -dbgsym package
# with the absolute paths of its staging folder, which name the build folder and no file of an
# installed system, and gives the package no documentation. Each .ddeb is unpacked and packed
# again with dpkg-deb (root's files, SOURCE_DATE_EPOCH's times), with:
# - md5sums made anew from its files, each named by its path in the package;
# - /usr/share/doc/<package>-dbgsym a link to the documentation of the package that it serves,
#   whose exact version it depends on, as Debian's own debug packages have it;
# - its files, debug information and not programs, readable and not executable.
cmake_minimum_required(VERSION 3.21)

foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT ddeb MATCHES "\\.ddeb$")
        continue()
    endif()
    set(work "${ddeb}.mend")
    file(REMOVE_RECURSE "${work}")
    execute_process(COMMAND ${CPACK_MLQ_DPKG_DEB} --raw-extract "${ddeb}" "${work}"
                    COMMAND_ERROR_IS_FATAL ANY)

    file(STRINGS "${work}/DEBIAN/control" package REGEX "^Package: ")
    if(NOT package MATCHES "^Package: (.+)-dbgsym$")
        message(FATAL_ERROR "${ddeb}: not a -dbgsym package: ${package}")
    endif()
    set(served "${CMAKE_MATCH_1}")
    file(MAKE_DIRECTORY "${work}/usr/share/doc")
    file(CREATE_LINK "${served}" "${work}/usr/share/doc/${served}-dbgsym" SYMBOLIC)

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${work}" "${work}/usr/*")
    list(SORT files)
    set(sums "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK "${work}/${file}")
            file(CHMOD "${work}/${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
                 WORLD_READ)
            file(MD5 "${work}/${file}" sum)
            string(APPEND sums "${sum}  ${file}\n")
        endif()
    endforeach()
    file(WRITE "${work}/DEBIAN/md5sums" "${sums}")

    # dpkg-deb packs it as Debian's tools pack a package; where SOURCE_DATE_EPOCH is set, it
    # gives that time to the archive's members and to every file newer than it.
    execute_process(COMMAND ${CPACK_MLQ_DPKG_DEB} --root-owner-group -Zgzip --build "${work}"
                            "${ddeb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${work}")
endforeach()
