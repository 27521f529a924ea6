// The host's SVC remote renders: the whole wanted set reconciled with the down streams, the
// single-render operations it is built from, the remote renders' orientation, and the frame hooks
// of externally rendered pictures.

#include "mmv_capture.h"
#include "mmv_downstream.h"
#include "mmv_service.h"
#include "mmv_stream.h"

namespace {

constexpr uint32_t kAdaptiveDisplay = 6;
constexpr uint32_t kDataFrameLogEvery = 20;

const char *Not(uint32_t bFlag)
{
    return bFlag != 0 ? "" : " Not";
}

// The instance of a handle the host passed, or null (logged).
tagMMVINSTANCE *Instance(void *hMmv)
{
    if (hMmv == nullptr) {
        MMV_LOG_ERR("hMmv is null!");
        return nullptr;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return nullptr;
    }
    return static_cast<tagMMVINSTANCE *>(hMmv);
}

// Gives the window up wherever another entry shows it.
void FreeWindow(tagMMVINSTANCE *pstMmv, void *hWindow, uint32_t uiIndex)
{
    int32_t other = GetRemoteRenderIndex(pstMmv, hWindow);
    if (other >= 0 && static_cast<uint32_t>(other) != uiIndex) {
        (void)MMVDisableSvcRemoteRender(pstMmv, static_cast<uint32_t>(other));
    }
}

uint32_t AddRemoteRender(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender)
{
    MMV_LOG_INFO("Add Remote Render(window: %p,ssrc: %u, %u*%u %u) start", pstRender->hWindow,
                 pstRender->uiSsrc, pstRender->uiWidth, pstRender->uiHeight,
                 pstRender->uiRenderAttr);
    const uint32_t index = SVCCreateDownStream(pstMmv, pstRender);
    if (index >= MMV_SVC_DOWN_STREAM_NUM) {
        MMV_LOG_ERR("SVCCreateDownStream fail, ssrc(%u) !", pstRender->uiSsrc);
        (void)SVCReleaseDownStreamCoder(pstMmv, pstRender->uiSsrc);
        return 1;
    }
    tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[index];
    if (down.hWindow == pstRender->hWindow && down.bRenderStart != 0 && down.bDecStart != 0) {
        MMV_LOG_INFO("render is not changed, do nothing for downstream(%u)", pstRender->uiSsrc);
        return 0;
    }
    // A stream shown on another window moves: it never shows on two, nor stays where the host
    // no longer wants it.
    if (down.hRmtRender != nullptr && down.hWindow != pstRender->hWindow) {
        (void)MMVDisableSvcRemoteRender(pstMmv, index);
    }
    if (pstRender->hWindow == nullptr) {
        MMV_LOG_ERR("render is 0, zev render wasn't created");
    } else {
        FreeWindow(pstMmv, pstRender->hWindow, index);
        if (MMVEnableSvcRemoteRender(pstMmv, pstRender->hWindow, index) == 0) {
            MMV_LOG_ERR("MMVEnableSvcRemoteRender fail, ssrc(%u) !", pstRender->uiSsrc);
            return 1;
        }
    }
    if (down.bDecStart == 0) {
        int32_t ret = ZEV_V_Decoder_Start(down.hDecChannel);
        if (ret == ZEV_V_OK) {
            MmvDownStreamLocked locked(pstMmv);
            down.bDecStart = 1;
            MMV_LOG_INFO("ZEV_V_Decoder_Start ok");
        } else {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_Start:ret(%d)", ret);
        }
    }
    MMV_LOG_INFO("Add Remote Render ok");
    return 0;
}

uint32_t UpdateRemoteRender(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender)
{
    MMV_LOG_INFO("Update Remote Render(window: %p, ssrc: %u, %u*%u %u) start", pstRender->hWindow,
                 pstRender->uiSsrc, pstRender->uiWidth, pstRender->uiHeight,
                 pstRender->uiRenderAttr);
    uint32_t index;
    {
        MmvDownStreamLocked locked(pstMmv);
        index = MmvDownStreamFind(pstMmv, pstRender->uiSsrc);
    }
    if (index >= MMV_SVC_DOWN_STREAM_NUM) {
        MMV_LOG_ERR("SVCGetStreamIndex fail, ssrc(%u) !", pstRender->uiSsrc);
        return 1;
    }
    return mmvUpdateSvcRemoteRenderById(pstMmv, pstRender, index);
}

uint32_t RemoveRemoteRender(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc)
{
    uint32_t index;
    {
        MmvDownStreamLocked locked(pstMmv);
        index = MmvDownStreamFind(pstMmv, uiSsrc);
    }
    if (index >= MMV_SVC_DOWN_STREAM_NUM) {
        MMV_LOG_ERR("SVCGetStreamIndex fail, ssrc(%u) !", uiSsrc);
        return 1;
    }
    MMV_LOG_INFO("Remove Remote Render, ssrc:%u, index:%u", uiSsrc, index);
    if (MMVDisableSvcRemoteRender(pstMmv, index) == 0) {
        MMV_LOG_WARN("war>MMVDisableSvcRemoteRender(index:%u)", index);
    }
    (void)SVCReleaseDownStreamCoder(pstMmv, uiSsrc);
    return 0;
}

// A single-render operation of the host: 1 for a bad instance or render, else its result.
uint32_t SingleRender(void *hMmv, const tagMMVSVCRENDER *pstRender,
                      uint32_t (*pfnApply)(tagMMVINSTANCE *, const tagMMVSVCRENDER *))
{
    tagMMVINSTANCE *pstMmv = Instance(hMmv);
    if (pstMmv == nullptr) {
        return 1;
    }
    if (pstRender == nullptr) {
        MMV_LOG_ERR("Invalid param!");
        return 1;
    }
    MmvRenderOpsLocked ops;
    return pfnApply(pstMmv, pstRender);
}

bool Carried(const tagMMVSVCRENDER *pstRenders, uint32_t uiNum, uint32_t uiSsrc)
{
    for (uint32_t k = 0; k < uiNum; k++) {
        if (pstRenders[k].uiSsrc == uiSsrc) {
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t mmvUpdateSvcRemoteRenderById(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender,
                                      uint32_t uiIndex)
{
    tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[uiIndex];
    MMV_LOG_INFO("Update Remote Render(index: %u window: %p, ssrc: %u, %u*%u %u) start", uiIndex,
                 pstRender->hWindow, pstRender->uiSsrc, pstRender->uiWidth, pstRender->uiHeight,
                 pstRender->uiRenderAttr);
    if (down.uiWidth == pstRender->uiWidth && down.uiHeight == pstRender->uiHeight &&
        down.hWindow == pstRender->hWindow && down.uiRenderAttr == pstRender->uiRenderAttr) {
        MMV_LOG_INFO("not change, nothing to do for ssrc(%u)", pstRender->uiSsrc);
        return 0;
    }
    {
        MmvDownStreamLocked locked(pstMmv);
        down.uiWidth = pstRender->uiWidth;
        down.uiHeight = pstRender->uiHeight;
        down.uiRenderAttr = pstRender->uiRenderAttr;
    }
    // The old render goes in every case, window 0 included: otherwise it would go on drawing
    // into a window the host has given to something else.
    if (MMVDisableSvcRemoteRender(pstMmv, uiIndex) != 0) {
        MMV_LOG_INFO("MMVDisableSvcRemoteRender ok");
    } else {
        MMV_LOG_INFO("MMVDisableSvcRemoteRender nok");
    }
    if (pstRender->hWindow == nullptr) {
        return 0;
    }
    FreeWindow(pstMmv, pstRender->hWindow, uiIndex);
    if (MMVEnableSvcRemoteRender(pstMmv, pstRender->hWindow, uiIndex) == 0) {
        MMV_LOG_ERR("err>MMVEnableSvcRemoteRender, index:%u", uiIndex);
        return 1;
    }
    MMV_LOG_INFO("MMVEnableSvcRemoteRender ok");
    return 0;
}

void MmvSvcDumpDownStreams(tagMMVINSTANCE *pstMmv)
{
    MMV_LOG_INFO("SVC DOWN STREAM PARAM(%d)", pstMmv->uiDownStreamNum);
    MmvDownStreamLocked locked(pstMmv);
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        const tagMMVDOWNSTREAM &d = pstMmv->astSvcDownStream[i];
        if (d.uiSsrc == 0) {
            continue;
        }
        MMV_LOG_INFO(
            "DOWN(%d) Comm[%d %d*%d %dfps] SendRtcp[EncChannel(%p)%s Start,%s ConnectDec] "
            "RecvRtp[DecChannel(%p)%s Start UiRender(%p) ZevRender(%p)%s START]",
            i, d.uiSsrc, d.uiWidth, d.uiHeight, d.uiFrameRate, d.hEncChannel, Not(d.bEncStart),
            Not(d.bConnected), d.hDecChannel, Not(d.bDecStart), d.hWindow, d.hRmtRender,
            Not(d.bRenderStart));
    }
}

void CallbackRemoteFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame)
{
    (void)ullUser;
    (void)uiHookId;
    MMV_PFN_FRAME_CALLBACK pfn = g_stFrameCallbacks.pfnRemote.load();
    if (pstFrame == nullptr || pfn == nullptr) {
        return;
    }
    pfn(pstFrame->uiWidth, pstFrame->uiHeight,
        reinterpret_cast<char *>(const_cast<uint8_t *>(pstFrame->pucData)), pstFrame->uiLength);
}

void CallbackDataFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame)
{
    (void)ullUser;
    (void)uiHookId;
    if (g_stCBFrameCount[1].fetch_add(1) % kDataFrameLogEvery == 0) {
        MMV_TRACE_DBG("CallbackDataFrame %d*%d ", pstFrame != nullptr ? pstFrame->uiWidth : 0,
                      pstFrame != nullptr ? pstFrame->uiHeight : 0);
    }
    MMV_PFN_FRAME_CALLBACK pfn = g_stFrameCallbacks.pfnData.load();
    if (pstFrame == nullptr || pfn == nullptr) {
        return;
    }
    pfn(pstFrame->uiWidth, pstFrame->uiHeight,
        reinterpret_cast<char *>(const_cast<uint8_t *>(pstFrame->pucData)), pstFrame->uiLength);
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVSetAllSvcRemoteRenders(void *hMmv, tagMMVSVCRENDER *pstRenders,
                                                     uint32_t uiNum)
{
    tagMMVINSTANCE *pstMmv = Instance(hMmv);
    if (pstMmv == nullptr || pstRenders == nullptr) {
        MMV_LOG_ERR("hMmv is null!");
        return 1;
    }
    MmvRenderOpsLocked ops;
    MMV_LOG_INFO("count %d", uiNum);
    for (uint32_t k = 0; k < uiNum; k++) {
        const tagMMVSVCRENDER &r = pstRenders[k];
        MMV_LOG_INFO("%u %p %u %u*%u %u", k, r.hWindow, r.uiSsrc, r.uiWidth, r.uiHeight,
                     r.uiRenderAttr);
    }
    {
        // The statistics thread reads it under this lock.
        MmvLockHeld held(g_hSvcHanderLock);
        pstMmv->uiDownStreamNum = uiNum;
    }
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        const uint32_t ssrc = pstMmv->astSvcDownStream[i].uiSsrc;
        if (ssrc != 0 && !Carried(pstRenders, uiNum, ssrc)) {
            (void)RemoveRemoteRender(pstMmv, ssrc);
        }
    }
    for (uint32_t k = 0; k < uiNum; k++) {
        uint32_t index;
        {
            MmvDownStreamLocked locked(pstMmv);
            index = MmvDownStreamFind(pstMmv, pstRenders[k].uiSsrc);
        }
        if (index < MMV_SVC_DOWN_STREAM_NUM && pstMmv->astSvcDownStream[index].bDecStart != 0) {
            (void)UpdateRemoteRender(pstMmv, &pstRenders[k]);
        } else {
            (void)AddRemoteRender(pstMmv, &pstRenders[k]);
        }
    }
    MmvSvcDumpDownStreams(pstMmv);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVAddSvcRemoteRender(void *hMmv, tagMMVSVCRENDER *pstRender)
{
    return SingleRender(hMmv, pstRender, AddRemoteRender);
}

ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcRemoteRender(void *hMmv, tagMMVSVCRENDER *pstRender)
{
    return SingleRender(hMmv, pstRender, UpdateRemoteRender);
}

ZEV_SVC_VIDEO_API uint32_t MMVRemoveSvcRemoteRender(void *hMmv, uint32_t uiSsrc)
{
    tagMMVINSTANCE *pstMmv = Instance(hMmv);
    if (pstMmv == nullptr) {
        return 1;
    }
    MmvRenderOpsLocked ops;
    return RemoveRemoteRender(pstMmv, uiSsrc);
}

ZEV_SVC_VIDEO_API uint32_t MMVSvcModifyOritation(void *hMmv)
{
    if (hMmv == nullptr || CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("MMVSvcModifyOritation hMmv is null");
        return 0;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    if (pstMmv->uiRmtDisplayMode != kAdaptiveDisplay) {
        return 0;
    }
    MmvRenderOpsLocked ops;
    MmvDownStreamLocked locked(pstMmv);
    for (const tagMMVDOWNSTREAM &down : pstMmv->astSvcDownStream) {
        if (down.hRmtRender == nullptr) {
            continue;
        }
        MMV_LOG_INFO(
            "ZEV_V_Render_SetHighExtAttribute remote RENDER_DEV_ORITATION  "
            "DevideOrientation(%u)",
            pstMmv->uiRmtOrientation);
        (void)ZEV_V_Render_SetHighExtAttribute(down.hRmtRender, ZEV_V_RENDER_DEV_ORITATION,
                                               &pstMmv->uiRmtOrientation,
                                               sizeof(pstMmv->uiRmtOrientation));
    }
    return 1;
}

}  // extern "C"
