# What the ARM tool chain files share: Debian's cross compilers and the target's libraries
# installed beside the native ones (Multi-Arch, /usr/lib/<triplet>), no separate root folder.
# Set NUV_CROSS_TRIPLET and NUV_CROSS_EMULATOR before including this file. (32-bit targets get
# 64-bit file offsets from nuv_setup_flags.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${NUV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${NUV_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${NUV_CROSS_TRIPLET})
# -Wno-psabi: the compiler's notes that releases before GCC 7 passed some arguments otherwise;
# every object here comes from one compiler.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Test discovery, ctest and the tests' own child programs run the target's programs through
# the user-mode emulator, never through binfmt registration. No -L prefix: the programs load
# the target's C library installed beside the native one; the cross tool chain's copy is of
# another build, and its loader crashes the first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${NUV_CROSS_EMULATOR})

# Tools (python3, tshark, pkg-config) are the machine's own; libraries and headers are the
# target's, found through CMAKE_LIBRARY_ARCHITECTURE.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads only the target's package files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${NUV_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
