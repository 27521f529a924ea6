# Java pieces of the build: jni.h for the libraries' Java entries, and the Java VM and compiler
# of the tests that run those entries inside a VM (openjdk-17-jdk-headless, scripts/deps).

# jni.h of the JDK. Its types are the same for every Linux target, so cross builds take the
# build machine's JDK too; the libraries never link the VM, which loads them.
file(GLOB nuv_jdk_includes /usr/lib/jvm/java-17-openjdk-*/include)
find_path(NUV_JNI_INCLUDE jni.h HINTS ${nuv_jdk_includes} $ENV{JAVA_HOME}/include
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT NUV_JNI_INCLUDE)
  message(FATAL_ERROR "jni.h not found: install openjdk-17-jdk-headless (scripts/deps)")
endif()

# Adds jni.h to a target's private include folders.
function(nuv_target_jni target)
  target_include_directories(${target} PRIVATE ${NUV_JNI_INCLUDE} ${NUV_JNI_INCLUDE}/linux)
endfunction()

# Finds the Java 17 compiler and the VM library of the same JDK for the tests that embed a VM,
# and sets NUV_TEST_JVM. A native build without them fails: those tests must run, not vanish.
# A cross build cannot load its libraries into the build machine's VM and leaves them out.
macro(nuv_find_test_jvm)
  set(NUV_TEST_JVM FALSE)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(Java 17 COMPONENTS Development)
    if(Java_JAVAC_EXECUTABLE AND NOT DEFINED ENV{JAVA_HOME} AND NOT JAVA_HOME)
      # The VM of the compiler found: <home>/bin/javac.
      file(REAL_PATH ${Java_JAVAC_EXECUTABLE} nuv_javac)
      get_filename_component(JAVA_HOME ${nuv_javac} DIRECTORY)
      get_filename_component(JAVA_HOME ${JAVA_HOME} DIRECTORY)
    endif()
    find_package(JNI COMPONENTS JVM)
    if(NOT Java_JAVAC_EXECUTABLE OR NOT JNI_FOUND)
      message(FATAL_ERROR "The Java VM tests need a Java 17 VM and compiler: install "
                          "openjdk-17-jdk-headless (scripts/deps)")
    endif()
    include(UseJava)
    set(NUV_TEST_JVM TRUE)
  endif()
endmacro()

# AddressSanitizer settings of a program that embeds a Java VM: the VM handles SIGSEGV itself
# and keeps its memory to the end, so the sanitizer leaves that signal to it and does not look
# for leaks.
set(NUV_JVM_ASAN_OPTIONS
  "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:print_legend=0")
