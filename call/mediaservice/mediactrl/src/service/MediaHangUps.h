#ifndef MEDIA_HANG_UPS_H_
#define MEDIA_HANG_UPS_H_

/* The layer's hang-up thread ("MediaHangUp"). A host that deletes a session inside its
 * callback (MediaHostCall.h) cannot wait there for the session's close: the close may have to
 * join the very thread the callback runs on, or run on it after the callback. The deletion is
 * handed to this thread, which carries it out as a host thread's deletion would, in the order
 * the deletions came; its closes finish as soon as the callback has returned. The thread is
 * started by the first such deletion and ended by the stop of the layer, after what it was
 * given is done. */

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CMediaHangUps {
public:
    CMediaHangUps() = default;
    CMediaHangUps(const CMediaHangUps &) = delete;
    CMediaHangUps &operator=(const CMediaHangUps &) = delete;

    /* Queues the work, starting the thread when none runs; false (nothing queued) when the
     * thread cannot be started. */
    bool Defer(std::function<void()> pfnWork);
    /* True while work is queued or running. */
    bool Pending();
    /* Waits at most uiMs until nothing is queued or running; true when so. Not from the hang-up
     * thread or inside a host callback (the work may wait for that thread). */
    bool WaitIdle(uint32_t uiMs);
    /* Lets the queued work run, then ends and joins the thread, waiting at most uiMs for it;
     * false when it was still at work (it is then left running, and a later Stop ends it). */
    bool Stop(uint32_t uiMs);
    /* True on the hang-up thread. */
    static bool OnThread();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;  // new work, or the stop
    std::condition_variable m_Idle;  // the queue ran empty, or the thread ended
    std::deque<std::function<void()>> m_Queue;
    std::thread m_Thread;
    bool m_bBusy = false;   // a piece of work runs
    bool m_bStop = false;   // end once the queue is empty
    bool m_bEnded = false;  // the thread has left its loop
};

/* The layer's one hang-up thread; never destroyed (a process that exits with the layer started
 * is stopped by the stop at exit, which ends the thread). */
CMediaHangUps &MediaHangUps();

#endif
