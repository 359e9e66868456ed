# Cross-builds for arm-linux-gnueabihf with Debian's cross compiler.
# The tests run under qemu's user-mode emulation, with the target's
# libraries as its root.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(cross_triple arm-linux-gnueabihf)
set(cross_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
