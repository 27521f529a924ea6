// The SVC commands of the host: each table is copied and posted to the command queue, whose
// worker applies it (VideoQueueDeal). A post gives 1 when it cannot be made; the queue then has
// released the copy.

#include <cstring>

#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"

namespace {

uint32_t PostCopy(uint32_t uiType, void *hMmv, const void *pvTable, size_t uiSize)
{
    if (hMmv == nullptr || pvTable == nullptr) {
        MMV_LOG_ERR("invalid params");
        return 1;
    }
    void *copy = OSAK_MemMallocD(static_cast<uint32_t>(uiSize), __LINE__, __FILE__);
    if (copy == nullptr) {
        MMV_LOG_ERR("no memory for command(%u)", uiType);
        return 1;
    }
    memcpy(copy, pvTable, uiSize);
    tagVIDEOQUEUEMSG msg;
    msg.uiMsgType = uiType;
    msg.hMMV = hMmv;
    msg.pParam = copy;
    return VideoQueueSendMsgToDeal(&msg, sizeof(msg)) == 0 ? 0 : 1;
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcUpStream(void *hMmv, tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    return PostCopy(VIDEO_QUEUE_MSG_SVC_UP_STREAM, hMmv, pstTable, sizeof(*pstTable));
}

ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcBitRate(void *hMmv, tagMMVSVCTMMBRTABLE *pstTable)
{
    return PostCopy(VIDEO_QUEUE_MSG_SVC_BITRATE, hMmv, pstTable, sizeof(*pstTable));
}

ZEV_SVC_VIDEO_API uint32_t MMVSvcSendDownStreamTmmbr(void *hMmv, tagMMVSVCTMMBRTABLE *pstTable)
{
    return PostCopy(VIDEO_QUEUE_MSG_SVC_DOWN_TMMBR, hMmv, pstTable, sizeof(*pstTable));
}

ZEV_SVC_VIDEO_API uint32_t MMVSetEncoderMaxCap(void *, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // The encoder's maximum capability is the engine's own choice: nothing to apply.
    return 0;
}

ZEV_SVC_VIDEO_API void SVCSetCaptureParam(void *hMmv, const tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    // Exported: a handle that is no open channel is refused like a null one.
    if (hMmv == nullptr || pstTable == nullptr || CheckInstance(hMmv) == 0) {
        MMV_TRACE_INFO("input param is null.");
        return;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    uint32_t entries = pstTable->uiNum < MMV_SVC_STREAM_NUM ? pstTable->uiNum : MMV_SVC_STREAM_NUM;
    uint32_t maxRate = 0;
    for (uint32_t i = 0; i < entries; i++) {
        uint32_t rate = pstTable->astStream[i].usFrameRate;
        maxRate = rate > maxRate ? rate : maxRate;
    }
    if (maxRate == 0) {
        MMV_TRACE_INFO("ZEV_V_Capture_SetParams uiMaxFrameRate==0.");
        return;
    }
    ZEV_V_CAPTURE_PARAMS params{};
    int32_t ret = ZEV_V_Capture_GetParams(pstMmv->hCapture, &params);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_GetParams:ret(%d)", ret);
    }
    if (params.uiFrameRate == maxRate) {
        MMV_TRACE_INFO("ZEV_V_Capture_SetParams same frame rate, no need to set.");
        return;
    }
    params.uiFrameRate = maxRate;
    ret = ZEV_V_Capture_SetParams(pstMmv->hCapture, &params);
    if (ret != ZEV_V_OK) {
        MMVCallZevInterfaceError(MEDIA_LOG_VIDEO_TRACE, "err>ZEV_V_Capture_SetParams:ret(%d)", ret,
                                 __FUNCTION__, __LINE__);
        return;
    }
    MMV_TRACE_INFO("ZEV_V_Capture_SetParams ok, uiMaxFrameRate =%d", maxRate);
}

}  // extern "C"
