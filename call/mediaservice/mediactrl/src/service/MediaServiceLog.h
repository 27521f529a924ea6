#ifndef MEDIA_SERVICE_LOG_H_
#define MEDIA_SERVICE_LOG_H_

/* The log statement of the service side (service, sessions, audio and video control, media
 * API, capability negotiation, strategies):
 *
 *     MEDIASERVICE_LOG(E_LOG_WARNING, "text %u", value);
 *     MEDIASERVICE_TRACE("OperationName");   // entry and exit lines for the scope
 *
 * Each statement goes to exactly one sink, chosen from the service global's three sink fields
 * as they are at that moment (MediaSinkLog.h): the host function with tag "MediaService" and
 * levels 3/4/6/7, else the file logger with module "MediaService" and levels 0 to 3, else
 * nothing. */

#include <stdint.h>

#include <type_traits>
#include <utility>

#include "MediaServiceGlobal.h"
#include "MediaSinkLog.h"

/* The tag of service-side lines at the host function and their module in the log file. */
#define MEDIASERVICE_MODULE "MediaService"

#define MEDIASERVICE_LOG(level, format, ...) \
    MEDIA_SINK_LOG(GetMediaServiceGlobal(), MEDIASERVICE_MODULE, level, format, ##__VA_ARGS__)

#define MEDIASERVICE_TRACE(name)                             \
    CMediaSinkTrace<CMediaServiceGlobal> mediaServiceTrace_( \
        GetMediaServiceGlobal(), MEDIASERVICE_MODULE, name, __FILE__, __LINE__)

/* Whether the line below for the function `name` (MMV... the video service's, any other the
 * audio service's) is an error: it is one when the medium was asked for and its library did not
 * bind (that failure is logged at the start too), and an info line when the host started the
 * layer without that medium, whose every call is skipped so (an ordinary case). */
bool MediaServiceNotFoundIsError(const char *pszName);

/* A call into a service library through a pointer that is not bound is skipped with this
 * line, and the step counts as success. A log statement keeps its level in a record of its
 * own: one statement per level. */
#define MEDIASERVICE_LOG_NOT_FOUND(name)                                     \
    do {                                                                     \
        if (MediaServiceNotFoundIsError(name)) {                             \
            MEDIASERVICE_LOG(E_LOG_ERROR, "function: [%s] not found", name); \
        } else {                                                             \
            MEDIASERVICE_LOG(E_LOG_INFO, "function: [%s] not found", name);  \
        }                                                                    \
    } while (0)

namespace mediaservice {

/* True, with "<name> PTR is Null." (error), for a null pointer. */
inline bool IsNull(const void *pv, const char *pszName)
{
    if (pv != nullptr) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", pszName);
    return true;
}

/* A result passed on; its failure text is logged (error) when it is non-zero. */
inline int LoggedResult(int iResult, const char *pszFailure)
{
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszFailure);
    }
    return iResult;
}

}  // namespace mediaservice

/* Calls pfn, the bound pointer as the caller read it, and gives its result (0 for a function
 * without one); a pointer that is not bound is logged "function: [%s] not found" with pszName
 * and gives ulMissing. */
template <class R, class... P, class... A>
uint32_t MediaServiceCall(R (*pfn)(P...), const char *pszName, uint32_t ulMissing, A &&...args)
{
    if (pfn == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND(pszName);
        return ulMissing;
    }
    if constexpr (std::is_void_v<R>) {
        pfn(std::forward<A>(args)...);
        return 0;
    } else {
        return pfn(std::forward<A>(args)...);
    }
}

#endif
