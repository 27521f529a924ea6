# Shared build settings and small helpers used by every folder.

macro(nuv_setup_flags)
  add_compile_options(-Wall -Wextra)
  if(NUV_SANITIZE AND NUV_TSAN)
    message(FATAL_ERROR "NUV_SANITIZE and NUV_TSAN exclude each other")
  endif()
  if(NUV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  elseif(NUV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  elseif(NUV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT NUV_FUZZ)
    # Shared libraries must resolve every symbol they use at link time.
    add_link_options(LINKER:-z,defs)
  endif()
  # 64-bit file offsets and inode numbers on 32-bit targets (armhf): without them stat() and
  # readdir() fail with EOVERFLOW on file systems whose inode numbers need 64 bits. The OS
  # adapter's interface passes struct dirent and off_t, so its users compile with the same
  # definition (its pkg-config file carries it).
  set(NUV_ABI_DEFINITIONS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(NUV_ABI_DEFINITIONS _FILE_OFFSET_BITS=64)
  endif()
  add_compile_definitions(${NUV_ABI_DEFINITIONS})
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
  endif()
endmacro()

# Every subfolder of `dir` that has its own CMakeLists.txt, in name order.
function(nuv_add_subfolders dir)
  file(GLOB lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()

# nuv_add_gtest(<name> SOURCES ... LIBS ... [THREADS] [TIMEOUT s] [ENV k=v ...])
# One GoogleTest executable, registered with ctest test by test. THREADS labels its tests
# "threads", which scripts/test --tsan runs under ThreadSanitizer.
function(nuv_add_gtest name)
  cmake_parse_arguments(A "THREADS" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under the user-mode emulator the target's code runs several times slower.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  find_package(GTest REQUIRED)
  find_package(Python3 COMPONENTS Interpreter)
  add_executable(${name} ${A_SOURCES})
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    # The test programs' own files take most of a sanitizer or cross build's compile time;
    # they need no -O2, and line tables keep the sanitizers' stacks readable. Library sources
    # that a test program compiles in keep the build type's flags. (A Debug build gives the
    # test files full debug information.)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(abs MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -O1 -g1)
      endif()
    endforeach()
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock pthread)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE
    NUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NUV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    NUV_PYTHON3="${Python3_EXECUTABLE}" NUV_EMULATOR="${CMAKE_CROSSCOMPILING_EMULATOR}")
  if(NUV_SANITIZE OR NUV_TSAN OR CMAKE_CROSSCOMPILING)
    # g++ 12 warns falsely inside libstdc++ under the sanitizers and for ARM (<regex>:
    # maybe-uninitialized; std::list::erase: free-nonheap-object). Only the test programs use
    # those headers.
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized -Wno-free-nonheap-object)
  endif()
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_THREADS)
    list(APPEND props LABELS threads)
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# nuv_shared_library(<target> DIRS <folders...> [INCLUDE <folders...>] [LIBS ...] [DEFS ...]
#                    [OBJECTS])
# One deliverable: every .c/.cpp under the folders, the public include folders, its links.
# OBJECTS compiles the sources once into the object library <target>_objects and makes the
# shared library from it; test programs link <target>_objects to reach the internals, and the
# source folders are include folders of it.
function(nuv_shared_library target)
  cmake_parse_arguments(A "OBJECTS" "" "DIRS;INCLUDE;LIBS;DEFS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/placeholder.cpp)
  endif()
  if(A_OBJECTS)
    set(compiled ${target}_objects)
    set(dir_scope PUBLIC)
    add_library(${compiled} OBJECT ${srcs})
    set_target_properties(${compiled} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${compiled} PUBLIC ${A_INCLUDE})
    target_link_libraries(${compiled} PUBLIC ${A_LIBS})
    add_library(${target} SHARED $<TARGET_OBJECTS:${compiled}>)
  else()
    set(compiled ${target})
    set(dir_scope PRIVATE)
    add_library(${target} SHARED ${srcs})
  endif()
  if(A_INCLUDE)
    target_include_directories(${target} PUBLIC ${A_INCLUDE})
  endif()
  foreach(d IN LISTS A_DIRS)
    target_include_directories(${compiled} ${dir_scope} ${d})
  endforeach()
  target_link_libraries(${target} PUBLIC ${A_LIBS})
  target_compile_definitions(${compiled} PRIVATE ${A_DEFS})
endfunction()

# libsrtp2-dev is not Multi-Arch, so a cross build finds only the target's run-time library
# (libsrtp2-1:<arch>) beside the native headers, which are the same files. A package file in the
# build folder joins the two under the name "libsrtp2", so pkg_check_modules finds it as it does
# natively.
function(nuv_cross_srtp2)
  set(lib /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libsrtp2.so.1)
  if(NOT EXISTS ${lib} OR NOT EXISTS /usr/include/srtp2/srtp.h)
    message(FATAL_ERROR "libsrtp2 for ${CMAKE_LIBRARY_ARCHITECTURE}: install "
                        "libsrtp2-1:<arch> and the native libsrtp2-dev (scripts/deps)")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/cross-pkgconfig)
  file(MAKE_DIRECTORY ${dir}/lib)
  file(CREATE_LINK ${lib} ${dir}/lib/libsrtp2.so SYMBOLIC)
  file(WRITE ${dir}/libsrtp2.pc
    "Name: libsrtp2\nDescription: SRTP (${CMAKE_LIBRARY_ARCHITECTURE} run-time library)\n"
    "Version: 2\nLibs: -L${dir}/lib -lsrtp2\nCflags: -I/usr/include\n")
  set(ENV{PKG_CONFIG_PATH} "${dir}:$ENV{PKG_CONFIG_PATH}")
endfunction()
