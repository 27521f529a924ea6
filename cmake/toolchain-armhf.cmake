# Cross build for 32-bit ARM with Debian's g++-arm-linux-gnueabihf; programs run under qemu-arm.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(NUV_CROSS_TRIPLET arm-linux-gnueabihf)
set(NUV_CROSS_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
