# The common part of the cross builds with Debian's cross compilers (g++-TRIPLE): the target's
# toolchain file sets ORBITVIEW_CROSS_TRIPLE, ORBITVIEW_CROSS_PROCESSOR and ORBITVIEW_CROSS_QEMU
# and includes this one. The programs it builds run under qemu user-mode emulation with the
# cross toolchain's libraries (also when CMake lists the tests of a GoogleTest binary).
#
# ORBITVIEW_CROSS_ROOTS: more folders to find the target's headers, libraries, CMake packages
# and pkg-config files in (GoogleTest built with this compiler, an unpacked sysroot of Debian's
# packages); the linker finds the libraries that the roots' libraries need there too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ORBITVIEW_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${ORBITVIEW_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORBITVIEW_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORBITVIEW_CROSS_TRIPLE})

set(ORBITVIEW_CROSS_ROOTS "" CACHE STRING "More target roots: GoogleTest, an unpacked sysroot")
set(CMAKE_FIND_ROOT_PATH /usr/${ORBITVIEW_CROSS_TRIPLE} ${ORBITVIEW_CROSS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The roots' libraries are found by the programs under qemu as well.
set(_orbitview_paths "")
foreach(root IN LISTS ORBITVIEW_CROSS_ROOTS)
  foreach(sub lib/${ORBITVIEW_CROSS_TRIPLE} usr/lib/${ORBITVIEW_CROSS_TRIPLE})
    if(IS_DIRECTORY "${root}/${sub}")
      list(APPEND _orbitview_paths "${root}/${sub}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _orbitview_paths)
foreach(path IN LISTS _orbitview_paths)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${path}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${path}")
endforeach()
# pkg-config reads the target's package files of the first root that has them (a sysroot), and
# the paths in them lead into that root.
foreach(root IN LISTS ORBITVIEW_CROSS_ROOTS)
  if(IS_DIRECTORY "${root}/usr/lib/${ORBITVIEW_CROSS_TRIPLE}/pkgconfig")
    set(ENV{PKG_CONFIG_LIBDIR} "${root}/usr/lib/${ORBITVIEW_CROSS_TRIPLE}/pkgconfig:${root}/usr/share/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
    break()
  endif()
endforeach()
list(JOIN _orbitview_paths ":" _orbitview_paths)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBITVIEW_CROSS_QEMU} -L /usr/${ORBITVIEW_CROSS_TRIPLE})
if(_orbitview_paths)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${_orbitview_paths})
endif()
