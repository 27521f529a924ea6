// Posting the control classes' requests to the media threads.
#include "MediaPost.h"

#include "nuv_os_adapter.h"

int MediaPostValues(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                    uint32_t ulParam3)
{
    return pfnPost(pfnHandler, ulParam2, ulParam3, nullptr, 0) == 0 ? 0 : -1;
}

int MediaPostHandle(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                    uint32_t ulParam2, uint32_t ulParam3)
{
    return pfnPost(pfnHandler, ulParam2, ulParam3, &hHandle, sizeof(hHandle)) == 0 ? 0 : -1;
}

int MediaPostRecord(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                    uint32_t ulParam3, void *hHandle, const void *pvRecord, size_t ulRecordLen,
                    const char *pszNoMemory)
{
    uint32_t ulLen = static_cast<uint32_t>(sizeof(hHandle) + ulRecordLen);
    auto *pucBlock = static_cast<uint8_t *>(OSAK_MemMallocD(ulLen, __LINE__, __FILE__));
    if (pucBlock == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszNoMemory);
        return -1;
    }
    memcpy(pucBlock, &hHandle, sizeof(hHandle));
    if (ulRecordLen != 0) {
        memcpy(pucBlock + sizeof(hHandle), pvRecord, ulRecordLen);
    }
    uint32_t ulPosted = pfnPost(pfnHandler, ulParam2, ulParam3, pucBlock, ulLen);
    // Records may carry SRTP keys: the copy is wiped before it goes back to the heap.
    (void)nuv_memset_s(pucBlock, ulLen, 0, ulLen);
    OSAK_MemFreeD(pucBlock, __LINE__, __FILE__);
    return ulPosted == 0 ? 0 : -1;
}
