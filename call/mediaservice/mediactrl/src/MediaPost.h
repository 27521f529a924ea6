#ifndef MEDIA_POST_H_
#define MEDIA_POST_H_

/* Posting a handler to a medium's message thread and running it there, for audio and video
 * control. A medium describes itself with a traits class:
 *     static constexpr uint32_t kMsgId, kSubId;   message 138 / 141 to sub-id 1 / 2
 *     static constexpr char kNoHook[];            logged when no hook is set
 *     static constexpr char kNullHandler[];       logged for a message without a handler
 *     static constexpr char kForeignHandler[];    logged (with %p) for another class's address
 *     static std::atomic<MEDIA_PFN_SEND_TO_SELF> &Hook();
 *     static bool IsPostedHandler(MEDIA_PFN_POSTED);
 * The hook is written once by the start and read by every post, from any thread. */

#include <stddef.h>

#include <atomic>

#include "MediaMsg.h"
#include "MediaServiceLog.h"

/* 0 posted; 1 not posted (no hook, or the hook failed). */
template <class Medium>
uint32_t MediaPostHandler(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                          const void *pvBlock, uint32_t ulBlockLen)
{
    MEDIA_PFN_SEND_TO_SELF pfnHook = Medium::Hook().load();
    if (pfnHook == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", Medium::kNoHook);
        return 1;
    }
    return pfnHook(Medium::kMsgId, pfnHandler, ulParam2, ulParam3, pvBlock, ulBlockLen,
                   Medium::kSubId);
}

/* Runs the handler a message names, with parameters 2 and 3 and the caller's block; an address
 * that is not one of the medium's handlers is refused rather than called. */
template <class Medium>
void MediaRunPosted(tag_MEDIA_MSG *pstMedia)
{
    MEDIA_PFN_POSTED pfnHandler = CMediaMsg::PostedHandlerOf(pstMedia);
    if (pfnHandler == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", Medium::kNullHandler);
        return;
    }
    if (!Medium::IsPostedHandler(pfnHandler)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, Medium::kForeignHandler,
                         reinterpret_cast<void *>(pfnHandler));
        return;
    }
    pfnHandler(pstMedia->astParam[1].ulValue, pstMedia->astParam[2].ulValue,
               CMediaMsg::PostedBlockOf(pstMedia));
}

/* True when the handler is one of the n of the table. */
inline bool MediaIsHandlerOf(MEDIA_PFN_POSTED pfnHandler, const MEDIA_PFN_POSTED *apfnTable,
                             size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (apfnTable[i] == pfnHandler) {
            return true;
        }
    }
    return false;
}

#endif
