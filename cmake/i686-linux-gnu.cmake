# Cross build for 32-bit x86 Linux (Debian i386) with g++-i686-linux-gnu, run under qemu-i386.
# long double is the x87 extended format there, as on x86-64, and the orbit arithmetic uses it.
# float and double arithmetic goes through SSE2, as on x86-64: on the x87 stack it would carry
# excess precision, and GCC 12 has no -fexcess-precision=standard for C++, so a float rounded
# from an extended value could reach the next sum unrounded.
set(ORBITVIEW_CROSS_TRIPLE i686-linux-gnu)
set(ORBITVIEW_CROSS_PROCESSOR i686)
set(ORBITVIEW_CROSS_QEMU qemu-i386)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
