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

# What lintian expects of a binary package: stripped binaries, control files and folders with
# the usual permissions whatever the umask of the one who builds it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)

# Builds the package from the finished build, checks its control fields, file list and lintian
# report, installs it into a throwaway dpkg root, validates the installed desktop entry and
# metainfo, starts the installed program on the X display and waits for its first frame, then
# purges it and checks that nothing is left. The test itself makes the package, so an ordinary
# build does not.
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
            ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} $<CONFIG> ${PROJECT_VERSION}
            ${PROJECT_SOURCE_DIR} ${app_id} "${icon_sizes}")
  set_tests_properties(debian_package PROPERTIES
    LABELS install
    TIMEOUT 300
    # It maps the installed program's window on the display.
    RESOURCE_LOCK x_display)
endif()
