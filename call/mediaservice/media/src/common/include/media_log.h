#ifndef MEDIA_LOG_H_
#define MEDIA_LOG_H_

#ifndef __cplusplus
#error "media_log.h is a C++ header"
#endif

/* The three media log channels of the shared transport code. Each library that carries this
 * code has its own three channels; a channel hands its lines to a host function (mode 1) or to
 * its own rotating log file, or drops them while neither is set. */

#include "logrid.h"
#include "logrid_trace.h"

enum EN_MEDIA_LOG_INDEX : unsigned int {
    MEDIA_LOG_AUDIO = 0,
    MEDIA_LOG_VIDEO = 1,
    MEDIA_LOG_VIDEO_TRACE = 2,
    MEDIA_LOG_BUTT
};

/* Mode of a channel whose lines go to the host function. */
#define MEDIA_LOG_MODE_HOST 1

extern "C" {

/* The channel's slots; null, null, 0 and null for an index above 2. */
Logrid *MediaLogGetHandle(unsigned int uiIndex);
LogOutputFunc MediaLogGetFunc(unsigned int uiIndex);
int MediaLogGetMode(unsigned int uiIndex);
const char *MediaLogGetTag(unsigned int uiIndex);

/* Off: pauses the file logger and forgets the host function. On in mode 1: lines go to
 * pfnHost. On otherwise: opens "<dir>/<channel file>" with the size, count and level (-1 gives
 * 2), or, when a logger is open, only applies the level and the pause (-1 leaves each alone).
 * 0; -1 for an index above 2, or a null or empty directory in file mode. */
int MediaLogSwitch(unsigned int uiIndex, bool bOn, const char *pcDir, int iMaxSizeKB, int iCount,
                   int iLevel, int iPause, LogOutputFunc pfnHost, int iMode);
/* The file logger alone paused and let go (the host function and the mode stay): a service's
 * stop, so that no log of an unloaded library takes lines; the next switch on opens it again. */
void MediaLogPauseFile(unsigned int uiIndex);
/* Level and size (capped at 10240 KB) of an open file logger. 0; -1 for an index above 2 or a
 * file-mode channel without a logger. A host-mode channel answers 0 and changes nothing. */
int MediaLogUpdateParams(unsigned int uiIndex, int iLevel, int iMaxSizeKB);

}  // extern "C"

/* One log statement on a channel, naming its module and source file. The host function gets
 * the syslog levels 3, 4, 6 and 7, the file logger its own 0 to 3. */
#define MEDIA_LOG_FROM(ch, module, src, fileLevel, hostLevel, fmt, ...)                        \
    do {                                                                                       \
        LogOutputFunc pfnMediaLog_ = MediaLogGetFunc(ch);                                      \
        if (MediaLogGetMode(ch) == MEDIA_LOG_MODE_HOST && pfnMediaLog_ != nullptr) {           \
            const _LogBasicInfo stMediaLogInfo_ = {fmt, MediaLogGetTag(ch), __FUNCTION__,      \
                                                   __LINE__, (hostLevel)};                     \
            WriteLog(pfnMediaLog_, &stMediaLogInfo_, ##__VA_ARGS__);                           \
        } else if (Logrid *pMediaLogger_ = MediaLogGetHandle(ch)) {                            \
            pMediaLogger_->TraceOut((module), __FUNCTION__, (src), __LINE__, (fileLevel), fmt, \
                                    ##__VA_ARGS__);                                            \
        }                                                                                      \
    } while (0)

/* One log statement on a channel, naming `src` as its source file. */
#define MEDIA_LOG_SRC_AT(ch, src, fileLevel, hostLevel, fmt, ...) \
    MEDIA_LOG_FROM(ch, "", src, fileLevel, hostLevel, fmt, ##__VA_ARGS__)

/* One log statement of the transport code on a channel. */
#define MEDIA_LOG_AT(ch, fileLevel, hostLevel, fmt, ...) \
    MEDIA_LOG_FROM(ch, "", __FILE__, fileLevel, hostLevel, fmt, ##__VA_ARGS__)

#define MEDIA_LOG_ERR(ch, fmt, ...) MEDIA_LOG_AT(ch, E_LOG_ERROR, 3u, fmt, ##__VA_ARGS__)
#define MEDIA_LOG_WARN(ch, fmt, ...) MEDIA_LOG_AT(ch, E_LOG_WARNING, 4u, fmt, ##__VA_ARGS__)
#define MEDIA_LOG_INFO(ch, fmt, ...) MEDIA_LOG_AT(ch, E_LOG_INFO, 6u, fmt, ##__VA_ARGS__)
#define MEDIA_LOG_DBG(ch, fmt, ...) MEDIA_LOG_AT(ch, E_LOG_DEBUG, 7u, fmt, ##__VA_ARGS__)

#endif
