// The video object's threads: the empty packets that keep the stream's path open, and the RTCP
// thread (which ends at once).
#include <string.h>

#include <chrono>

#include "RtcMediaLog.h"
#include "nuv_mask_keyword.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kTickMs = 50;
// The first phase: a packet on each of ticks 0 to 600 (30 s); then one every 20 ticks.
constexpr uint32_t kFirstPhaseTicks = 600;
constexpr uint32_t kSteadyEvery = 20;
constexpr uint8_t kEmptyPayloadType = 120;

}  // namespace

bool CRTCVideo::EmptyPacketDue(uint32_t *puiCounter, uint32_t *pbFirstPhase)
{
    if (*pbFirstPhase != 0) {
        if (*puiCounter >= kFirstPhaseTicks) {
            *puiCounter = 1;
            *pbFirstPhase = 0;
        } else {
            ++*puiCounter;
        }
        return true;
    }
    const bool bDue = *puiCounter % kSteadyEvery == 0;
    // 16 after the largest count keeps the twenty-tick rhythm.
    *puiCounter = *puiCounter == 0xFFFFFFFFu ? 16 : *puiCounter + 1;
    return bDue;
}

void CRTCVideo::SendEmptyPacket(uint32_t uiSsrc)
{
    uint8_t aucRtp[12] = {0x80, kEmptyPayloadType};
    assignUWord32ToBuf(aucRtp + 8, uiSsrc);
    uint8_t aucShort[8] = {0x80, kEmptyPayloadType};
    assignUWord32ToBuf(aucShort + 4, uiSsrc);
    const int iRtp = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTP, aucRtp, sizeof(aucRtp));
    const int iRtcp = RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, aucShort, sizeof(aucShort));
    if ((iRtp <= 0 || iRtcp <= 0) && m_bSendFailLogged.exchange(1) == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SendEmptyPacket(ssrc %u): rtp %d, rtcp %d", uiSsrc, iRtp,
                     iRtcp);
    }
}

void CRTCVideo::StartEmptyPacketSendThread()
{
    if (m_hEmptyPktSendThread != 0) {
        return;
    }
    m_bEmptyPktStop = 0;
    if (OSAK_PthreadCreate(&m_hEmptyPktSendThread, nullptr,
                           &CRTCVideo::EmptyPacketSendThreadProcess, this) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>CreateThread(emptyPktSendThread) fail");
        m_hEmptyPktSendThread = 0;
        m_bEmptyPktStop = 1;
    }
}

void CRTCVideo::StopEmptyPacketSendThread()
{
    {
        std::lock_guard<std::mutex> lock(m_StopMutex);
        m_bEmptyPktStop = 1;
    }
    m_StopCv.notify_all();
    if (m_hEmptyPktSendThread != 0) {
        (void)OSAK_PthreadJoin(m_hEmptyPktSendThread, nullptr);
        m_hEmptyPktSendThread = 0;
    }
}

bool CRTCVideo::WaitTick()
{
    std::unique_lock<std::mutex> lock(m_StopMutex);
    return !m_StopCv.wait_for(lock, std::chrono::milliseconds(kTickMs),
                              [this] { return m_bEmptyPktStop.load() != 0; });
}

void *CRTCVideo::EmptyPacketSendThreadProcess(void *pArg)
{
    (void)OSAK_PthreadSetName("com.media.video.emptyPktSendThread");
    auto *pVideo = static_cast<CRTCVideo *>(pArg);
    if (pVideo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pVideo is null");
        return nullptr;
    }
    const uint32_t uiSsrc = pVideo->m_uiEmptyPktSsrc.load();
    uint32_t uiCounter = 0;
    uint32_t bFirstPhase = 1;
    while (pVideo->m_bEmptyPktStop.load() == 0) {
        if (EmptyPacketDue(&uiCounter, &bFirstPhase)) {
            pVideo->SendEmptyPacket(uiSsrc);
        }
        if (!pVideo->WaitTick()) {
            break;
        }
    }
    return nullptr;
}

void CRTCVideo::StartRTCPPacketSendThread()
{
    if (m_hRtcpPktSendThread != 0) {
        RTCMEDIA_LOG(E_LOG_DEBUG, "m_hRtcpPktSendThread has been created! return!");
        return;
    }
    m_bRtcpPktStop = 0;
    auto *pstSem =
        static_cast<OSAK_S_Sem *>(OSAK_MemMallocS(sizeof(OSAK_S_Sem), 0, __LINE__, __FILE__));
    if (pstSem == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pm_hRtcpPktSendThreadSem malloc failed return!");
        return;
    }
    if (OSAK_SemInit(pstSem, 0, 0) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "m_hRtcpPktSendThreadSem init failed return!");
        OSAK_MemFreeD(pstSem, __LINE__, __FILE__);
        return;
    }
    m_hRtcpPktSendThreadSem = pstSem;
    if (OSAK_PthreadCreate(&m_hRtcpPktSendThread, nullptr, &CRTCVideo::RTCPPacketSendThreadProcess,
                           this) == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "CreateThread ok( Net:%x)",
                     static_cast<unsigned>(m_hRtcpPktSendThread));
        return;
    }
    RTCMEDIA_LOG(E_LOG_ERROR, "err>CreateThread(Net) fail");
    m_hRtcpPktSendThread = 0;
    (void)OSAK_SemDestroy(pstSem);
    OSAK_MemFreeD(pstSem, __LINE__, __FILE__);
    m_hRtcpPktSendThreadSem = nullptr;
}

void CRTCVideo::StopRTCPPacketSendThread()
{
    m_bRtcpPktStop = 1;
    if (m_hRtcpPktSendThread != 0) {
        (void)OSAK_PthreadJoin(m_hRtcpPktSendThread, nullptr);
        m_hRtcpPktSendThread = 0;
    }
    if (m_hRtcpPktSendThreadSem != nullptr) {
        (void)OSAK_SemDestroy(m_hRtcpPktSendThreadSem);
        OSAK_MemFreeD(m_hRtcpPktSendThreadSem, __LINE__, __FILE__);
        m_hRtcpPktSendThreadSem = nullptr;
    }
}

void *CRTCVideo::RTCPPacketSendThreadProcess(void *pArg)
{
    (void)OSAK_PthreadSetName("com.media.video.rtcpPktSendThread");
    auto *pVideo = static_cast<CRTCVideo *>(pArg);
    if (pVideo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>input is null");
        return nullptr;
    }
    RTCMEDIA_LOG(E_LOG_INFO,
                 "RTCPPacketSendThreadProcess enter!pVideo(%p) m_hRtcpPktSendThread(%x)", pArg,
                 static_cast<unsigned>(pthread_self()));
    return nullptr;
}

void CRTCVideo::StartQosMonitorThread() {}

void CRTCVideo::StopQosMonitorThread() {}
