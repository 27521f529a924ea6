#ifndef MEDIA_SERVICE_NOTIFY_H_
#define MEDIA_SERVICE_NOTIFY_H_

/* The record by which an engine event enters the notification path, and the service notify
 * callback that receives it. */

#include <stdint.h>

#include <atomic>

#include "MediaServiceImpl.h"

/* Built on the stack of the event entry; lives for the call. */
struct tagMediaserviceNtfStruct {
    uint32_t mediaType; /* 1 audio, 2 video, 3 data */
    void *handle;       /* the channel or stream that raised it; null for service-wide events */
    uint32_t eventId;   /* _EN_MMA_EVENT or _EN_MMV_EVENT */
    void *userData;     /* the value registered with the callback */
    void *eventData;    /* owned by the raising service, valid during the call */
    uint32_t dataLen;
};

/* g_pfnServiceNotify: null until the host registers its callback; written by the host's
 * thread, read by the services' threads. */
extern std::atomic<MEDIA_PFN_SERVICE_NOTIFY> g_pfnServiceNotify;

#endif
