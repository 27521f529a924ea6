// The hang-up thread: deletions asked for inside the host's callback, carried out in turn.
#include "MediaHangUps.h"

#include <sys/prctl.h>

#include <chrono>
#include <system_error>

#include "MediaServiceLog.h"

namespace {

thread_local bool t_bHangUpThread = false;

}  // namespace

CMediaHangUps &MediaHangUps()
{
    static CMediaHangUps *s_pHangUps = new CMediaHangUps;  // never freed: see the header
    return *s_pHangUps;
}

bool CMediaHangUps::OnThread()
{
    return t_bHangUpThread;
}

bool CMediaHangUps::Defer(std::function<void()> pfnWork)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Thread.joinable() || m_bEnded) {
        if (m_Thread.joinable()) {
            m_Thread.join();  // ended: it left its loop
        }
        m_bStop = false;
        m_bEnded = false;
        try {
            m_Thread = std::thread(&CMediaHangUps::Run, this);
        } catch (const std::system_error &) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "the hang-up thread cannot be started");
            return false;
        }
    }
    m_Queue.push_back(std::move(pfnWork));
    m_Wake.notify_all();
    return true;
}

bool CMediaHangUps::Pending()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bBusy || !m_Queue.empty();
}

bool CMediaHangUps::WaitIdle(uint32_t uiMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Idle.wait_for(lock, std::chrono::milliseconds(uiMs),
                           [&] { return !m_bBusy && m_Queue.empty(); });
}

bool CMediaHangUps::Stop(uint32_t uiMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Thread.joinable()) {
        return true;
    }
    m_bStop = true;
    m_Wake.notify_all();
    if (!m_Idle.wait_for(lock, std::chrono::milliseconds(uiMs), [&] { return m_bEnded; })) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "the hang-up thread still at work after %u ms", uiMs);
        return false;
    }
    std::thread thread = std::move(m_Thread);
    lock.unlock();
    thread.join();  // it has left its loop
    return true;
}

void CMediaHangUps::Run()
{
    t_bHangUpThread = true;
    (void)prctl(PR_SET_NAME, "MediaHangUp", 0, 0, 0);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [&] { return m_bStop || !m_Queue.empty(); });
        if (m_Queue.empty()) {
            break;  // stopping, and nothing left
        }
        std::function<void()> pfnWork = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_bBusy = true;
        lock.unlock();
        pfnWork();
        lock.lock();
        m_bBusy = false;
        if (m_Queue.empty()) {
            m_Idle.notify_all();
        }
    }
    m_bEnded = true;
    m_Idle.notify_all();
}
