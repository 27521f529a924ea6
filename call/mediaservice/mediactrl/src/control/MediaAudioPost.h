#ifndef MEDIA_AUDIO_POST_H_
#define MEDIA_AUDIO_POST_H_

/* How audio control's operations hand a request to the audio thread (MediaPost.h): 0 once
 * posted, -1 when it could not be. */

#include "MediaAudio.h"
#include "MediaPost.h"

inline int AudioPostValues(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3)
{
    return MediaPostValues(&CAudio::AudioAsynMsgCall, pfnHandler, ulParam2, ulParam3);
}

inline int AudioPostHandle(MEDIA_PFN_POSTED pfnHandler, void *hHandle, uint32_t ulParam2,
                           uint32_t ulParam3)
{
    return MediaPostHandle(&CAudio::AudioAsynMsgCall, pfnHandler, hHandle, ulParam2, ulParam3);
}

inline int AudioPostRecord(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                           void *hHandle, const void *pvRecord, size_t ulRecordLen,
                           const char *pszNoMemory)
{
    return MediaPostRecord(&CAudio::AudioAsynMsgCall, pfnHandler, ulParam2, ulParam3, hHandle,
                           pvRecord, ulRecordLen, pszNoMemory);
}

#endif
