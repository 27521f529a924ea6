#ifndef MEDIA_CALLFUNC_AUDIO_H_
#define MEDIA_CALLFUNC_AUDIO_H_

/* Binding of the audio service library "libZEV_SVC_Audio.so" by file name. Each function of the
 * binding order is looked up by name into an exported pointer of its own (pfnMMAOpen holds
 * MMAOpen), null while the library is not bound. Every caller reads the pointer once and
 * skips the call with "function: [%s] not found" when it is null. All 133 names must be
 * present: a library that lacks one is closed again and nothing stays bound. */

#include "mma_api.h"
#include "zev_media_export.h"

/* The binding order. */
#define MEDIA_AUDIO_BIND_LIST(X)     \
    X(MMAInit)                       \
    X(MMAExit)                       \
    X(MMASetLog)                     \
    X(MMATraceSample)                \
    X(MMAOpenChannel)                \
    X(MMAOpen)                       \
    X(MMAReleaseIndex)               \
    X(MMAGetIndex)                   \
    X(MMAClose)                      \
    X(MMACloseChannel)               \
    X(MMAStart)                      \
    X(MMAStop)                       \
    X(MMARecordFileEx)               \
    X(MMAPlayFile)                   \
    X(MMAStartDevicetoPlayPCM)       \
    X(MMATriggerDTMF)                \
    X(MMAModifyTrans)                \
    X(MMAUpdateChanParams)           \
    X(MMAGetNumCodecs)               \
    X(MMAGetCodecCaps)               \
    X(MMAModifyVolume)               \
    X(MMASetGlobalMute)              \
    X(MMAGetNumDevices)              \
    X(MMAGetDeviceCaps)              \
    X(MMAModifyDevice)               \
    X(MMASetDownAudioANR)            \
    X(MMAShareBGM)                   \
    X(MMASetSpeakerVolume)           \
    X(MMAGetSpeakerVolume)           \
    X(MMASetDeviceVolumeScale)       \
    X(MMAGetDeviceVolumeScale)       \
    X(MMASetMicrophoneVolume)        \
    X(MMAGetMicrophoneVolume)        \
    X(MMAPxtInitSubTunnel)           \
    X(MMAPxtUninitSubTunnel)         \
    X(MMAPxtBindSubTunnel)           \
    X(MMAPreOpen)                    \
    X(MMAPostClose)                  \
    X(MMASetNetworkType)             \
    X(MMASetCallback)                \
    X(MMAInitTunnel)                 \
    X(MMASetMixing)                  \
    X(MMASetRouting)                 \
    X(MMAGetRouting)                 \
    X(MMASetEnableAudioRoute)        \
    X(MMAGetChannel)                 \
    X(MMARecordStart)                \
    X(MMARecordStop)                 \
    X(MMARecordPause)                \
    X(MMAEnableSrtpInfo)             \
    X(MMADisableSrtpSend)            \
    X(MMAEnableSecsInfo)             \
    X(MMADisableSrtpRecv)            \
    X(MMAGetChannelStatis)           \
    X(MMASetInputRoute)              \
    X(MMAGetInputRoute)              \
    X(MMASetOutputRoute)             \
    X(MMAGetOutputRoute)             \
    X(MMAPlayFileConf)               \
    X(MMAPausePlayFileConf)          \
    X(MMAStopPlayFileConf)           \
    X(MMASetChannelUpMix)            \
    X(MMASetChannelDownMix)          \
    X(MMASetOutSoundChannel)         \
    X(MMASetAudioPlayDelay)          \
    X(MMASetUpEqParams)              \
    X(MMAGetUpEqParams)              \
    X(MMASetDownEqParams)            \
    X(MMAGetDownEqParams)            \
    X(MMASetConfMute)                \
    X(MMAPlayFileEx)                 \
    X(MMASetAnr)                     \
    X(MMASetH460Type)                \
    X(MMASetClientKeepAlive)         \
    X(MMASetMultiplexMode)           \
    X(MMASetAecParams)               \
    X(MMAGetClockRate)               \
    X(MMAGetAudioMode)               \
    X(MMASetMicDevMute)              \
    X(MMASetSpkDevMute)              \
    X(MMASetWaveoutMute)             \
    X(MMAGetWaveoutMute)             \
    X(MMAGetMicDevMute)              \
    X(MMAGetSpkDevMute)              \
    X(MMAGetIPAddr)                  \
    X(MMAGetTCLog)                   \
    X(MMAOpenMutiCast)               \
    X(MMAAddMutiCast)                \
    X(MMARemoveMutiCast)             \
    X(MMASelectMutiCast)             \
    X(MMACloseMutiCast)              \
    X(MMASetMutiCastTimeout)         \
    X(MMASetMutiCastCodec)           \
    X(MMALogSwitch)                  \
    X(MMASetRedunLevel)              \
    X(MMAGetMicInputLevel)           \
    X(MMASetRecordCallBack)          \
    X(MMARecordEx)                   \
    X(MMAMutePacket)                 \
    X(MMAGetDeviveStatus)            \
    X(MMASetNetAte)                  \
    X(MMAGetSpeakerOutLevel)         \
    X(MMASetNetInterval)             \
    X(MMASetCloseWait)               \
    X(MMADoZevNotify)                \
    X(MMASetRemoteAddr)              \
    X(MMASetLocalAudioLoop)          \
    X(MMASetRmtAudioLoop)            \
    X(MMASetAudioFec)                \
    X(MMASetAllDecParams)            \
    X(MMASetRtpBwLimitMode)          \
    X(MMASetQosInfo)                 \
    X(MMAGetVersion)                 \
    X(MMAEnableAutoTest)             \
    X(MMAConnectTC)                  \
    X(MMADisConnectTC)               \
    X(MMASetEnabeAudioEngine)        \
    X(MMASetJitBufParams)            \
    X(MMASetTouseRedPtValueSwitch)   \
    X(MMASetOpenSLESMode)            \
    X(MMAEnableUpDownSpeed)          \
    X(MMASetAudioPktRedNumInPxt)     \
    X(MMAGetAudioPktRedNumInPxt)     \
    X(MMAUpdateLogParams)            \
    X(MMAUpdateZevLogParams)         \
    X(MMASetDotdataCollectDuration)  \
    X(MMAResetOutputDevice)          \
    X(MMASetEnableECPkt)             \
    X(MMASetLinkType)                \
    X(MMASetSendEmptyAudioPktEnable) \
    X(MMAEnableChipEncrypt)          \
    X(MMAGetRecvRtpNum)              \
    X(MMAUpdateLocalAddr)

#define MEDIA_DECLARE_AUDIO_PFN(name) extern "C" ZEV_MEDIA_API decltype(&name) pfn##name;
MEDIA_AUDIO_BIND_LIST(MEDIA_DECLARE_AUDIO_PFN)
#undef MEDIA_DECLARE_AUDIO_PFN

extern "C" {
/* Binds the table; 0 when bound (or already bound), 1 when the library cannot be opened or
 * lacks a name. */
ZEV_MEDIA_API int MediaLoadAudio(void);
/* Clears the table and closes the library; always 0. A call in progress through a pointer
 * must have ended: the stop joins the message threads and ends the service first. */
ZEV_MEDIA_API int MediaunLoadAudio(void);
}

#endif
