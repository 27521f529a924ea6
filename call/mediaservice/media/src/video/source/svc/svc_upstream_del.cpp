// Removal of an up stream's engine objects, and of every up stream left at a channel close.

#include <cstddef>
#include <cstring>

#include "mmv_service.h"
#include "mmv_upstream.h"

namespace {

void StopDecoder(tagMMVUPSTREAM &up)
{
    if (up.bDecStart != 1) {
        return;
    }
    int32_t ret = ZEV_V_Decoder_Stop(up.hDecChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_Stop ret(%d)", ret);
        return;
    }
    up.bDecStart = 0;
}

void EngineStopEncoder(tagMMVUPSTREAM &up)
{
    if (up.bEncStart != 1) {
        return;
    }
    MMV_LOG_INFO("ZEV_V_Encoder_Stop: hEncChannel:(%p)", up.hEncChannel);
    int32_t ret = ZEV_V_Encoder_Stop(up.hEncChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Stop:ret(%d)", ret);
    }
    up.bEncStart = 0;
}

void DisconnectEncoder(tagMMVUPSTREAM &up)
{
    int32_t ret = ZEV_V_Encoder_Disconnect(up.hEncChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Disconnect ret(%d)", ret);
        return;
    }
    up.bConnected = 0;
}

void DisconnectCapture(const tagMMVINSTANCE *pstMmv, tagMMVUPSTREAM &up)
{
    if (pstMmv->hCapture == nullptr) {
        return;
    }
    MMV_LOG_INFO("ZEV_V_Capture_Disconnect hCapture:%p hEncChannel:%p", pstMmv->hCapture,
                 up.hEncChannel);
    int32_t ret = ZEV_V_Capture_Disconnect(pstMmv->hCapture, up.hEncChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_Disconnect(capture,encoder) ret(%d)", ret);
        return;
    }
    up.bCaptureConnected = 0;
}

void DeleteCoders(tagMMVINSTANCE *pstMmv, tagMMVUPSTREAM &up)
{
    (void)ZEV_V_Encoder_SetUnsentPktCallBack(up.hEncChannel, nullptr,
                                             reinterpret_cast<uintptr_t>(pstMmv));
    int32_t ret = ZEV_V_Encoder_Delete(up.hEncChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Delete ret(%d)", ret);
    }
    up.hEncChannel = nullptr;
    ret = ZEV_V_Decoder_Delete(up.hDecChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_Delete ret(%d)", ret);
    }
    up.hDecChannel = nullptr;
}

}  // namespace

void SVCDelUpStream(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    if (pstMmv == nullptr || uiIndex >= MMV_MAX_SVC_UP_STREAM_NUM) {
        return;
    }
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    uint32_t ssrc = MmvUpSsrcGet(&up);
    MMV_LOG_INFO("trace in index(%d) ssrc(%d)", uiIndex, ssrc);
    // Each step runs whatever the one before gave: a half-removed stream is worse than a
    // reported failure.
    StopDecoder(up);
    EngineStopEncoder(up);
    DisconnectEncoder(up);
    DisconnectCapture(pstMmv, up);
    DeleteCoders(pstMmv, up);
    // The entry still holds its SSRC and size here, so it still counts in the choice of the
    // main up stream; its caller clears it afterwards.
    SVCUpdateDownStreamEncSsrc(pstMmv);
    MMV_LOG_INFO("trace out index(%d) ssrc(%d)", uiIndex, ssrc);
}

void MmvUpClear(tagMMVUPSTREAM *pstUp)
{
    MmvUpSsrcSet(pstUp, 0);
    // The media thread that picks the main up stream may have read the SSRC just before: it
    // reads the size after, without the lock.
    MmvUpSizeSet(pstUp, 0, 0);
    // The rest is the worker's alone once the SSRC no longer finds the entry.
    constexpr size_t kRest = offsetof(tagMMVUPSTREAM, uiFrameRate);
    static_assert(offsetof(tagMMVUPSTREAM, uiHeight) < kRest, "the size is not in the rest");
    memset(reinterpret_cast<uint8_t *>(pstUp) + kRest, 0, sizeof(tagMMVUPSTREAM) - kRest);
}

void MmvRemoveAllUpStreams(tagMMVINSTANCE *pstMmv)
{
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        uint32_t ssrc = MmvUpSsrcGet(&up);
        if (ssrc == 0 && up.hEncChannel == nullptr && up.hDecChannel == nullptr) {
            continue;
        }
        MMV_LOG_WARN("channel closing: removing UpStream[%u] Ssrc(%u)", i, ssrc);
        SVCDelUpStream(pstMmv, i);
        MmvUpClear(&up);
    }
    pstMmv->uiUpStreamNum = 0;
}
