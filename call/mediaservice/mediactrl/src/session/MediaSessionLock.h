#ifndef MEDIA_SESSION_LOCK_H_
#define MEDIA_SESSION_LOCK_H_

/* The lock that makes one session's channel and stream operations from several host threads
 * (opens, starts, stops, closes, updates, keys and addresses, the hang-up of a deletion) take
 * effect one after the other, as if made in turn: no two channels or streams for one slot, no
 * handle word written by two opens, no channel closed twice.
 *
 * It is held across a close, which waits for the media threads; those may be raising an event
 * whose host callback calls the layer. So a thread inside a host callback (MediaHostCall.h)
 * never waits for it: it takes the lock when it is free (or already its own) and is refused
 * otherwise. A host thread waits for it, bounded. Lock order: this lock, then the pair ledgers
 * and the session's data mutex; it is never waited for under the service mutex or the session
 * manager's mutex. Recursive for its owner. */

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CMediaSessionLock {
public:
    CMediaSessionLock() = default;
    CMediaSessionLock(const CMediaSessionLock &) = delete;
    CMediaSessionLock &operator=(const CMediaSessionLock &) = delete;

    /* Takes the lock, waiting at most uiWaitMs while another thread holds it (0: not at all);
     * false when it stayed taken, or as soon as *pbGiveUp (when given) is true: a session being
     * deleted answers its callers at once rather than after the hang-up. */
    bool Lock(uint32_t uiWaitMs, const std::atomic<bool> *pbGiveUp = nullptr);
    void Unlock();
    /* The waiters look at their give-up flag again (after it was set). */
    void Wake();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    std::thread::id m_Owner;
    uint32_t m_uiDepth = 0;
};

#endif
