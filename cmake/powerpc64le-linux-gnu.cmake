# Cross build for 64-bit little-endian POWER Linux (Debian ppc64el) with
# g++-powerpc64le-linux-gnu, run under qemu-ppc64le. long double is IBM's double-double there:
# the sine and cosine use __float128 with libquadmath.
set(ORBITVIEW_CROSS_TRIPLE powerpc64le-linux-gnu)
set(ORBITVIEW_CROSS_PROCESSOR ppc64le)
set(ORBITVIEW_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
