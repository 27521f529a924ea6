#ifndef RTC_MEDIA_LOG_STORE_H_
#define RTC_MEDIA_LOG_STORE_H_

/* The engines' log settings that CMedia::SetMediaLogParams keeps for the layer's start, which
 * builds the engines' start records from them. All empty at load. */

#include <stdint.h>

#include "zev_audio.h"

struct tagRTC_ENGINE_LOG_STORE {
    char szLogPath[ZEV_PATH_LEN]; /* the log folder, ending in "/" when not empty */
    uint32_t iAudioLogLevel;
    uint32_t iAudioMaxSize; /* KiB */
    int32_t iAudioTrace;
    uint32_t iVideoLogLevel;
    uint32_t iVideoMaxSize; /* MiB */
};

/* A copy of the settings as the last successful SetMediaLogParams left them. */
void RtcMediaGetEngineLogStore(tagRTC_ENGINE_LOG_STORE *pstStore);

#endif
