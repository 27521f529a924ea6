// Service-wide settings of the audio service, and the operations that act at once on what all
// channels share: the audio log switch, the engine's OpenSL ES mode, the remote address of the
// audio socket pair and the rebinding of the audio sockets to a new local address.

#include "mma_settings.h"

#include <mutex>

#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "rtc_media_socket.h"
#include "zev_audio.h"

// ---- Exported variables -------------------------------------------------------------------
uint32_t g_eAudioMode = 1;
int32_t g_iNetAte = 2;
uint32_t g_uiRedundantLevel = 0;
tagMMAJITBUFPARAMS g_stAudioJitBufParams = {0, 0, 0};
tagMedia_S_AUDIO_PKT_RED_NUM_PXT g_stAudioPktRedNumInPxt = {0, 0};
uint32_t g_TCAudioTraceSecond = 0;

// ---- Private settings ---------------------------------------------------------------------
std::atomic<uint32_t> g_uiMosInterval{0};
std::atomic<uint32_t> g_uiCloseWait{0};
std::atomic<uint32_t> g_uiDotdataCollectDuration{0};
std::atomic<uint32_t> g_uiLinkType{6};
std::atomic<uintptr_t> g_pfnRecordCallBack{0};
std::atomic<uint8_t> g_bAudioLocalAddrUpdating{0};
std::atomic<uint8_t> g_bKeepAliveSlowPhase{0};

namespace {

std::atomic<uint32_t> g_uiEnableECPkt{0};
tagMMAQOSINFO g_stQosInfo = {0, 0, 0.0f, 0, 0, 0, 0};

// Guards the multi-word settings: the two exported records and the QoS setting.
std::mutex g_settingsMutex;

constexpr uint32_t kMaxRedundantLevel = 3;
constexpr uint32_t kMaxNetAte = 2;
constexpr uint32_t kMaxPacketCopies = 5;
constexpr int32_t kOpusCodecNo = 3;

uint32_t CopiesOf(uint32_t count)
{
    if (count == 0) {
        return 1;
    }
    return count > kMaxPacketCopies ? kMaxPacketCopies : count;
}

}  // namespace

uint32_t MMAGetEnableECPkt()
{
    return g_uiEnableECPkt.load();
}

int32_t MMAGetNetAte()
{
    return __atomic_load_n(&g_iNetAte, __ATOMIC_RELAXED);
}

uint32_t MMAGetRedundantLevel()
{
    return __atomic_load_n(&g_uiRedundantLevel, __ATOMIC_RELAXED);
}

tagMMAJITBUFPARAMS MMAGetJitBufParams()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_stAudioJitBufParams;
}

tagMMAQOSINFO MMAGetQosInfo()
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return g_stQosInfo;
}

uint32_t MMAPacketCopies(const tagMMAINSTANCE *pstMma)
{
    if (pstMma->bPxtTunnel.load() != 1 && pstMma->bKwtTunnel.load() != 1) {
        return 1;
    }
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return CopiesOf(pstMma->iEncNo.load() == kOpusCodecNo
                        ? g_stAudioPktRedNumInPxt.uiOpusPktRedNum
                        : g_stAudioPktRedNumInPxt.uiOtherCodecPktRedNum);
}

extern "C" {

uint32_t MMASetRedunLevel(uint32_t uiLevel)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (uiLevel > kMaxRedundantLevel) {
        MMA_LOG_ERR("err>invaild param %d", static_cast<int>(uiLevel));
        uiLevel = 0;
    }
    __atomic_store_n(&g_uiRedundantLevel, uiLevel, __ATOMIC_RELAXED);
    MMA_LOG_INFO("MMASetRedunLevel(%d)", static_cast<int>(uiLevel));
    return MMA_OK;
}

uint32_t MMASetNetAte(uint32_t uiMode)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    int32_t mode = uiMode > kMaxNetAte ? 0 : static_cast<int32_t>(uiMode);
    __atomic_store_n(&g_iNetAte, mode, __ATOMIC_RELAXED);
    MMA_LOG_INFO("g_iNetAte : %d", mode);
    return MMA_OK;
}

uint32_t MMASetNetInterval(uint32_t uiSeconds)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    g_uiMosInterval.store(uiSeconds);
    MMA_LOG_INFO("mosInterval : %d", static_cast<int>(uiSeconds));
    return MMA_OK;
}

uint32_t MMASetCloseWait(uint32_t uiMilliseconds)
{
    if (!MMAIsInited()) {
        return MMA_ERR_UNINIT;
    }
    g_uiCloseWait.store(uiMilliseconds);
    MMA_LOG_INFO("MMASetCloseWait : %d", static_cast<int>(uiMilliseconds));
    return MMA_OK;
}

uint32_t MMASetDotdataCollectDuration(uint32_t uiSeconds)
{
    if (!MMAIsInited()) {
        return MMA_ERR_UNINIT;
    }
    g_uiDotdataCollectDuration.store(uiSeconds);
    MMA_LOG_INFO("MMASetDotdataCollectDuration : %u", uiSeconds);
    return MMA_OK;
}

uint32_t MMASetJitBufParams(tagMEDIA_S_JITBUF_PARAMS *pstJitBufParams)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstJitBufParams == nullptr) {
        MMA_LOG_ERR("pstJitBufParams is null!");
        return MMA_ERR_PARAM;
    }
    MMA_LOG_INFO("uiMaxJitterBuf:%u, uiMinJitterBuf:%u, uiPeakJitterInter:%u",
                 pstJitBufParams->uiMaxJitterBuf, pstJitBufParams->uiMinJitterBuf,
                 pstJitBufParams->uiPeakJitterInter);
    // The caller's record holds the maximum first, the stored one the minimum: by name.
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_stAudioJitBufParams.uiMinJitterBuf = pstJitBufParams->uiMinJitterBuf;
    g_stAudioJitBufParams.uiMaxJitterBuf = pstJitBufParams->uiMaxJitterBuf;
    g_stAudioJitBufParams.uiPeakJitterInter = pstJitBufParams->uiPeakJitterInter;
    return MMA_OK;
}

uint32_t MMASetAudioPktRedNumInPxt(tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstRedNum == nullptr) {
        MMA_LOG_ERR("pstRedNum is null!");
        return MMA_ERR_PARAM;
    }
    MMA_LOG_INFO("uiOpusPktRedNum:%u, uiOtherCodecPktRedNum:%u", pstRedNum->uiOpusPktRedNum,
                 pstRedNum->uiOtherCodecPktRedNum);
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_stAudioPktRedNumInPxt.uiOpusPktRedNum = pstRedNum->uiOpusPktRedNum;
    g_stAudioPktRedNumInPxt.uiOtherCodecPktRedNum = pstRedNum->uiOtherCodecPktRedNum;
    return MMA_OK;
}

uint32_t MMAGetAudioPktRedNumInPxt(void *hMma)
{
    if (!MMAIsInited() || hMma == nullptr) {
        MMA_LOG_ERR("mma is uninit or pstMma:%p", hMma);
        return 1;
    }
    uint32_t copies = 1;
    if (!MMAWithListedInstance(
            hMma, [&copies](tagMMAINSTANCE *pstMma) { copies = MMAPacketCopies(pstMma); })) {
        MMA_LOG_ERR("can not find the instance!");
        return 1;
    }
    return copies;
}

uint32_t MMASetQosInfo(_SET_QOS_INFO *pstSetQosInfo)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstSetQosInfo == nullptr) {
        MMA_LOG_ERR("err>pstSetQosInfo is NULL.");
        return MMA_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_stQosInfo.bIsNofityQos = static_cast<uint32_t>(pstSetQosInfo->bNotifyQos);
    g_stQosInfo.ulQosTime = pstSetQosInfo->uiQosTime;
    g_stQosInfo.fMosVal = pstSetQosInfo->fMosVal;
    g_stQosInfo.ulLostVal = pstSetQosInfo->uiLostVal;
    g_stQosInfo.ulNetLostVal = pstSetQosInfo->uiNetLostVal;
    // The caller's record holds delay before jitter, the stored one the other way round.
    g_stQosInfo.ulDelayVal = pstSetQosInfo->uiDelayVal;
    g_stQosInfo.ulJitterVal = pstSetQosInfo->uiJitterVal;
    return MMA_OK;
}

uint32_t MMASetEnableECPkt(uint32_t uiSwitch)
{
    MMA_LOG_INFO("MMASetEnableECPkt(%u)", uiSwitch);
    g_uiEnableECPkt.store(uiSwitch);
    return MMA_OK;
}

uint32_t MMASetLinkType(uint32_t uiLinkType)
{
    MMA_LOG_INFO("MMASetLinkType(%u)", uiLinkType);
    g_uiLinkType.store(uiLinkType);
    return MMA_OK;
}

uint32_t MMASetRecordCallBack(uintptr_t ulRecordCallBack)
{
    MMA_LOG_INFO("MMASetRecordCallBack()");
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    g_pfnRecordCallBack.store(ulRecordCallBack);
    MMA_LOG_INFO("MMASetRecordCallBack(%lx)", static_cast<unsigned long>(ulRecordCallBack));
    return MMA_OK;
}

uint32_t MMAGetAudioMode(uint32_t *puiAudioMode)
{
    if (puiAudioMode == nullptr) {
        MMA_LOG_ERR("puiAudioMode is null");
        return MMA_ERR_PARAM;
    }
    uint32_t mode = __atomic_load_n(&g_eAudioMode, __ATOMIC_RELAXED);
    *puiAudioMode = (mode == 2 || mode == 4) ? mode : 1;
    return MMA_OK;
}

uint32_t MMASetOpenSLESMode(uint32_t uiMode)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    MMA_LOG_INFO("MMASetOpenSLESMode(%d)", static_cast<int>(uiMode));
    int32_t ret = ZEV_SetOpenSLESMode(uiMode);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetOpenSLESMode");
        MMA_LOG_ERR("ZEV_SetOpenSLESMode fail,%d!", ret);
        return static_cast<uint32_t>(ret);
    }
    return MMA_OK;
}

int MMALogSwitch(int iSwitch, const char *pszLogDir, int iMaxSizeKB, int iFileCount, int iLevel,
                 int iPause, MMA_PFN_LOG_OUTPUT pfnLogOutput, int iMode)
{
    int ret = MediaLogSwitch(MEDIA_LOG_AUDIO, iSwitch != 0, pszLogDir, iMaxSizeKB, iFileCount,
                             iLevel, iPause, pfnLogOutput, iMode);
    MMA_LOG_RETURN();
    return ret;
}

uint32_t MMASetRemoteAddr(void *hMma, tagMMATRANS *pstTrans)
{
    MMA_LOG_INFO("MMASetRemoteAddr(%p,%p)", hMma, static_cast<void *>(pstTrans));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstTrans == nullptr) {
        MMA_LOG_ERR("pstTrans is null!");
        return MMA_ERR_PARAM;
    }
    // One audio socket pair serves every channel: the handle plays no part.
    char remote[sizeof(pstTrans->acRemoteIp)];
    MMACopyText(remote, pstTrans->acRemoteIp, sizeof(pstTrans->acRemoteIp));
    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, remote, pstTrans->usRemotePort);
    char masked[NUV_MASK_OUT_MIN];
    MMAMaskAddr(remote, masked);
    MMA_LOG_INFO("MMASetRemoteAddr remoteip %s, remoteport %d success", masked,
                 static_cast<int>(pstTrans->usRemotePort));
    return MMA_OK;
}

uint32_t MMAUpdateLocalAddr(const char *pszLocalAddr)
{
    char masked[NUV_MASK_OUT_MIN];
    MMAMaskAddr(pszLocalAddr, masked);
    MMA_LOG_INFO("MMAUpdateLocalAddr enter: localAddr:%s", masked);
    g_bAudioLocalAddrUpdating.store(1);
    if (RtcMediaUpdateAudioLocalAddr(pszLocalAddr) != 0) {
        MMA_LOG_ERR("RtcMediaUpdateLocalAddr fail, localAddr:%s", masked);
        g_bAudioLocalAddrUpdating.store(0);
        return MMA_FAIL;
    }
    g_bKeepAliveSlowPhase.store(0);
    g_bAudioLocalAddrUpdating.store(0);
    MMA_LOG_INFO("MMAUpdateLocalAddr leave: localAddr:%s", masked);
    return MMA_OK;
}

}  // extern "C"
