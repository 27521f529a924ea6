# Cross build for 64-bit ARM with Debian's g++-aarch64-linux-gnu; programs run under
# qemu-aarch64.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NUV_CROSS_TRIPLET aarch64-linux-gnu)
set(NUV_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
