#ifndef MEDIA_SERVICE_GLOBAL_H_
#define MEDIA_SERVICE_GLOBAL_H_

/* The one process-wide object of libZEV_Media, built when the library is loaded. */

#include <stdint.h>

#include <atomic>

#include "logrid.h"
#include "logrid_trace.h"

class CMediaServiceGlobal {
public:
    CMediaServiceGlobal();
    virtual ~CMediaServiceGlobal();

    CMediaServiceGlobal(const CMediaServiceGlobal &) = delete;
    CMediaServiceGlobal &operator=(const CMediaServiceGlobal &) = delete;

    /* The log sink that every log statement of the service side reads afresh (see
     * MediaServiceLog.h). The log switches write these fields under the service mutex while
     * any thread, the engines' callback threads included, reads them without a lock; they
     * are atomic words so that such a read sees either the old or the new value. */
    std::atomic<Logrid *> g_Logrid;            /* the service's file logger, or null */
    std::atomic<LogOutputFunc> g_pfnLogOutput; /* the host's log function, or null */
    std::atomic<uint32_t> g_logMode;           /* 1: through the host function */
};

CMediaServiceGlobal *GetMediaServiceGlobal();

#endif
