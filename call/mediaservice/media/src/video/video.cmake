# libZEV_SVC_Video: the video service over the video engine, with its Java bridge. Its sources
# (source/, the multi-stream manager in source/svc/) are compiled once into
# ZEV_SVC_Video_objects; the tests link those objects to reach the service's internals beside
# its exports.
nuv_shared_library(ZEV_SVC_Video OBJECTS
  DIRS ${CMAKE_CURRENT_LIST_DIR}/source ${CMAKE_CURRENT_LIST_DIR}/source/svc
       ${CMAKE_CURRENT_LIST_DIR}/../unix/jni
  LIBS nuv_os_adapter nuv_logrid nuv_commlib android_log ZEV-Video
  ALONE ${CMAKE_CURRENT_LIST_DIR}/source/mmv_modify.cpp ${CMAKE_CURRENT_LIST_DIR}/source/mmv_sockets.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../unix/jni/video_jni.cpp ${CMAKE_CURRENT_LIST_DIR}/source/svc/svc_remote_render.cpp)
target_link_libraries(ZEV_SVC_Video_objects PUBLIC zev_svc_video_api)
# The Java bridge is compiled against jni.h; the library does not link the VM, which loads it.
nuv_target_jni(ZEV_SVC_Video_objects)
