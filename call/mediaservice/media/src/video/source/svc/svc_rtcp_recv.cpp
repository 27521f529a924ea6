// RTCP received on the video RTCP socket of a stream. A compound is unprotected when SRTP is on
// for receiving, split into one compound per SSRC and handed to the decoder of the stream of that
// SSRC: the RTCP decoder of an up stream (reports and feedback about what we send) or the
// decoder of a down stream (the far end's reports about its own stream). A sender report also
// reaches every started down-stream decoder whole. TMMBR items are answered with a TMMBN and
// raised to the session as event 31; TMMBN items end the wait for the answer to our own TMMBR.
//
// The far end sends its retransmission requests in clear even when SRTP is on. Such a datagram
// skips authentication, so only the request itself is taken from it (first byte 1, "ARQ", its own
// length) and routed by the SSRC it names; nothing else of the datagram is looked at.
//
// The up-stream table is read under g_hSvcHanderLock and the down-stream table under its own
// lock as well (the locks their entries are released under), for as long as an entry's decoder
// handle is used. The event is raised with no lock held.

#include <cstring>

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_byte_order.h"
#include "svc_rtcp.h"

namespace {

constexpr uint32_t kNotStartLineEvery = 200;
constexpr uint32_t kRecvLineEvery = 800;
constexpr uint32_t kDiscardLineEvery = 200;
constexpr uint32_t kMinTmmbrBandwidth = 63;
constexpr uint32_t kArqSsrcAt = 40;     // bytes 40..43 of a retransmission request
constexpr uint32_t kArqMinLength = 44;  // up to and including that SSRC
constexpr uint8_t kRtcpTypeSr = 200;

bool IsArq(const uint8_t *pucBuf, uint32_t uiLen)
{
    return uiLen >= 4 && memcmp(pucBuf + 1, "ARQ", 3) == 0;
}

void InputRtcp(ZEV_V_HANDLE hDecoder, const uint8_t *pucPkt, uint32_t uiLen)
{
    const int32_t ret = ZEV_V_Decoder_InputPacket(hDecoder, pucPkt, uiLen, 1);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_InputPacket error(ret:%d) for rtcp", ret);
    }
}

// Hands one per-SSRC compound to a stream decoder, or counts it when that decoder is not started.
// Under g_hSvcHanderLock.
void Deliver(ZEV_V_HANDLE hDecoder, uint32_t bStarted, uint32_t *puiRecv, uint32_t *puiNotStart,
             uint32_t uiIndex, uint32_t uiSsrc, const uint8_t *pucPkt, uint32_t uiLen)
{
    if (bStarted == 0 || hDecoder == nullptr) {
        const uint32_t old = (*puiNotStart)++;
        if (old % kNotStartLineEvery == 0) {
            MMV_LOG_ERR("ssrc(%u), svcIndex(%u) len(%u), count:(%u), not start", uiSsrc, uiIndex,
                        uiLen, old);
        }
        return;
    }
    const uint32_t old = (*puiRecv)++;
    if (old % kRecvLineEvery == 0) {
        MMV_LOG_INFO("svc_rtcp_decode input packet, index:%u, ssrc:%u, count:%u", uiIndex, uiSsrc,
                     old);
    }
    InputRtcp(hDecoder, pucPkt, uiLen);
}

// Routes one per-SSRC compound to the stream of its SSRC: an up stream first, then a down
// stream; a compound of no stream is discarded. Under g_hSvcHanderLock.
void Route(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc, const uint8_t *pucPkt, uint32_t uiLen)
{
    uint32_t index = 0;
    if (VideoFindUpStreamBySsrc(pstMmv, uiSsrc, &index) == 0) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[index];
        Deliver(up.hDecChannel, up.bDecStart, &up.uiRtcpRecvCount, &up.uiRtcpNotStartCount, index,
                uiSsrc, pucPkt, uiLen);
        return;
    }
    {
        MmvDownStreamLocked locked(pstMmv);
        const uint32_t i = MmvDownStreamFind(pstMmv, uiSsrc);
        if (i < MMV_SVC_DOWN_STREAM_NUM) {
            tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[i];
            Deliver(down.hDecChannel, down.bDecStart, &down.uiRtcpRecvCount,
                    &down.uiRtcpNotStartCount, i, uiSsrc, pucPkt, uiLen);
            return;
        }
    }
    const uint32_t old = pstMmv->uiRtcpDiscardCount++;
    if (old % kDiscardLineEvery == 0) {
        MMV_LOG_ERR("DownStream ssrc(%u) not right, len(%u),count:(%u), discard ", uiSsrc, uiLen,
                    old);
    }
}

// A request in clear while SRTP is on: the request alone, when it is whole, to the stream it
// names.
void RouteClearArq(tagMMVINSTANCE *pstMmv, const uint8_t *pucBuf, uint32_t uiLen)
{
    const uint32_t arqLen = uiLen >= 6 ? nuv_get_be16(pucBuf + 4) : 0;
    if (pucBuf[0] != 1 || arqLen < kArqMinLength || arqLen > uiLen) {
        MMV_LOG_ERR("arq in clear not whole, len(%u) buflen(%u), dropped", arqLen, uiLen);
        return;
    }
    MmvLockHeld held(g_hSvcHanderLock);
    Route(pstMmv, nuv_get_be32(pucBuf + kArqSsrcAt), pucBuf, arqLen);
}

// The far end's TMMBR: a TMMBN of the same pairs, then event 31 for the first usable pair.
void AnswerTmmbr(tagMMVINSTANCE *pstMmv, const _RTCP_FBTMMBR_INFO &stInfo)
{
    const uint32_t got =
        stInfo.ucTmmbrNum < RTCP_FB_TMMBR_MAX ? stInfo.ucTmmbrNum : RTCP_FB_TMMBR_MAX;
    const uint32_t answered = got < MMV_SVC_TMMBR_PAIR_NUM ? got : MMV_SVC_TMMBR_PAIR_NUM;
    tagMMVSVCTMMBRPAIR pairs[MMV_SVC_TMMBR_PAIR_NUM] = {};
    for (uint32_t i = 0; i < answered; i++) {
        pairs[i] = {stInfo.astTmmbr[i].uiSsrc, stInfo.astTmmbr[i].uiBitrate};
    }
    SVCSendTmmbnPacket(pstMmv, pairs, answered);

    const _RTCP_TMMBR_INFO *first = nullptr;
    for (uint32_t i = 0; i < got; i++) {
        const _RTCP_TMMBR_INFO &item = stInfo.astTmmbr[i];
        MMV_LOG_INFO("ssrc[%u]:TMMBR(%u)", item.uiSsrc, item.uiBitrate);
        if (first == nullptr && item.uiSsrc != 0 && item.uiBitrate != 0) {
            first = &item;
        }
    }
    if (first == nullptr) {
        return;
    }
    uint32_t bandwidth = 0;
    {
        MmvLockHeld held(g_hSvcModifyMmv);
        bandwidth = MmvTmmbrEventBandwidth(first->uiBitrate, pstMmv->uiArsMaxBitRate);
        MMV_LOG_INFO("MMV_RECV_SVC_TMMBR SvcRecvTmmbr(%u) ModifyArsMaxBR(%u) to TmmbrBandwidth(%u)",
                     first->uiBitrate, pstMmv->uiArsMaxBitRate, bandwidth);
    }
    MMV_PFN_CALLBACK pfnSession = nullptr;
    void *pvUser = nullptr;
    {
        MmvListed listed(pstMmv);
        if (listed.Get() != nullptr) {
            pfnSession = listed.Get()->pfnSessionCallBack;
            pvUser = listed.Get()->pSessionUserData;
        }
    }
    MmvRaise(pfnSession, pstMmv, MMV_RECV_SVC_TMMBR, pvUser, &bandwidth, sizeof(bandwidth));
}

// The far end's TMMBN answers our last TMMBR: no resend.
void TakeTmmbn(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    if (pstMmv->hTmmbrResendTimer == nullptr) {
        return;
    }
    pstMmv->bTmmbrWaitTmmbn = 0;
    OSAK_StopRelTimer_Safe(pstMmv->hTmmbrResendTimer, nullptr, nullptr);
    MMV_LOG_INFO("recv tmmbn, stop hTmmbrResendTimer!");
}

}  // namespace

uint32_t MmvTmmbrEventBandwidth(uint32_t uiRate, uint32_t uiArsMaxBitRate)
{
    if (uiRate <= uiArsMaxBitRate) {
        return kMinTmmbrBandwidth;
    }
    const uint32_t above = uiRate - uiArsMaxBitRate;
    return above > kMinTmmbrBandwidth ? above : kMinTmmbrBandwidth;
}

void VideoSvcDecoderRecvRtcpPacket(tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, uint32_t uiLen)
{
    if (pstMmv == nullptr || pucBuf == nullptr || uiLen == 0) {
        return;
    }
    if (uiLen > MMV_RTCP_RECV_MAX) {
        MMV_LOG_ERR("rtcpBufLen not right, rtcpBufLen:%u", uiLen);
        return;
    }
    if (MmvIsRtcpKeepAlive(pucBuf, uiLen)) {
        // The far end's stream waits for its media: nothing for SRTCP or the RTCP parser.
        return;
    }
    uint32_t len = uiLen;
    const uint32_t srtp = MmvFlagGet(&pstMmv->bSrtpRecvEnable);
    if (srtp == MMV_SRTP_PENDING) {
        // Opened with SRTP, its receive side not enabled yet: nothing is taken in clear.
        return;
    }
    if (srtp != MMV_SRTP_OFF) {
        if (IsArq(pucBuf, uiLen)) {
            RouteClearArq(pstMmv, pucBuf, uiLen);
            return;
        }
        int plain = static_cast<int>(uiLen);
        const int ret = ZEV_SrtpUnprotectRtcp(pucBuf, &plain);
        if (ret != 0) {
            MMV_LOG_ERR("ZEV_SrtpUnprotectRtcp fail, buflen:%u, ret:%u", uiLen,
                        static_cast<uint32_t>(ret));
            return;
        }
        if (plain <= 0 || static_cast<uint32_t>(plain) > MMV_RTCP_RECV_MAX) {
            MMV_LOG_ERR("rtcpBufLen not right, rtcpBufLen:%d", plain);
            return;
        }
        len = static_cast<uint32_t>(plain);
    }

    // About 30 KB: the receive thread's stack holds it.
    _RTCP_PACKET split[MMV_RTCP_SPLIT_MAX];
    _RTCP_FBTMMBR_INFO info;
    memset(&info, 0, sizeof(info));
    uint8_t count = 0;
    const int ret =
        ZEV_ParseRtcpToSingleStreamForKX47(pucBuf, len, split, &count, MMV_RTCP_SPLIT_MAX, &info);
    if (ret != 0) {
        MMV_LOG_ERR("err>ZEV_ParseRtcpToSingleStream error(ret:%d)", ret);
        return;
    }
    if (count > MMV_RTCP_SPLIT_MAX) {
        count = MMV_RTCP_SPLIT_MAX;
    }
    {
        MmvLockHeld held(g_hSvcHanderLock);
        if (len >= 2 && pucBuf[1] == kRtcpTypeSr) {
            MmvDownStreamLocked locked(pstMmv);
            for (const tagMMVDOWNSTREAM &down : pstMmv->astSvcDownStream) {
                if (down.hDecChannel != nullptr && down.bDecStart != 0) {
                    InputRtcp(down.hDecChannel, pucBuf, len);
                }
            }
        }
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t part =
                split[i].usLen < RTCP_PACKET_MAX ? split[i].usLen : RTCP_PACKET_MAX;
            if (part != 0) {
                Route(pstMmv, split[i].uiSsrc, split[i].aucData, part);
            }
        }
    }
    if (info.ucTmmbrNum != 0) {
        AnswerTmmbr(pstMmv, info);
    }
    if (info.ucTmmbnNum != 0) {
        TakeTmmbn(pstMmv);
    }
}
