# Cross-builds for aarch64-linux-gnu with Debian's cross compiler.
# The tests run under qemu's user-mode emulation, with the target's
# libraries as its root.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
