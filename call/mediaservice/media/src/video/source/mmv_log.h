#ifndef MMV_LOG_H_
#define MMV_LOG_H_

/* Log statements of the video service: channel 1 (video) or 2 (video trace) of the library's
 * own media log channels, module the channel's tag, source "video". */

#include "media_log.h"

#define MMV_LOG_AT(ch, fileLevel, hostLevel, fmt, ...) \
    MEDIA_LOG_FROM(ch, MediaLogGetTag(ch), "video", fileLevel, hostLevel, fmt, ##__VA_ARGS__)

#define MMV_LOG_ERR(fmt, ...) MMV_LOG_AT(MEDIA_LOG_VIDEO, E_LOG_ERROR, 3u, fmt, ##__VA_ARGS__)
#define MMV_LOG_WARN(fmt, ...) MMV_LOG_AT(MEDIA_LOG_VIDEO, E_LOG_WARNING, 4u, fmt, ##__VA_ARGS__)
#define MMV_LOG_INFO(fmt, ...) MMV_LOG_AT(MEDIA_LOG_VIDEO, E_LOG_INFO, 6u, fmt, ##__VA_ARGS__)
#define MMV_LOG_DBG(fmt, ...) MMV_LOG_AT(MEDIA_LOG_VIDEO, E_LOG_DEBUG, 7u, fmt, ##__VA_ARGS__)

#define MMV_TRACE_ERR(fmt, ...) \
    MMV_LOG_AT(MEDIA_LOG_VIDEO_TRACE, E_LOG_ERROR, 3u, fmt, ##__VA_ARGS__)
#define MMV_TRACE_INFO(fmt, ...) \
    MMV_LOG_AT(MEDIA_LOG_VIDEO_TRACE, E_LOG_INFO, 6u, fmt, ##__VA_ARGS__)
#define MMV_TRACE_DBG(fmt, ...) \
    MMV_LOG_AT(MEDIA_LOG_VIDEO_TRACE, E_LOG_DEBUG, 7u, fmt, ##__VA_ARGS__)

#endif
