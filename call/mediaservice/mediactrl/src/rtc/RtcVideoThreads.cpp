// The video object's threads: the empty packets that keep the stream's path open, and the RTCP
// thread (which ends at once); how the layer waits for a thread of its own to end.
#include <string.h>

#include <chrono>

#include "RtcMediaLog.h"
#include "RtcVideo.h"
#include "nuv_mask_keyword.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_global.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kTickMs = 50;
// The first phase: a packet on each of ticks 0 to 600 (30 s); then one every 20 ticks.
constexpr uint32_t kFirstPhaseTicks = 600;
constexpr uint32_t kSteadyEvery = 20;
constexpr uint8_t kEmptyPayloadType = 120;

}  // namespace

uint32_t RtcMsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<uint32_t>(left.count());
}

bool RtcEndThread(pthread_t *phThread, std::mutex &mutex, std::condition_variable &cv,
                  const bool &bEnded, std::chrono::steady_clock::time_point deadline,
                  const char *pcName)
{
    if (*phThread == 0) {
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_until(lock, deadline, [&bEnded] { return bEnded; })) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>thread %s(%x) has not ended: kept for a later stop",
                         pcName, static_cast<unsigned>(*phThread));
            return false;
        }
    }
    // It has ended but for its return: the join is short.
    (void)OSAK_PthreadJoin(*phThread, nullptr);
    *phThread = 0;
    return true;
}

void CRTCVideo::MarkThreadEnded(bool *pbEnded)
{
    // Told under the lock: once the joiner sees the flag, the thread touches the object no more.
    std::lock_guard<std::mutex> lock(m_StopMutex);
    *pbEnded = true;
    m_StopCv.notify_all();
}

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
    {
        std::lock_guard<std::mutex> lock(m_StopMutex);
        m_bEmptyPktStop = 0;
        m_bEmptyPktEnded = false;
    }
    if (OSAK_PthreadCreate(&m_hEmptyPktSendThread, nullptr,
                           &CRTCVideo::EmptyPacketSendThreadProcess, this) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>CreateThread(emptyPktSendThread) fail");
        m_hEmptyPktSendThread = 0;
        m_bEmptyPktStop = 1;
    }
}

void CRTCVideo::StopEmptyPacketSendThread()
{
    (void)EndEmptyPacketThread(RtcDeadline(RtcMediaDeleteWaitMs()));
}

bool CRTCVideo::EndEmptyPacketThread(std::chrono::steady_clock::time_point deadline)
{
    {
        std::lock_guard<std::mutex> lock(m_StopMutex);
        m_bEmptyPktStop = 1;
    }
    m_StopCv.notify_all();
    return RtcEndThread(&m_hEmptyPktSendThread, m_StopMutex, m_StopCv, m_bEmptyPktEnded, deadline,
                        "com.media.video.emptyPktSendThread");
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
    pVideo->MarkThreadEnded(&pVideo->m_bEmptyPktEnded);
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
    {
        std::lock_guard<std::mutex> lock(m_StopMutex);
        m_bRtcpPktEnded = false;
    }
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
    (void)EndRtcpThread(RtcDeadline(RtcMediaDeleteWaitMs()));
}

bool CRTCVideo::EndRtcpThread(std::chrono::steady_clock::time_point deadline)
{
    m_bRtcpPktStop = 1;
    if (!RtcEndThread(&m_hRtcpPktSendThread, m_StopMutex, m_StopCv, m_bRtcpPktEnded, deadline,
                      "com.media.video.rtcpPktSendThread")) {
        return false;
    }
    if (m_hRtcpPktSendThreadSem != nullptr) {
        (void)OSAK_SemDestroy(m_hRtcpPktSendThreadSem);
        OSAK_MemFreeD(m_hRtcpPktSendThreadSem, __LINE__, __FILE__);
        m_hRtcpPktSendThreadSem = nullptr;
    }
    return true;
}

bool CRTCVideo::EndThreads(uint32_t uiWaitMs)
{
    const auto deadline = RtcDeadline(uiWaitMs);
    bool bEnded = EndEmptyPacketThread(deadline);
    bEnded = EndRtcpThread(deadline) && bEnded;
    bEnded = m_pCapture->EndFeeder(RtcMsLeft(deadline)) && bEnded;
    return bEnded;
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
    pVideo->MarkThreadEnded(&pVideo->m_bRtcpPktEnded);
    return nullptr;
}

void CRTCVideo::StartQosMonitorThread() {}

void CRTCVideo::StopQosMonitorThread() {}
