#ifndef MEDIA_AUDIO_CALL_H_
#define MEDIA_AUDIO_CALL_H_

/* One call of an audio service function on the caller's thread. */

#include <stdint.h>

#include <utility>

#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"

/* Calls pfn, the bound pointer as the caller read it; a pointer that is not bound is logged
 * "function: [%s] not found" with pszName and gives ulMissing. */
template <class R, class... P, class... A>
uint32_t AudioServiceCall(R (*pfn)(P...), const char *pszName, uint32_t ulMissing, A &&...args)
{
    if (pfn == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND(pszName);
        return ulMissing;
    }
    return pfn(std::forward<A>(args)...);
}

/* MMA_CALL(0, MMASetLog, level, size): reads pfnMMASetLog once and names MMASetLog, so the
 * pointer and the logged name always agree. */
#define MMA_CALL(missing, name, ...) AudioServiceCall(pfn##name, #name, missing, ##__VA_ARGS__)

#endif
