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
 *     static MediaPostBudget *Budget();            null: the bus's queue limit alone
 *     static bool IsTeardown(MEDIA_PFN_POSTED);    a stop, SRTP switch-off, close or free
 * The hook is written once by the start and read by every post, from any thread.
 *
 * A budget keeps room in the message thread's queue for the work that takes a call down. The
 * other requests are admitted while the messages of those waiting hold at most kPostedBytes
 * (half the media module's queue); beyond that they are refused with a line saying so. A stop,
 * SRTP switch-off, close or free is always admitted: it finds the room the budget left, never
 * competes for the last free bytes with a flood of requests from other host threads, and waits
 * behind at most kPostedBytes of requests admitted before it. */

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "MediaMsg.h"
#include "MediaServiceLog.h"

/* The posted requests of a medium that wait in its thread's queue (see above). */
struct MediaPostBudget {
    static constexpr uint32_t kPostedBytes = 32768;  // half the media module's queue

    /* What a posted block costs the queue: the media message (header, handler, block, the
     * trailing word) and the bus's packet header for each 4096 bytes of it. */
    static uint32_t Cost(uint32_t ulDataLen)
    {
        const uint32_t ulMsg = MEDIA_MSG_HEAD_SIZE + ulDataLen;
        return ulMsg + 64u * ((ulMsg + 4095u) / 4096u);
    }
    static uint32_t DataLen(uint32_t ulBlockLen)
    {
        return static_cast<uint32_t>(sizeof(MEDIA_PFN_POSTED)) + ulBlockLen + 4u;
    }
    /* Counts a post; false (nothing counted) when an admitted request would pass the budget. */
    bool Admit(uint32_t ulDataLen, bool bTeardown)
    {
        const uint32_t ulCost = Cost(ulDataLen);
        uiCount.fetch_add(1);
        const uint32_t ulBytes = uiBytes.fetch_add(ulCost) + ulCost;
        if (!bTeardown && ulBytes > kPostedBytes) {
            Release(ulDataLen);
            return false;
        }
        return true;
    }
    /* A counted post that left the queue (run, or refused by the bus). */
    void Release(uint32_t ulDataLen)
    {
        Take(uiCount, 1);
        Take(uiBytes, Cost(ulDataLen));
    }
    /* The thread's queue is new (its thread started): nothing waits in it. */
    void Reset()
    {
        uiCount = 0;
        uiBytes = 0;
    }
    static void Take(std::atomic<uint32_t> &rValue, uint32_t ulBy)
    {
        uint32_t ulNow = rValue.load();
        while (!rValue.compare_exchange_weak(ulNow, ulNow > ulBy ? ulNow - ulBy : 0)) {
        }
    }

    std::atomic<uint32_t> uiCount{0};
    std::atomic<uint32_t> uiBytes{0};
};

/* 0 posted; 1 not posted (no hook, the budget or the hook refused it). */
template <class Medium>
uint32_t MediaPostHandler(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                          const void *pvBlock, uint32_t ulBlockLen)
{
    MEDIA_PFN_SEND_TO_SELF pfnHook = Medium::Hook().load();
    if (pfnHook == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", Medium::kNoHook);
        return 1;
    }
    MediaPostBudget *pBudget = Medium::Budget();
    const uint32_t ulDataLen = MediaPostBudget::DataLen(ulBlockLen);
    if (pBudget != nullptr && !pBudget->Admit(ulDataLen, Medium::IsTeardown(pfnHandler))) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s queue full (%u requests waiting): request refused",
                         Medium::kQueueName, pBudget->uiCount.load());
        return 1;
    }
    uint32_t ulPosted = pfnHook(Medium::kMsgId, pfnHandler, ulParam2, ulParam3, pvBlock, ulBlockLen,
                                Medium::kSubId);
    if (ulPosted != 0 && pBudget != nullptr) {
        pBudget->Release(ulDataLen);
    }
    return ulPosted;
}

/* Runs the handler a message names, with parameters 2 and 3 and the caller's block; an address
 * that is not one of the medium's handlers is refused rather than called. */
template <class Medium>
void MediaRunPosted(tag_MEDIA_MSG *pstMedia)
{
    if (MediaPostBudget *pBudget = Medium::Budget()) {
        pBudget->Release(pstMedia->ulDataLen);
    }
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
