#ifndef MEDIA_MUTEX_H_
#define MEDIA_MUTEX_H_

#ifndef __cplusplus
#error "media_mutex.h is a C++ header"
#endif

#include "osak_sync.h"

/* The recursive lock of the media library's own objects. Its OS-adapter record lives on the
 * heap; when that allocation fails the object is a lock that never blocks. A copy of an owner
 * gets a fresh lock of its own: the record is never shared. */
class MediaMutex {
public:
    MediaMutex();
    MediaMutex(const MediaMutex &);
    MediaMutex &operator=(const MediaMutex &) { return *this; }
    /* Waits until a thread that holds the lock has released it, then frees the record. */
    ~MediaMutex();

    void Lock();
    void Unlock() const;
    /* True when the lock was free (or is held by this thread) and is now taken; a lock that
     * never blocks always gives true. */
    bool TryLock();

private:
    OSAK_S_Mutex *m_pstMutex;
};

/* Holds a MediaMutex for the life of the scope. */
class MediaLocker {
public:
    explicit MediaLocker(MediaMutex &mutex) : m_pMutex(&mutex) { m_pMutex->Lock(); }
    ~MediaLocker() { m_pMutex->Unlock(); }
    MediaLocker(const MediaLocker &) = delete;
    MediaLocker &operator=(const MediaLocker &) = delete;

private:
    MediaMutex *m_pMutex;
};

#endif
