#ifndef RTC_MEDIA_GLOBAL_H_
#define RTC_MEDIA_GLOBAL_H_

/* The one static object of the RTC media layer: its registry of media objects, its media
 * message-thread object and its log sink, which the media message threads log through as
 * "RTCMedia" (RtcMediaLog.h). */

#include <stdint.h>

#include <atomic>

#include "logrid.h"
#include "logrid_trace.h"
#include "media_mutex.h"
#include "zev_media_export.h"

class CMediaMsg;
class CMediaManager;

class ZEV_MEDIA_API CMediaGlobal {
public:
    CMediaGlobal();
    /* Destroys the mutex only; the registry and the message-thread object live until the
     * process ends. */
    virtual ~CMediaGlobal();

    CMediaGlobal(const CMediaGlobal &) = delete;
    CMediaGlobal &operator=(const CMediaGlobal &) = delete;

    static CMediaGlobal *GetMediaGlobalVar();

    /* The registry of media objects; lives until the process ends. */
    CMediaManager *m_pMediaManager;
    /* A second message-thread object: it starts the same two threads as the service's. */
    CMediaMsg *m_pMediaMsg;
    MediaMutex m_Mutex;
    /* The log sink (MediaSinkLog.h), read by every statement without a lock. */
    std::atomic<Logrid *> g_Logrid;            /* the "RTCMedia" log, or null */
    std::atomic<LogOutputFunc> g_pfnLogOutput; /* the host's log function, or null */
    std::atomic<uint32_t> g_logMode;           /* 1: through the host function */
    /* Path handed to the video socket table. */
    char m_acSocketPath[256];
};

/* The stop of the RTC media layer, run by MEDIA_Uninit: when SetMediaGlobalConfigs started it,
 * stops the media message threads, the threads of the media objects the host has not deleted
 * (the host deletes them first) and the engines the layer started (RtcMediaManager.cpp); false
 * when it was not started. */
bool RtcMediaLayerStop();
/* How long DeleteMediaObject waits for the layer's own calls still using the object and for the
 * object's threads (5000 ms at load): an object still in use then, or with a thread that has not
 * ended, is deleted by a later delete or the stop. The stop and a capture's stop wait as long
 * for a thread. Gives the old value (RtcMediaManager.cpp). */
uint32_t RtcMediaSetDeleteWaitMs(uint32_t uiWaitMs);
uint32_t RtcMediaDeleteWaitMs();
/* The video and audio engine steps of that stop (RtcVideoEngine.cpp, RtcAudioEngine.cpp). */
void RtcVideoEngineStop();

#endif
