# Client code of Wayland protocols from Debian's wayland-protocols, made with wayland-scanner
# (libwayland-bin) in the build folder. The scanner is a program of the machine that builds,
# also in a cross build; the protocols' files are the same for every architecture.
#
#   orbitview_wayland_protocols(<target> <protocol file>...)
#     each file, relative to wayland-protocols' folder (stable/viewporter/viewporter.xml), as
#     <name>-client-protocol.h, found by <target> and those that link it, and its code, built
#     into <target>.
find_package(PkgConfig REQUIRED)
pkg_get_variable(ORBITVIEW_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
find_program(ORBITVIEW_WAYLAND_SCANNER wayland-scanner)
if(NOT ORBITVIEW_WAYLAND_PROTOCOLS OR NOT ORBITVIEW_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-protocols and wayland-scanner are needed "
                      "(Debian: wayland-protocols, libwayland-bin)")
endif()

function(orbitview_wayland_protocols target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${dir})
  foreach(protocol ${ARGN})
    get_filename_component(name ${protocol} NAME_WE)
    set(xml ${ORBITVIEW_WAYLAND_PROTOCOLS}/${protocol})
    add_custom_command(OUTPUT ${dir}/${name}-client-protocol.h
      COMMAND ${ORBITVIEW_WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
      DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${dir}/${name}-protocol.c
      COMMAND ${ORBITVIEW_WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
      DEPENDS ${xml} VERBATIM)
    target_sources(${target} PRIVATE ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  endforeach()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
