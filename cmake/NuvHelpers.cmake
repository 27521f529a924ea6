# Shared build settings and small helpers used by every folder.

macro(nuv_setup_flags)
  add_compile_options(-Wall -Wextra)
  if(NUV_SANITIZE AND NUV_TSAN)
    message(FATAL_ERROR "NUV_SANITIZE and NUV_TSAN exclude each other")
  endif()
  if(NUV_FUZZ)
    # The fuzz targets live in the sanitizer build and link its libraries.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "NUV_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    set(NUV_SANITIZE ON)
  endif()
  if(NUV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang 14 lacks g++'s macro, which the tests and libstdc++ read. Two of its checks are
      # not g++'s and stay off: calls through function pointers (it would export a type name
      # for every function type a library calls through, past the export lists the tests hold
      # the libraries to), and enumeration loads (the C interfaces take enumerations from
      # callers and check them, as the tests of bad values show).
      add_compile_definitions(__SANITIZE_ADDRESS__)
      add_compile_options(-fno-sanitize=function,enum)
    endif()
    if(NUV_FUZZ)
      # Coverage hooks in the libraries; only the fuzz programs link libFuzzer itself (the
      # sanitizer run-time answers the hooks in every other program). tests/ takes them out.
      add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
  elseif(NUV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_definitions(__SANITIZE_THREAD__)  # g++'s macro, which the tests read
    endif()
  else()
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
  # The debug information of the optimised libraries (RelWithDebInfo): line tables only in the
  # sanitizer and cross builds. Their reports and stacks name functions, files and lines (inlined
  # frames too), and full debug information cost clang a sixth and g++ a quarter of the
  # libraries' compile time. Configure with -DCMAKE_BUILD_TYPE=Debug for full debug information.
  # The test files' own (nuv_add_gtest): line tables; none in the cross builds, whose programs
  # run under the emulator, where no stack is symbolised.
  set(NUV_LIB_DEBUG -g)
  set(NUV_TEST_DEBUG -g1)
  if(CMAKE_CROSSCOMPILING)
    set(NUV_TEST_DEBUG -g0)
  endif()
  if(NUV_SANITIZE OR NUV_TSAN OR CMAKE_CROSSCOMPILING)
    set(NUV_LIB_DEBUG -g1)  # clang and g++ alike: line tables only
    foreach(lang C CXX)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
        "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endforeach()
  endif()
  # NUV_QUICK_LIBS (scripts/test --arch <arch> --quick): the libraries compile unoptimised and
  # without debug information, but for the codecs (codecs/CMakeLists.txt), whose bit-exactness
  # suites do the quick runs' real work. The other quick tests (layouts, strings, wire formats,
  # the installed tree) do little work under the emulator, and the libraries' optimisation took
  # a third of the cross builds' compile time.
  if(NUV_QUICK_LIBS AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    foreach(lang C CXX)
      string(REGEX REPLACE "(^| )-O[0-9s]( |$)" "\\1-O0\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
        "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
      string(REGEX REPLACE "(^| )-g[0-9]?( |$)" "\\1-g0\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
        "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endforeach()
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

# nuv_test_compile_settings(<target>): what every test program's files compile with, the same
# for the target that makes the shared precompiled header (tests/CMakeLists.txt), whose users
# must match it.
function(nuv_test_compile_settings name)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without its time stamp the header's users can come from ccache.
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    # The test programs' own files take most of a sanitizer or cross build's compile time;
    # unoptimised they compile in about 60 % of the time at -O1 and their tests run about as
    # fast (the work is in the libraries), and line tables keep the sanitizers' stacks readable
    # (NUV_TEST_DEBUG). A Debug build gives the test files full debug information.
    target_compile_options(${name} PRIVATE -O0 ${NUV_TEST_DEBUG})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock pthread)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(${name} PRIVATE
    NUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" NUV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    NUV_PYTHON3="${Python3_EXECUTABLE}" NUV_EMULATOR="${CMAKE_CROSSCOMPILING_EMULATOR}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND (NUV_SANITIZE OR NUV_TSAN OR CMAKE_CROSSCOMPILING))
    # g++ 12 warns falsely inside libstdc++ under the sanitizers and for ARM (<regex>:
    # maybe-uninitialized; std::list::erase: free-nonheap-object). Only the test programs use
    # those headers.
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized -Wno-free-nonheap-object)
  endif()
endfunction()

# nuv_add_gtest(<name> SOURCES ... LIBS ... [THREADS] [TIMEOUT s] [ENV k=v ...] [UNITY n])
# One GoogleTest executable. Its tests carry the labels the folder sets in NUV_TEST_LABELS
# before the call, "threads" with THREADS (scripts/test --tsan runs those under
# ThreadSanitizer), and those nuv_label_tests gives some of them. ctest runs them in batches:
# up to NUV_TEST_BATCH tests with the same labels in one process, one ctest test
# "<program>/<n>" (cmake/NuvGTestBatches.cmake), since starting a process costs a sanitizer or
# emulated run about a quarter of a second; nuv_run_alone keeps tests out of the batches. TIMEOUT
# (300 s by default, four times that under the emulator) bounds one test; a batch gets a tenth
# of it more for each further test. One test alone: <program> --gtest_filter=Suite.Name. The test
# files compile NUV_TEST_UNITY to a unit (UNITY n for this program): most of a test file's
# compile time goes to the templates and inline functions it shares with its neighbours, so
# six files in one unit compile in about a third of the time. Names at file scope must then not
# clash between a program's files, or a file stays out with the source property
# SKIP_UNITY_BUILD_INCLUSION. Every program links the check that no thread is left after its
# last test (tests/common/nuv_test_exit_threads.cpp).
function(nuv_add_gtest name)
  cmake_parse_arguments(A "THREADS" "TIMEOUT;UNITY" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under the user-mode emulator the target's code runs several times slower.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  nuv_find_test_tools()
  add_executable(${name} ${A_SOURCES})
  nuv_test_compile_settings(${name})
  # GoogleTest and the standard headers most test files include, compiled once for all programs.
  target_precompile_headers(${name} REUSE_FROM nuv_test_pch)
  if(NOT A_UNITY)
    set(A_UNITY ${NUV_TEST_UNITY})
  endif()
  if(A_UNITY GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${A_UNITY})
  endif()
  foreach(src IN LISTS A_SOURCES)
    if(src MATCHES "\\.c$")
      # The header is C++; C files of a program go without it.
      set_property(SOURCE ${src} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      set_property(SOURCE ${src} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    # Library sources that a test program compiles in keep the libraries' flags (and go without
    # the precompiled header, which is made with the test files').
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT abs MATCHES "^${PROJECT_SOURCE_DIR}/tests/" AND NOT src MATCHES "^\\$<")
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -O2 ${NUV_LIB_DEBUG})
        set_property(SOURCE ${src} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} nuv_test_exit_threads GTest::gtest_main)
  set_target_properties(${name} PROPERTIES NUV_TEST_TIMEOUT ${A_TIMEOUT} NUV_TEST_ENV "${A_ENV}")
  set(labels ${NUV_TEST_LABELS})
  if(A_THREADS)
    list(APPEND labels threads)
  endif()
  foreach(label IN LISTS labels)
    nuv_label_tests(${name} ${label} ".")
  endforeach()
  # ctest registers the tests, in batches, from the list the program gives when the tests run.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL nuv_write_gtest_batches ${name} [[${file}]])")
  if(NUV_SYNTAX_ONLY_TESTS)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL nuv_syntax_only ${name})")
  endif()
endfunction()

# nuv_syntax_only(<program>), with NUV_SYNTAX_ONLY_TESTS (the quick armhf run, which runs only the
# tests labelled "cross" or "armhf"): a program none of whose tests carry those labels leaves the
# default build, and its files go through the compiler's front end alone instead (-fsyntax-only,
# in the object library <program>_syntax with the program's sources and settings, in the default
# build): whatever does not compile for the target (the width of long and of pointers, a
# narrowing, a failed static assertion) fails the build, for about a third of the compile time
# and no link. Deferred to the end of the folder, after the program's labels and settings.
function(nuv_syntax_only program)
  get_property(rules TARGET ${program} PROPERTY NUV_TEST_LABEL_RULES)
  if("cross" IN_LIST rules OR "armhf" IN_LIST rules)
    return()
  endif()
  set_target_properties(${program} PROPERTIES EXCLUDE_FROM_ALL ON)
  get_target_property(sources ${program} SOURCES)
  # Objects a program takes from elsewhere ($<TARGET_OBJECTS:...>) compile in their own target.
  list(FILTER sources EXCLUDE REGEX "^\\$<")
  set(check ${program}_syntax)
  add_library(${check} OBJECT ${sources})
  foreach(p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
      UNITY_BUILD UNITY_BUILD_BATCH_SIZE)
    get_target_property(value ${program} ${p})
    if(value)
      set_property(TARGET ${check} PROPERTY ${p} "${value}")
    endif()
  endforeach()
  # Position-independent as the program's own files are, which the precompiled header matches.
  set_target_properties(${check} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${check} PRIVATE -fPIE -fsyntax-only)
  target_precompile_headers(${check} REUSE_FROM nuv_test_pch)
  get_target_property(libs ${program} LINK_LIBRARIES)
  target_link_libraries(${check} PRIVATE ${libs})
endfunction()

# nuv_add_test_objects(<name> SOURCES ... [LIBS ...] [INCLUDE <folders...>])
# Test helpers that several programs use (a far end, a corpus), compiled once with the test
# files' settings into the object library <name>; a program lists <name> among its LIBS and gets
# the objects, the include folders and the libraries the helpers need.
function(nuv_add_test_objects name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDE" ${ARGN})
  nuv_find_test_tools()
  add_library(${name} OBJECT ${A_SOURCES})
  # Position-independent as the programs' own objects are (-fPIE), which the precompiled header
  # they share must match, rather than as a shared library's (-fPIC).
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  nuv_test_compile_settings(${name})
  target_precompile_headers(${name} REUSE_FROM nuv_test_pch)
  target_include_directories(${name} PUBLIC ${A_INCLUDE})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# nuv_label_tests(<program> <label> <regex>)
# Labels the program's tests whose names ("Suite.Name", "Prefix/Suite.Name/Param") match the
# regular expression; the tests of a batch have the same labels, which the batch carries, so
# ctest -L and -LE select whole tests. Each label <l> has a build target nuv_tests_<l> of the
# programs whose tests carry it, so that a stage builds only what it runs. The labels in use:
#   threads  the tests that run under ThreadSanitizer (scripts/test --tsan);
#   cross    the tests where the targets differ, run under the emulator by
#            scripts/test --arch <arch> --quick (and so by CI);
#   armhf    those that the quick armhf run adds (the codecs' bit-exactness);
#   slow     the tests that wait in real time for seconds: only the native sanitizer run takes
#            them.
function(nuv_label_tests program label regex)
  set_property(TARGET ${program} APPEND PROPERTY NUV_TEST_LABEL_RULES "${label}" "${regex}")
  if(NOT TARGET nuv_tests_${label})
    add_custom_target(nuv_tests_${label})
  endif()
  add_dependencies(nuv_tests_${label} ${program})
endfunction()

# nuv_run_alone(<program> <regex>)
# The program's tests whose names match run as ctest tests of their own, each in its own
# process, instead of in a batch: tests that take tens of seconds (so that ctest -j spreads
# them), and tests that change what the process holds for good. Say why at each call.
function(nuv_run_alone program regex)
  set_property(TARGET ${program} APPEND PROPERTY NUV_TEST_ALONE "${regex}")
endfunction()

# Writes the ctest script that registers a program's tests (cmake/NuvGTestBatches.cmake does
# the work when ctest reads it). Deferred to the end of the folder, so that nuv_label_tests and
# nuv_run_alone calls after nuv_add_gtest count.
function(nuv_write_gtest_batches program file)
  set(v_PROGRAM ${program})
  set(v_EXE "$<TARGET_FILE:${program}>")
  set(v_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(v_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(v_BATCH ${NUV_TEST_BATCH})
  set(v_CACHE ${CMAKE_CURRENT_BINARY_DIR}/${program}_batches.cmake)
  set(v_INCLUDER ${file})
  foreach(p TIMEOUT ENV LABEL_RULES ALONE)
    get_property(v_${p} TARGET ${program} PROPERTY NUV_TEST_${p})
  endforeach()
  set(code)
  foreach(v PROGRAM EXE EMULATOR DIR BATCH CACHE INCLUDER TIMEOUT ENV LABEL_RULES ALONE)
    string(APPEND code "set(NUV_GT_${v} [==[${v_${v}}]==])\n")
  endforeach()
  string(APPEND code "include([==[${PROJECT_SOURCE_DIR}/cmake/NuvGTestBatches.cmake]==])\n")
  file(GENERATE OUTPUT ${file} CONTENT "${code}")
endfunction()

# GoogleTest, and the Python interpreter the tests run as an oracle: Debian's (scripts/deps
# installs it, with the modules the tests import) before any other on the PATH. Looked up once.
macro(nuv_find_test_tools)
  if(NOT GTest_FOUND)
    find_package(GTest REQUIRED)
  endif()
  if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "")
  endif()
  if(NOT Python3_Interpreter_FOUND)
    find_package(Python3 COMPONENTS Interpreter)
  endif()
endmacro()

# nuv_shared_library(<target> DIRS <folders...> [INCLUDE <folders...>] [LIBS ...] [DEFS ...]
#                    [OBJECTS] [ALONE <sources...>])
# One deliverable: every .c/.cpp under the folders, the public include folders, its links.
# OBJECTS compiles the sources once into the object library <target>_objects and makes the
# shared library from it; test programs link <target>_objects to reach the internals, and the
# source folders are include folders of it. A folder may be listed beside a folder inside it
# (to make the inner one an include folder too): its sources are compiled once.
# With NUV_UNITY_LIBS (the test builds, scripts/test) the sources compile eight to a unit: a
# unit costs about what one of its files does alone, most of that in the headers they share.
# ALONE names the sources whose names at file scope clash with a neighbour's; they compile on
# their own.
function(nuv_shared_library target)
  cmake_parse_arguments(A "OBJECTS" "" "DIRS;INCLUDE;LIBS;DEFS;ALONE" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  list(REMOVE_DUPLICATES srcs)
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
  if(NUV_UNITY_LIBS)
    set_target_properties(${compiled} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    set_property(SOURCE ${A_ALONE} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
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
