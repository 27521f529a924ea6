// The media API's call frame over the probe services: for each function, what it answers and
// logs before MEDIA_Init, and whether the service mutex is held while its work writes a line;
// and the stop's wait for the tested calls still running in a service, its stop without the
// service mutex while an event is handed back, and its bound.
#include <future>
#include <string>
#include <thread>

#include "MediaApiFrame.h"
#include "api_fixture.h"

namespace {

using apitest::ApiTest;
using mediatest::kErr;

// Whether another thread finds the service mutex taken.
bool ServiceMutexHeldElsewhere()
{
    bool taken = false;
    std::thread([&taken] {
        taken = MediaApiMutex().TryLock();
        if (taken) {
            MediaApiMutex().Unlock();
        }
    }).join();
    return !taken;
}

// The lines of the function's trace: `what` is "Enter" or "Leave".
size_t Traced(const mediatest::LogCapture &log, const std::string &function,
              const std::string &what)
{
    return log.With("]" + what + " " + function).size();
}

char g_version[128];
char g_tcVersion[128];
const tagMEDIA_SUPPORT_LOG_SET kSupportLog = {};
// Records of the session, channel and link rows; no session has the id 77.
constexpr uint32_t kNoSession = 77;
_MEDIA_NET_ADDR_S g_frameAddr = {2, {"127.0.0.1"}, 0, 0, 0};
_MEDIA_CRYPTO_PARAMS g_frameCrypto = {2, 1, {}, 30, 0, 0};
tagMEDIA_CHAN_PARAMS g_frameChan = {};
tagMEDIA_STREAM_PARAMS g_frameStream = {};
tagMEDIA_CHAN_INFO g_frameChanInfo;
tagMEDIA_REALTIME_INFO g_frameRealTime;
_SessAudioStatistic g_frameAudioStat;
_SessVideoStatistic g_frameVideoStat;
tagMEDIA_SESS_QOS g_frameQos;
uint32_t g_frameWord;
unsigned long g_frameCounts[2];
char g_frameText[64];
uint32_t g_frameTextLen;
// The records and outputs of the device, processing and video control rows.
tagMEDIA_S_VOLUME g_frameVolume;
float g_frameScale;
uint8_t g_frameByte;
int32_t g_frameMute;
tagMEDIA_S_CMD_PARAMS g_frameCmd;
tagMEDIA_S_JITBUF_PARAMS g_frameJitBuf;
tagMEDIA_S_EQ_CONFIG g_frameEq = {1, 0, {}};
tagMEDIA_S_AEC_PARAMS g_frameAec;
tagMedia_S_AUDIO_PKT_RED_NUM_PXT g_frameRedNum;
tagMEDIA_S_TMMBR_REQ g_frameTmmbr;
tagMEDIA_S_VIDEO_CONTROL g_frameVideoControl;
tagMEDIA_S_DATA_OPERATE g_frameDataOperate;
tagMEDIA_S_HARDWARE_PARAMS g_frameHardware;
// The records of the capability, preview, playback and recording rows.
_VideoCaps g_frameVideoCaps;
_AudioCaps g_frameAudioCaps;
_AudioCapsInfo g_frameAudioInfo;
_VideoCapsInfo g_frameVideoInfo;
tagMEDIA_S_AUDIO_PREVIEW g_frameAudioPreview;
tagMEDIA_S_VIDEO_PREVIEW g_frameVideoPreview;
tagMEDIA_S_PLAY_FILE g_framePlayFile;
tagMEDIA_S_REDIAL g_frameRedial = {77, 1, 0};

struct FrameRow {
    const char *function;
    int (*call)();
    int notStarted;        // the result before MEDIA_Init
    const char *notInit;   // its error line; null for none
    bool traced;           // Enter and Leave lines
    int started;           // the result after MEDIA_Init
    const char *workLine;  // a line the work writes after MEDIA_Init; null for none
    bool held;             // the service mutex is held while it is written
};

// MEDIA_Init first: a null record leaves the layer not started for the rows after it; once
// started it answers 0 without reading the record.
const FrameRow kFrameRows[] = {
    {"MEDIA_Init", [] { return MEDIA_Init(nullptr); }, 3, nullptr, true, 0, nullptr, false},
    {"MEDIA_UpdateLogParams", [] { return MEDIA_UpdateLogParams(1, 100); }, 2, kMediaNotInit, true,
     0, "g_logMode is CALLBACK, so return!", false},
    {"MEDIA_UpdateZevLogParams", [] { return MEDIA_UpdateZevLogParams(1, 100, 1, 100); }, 2,
     kMediaNotInit, true, 0, nullptr, false},
    {"MEDIA_GetVersion", [] { return MEDIA_GetVersion(g_version, 128, g_tcVersion, 128); }, 2,
     nullptr, true, 0, "GetVersion  pszVersion() pszTCVersion() success", false},
    {"MEDIA_Config", [] { return MEDIA_Config(nullptr); }, 2, kMediaNotInit, false, 3,
     "pstMediaConfig is null!", false},
    {"MEDIA_SetSupportLog", [] { return MEDIA_SetSupportLog(&kSupportLog); }, 0, nullptr, true, 0,
     "audio(level:", true},
    {"MEDIA_SetLog", [] { return MEDIA_SetLog(nullptr); }, 3, nullptr, true, 3, nullptr, false},
    {"MEDIA_SetMediaLog", [] { return MEDIA_SetMediaLog(nullptr); }, 3, nullptr, false, 3, nullptr,
     false},
    {"MEDIA_SetNotifyCallback", [] { return MEDIA_SetNotifyCallback(nullptr, nullptr); }, 0,
     nullptr, false, 0, nullptr, false},
    {"MEDIA_SetNotifyCallbackEx", [] { return MEDIA_SetNotifyCallbackEx(nullptr, nullptr); }, 0,
     nullptr, false, 0, nullptr, false},
    {"MEDIA_DoAudioCallBack", [] { return MEDIA_DoAudioCallBack(nullptr, 8, nullptr); }, 0, nullptr,
     false, 0, "handle:0, event:8", true},
    {"MEDIA_DoVideoCallBack", [] { return MEDIA_DoVideoCallBack(nullptr, 8, nullptr); }, 0, nullptr,
     false, 0, "handle:0, event:8", true},
    {"MEDIA_DoSecondVideoCallBack", [] { return MEDIA_DoSecondVideoCallBack(); }, 0, nullptr, false,
     0, nullptr, false},
    {"MEDIA_RegisterStrategeCallback", [] { return MEDIA_RegisterStrategeCallback(77, nullptr); },
     -1, nullptr, true, -1, "ssD invalid!", false},
    {"MEDIA_EnableTestCallback", [] { return MEDIA_EnableTestCallback(1); },
     2, kMediaNotInit, false, 0, "EnableTestCallback 1", false},
    {"MEDIA_IsOpenMediaPlayFileCallBack", [] { return MEDIA_IsOpenMediaPlayFileCallBack(5); }, 0,
     nullptr, false, 0, nullptr, false},
    {"MEDIA_GetLocalAddr",
     [] { return MEDIA_GetLocalAddr(kNoSession, MEDIA_CHANNEL_AUDIO, &g_frameAddr); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_SetCryptoInfo",
     [] {
         return MEDIA_SetCryptoInfo(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0,
                                    &g_frameCrypto);
     }, 2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_OpenChannel", [] { return MEDIA_OpenChannel(kNoSession, &g_frameChan); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_OpenStream", [] { return MEDIA_OpenStream(kNoSession, &g_frameStream); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_CloseChannel",
     [] { return MEDIA_CloseChannel(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); },
     2, kMediaNotInit, false, -1, "StopRecord, no session!", false},
    {"MEDIA_CloseStream", [] { return MEDIA_CloseStream(kNoSession, MEDIA_CHANNEL_VIDEO); },
     2, kMediaNotInit, false, -1, "StopRecord, no session!", false},
    {"MEDIA_UpdateStream", [] { return MEDIA_UpdateStream(kNoSession, nullptr); },
     2, kMediaNotInit, false, 3, "MEDIA_UpdateStream pstMediaStream is null", false},
    {"MEDIA_StartChannel",
     [] { return MEDIA_StartChannel(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_StopChannel",
     [] { return MEDIA_StopChannel(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_StopChannelEx",
     [] { return MEDIA_StopChannelEx(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 7); },
     2, kMediaNotInit, false, -1, "ssD invalid", false},
    {"MEDIA_IsChanSrtpInfoChanged",
     [] { return MEDIA_IsChanSrtpInfoChanged(kNoSession, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); },
     MEDIA_SRTP_INFO_UNKNOWN, kMediaNotInit, false, 0, "ssd invalid, ssd:77", false},
    {"MEDIA_UpdateChannel", [] { return MEDIA_UpdateChannel(kNoSession, &g_frameChan); },
     2, kMediaNotInit, false, -1, "ssd invalid", false},
    {"MEDIA_GetChannelInfo", [] { return MEDIA_GetChannelInfo(kNoSession, &g_frameChanInfo); },
     2, kMediaNotInit, false, -1, "ssD invalid, id:77", false},
    {"MEDIA_GetRealTimeInfo", [] { return MEDIA_GetRealTimeInfo(kNoSession, &g_frameRealTime); },
     2, kMediaNotInit, false, -1, "ssD invalid, id:77", false},
    {"MEDIA_GetRecvRtpNum",
     [] { return MEDIA_GetRecvRtpNum(kNoSession, &g_frameCounts[0], &g_frameCounts[1]); },
     2, kMediaNotInit, false, 1, "ssD invalid, id:77", false},
    {"MEDIA_UpdateLocalAddr", [] { return MEDIA_UpdateLocalAddr(kNoSession, "127.0.0.1", 9); },
     2, kMediaNotInit, false, 1, "MEDIA_UpdateLocalAddr fail", false},
    {"MEDIA_ReleaseRender",
     [] {
         MEDIA_ReleaseRender(kNoSession);
         return 0;
     },
     0, kMediaNotInit, true, 0, nullptr, false},
    {"MEDIA_GetAudioCodec", [] { return MEDIA_GetAudioCodec(kNoSession, 64, g_frameText); }, 2,
     nullptr, true, -1, "The Session is not founded", false},
    {"MEDIA_GetCurIPAddr",
     [] { return MEDIA_GetCurIPAddr(kNoSession, 32, g_frameText, g_frameText + 32); }, 2, nullptr,
     true, -1, "The Session is not founded", false},
    {"MEDIA_GetSessAudioStatistic",
     [] { return MEDIA_GetSessAudioStatistic(kNoSession, &g_frameAudioStat); }, 2, kMediaNotInit,
     false, 1, "GetSessAudioStatistic fail", false},
    {"MEDIA_GetSessVideoStatistic",
     [] { return MEDIA_GetSessVideoStatistic(kNoSession, &g_frameVideoStat); }, 2, kMediaNotInit,
     false, 1, "GetSessDataStatistic fail", false},
    {"MEDIA_GetSessSvcVideoStatistic",
     [] { return MEDIA_GetSessSvcVideoStatistic(kNoSession, &g_frameVideoStat); },
     2, kMediaNotInit, false, 1, "GetSessDataStatistic fail", false},
    {"MEDIA_GetSessStatistic", [] { return MEDIA_GetSessStatistic(kNoSession, &g_frameWord); }, 2,
     kMediaNotInit, false, 1, "pSession(77) is NULL", false},
    {"MEDIA_GetSessStatisticQos", [] { return MEDIA_GetSessStatisticQos(kNoSession, &g_frameQos); },
     2, nullptr, true, 1, "Ssd(77) is NULL", false},
    {"MEDIA_CheckNeedLastQosNotify",
     [] { return MEDIA_CheckNeedLastQosNotify(kNoSession, &g_frameQos, &g_frameWord); }, 2, nullptr,
     true, 1, "ssd(77) is NULL", false},
    {"MEDIA_CreateSession", [] { return MEDIA_CreateSession(nullptr); }, 2, kMediaNotInit, true, 3,
     "puiSessionId is null!", true},
    {"MEDIA_DeleteSession", [] { return MEDIA_DeleteSession(kNoSession); }, 2, kMediaNotInit, true,
     0, "deleteSession ssd 77", true},
    {"MEDIA_StartAntiLossCaps",
     [] { return MEDIA_StartAntiLossCaps(kNoSession, 1, 5, MEDIA_DIR_BOTH); }, 2, kMediaNotInit,
     true, 0, "StartFecCaps ssD 77", true},
    {"MEDIA_SetMixAudio", [] { return MEDIA_SetMixAudio(kNoSession, 1); }, 2, kMediaNotInit, true,
     1, "SetMixingAudio fail", true},
    {"MEDIA_GetMixAudio", [] { return MEDIA_GetMixAudio(kNoSession, nullptr); }, 2, kMediaNotInit,
     true, 3, "pbMix is null!", true},
    {"MEDIA_SetConfMute", [] { return MEDIA_SetConfMute(kNoSession, 1); }, 2, kMediaNotInit, true,
     1, "SetConfMute fail", true},
    {"MEDIA_SetSessionUpMix", [] { return MEDIA_SetSessionUpMix(kNoSession, 1); }, 2, kMediaNotInit,
     true, 1, "pSession is NULL", false},
    {"MEDIA_SetSessionDownMix", [] { return MEDIA_SetSessionDownMix(kNoSession, 1); }, 2,
     kMediaNotInit, true, 1, "pSession is NULL", false},
    {"MEDIA_SetAllDecParams", [] { return MEDIA_SetAllDecParams(kNoSession, 1, &g_frameChan); }, 2,
     kMediaNotInit, true, 1, "pSession is NULL", false},
    {"MEDIA_SetLocalAudioLoop", [] { return MEDIA_SetLocalAudioLoop(kNoSession, 1); }, 2,
     kMediaNotInit, true, 1, "pSession is NULL", false},
    {"MEDIA_SetRmtAudioLoop", [] { return MEDIA_SetRmtAudioLoop(kNoSession, 1); }, 2, kMediaNotInit,
     true, 1, "pSession is NULL", false},
    {"MEDIA_StartQFConf", [] { return MEDIA_StartQFConf(); }, 0, nullptr, true, 0, nullptr, false},
    {"MEDIA_GetAudioHandle", [] { return MEDIA_GetAudioHandle(); }, 0, nullptr, true, 0, nullptr,
     false},
    {"MEDIA_GetVideoHandle", [] { return MEDIA_GetVideoHandle(); }, 0, nullptr, true, 0, nullptr,
     false},
    {"MEDIA_GetSecondVideoHandle", [] { return MEDIA_GetSecondVideoHandle(); }, 0, nullptr, true, 0,
     nullptr, false},
    {"MEDIA_OpenMutiCastChannel", [] { return MEDIA_OpenMutiCastChannel(nullptr); }, 2,
     kMediaNotInit, true, 3, nullptr, false},
    {"MEDIA_SetMutiCastCodec", [] { return MEDIA_SetMutiCastCodec(nullptr); }, 2, kMediaNotInit,
     true, 3, "pstCodec is NULL", false},
    {"MEDIA_AddMutiCast", [] { return MEDIA_AddMutiCast(nullptr); }, 2, kMediaNotInit, true, 3,
     "pstInetAddr is NULL", false},
    {"MEDIA_RemoveMutiCast", [] { return MEDIA_RemoveMutiCast(nullptr); }, 2, kMediaNotInit, true,
     3, "pstInetAddr is NULL", false},
    {"MEDIA_SelectMutiCast", [] { return MEDIA_SelectMutiCast(nullptr, 1); }, 2, kMediaNotInit,
     true, 3, "pstInetAddr is NULL", false},
    {"MEDIA_SetMutiCastTimeout", [] { return MEDIA_SetMutiCastTimeout(nullptr, 30); }, 2,
     kMediaNotInit, true, 0, "timeOut 30", false},
    {"MEDIA_CloseMutiCastChannel", [] { return MEDIA_CloseMutiCastChannel(); }, 2, kMediaNotInit,
     true, 0, nullptr, false},
    {"MEDIA_ExecDebugCommand",
     [] {
         g_frameTextLen = sizeof(g_frameText);
         return MEDIA_ExecDebugCommand(static_cast<NUV_DEBUG_COMMAND>(5), 0, nullptr, g_frameText,
                                       &g_frameTextLen);
     }, 2, kMediaNotInit, false, -1, "ExecDebugCommand fail, cmd:5, ret:-1", false},
    {"MEDIA_ConnectTC", [] { return MEDIA_ConnectTC(nullptr, nullptr); }, 2, nullptr, false, 3,
     nullptr, false},
    {"MEDIA_DisconnectTC", [] { return MEDIA_DisconnectTC(); }, 2, nullptr, false, 0,
     "DisConnectTC success! iRet:0", false},
    {"MEDIA_GetTCLog", [] { return MEDIA_GetTCLog(); }, 2, kMediaNotInit, true, 0,
     "GetTCLog success", false},
    {"MEDIA_GetTCIpAddr", [] { return MEDIA_GetTCIpAddr(nullptr); }, 2, kMediaNotInit, true, 3,
     "pstNetAddr is NULL", false},
    {"MEDIA_SetFireWallMode", [] { return MEDIA_SetFireWallMode(nullptr); }, 2, kMediaNotInit, true,
     3, "pstPxtFlag is null!", false},
    {"MEDIA_SetPxtTunnelForDataconf", [] { return MEDIA_SetPxtTunnelForDataconf(kNoSession, 1); },
     2, kMediaNotInit, true, 1, "SetPxtTunnelForDataconf fail", false},
    {"MEDIA_GetSpeakVolume", [] { return MEDIA_GetSpeakVolume(&g_frameVolume); }, 2, kMediaNotInit,
     true, 0, "GetSpeakVolume index: 0, volume: 0", false},
    {"MEDIA_SetSpeakerVolume", [] { return MEDIA_SetSpeakerVolume(&g_frameVolume); }, 2,
     kMediaNotInit, true, 0, "SetSpeakerVolume index: 0, volume: 0", false},
    {"MEDIA_GetMicVolume", [] { return MEDIA_GetMicVolume(&g_frameVolume); }, 2, kMediaNotInit,
     true, 0, "GetMicroPhoneVolume index: 0, volume: 0", false},
    {"MEDIA_SetMicVolume", [] { return MEDIA_SetMicVolume(&g_frameVolume); }, 2, kMediaNotInit,
     true, 0, "SetMicroPhoneVolume index: 0, volume: 0", false},
    {"MEDIA_GetMicInputLevel", [] { return MEDIA_GetMicInputLevel(&g_frameVolume); }, 2,
     kMediaNotInit, true, 0, "GetMicroInputLevel index: 0, level: 0", false},
    {"MEDIA_GetSpeakOutputLevel", [] { return MEDIA_GetSpeakOutputLevel(&g_frameVolume); }, 2,
     kMediaNotInit, true, 0, "GetSpeakOutputLevel index: 0, level: 0", false},
    {"MEDIA_SetAudioVolumeScale", [] { return MEDIA_SetAudioVolumeScale(1, 0.5F); }, 2, nullptr,
     true, 0, nullptr, false},
    {"MEDIA_GetAudioVolumeScale", [] { return MEDIA_GetAudioVolumeScale(1, &g_frameScale); }, 2,
     nullptr, true, 0, nullptr, false},
    {"MEDIA_SetAudioRoute", [] { return MEDIA_SetAudioRoute(3); }, 2, kMediaNotInit, true, 0,
     "Set AudioRoute: 3", false},
    {"MEDIA_GetAudioRoute", [] { return MEDIA_GetAudioRoute(&g_frameByte); }, 2, kMediaNotInit,
     true, 0, "Get AudioRoute: 255", false},
    {"MEDIA_SetEnableAudioRoute", [] { return MEDIA_SetEnableAudioRoute(1); }, 2, kMediaNotInit,
     true, 0, "SetEnableAudioRoute: 1", false},
    {"MEDIA_GetDeviceStatus", [] { return MEDIA_GetDeviceStatus(&g_frameByte); }, 2, kMediaNotInit,
     true, 0, "GetDeviceStatus status: 0", false},
    {"MEDIA_SetInputRoute", [] { return MEDIA_SetInputRoute(0x21); }, 2, kMediaNotInit, true, 0,
     "SetInputRoute route:21", false},
    {"MEDIA_GetInputRoute", [] { return MEDIA_GetInputRoute(&g_frameWord); }, 2, kMediaNotInit,
     true, 0, "GetInputRoute route:0", false},
    {"MEDIA_SetOutputRoute", [] { return MEDIA_SetOutputRoute(0x22); }, 2, kMediaNotInit, true, 0,
     "SetOutputRoute route:22", false},
    {"MEDIA_GetOutputRoute", [] { return MEDIA_GetOutputRoute(&g_frameWord); }, 2, kMediaNotInit,
     true, 0, "GetOutputRoute route:0", false},
    {"MEDIA_SetOutSoundChannel", [] { return MEDIA_SetOutSoundChannel(2); }, 2, kMediaNotInit, true,
     0, "SetOutSoundChannel channel: 2", false},
    {"MEDIA_ResetOutputDevice", [] { return MEDIA_ResetOutputDevice(77); }, 2, kMediaNotInit, true,
     1, "ResetOutputDevice fail", false},
    {"MEDIA_ExeCmdOperation", [] { return MEDIA_ExeCmdOperation(6, &g_frameCmd); }, 2,
     kMediaNotInit, true, 5, "MEDIA_ExeCmdOperation cmd 6", false},
    {"MEDIA_GetMicDevMute", [] { return MEDIA_GetMicDevMute(&g_frameMute); }, 2, kMediaNotInit,
     true, 0, "GetMicDevMute(0) success", false},
    {"MEDIA_GetSpkDevMute", [] { return MEDIA_GetSpkDevMute(&g_frameMute); }, 2, kMediaNotInit,
     true, 0, "GetSpkDevMute(0) success", false},
    {"MEDIA_GetWaveoutMute", [] { return MEDIA_GetWaveoutMute(&g_frameMute); }, 2, kMediaNotInit,
     true, 0, "GetWaveoutMute(0) success", false},
    {"MEDIA_MediaEnableAudioEngine", [] { return MEDIA_MediaEnableAudioEngine(1); }, 2, nullptr,
     true, 0, nullptr, false},
    {"MEDIA_SetOpenSLESMode", [] { return MEDIA_SetOpenSLESMode(1); }, 2, nullptr, true, 0,
     "SetOpenSLESMode success! iRet:0", false},
    {"MEDIA_SetRtpBandWidthLimitMode",
     [] { return MEDIA_SetRtpBandWidthLimitMode(static_cast<_MEDIA_BWLIMITMODE_E>(1)); }, 2,
     kMediaInitialFalse, false, 0, "MEDIA_SetRtpBandWidthLimitMode enRtpBwLimitMode: 1", false},
    {"MEDIA_SetNetAte", [] { return MEDIA_SetNetAte(1); }, 2, nullptr, false, 0,
     "SetNetAte success! iRet:0", false},
    {"MEDIA_SetJitBuf_Params", [] { return MEDIA_SetJitBuf_Params(&g_frameJitBuf); }, 2, nullptr,
     false, 0, "SetJitBuf_Params success! iRet:0", false},
    {"MEDIA_SetAudioCloseWait", [] { return MEDIA_SetAudioCloseWait(100); }, 2, nullptr, false, 0,
     "MEDIA_SetAudioCloseWait success! iRet:0", false},
    {"MEDIA_SetSendEmptyAudioPktEnable", [] { return MEDIA_SetSendEmptyAudioPktEnable(1); },
     2, kMediaNotInit, false, 0, nullptr, false},
    {"MEDIA_SetAudioEnableChipEncrypt", [] { return MEDIA_SetAudioEnableChipEncrypt(1); },
     2, kMediaNotInit, false, 0, nullptr, false},
    {"MEDIA_SetAudioDownANR", [] { return MEDIA_SetAudioDownANR(77, 1); }, 2, kMediaNotInit, true,
     -1, "MEDIA_SetAudioDownANR start, bDownAnr = 1", false},
    {"MEDIA_ShareBGM", [] { return MEDIA_ShareBGM(77, 1); }, 2, kMediaNotInit, true, -1,
     "ShareBGM start, bOpen = 1", false},
    {"MEDIA_SetAudioIsToUseRedPt", [] { return MEDIA_SetAudioIsToUseRedPt(1); }, 2, nullptr, true,
     0, nullptr, false},
    {"MEDIA_EnableUpDownSpeed", [] { return MEDIA_EnableUpDownSpeed(1); }, 2, nullptr, true, 0,
     nullptr, false},
    {"MEDIA_SetEQParams", [] { return MEDIA_SetEQParams(&g_frameEq); }, 2, kMediaNotInit, true, 0,
     "SetEQParams setDirection 1", false},
    {"MEDIA_GetEQParams", [] { return MEDIA_GetEQParams(&g_frameEq); }, 2, kMediaNotInit, true, 0,
     "GetEQParams setDirection 1, ", false},
    {"MEDIA_SetAecParams", [] { return MEDIA_SetAecParams(&g_frameAec); }, 2, kMediaNotInit, true,
     0, "SetAECParams ucCngMode 0", false},
    {"MEDIA_SetH460Type", [] { return MEDIA_SetH460Type(1); }, 2, kMediaNotInit, true, 0, nullptr,
     false},
    {"MEDIA_SetMultiplexMode", [] { return MEDIA_SetMultiplexMode(1); }, 2, kMediaNotInit, true, 0,
     "MEDIA_SetMultiplexMode uiCallId: 1", false},
    {"MEDIA_SetMosTime", [] { return MEDIA_SetMosTime(5); }, 2, kMediaNotInit, true, 0,
     "MEDIA_SetMosTime uiMosTime: 5", false},
    {"MEDIA_SetAudioPlayDelay", [] { return MEDIA_SetAudioPlayDelay(40); }, 2, kMediaNotInit, true,
     0, "SetAudioPlayDelay delay: 40", false},
    {"MEDIA_GetAudioMode", [] { return MEDIA_GetAudioMode(&g_frameWord); }, 2, kMediaNotInit, true,
     0, "success", false},
    {"MEDIA_SetAudioPktRedNumInPxt", [] { return MEDIA_SetAudioPktRedNumInPxt(&g_frameRedNum); }, 2,
     nullptr, true, 0, "SetAudioPktRedNumInPxt success! iRet:0", false},
    {"MEDIA_SetLinkType", [] { return MEDIA_SetLinkType(1); }, 2, nullptr, true, 0,
     "SetLinkType! iRet:0", false},
    {"MEDIA_SendIdr", [] { return MEDIA_SendIdr(); }, 0, nullptr, false, 0, nullptr, false},
    {"MEDIA_SetTmmbr", [] { return MEDIA_SetTmmbr(); }, 0, nullptr, false, 0, nullptr, false},
    {"MEDIA_RecvTmmbr", [] { return MEDIA_RecvTmmbr(77, 0, &g_frameTmmbr); },
     2, kMediaNotInit, false, 1, "RecvTmmbr fail", false},
    {"MEDIA_UpdateZentaAuxCodec", [] { return MEDIA_UpdateZentaAuxCodec(77, 640, 480, 15); },
     2, kMediaNotInit, false, -1, "MEDIA_UpdateZentaAuxCodec ssd:77, 640x480@15fps", false},
    {"MEDIA_SetVideoResizeMode", [] { return MEDIA_SetVideoResizeMode(77, 1); },
     2, kMediaNotInit, false, -1, nullptr, false},
    {"MEDIA_SetVideoAppState", [] { return MEDIA_SetVideoAppState(1); },
     2, kMediaNotInit, false, 0, nullptr, false},
    {"MEDIA_SetNeedRemainFrame", [] { return MEDIA_SetNeedRemainFrame(77, 1, 2); },
     2, kMediaNotInit, false, -1, nullptr, false},
    {"MEDIA_GetVideoTmmbrBuffer", [] { return MEDIA_GetVideoTmmbrBuffer(77, &g_frameWord); },
     2, kMediaNotInit, false, -1, nullptr, false},
    {"MEDIA_SetVideoLinkedInfo", [] { return MEDIA_SetVideoLinkedInfo(77, &g_frameWord, 4); },
     2, kMediaNotInit, false, 1, nullptr, false},
    {"MEDIA_SetSendECPktEnable", [] { return MEDIA_SetSendECPktEnable(1); },
     2, kMediaNotInit, false, 0, nullptr, false},
    {"MEDIA_SetVideoCabacEnable", [] { return MEDIA_SetVideoCabacEnable(1); },
     2, kMediaNotInit, false, 0, nullptr, false},
    {"MEDIA_SetZentaAuxMTU", [] { return MEDIA_SetZentaAuxMTU(77, 1200); }, 2, kMediaInitialFalse,
     false, 1, "SetZentaAuxMTU fail", false},
    {"MEDIA_SetDotdataCollectDuration", [] { return MEDIA_SetDotdataCollectDuration(5); }, 2,
     nullptr, false, 0, "MEDIA_SetDotdataCollectDuration success! iRet:0", false},
    {"MEDIA_VideoControl", [] { return MEDIA_VideoControl(&g_frameVideoControl); }, 2,
     kMediaNotInit, true, 0, "VideoControl ssd: 0, option: 0, module: 0, Sync: 0", false},
    {"MEDIA_SecondVideoControl", [] { return MEDIA_SecondVideoControl(&g_frameVideoControl); }, 2,
     kMediaNotInit, true, 1, "DataControl ssd: 0, option: 0, module: 0, Sync: 0", false},
    {"MEDIA_SecondVideoOperate", [] { return MEDIA_SecondVideoOperate(&g_frameDataOperate); }, 2,
     kMediaNotInit, true, 1, "DataOperate fail", false},
    {"MEDIA_SetIpcHandle", [] { return MEDIA_SetIpcHandle(9); }, 2, kMediaNotInit, true, 0,
     "SetIpcHandle handle: 9", false},
    {"MEDIA_SetHardwareParams", [] { return MEDIA_SetHardwareParams(&g_frameHardware); }, 0,
     nullptr, true, 0, "SetHardwareParams ParamsMask: 0", false},
    {"MEDIA_GetHardwareParams", [] { return MEDIA_GetHardwareParams(&g_frameHardware); }, 0,
     nullptr, true, 0, nullptr, false},
    {"MEDIA_EnableVideoNetAte",
     [] {
         MEDIA_EnableVideoNetAte(1);
         return 0;
     },
     0, nullptr, true, 0, "MEDIA_EnableVideoNetAte:1", true},
    {"MEDIA_SetReqIdrUpdateDataWin", [] { return MEDIA_SetReqIdrUpdateDataWin(1); }, 2,
     kMediaNotInit, true, 0, nullptr, false},
    {"MEDIA_TakePicture", [] { return MEDIA_TakePicture(0, 1, 2, 3, "/tmp/picture.jpg"); }, 2,
     kMediaNotInit, true, 0, nullptr, false},
    {"MEDIA_GetVideoIndex", [] { return MEDIA_GetVideoIndex(0, &g_frameWord); }, 2, nullptr, true,
     0, nullptr, false},
    {"MEDIA_SetCabacEnableEx", [] { return MEDIA_SetCabacEnableEx(77, 1, 2); },
     2, kMediaNotInit, true, 1, "SetCabacEnableEx fail", false},
    {"MEDIA_SetFaceBeauty", [] { return MEDIA_SetFaceBeauty(0, 5); },
     2, kMediaNotInit, true, 0, nullptr, false},
    {"MEDIA_SetVideoCaps", [] { return MEDIA_SetVideoCaps(&g_frameVideoCaps); }, 2,
     kMediaNotInit, true, 0, "Enter SetVideoCaps", true},
    {"MEDIA_SetAudioCaps", [] { return MEDIA_SetAudioCaps(&g_frameAudioCaps); }, 2,
     kMediaNotInit, true, 0, "Enter SetAudioCaps", true},
    {"MEDIA_GetAudioCaps",
     [] {
         const int result = MEDIA_GetAudioCaps(&g_frameAudioInfo);
         (void)MEDIA_ReleaseMem(&g_frameAudioInfo, ENUM_FREE_AUDIO_CAPS);
         return result;
     },
     2, kMediaNotInit, true, 0, "GetAudioCaps, get common params!", true},
    {"MEDIA_GetVideoCaps",
     [] {
         const int result = MEDIA_GetVideoCaps(&g_frameVideoInfo);
         (void)MEDIA_ReleaseMem(&g_frameVideoInfo, ENUM_FREE_VIDEO_CAPS);
         return result;
     },
     2, kMediaNotInit, true, 0, "CaptureNum:0", false},
    {"MEDIA_ReleaseMem", [] { return MEDIA_ReleaseMem(nullptr, ENUM_FREE_AUDIO_CAPS); }, 3,
     nullptr, true, 3, "pFreeMem is null!", false},
    {"MEDIA_SetSecondVideoCaps", [] { return MEDIA_SetSecondVideoCaps(nullptr); }, 0, nullptr,
     true, 0, nullptr, false},
    {"MEDIA_GetSecondVideoCaps", [] { return MEDIA_GetSecondVideoCaps(nullptr); }, 0, nullptr,
     true, 0, nullptr, false},
    {"MEDIA_GetCaptureCaps", [] { return MEDIA_GetCaptureCaps(nullptr); }, 0, nullptr, true, 0,
     nullptr, false},
    {"MEDIA_SetEncoderMaxCap", [] { return MEDIA_SetEncoderMaxCap(nullptr); }, 0, nullptr, true,
     0, nullptr, false},
    {"MEDIA_AudioPreview", [] { return MEDIA_AudioPreview(&g_frameAudioPreview); }, 2,
     kMediaNotInit, true, 1, "Enter StartAudioPreview", true},
    {"MEDIA_EndAudioPreview",
     [] { return MEDIA_EndAudioPreview(g_frameAudioPreview.uiPreviewId); }, 2, kMediaNotInit,
     true, 0, "Enter StopAudioPreview", false},
    {"MEDIA_VideoPreview", [] { return MEDIA_VideoPreview(&g_frameVideoPreview); }, 2,
     kMediaNotInit, true, 1, "Enter StartVideoPreview", true},
    {"MEDIA_EndVideoPreview", [] { return MEDIA_EndVideoPreview(0); }, 2, kMediaNotInit, true, 1,
     "Enter StopVideoPreview", false},
    {"MEDIA_PlayFile", [] { return MEDIA_PlayFile(&g_framePlayFile); }, 2, kMediaNotInit, true, 0,
     "Enter StartPlayFile", false},
    {"MEDIA_EndPlayFile", [] { return MEDIA_EndPlayFile(9, 0); }, 2, kMediaNotInit, true, 3,
     "StopPlayFile handle error: 9", false},
    {"MEDIA_Redial", [] { return MEDIA_Redial(&g_frameRedial); }, 2, kMediaNotInit, true, 1,
     "ReDial fail", false},
    {"MEDIA_PlayFileConf", [] { return MEDIA_PlayFileConf(&g_framePlayFile); }, 2, kMediaNotInit,
     true, 0, "PlayFileConf fileName: , iLoops: 1", false},
    {"MEDIA_PausePlayFileConf", [] { return MEDIA_PausePlayFileConf(3); }, 2, kMediaNotInit, true,
     0, "PauseFileConf 3", false},
    {"MEDIA_StopPlayFileConf", [] { return MEDIA_StopPlayFileConf(); }, 2, kMediaNotInit, true, 0,
     nullptr, false},
    {"MEDIA_StartRecord", [] { return MEDIA_StartRecord(nullptr); }, 2, kMediaNotInit, true, 3,
     "pstRecord is NULL", false},
    {"MEDIA_StopRecord", [] { return MEDIA_StopRecord(nullptr); }, 2, kMediaNotInit, true, 3,
     "pstRecord is NULL", false},
    {"MEDIA_Uninit", [] { return MEDIA_Uninit(); }, 0, kMediaNotInit, true, 0, nullptr, false},
};

TEST_F(ApiTest, EachFunctionKeepsItsFrame)
{
    for (const FrameRow &row : kFrameRows) {
        SCOPED_TRACE(row.function);
        mediatest::LogCapture log;
        EXPECT_EQ(row.call(), row.notStarted);
        if (row.notInit != nullptr) {
            EXPECT_TRUE(log.Once(row.notInit, kErr));
        }
        EXPECT_TRUE(log.With("media has not init!").size() ==
                    (row.notInit == kMediaNotInit ? 1u : 0u))
            << log.Dump();
        EXPECT_EQ(Traced(log, row.function, "Enter"), row.traced ? 1u : 0u) << log.Dump();
        EXPECT_EQ(Traced(log, row.function, "Leave"), row.traced ? 1u : 0u) << log.Dump();
    }

    mediatest::LogCapture log;
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK) << log.Dump();
    for (const FrameRow &row : kFrameRows) {
        if (strcmp(row.function, "MEDIA_Uninit") == 0) {
            continue;  // ends the start: its own tests below
        }
        SCOPED_TRACE(row.function);
        bool held = false;
        bool seen = false;
        if (row.workLine != nullptr) {
            log.OnLine(row.workLine, [&] {
                seen = true;
                held = ServiceMutexHeldElsewhere();
            });
        }
        EXPECT_EQ(row.call(), row.started);
        EXPECT_EQ(seen, row.workLine != nullptr) << log.Dump();
        EXPECT_EQ(held, row.held);
        log.OnLine("", nullptr);
    }
}

// The held frame, for the calls that keep the service mutex from their test to their return.
// A host that has not started the message bus monitor gets 1 from MEDIA_Init and a line that
// names the monitor and what to do; with the monitor running the same start succeeds.
TEST_F(ApiTest, AStartWithoutTheBusMonitorSaysSo)
{
    m_monitor.reset();
    mediatest::LogCapture log;
    const _MediaInit init = svctest::MakeInit(1, 1);
    EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_FAIL);
    EXPECT_TRUE(log.Once("MediaServiceInit fail", kErr));
    EXPECT_TRUE(
        log.Once("the message bus monitor is not running: run OSAK_MSGP_Main on a "
                 "thread of its own before MEDIA_Init",
                 kErr));
    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);

    m_monitor = std::make_unique<msgtest::Monitor>();
    ASSERT_TRUE(m_monitor->Running());
    log.Clear();
    EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    EXPECT_TRUE(log.With("message bus monitor").empty()) << log.Dump();
}

TEST_F(ApiTest, AHeldFrameHoldsTheMutexOnlyWhenStarted)
{
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        if (started) {
            const _MediaInit init = svctest::MakeInit(1, 0);
            ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        }
        mediatest::LogCapture log;
        {
            MediaHeldFrame frame("MEDIA_Held", 1, kMediaNotInit);
            EXPECT_EQ(frame.Started(), started);
            EXPECT_EQ(ServiceMutexHeldElsewhere(), started);
        }
        EXPECT_FALSE(ServiceMutexHeldElsewhere());
        EXPECT_EQ(log.With("[MEDIA_Held:1]media has not init!").size(), started ? 0u : 1u);
    }
}

TEST_F(ApiTest, AHeldCallKeepsTheStopFromUnbindingUntilItReturns)
{
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
    svcprobe::Hold("MMAGetVersion");
    auto call = std::async(std::launch::async,
                           [] { return MEDIA_GetVersion(g_version, 128, g_tcVersion, 128); });
    ASSERT_TRUE(svcprobe::WaitHeld("MMAGetVersion"));

    mediatest::LogCapture log;
    std::promise<void> waiting;
    log.OnLine("wait for 1 calls running in the services", [&waiting] { waiting.set_value(); });
    auto stop = std::async(std::launch::async, [] { return MEDIA_Uninit(); });
    ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Stopping: a new tested call is refused, the libraries stay bound under the held call.
    EXPECT_EQ(MEDIA_UpdateLogParams(1, 100), MEDIA_RET_NOT_INIT);
    EXPECT_NE(pfnMMAGetVersion, nullptr);
    EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());

    svcprobe::Release("MMAGetVersion");
    EXPECT_EQ(call.get(), MEDIA_RET_OK);
    EXPECT_EQ(stop.get(), MEDIA_RET_OK);
    EXPECT_EQ(pfnMMAGetVersion, nullptr);
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_EQ(MEDIA_GetVersion(g_version, 128, g_tcVersion, 128), MEDIA_RET_NOT_INIT);
}

TEST_F(ApiTest, AStopThatOutwaitsItsBoundLeavesTheLayerStarted)
{
    const _MediaInit init = svctest::MakeInit(1, 0);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    svcprobe::Hold("MMAGetVersion");
    auto call = std::async(std::launch::async,
                           [] { return MEDIA_GetVersion(g_version, 128, g_tcVersion, 128); });
    ASSERT_TRUE(svcprobe::WaitHeld("MMAGetVersion"));
    {
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_FAIL);
        EXPECT_TRUE(log.Once("(MEDIA_GetVersion x1): stop abandoned", kErr)) << log.Dump();
    }
    EXPECT_NE(pfnMMAGetVersion, nullptr);
    EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_EQ(MEDIA_UpdateLogParams(1, 100), MEDIA_RET_OK);
    svcprobe::Release("MMAGetVersion");
    EXPECT_EQ(call.get(), MEDIA_RET_OK);
    // The host stops again once the call returned.
    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_EQ(pfnMMAGetVersion, nullptr);
}

// A stop that cannot end a media thread within its bound answers 1 and leaves the layer
// answering as stopped, its library bound under the thread; once the thread can end, the host's
// next MEDIA_Uninit completes the stop, and the layer starts again.
TEST_F(ApiTest, AStopThatFailsIsCompletedByTheNext)
{
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
    svcprobe::Hold("MMVEnableNetAte");
    svctest::Service()->GetVideoPtr()->EnableNetAte(2);
    ASSERT_TRUE(svcprobe::WaitHeld("MMVEnableNetAte"));
    {
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_FAIL);
        EXPECT_TRUE(log.Once("MEDIA_Uninit again completes the stop", kErr)) << log.Dump();
    }
    EXPECT_EQ(MEDIA_UpdateLogParams(1, 100), MEDIA_RET_NOT_INIT);
    EXPECT_NE(pfnMMVInit, nullptr);
    svcprobe::Release("MMVEnableNetAte");
    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(pfnMMVInit, nullptr);
    EXPECT_EQ(svcprobe::CallsOf("MMVExit").size(), 1u);
    EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
}

// An engine that, as it stops, joins its event thread while that thread is in the host's
// callback handing its event back: the stop must not hold the service mutex meanwhile.
TEST_F(ApiTest, TheStopEndsWhileAnEngineThreadHandsItsEventBack)
{
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
    const _MediaInit init = svctest::MakeInit(1, 0);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    CAudio *audio = svctest::Service()->GetAudioPtr();
    std::thread engine;
    std::promise<void> handedBack;
    std::future_status joined = std::future_status::timeout;
    svcprobe::OnCall("MMAExit", [&] {
        engine = std::thread([audio, &handedBack] {
            uint32_t mode = 2;
            (void)CMediaService::OnAudioCallBack(nullptr, MMA_EARPIECE_MODE, audio, &mode,
                                                 sizeof(mode));
            handedBack.set_value();
        });
        joined = handedBack.get_future().wait_for(std::chrono::seconds(5));
    });
    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    engine.join();
    EXPECT_EQ(joined, std::future_status::ready);
    ASSERT_EQ(host.OfType(MEDIA_NTF_AUDIO_EARPIECE_MODE).size(), 1u);
    EXPECT_EQ(host.OfType(MEDIA_NTF_AUDIO_EARPIECE_MODE)[0].record.uiSessionId, 2u);
}

}  // namespace
