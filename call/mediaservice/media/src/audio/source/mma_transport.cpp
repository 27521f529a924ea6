// Media transport of a channel: the engine's packets out through the audio socket pair, and the
// receive thread that filters what arrives on it and hands it to the engine.

#include <arpa/inet.h>
#include <string.h>
#include <sys/select.h>

#include <atomic>

#include "mma_channel.h"
#include "mma_log.h"
#include "mma_packets.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "mma_text.h"
#include "osak_mem.h"
#include "osak_thread.h"
#include "osak_timer.h"
#include "rtc_media_socket.h"

namespace {

// The longest datagram the receive thread takes; it reads one byte more, so that a longer one
// shows and is dropped whole rather than handed on cut.
constexpr size_t kRecvBufferBytes = 1500;
constexpr int kSelectWaitUs = 5000;
constexpr int kPauseMs = 5;
constexpr uint32_t kMaxLoggedRecvFailures = 50;
constexpr uint32_t kLooseAddr = 0x10000000u;
constexpr uint32_t kLoosePort = 0x08000000u;
constexpr uint32_t kSendSuppressed = 0x20u;

// Engine receive failures logged since the last receive thread started, for all channels.
std::atomic<uint32_t> g_uiRecvErrLogged{0};

// What a send callback found in the instance, to act on after the list lock is released. The
// instance is not touched after that: a close on another thread may free it as soon as the lock
// is released, so the first packet's event is raised from a copy of the callback pair.
struct SendOutcome {
    bool bFirstPacket = false;
    MmaChannelCallback stCallback = {};
};

void SendRtcp(tagMMAINSTANCE *pstMma, const void *pData, uint32_t uiLength)
{
    if (pstMma->ulRtcpSendCount.load() % 100 == 0) {
        uint32_t ssrc = AudioGetSsrc(pData, uiLength, kMmaRtcp);
        pstMma->uiRtcpSsrc.store(ssrc);
        if (MMAGetEnableECPkt() != 0) {
            MMASendMarkerPacket(kMmaRtcp, ssrc);
        }
    }
    int ret = RtcMediaSendTo(RTC_MEDIA_AUDIO_RTCP, pData, uiLength);
    if (ret < 0) {
        MMA_LOG_ERR("err>SendRtcp  -- sendto iRet:%d", ret);
        return;
    }
    pstMma->ulRtcpSendCount.fetch_add(1);
}

void SendRtp(tagMMAINSTANCE *pstMma, const void *pData, uint32_t uiLength, SendOutcome *pstOut)
{
    if (pstMma->ulRtpSendCount.load() % 100 == 0) {
        uint32_t ssrc = AudioGetSsrc(pData, uiLength, kMmaRtp);
        pstMma->uiRtpSsrc.store(ssrc);
        if (MMAGetEnableECPkt() != 0) {
            MMASendMarkerPacket(kMmaRtp, ssrc);
        }
    }
    uint32_t copies = MMAPacketCopies(pstMma);
    int ret = 0;
    for (uint32_t i = 0; i < copies; ++i) {
        ret = RtcMediaSendTo(RTC_MEDIA_AUDIO_RTP, pData, uiLength);
        if (ret < 0) {
            uint64_t errors = pstMma->ulRtpSendErrCount.fetch_add(1);
            if (errors % 200 == 0) {
                MMA_LOG_ERR("err>SendRtp  -- sendto (err no:%d) iRet:%d",
                            static_cast<int>(errors + 1), ret);
            }
            return;
        }
    }
    uint64_t sent = pstMma->ulRtpSendCount.fetch_add(1);
    if (sent == 0) {
        pstOut->bFirstPacket = true;
        pstOut->stCallback = MMAChannelCallbackOf(pstMma);
    }
    if (sent % 500 == 0) {
        MMA_LOG_DBG("send no:%d,len:%d, iRet:%d", static_cast<int>(sent),
                    static_cast<int>(uiLength), ret);
    }
}

}  // namespace

void AudioEncoderSendProc(void *pContext, int32_t, const void *pData, int32_t iLength,
                          _ZEV_PACK_TYPE_ENUM enKind)
{
    if (pContext == nullptr || pData == nullptr || iLength < 0) {
        MMA_LOG_ERR("param null");
        return;
    }
    // The engine may hand over a packet of a channel being closed: the instance is used only
    // while it is listed, and a close frees it only after unlinking it under the same lock.
    // The host's log function and callback run after the lock is released.
    SendOutcome outcome;
    MMAWithListedInstance(pContext, [&](tagMMAINSTANCE *pstMma) {
        if (pstMma->bKeepAliveTimerOn.load() != 0) {
            (void)OSAK_StopRelTimer_Safe(pstMma->hKeepAliveTimer, nullptr, nullptr);
            pstMma->bKeepAliveTimerOn.store(0);
        }
        if ((pstMma->uiDeviceOption.load() & kSendSuppressed) != 0) {
            return;
        }
        uint32_t length = static_cast<uint32_t>(iLength);
        if (enKind == ZEV_PACK_RTCP) {
            SendRtcp(pstMma, pData, length);
        } else if (enKind == ZEV_PACK_RTP) {
            SendRtp(pstMma, pData, length, &outcome);
        }
    });
    if (outcome.bFirstPacket) {
        MMA_LOG_INFO("---Callback(MMA_FIRST_PACKET:%08x,%08x)>>send", MMA_FIRST_PACKET, 1u);
        uint32_t one = 1;
        MMARaiseCopiedEvent(outcome.stCallback, MMA_FIRST_PACKET, &one, sizeof(one));
    }
}

MmaRecvFilter MMAMakeRecvFilter(const char *pszRemoteIp, uint16_t usRtpPort, uint16_t usRtcpPort,
                                uint32_t uiNegoOption)
{
    MmaRecvFilter f = {};
    f.bAnyAddr = (uiNegoOption & kLooseAddr) != 0;
    f.bAnyPort = (uiNegoOption & kLoosePort) != 0;
    in_addr addr = {};
    if (pszRemoteIp != nullptr && inet_pton(AF_INET, pszRemoteIp, &addr) == 1) {
        f.uiAddr = addr.s_addr;
    }
    f.usRtpPort = usRtpPort;
    // A peer that named its RTCP port sends its reports from there.
    f.usRtcpPort = usRtcpPort != 0 ? usRtcpPort : static_cast<uint16_t>(usRtpPort + 1);
    return f;
}

bool MMARecvAccepts(const MmaRecvFilter &stFilter, const sockaddr_in &stFrom, bool bRtcp)
{
    bool addrOk = stFilter.bAnyAddr || stFrom.sin_addr.s_addr == stFilter.uiAddr;
    uint16_t port = ntohs(stFrom.sin_port);
    bool portOk = stFilter.bAnyPort || port == (bRtcp ? stFilter.usRtcpPort : stFilter.usRtpPort);
    return addrOk && portOk;
}

namespace {

// What the receive thread reads is dropped: the host asked so, or the channel was opened with
// SRTP and its receive side is not enabled yet (nothing is taken in clear).
// One packet on its way to the engine, from before its drop check until the engine has it.
class RecvPass {
public:
    explicit RecvPass(tagMMAINSTANCE *pstMma) : pstMma_(pstMma)
    {
        pstMma_->uiRecvInFlight.fetch_add(1);
    }
    ~RecvPass() { pstMma_->uiRecvInFlight.fetch_sub(1); }
    RecvPass(const RecvPass &) = delete;
    RecvPass &operator=(const RecvPass &) = delete;

private:
    tagMMAINSTANCE *pstMma_;
};

bool DropsReceived(const tagMMAINSTANCE *pstMma)
{
    return pstMma->bDropRecv.load() != 0 || pstMma->bSrtpRecvPending.load() != 0;
}

void HandleRtp(tagMMAINSTANCE *pstMma, const MmaRecvFilter &filter, uint8_t *buf, int len,
               const sockaddr_in &from, uint64_t *pulCount, uint64_t *pulRejected)
{
    uint64_t i = (*pulCount)++;
    if (i % 500 == 0) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof(ip));
        char masked[NUV_MASK_OUT_MIN];
        MMAMaskAddr(ip, masked);
        MMA_LOG_DBG("recv no:%d, len:%d, ip:%s, port:%d", static_cast<int>(i), len, masked,
                    static_cast<int>(ntohs(from.sin_port)));
    }
    pstMma->ulRecvRtpCount.store(*pulCount);
    if (!MMARecvAccepts(filter, from, false)) {
        if ((*pulRejected)++ % 500 == 0) {
            MMA_LOG_WARN("rtp ip addr port detected warning!");
        }
        return;
    }
    if (pstMma->bFirstRecvPacket.load() != 0) {
        pstMma->bFirstRecvPacket.store(0);
        MMA_LOG_INFO("---Callback(MMA_FIRST_PACKET:%08x,%08x)", MMA_FIRST_PACKET, 0u);
        uint32_t zero = 0;
        MMARaiseChannelEvent(pstMma, MMA_FIRST_PACKET, &zero, sizeof(zero));
    }
    RecvPass pass(pstMma);
    if (DropsReceived(pstMma) || (buf[0] & 0xC0) != 0x80) {
        return;
    }
    int32_t ret = ZEV_PacketRecvEX(pstMma->iChannel.load(), buf, len, 0);
    if (ret != 0 && g_uiRecvErrLogged.fetch_add(1) < kMaxLoggedRecvFailures) {
        MMA_LOG_ERR("ZEV_PacketRecvEX(%d)", static_cast<int>(ret));
    }
}

// An RTCP compound starts with an RTCP packet: version 2, a type of 192 to 223, a header and
// the sender's SSRC (clear under SRTCP too). What else arrives on the RTCP port, such as the
// companion of a peer's keep-alive pair (type 120) or a marker packet (0x40 0x61), is not
// handed to the engine, which could only refuse it as malformed.
bool LooksLikeRtcp(const uint8_t *buf, int len)
{
    return len >= 8 && (buf[0] & 0xC0) == 0x80 && buf[1] >= 192 && buf[1] <= 223;
}

void HandleRtcp(tagMMAINSTANCE *pstMma, const MmaRecvFilter &filter, uint8_t *buf, int len,
                const sockaddr_in &from)
{
    RecvPass pass(pstMma);
    if (!MMARecvAccepts(filter, from, true) || DropsReceived(pstMma) || !LooksLikeRtcp(buf, len)) {
        return;
    }
    int32_t ret = ZEV_PacketRecvEX(pstMma->iChannel.load(), buf, len, 1);
    if (ret != 0) {
        MMA_LOG_ERR("ZEV_PacketRecvEX(%d) rtcp", static_cast<int>(ret));
    }
}

// The filter of the far end the last open named; *puiGen the count of opens it reflects.
MmaRecvFilter TakeRecvFilter(tagMMAINSTANCE *pstMma, uint32_t *puiGen)
{
    // Counted after the open wrote the address: a count read before the address is at worst
    // one behind it, and the next pass reads the same address again.
    *puiGen = pstMma->uiRemoteGen.load();
    MmaRecvFilter filter;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        filter = MMAMakeRecvFilter(pstMma->szRemoteIp, pstMma->usRemoteRtpPort,
                                   pstMma->usRemoteRtcpPort, pstMma->uiNegoOption);
        char masked[NUV_MASK_OUT_MIN];
        MMAMaskAddr(pstMma->szRemoteIp, masked);
        MMA_LOG_INFO("remote addr:%s, port:%u", masked,
                     static_cast<unsigned>(pstMma->usRemoteRtpPort));
    }
    if (filter.bAnyAddr) {
        MMA_LOG_INFO("using loose ip nego");
    }
    if (filter.bAnyPort) {
        MMA_LOG_INFO("using loose port nego");
    }
    return filter;
}

}  // namespace

void MMAWaitRecvPasses(tagMMAINSTANCE *pstMma)
{
    // A pass is a few microseconds of the receive thread's; polling keeps its path free of any
    // wake-up work.
    for (int i = 0; i < 200 && pstMma->uiRecvInFlight.load() != 0; ++i) {
        OSAK_SleepMs(1);
    }
}

void *AudioDecoderRecvThread(void *pArg)
{
    // Named first, by itself: its first packet's event never comes under its creator's name.
    (void)OSAK_PthreadSetName("AudioDecoderRecvThread");
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(pArg);
    if (pstMma == nullptr) {
        MMA_LOG_ERR("AudioDecoderRecvThread fail:pstMma is null");
        return nullptr;
    }
    MMA_LOG_INFO("---AudioDecoderRecvThread(%p)", pArg);
    uint32_t gen = 0;
    MmaRecvFilter filter = TakeRecvFilter(pstMma, &gen);
    void *sets = RtcMediaAllocSets();
    if (sets == nullptr) {
        MMA_LOG_ERR("RtcMediaAllocSets fail:pvSets is null");
        return nullptr;
    }
    g_uiRecvErrLogged.store(0);
    uint8_t buf[kRecvBufferBytes + 1];
    uint64_t count = 0;
    uint64_t rejected = 0;
    uint64_t tooLong = 0;
    // A datagram longer than kRecvBufferBytes filled the buffer: dropped, never handed on cut.
    auto cut = [&tooLong](int len, const char *pszKind) {
        if (len <= static_cast<int>(kRecvBufferBytes)) {
            return false;
        }
        if (tooLong++ % 500 == 0) {
            MMA_LOG_WARN("%s datagram above %d bytes dropped", pszKind,
                         static_cast<int>(kRecvBufferBytes));
        }
        return true;
    };
    while (pstMma->bExitRecvThread.load() == 0) {
        if (g_bAudioLocalAddrUpdating.load() != 0) {
            MMA_LOG_DBG(" Audio local addr is updating, wait 5 ms");
            (void)MMAWaitExit(pstMma, pstMma->bExitRecvThread, kPauseMs);
            continue;
        }
        RtcMediaFdZero(sets);
        RtcMediaFdSet(RTC_MEDIA_AUDIO_RTP, sets);
        RtcMediaFdSet(RTC_MEDIA_AUDIO_RTCP, sets);
        timeval wait = {0, kSelectWaitUs};
        int ready = RtcMediaSelect(RTC_MEDIA_AUDIO_RTP, sets, nullptr, nullptr, &wait);
        if (ready == 0) {
            continue;
        }
        if (ready < 0) {
            if (pstMma->ulSelectErrCount++ % 1500 == 0) {
                MMA_LOG_ERR("err>select, result(%d)", ready);
            }
            (void)MMAWaitExit(pstMma, pstMma->bExitRecvThread, kPauseMs);
            continue;
        }
        // The channel opened again toward a far end that moved: what select found ready is judged
        // by the address of the last open counted by now, so that whatever was sent once that
        // open had run meets the new address.
        if (pstMma->uiRemoteGen.load() != gen) {
            filter = TakeRecvFilter(pstMma, &gen);
        }
        if (RtcMediaCheckSets(RTC_MEDIA_AUDIO_RTP, sets) != 0) {
            sockaddr_in from = {};
            socklen_t fromLen = sizeof(from);
            int len = RtcMediaRecvfrom(RTC_MEDIA_AUDIO_RTP, buf, sizeof(buf),
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (len < 1) {
                MMA_LOG_DBG("RtcMediaRecvfrom rtp, result(%d)", len);
                (void)MMAWaitExit(pstMma, pstMma->bExitRecvThread, kPauseMs);
                continue;
            }
            if (!cut(len, "rtp")) {
                HandleRtp(pstMma, filter, buf, len, from, &count, &rejected);
            }
        }
        if (RtcMediaCheckSets(RTC_MEDIA_AUDIO_RTCP, sets) != 0) {
            sockaddr_in from = {};
            socklen_t fromLen = sizeof(from);
            int len = RtcMediaRecvfrom(RTC_MEDIA_AUDIO_RTCP, buf, sizeof(buf),
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
            if (len < 1) {
                MMA_LOG_DBG("RtcMediaRecvfrom rtcp, result(%d)", len);
                (void)MMAWaitExit(pstMma, pstMma->bExitRecvThread, kPauseMs);
                continue;
            }
            if (!cut(len, "rtcp")) {
                HandleRtcp(pstMma, filter, buf, len, from);
            }
        }
    }
    MMA_LOG_INFO("AudioDecoderRecvThread exit,channel:%d",
                 static_cast<int>(pstMma->iChannel.load()));
    OSAK_MemFreeD(sets, __LINE__, __FILE__);
    return nullptr;
}
