# The Debian package of the viewer, made by CPack's DEB generator from the project's install
# rules: ./scripts/package builds it (cpack in the build folder). Everything in it comes from
# the tree: the version from project(), the files from the install rules, the libraries in
# Depends from the binary itself (dpkg-shlibdeps).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbitview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The orbitview developers")
set(CPACK_PACKAGE_CONTACT "The orbitview developers <orbitview@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# orbitview_<version>_<architecture>.deb, the name apt and dpkg users expect.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer that orbits a camera and a light")
# The extended description, in lines of at most 80 columns as dpkg shows them; "." is an
# empty line.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Orbit Viewer shows a small scene drawn with OpenGL: a grey cube with a red and"
  "a blue side and four coloured spheres, lit by one positional light. The camera"
  "and the light each travel on an orbit around the centre of the scene, moved"
  "with hold-to-act buttons, by dragging in the view and with the mouse wheel; a"
  "status strip shows their positions as text."
  "."
  "It needs no GPU: without one, OpenGL runs on Mesa's software renderer.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The libraries the binary links, with the versions its symbols need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library of the binary names. libglvnd's libGL and libEGL only dispatch to a driver:
# Mesa's EGL and its DRI drivers (llvmpipe among them) draw where there is no GPU. Qt's
# Wayland platform plugin makes the viewer a native client on a Wayland desktop. The fonts
# stand in for Tahoma and Comic Sans MS where those are not installed (Cantarell for the
# Cyrillic that Comic Neue lacks).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libgl1-mesa-dri, libegl-mesa0, qt6-wayland, fonts-wine, fonts-comic-neue, fonts-cantarell")

# The Debian architecture of the binary: amd64 natively, arm64 from the ARM64 cross build.
find_program(DPKG_ARCHITECTURE dpkg-architecture)
if(DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(
    COMMAND ${DPKG_ARCHITECTURE} -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()

# The binary's debug information goes into orbitview-dbgsym, by build-id
# (usr/lib/debug/.build-id/xx/yyyy.debug, where gdb and debuginfod look); the binary in the
# package itself is stripped. The tools are the target's (the cross binutils for ARM64).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
set(CPACK_READELF_EXECUTABLE ${CMAKE_READELF})
# Before that split: what dh_strip also takes out, the compilers' version strings (.comment)
# and the .note section, which neither the program nor a debugger reads.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/data/package_strip.cmake)
# After it, the debug symbols' package is made again with right md5sums and its documents.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/data/package_dbgsym.cmake)
# The time stamps in the package are those of the last commit (SOURCE_DATE_EPOCH), so that
# two builds of one commit give the same bytes.
set(CPACK_ORBITVIEW_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ORBITVIEW_CHANGELOG ${PROJECT_SOURCE_DIR}/data/changelog)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/data/package_time.cmake)

# Control files and folders with the usual permissions whatever the umask of the one who
# builds it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)

# The package tests. debian_package builds the package with ./scripts/package (its own build
# folder, build-package/, without the tests), checks its control fields, files, binary, debug
# symbols and lintian report, installs it into a throwaway dpkg root, validates the installed
# desktop entry and metainfo, starts the installed program on the X display and waits for its
# first frame, then purges it and checks that nothing is left. debian_package_arm64 does the
# same with ./scripts/package --arm64, the program under qemu-aarch64 (only where
# ORBITVIEW_TEST_ARM64 is set, as ./scripts/test --arm64 sets it: it cross-builds).
# debian_package_reproducible builds the package from two clones and compares the bytes.
#
# Not in the sanitizer build: the package ships the ordinary binary, and a package made from a
# sanitized one is not what anyone installs. Not in a cross build either, whose program this
# machine does not run.
if(BUILD_TESTING AND NOT ORBITVIEW_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  get_directory_property(app_id DIRECTORY data DEFINITION ORBITVIEW_APP_ID)
  get_directory_property(icon_sizes DIRECTORY data DEFINITION ORBITVIEW_ICON_SIZES)
  string(JOIN " " icon_sizes ${icon_sizes})
  add_test(NAME debian_package
    COMMAND bash ${PROJECT_SOURCE_DIR}/data/check_package.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${app_id} "${icon_sizes}"
            ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  add_test(NAME debian_package_arm64
    COMMAND bash ${PROJECT_SOURCE_DIR}/data/check_package.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${app_id} "${icon_sizes}" arm64)
  set_tests_properties(debian_package debian_package_arm64 PROPERTIES
    LABELS install
    # It maps the installed program's window on the display.
    RESOURCE_LOCK x_display)
  # A first build of the package, and for arm64 of the cross toolchain and sysroot, is part of
  # the test.
  set_tests_properties(debian_package PROPERTIES TIMEOUT 900)
  set_tests_properties(debian_package_arm64 PROPERTIES TIMEOUT 2400 SKIP_RETURN_CODE 77)
  add_test(NAME debian_package_reproducible
    COMMAND bash ${PROJECT_SOURCE_DIR}/data/check_reproducible.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(debian_package_reproducible PROPERTIES LABELS install TIMEOUT 1800)
endif()
