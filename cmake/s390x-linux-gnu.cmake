# Cross-builds for s390x-linux-gnu with Debian's cross compiler.
# The tests run under qemu's user-mode emulation, with the target's
# libraries as its root.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
set(cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
