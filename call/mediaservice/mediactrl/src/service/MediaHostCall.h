#ifndef MEDIA_HOST_CALL_H_
#define MEDIA_HOST_CALL_H_

/* The thread that is inside one of the host's callbacks. The notification callback runs on the
 * layer's own threads (the audio and video message threads, a channel's or a stream's receive
 * and statistics threads, the command-queue worker, the engines' threads) and, for an event the
 * host hands back, on the thread that hands it back, with the service mutex held. A MEDIA_ call
 * made there must not wait for a media thread or for a lock that a waiter for that thread
 * holds: the close it would wait for may have to join this very thread, or run on it after the
 * callback. The calls ask HostCallInside() and then refuse, or leave the work to the layer's
 * hang-up thread, instead of waiting. */

#include <stdint.h>

/* Marks the calling thread as inside a host callback for the object's life (nested marks
 * count). */
class MediaHostCallScope {
public:
    MediaHostCallScope();
    ~MediaHostCallScope();
    MediaHostCallScope(const MediaHostCallScope &) = delete;
    MediaHostCallScope &operator=(const MediaHostCallScope &) = delete;
};

/* True on a thread inside a host callback. */
bool MediaHostCallInside();

/* The calling thread's name (at most 15 characters), for the lines that refuse a call. */
struct MediaThreadName {
    char ac[16];
};
MediaThreadName MediaThreadNameNow();

#endif
