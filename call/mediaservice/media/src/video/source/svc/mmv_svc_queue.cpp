// The deal function of the command queue: one SVC command at a time on the queue's worker, under
// g_hSvcHanderLock. A channel is unlinked from the instance list under the same lock, so a
// command whose channel is still listed here cannot see it freed while it runs.

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"

void VideoQueueDeal(tagVIDEOQUEUEMSG *pstMsg)
{
    MmvLockHeld held(g_hSvcHanderLock);
    if (pstMsg == nullptr || pstMsg->pParam == nullptr) {
        MMV_LOG_ERR("pMsg->pParam is null");
        return;
    }
    if (pstMsg->hMMV == nullptr || CheckInstance(pstMsg->hMMV) == 0) {
        // Posted for a channel that was closed meanwhile: only the payload is left to release.
        MMV_LOG_ERR("pMsg->hMMV is null");
        OSAK_MemFreeSetNullD(&pstMsg->pParam, __LINE__, __FILE__);
        return;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pstMsg->hMMV);
    switch (pstMsg->uiMsgType) {
    case VIDEO_QUEUE_MSG_SVC_UP_STREAM:
        SVCUpdateUpStream(pstMmv, static_cast<tagMMVSVCRESOLUTIONTABLE *>(pstMsg->pParam));
        break;
    case VIDEO_QUEUE_MSG_SVC_BITRATE:
        SVCSetUpStreamTmmbr(pstMmv, static_cast<const tagMMVSVCTMMBRTABLE *>(pstMsg->pParam));
        break;
    case VIDEO_QUEUE_MSG_SVC_DOWN_TMMBR:
        SVCSendTmmbrPacket(pstMmv, static_cast<const tagMMVSVCTMMBRTABLE *>(pstMsg->pParam), 1);
        break;
    default:
        break;
    }
    OSAK_MemFreeSetNullD(&pstMsg->pParam, __LINE__, __FILE__);
}
