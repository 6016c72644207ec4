# Cross build for 32-bit ARM Linux, hard float (Debian armhf), with g++-arm-linux-gnueabihf, run
# under qemu-arm. No __int128 and no quadruple format: the extended arithmetic takes its
# 128-bit integers in two halves and the sine and cosine their reduction route.
set(ORBITVIEW_CROSS_TRIPLE arm-linux-gnueabihf)
set(ORBITVIEW_CROSS_PROCESSOR arm)
set(ORBITVIEW_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
