// TMMBR requests about the down streams and TMMBN answers to the far end's requests: one RTCP
// compound each (receiver report, SDES, then the feedback), protected when SRTP is on for
// sending and sent on the video RTCP socket. A TMMBR posted by the host waits 500 ms on the
// instance's resend timer for the TMMBN that acknowledges it and is sent once more when none came.
//
// The last table sent, the timer handle and the wait flag change only under g_hSvcHanderLock,
// held by the command-queue worker for its commands and taken by the stream close. The timer
// callback takes no lock and reads nothing of the instance: the timer thread runs it while
// holding the timer service's own locks, which the worker takes under g_hSvcHanderLock to start
// and stop the timer, so the callback only posts the resend to the worker. A resend posted
// before its timer was stopped or freed finds the wait flag down or the handle cleared and does
// nothing; one whose channel was closed meanwhile is refused by the worker.

// With SRTP on for sending, feedback is never sent in clear: a compound that cannot be
// protected is dropped and counted, like the encoders' RTCP.

#include <cstring>

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "rtc_media_socket.h"

namespace {

// Down-stream slots whose periodic RTCP follows the table.
constexpr uint32_t kRtcpSwitchSlots = 4;

// Receiver report, SDES and the feedback's fixed part, then 8 bytes per item.
constexpr uint32_t kCompoundMax = 8 + 16 + 12 + 8 * MMV_SVC_TMMBR_PAIR_NUM;

enum class Feedback { kTmmbr, kTmmbn };

uint32_t PairCount(uint32_t uiNum)
{
    return uiNum < MMV_SVC_TMMBR_PAIR_NUM ? uiNum : MMV_SVC_TMMBR_PAIR_NUM;
}

// The pairs with a non-zero SSRC, in order; gives their count.
uint32_t GatherItems(const tagMMVSVCTMMBRPAIR *pstPairs, uint32_t uiCount,
                     _RTCP_TMMBR_INFO *pstItems)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < uiCount; i++) {
        if (pstPairs[i].uiSsrc != 0) {
            pstItems[n].uiSsrc = pstPairs[i].uiSsrc;
            pstItems[n].uiBitrate = pstPairs[i].uiBitRate;
            n++;
        }
    }
    return n;
}

// Composes, protects and sends one compound: true when it went out.
bool SendFeedback(tagMMVINSTANCE *pstMmv, Feedback enKind, const _RTCP_TMMBR_INFO *pstItems,
                  uint32_t uiCount)
{
    uint8_t buffer[kCompoundMax + MMV_SEND_PROTECT_ROOM];
    uint32_t len = 0;
    const uint32_t sender = MmvMainUpStreamSsrc(pstMmv);
    const auto count = static_cast<uint8_t>(uiCount);
    const int composed = enKind == Feedback::kTmmbr
                             ? ZEV_ComposeTMMBRStream(sender, pstItems, count, buffer, &len)
                             : ZEV_ComposeTMMBNStream(sender, pstItems, count, buffer, &len);
    if (composed != 0 || len == 0 || len > kCompoundMax) {
        MMV_LOG_ERR("err>compose feedback(%u items) ret(%d)", uiCount, composed);
        return false;
    }
    int sendLen = static_cast<int>(len);
    if (MmvFlagGet(&pstMmv->bSrtpSendEnable) != MMV_SRTP_OFF) {
        const int ret = ZEV_SrtpProtectRtcp(buffer, &sendLen);
        if (ret != 0) {
            MMV_LOG_ERR("ZEV_SrtpProtectRtcp fail, iResult:%d !", ret);
            g_stSendDrops.uiRtcpProtect++;
            return false;
        }
    }
    const int iRet = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, buffer, static_cast<size_t>(sendLen));
    if (iRet < 0) {
        MMV_LOG_ERR("err>SendRtcp  -- iRet:%d, sendto", iRet);
        return false;
    }
    return true;
}

// The periodic RTCP of a down stream stops while the far end is asked for a non-zero rate and
// runs while it is asked for none: changed only when a rate moves between zero and non-zero
// against the last table sent, or for an SSRC that table did not hold.
void SVCAdjustRtcpSendStragy(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRTABLE *pstTable)
{
    const tagMMVSVCTMMBRTABLE &last = pstMmv->stTmmbrTable;
    const uint32_t lastNum = PairCount(last.uiNum);
    for (uint32_t i = 0; i < PairCount(pstTable->uiNum); i++) {
        const tagMMVSVCTMMBRPAIR &pair = pstTable->astPair[i];
        bool act = true;
        for (uint32_t k = 0; k < lastNum; k++) {
            if (last.astPair[k].uiSsrc == pair.uiSsrc) {
                act = (last.astPair[k].uiBitRate == 0) != (pair.uiBitRate == 0);
                break;
            }
        }
        if (!act) {
            continue;
        }
        const uint32_t stop = pair.uiBitRate != 0 ? 1 : 0;
        MmvDownStreamLocked locked(pstMmv);
        for (uint32_t d = 0; d < kRtcpSwitchSlots; d++) {
            const tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[d];
            if (down.uiSsrc != pair.uiSsrc || pair.uiSsrc == 0) {
                continue;
            }
            const int32_t ret = ZEV_V_Encoder_SetHighExtAttribute(
                down.hEncChannel, ZEV_V_ENCODER_STOP_SEND_RTCP, &stop, sizeof(stop));
            if (ret != ZEV_V_OK) {
                MMV_ZEV_ERR(
                    "err>ZEV_V_Encoder_SetHighExtAttribute(ZEV_V_ENCODER_STOP_SEND_RTCP):ret(%d)",
                    ret);
            }
            MMV_LOG_INFO("set:ssrc[%u],handle[%p],bStopSendRtcp[%d]", pair.uiSsrc, down.hEncChannel,
                         stop);
            break;
        }
    }
}

// (Re)arms the resend timer for one wait.
void SVCWaitForTmmbn(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hTmmbrResendTimer == nullptr) {
        pstMmv->hTmmbrResendTimer =
            OSAK_CreateRelTimerM(SVCWatiForTmmbnTimeout, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
        if (pstMmv->hTmmbrResendTimer == nullptr) {
            MMV_LOG_ERR("Fail to create reltimer!");
            return;
        }
        MMV_LOG_INFO("create reltimer for resending tmmbr!");
    } else {
        OSAK_StopRelTimer_Safe(pstMmv->hTmmbrResendTimer, nullptr, nullptr);
        MMV_LOG_INFO("stop reltimer for resending tmmbr!");
    }
    if (OSAK_StartRelTimer(pstMmv->hTmmbrResendTimer, MMV_TMMBN_WAIT_MS, pstMmv) != 0) {
        MMV_LOG_ERR("start timer error!");
        MmvFreeTmmbrTimer(pstMmv);
        return;
    }
    pstMmv->bTmmbrWaitTmmbn = 1;
    MMV_LOG_INFO("start timer for resend tmmbr!");
}

}  // namespace

void SVCSendTmmbrPacket(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRTABLE *pstTable, uint32_t bWait)
{
    _RTCP_TMMBR_INFO items[MMV_SVC_TMMBR_PAIR_NUM] = {};
    if (pstMmv == nullptr || pstTable == nullptr) {
        return;
    }
    MmvLockHeld held(g_hSvcHanderLock);
    if (pstTable->uiNum == 0) {
        MMV_TRACE_ERR("uiTableNum is 0");
        return;
    }
    const uint32_t pairs = PairCount(pstTable->uiNum);
    for (uint32_t i = 0; i < pairs; i++) {
        MMV_TRACE_INFO("send tmmbr:ssrc(%u), tmmbr(%u)", pstTable->astPair[i].uiSsrc,
                       pstTable->astPair[i].uiBitRate);
    }
    if (pstMmv->stTmmbrTable.uiNum != 0) {
        SVCAdjustRtcpSendStragy(pstMmv, pstTable);
    }
    // The resend passes the stored table itself.
    if (pstTable != &pstMmv->stTmmbrTable) {
        memcpy(&pstMmv->stTmmbrTable, pstTable, sizeof(*pstTable));
    }
    const uint32_t n = GatherItems(pstTable->astPair, pairs, items);
    if (n == 0) {
        MMV_TRACE_ERR("uiTmmbrCount is 0");
        return;
    }
    if (!SendFeedback(pstMmv, Feedback::kTmmbr, items, n)) {
        return;
    }
    MMV_LOG_INFO("send tmmbr success!");
    if (bWait != 0) {
        SVCWaitForTmmbn(pstMmv);
    }
}

void SVCWatiForTmmbnTimeout(void *pvMmv)
{
    // The worker refuses a message without payload; this one carries nothing else.
    void *payload = OSAK_MemMallocD(sizeof(uint32_t), __LINE__, __FILE__);
    if (payload == nullptr) {
        MMV_LOG_ERR("err>OSAK_MemMalloc error");
        return;
    }
    tagVIDEOQUEUEMSG msg;
    msg.uiMsgType = VIDEO_QUEUE_MSG_SVC_TMMBR_RESEND;
    msg.hMMV = pvMmv;
    msg.pParam = payload;
    if (VideoQueueSendMsgToDeal(&msg, sizeof(msg)) != 0) {
        MMV_LOG_ERR("tmmbr resend not posted");
    }
}

void SVCResendTmmbr(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    if (pstMmv->hTmmbrResendTimer == nullptr || pstMmv->bTmmbrWaitTmmbn == 0) {
        return;  // stopped, freed or answered after the timer fired
    }
    pstMmv->bTmmbrWaitTmmbn = 0;
    SVCSendTmmbrPacket(pstMmv, &pstMmv->stTmmbrTable, 0);
    MMV_LOG_INFO("resend tmmbr ok!");
}

void SVCSendTmmbnPacket(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRPAIR *pstPairs,
                        uint32_t uiCount)
{
    _RTCP_TMMBR_INFO items[MMV_SVC_TMMBR_PAIR_NUM] = {};
    if (pstMmv == nullptr || (pstPairs == nullptr && uiCount != 0)) {
        return;
    }
    const uint32_t pairs = PairCount(uiCount);
    for (uint32_t i = 0; i < pairs; i++) {
        MMV_TRACE_INFO("send tmmbn:ssrc(%u), tmmbn(%u)", pstPairs[i].uiSsrc, pstPairs[i].uiBitRate);
    }
    const uint32_t n = GatherItems(pstPairs, pairs, items);
    if (n == 0) {
        MMV_TRACE_ERR("uiTmmbnCount is 0");
        return;
    }
    if (SendFeedback(pstMmv, Feedback::kTmmbn, items, n)) {
        MMV_LOG_INFO("send tmmbn success!");
    }
}

void MmvFreeTmmbrTimer(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    pstMmv->bTmmbrWaitTmmbn = 0;
    if (pstMmv->hTmmbrResendTimer == nullptr) {
        return;
    }
    OSAK_FreeRelTimer(pstMmv->hTmmbrResendTimer);
    pstMmv->hTmmbrResendTimer = nullptr;
    MMV_LOG_INFO("stop tmmbr resend timer");
}
