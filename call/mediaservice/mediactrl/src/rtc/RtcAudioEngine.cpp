// The audio engine's start and log settings of the RTC media layer.
#include "RtcAudioEngine.h"

#include <string.h>

#include <algorithm>
#include <mutex>

#include "RtcMediaLog.h"
#include "rtc_media.h"
#include "zev_opus.h"

std::atomic<RTC_PFN_AUDIO_EVENT> CRTCAudio::s_CallBack{nullptr};
std::atomic<uint32_t> CRTCAudio::s_bRTCAudioInited{0};
std::atomic<int32_t> CRTCAudio::s_iCodecCount{2};

namespace {

// The engine's start and stop run one at a time, so that the flag and the engine agree.
std::mutex g_engineMutex;

// ZEV_SetLogStatus and ZEV_SetLogFile values by engine log level; 10 and above as the last row.
struct ZevLogSetting {
    int32_t iStatus;
    int32_t iFileMode;
};
constexpr ZevLogSetting kZevLogSettings[] = {{1, 1}, {1, 1}, {1, 3}, {1, 3}, {3, 1}, {3, 3},
                                             {3, 3}, {2, 1}, {2, 3}, {2, 3}, {1, 3}};
constexpr uint32_t kZevLogLevels = sizeof(kZevLogSettings) / sizeof(kZevLogSettings[0]);

// Sample-trace points switched on by the trace switch.
constexpr uint32_t kTracePoints[] = {2, 3, 4};

// The engine's codec slot the layer fills, with its own Opus plug-in.
constexpr int kOpusSlot = 2;

void CopyText(char *pDest, size_t uiDestSize, const char *pSrc, size_t uiSrcSize)
{
    size_t n = std::min(strnlen(pSrc, uiSrcSize), uiDestSize - 1);
    memcpy(pDest, pSrc, n);
    pDest[n] = '\0';
}

}  // namespace

void RtcAudioCodecCountFailed(int32_t iResult)
{
    CRTCAudioCommon::ZEVApiCallError(iResult, "ZEV_GetNofCodecs");
    RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_GetNofCodecs error:%d", iResult);
    std::lock_guard<std::mutex> lock(g_engineMutex);
    uint32_t uiFlag = CRTCAudio::s_bRTCAudioInited.load();
    if ((uiFlag & kRtcAudioStarted) == 0) {
        return;
    }
    if ((uiFlag & kRtcAudioShared) == 0) {
        int32_t ret = ZEV_Terminate();
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_Terminate(%d)", ret);
        CRTCAudio::s_bRTCAudioInited.store(0);
        return;
    }
    if (iResult == ZEV_ERR_NOT_INIT) {
        RTCMEDIA_LOG(E_LOG_ERROR, "the shared audio engine has stopped");
        CRTCAudio::s_bRTCAudioInited.store(0);
    }
}

void RtcAudioEngineStop()
{
    std::lock_guard<std::mutex> lock(g_engineMutex);
    const uint32_t uiFlag = CRTCAudio::s_bRTCAudioInited.exchange(0);
    if ((uiFlag & kRtcAudioStarted) != 0 && (uiFlag & kRtcAudioShared) == 0) {
        int32_t ret = ZEV_Terminate();
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_Terminate(%d)", ret);
    }
}

int32_t RTCAudioZEVParamsInit(_ZEV_INITPARAMS_STRU *pstZevParams,
                              const tagRTC_AUDIO_INITPARAMS *pstInitParams)
{
    if (pstZevParams == nullptr || pstInitParams == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "input param error");
        return 0;
    }
    pstZevParams->uiVersion = 6;
    if (pstInitParams->szEngineLogPath[0] != '\0') {
        CopyText(pstZevParams->szLogPath, sizeof(pstZevParams->szLogPath),
                 pstInitParams->szEngineLogPath, sizeof(pstInitParams->szEngineLogPath));
        CopyText(pstZevParams->szTracePath, sizeof(pstZevParams->szTracePath),
                 pstInitParams->szEngineLogPath, sizeof(pstInitParams->szEngineLogPath));
    }
    // The layer offers the engine its own copy of the Opus plug-in and no other codec.
    pstZevParams->apfnCodec[kOpusSlot] = ZEV_OPUS_GetAddr;
    if (pstInitParams->szDeviceName[0] != '\0') {
        CopyText(pstZevParams->szDeviceName, sizeof(pstZevParams->szDeviceName),
                 pstInitParams->szDeviceName, sizeof(pstInitParams->szDeviceName));
        RTCMEDIA_LOG(E_LOG_INFO, "device name:%s", pstZevParams->szDeviceName);
    }
    return 0;
}

int32_t CRTCAudio::RTCLoadAudio(const tagRTC_AUDIO_INITPARAMS *pstInitParams)
{
    if (pstInitParams != nullptr) {
        (void)RTCAudioSetZEVLog(pstInitParams->iAudioLogLevel, pstInitParams->iAudioMaxSize);
        (void)RTCAudioSetZEVTrace(pstInitParams->iAudioTrace);
    }
    (void)RTCAudioInit(pstInitParams);
    return 0;
}

int32_t CRTCAudio::RTCAudioSetZEVLog(uint32_t uiLevel, uint32_t uiSizeKB)
{
    const ZevLogSetting &s = kZevLogSettings[std::min(uiLevel, kZevLogLevels - 1)];
    int32_t ret = ZEV_SetLogStatus(s.iStatus);
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_SetLogStatus(%d) return:%d", s.iStatus, ret);
    // Held at the largest byte count rather than wrapping.
    const uint64_t ullBytes = std::min<uint64_t>(uint64_t{uiSizeKB} * 1024u, UINT32_MAX);
    ret = ZEV_SetLogFile(s.iFileMode, static_cast<uint32_t>(ullBytes));
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_SetLogFile(%d, %u) return:%d", s.iFileMode,
                 static_cast<uint32_t>(ullBytes), ret);
    return 0;
}

int32_t CRTCAudio::RTCAudioSetZEVTrace(int32_t iSwitch)
{
    if (iSwitch == 0) {
        return 0;
    }
    _ZEV_SAMPLE_TRACE_STRU stTrace;
    memset(&stTrace, 0, sizeof(stTrace));
    for (uint32_t uiPoint : kTracePoints) {
        stTrace.auiPoint[uiPoint] = 1;
    }
    int32_t ret = ZEV_SetSampleTracePoint(&stTrace);
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_SetSampleTracePoint return:%d", ret);
    return 0;
}

int32_t CRTCAudio::RTCAudioInit(const tagRTC_AUDIO_INITPARAMS *pstInitParams)
{
    if (pstInitParams == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstInitParams is null!");
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_engineMutex);
    if (s_bRTCAudioInited.load() != 0) {
        return 0;
    }
    s_CallBack.store(pstInitParams->pfnEventCallback);
    _ZEV_INITPARAMS_STRU stZev;
    memset(&stZev, 0, sizeof(stZev));
    (void)RTCAudioZEVParamsInit(&stZev, pstInitParams);
    RTCMEDIA_LOG(E_LOG_INFO, "NUV Audio,built at %s,%s", __DATE__, __TIME__);
    if (stZev.szLibPath[0] != '\0') {
        RTCMEDIA_LOG(E_LOG_INFO, "dll path(%s)", stZev.szLibPath);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "---trace path(%s)", stZev.szTracePath);

    // One engine per process: when the audio service runs it already, the layer shares it.
    int32_t ret = ZEV_Init(&stZev);
    const bool bShared = ret == ZEV_ERR_STATE;
    if (ret != 0 && !bShared) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_Init");
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_Init failed!");
        return 0;
    }
    if (bShared) {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_Init: the audio service runs the engine, shared");
    }
    int32_t iCount = 0;
    ret = ZEV_GetNofCodecs(&iCount);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_GetNofCodecs");
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_GetNofCodecs error:%d", ret);
        if (!bShared) {
            ret = ZEV_Terminate();
            RTCMEDIA_LOG(E_LOG_INFO, "ZEV_Terminate(%d)", ret);
        }
        return 0;
    }
    s_iCodecCount.store(iCount);
    // The service's engine keeps the service's callback: the engine holds one only.
    if (!bShared) {
        ret = ZEV_NotifyCallBack_Register(RTCAudioNotifyFromZev);
        if (ret != 0) {
            CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_NotifyCallBack_Register");
            RTCMEDIA_LOG(E_LOG_ERROR, "err ZEV_NotifyCallBack_Register");
        }
    }
    const uint32_t uiFlag = kRtcAudioStarted | (bShared ? kRtcAudioShared : 0u);
    s_bRTCAudioInited.store(uiFlag);
    RTCMEDIA_LOG(E_LOG_INFO, "MMAInit(%x) success", uiFlag);
    return 0;
}
