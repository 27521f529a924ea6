// Stream and channel close: a running stream back to an idle instance, then the instance
// forgotten. A channel close of a running stream closes the stream first, so no thread of it
// outlives the record.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mmv_capture.h"
#include "mmv_downstream.h"
#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "svc_rtcp.h"

namespace {

// Capture, SVC up streams and the bit 0x10 of the start switch.
constexpr uint32_t kStopSwitch = 0x19;

// Asks the command queue to remove every up stream: an empty table that does not start the
// keep-alive sender again. The worker releases the copy.
void PostEmptyUpStreamTable(void *hMmv)
{
    auto *table =
        static_cast<tagMMVSVCRESOLUTIONTABLE *>(calloc(1, sizeof(tagMMVSVCRESOLUTIONTABLE)));
    if (table != nullptr) {
        table->bNoKeepAlive = 1;
    }
    tagVIDEOQUEUEMSG msg;
    msg.uiMsgType = VIDEO_QUEUE_MSG_SVC_UP_STREAM;
    msg.hMMV = hMmv;
    msg.pParam = table;
    VideoQueueSendMsgToDeal(&msg, sizeof(msg));
}

void CloseSvcCodecConnection(tagMMVINSTANCE *pstMmv)
{
    MmvDownStreamLocked locked(pstMmv);
    for (tagMMVDOWNSTREAM &down : pstMmv->astSvcDownStream) {
        if (down.bConnected == 0 || down.hEncChannel == nullptr || down.hDecChannel == nullptr) {
            continue;
        }
        int32_t ret = ZEV_V_Encoder_Disconnect(down.hEncChannel);
        if (ret == ZEV_V_OK) {
            down.bConnected = 0;
            MMV_LOG_INFO("ZEV_V_Encoder_Disconnect ok");
        } else {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_Disconnect:ret(%d)", ret);
        }
    }
    MMV_LOG_INFO("RETURN");
}

// The stream's share of the close once the instance is known to be listed.
void CloseStream(tagMMVINSTANCE *pstMmv)
{
    MMV_LOG_INFO("pstMmv->hLclRender is %p", pstMmv->hLclRender);
    uint32_t before = pstMmv->ulStartSwitch;
    pstMmv->ulStartSwitch = ~(~before | kStopSwitch);
    MMV_LOG_INFO("stop switch(%08x | %08x = %08x)", ~before, kStopSwitch, ~before | kStopSwitch);
    // Closed first: a command the worker handles from here on (the empty table below, a TMMBR
    // the host posts meanwhile) starts no keep-alive sender and sends no TMMBR or TMMBN, which
    // would go out in clear once the host switches SRTP off behind the close; nor does it arm
    // the resend timer freed below.
    MmvCloseKeepAlive(pstMmv);

    PostEmptyUpStreamTable(pstMmv);
    uint32_t ret = StopCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopCapture error ret(%d)", ret);
    }
    ret = StopLocalRender(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopLocalRender error ret(%d)", ret);
    }
    MmvCloseDownStreams(pstMmv);
    MmvStopStreamThreads(pstMmv);
    CloseSvcCodecConnection(pstMmv);
    EngineCloseLocalRender(pstMmv);
    DeRegisterLocalFrameCallback(pstMmv);
    EngineCaptureClose(pstMmv);
    // Render and capture are deleted: their state bits say so, or the next stream open of this
    // channel would take them as still open and never make them again.
    MmvBitsClear(&pstMmv->ulChannelOpened, MMV_SWITCH_CAPTURE | MMV_SWITCH_LOCAL_RENDER);
    MmvBitsClear(&pstMmv->ulChannelStarted, MMV_SWITCH_CAPTURE | MMV_SWITCH_LOCAL_RENDER);
    MmvFreeTmmbrTimer(pstMmv);
    MmvErrRingDeliver(pstMmv, pstMmv->pfnCallBack, pstMmv->pUserData,
                      g_uiDotdataCollectDuration.load() != 0);
}

// 0 for a listed handle; 3 for a null one, 1 for one that is not listed.
uint32_t CheckHandle(void *hMmv)
{
    if (hMmv == nullptr) {
        MMV_LOG_ERR("pstMmv is null!");
        return 3;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    return 0;
}

// A stream is running while any of its threads is.
bool StreamRuns(const tagMMVINSTANCE *pstMmv)
{
    return pstMmv->hRecvThread != 0 || pstMmv->hNetThread != 0 || pstMmv->hSvcRtcpSendThread != 0 ||
           pstMmv->hEmptySendThread != 0;
}

bool CollectRunning(tagMMVINSTANCE *pstMmv, void *pvOut)
{
    if (StreamRuns(pstMmv)) {
        static_cast<std::vector<tagMMVINSTANCE *> *>(pvOut)->push_back(pstMmv);
    }
    return true;
}

}  // namespace

void MmvCloseRunningStreams()
{
    // The video media thread has ended: nothing else closes or frees these meanwhile. The
    // channels stay listed until MMVCloseChannel.
    std::vector<tagMMVINSTANCE *> running;
    MmvListWalk(CollectRunning, &running);
    for (tagMMVINSTANCE *pstMmv : running) {
        MMV_LOG_WARN("stream %p still running at the stop: closed", static_cast<void *>(pstMmv));
        CloseStream(pstMmv);
    }
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVCloseStream(void *hMmv)
{
    MMV_LOG_INFO("Enter(%p) ulSwitch %u", hMmv, kStopSwitch);
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    uint32_t ret = CheckHandle(hMmv);
    if (ret != 0) {
        return ret;
    }
    CloseStream(static_cast<tagMMVINSTANCE *>(hMmv));
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVCloseChannel(void *hMmv)
{
    // The handle is checked: a channel closed twice, or a handle never given out, is refused
    // rather than freed.
    uint32_t found = CheckHandle(hMmv);
    if (found != 0) {
        return found;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    MMV_LOG_INFO("completely closing");
    if (StreamRuns(pstMmv)) {
        MMV_LOG_WARN("stream still running, closing it first");
        CloseStream(pstMmv);
    }
    {
        MmvListed listed(pstMmv);
        pstMmv->pfnCallBack = nullptr;
    }
    int32_t ret = ZEV_V_Engine_SetMsgCallback(reinterpret_cast<uintptr_t>(pstMmv),
                                              ZEV_V_MSG_BITRATE_REPORT, nullptr, nullptr);
    if (ret == ZEV_V_OK) {
        MMV_LOG_INFO("DeRegisterLocalTmmbrCallback  ZEV_V_MSG_BITRATE_REPORT OK");
    } else {
        MMV_ZEV_ERR("err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_BITRATE_REPORT):ret(%d)", ret);
    }
    {
        MmvListed listed(pstMmv);
        pstMmv->pfnSessionCallBack = nullptr;
    }
    // Streams whose decoder was never started outlive a stream close; none may outlive the
    // record that its encoder's packet callback points into.
    MmvReleaseAllDownStreams(pstMmv);
    if (pstMmv->bVideoQueueOwner != 0) {
        pstMmv->bVideoQueueOwner = 0;
        VideoQueueThreadStop();
    }
    OSAK_RelTimerHandle hTmmbrTimer = nullptr;
    {
        // Unlinked under the lock the queue's deal function and the TMMBR time-out hold: a
        // command or time-out for this channel either ran before or finds it gone. Up streams
        // that the posted empty table did not reach (the queue stopped first, or refused it) go
        // here, so no encoder outlives the channel.
        MmvLockHeld held(g_hSvcHanderLock);
        MmvRemoveAllUpStreams(pstMmv);
        hTmmbrTimer = MmvDetachTmmbrTimer(pstMmv);
        MmvListUnlink(pstMmv);
    }
    // Out of the wheel before the record goes.
    MmvDisposeTmmbrTimer(hTmmbrTimer);
    // Encoder RTCP queued after the RTCP send thread ended.
    MmvFreePendingRtcp(pstMmv);
    MmvDownStreamLockDestroy(pstMmv);
    OSAK_MemFreeD(pstMmv, __LINE__, __FILE__);
    MMV_LOG_INFO("RETURN");
    return 0;
}

}  // extern "C"
