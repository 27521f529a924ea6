# The transport code shared by the media libraries. Each library compiles its own copy of the
# parts it uses:
#   libZEV_SVC_Audio  sockets, socket pairs, log channels and address masking;
#   libZEV_SVC_Video  all of that, the RTP stamp, byte order, RTCP, the SRTP table (over
#                     libsrtp2) and the picture-capture rules and BMP reader (over the video
#                     engine's records);
#   libZEV_Media      everything, MediaMutex included.
# nuv_add_transport(<target> AUDIO|VIDEO|MEDIA) adds the sources and what they need; the
# static library nuv_transport_static (built only on demand) holds every source for tests: the
# objects libZEV_Media is made of, not compiled again.
set(NUV_TRANSPORT_COMMON ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(NUV_TRANSPORT_UTILITY ${CMAKE_CURRENT_LIST_DIR}/../../../../../utility
                       ABSOLUTE)
# The picture-capture rules read the video engine's records (its header only).
set(NUV_TRANSPORT_INCLUDES ${NUV_TRANSPORT_COMMON}/include ${NUV_TRANSPORT_UTILITY}/include
  $<TARGET_PROPERTY:ZEV-Video,INTERFACE_INCLUDE_DIRECTORIES>)

set(NUV_TRANSPORT_AUDIO_SRCS
  ${NUV_TRANSPORT_COMMON}/source/media_log.cpp
  ${NUV_TRANSPORT_COMMON}/source/media_sock.cpp
  ${NUV_TRANSPORT_COMMON}/source/rtc_media_socket.cpp
  ${NUV_TRANSPORT_COMMON}/source/rtc_call_gate.cpp
  ${NUV_TRANSPORT_UTILITY}/src/nuv_mask_keyword.cpp)
set(NUV_TRANSPORT_VIDEO_SRCS ${NUV_TRANSPORT_AUDIO_SRCS}
  ${NUV_TRANSPORT_UTILITY}/src/byte_order.cpp
  ${NUV_TRANSPORT_UTILITY}/src/rtp_ext_stamp.cpp
  ${NUV_TRANSPORT_UTILITY}/src/video_capture_rules.cpp
  ${NUV_TRANSPORT_UTILITY}/src/bmp_file.cpp
  ${NUV_TRANSPORT_COMMON}/source/rtcp_split.cpp
  ${NUV_TRANSPORT_COMMON}/source/rtcp_compose.cpp
  ${NUV_TRANSPORT_COMMON}/source/svc_srtp.cpp)
set(NUV_TRANSPORT_MEDIA_SRCS ${NUV_TRANSPORT_VIDEO_SRCS}
  ${NUV_TRANSPORT_COMMON}/source/media_mutex.cpp)

# The SRTP table calls Debian's libsrtp2, whose life in the process libnuv_srtp_life counts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NUV_SRTP2 REQUIRED IMPORTED_TARGET GLOBAL libsrtp2)

function(nuv_add_transport target kind)
  # A library built from an object library (libZEV_Media) compiles the sources there, so that
  # its tests, which link those objects, reach them too.
  set(compiled ${target})
  if(TARGET ${target}_objects)
    set(compiled ${target}_objects)
  endif()
  target_sources(${compiled} PRIVATE ${NUV_TRANSPORT_${kind}_SRCS})
  set(libs nuv_os_adapter nuv_logrid ${CMAKE_DL_LIBS})
  if(NOT kind STREQUAL "AUDIO")
    list(APPEND libs nuv_srtp_life PkgConfig::NUV_SRTP2)
  endif()
  foreach(t IN LISTS compiled target)
    target_include_directories(${t} PUBLIC ${NUV_TRANSPORT_INCLUDES})
    # Headers the libraries' sources share but nobody outside includes (never installed).
    target_include_directories(${t} PRIVATE ${NUV_TRANSPORT_UTILITY}/private)
    target_link_libraries(${t} PUBLIC ${libs})
  endforeach()
  # Both media libraries export the same transport names and live in one process; each must
  # call its own copy, not the first one loaded.
  target_link_options(${target} PRIVATE LINKER:-Bsymbolic-functions)
endfunction()

# The static copy below takes these objects by their paths: they stay out of a unity build.
set_property(SOURCE ${NUV_TRANSPORT_MEDIA_SRCS} DIRECTORY ${PROJECT_SOURCE_DIR}/call/mediaservice
  PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
if(NOT TARGET nuv_transport_static)
  add_library(nuv_transport_static STATIC EXCLUDE_FROM_ALL
    "$<FILTER:$<TARGET_OBJECTS:ZEV_Media_objects>,INCLUDE,/media/src/common/source/|/utility/src/>")
  target_include_directories(nuv_transport_static PUBLIC ${NUV_TRANSPORT_INCLUDES})
  target_link_libraries(nuv_transport_static PUBLIC nuv_os_adapter nuv_logrid ${CMAKE_DL_LIBS}
                        nuv_srtp_life PkgConfig::NUV_SRTP2)
endif()
