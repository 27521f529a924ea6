// TMMBR requests about the down streams and TMMBN answers to the far end's requests: one RTCP
// compound each (receiver report, SDES, then the feedback), protected when SRTP is on for
// sending and sent on the video RTCP socket. A TMMBR posted by the host waits 500 ms on the
// instance's resend timer for the TMMBN that acknowledges it and is sent once more when none came.
//
// The last table sent, the timer handle and the wait flag change only under g_hSvcHanderLock,
// held by the command-queue worker for its commands, by the receive thread when a TMMBN ends the
// wait and by the time-out itself. The timer thread runs the time-out holding none of the
// locks that starting or stopping a timer takes, so it may wait for g_hSvcHanderLock; in turn
// nobody waits for the timer thread while holding that lock. A time-out that finds the wait
// ended (a TMMBN came first, or the timer was stopped) does nothing, and one for a channel that
// is no longer listed touches nothing of it.
//
// The timer is freed only once it is out of the timer wheel: the stop's completion callback is
// waited for (bounded), without g_hSvcHanderLock, so no time-out can run on a freed instance.

// With SRTP on for sending, feedback is never sent in clear: a compound that cannot be
// protected is dropped and counted, like the encoders' RTCP.

#include <atomic>
#include <cstring>
#include <new>

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "rtc_media_socket.h"

namespace {

// How long a close waits for the timer thread to take the stopped timer out of its wheel.
constexpr uint32_t kTimerStopWaitMs = 1000;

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

// Composes, protects and sends one compound: true when it went out. Under g_hSvcHanderLock; a
// closed stream sends none.
bool SendFeedback(tagMMVINSTANCE *pstMmv, Feedback enKind, const _RTCP_TMMBR_INFO *pstItems,
                  uint32_t uiCount)
{
    if (MmvFlagGet(&pstMmv->bStreamClosed) != 0) {
        MMV_LOG_INFO("stream closed, %s not sent", enKind == Feedback::kTmmbr ? "tmmbr" : "tmmbn");
        return false;
    }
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
    if (!MmvProtectServiceRtcp(pstMmv, buffer, &sendLen)) {
        return false;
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
        for (uint32_t d = 0; d < MMV_SVC_DOWN_STREAM_NUM; d++) {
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
        // Not armed: nothing of it can fire, so it is freed at once.
        MMV_LOG_ERR("start timer error!");
        OSAK_FreeRelTimer(pstMmv->hTmmbrResendTimer);
        pstMmv->hTmmbrResendTimer = nullptr;
        pstMmv->bTmmbrWaitTmmbn = 0;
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
    MmvLockHeld held(g_hSvcHanderLock);
    if (pvMmv == nullptr || CheckInstance(pvMmv) == 0) {
        return;  // the channel was closed while the time-out waited for the lock
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv->hTmmbrResendTimer == nullptr || pstMmv->bTmmbrWaitTmmbn == 0) {
        return;  // answered or stopped after the timer fired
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
    // The sender SSRC is read from the up streams the worker changes under this lock.
    MmvLockHeld held(g_hSvcHanderLock);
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

namespace {

// Completion of a safe stop, shared by the waiter and the timer thread: whichever lets go last
// frees it, so a waiter that gave up leaves the timer thread nothing freed to post to.
struct TimerStopDone {
    OSAK_S_Sem stSem;
    std::atomic<int> iRefs{2};
};

void ReleaseStopDone(TimerStopDone *pstDone)
{
    if (pstDone->iRefs.fetch_sub(1) == 1) {
        OSAK_SemDestroy(&pstDone->stSem);
        delete pstDone;
    }
}

void OnTimerStopped(void *pvDone)
{
    auto *done = static_cast<TimerStopDone *>(pvDone);
    OSAK_SemPost(&done->stSem);
    ReleaseStopDone(done);
}

// Never registered: deregistering it only waits for the timer thread's hook lock.
void NoTickHook(int64_t) {}

// Returns once the timer thread has ended its pass in progress. That thread runs the stop
// completions and the expiries inside its tick hooks, under the lock a deregistration takes:
// a completion that has posted its semaphore has then also returned, and the timer thread runs
// none of this library's code, which the service stop unloads after the last close.
void AwaitTimerPass()
{
    (void)petimer_deregister_tickhook(NoTickHook);
}

}  // namespace

OSAK_RelTimerHandle MmvDetachTmmbrTimer(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    pstMmv->bTmmbrWaitTmmbn = 0;
    OSAK_RelTimerHandle hTimer = pstMmv->hTmmbrResendTimer;
    pstMmv->hTmmbrResendTimer = nullptr;
    return hTimer;
}

void MmvDisposeTmmbrTimer(OSAK_RelTimerHandle hTimer)
{
    if (hTimer == nullptr) {
        return;
    }
    auto *done = new (std::nothrow) TimerStopDone;
    if (done != nullptr && OSAK_SemInit(&done->stSem, 0, 0) != 0) {
        delete done;
        done = nullptr;
    }
    if (done != nullptr) {
        if (OSAK_StopRelTimer_Safe(hTimer, OnTimerStopped, done) == 0) {
            if (OSAK_SemWaitTimeOut(&done->stSem, kTimerStopWaitMs) != 0) {
                MMV_LOG_ERR("tmmbr resend timer not stopped within %u ms", kTimerStopWaitMs);
            } else {
                AwaitTimerPass();  // out of OnTimerStopped too
            }
            ReleaseStopDone(done);
        } else {
            // Refused (the timer service is stopping): no completion will come.
            OSAK_SemDestroy(&done->stSem);
            delete done;
        }
    }
    OSAK_FreeRelTimer(hTimer);
    MMV_LOG_INFO("stop tmmbr resend timer");
}

bool MmvProtectServiceRtcp(const tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, int *piLen)
{
    if (MmvFlagGet(&pstMmv->bSrtpSendEnable) == MMV_SRTP_OFF) {
        return true;
    }
    const int ret = ZEV_SrtpProtectRtcp(pucBuf, piLen);
    if (ret != 0) {
        MMV_LOG_ERR("ZEV_SrtpProtectRtcp fail, iResult:%d !", ret);
        g_stSendDrops.uiRtcpProtect++;
        return false;
    }
    return true;
}

void MmvFreeTmmbrTimer(tagMMVINSTANCE *pstMmv)
{
    MmvDisposeTmmbrTimer(MmvDetachTmmbrTimer(pstMmv));
}
