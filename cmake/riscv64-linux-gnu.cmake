# Cross build for 64-bit RISC-V Linux (Debian riscv64) with g++-riscv64-linux-gnu, run under
# qemu-riscv64.
set(ORBITVIEW_CROSS_TRIPLE riscv64-linux-gnu)
set(ORBITVIEW_CROSS_PROCESSOR riscv64)
set(ORBITVIEW_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
