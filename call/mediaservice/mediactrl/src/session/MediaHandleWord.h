#ifndef MEDIA_HANDLE_WORD_H_
#define MEDIA_HANDLE_WORD_H_

/* A session's engine handle words (audio channel, video and data streams) are written by the
 * open and the close on the host thread that runs them, and read by the requests other host
 * threads make on the same session meanwhile (a user interface thread changing the camera while
 * a signalling thread hangs up). Each read and write is one atomic step: a request sees the
 * handle or nothing, and work it queues for a handle just closed finds the channel gone on its
 * media thread. */

inline void *MediaHandleNow(void *const &rHandle)
{
    return __atomic_load_n(&rHandle, __ATOMIC_ACQUIRE);
}

inline void MediaHandleSet(void **phHandle, void *pValue)
{
    __atomic_store_n(phHandle, pValue, __ATOMIC_RELEASE);
}

#endif
