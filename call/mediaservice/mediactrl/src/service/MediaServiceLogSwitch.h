#ifndef MEDIA_SERVICE_LOG_SWITCH_H_
#define MEDIA_SERVICE_LOG_SWITCH_H_

/* The log settings that the log switches keep for the next start: the service log switch,
 * handed to MMALogSwitch and MMVLogSwitch, and the engines' log settings. Written by the
 * switches and read by the start, both under the service mutex. */

#include <stdint.h>

#include "logrid_trace.h"

typedef struct tagMEDIA_SERVICE_LOG_SWITCH {
    uint32_t uiMaxSizeKB;
    int32_t iPause;    /* -1 leave as is, 1 pause, other resume */
    uint32_t uiSwitch; /* 1 on, 0 off */
    uint32_t uiFileCount;
    int32_t iLevel; /* -1 default */
    char acLogDir[256];
    LogOutputFunc pfnLogOutput;
    uint32_t uiMode; /* 1: through the host function */
} tagMEDIA_SERVICE_LOG_SWITCH;

typedef struct tagMEDIA_ZEV_LOG_PARAMS {
    int32_t iAudioLogLevel;
    int32_t iAudioMaxSize;
    int32_t iAudioTrace;
    int32_t iVideoLogLevel;
    int32_t iVideoMaxSize;
} tagMEDIA_ZEV_LOG_PARAMS;

/* Zero at load. */
extern tagMEDIA_SERVICE_LOG_SWITCH g_stServiceLogSwitch;
extern tagMEDIA_ZEV_LOG_PARAMS g_ZEVLogParams;

#endif
