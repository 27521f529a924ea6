# libZEV_SVC_Audio: the audio service over the audio engine libZEV-Audio, with the codec plug-ins
# it hands to the engine at start. The sources are compiled once into ZEV_SVC_Audio_objects;
# the internals tests link those objects.
nuv_shared_library(ZEV_SVC_Audio OBJECTS
  DIRS ${CMAKE_CURRENT_LIST_DIR}/source
  LIBS nuv_os_adapter nuv_logrid nuv_commlib ZEV-Audio
  ALONE)
target_link_libraries(ZEV_SVC_Audio_objects PUBLIC zev_svc_audio_api)
# The plug-in interface: the codec rule reads the codecs' own descriptions.
target_link_libraries(ZEV_SVC_Audio_objects PUBLIC zev_codec_plugin)

# The host's Java class reaches the service through a JNI entry, compiled against jni.h.
nuv_target_jni(ZEV_SVC_Audio_objects)

# The codec plug-ins, by engine slot: slot 1 iLBC, 2 Opus, 3 G.722, 4 G.729, 5 AMR, 6 AMR-WB.
# A codec whose plug-in adapter is built joins its slot here (MMA_WITH_<codec> for
# mma_codec_slots.cpp) and its entry function is exported, its whole archive being linked in;
# the slot of a codec without its adapter yet stays null.
set(mma_codecs ILBC zev_ilbc OPUS zev_opus G722 zev_g722 G729 zev_g729 AMR zev_amrnb
  AMRWB zev_amrwb)
while(mma_codecs)
  list(POP_FRONT mma_codecs mma_codec mma_codec_lib)
  if(TARGET ${mma_codec_lib})
    target_link_libraries(ZEV_SVC_Audio_objects PUBLIC ${mma_codec_lib})
    target_compile_definitions(ZEV_SVC_Audio_objects PUBLIC MMA_WITH_${mma_codec})
    target_link_libraries(ZEV_SVC_Audio PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${mma_codec_lib}>")
  endif()
endwhile()
