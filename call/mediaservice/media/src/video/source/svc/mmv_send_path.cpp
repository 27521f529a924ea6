// The encoder packet send path. The engine hands every RTP and RTCP packet of an SVC encoder to
// VideoSvcEncoderSendProcAddMutex on one of its threads; the packet is stamped, protected and
// sent on the video RTP or RTCP socket, or, for RTCP carrying TMMBR or TMMBN, queued for the
// RTCP send thread to merge.
//
// The whole path runs under g_hSvcSendLock, so the instance's send counters, the SRTP send
// sessions and the timing count need no lock of their own. The instance of a packet is found in
// the instance list under the list's lock; it stays valid after the walk because an instance is
// freed only after its encoders are deleted, and a delete returns only once no callback of that
// encoder still runs. Up-stream SSRCs change on the command-queue worker meanwhile, so they are
// read atomically.
//
// With SRTP on for sending, a packet is never sent in clear: one that cannot be protected (no
// session, a libsrtp failure, no room for tag and MKI) is dropped and counted.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_mask_keyword.h"
#include "rtc_media_socket.h"
#include "svc_rtcp.h"

MmvSendDrops g_stSendDrops;

namespace {

constexpr uint32_t kRtpHeader = 12;
constexpr uint32_t kEcEvery = 100;
constexpr uint64_t kSlowSendMs = 200;
constexpr uint64_t kTimingLineEvery = 800;
constexpr uint32_t kCaptureLineEvery = 1500;
constexpr uint32_t kStreamLineEvery = 500;
constexpr uint32_t kFailLineEvery = 800;
constexpr uint32_t kKeyReqLineEvery = 50;
constexpr uint32_t kArqLength = 4;

// RTP packets sent since the last timing line, all instances together (under g_hSvcSendLock).
uint64_t g_ullRtpTimingCount = 0;

enum class StreamKind { kUp, kDown };

// The stream entry a user value names.
struct StreamOf {
    uintptr_t uiEntry;
    tagMMVINSTANCE *pstMmv;
    StreamKind enKind;
    uint32_t uiIndex;
};

bool MatchEntry(tagMMVINSTANCE *pstMmv, void *pvCtx)
{
    auto *s = static_cast<StreamOf *>(pvCtx);
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        if (reinterpret_cast<uintptr_t>(&pstMmv->astSvcUpStream[i]) == s->uiEntry) {
            *s = {s->uiEntry, pstMmv, StreamKind::kUp, i};
            return false;
        }
    }
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        if (reinterpret_cast<uintptr_t>(&pstMmv->astSvcDownStream[i]) == s->uiEntry) {
            *s = {s->uiEntry, pstMmv, StreamKind::kDown, i};
            return false;
        }
    }
    return true;
}

uint32_t Load(const uint32_t *puiWord)
{
    return __atomic_load_n(puiWord, __ATOMIC_ACQUIRE);
}

// The counters of an RTP packet that is not sent: it counts as a failed send.
void CountRtpFailure(tagMMVINSTANCE *pstMmv, int iRet)
{
    uint32_t old = pstMmv->uiRtpSendFailNum++;
    if (old % kFailLineEvery == 0) {
        MMV_TRACE_ERR("err>SendRtp  -- iRet:%d, sendto Num:%u", iRet, old);
    }
}

// Copies the packet into the buffer, with room behind it for what protection adds; false when
// it does not fit.
bool CopyWithRoom(uint8_t *pucBuffer, const uint8_t *pucPkt, uint32_t uiLen, bool bProtect)
{
    const uint32_t room = bProtect ? MMV_SEND_PROTECT_ROOM : 0;
    if (uiLen > MMV_SEND_BUFFER - room) {
        g_stSendDrops.uiNoRoom++;
        MMV_LOG_ERR("packet of %u bytes leaves no room to protect it, dropped", uiLen);
        return false;
    }
    memcpy(pucBuffer, pucPkt, uiLen);
    return true;
}

void SendRtp(tagMMVINSTANCE *pstMmv, uint32_t srtp, uint32_t uiUserIndex, const uint8_t *pucPkt,
             uint32_t uiLen, uint64_t ullStart)
{
    if (uiUserIndex >= MMV_MAX_SVC_UP_STREAM_NUM) {
        MMV_LOG_ERR("Bad upstream userid:%u !", uiUserIndex);
        return;
    }
    if (uiLen < kRtpHeader) {
        return;
    }
    const uint32_t ssrcWord = VideoGetSsrc(pucPkt, uiLen, 0);
    const uint32_t ssrc = MVntohl(ssrcWord);
    uint32_t index = 0;
    if (VideoFindUpStreamBySsrc(pstMmv, ssrc, &index) != 0) {
        return;  // no longer an up stream: neither sent nor counted
    }
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[index];
    const uint32_t extId = pstMmv->uiRtpHdrExtId;

    // The engine's packet is not ours to change: stamping and protection work on one copy.
    uint8_t buffer[MMV_SEND_BUFFER];
    const uint8_t *data = pucPkt;
    int len = static_cast<int>(uiLen);
    if (srtp != MMV_SRTP_OFF || extId != 0) {
        if (!CopyWithRoom(buffer, pucPkt, uiLen, srtp != MMV_SRTP_OFF)) {
            CountRtpFailure(pstMmv, -1);
            return;
        }
        data = buffer;
        ZEV_ProcessRtpHeader(buffer, uiLen, static_cast<int>(extId));
    }
    if (srtp != MMV_SRTP_OFF) {
        int ret = ZEV_SrtpProtectById(ZEV_SrtpGetSend(ssrc), buffer, &len);
        if (ret != 0) {
            MMV_LOG_ERR("ZEV_SrtpProtect fail, index:%u, result: %d!", index, ret);
            g_stSendDrops.uiRtpProtect++;
            CountRtpFailure(pstMmv, ret);
            return;
        }
        uint32_t roc = 0;
        ret = ZEV_GetSrtpStreamRoc(true, ssrc, &roc);
        if (ret != 0) {
            MMV_LOG_ERR("ZEV_GetSrtpStreamRoc fail, index:%u, ssrc:%u, result: %d!", index, ssrc,
                        ret);
        } else if (roc != up.uiSendRoc) {
            up.uiSendRoc = roc;
            MMV_TRACE_INFO("srtp send ssrc:%u, roc:%u", ssrc, roc);
        }
    }
    if (pstMmv->uiRtpSendNum % kEcEvery == 0) {
        VideoSendEcPacket(RTC_MEDIA_VIDEO_RTP, ssrcWord);
    }
    const int iRet = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, data, static_cast<size_t>(len));

    g_ullRtpTimingCount++;
    const uint64_t used = OSAK_GetSystemTime() - ullStart;
    if (used > kSlowSendMs) {
        MMV_TRACE_ERR(
            "PRINT_USETIME ERR  index(%d) ssrc(%d) count(%d) use (%llu) ms send (%d)Bytes", index,
            ssrc, up.uiSendCount, static_cast<unsigned long long>(used), len);
    } else if (g_ullRtpTimingCount >= kTimingLineEvery) {
        MMV_TRACE_INFO(
            "PRINT_USETIME INF index(%d) ssrc(%d) count(%d) use (%llu) ms send (%d)Bytes", index,
            ssrc, up.uiSendCount, static_cast<unsigned long long>(used), len);
        g_ullRtpTimingCount = 0;
    }
    const uint32_t sendNo = pstMmv->uiRtpSendNum++;
    if (sendNo % kCaptureLineEvery == 0) {
        MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
        MMV_LOG_INFO("index(%d) ssrc(%d) send no:%d,len:%d, iRet:%d ", index, ssrc, sendNo, len,
                     iRet);
    }
    const uint32_t streamNo = up.uiSendCount++;
    if (streamNo % kStreamLineEvery == 0) {
        MMV_TRACE_INFO("send index(%d) ssrc(%d) count(%d)", index, ssrc, streamNo);
    }
    if (iRet < 0) {
        CountRtpFailure(pstMmv, iRet);
    }
}

void SendRtcp(tagMMVINSTANCE *pstMmv, uint32_t srtp, StreamKind enKind, uint32_t uiUserIndex,
              const uint8_t *pucPkt, uint32_t uiLen)
{
    uint32_t keySsrc = 0;
    const uint32_t tmmb = CheckTmmbrPacket(pucPkt, uiLen, &keySsrc);
    if (uiUserIndex >= MMV_SVC_DOWN_STREAM_NUM) {
        MMV_LOG_ERR("Bad downstream userid:%u !", uiUserIndex);
        return;
    }
    if (tmmb != 0) {
        InsertRtcp(pstMmv, pucPkt, uiLen);
        return;
    }
    uint32_t bError = 0;
    CheckErrorPacket(pucPkt, uiLen, &bError);
    if (bError != 0) {
        return;
    }
    // The engine's retransmission request goes out as it is: its peers read it outside SRTCP.
    const bool arq = uiLen >= kArqLength && memcmp(pucPkt + 1, "ARQ", 3) == 0;
    uint8_t buffer[MMV_SEND_BUFFER];
    const uint8_t *data = pucPkt;
    int len = static_cast<int>(uiLen);
    if (!arq && srtp != MMV_SRTP_OFF) {
        if (!CopyWithRoom(buffer, pucPkt, uiLen, true)) {
            return;
        }
        if (ZEV_SrtpProtectRtcp(buffer, &len) != 0) {
            MMV_LOG_ERR("ZEV_SrtpProtectRtcp fail !");
            g_stSendDrops.uiRtcpProtect++;
            return;
        }
        data = buffer;
    }
    if (pstMmv->uiRtcpSendNum % kEcEvery == 0) {
        VideoSendEcPacket(RTC_MEDIA_VIDEO_RTCP, VideoGetSsrc(pucPkt, uiLen, 1));
    }
    const int iRet = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, data, static_cast<size_t>(len));
    if (iRet < 0) {
        MMV_LOG_ERR("err>SendRtcp  -- iRet:%d, sendto", iRet);
    } else if (keySsrc != 0 && enKind == StreamKind::kDown) {
        tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[uiUserIndex];
        const uint32_t downSsrc = Load(&down.uiSsrc);
        if (keySsrc == downSsrc) {
            const uint32_t no = ++down.uiKeyReqSendNum;
            if (no % kKeyReqLineEvery == 0) {
                MMV_TRACE_INFO(
                    "send RTCP I Key request packet(svcindex:%u,ssrc:%u,no:%d,len:%d,"
                    "iRet:%d)",
                    uiUserIndex, downSsrc, no, len, iRet);
            }
        }
    }
    pstMmv->uiRtcpSendNum++;
}

}  // namespace

void VideoSvcEncoderSendProc(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt, uint32_t uiLen)
{
    StreamOf s = {static_cast<uintptr_t>(ullUser), nullptr, StreamKind::kUp, 0};
    MmvListWalk(MatchEntry, &s);
    if (s.pstMmv == nullptr || pucPkt == nullptr) {
        MMV_LOG_ERR("err>Svc pstMmv(%p),pucPktBuf(%p) is null, iStreamIndex(%d)",
                    static_cast<void *>(s.pstMmv), static_cast<const void *>(pucPkt),
                    s.pstMmv == nullptr ? -1 : static_cast<int>(s.uiIndex));
        return;
    }
    // A closed stream sends nothing: its up streams' encoders run until the command-queue worker
    // removes them, and the host switches SRTP off right behind the close. The SRTP switch is
    // read first: a packet that then finds the stream open came before the close, so SRTP was
    // either still on (the packet is protected, or dropped once the sessions are gone) or
    // switched off by the host mid-call.
    const uint32_t srtp = MmvFlagGet(&s.pstMmv->bSrtpSendEnable);
    if (MmvFlagGet(&s.pstMmv->bStreamClosed) != 0) {
        g_stSendDrops.uiClosed++;
        return;
    }
    if (iIsRtcp == 0) {
        // Only the RTP send is timed.
        SendRtp(s.pstMmv, srtp, s.uiIndex, pucPkt, uiLen, OSAK_GetSystemTime());
    } else {
        SendRtcp(s.pstMmv, srtp, s.enKind, s.uiIndex, pucPkt, uiLen);
    }
}

int VideoSvcEncoderSendProcAddMutex(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt,
                                    uint32_t uiLen)
{
    MmvLockHeld held(g_hSvcSendLock);
    VideoSvcEncoderSendProc(ullUser, iIsRtcp, pucPkt, uiLen);
    return 0;
}
