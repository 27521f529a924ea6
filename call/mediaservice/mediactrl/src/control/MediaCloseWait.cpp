// Completion tickets of the closes posted to the media threads.
#include "MediaCloseWait.h"

#include <chrono>

#include "MediaServiceLog.h"
#include "nuv_os_adapter.h"

uint32_t CMediaCloseWait::Issue()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    do {
        ++m_uiLast;
    } while (m_uiLast == 0 || m_Pending.count(m_uiLast) != 0);
    m_Pending.insert(m_uiLast);
    return m_uiLast;
}

void CMediaCloseWait::Done(uint32_t uiTicket)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Pending.erase(uiTicket) == 0) {
            return;
        }
    }
    m_Done.notify_all();
}

void CMediaCloseWait::Forget(uint32_t uiTicket)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pending.erase(uiTicket);
}

bool CMediaCloseWait::Wait(uint32_t uiTicket, uint32_t uiBoundMs, uint32_t *puiWaitedMs)
{
    auto tStart = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_Mutex);
    bool bDone = m_Done.wait_for(lock, std::chrono::milliseconds(uiBoundMs),
                                 [&] { return m_Pending.count(uiTicket) == 0; });
    if (!bDone) {
        m_Pending.erase(uiTicket);
    }
    lock.unlock();
    *puiWaitedMs = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - tStart)
                                             .count());
    return bDone;
}

namespace {

// Posts the handler with the handle word and the ticket. While the media thread runs and its
// queue refuses the post (full: another host thread posts faster than the thread works), the
// post is made again until the bound: a close is not lost to a burst of requests.
bool PostWithin(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                uint32_t ulParam2, uint32_t ulTicket, uint32_t uiBoundMs, bool (*pfnThreadAlive)())
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(uiBoundMs);
    while (MediaPostHandle(pfnPost, pfnHandler, hHandle, ulParam2, ulTicket) != 0) {
        if (!pfnThreadAlive() || std::chrono::steady_clock::now() >= tEnd) {
            return false;
        }
        OSAK_SleepMs(1);
    }
    return true;
}

}  // namespace

int CMediaCloseWait::PostAndWait(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler,
                                 void *hHandle, uint32_t ulParam2, uint32_t uiBoundMs,
                                 const char *pszPostFailed, bool (*pfnThreadAlive)())
{
    uint32_t ulTicket = Issue();
    if (!PostWithin(pfnPost, pfnHandler, hHandle, ulParam2, ulTicket, uiBoundMs, pfnThreadAlive)) {
        Forget(ulTicket);
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszPostFailed);
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "wait for close begin");
    uint32_t ulWaitedMs = 0;
    if (!Wait(ulTicket, uiBoundMs, &ulWaitedMs)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "wait for close timeout (%u ms)", uiBoundMs);
        return -1;
    }
    // In whole 10 ms steps, as a reader of this line expects.
    MEDIASERVICE_LOG(E_LOG_INFO, "wait for close end (%u ms)", ulWaitedMs / 10 * 10);
    return 0;
}

bool MediaQueuedClose(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                      CMediaCloseWait &rWaits, uint32_t uiBoundMs, bool (*pfnThreadAlive)())
{
    uint32_t ulTicket = rWaits.Issue();
    if (!PostWithin(pfnPost, pfnHandler, hHandle, 0, ulTicket, uiBoundMs, pfnThreadAlive)) {
        rWaits.Forget(ulTicket);
        if (!pfnThreadAlive()) {
            return false;
        }
        MEDIASERVICE_LOG(E_LOG_ERROR, "channel %p not freed: its queue stayed full %u ms", hHandle,
                         uiBoundMs);
        return true;
    }
    uint32_t ulWaitedMs = 0;
    if (!rWaits.Wait(ulTicket, uiBoundMs, &ulWaitedMs)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "channel %p free still queued after %u ms", hHandle,
                         uiBoundMs);
    }
    return true;
}
