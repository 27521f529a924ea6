// The operation lock of one session.
#include "MediaSessionLock.h"

#include <chrono>

bool CMediaSessionLock::Lock(uint32_t uiWaitMs, const std::atomic<bool> *pbGiveUp)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_uiDepth != 0 && m_Owner != self) {
        const auto freeOrGivenUp = [&] {
            return m_uiDepth == 0 || (pbGiveUp != nullptr && pbGiveUp->load());
        };
        (void)m_Free.wait_for(lock, std::chrono::milliseconds(uiWaitMs), freeOrGivenUp);
        if (m_uiDepth != 0) {
            return false;
        }
    }
    m_Owner = self;
    ++m_uiDepth;
    return true;
}

void CMediaSessionLock::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_uiDepth == 0 || --m_uiDepth != 0) {
            return;
        }
        m_Owner = std::thread::id();
    }
    m_Free.notify_all();
}

void CMediaSessionLock::Wake()
{
    // Taken and let go first: a waiter that read its flag before it was set is waiting by now.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
    }
    m_Free.notify_all();
}
