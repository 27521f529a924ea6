# What `cmake --install <build> --prefix DIR` puts under DIR: the libraries (lib/, their
# SONAME is the file name the device loads), their public headers (include/<library>/) and one
# pkg-config file per library (lib/pkgconfig/<library>.pc, relocatable). The platform stand-ins
# (the engines, the bounded string library, the tunnel socket library) are the install component
# "platform": on a desktop host they are the engines, so the default install takes them and the
# tree links and runs; a device build, whose device has its own, leaves them out with
# -DNUV_INSTALL_STAND_INS=OFF (then `cmake --install <build> --prefix DIR --component platform`
# still installs them alone). The chip-encryption stand-in stays out: a test picks it by folder.
include(GNUInstallDirs)
option(NUV_INSTALL_STAND_INS "Install the platform stand-ins with the libraries" ON)

# nuv_install_library(<target> [PLATFORM] [HEADERS <folders and files>]
#                     [HEADERS_FROM <interface targets>] [HEADER_LIBS <installed libraries>])
# Installs the library, its public headers and those of the INTERFACE targets named, and
# describes it in <target>.pc: Requires names the installed libraries it links (the platform's
# excepted), Cflags adds the include folders of HEADER_LIBS (headers it includes without linking
# the library). The public headers are those of the library's own include folders, or, for a
# library whose include folders also hold what it shares with others (the media libraries: the
# transport code, the video engine's records), the folders and files HEADERS names: each header
# is installed once, with the library that owns it.
function(nuv_install_library target)
  cmake_parse_arguments(A "PLATFORM" "" "HEADERS;HEADERS_FROM;HEADER_LIBS" ${ARGN})
  set(where)
  if(A_PLATFORM)
    set(where COMPONENT platform)
    if(NOT NUV_INSTALL_STAND_INS)
      list(APPEND where EXCLUDE_FROM_ALL)
    endif()
  endif()
  # The libraries find each other (and the platform's) in their own folder, and Android's log
  # library in the folder Debian gives it.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN;${NUV_ANDROID_LOG_DIR}")
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ${where})
  set(headers ${A_HEADERS})
  set(owners ${A_HEADERS_FROM})
  if(NOT A_HEADERS)
    list(PREPEND owners ${target})
  endif()
  foreach(t IN LISTS owners)
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND headers ${dirs})
  endforeach()
  # A C host's include folder holds only headers a C compiler takes; the C++ headers (those
  # that say "... is a C++ header" at their top) go into its c++/ folder.
  set(cxx_headers FALSE)
  foreach(h IN LISTS headers)
    set(found)
    if(IS_DIRECTORY ${h})
      file(GLOB found CONFIGURE_DEPENDS ${h}/*.h)
    elseif(h)
      set(found ${h})
    endif()
    foreach(f IN LISTS found)
      file(STRINGS ${f} cxx REGEX "is a C\\+\\+ header\"")
      if(cxx)
        install(FILES ${f} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target}/c++ ${where})
        set(cxx_headers TRUE)
      else()
        install(FILES ${f} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target} ${where})
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY NUV_INSTALLED ${target})
  set_target_properties(${target} PROPERTIES NUV_PC_HEADER_LIBS "${A_HEADER_LIBS}"
                                             NUV_PC_CXX_HEADERS "${cxx_headers}"
                                             NUV_PC_WHERE "${where}"
                                             NUV_PC_PLATFORM "${A_PLATFORM}")
endfunction()

# One .pc file per installed library; called once every library is known.
function(nuv_install_pkgconfig)
  get_property(installed GLOBAL PROPERTY NUV_INSTALLED)
  foreach(target IN LISTS installed)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(headerLibs ${target} NUV_PC_HEADER_LIBS)
    get_target_property(where ${target} NUV_PC_WHERE)
    # The platform's libraries are the device's: no package file of ours names them.
    set(requires)
    foreach(l IN LISTS links)
      if(l IN_LIST installed)
        get_target_property(platform ${l} NUV_PC_PLATFORM)
        if(NOT platform)
          list(APPEND requires ${l})
        endif()
      endif()
    endforeach()
    set(cflags "-I\${includedir}/${target}")
    foreach(h IN LISTS headerLibs)
      string(APPEND cflags " -I\${includedir}/${h}")
    endforeach()
    # The C++ headers' folders too: a C++ host includes them by name as a C host does its own.
    foreach(h IN ITEMS ${target} LISTS headerLibs)
      if(TARGET ${h})
        get_target_property(cxx ${h} NUV_PC_CXX_HEADERS)
        if(cxx)
          string(APPEND cflags " -I\${includedir}/${h}/c++")
        endif()
      endif()
    endforeach()
    # Definitions the interfaces depend on (struct dirent and off_t on 32-bit targets).
    if(target STREQUAL nuv_os_adapter)
      foreach(d IN LISTS NUV_ABI_DEFINITIONS)
        string(APPEND cflags " -D${d}")
      endforeach()
    endif()
    list(REMOVE_DUPLICATES requires)
    list(JOIN requires " " requires)
    set(pc ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc)
    file(GENERATE OUTPUT ${pc} CONTENT
"prefix=\${pcfiledir}/../..
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${target}
Description: ${target} of the media layer
Version: ${PROJECT_VERSION}
Requires: ${requires}
Libs: -L\${libdir} -l$<TARGET_FILE_BASE_NAME:${target}>
Cflags: ${cflags}
")
    install(FILES ${pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${where})
  endforeach()
endfunction()

nuv_install_library(nuv_os_adapter)
nuv_install_library(nuv_commlib)
nuv_install_library(nuv_logrid)
nuv_install_library(nuv_msg)
nuv_install_library(nuv_xml)
nuv_install_library(nuv_srtp_life)
# The services' headers are their records and functions. libZEV_Media binds the services at
# run time: it takes their headers, not their libraries. Its RTC media layer calls both engines
# (the platform's) directly. Of the transport code that each media library carries, libZEV_Media
# (which carries all of it) installs the headers: the exported transport names and the lock its
# RTC media layer's classes hold. The socket table, the socket pairs and the log channels stay
# inside each library that carries them: their headers are not installed.
set(media_src ${PROJECT_SOURCE_DIR}/call/mediaservice/media/src)
set(transport_headers media_mutex.h transport_export.h zev_rtcp.h zev_svc_srtp.h)
list(TRANSFORM transport_headers PREPEND ${media_src}/common/include/)
nuv_install_library(ZEV_SVC_Audio HEADERS ${media_src}/audio/include)
nuv_install_library(ZEV_SVC_Video HEADERS ${media_src}/video/include)
nuv_install_library(ZEV_Media
  HEADERS ${PROJECT_SOURCE_DIR}/call/mediaservice/mediactrl/include ${transport_headers}
          ${PROJECT_SOURCE_DIR}/utility/include/nuv_mask_keyword.h
  HEADER_LIBS ZEV_SVC_Audio ZEV_SVC_Video ZEV-Audio ZEV-Video)

nuv_install_library(safor PLATFORM)
nuv_install_library(ZEV-Audio PLATFORM HEADERS_FROM zev_codec_plugin)
nuv_install_library(ZEV-Video PLATFORM)
# The tunnel socket library, which the media libraries load by file name from their own folder.
nuv_install_library(nuv_socket PLATFORM)

nuv_install_pkgconfig()

# Builds every library and stand-in the install takes (scripts/test --quick builds no more).
get_property(nuv_installed GLOBAL PROPERTY NUV_INSTALLED)
add_custom_target(nuv_libraries DEPENDS ${nuv_installed})
