// Device-wide video settings: logging, the application's state, test options, face beauty, the
// CPU level, the Java objects of the engine, the hardware-encoder count, and the move of the
// video sockets to a new local address while the streams run.

#include <cstring>
#include <string>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "mmv_settings.h"
#include "mmv_stream.h"
#include "nuv_mask_keyword.h"
#include "rtc_media_socket.h"

std::atomic<uint32_t> g_bMmvLocalAddrUpdating{0};
std::atomic<uint32_t> g_uiMmvRecvInSocketWork{0};

namespace {

constexpr uint32_t kAppStateLimit = 3;
// Longest wait of an address move for the receive threads to leave their socket work. Their
// select lasts 5 ms, so this is never reached unless a thread is stuck; the move then goes on
// and the transport's own drain of calls in flight still protects the sockets.
constexpr int kRecvLeaveWaitMs = 1000;

std::atomic<uint32_t> g_bMmvBackgrounded{0};
std::atomic<uint32_t> g_bMmvAutoTest{0};
std::atomic<uint32_t> g_uiMmvCpuLevel{0};

void MaskAddr(const char *pcAddr, char (&acOut)[NUV_MASK_OUT_MIN])
{
    acOut[0] = '\0';
    if (nuv_filter_ipaddr_str(pcAddr, acOut, sizeof(acOut)) != 0) {
        acOut[0] = '\0';
    }
}

// Waits (bounded) until no receive thread is inside its socket work; new passes see the
// updating flag and stay out.
bool WaitRecvThreadsOut()
{
    for (int ms = 0; ms < kRecvLeaveWaitMs; ms++) {
        if (g_uiMmvRecvInSocketWork.load() == 0) {
            return true;
        }
        OSAK_SleepMs(1);
    }
    return g_uiMmvRecvInSocketWork.load() == 0;
}

// A key frame from every started up stream, so the far end decodes from the new address at
// once. Up-stream handles are read under g_hSvcHanderLock, under which the worker changes them.
void EngineEncoderForceKeyFrame(tagMMVINSTANCE *pstMmv)
{
    std::string channels;
    MmvLockHeld held(g_hSvcHanderLock);
    if (CheckInstance(pstMmv) == 0) {
        return;
    }
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        if (up.bEncStart == 0 || up.hEncChannel == nullptr) {
            continue;
        }
        int32_t ret = ZEV_V_Encoder_ForceKeyFrame(up.hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_ForceKeyFrame:ret(%d)", ret);
        } else {
            MMV_LOG_INFO("ZEV_V_Encoder_ForceKeyFrame ok");
        }
        char one[32];
        snprintf(one, sizeof(one), "%p ", static_cast<void *>(up.hEncChannel));
        channels += one;
    }
    MMV_LOG_INFO("force key frame, EncChannel:%s", channels.c_str());
}

}  // namespace

MmvRecvSocketWork::MmvRecvSocketWork()
{
    g_uiMmvRecvInSocketWork.fetch_add(1);
    m_bAllowed = g_bMmvLocalAddrUpdating.load() == 0 && g_isRtcVideoLocalIpUpdating.load() == 0;
    if (!m_bAllowed) {
        g_uiMmvRecvInSocketWork.fetch_sub(1);
    }
}

MmvRecvSocketWork::~MmvRecvSocketWork()
{
    if (m_bAllowed) {
        g_uiMmvRecvInSocketWork.fetch_sub(1);
    }
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVSetBackgrounded(uint32_t uiBackgrounded)
{
    g_bMmvBackgrounded.store(uiBackgrounded);
    MMV_LOG_INFO("MMVSetBackground : %d", uiBackgrounded);
    return 0;
}

ZEV_SVC_VIDEO_API int MMVLogSwitch(int iSwitch, const char *pszLogDir, int iMaxSizeKB,
                                   int iFileCount, int iLevel, int iPause,
                                   MMV_PFN_LOG_OUTPUT pfnLogOutput, int iMode)
{
    const bool on = iSwitch != 0;
    int ret = MediaLogSwitch(MEDIA_LOG_VIDEO, on, pszLogDir, iMaxSizeKB, iFileCount, iLevel, iPause,
                             pfnLogOutput, iMode);
    ret |= MediaLogSwitch(MEDIA_LOG_VIDEO_TRACE, on, pszLogDir, iMaxSizeKB, iFileCount, iLevel,
                          iPause, pfnLogOutput, iMode);
    MMV_LOG_INFO("RETURN");
    return ret;
}

ZEV_SVC_VIDEO_API uint32_t MMVEnableAutoTest(uint32_t uiEnable)
{
    MMV_LOG_INFO("MMVEnableAutoTest(%d)", uiEnable);
    g_bMmvAutoTest.store(uiEnable);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetHdEncoderMaxCount(uint32_t *puiCount)
{
    if (puiCount == nullptr) {
        MMV_LOG_ERR("puiCount is null!");
        return 4;
    }
    *puiCount = g_bSupportH264HdEncoder == 1 ? g_uiH264HdEncoderMaxCount : 0;
    MMV_TRACE_INFO(
        "uiH264HdEncoderMaxCount(%u) g_bSupportH264HdEncoder(%u) "
        "g_uiH264HdEncoderMaxCount(%u) g_uiMaxScalePNum(%u)",
        *puiCount, g_bSupportH264HdEncoder, g_uiH264HdEncoderMaxCount, g_uiMaxScalePNum);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSetAppState(uint32_t uiState)
{
    if (uiState >= kAppStateLimit) {
        MMV_LOG_ERR("MMVSetAppState(%u) is error", uiState);
        return 1;
    }
    int32_t ret = ZEV_V_Engine_SetAppState(uiState);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_SetAppState:ret(%d)", ret);
        return static_cast<uint32_t>(ret);
    }
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSetFaceBeauty(void *hMmv, uint32_t uiLevel)
{
    uint32_t words[4];
    MmvGetCaptureProcess(words);
    if (words[3] == uiLevel) {
        MMV_LOG_INFO("face beauty is already configured as %d", uiLevel);
        return 0;
    }
    MmvSetFaceBeautyLevel(uiLevel);
    MMV_LOG_INFO("Set face beauty: %d, MMV: %p", uiLevel, hMmv);
    if (hMmv == nullptr) {
        return 0;
    }
    ZEV_V_HANDLE hCapture = nullptr;
    {
        MmvListed listed(hMmv);
        if (listed.Get() == nullptr) {
            MMV_LOG_ERR("can not find the instance!");
            return 0;
        }
        hCapture = listed.Get()->hCapture;
    }
    ZEV_V_CAPTURE_PROCESS_PARAMS process;
    memset(&process, 0, sizeof(process));
    process.bDenoise = words[0];
    process.auiReserved[0] = words[2];
    process.auiReserved[1] = words[1];
    process.uiFaceBeauty = uiLevel;
    int32_t ret = ZEV_V_Capture_SetProcessParams(hCapture, &process);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Capture_SetProcessParams: ret(%d)", ret);
        return 1;
    }
    MMV_LOG_INFO("ZEV_V_Capture_SetProcessParams success!");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSetCPULevel(uint32_t uiLevel)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    g_uiMmvCpuLevel.store(uiLevel);
    MMV_LOG_INFO("MMVSetCPULevel(%u)", uiLevel);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSetAndroidObjectsForVideo(void *pJavaVM, void *pAppObject)
{
    return static_cast<uint32_t>(ZEV_V_Engine_SetAndroidObjects(pJavaVM, pAppObject));
}

ZEV_SVC_VIDEO_API uint32_t MMVUpdateLocalAddr(void *hMmv, const char *pszLocalAddr)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr) {
        MMV_LOG_ERR("hMmv NULL !");
        return 1;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    char masked[NUV_MASK_OUT_MIN];
    MaskAddr(pszLocalAddr, masked);
    MMV_LOG_INFO("MMVUpdateLocalAddr enter: localAddr:%s", masked);
    g_bMmvLocalAddrUpdating.store(1);
    if (!WaitRecvThreadsOut()) {
        MMV_LOG_WARN("receive threads still in their socket work after %d ms", kRecvLeaveWaitMs);
    }
    if (RtcMediaUpdateVideoLocalAddr(pszLocalAddr) != 0) {
        MMV_LOG_ERR("RtcMediaUpdateLocalAddr fail, localAddr:%s", masked);
        g_bMmvLocalAddrUpdating.store(0);
        return 1;
    }
    g_bMmvLocalAddrUpdating.store(0);
    g_bEmptyPktFastPhase.store(1);
    EngineEncoderForceKeyFrame(static_cast<tagMMVINSTANCE *>(hMmv));
    MMV_LOG_INFO("MMVUpdateLocalAddr leave: localAddr:%s", masked);
    return 0;
}

}  // extern "C"
