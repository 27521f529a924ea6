// Video control's keep-alive thread: while the auxiliary stream's encoder is stopped, it has the
// video service send empty packets (MMVSendEmptyPacket) so that the path stays open, densely for
// the first 30 s, then at the interval set by SetKeepAliveInterval.
#include "MediaServiceLog.h"
#include "MediaVideo.h"
#include "Media_callfunc_video.h"
#include "nuv_os_adapter.h"

namespace {

constexpr uint32_t kTickMs = 50;
constexpr uint32_t kTicksPerSecond = 1000 / kTickMs;
/* The dense phase: ticks 0 to 600 (30 s), a packet every 20 ticks. */
constexpr uint64_t kDenseTicks = 600;
constexpr uint64_t kDenseEvery = 20;
/* The steady count runs from 1 to the largest u32 and starts over at 1. */
constexpr uint64_t kCountWrap = 0xFFFFFFFFull;

}  // namespace

uint32_t CVideo::KeepAlivePeriod(uint32_t uiIntervalSec)
{
    // In 64 bits: from an interval of 2^29 s on, (interval x 1000) / 50 in 32 bits is 0.
    uint64_t ullTicks = static_cast<uint64_t>(uiIntervalSec) * kTicksPerSecond;
    if (ullTicks == 0) {
        return 1;
    }
    return ullTicks > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(ullTicks);
}

bool CVideo::KeepAliveDue(uint64_t ullTick, uint32_t uiPeriod)
{
    if (ullTick <= kDenseTicks) {
        return ullTick % kDenseEvery == 0;
    }
    // The count is 1 on the tick after the dense phase: the first steady packet comes one
    // period after the last dense one.
    uint64_t ullCount = (ullTick - kDenseTicks - 1) % kCountWrap + 1;
    return ullCount % uiPeriod == 0;
}

void CVideo::vidStartRTPKeepAliveThread()
{
    MediaLocker lock(m_Mutex);
    uint32_t uiInterval = m_uiKeepAliveInterval.load();
    if (m_hKeepAliveThread != 0 || uiInterval == 0) {
        return;
    }
    m_uiKeepAliveStop.store(0);
    MEDIASERVICE_LOG(E_LOG_DEBUG, "keepalive timer=%u", uiInterval);
    if (OSAK_PthreadCreate(&m_hKeepAliveThread, nullptr, &CVideo::vidEmptySendThreadProcess,
                           this) != 0) {
        m_hKeepAliveThread = 0;
        m_uiKeepAliveStop.store(1);
        MEDIASERVICE_LOG(E_LOG_ERROR, "create vidEmptySendThreadProcess failed");
    }
}

void CVideo::vidStopRTPKeepAliveThread()
{
    MEDIASERVICE_TRACE("vidStopRTPKeepAliveThread");
    MediaLocker lock(m_Mutex);
    m_uiKeepAliveStop.store(1);
    if (m_hKeepAliveThread == 0) {
        return;
    }
    (void)OSAK_PthreadJoin(m_hKeepAliveThread, nullptr);
    m_hKeepAliveThread = 0;
}

void *CVideo::vidEmptySendThreadProcess(void *pvParam)
{
    MEDIASERVICE_TRACE("vidEmptySendThreadProcess");
    (void)OSAK_PthreadSetName("vidEmptySendThreadProcess");
    auto *pVideo = static_cast<CVideo *>(pvParam);
    if (pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pvParam");
        return nullptr;
    }
    const uint32_t uiPeriod = KeepAlivePeriod(pVideo->m_uiKeepAliveInterval.load());
    for (uint64_t ullTick = 0; pVideo->m_uiKeepAliveStop.load() == 0; ++ullTick) {
        if (KeepAliveDue(ullTick, uiPeriod)) {
            (void)MediaServiceCall(pfnMMVSendEmptyPacket, "MMVSendEmptyPacket", 0, 0u);
        }
        (void)OSAK_SleepMs(static_cast<int>(kTickMs));
    }
    return nullptr;
}
