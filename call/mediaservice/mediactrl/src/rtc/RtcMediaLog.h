#ifndef RTC_MEDIA_LOG_H_
#define RTC_MEDIA_LOG_H_

/* The log statement of the RTC media layer and of the media message threads: the sink of
 * CMediaGlobal with module and tag "RTCMedia" (MediaSinkLog.h). */

#include "MediaSinkLog.h"
#include "rtc_media_global.h"

#define RTCMEDIA_MODULE "RTCMedia"

#define RTCMEDIA_LOG(level, format, ...) \
    MEDIA_SINK_LOG(CMediaGlobal::GetMediaGlobalVar(), RTCMEDIA_MODULE, level, format, ##__VA_ARGS__)

/* Entry and exit lines of the enclosing scope on the same sink. */
#define RTCMEDIA_TRACE(name)                                                        \
    CMediaSinkTrace<CMediaGlobal> rtcMediaTrace_(CMediaGlobal::GetMediaGlobalVar(), \
                                                 RTCMEDIA_MODULE, name, __FILE__, __LINE__)

#endif
