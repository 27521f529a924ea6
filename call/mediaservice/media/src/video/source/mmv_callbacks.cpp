// Callback registrations and the small entries of the video service: the global event callback,
// the frame callbacks, the adaptive-rate maximum of a stream, its received-packet count, the
// H.264 profile names, and the entries that the host binds but that do nothing.

#include <mutex>

#include "mmv_instance.h"
#include "mmv_service.h"

MmvFrameCallbacks g_stFrameCallbacks;

namespace {

// The global callback and its user value, read together by engine threads.
std::mutex g_globalCallbackLock;
MMV_PFN_CALLBACK g_pfnMmvCallback = nullptr;
void *g_pMmvUserData = nullptr;

struct ProfileName {
    uint32_t uiProfile;
    const char *pcName;
};

const ProfileName kProfiles[] = {{66, "BP"}, {77, "MP"}, {100, "HP"}};
constexpr size_t kProfileTextSize = 4;

}  // namespace

void MmvGetGlobalCallback(MMV_PFN_CALLBACK *ppfnCallback, void **ppUserData)
{
    std::lock_guard<std::mutex> lock(g_globalCallbackLock);
    *ppfnCallback = g_pfnMmvCallback;
    *ppUserData = g_pMmvUserData;
}

void MmvRaise(MMV_PFN_CALLBACK pfnCallback, void *hMmv, uint32_t uiEvent, void *pUserData,
              void *pData, uint32_t uiLength)
{
    if (pfnCallback != nullptr) {
        pfnCallback(hMmv, uiEvent, pUserData, pData, uiLength);
    }
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVSetCallback(MMV_PFN_CALLBACK pfnCallback, void *pUserData)
{
    MMV_LOG_INFO("MMVSetCallback(%p,%p)", reinterpret_cast<void *>(pfnCallback), pUserData);
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    {
        std::lock_guard<std::mutex> lock(g_globalCallbackLock);
        g_pfnMmvCallback = pfnCallback;
        g_pMmvUserData = pUserData;
    }
    MMV_LOG_DBG("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API void MMVSetExRenderCallBack(MMV_PFN_FRAME_CALLBACK pfnLocalFrame,
                                              MMV_PFN_FRAME_CALLBACK pfnRemoteFrame,
                                              MMV_PFN_FRAME_CALLBACK pfnDataFrame)
{
    g_stFrameCallbacks.pfnLocal.store(pfnLocalFrame);
    g_stFrameCallbacks.pfnRemote.store(pfnRemoteFrame);
    g_stFrameCallbacks.pfnData.store(pfnDataFrame);
}

ZEV_SVC_VIDEO_API void MMVSetSVCFrameCallBack(MMV_PFN_SVC_FRAME_CALLBACK pfnSvcFrame)
{
    g_stFrameCallbacks.pfnSvc.store(pfnSvcFrame);
}

ZEV_SVC_VIDEO_API uint32_t MMVSetModifyARSMaxBR(void *hMmv, uint32_t uiMaxBitRate)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null ");
        return 1;
    }
    // The list lock is taken inside g_hSvcModifyMmv: the instance stays listed for the write.
    OSAK_MutexLock(g_hSvcModifyMmv);
    bool listed = false;
    {
        MmvListed found(hMmv);
        tagMMVINSTANCE *pstMmv = found.Get();
        if (pstMmv != nullptr) {
            listed = true;
            if (pstMmv->uiArsMaxBitRate != uiMaxBitRate) {
                pstMmv->uiArsMaxBitRate = uiMaxBitRate;
            }
        }
    }
    OSAK_MutexUnLock(g_hSvcModifyMmv);
    if (!listed) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetProfileStr(uint32_t uiProfile, char *pszProfile)
{
    if (pszProfile == nullptr) {
        MMV_LOG_ERR("err>input error!");
        return 1;
    }
    for (const ProfileName &p : kProfiles) {
        if (p.uiProfile == uiProfile) {
            nuv_strcpy_s(pszProfile, kProfileTextSize, p.pcName);
            break;
        }
    }
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetRecvRtpNum(void *hMmv, unsigned long *pulCount)
{
    if (hMmv == nullptr || pulCount == nullptr) {
        MMV_LOG_ERR("err>input error!");
        return 4;
    }
    MmvListed found(hMmv);
    if (found.Get() == nullptr) {
        return 1;
    }
    // The receive thread counts on meanwhile.
    *pulCount = __atomic_load_n(&found.Get()->uiRecvRtpNum, __ATOMIC_RELAXED);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSetRecvRtpNum(void *hMmv, unsigned long ulCount)
{
    if (hMmv == nullptr) {
        MMV_LOG_ERR("err>input error!");
        return 4;
    }
    MmvListed found(hMmv);
    if (found.Get() == nullptr) {
        return 1;
    }
    __atomic_store_n(&found.Get()->uiRecvRtpNum, static_cast<uint32_t>(ulCount), __ATOMIC_RELAXED);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVRecord(void *hMmv, tagMMVRECORDPARAMS *pstRecordParams)
{
    (void)hMmv;
    (void)pstRecordParams;
    MMV_LOG_DBG("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVRecordPause(void *hMmv, uint32_t uiPause)
{
    (void)hMmv;
    (void)uiPause;
    MMV_LOG_DBG("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVRecordEx(tagMMVRECORDEXPARAMS *pstRecordParams, void *hMmv)
{
    (void)pstRecordParams;
    (void)hMmv;
    MMV_LOG_DBG("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API void MMVRecordStreamProc(void) {}

ZEV_SVC_VIDEO_API uint32_t MMVDoZevNotify(void *pvNotify)
{
    (void)pvNotify;
    return 0;
}

}  // extern "C"
