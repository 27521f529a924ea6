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
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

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

/* ---- What the control classes' operations post. Each returns 0 once the request is posted
 * and -1 when it could not be (no hook, no memory, the bus refused it); the message carries a
 * copy, so every block is given back at once. pfnPost is the class's posting call
 * (CAudio::AudioAsynMsgCall, CVideo::VideoAsynMsgCall). */
typedef uint32_t (*MEDIA_PFN_ASYN_CALL)(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                        uint32_t ulParam3, const void *pvBlock,
                                        uint32_t ulBlockLen);

/* No block: the handler gets the address of the message's trailing zero word. */
int MediaPostValues(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                    uint32_t ulParam3);
/* The handle word alone, from the caller's stack. */
int MediaPostHandle(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                    uint32_t ulParam2, uint32_t ulParam3);
/* The handle word and a copy of the record in one heap block; no memory logs pszNoMemory. */
int MediaPostRecord(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                    uint32_t ulParam3, void *hHandle, const void *pvRecord, size_t ulRecordLen,
                    const char *pszNoMemory);

/* ---- The block as a handler sees it: the pointer-sized handle word, then the record. Behind
 * the 60-byte message header and the handler's address the block is only 4-byte aligned on
 * 64-bit, so both are copied out before use. */
inline void *HandleOf(const void *pvBlock)
{
    void *hHandle = nullptr;
    memcpy(&hHandle, pvBlock, sizeof(hHandle));
    return hHandle;
}

inline const uint8_t *RecordAt(const void *pvBlock)
{
    return static_cast<const uint8_t *>(pvBlock) + sizeof(void *);
}

template <class T>
T RecordOf(const void *pvBlock)
{
    T stRecord;
    memcpy(&stRecord, RecordAt(pvBlock), sizeof(stRecord));
    return stRecord;
}

/* The n records behind the handle word, copied out; at least one, zeroed, so that the service
 * is given an address also for a count of 0. The caller has checked that a message holds n. */
template <class T>
std::vector<T> RecordsOf(const void *pvBlock, uint32_t n)
{
    std::vector<T> astRecords(n == 0 ? 1 : n);
    memcpy(astRecords.data(), RecordAt(pvBlock), n * sizeof(T));
    return astRecords;
}

/* The address text of an UpdateLocalAddr: the services keep 39 characters, and a length the
 * text does not have would be read past it. True (logged) when it is refused. */
inline bool LocalAddrRefused(const char *pszAddr, int iLength)
{
    if (mediaservice::IsNull(pszAddr, "pszAddr")) {
        return true;
    }
    if (iLength < 0 || iLength > 39 ||
        strnlen(pszAddr, static_cast<size_t>(iLength)) < static_cast<size_t>(iLength)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "local address length %d refused", iLength);
        return true;
    }
    return false;
}

/* The handlers a medium posts, for the check of every posted message: a sorted copy of the
 * table, searched by halves. */
class MediaHandlerSet {
public:
    MediaHandlerSet(const MEDIA_PFN_POSTED *apfnTable, size_t n)
        : m_apfnSorted(apfnTable, apfnTable + n)
    {
        std::sort(m_apfnSorted.begin(), m_apfnSorted.end(), std::less<MEDIA_PFN_POSTED>());
    }
    bool Has(MEDIA_PFN_POSTED pfnHandler) const
    {
        return std::binary_search(m_apfnSorted.begin(), m_apfnSorted.end(), pfnHandler,
                                  std::less<MEDIA_PFN_POSTED>());
    }

private:
    std::vector<MEDIA_PFN_POSTED> m_apfnSorted;
};

#endif
