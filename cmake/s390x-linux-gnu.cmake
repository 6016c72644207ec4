# Cross build for 64-bit IBM Z Linux (Debian s390x, big-endian) with g++-s390x-linux-gnu, run
# under qemu-s390x.
set(ORBITVIEW_CROSS_TRIPLE s390x-linux-gnu)
set(ORBITVIEW_CROSS_PROCESSOR s390x)
set(ORBITVIEW_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
