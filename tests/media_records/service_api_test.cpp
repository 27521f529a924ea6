// Every function that libZEV_Media binds by name is declared in the services' headers, in
// the binding order of the media library; the check is made by the compiler.

#include <gtest/gtest.h>

#include <type_traits>

#include "mma_api.h"
#include "mmv_api.h"

namespace {

#define DECLARED(name) std::is_function_v<decltype(name)>,

// clang-format off
constexpr bool kAudioBound[] = {
    DECLARED(MMAInit) DECLARED(MMAExit) DECLARED(MMASetLog) DECLARED(MMATraceSample)
    DECLARED(MMAOpenChannel) DECLARED(MMAOpen) DECLARED(MMAReleaseIndex) DECLARED(MMAGetIndex)
    DECLARED(MMAClose) DECLARED(MMACloseChannel) DECLARED(MMAStart) DECLARED(MMAStop)
    DECLARED(MMARecordFileEx) DECLARED(MMAPlayFile) DECLARED(MMAStartDevicetoPlayPCM)
    DECLARED(MMATriggerDTMF) DECLARED(MMAModifyTrans) DECLARED(MMAUpdateChanParams)
    DECLARED(MMAGetNumCodecs) DECLARED(MMAGetCodecCaps) DECLARED(MMAModifyVolume)
    DECLARED(MMASetGlobalMute) DECLARED(MMAGetNumDevices) DECLARED(MMAGetDeviceCaps)
    DECLARED(MMAModifyDevice) DECLARED(MMASetDownAudioANR) DECLARED(MMAShareBGM)
    DECLARED(MMASetSpeakerVolume) DECLARED(MMAGetSpeakerVolume) DECLARED(MMASetDeviceVolumeScale)
    DECLARED(MMAGetDeviceVolumeScale) DECLARED(MMASetMicrophoneVolume)
    DECLARED(MMAGetMicrophoneVolume) DECLARED(MMAPxtInitSubTunnel) DECLARED(MMAPxtUninitSubTunnel)
    DECLARED(MMAPxtBindSubTunnel) DECLARED(MMAPreOpen) DECLARED(MMAPostClose)
    DECLARED(MMASetNetworkType) DECLARED(MMASetCallback) DECLARED(MMAInitTunnel)
    DECLARED(MMASetMixing) DECLARED(MMASetRouting) DECLARED(MMAGetRouting)
    DECLARED(MMASetEnableAudioRoute) DECLARED(MMAGetChannel) DECLARED(MMARecordStart)
    DECLARED(MMARecordStop) DECLARED(MMARecordPause) DECLARED(MMAEnableSrtpInfo)
    DECLARED(MMADisableSrtpSend) DECLARED(MMAEnableSecsInfo) DECLARED(MMADisableSrtpRecv)
    DECLARED(MMAGetChannelStatis) DECLARED(MMASetInputRoute) DECLARED(MMAGetInputRoute)
    DECLARED(MMASetOutputRoute) DECLARED(MMAGetOutputRoute) DECLARED(MMAPlayFileConf)
    DECLARED(MMAPausePlayFileConf) DECLARED(MMAStopPlayFileConf) DECLARED(MMASetChannelUpMix)
    DECLARED(MMASetChannelDownMix) DECLARED(MMASetOutSoundChannel) DECLARED(MMASetAudioPlayDelay)
    DECLARED(MMASetUpEqParams) DECLARED(MMAGetUpEqParams) DECLARED(MMASetDownEqParams)
    DECLARED(MMAGetDownEqParams) DECLARED(MMASetConfMute) DECLARED(MMAPlayFileEx)
    DECLARED(MMASetAnr) DECLARED(MMASetH460Type) DECLARED(MMASetClientKeepAlive)
    DECLARED(MMASetMultiplexMode) DECLARED(MMASetAecParams) DECLARED(MMAGetClockRate)
    DECLARED(MMAGetAudioMode) DECLARED(MMASetMicDevMute) DECLARED(MMASetSpkDevMute)
    DECLARED(MMASetWaveoutMute) DECLARED(MMAGetWaveoutMute) DECLARED(MMAGetMicDevMute)
    DECLARED(MMAGetSpkDevMute) DECLARED(MMAGetIPAddr) DECLARED(MMAGetTCLog)
    DECLARED(MMAOpenMutiCast) DECLARED(MMAAddMutiCast) DECLARED(MMARemoveMutiCast)
    DECLARED(MMASelectMutiCast) DECLARED(MMACloseMutiCast) DECLARED(MMASetMutiCastTimeout)
    DECLARED(MMASetMutiCastCodec) DECLARED(MMALogSwitch) DECLARED(MMASetRedunLevel)
    DECLARED(MMAGetMicInputLevel) DECLARED(MMASetRecordCallBack) DECLARED(MMARecordEx)
    DECLARED(MMAMutePacket) DECLARED(MMAGetDeviveStatus) DECLARED(MMASetNetAte)
    DECLARED(MMAGetSpeakerOutLevel) DECLARED(MMASetNetInterval) DECLARED(MMASetCloseWait)
    DECLARED(MMADoZevNotify) DECLARED(MMASetRemoteAddr) DECLARED(MMASetLocalAudioLoop)
    DECLARED(MMASetRmtAudioLoop) DECLARED(MMASetAudioFec) DECLARED(MMASetAllDecParams)
    DECLARED(MMASetRtpBwLimitMode) DECLARED(MMASetQosInfo) DECLARED(MMAGetVersion)
    DECLARED(MMAEnableAutoTest) DECLARED(MMAConnectTC) DECLARED(MMADisConnectTC)
    DECLARED(MMASetEnabeAudioEngine) DECLARED(MMASetJitBufParams)
    DECLARED(MMASetTouseRedPtValueSwitch) DECLARED(MMASetOpenSLESMode)
    DECLARED(MMAEnableUpDownSpeed) DECLARED(MMASetAudioPktRedNumInPxt)
    DECLARED(MMAGetAudioPktRedNumInPxt) DECLARED(MMAUpdateLogParams)
    DECLARED(MMAUpdateZevLogParams) DECLARED(MMASetDotdataCollectDuration)
    DECLARED(MMAResetOutputDevice) DECLARED(MMASetEnableECPkt) DECLARED(MMASetLinkType)
    DECLARED(MMASetSendEmptyAudioPktEnable) DECLARED(MMAEnableChipEncrypt)
    DECLARED(MMAGetRecvRtpNum) DECLARED(MMAUpdateLocalAddr)
};

constexpr bool kVideoBound[] = {
    DECLARED(MMVInit) DECLARED(MMVExit) DECLARED(MMVSetLog) DECLARED(MMVGetCaptureCount)
    DECLARED(MMVGetCaptureCapsCount) DECLARED(MMVEnumCaptureCaps) DECLARED(MMVGetCaptureCaps)
    DECLARED(MMVGetCodecsCount) DECLARED(MMVGetCodecCaps) DECLARED(MMVOpenChannel)
    DECLARED(MMVCloseChannel) DECLARED(MMVModifyDevice) DECLARED(MMVModifyRender)
    DECLARED(MMVPxtInitSubTunnel) DECLARED(MMVPxtUninitSubTunnel) DECLARED(MMVPxtBindSubTunnel)
    DECLARED(MMVPreOpen) DECLARED(MMVPostClose) DECLARED(MMVInitTunnel) DECLARED(MMVSetCallback)
    DECLARED(MMVSetExRenderCallBack) DECLARED(MMVRecord) DECLARED(MMVRecordPause)
    DECLARED(MMVEnableSrtpInfo) DECLARED(MMVDisableSrtpSend) DECLARED(MMVDisableSrtpRecv)
    DECLARED(MMVLogSwitch) DECLARED(MMVOpenStream) DECLARED(MMVCloseStream) DECLARED(MMVRecordEx)
    DECLARED(MMVSetModifyARSMaxBR) DECLARED(MMVSetBackgrounded) DECLARED(MMVDoZevNotify)
    DECLARED(MMVEnableAutoTest) DECLARED(MMVSendEmptyPacket) DECLARED(MMVEnableNetAte)
    DECLARED(MMVUpdateLogParams) DECLARED(MMVUpdateZevLogParams)
    DECLARED(MMVSetDotdataCollectDuration) DECLARED(MMVSetEnableECPkt)
    DECLARED(MMVGetHdEncoderMaxCount) DECLARED(MMVUpdateSvcUpStream) DECLARED(MMVUpdateSvcBitRate)
    DECLARED(MMVSvcSendDownStreamTmmbr) DECLARED(MMVSetAllSvcRemoteRenders)
    DECLARED(MMVSetAppState) DECLARED(MMVSetEncoderMaxCap) DECLARED(MMVSetFaceBeauty)
    DECLARED(MMVGetRecvRtpNum) DECLARED(MMVSetCPULevel) DECLARED(MMVSetAndroidObjectsForVideo)
    DECLARED(MMVUpdateLocalAddr)
};
// clang-format on

static_assert(sizeof(kAudioBound) == 133, "the audio binding order names 133 functions");
static_assert(sizeof(kVideoBound) == 52, "the video binding order names 52 functions");

// The received-RTP counters take the pointer-sized count that their callers pass.
static_assert(std::is_same_v<decltype(&MMAGetRecvRtpNum), uint32_t (*)(void *, unsigned long *)>);
static_assert(std::is_same_v<decltype(&MMVGetRecvRtpNum), uint32_t (*)(void *, unsigned long *)>);
// The stored jitter-buffer setting has a type of its own, minimum first.
static_assert(std::is_same_v<decltype(g_stAudioJitBufParams), tagMMAJITBUFPARAMS>);
static_assert(offsetof(tagMMAJITBUFPARAMS, uiMinJitterBuf) == 0);
static_assert(offsetof(tagMEDIA_S_JITBUF_PARAMS, uiMaxJitterBuf) == 0);

TEST(ServiceApi, BoundFunctionsAreDeclared)
{
    for (bool declared : kAudioBound) {
        EXPECT_TRUE(declared);
    }
    for (bool declared : kVideoBound) {
        EXPECT_TRUE(declared);
    }
}

}  // namespace
