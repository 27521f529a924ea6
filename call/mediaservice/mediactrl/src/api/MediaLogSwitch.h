#ifndef MEDIA_LOG_SWITCH_H_
#define MEDIA_LOG_SWITCH_H_

/* The request of the log switches (MEDIA_SetLog, MEDIA_SetSupportLog): the service's own log
 * and the settings of the engines' logs. */

#include <stdint.h>

#include <string>

#include "logrid_trace.h"

class CMediaLogSwitch {
public:
    CMediaLogSwitch();
    virtual ~CMediaLogSwitch();
    /* Returns 0 without reading its argument; nothing calls it. The class has no Result. */
    virtual int Parse(void *pvParam);

    uint32_t m_uiMaxSizeKB;   /* size of one log file, KB (5120 by default) */
    int32_t m_iPause;         /* -1 leave as is, 1 pause, other values resume */
    uint32_t m_uiSwitch;      /* 0 switches the service log off */
    uint32_t m_uiFileCount;   /* files kept */
    int32_t m_iLevel;         /* print level 0..3; -1 information */
    std::string m_strLogFile; /* file of the service log */
    std::string m_strLogDir;  /* folder of the service log, ending in "/"; also the engines' */
    int32_t m_iAudioLogLevel; /* the engines' logs */
    int32_t m_iAudioMaxSize;  /* KB */
    int32_t m_iAudioTrace;
    int32_t m_iVideoLogLevel;
    int32_t m_iVideoMaxSize;      /* MB */
    LogOutputFunc m_pfnLogOutput; /* the host's log function */
    int32_t m_iMode;              /* 1: through the host function */
};

#endif
