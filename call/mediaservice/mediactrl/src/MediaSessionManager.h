#ifndef MEDIA_SESSION_MANAGER_H_
#define MEDIA_SESSION_MANAGER_H_

/* The registry of media sessions: it hands out session ids and owns every registered session.
 * The service creates exactly one. Its operations hold the manager mutex for the map. */

#include <stdint.h>

#include <map>

#include "media_mutex.h"

class CMediaSession;

class CMediaSessionManager {
public:
    /* An empty map and an id counter of 0. */
    CMediaSessionManager();
    /* Deletes every session still registered; the service never destroys its manager. */
    ~CMediaSessionManager();

    CMediaSessionManager(const CMediaSessionManager &) = delete;
    CMediaSessionManager &operator=(const CMediaSessionManager &) = delete;

    std::map<uint32_t, CMediaSession *> m_mapSession; /* by session id, ascending */
    uint32_t m_ulSessionCounter;                      /* the last id given out */
    MediaMutex m_Mutex;
};

#endif
