# Cross build for ARM64 Linux with Debian's g++-aarch64-linux-gnu; the programs it builds run
# under qemu-aarch64 with the cross toolchain's ARM64 libraries (also when CMake lists the
# tests of a GoogleTest binary).
#
# ORBITVIEW_CROSS_ROOTS: more folders to find ARM64 headers, libraries and CMake packages in
# (GoogleTest built with this compiler, an unpacked sysroot of Debian's arm64 packages).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(ORBITVIEW_CROSS_ROOTS "" CACHE STRING "More ARM64 roots: GoogleTest, an unpacked sysroot")
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu ${ORBITVIEW_CROSS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The roots' ARM64 libraries are found by the programs under qemu as well.
set(_orbitview_paths "")
foreach(root IN LISTS ORBITVIEW_CROSS_ROOTS)
  foreach(sub lib/aarch64-linux-gnu usr/lib/aarch64-linux-gnu)
    if(IS_DIRECTORY "${root}/${sub}")
      list(APPEND _orbitview_paths "${root}/${sub}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _orbitview_paths)
list(JOIN _orbitview_paths ":" _orbitview_paths)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
if(_orbitview_paths)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${_orbitview_paths})
endif()
