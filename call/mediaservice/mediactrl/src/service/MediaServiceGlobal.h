#ifndef MEDIA_SERVICE_GLOBAL_H_
#define MEDIA_SERVICE_GLOBAL_H_

/* The one process-wide object of libZEV_Media, built when the library is loaded and never
 * torn down: its destructor, run at unload, destroys only the service mutex. */

#include <stdint.h>

#include <atomic>

#include "logrid.h"
#include "logrid_trace.h"
#include "media_mutex.h"
#include "zev_media_export.h"

class CMediaService;
class CMediaMsg;
class IMediaService;

class CMediaServiceGlobal {
public:
    CMediaServiceGlobal();
    virtual ~CMediaServiceGlobal();

    CMediaServiceGlobal(const CMediaServiceGlobal &) = delete;
    CMediaServiceGlobal &operator=(const CMediaServiceGlobal &) = delete;

    /* Created by the constructor and never replaced or destroyed. */
    CMediaService *m_pMediaService;
    CMediaMsg *m_pMediaMsg;
    /* Taken by the exported entry points around their initialisation check and, in some,
     * around the whole call; the service itself never takes it. */
    MediaMutex m_Mutex;

    /* The log sink that every log statement of the service side reads afresh (see
     * MediaServiceLog.h). The log switches write these fields under the service mutex while
     * any thread, the engines' callback threads included, reads them without a lock; they
     * are atomic words so that such a read sees either the old or the new value. */
    std::atomic<Logrid *> g_Logrid;            /* the service's file logger, or null */
    std::atomic<LogOutputFunc> g_pfnLogOutput; /* the host's log function, or null */
    std::atomic<uint32_t> g_logMode;           /* 1: through the host function */
    /* The reason code of the last thin-client disconnect, 0 after a connect; written and read
     * on the threads that deliver notifications. */
    std::atomic<uint32_t> g_ulTcLinkState;
};

CMediaServiceGlobal *GetMediaServiceGlobal();

extern "C" {
/* The service object behind the media API. */
ZEV_MEDIA_API IMediaService *GetMediaService(void);
}

#endif
