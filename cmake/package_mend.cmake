# Run by cpack on the packages it has made. CPack 3.25 writes the md5sums of a -dbgsym package
# with the absolute paths of its staging folder, which name the build folder and no file of an
# installed system, and gives the package no documentation. Each .ddeb is unpacked and packed
# again as the DEB generator packs a package (root's files, SOURCE_DATE_EPOCH's times), with:
# - md5sums made anew from its files, each named by its path in the package;
# - /usr/share/doc/<package>-dbgsym a link to the documentation of the package that it serves,
#   whose exact version it depends on, as Debian's own debug packages have it;
# - its files, debug information and not programs, readable and not executable.
cmake_minimum_required(VERSION 3.21)

# Sets `out` to the header of an ar member: its name, time, owner, group, mode and size,
# each field left-aligned in its width.
function(ar_header out name time size)
    set(header "")
    set(fields "${name}" "${time}" 0 0 100644 "${size}")
    set(widths 16 12 6 6 8 10)
    foreach(value width IN ZIP_LISTS fields widths)
        string(LENGTH "${value}" length)
        math(EXPR padding "${width} - ${length}")
        string(REPEAT " " ${padding} spaces)
        string(APPEND header "${value}${spaces}")
    endforeach()
    set(${out} "${header}`\n" PARENT_SCOPE)
endfunction()

string(TIMESTAMP time "%s" UTC) # SOURCE_DATE_EPOCH where it is set
set(tar_options --format=gnu --sort=name --owner=root:0 --group=root:0)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    list(APPEND tar_options "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
endif()

foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT ddeb MATCHES "\\.ddeb$")
        continue()
    endif()
    set(work "${ddeb}.mend")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/control" "${work}/data")
    execute_process(COMMAND ${CPACK_MLQ_CMAKE} -E tar xf "${ddeb}"
                    WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
    foreach(part IN ITEMS control data)
        execute_process(COMMAND tar -x -p -z -f "../${part}.tar.gz"
                        WORKING_DIRECTORY "${work}/${part}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()

    file(STRINGS "${work}/control/control" package REGEX "^Package: ")
    if(NOT package MATCHES "^Package: (.+)-dbgsym$")
        message(FATAL_ERROR "${ddeb}: not a -dbgsym package: ${package}")
    endif()
    set(served "${CMAKE_MATCH_1}")
    file(MAKE_DIRECTORY "${work}/data/usr/share/doc")
    file(CREATE_LINK "${served}" "${work}/data/usr/share/doc/${served}-dbgsym" SYMBOLIC)

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${work}/data" "${work}/data/*")
    list(SORT files)
    set(sums "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK "${work}/data/${file}")
            file(CHMOD "${work}/data/${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
                 WORLD_READ)
            file(MD5 "${work}/data/${file}" sum)
            string(APPEND sums "${sum}  ${file}\n")
        endif()
    endforeach()
    file(WRITE "${work}/control/md5sums" "${sums}")

    execute_process(COMMAND tar -c ${tar_options} -f - ./control ./md5sums
                    COMMAND gzip -9 -n
                    WORKING_DIRECTORY "${work}/control" OUTPUT_FILE "${work}/control.tar.gz"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND tar -c ${tar_options} -f - ./usr
                    COMMAND gzip -9 -n
                    WORKING_DIRECTORY "${work}/data" OUTPUT_FILE "${work}/data.tar.gz"
                    COMMAND_ERROR_IS_FATAL ANY)

    # The ar archive around them, each member's header before it and each member padded to an
    # even length.
    set(members "")
    file(WRITE "${work}/magic" "!<arch>\n")
    file(WRITE "${work}/padding" "\n")
    foreach(member IN ITEMS debian-binary control.tar.gz data.tar.gz)
        file(SIZE "${work}/${member}" size)
        ar_header(header ${member} ${time} ${size})
        file(WRITE "${work}/${member}.header" "${header}")
        list(APPEND members "${work}/${member}.header" "${work}/${member}")
        math(EXPR odd "${size} % 2")
        if(odd)
            list(APPEND members "${work}/padding")
        endif()
    endforeach()
    execute_process(COMMAND ${CPACK_MLQ_CMAKE} -E cat "${work}/magic" ${members}
                    OUTPUT_FILE "${ddeb}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${work}")
endforeach()
