#ifndef MEDIA_AUDIO_POST_H_
#define MEDIA_AUDIO_POST_H_

/* How audio control's operations hand a request to the audio thread. Each returns 0 once the
 * request is posted and -1 when it could not be (no hook, no memory, the bus refused it); the
 * message carries a copy, so every block is given back at once. */

#include <stddef.h>
#include <stdint.h>

#include "MediaMsg.h"

/* No block: the handler gets the address of the message's trailing zero word. */
int AudioPostValues(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3);
/* The handle word alone, from the caller's stack. */
int AudioPostHandle(MEDIA_PFN_POSTED pfnHandler, void *hHandle, uint32_t ulParam2,
                    uint32_t ulParam3);
/* The handle word and a copy of the record in one heap block; no memory logs pszNoMemory. */
int AudioPostRecord(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                    void *hHandle, const void *pvRecord, size_t ulRecordLen,
                    const char *pszNoMemory);

#endif
