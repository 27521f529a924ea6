#ifndef MEDIA_SERVICE_LOG_H_
#define MEDIA_SERVICE_LOG_H_

/* The log statement of the service side (service, sessions, audio and video control, media
 * API, capability negotiation, strategies):
 *
 *     MEDIASERVICE_LOG(E_LOG_WARNING, "text %u", value);
 *
 * Each statement goes to exactly one sink, chosen from the service global's three sink fields
 * as they are at that moment:
 *   1. log mode 1 and a host log function: WriteLog with that function, tag "MediaService"
 *      and the host's syslog-style level (3 error, 4 warning, 6 info, 7 debug);
 *   2. otherwise an open file logger: its TraceOut with module "MediaService" and the level
 *      0 error, 1 warning, 2 info, 3 debug;
 *   3. otherwise nothing, and nothing is formatted. */

#include <atomic>

#include "MediaServiceGlobal.h"
#include "logrid.h"
#include "logrid_trace.h"

/* The tag of service-side lines at the host function and their module in the log file. */
#define MEDIASERVICE_MODULE "MediaService"

/* The host function's level for a file-logger level. */
constexpr unsigned int MediaServiceHostLevel(tagE_LOG_LEVEL level)
{
    return level == E_LOG_ERROR ? 3u : level == E_LOG_WARNING ? 4u : level == E_LOG_INFO ? 6u : 7u;
}

#define MEDIASERVICE_LOG(level, format, ...)                                                      \
    do {                                                                                          \
        CMediaServiceGlobal *pLogGlobal_ = GetMediaServiceGlobal();                               \
        LogOutputFunc pfnLogHost_ = pLogGlobal_->g_pfnLogOutput.load(std::memory_order_relaxed);  \
        if (pLogGlobal_->g_logMode.load(std::memory_order_relaxed) == 1 &&                        \
            pfnLogHost_ != nullptr) {                                                             \
            static const _LogBasicInfo stLogInfo_ = {format, MEDIASERVICE_MODULE, __func__,       \
                                                     __LINE__, MediaServiceHostLevel(level)};     \
            WriteLog(pfnLogHost_, &stLogInfo_, ##__VA_ARGS__);                                    \
        } else if (Logrid *pLogFile_ = pLogGlobal_->g_Logrid.load(std::memory_order_relaxed)) {   \
            pLogFile_->TraceOut(MEDIASERVICE_MODULE, __func__, __FILE__, __LINE__, level, format, \
                                ##__VA_ARGS__);                                                   \
        }                                                                                         \
    } while (0)

#endif
