// The receive thread of a stream: waits on the video RTP and RTCP sockets, takes only what the
// configured remote address sends, routes each RTP packet by its SSRC to the decoder of its
// down stream and hands each RTCP compound from the far end's RTCP port to the RTCP receive.

#include <arpa/inet.h>

#include <atomic>
#include <cstring>

#include "mmv_capture.h"
#include "mmv_downstream.h"
#include "mmv_service.h"
#include "mmv_settings.h"
#include "mmv_stream.h"
#include "nuv_byte_order.h"
#include "rtc_media_socket.h"
#include "svc_rtcp.h"

namespace {

constexpr uint32_t kRecvBufferSize = 1500;
constexpr int kRecvPauseMs = 5;  // after a socket error, and while the local address changes
constexpr long kSelectTimeoutUs = 5000;
constexpr uint64_t kSlowRecvMs = 200;
constexpr uint64_t kRecvTimeLineEvery = 800;  // receive calls between two timing lines
constexpr uint32_t kRecvLineEvery = 1500;
constexpr uint32_t kWrongSourceLineEvery = 500;
constexpr uint32_t kDropLineEvery = 200;
constexpr uint32_t kDecodeLineEvery = 800;
constexpr uint32_t kRtpHeaderSize = 12;
constexpr size_t kSsrcAt = 8;

// RTP receive calls of every receive thread since the last timing line.
std::atomic<uint64_t> g_ullRtpRecvCalls{0};

bool SameSource(const sockaddr_in &from, const sockaddr_in &want)
{
    return from.sin_addr.s_addr == want.sin_addr.s_addr && from.sin_port == want.sin_port;
}

// One read of a readable socket: the byte count, or 0 or less after a failure (logged, paused).
int ReadSocket(int iKind, uint8_t *pucBuffer, sockaddr_in *pstFrom)
{
    memset(pucBuffer, 0, kRecvBufferSize);
    memset(pstFrom, 0, sizeof(*pstFrom));
    socklen_t fromLen = sizeof(*pstFrom);
    const bool rtp = iKind == RTC_MEDIA_VIDEO_RTP;
    const uint64_t before = rtp ? OSAK_GetSystemTime() : 0;
    int got = RtcMediaRecvfrom(iKind, pucBuffer, kRecvBufferSize,
                               reinterpret_cast<sockaddr *>(pstFrom), &fromLen);
    if (rtp) {
        const uint64_t took = OSAK_GetSystemTime() - before;
        const uint64_t calls = ++g_ullRtpRecvCalls;
        if (took > kSlowRecvMs) {
            MMV_TRACE_ERR("PRINT_USETIME ERR use (%llu) ms recv (%d)Bytes",
                          static_cast<unsigned long long>(took), got);
        } else if (calls >= kRecvTimeLineEvery) {
            MMV_TRACE_INFO("PRINT_USETIME INF use (%llu) ms recv (%d)Bytes",
                           static_cast<unsigned long long>(took), got);
            g_ullRtpRecvCalls.store(0);
        }
    }
    if (got <= 0) {
        MMV_LOG_DBG(rtp ? "RtcMediaRecvfrom rtp, result(%d)" : "RtcMediaRecvfrom rtcp, result(%d)",
                    got);
        OSAK_SleepMs(kRecvPauseMs);
    }
    return got;
}

// The far end's RTP and RTCP sources as the last stream open named them; *puiGen the count of
// opens they reflect.
void TakeRemote(tagMMVINSTANCE *pstMmv, sockaddr_in *pstRtp, sockaddr_in *pstRtcp, uint32_t *puiGen)
{
    // A stream opened again rewrites the address under the list lock and counts the open after
    // it: a count read before the address is at worst one behind it, and the next pass reads
    // the same address again.
    *puiGen = __atomic_load_n(&pstMmv->uiRemoteGen, __ATOMIC_ACQUIRE);
    char remote[sizeof(pstMmv->acRemoteIp)];
    uint16_t port = 0;
    {
        MmvListed listed(pstMmv);
        memcpy(remote, pstMmv->acRemoteIp, sizeof(remote));
        port = pstMmv->usRemotePort;
    }
    remote[sizeof(remote) - 1] = '\0';
    MaskedAddr masked(remote);
    MMV_LOG_INFO("remote addr:%s, port:%u", masked.acText, port);
    *pstRtp = sockaddr_in{};
    pstRtp->sin_addr.s_addr = OSAK_InetAddr(remote);
    pstRtp->sin_port = htons(port);
    *pstRtcp = *pstRtp;
    pstRtcp->sin_port = htons(static_cast<uint16_t>(port + 1));
}

void RecvLoop(tagMMVINSTANCE *pstMmv, void *pvSets, uint8_t *pucBuffer)
{
    sockaddr_in rtp;
    sockaddr_in rtcp;
    uint32_t gen = 0;
    TakeRemote(pstMmv, &rtp, &rtcp, &gen);
    uint32_t count = 0;
    sockaddr_in from;
    while (MmvFlagGet(&pstMmv->bRecvThreadExit) == 0) {
        MmvRecvSocketWork work;
        if (!work.Allowed()) {
            MMV_LOG_DBG(" local addr is updating, wait 5 ms");
            OSAK_SleepMs(kRecvPauseMs);
            continue;
        }
        RtcMediaFdZero(pvSets);
        RtcMediaFdSet(RTC_MEDIA_VIDEO_RTP, pvSets);
        RtcMediaFdSet(RTC_MEDIA_VIDEO_RTCP, pvSets);
        struct timeval timeout = {0, kSelectTimeoutUs};
        int ready = RtcMediaSelect(RTC_MEDIA_VIDEO_RTP, pvSets, nullptr, nullptr, &timeout);
        if (ready == 0) {
            continue;
        }
        if (ready < 0) {
            MMV_LOG_DBG("err>select, result(%d)", ready);
            OSAK_SleepMs(kRecvPauseMs);
            continue;
        }
        // The stream opened again toward a far end that moved: what select found ready is judged
        // by the address of the last open counted by now, so that whatever was sent once that
        // open had run meets the new address.
        if (__atomic_load_n(&pstMmv->uiRemoteGen, __ATOMIC_ACQUIRE) != gen) {
            TakeRemote(pstMmv, &rtp, &rtcp, &gen);
        }
        if (RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTP, pvSets) != 0) {
            int got = ReadSocket(RTC_MEDIA_VIDEO_RTP, pucBuffer, &from);
            if (got <= 0) {
                continue;
            }
            VideoSvcDecoderRecvRtpPacket(pstMmv, pucBuffer, static_cast<uint32_t>(got), &from, &rtp,
                                         &count);
        }
        if (RtcMediaCheckSets(RTC_MEDIA_VIDEO_RTCP, pvSets) != 0) {
            int got = ReadSocket(RTC_MEDIA_VIDEO_RTCP, pucBuffer, &from);
            if (got > 0 && SameSource(from, rtcp)) {
                VideoSvcDecoderRecvRtcpPacket(pstMmv, pucBuffer, static_cast<uint32_t>(got));
            }
        }
    }
}

}  // namespace

void VideoSvcDecoderRecvRtpPacket(tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, uint32_t uiLen,
                                  const struct sockaddr_in *pstFrom,
                                  const struct sockaddr_in *pstRemote, uint32_t *puiCount)
{
    if (*puiCount % kRecvLineEvery == 0) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &pstFrom->sin_addr, text, sizeof(text));
        MaskedAddr masked(text);
        MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
        MMV_LOG_INFO("recv no:%d, len:%d, ip:%s, port:%d", *puiCount, uiLen, masked.acText,
                     ntohs(pstFrom->sin_port));
    }
    const uint32_t count = ++*puiCount;
    __atomic_store_n(&pstMmv->uiRecvRtpNum, count, __ATOMIC_RELAXED);
    if (!SameSource(*pstFrom, *pstRemote)) {
        if (count % kWrongSourceLineEvery == 0) {
            MMV_LOG_WARN("rtp ip addr port detected warning!");
        }
        return;
    }
    // A read shorter than the fixed header holds no SSRC.
    if (uiLen < kRtpHeaderSize) {
        return;
    }
    if (pucBuf[0] != 1 && (pucBuf[0] & 0x80) == 0) {
        return;
    }
    const uint32_t ssrc = nuv_get_be32(pucBuf + kSsrcAt);
    const uint32_t srtp = MmvFlagGet(&pstMmv->bSrtpRecvEnable);
    // The stream is looked up before SRTP: an SRTP receive slot is claimed only for the SSRC of
    // a down stream (and freed with it), never for whatever SSRC an unauthenticated datagram
    // names, which could fill the 24 slots.
    MmvDownStreamLocked locked(pstMmv);
    tagMMVDOWNSTREAM *down = MmvDownStreamGet(pstMmv, ssrc);
    if (down == nullptr) {
        const uint32_t old = pstMmv->uiRtpDropCount++;
        if (old % kDropLineEvery == 0) {
            MMV_LOG_ERR("SRTPINFO ssrc(%u) Drop, count(%u)", ssrc, old);
        }
        return;
    }
    if (srtp != MMV_SRTP_OFF) {
        // Asked for SRTP but no session: nothing is taken in clear.
        int len = static_cast<int>(uiLen);
        if (srtp != MMV_SRTP_ON ||
            ZEV_SrtpUnprotectById(ZEV_SrtpGetRecv(ssrc), pucBuf, &len) != 0 || len <= 0) {
            return;
        }
        uiLen = static_cast<uint32_t>(len);
    }
    const uint32_t index = static_cast<uint32_t>(down - pstMmv->astSvcDownStream);
    if (down->bDecStart == 0) {
        const uint32_t old = down->uiNotStartCount++;
        if (old % kDropLineEvery == 0) {
            MMV_TRACE_ERR("index(%u) not start, ssrc:%u, count:%u", index, ssrc, old);
        }
        return;
    }
    if (srtp == MMV_SRTP_ON) {
        uint32_t roc = 0;
        int ret = ZEV_GetSrtpStreamRoc(false, ssrc, &roc);
        if (ret != 0) {
            MMV_LOG_ERR("ZEV_GetSrtpStreamRoc fail, index:%u, ssrc:%u, result: %d!", index, ssrc,
                        ret);
        } else if (roc != down->uiRecvRoc) {
            down->uiRecvRoc = roc;
            MMV_LOG_INFO("srtp recv ssrc:%u, roc:%u", ssrc, roc);
        }
    }
    const uint32_t old = down->uiRecvRtpCount++;
    if (old % kDecodeLineEvery == 0) {
        MMV_LOG_INFO("svc_rtp_decode input packet, index:%u, decssrc:%u, count:%u, rtplen:%u",
                     index, ssrc, old, uiLen);
    }
    int32_t ret = ZEV_V_Decoder_InputPacket(down->hDecChannel, pucBuf, uiLen, 0);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_InputPacket error(ret:%d) for rtp", ret);
    }
}

void *VideoDecoderRecvThread(void *pvMmv)
{
    OSAK_PthreadSetName("VideoDecoderRecvThread");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>VideoDecoderRecvThread err:pstMmv  is null");
        return nullptr;
    }
    MMV_LOG_INFO("VideoDecoderRecvThread(%p)hRecvThread(%p)", pvMmv,
                 reinterpret_cast<void *>(static_cast<uintptr_t>(OSAK_PthreadSelf())));
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    void *sets = RtcMediaAllocSets();
    auto *buffer = static_cast<uint8_t *>(OSAK_MemMallocD(kRecvBufferSize, __LINE__, __FILE__));
    if (sets == nullptr || buffer == nullptr) {
        MMV_LOG_ERR("pvSets is null!");
    } else {
        RecvLoop(pstMmv, sets, buffer);
    }
    OSAK_MemFreeD(buffer, __LINE__, __FILE__);
    OSAK_MemFreeD(sets, __LINE__, __FILE__);
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    MMV_LOG_INFO("VideoDecoderRecvThread(pstMmv:%p)", pvMmv);
    MmvPostThreadExit(pstMmv->hRecvThreadSem);
    return nullptr;
}
