# Cross-compiles for 64-bit RISC-V Linux (Debian's baseline, rv64gc: no vector unit), where
# the portable lane kernel runs in ordinary registers; the tests run under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(cross_triplet riscv64-linux-gnu)
set(cross_emulator qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
