// Keep-alive packets of a video stream: while a stream waits for its first media, a thread of
// its own sends small empty packets from the stream's first SSRC, so that firewall and NAT
// bindings on the way stay open. They go out in clear, outside SRTP.

#include <cstring>

#include "mmv_service.h"
#include "mmv_stream.h"
#include "nuv_mask_keyword.h"
#include "rtc_media_socket.h"

std::atomic<uint32_t> g_bEmptyPktFastPhase{1};

namespace {

constexpr uint32_t kTicksPerSecond = 1000u / MMV_KEEPALIVE_TICK_MS;
constexpr uint8_t kFirstByte = 0x80;    // RTP version 2, no padding, extension or CSRC
constexpr uint8_t kPayloadType = 0x78;  // marker 0, payload type 120

}  // namespace

uint32_t MmvKeepAlivePeriod(uint32_t uiIntervalSec)
{
    // In 64 bits: an interval of 2^29 s or more would wrap to a period of 0 in 32 bits.
    uint64_t ticks = static_cast<uint64_t>(uiIntervalSec) * kTicksPerSecond;
    if (ticks == 0) {
        return 1;
    }
    return ticks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(ticks);
}

bool MmvKeepAliveTick(uint32_t *puiTick, uint32_t uiPeriod)
{
    uint32_t t = *puiTick;
    if (t <= MMV_KEEPALIVE_FAST_TICKS && g_bEmptyPktFastPhase.load() == 1) {
        if (t == MMV_KEEPALIVE_FAST_TICKS) {
            g_bEmptyPktFastPhase.store(0);
            *puiTick = 1;
        } else {
            *puiTick = t + 1;
        }
        return true;
    }
    const bool send = t % uiPeriod == 0;
    *puiTick = t == 0xFFFFFFFFu ? t % uiPeriod + 1 : t + 1;
    return send;
}

bool MmvIsRtcpKeepAlive(const uint8_t *pucBuf, uint32_t uiLen)
{
    return uiLen == 8 && pucBuf[0] == kFirstByte && pucBuf[1] == kPayloadType && pucBuf[2] == 0 &&
           pucBuf[3] == 0;
}

extern "C" {

/*  RTP keep-alive (12 bytes, video RTP socket)      RTCP-port keep-alive (8 bytes, RTCP socket)
 *   0                   1                   2                   3
 *  |1 0|0|0|0 0 0 0|0|1 1 1 1 0 0 0|       sequence number 0       |   0x80 0x78 0x0000
 *  |                         timestamp 0                           |   SSRC
 *  |                             SSRC                              |
 */
ZEV_SVC_VIDEO_API void MMVSendEmptyPacket(uint32_t uiSsrc)
{
    uint32_t ssrc = MVhtonl(uiSsrc);
    uint8_t rtp[12] = {kFirstByte, kPayloadType, 0, 0, 0, 0, 0, 0};
    memcpy(rtp + 8, &ssrc, sizeof(ssrc));
    uint8_t rtcp[8] = {kFirstByte, kPayloadType, 0, 0};
    memcpy(rtcp + 4, &ssrc, sizeof(ssrc));
    RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, rtp, sizeof(rtp));
    RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, rtcp, sizeof(rtcp));
    MMV_LOG_DBG("MMVSendEmptyPacket ");
}

ZEV_SVC_VIDEO_API void *mmvEmptySendThreadProcess(void *pvMmv)
{
    OSAK_PthreadSetName("mmvEmptySendThreadProcess");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv == nullptr) {
        return nullptr;
    }
    uint32_t interval = 0;
    uint32_t ssrc = 0;
    {
        // A stream opened again rewrites them under the list lock.
        MmvListed listed(pstMmv);
        interval = pstMmv->uiKeepAliveInterval;
        ssrc = pstMmv->uiSsrcSendStart;
    }
    const uint32_t period = MmvKeepAlivePeriod(interval);
    uint32_t tick = 0;
    while (MmvFlagGet(&pstMmv->bEmptySendThreadExit) == 0) {
        if (MmvKeepAliveTick(&tick, period)) {
            MMVSendEmptyPacket(ssrc);
        }
        OSAK_SleepMs(static_cast<int>(MMV_KEEPALIVE_TICK_MS));
    }
    return nullptr;
}

}  // extern "C"

// The stream's open and close and the command-queue worker both start and stop the sender: they
// do it under g_hSvcHanderLock, so the handle is never joined twice nor overwritten while a
// sender runs.
void mmvStartRTPKeepAliveThread(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    if (pstMmv->hEmptySendThread != 0 || MmvFlagGet(&pstMmv->bStreamClosed) != 0) {
        return;
    }
    MmvFlagSet(&pstMmv->bEmptySendThreadExit, 0);
    MMV_LOG_INFO("bexit(%d) keepAlive timer(%u)", 0, pstMmv->uiKeepAliveInterval);
    if (OSAK_PthreadCreate(&pstMmv->hEmptySendThread, nullptr, mmvEmptySendThreadProcess, pstMmv) !=
        0) {
        pstMmv->hEmptySendThread = 0;
        MMV_LOG_ERR("err>CreateThread(mmvEmptySendThreadProcess)");
    }
}

void mmvStopRTPKeepAliveThread(pthread_t *phThread, uint32_t *pbExit)
{
    MmvLockHeld held(g_hSvcHanderLock);
    MmvFlagSet(pbExit, 1);
    if (*phThread == 0) {
        return;
    }
    MMV_LOG_INFO("bexit(%d) thread handle(%p)", 1,
                 reinterpret_cast<void *>(static_cast<uintptr_t>(*phThread)));
    OSAK_PthreadJoin(*phThread, nullptr);
    *phThread = 0;
}

void MmvOpenKeepAlive(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    MmvFlagSet(&pstMmv->bStreamClosed, 0);
    if (pstMmv->uiKeepAliveInterval != 0) {
        mmvStartRTPKeepAliveThread(pstMmv);
    }
}

void MmvCloseKeepAlive(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    MmvFlagSet(&pstMmv->bStreamClosed, 1);
    mmvStopRTPKeepAliveThread(&pstMmv->hEmptySendThread, &pstMmv->bEmptySendThreadExit);
}
