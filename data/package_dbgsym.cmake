# CPack runs this once the packages are made: the debug symbols' package is made again from
# its own contents, with what CPack's DEB generator leaves out or gets wrong there:
#   - md5sums with the paths inside the package (CPack writes the staging folder's absolute
#     paths, which dpkg --verify cannot use and which differ from one build folder to another);
#   - the Source field, the package the symbols belong to, which ties the two together for
#     lintian and the archive;
#   - debug files readable but not executable, as dh_strip leaves them;
#   - usr/share/doc/<package>-dbgsym as a link to the documents of the package it belongs to,
#     as Debian's own -dbgsym packages have them (copyright and changelog).
# dpkg-deb clamps every time stamp to SOURCE_DATE_EPOCH and sorts the entries.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
  endif()
  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "\nSource: ")
    string(REGEX REPLACE "(\nPackage: [^\n]*\n)" "\\1Source: ${CPACK_PACKAGE_NAME}\n" control "\n${control}")
    string(SUBSTRING "${control}" 1 -1 control)
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    file(CHMOD "${tree}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 "${tree}/${file}" sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym"
       SYMBOLIC)
  execute_process(
    COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot make ${package} again")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
