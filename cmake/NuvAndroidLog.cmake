# Android's log library as Debian packages it (android-liblog-dev, for the machine and for each
# ARM target): <android/log.h> in /usr/include/android, liblog.so in
# /usr/lib/<triplet>/android, a folder the loader does not search. The target android_log links
# it by path; NUV_ANDROID_LOG_DIR is that folder, which the installed libraries carry in their
# run path (the build tree's programs and libraries get it from CMake).
set(NUV_ANDROID_LOG_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
find_library(NUV_ANDROID_LOG_LIB NAMES log PATHS ${NUV_ANDROID_LOG_DIR} NO_DEFAULT_PATH
             NO_CMAKE_FIND_ROOT_PATH)
find_path(NUV_ANDROID_LOG_INCLUDE android/log.h PATHS /usr/include/android NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT NUV_ANDROID_LOG_LIB OR NOT NUV_ANDROID_LOG_INCLUDE)
  message(FATAL_ERROR "Android's log library for ${CMAKE_LIBRARY_ARCHITECTURE} is missing: "
                      "install android-liblog-dev (scripts/deps lists it for each target)")
endif()
add_library(android_log SHARED IMPORTED GLOBAL)
set_target_properties(android_log PROPERTIES
  IMPORTED_LOCATION ${NUV_ANDROID_LOG_LIB}
  IMPORTED_SONAME liblog.so.0
  INTERFACE_INCLUDE_DIRECTORIES ${NUV_ANDROID_LOG_INCLUDE})
