#ifndef MEDIA_SESSION_MANAGER_H_
#define MEDIA_SESSION_MANAGER_H_

/* The registry of media sessions: it hands out session ids (1 to 0xFFFFFFFE, skipping ids
 * still in use after a wrap), owns every registered session and finds sessions by id, by
 * position and by engine handle. The service creates exactly one. Its operations hold the
 * manager mutex (recursive) for the map.
 *
 * Lifetime: a CMediaSessionRef from AcquireSessionById or AcquireSessionByPtr keeps its
 * session alive for as long as it is held (one call). DeleteSession unregisters the session at
 * once, so later lookups find nothing, then waits (at most m_uiDeleteWaitMs) until the last
 * reference is gone and destroys the session on its own thread: the destructor's post-close
 * calls never run on a media or engine thread. A session whose references outlast the wait is
 * kept aside and destroyed by the next DeleteSession or the manager's destructor once free.
 * The raw lookups (GetSessionById, GetSessionByIndex) give pointers that a delete on another
 * thread may free.
 *
 * One session's operations: AcquireSessionForOp gives a reference that also holds the
 * session's operation lock (MediaSessionLock.h), so that the channel and stream operations of
 * several host threads take effect one after the other. */

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "media_mutex.h"
#include "media_service_types.h"

class CMediaSession;
class CMediaSessionManager;

/* A counted reference to a registered session; move-only. An empty reference holds none. */
class CMediaSessionRef {
public:
    CMediaSessionRef() : m_pManager(nullptr), m_pSession(nullptr), m_bOpLocked(false) {}
    CMediaSessionRef(CMediaSessionRef &&rOther) noexcept;
    CMediaSessionRef &operator=(CMediaSessionRef &&rOther) noexcept;
    ~CMediaSessionRef();
    CMediaSessionRef(const CMediaSessionRef &) = delete;
    CMediaSessionRef &operator=(const CMediaSessionRef &) = delete;

    CMediaSession *Get() const { return m_pSession; }
    /* True when the reference holds the session's operation lock. */
    bool OpLocked() const { return m_bOpLocked; }
    CMediaSession *operator->() const { return m_pSession; }
    explicit operator bool() const { return m_pSession != nullptr; }
    /* Lets the session go before the reference's scope ends. */
    void Reset();

private:
    friend class CMediaSessionManager;
    CMediaSessionRef(CMediaSessionManager *pManager, CMediaSession *pSession)
        : m_pManager(pManager), m_pSession(pSession), m_bOpLocked(false)
    {
    }

    CMediaSessionManager *m_pManager;
    CMediaSession *m_pSession;
    bool m_bOpLocked;
};

class CMediaSessionManager {
public:
    /* An empty map and an id counter of 0. */
    CMediaSessionManager();
    /* Deletes every session still registered or kept aside; the service never destroys its
     * manager. No reference may be held by then. */
    ~CMediaSessionManager();

    CMediaSessionManager(const CMediaSessionManager &) = delete;
    CMediaSessionManager &operator=(const CMediaSessionManager &) = delete;

    /* Registers *ppSession (a new session when it is null) under the next free id, stores the
     * id in it and writes it back; the id. */
    uint32_t CreatSession(CMediaSession **ppSession);
    uint32_t CreatSession();
    /* Unregisters the session and destroys it once no reference holds it (see above). */
    void DeleteSession(uint32_t ulSessionId);
    /* DeleteSession in two steps, so that the wait for references can run outside the lock
     * the caller holds for the first: Unregister takes the session out of the map (later
     * lookups find nothing) and gives it, or null with the lines of DeleteSession for id 0 or
     * an unknown id; Destroy waits for its references and destroys it (or keeps it aside). */
    CMediaSession *Unregister(uint32_t ulSessionId);
    void Destroy(CMediaSession *pSession, uint32_t ulSessionId);
    CMediaSession *GetSessionById(uint32_t ulSessionId);
    /* The n-th session (from 1) in ascending id order; null for 0 or past the count. */
    CMediaSession *GetSessionByIndex(uint32_t ulIndex);
    /* 1 when a session other than ulSessionId has a medium of enMediaType open. */
    uint32_t IsExistSessionExcludeID(uint32_t ulSessionId, ENUM_MEDIA_TYPE enMediaType);
    /* The id of the first session whose handle of the medium (1, 2, 4) equals pHandle; a null
     * handle matches the first session without one; other types match nothing. */
    uint32_t GetSessionIdByHandle(void *pHandle, ENUM_MEDIA_TYPE enMediaType);
    uint32_t GetSessionIdByAudioHandle(void *pHandle);
    uint32_t GetSessionIdByVideoHandle(void *pHandle);
    /* Asks audio control for each session's engine channel (on this thread). */
    uint32_t GetSessionIdByAudioChannelId(uint32_t ulChannelId);

    /* A reference to the session with this id; empty (with the lookup's log line) when none. */
    CMediaSessionRef AcquireSessionById(uint32_t ulSessionId);
    /* A reference to the registered session at this address (an engine callback's user value);
     * empty when no registered session is there. */
    CMediaSessionRef AcquireSessionByPtr(const void *pSession);
    /* A reference that also holds the session's operation lock, for the operation pszOp. Empty,
     * with a line, for an unknown session (the lookup's), for a session whose deletion has
     * claimed its hang-up (unless bHangUp: the deletion's own), and when the lock stays taken:
     * a host thread waits for it at most m_uiOpWaitMs, a thread inside a host callback not at
     * all (MediaSessionLock.h); a deletion that claims the hang-up meanwhile ends that wait at
     * once. */
    CMediaSessionRef AcquireSessionForOp(uint32_t ulSessionId, const char *pszOp,
                                         bool bHangUp = false);
    /* Whether the registered session with this id has its deletion under way (its hang-up
     * claimed), with the refusal line for pszOp when so; no line for an unknown id. */
    bool RefusedAsDeleted(uint32_t ulSessionId, const char *pszOp);

    std::map<uint32_t, CMediaSession *> m_mapSession; /* by session id, ascending */
    uint32_t m_ulSessionCounter;                      /* the last id given out */
    MediaMutex m_Mutex;
    uint32_t m_uiDeleteWaitMs; /* how long DeleteSession waits for references: 5000 */
    uint32_t m_uiOpWaitMs;     /* how long a host thread waits for an operation lock: 30000 */

private:
    friend class CMediaSessionRef;
    /* Takes a reference to a registered session; called under m_Mutex. */
    CMediaSessionRef Pin(CMediaSession *pSession);
    void Unpin(CMediaSession *pSession);
    /* Destroys the sessions kept aside that no reference holds any more. */
    void DestroyReleased();

    std::mutex m_PinMutex; /* guards the two members below; taken after m_Mutex */
    std::condition_variable m_PinCond;
    std::map<const CMediaSession *, uint32_t> m_mapPins; /* references per session */
    std::vector<CMediaSession *> m_vecRetired;           /* unregistered, still referenced */
};

#endif
