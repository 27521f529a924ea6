// The encoders' TMMBR- and TMMBN-bearing RTCP of a stream, merged before it is sent. The encoder
// packet callback queues a copy of each such compound on the instance it belongs to; the
// instance's RTCP send thread takes the whole queue about every 1.2 s and merges it, 20 records
// at a time, into compounds of one report, one SDES and every track's feedback. A compound goes
// out only when its list of {sender SSRC, maximum total bit rate} changed since the last one of
// its round, under the instance's own SRTP setting; one that cannot be protected is dropped and
// counted, never sent in clear.

#include <cstring>

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "rtc_media_socket.h"
#include "svc_rtcp.h"

namespace {

constexpr int kRtcpPassMs = 20;
constexpr uint32_t kRtcpMergePasses = 60;  // about 1.2 s

using TmmbrList = std::array<_RTCP_TMMBR_INFO, RTCP_TMMBR_TABLE>;

bool SameList(const TmmbrList &a, const TmmbrList &b)
{
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].uiSsrc != b[i].uiSsrc || a[i].uiBitrate != b[i].uiBitrate) {
            return false;
        }
    }
    return true;
}

// Merges one round of records and sends the compound when its list changed: 1 when sent.
uint32_t MergeRound(tagMMVINSTANCE *pstMmv, const _RTCP_PACKET *pstRecords, uint32_t uiCount,
                    TmmbrList *pstPrev)
{
    TmmbrList current = *pstPrev;
    // The merge may append its NACK block beyond the limit, within a record's 1500 bytes.
    uint8_t out[RTCP_PACKET_MAX + MMV_SEND_PROTECT_ROOM] = {};
    uint32_t outLen = 0;
    ZEV_ComposeOneTrackRtcp(pstRecords, static_cast<uint8_t>(uiCount), out, &outLen,
                            MMV_RTCP_MERGE_MAX, current.data());
    if (outLen == 0 || outLen > RTCP_PACKET_MAX) {
        MMV_LOG_ERR("err>ZEV_ComposeOneTrackRtcp fail");
        return 0;
    }
    if (SameList(current, *pstPrev)) {
        return 0;
    }
    for (uint32_t i = 0; i < RTCP_TMMBR_TABLE; i++) {
        if (current[i].uiSsrc != 0) {
            MMV_LOG_INFO("tmmbr-change: index[%u], sendSsrc[%u,%u], maxTotalBitrate[%u,%u]", i,
                         (*pstPrev)[i].uiSsrc, current[i].uiSsrc, (*pstPrev)[i].uiBitrate,
                         current[i].uiBitrate);
        }
    }
    int len = static_cast<int>(outLen);
    if (!MmvProtectServiceRtcp(pstMmv, out, &len)) {
        return 0;  // not kept as sent: the change goes out with a later merge
    }
    *pstPrev = current;
    const int iRet = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, out, static_cast<size_t>(len));
    if (iRet < 0) {
        MMV_LOG_ERR("err>SendRtcp  -- iRet:%d, sendto", iRet);
    }
    return 1;
}

}  // namespace

void InsertRtcp(tagMMVINSTANCE *pstMmv, const uint8_t *pucPkt, uint32_t uiLen)
{
    if (uiLen > RTCP_PACKET_MAX) {
        // Cut, the compound would be malformed; the engine sends the request again.
        g_stSendDrops.uiRtcpTooLong++;
        MMV_LOG_ERR("rtcp of %u bytes is over %u, dropped", uiLen, RTCP_PACKET_MAX);
        return;
    }
    auto *cell = static_cast<tagMMVRTCPCELL *>(
        OSAK_MemMallocS(sizeof(tagMMVRTCPCELL), 0, __LINE__, __FILE__));
    if (cell == nullptr) {
        MMV_LOG_ERR("err>OSAK_MemMalloc(MMV)");
        return;
    }
    cell->stRecord.usLen = static_cast<uint16_t>(uiLen);
    memcpy(cell->stRecord.aucData, pucPkt, uiLen);
    cell->pstNext = __atomic_load_n(&pstMmv->pstPendingRtcp, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&pstMmv->pstPendingRtcp, &cell->pstNext, cell, true,
                                        __ATOMIC_RELEASE, __ATOMIC_RELAXED)) {
    }
}

tagMMVRTCPCELL *MmvTakePendingRtcp(tagMMVINSTANCE *pstMmv)
{
    tagMMVRTCPCELL *newest =
        __atomic_exchange_n(&pstMmv->pstPendingRtcp, nullptr, __ATOMIC_ACQUIRE);
    tagMMVRTCPCELL *oldest = nullptr;
    while (newest != nullptr) {
        tagMMVRTCPCELL *next = newest->pstNext;
        newest->pstNext = oldest;
        oldest = newest;
        newest = next;
    }
    return oldest;
}

void MmvFreeRtcpCells(tagMMVRTCPCELL *pstCells)
{
    while (pstCells != nullptr) {
        tagMMVRTCPCELL *next = pstCells->pstNext;
        OSAK_MemFreeD(pstCells, __LINE__, __FILE__);
        pstCells = next;
    }
}

void MmvFreePendingRtcp(tagMMVINSTANCE *pstMmv)
{
    MmvFreeRtcpCells(MmvTakePendingRtcp(pstMmv));
}

uint32_t HandlePktDataComposeRtcp(tagMMVINSTANCE *pstMmv, MmvRtcpMerge *pstMerge)
{
    tagMMVRTCPCELL *cells = MmvTakePendingRtcp(pstMmv);
    uint32_t sent = 0;
    // About 30 KB: the RTCP send thread's stack holds it.
    _RTCP_PACKET round[MMV_RTCP_MERGE_ROUND];
    for (size_t r = 0; cells != nullptr; r++) {
        uint32_t n = 0;
        while (cells != nullptr && n < MMV_RTCP_MERGE_ROUND) {
            tagMMVRTCPCELL *next = cells->pstNext;
            round[n++] = cells->stRecord;
            OSAK_MemFreeD(cells, __LINE__, __FILE__);
            cells = next;
        }
        if (pstMerge->vecPrev.size() <= r) {
            pstMerge->vecPrev.emplace_back();
            pstMerge->vecPrev.back().fill({0, 0});
        }
        sent += MergeRound(pstMmv, round, n, &pstMerge->vecPrev[r]);
    }
    return sent;
}

void *SvcRtcpSendThreadProcess(void *pvMmv)
{
    OSAK_PthreadSetName("SvcRtcpSendThreadProcess");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>input is null");
        return nullptr;
    }
    MMV_LOG_INFO("SvcRtcpSendThreadProcess enter!pstMmv(%p) hSvcRtcpSendThread(%p)", pvMmv,
                 reinterpret_cast<void *>(static_cast<uintptr_t>(OSAK_PthreadSelf())));
    MmvRtcpMerge merge;
    uint32_t pass = 0;
    while (MmvFlagGet(&pstMmv->bSvcRtcpSendThreadExit) == 0) {
        if (pass != kRtcpMergePasses) {
            pass++;
        } else {
            HandlePktDataComposeRtcp(pstMmv, &merge);
            pass = 1;
        }
        OSAK_SleepMs(kRtcpPassMs);
    }
    MmvFreePendingRtcp(pstMmv);
    MMV_LOG_INFO("SvcRtcpSendThreadProcess leave");
    MmvPostThreadExit(pstMmv->hSvcRtcpSendThreadSem);
    return nullptr;
}
