// The media message: building it and sending it over the bus, asynchronously, as a
// synchronous request, or as the answer to one.
#include "MediaMsg.h"

#include <string.h>

#include "RtcMediaLog.h"
#include "nuv_msg.h"
#include "nuv_os_adapter.h"

namespace {

/* What a media message is made of. A null data pointer means no data. */
struct MediaMsgParts {
    uint32_t ulMsgId;
    uint32_t ulFreeWord;
    uint32_t ulParam1;
    uint32_t ulParam2;
    uint32_t ulParam3;
    const void *pvData;
    uint32_t ulDataLen;
};

/* The message on the heap, its header and its data (the only bytes that are sent), with its
 * length in *pulLength. Null with *piFailure -1 when it would exceed a media message, or 1 when
 * no memory is left; both are logged, the second only when bLogNoMemory. */
tag_MEDIA_MSG *BuildMediaMsg(MediaMsgParts parts, bool bLogNoMemory, uint32_t *pulLength,
                             int *piFailure)
{
    if (parts.pvData == nullptr) {
        parts.ulDataLen = 0;
    }
    uint64_t ullTotal = static_cast<uint64_t>(MEDIA_MSG_HEAD_SIZE) + parts.ulDataLen;
    if (ullTotal > MEDIA_MSG_SIZE_MAX) {
        RTCMEDIA_LOG(E_LOG_ERROR, "msg size err(%u too large)",
                     static_cast<uint32_t>(ullTotal > UINT32_MAX ? UINT32_MAX : ullTotal));
        *piFailure = -1;
        return nullptr;
    }
    uint32_t ulLength = static_cast<uint32_t>(ullTotal);
    auto *pstMsg = static_cast<tag_MEDIA_MSG *>(OSAK_MemMallocD(ulLength, __LINE__, __FILE__));
    if (pstMsg == nullptr) {
        if (bLogNoMemory) {
            RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MemMalloc fail!! size(%d)", static_cast<int>(ulLength));
        }
        *piFailure = 1;
        return nullptr;
    }
    memset(pstMsg, 0, MEDIA_MSG_HEAD_SIZE);
    pstMsg->ulMsgId = parts.ulMsgId;
    pstMsg->ulFreeWord = parts.ulFreeWord;
    const uint32_t aulValue[3] = {parts.ulParam1, parts.ulParam2, parts.ulParam3};
    for (uint32_t i = 0; i < 3; ++i) {
        pstMsg->astParam[i].ulType = i + 1;
        pstMsg->astParam[i].ulLen = 4;
        pstMsg->astParam[i].ulValue = aulValue[i];
    }
    pstMsg->ulDataType = 4;
    pstMsg->ulDataLen = parts.ulDataLen;
    if (parts.ulDataLen != 0) {
        memcpy(pstMsg->aucData, parts.pvData, parts.ulDataLen);
    }
    *pulLength = ulLength;
    return pstMsg;
}

}  // namespace

CMediaMsg::~CMediaMsg() = default;

int CMediaMsg::MediaMsgAsynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                                uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                                uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                                const char *pcDstApp, uint32_t ulDstMid, uint32_t ulPriority) const
{
    uint32_t ulLength = 0;
    int iFailure = 0;
    tag_MEDIA_MSG *pstMsg =
        BuildMediaMsg({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, pvData, ulDataLen}, true,
                      &ulLength, &iFailure);
    if (pstMsg == nullptr) {
        return iFailure;
    }
    RTCMEDIA_LOG(E_LOG_DEBUG,
                 "OSAK_MSG_AsynSend ulMsgID = 0x%08x[%u], ulParam123 = [%u, %u, %u], from [%s] to "
                 "[%s], from id [%u] to [%u]",
                 ulMsgId, ulMsgId, ulParam1, ulParam2, ulParam3, pcSrcApp, pcDstApp, ulSrcMid,
                 ulDstMid);
    uint32_t ulResult = OSAK_MSG_AsynSend(pstMsg, ulLength, pcSrcApp, ulSrcMid, pcDstApp, ulDstMid,
                                          ulPriority, nullptr);
    if (ulResult != 0) {
        int iErr = OSAK_GetLastErr();
        RTCMEDIA_LOG(E_LOG_ERROR, "ulResult : %08x, system errno is %d: %s", ulResult, iErr,
                     OSAK_StrError(iErr));
    }
    // The bus took its own copy; this one may carry SRTP keys and is wiped first.
    (void)nuv_memset_s(pstMsg, ulLength, 0, ulLength);
    OSAK_MemFreeD(pstMsg, __LINE__, __FILE__);
    return static_cast<int>(ulResult);
}

uint32_t CMediaMsg::MediaMsgSynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                                    uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                                    uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                                    const char *pcDstApp, uint32_t ulDstMid, uint32_t ulTimeOutMs,
                                    MSG_S_Block **ppstResp) const
{
    if (ppstResp == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "%s PTR is Null.", "ppstRespMsg");
        return 0xFFFFFFFFu;
    }
    *ppstResp = nullptr;
    uint32_t ulLength = 0;
    int iFailure = 0;
    tag_MEDIA_MSG *pstMsg =
        BuildMediaMsg({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, pvData, ulDataLen}, true,
                      &ulLength, &iFailure);
    if (pstMsg == nullptr) {
        return static_cast<uint32_t>(iFailure);
    }
    if (pcSrcApp != nullptr && pcDstApp != nullptr && strcmp(pcSrcApp, pcDstApp) == 0) {
        RTCMEDIA_LOG(E_LOG_WARNING,
                     "[%s] sends msg to itself using SynSend, this may cause problem, use "
                     "AsynSend insteed",
                     pcSrcApp);
    }
    RTCMEDIA_LOG(E_LOG_DEBUG,
                 "OSAK_MSG_SynSend ulMsgID = 0x%08x[%u], ulParam123 = [%u, %u, %u], from [%s] to "
                 "[%s], from id [%u] to [%u]",
                 ulMsgId, ulMsgId, ulParam1, ulParam2, ulParam3, pcSrcApp, pcDstApp, ulSrcMid,
                 ulDstMid);
    uint32_t ulResult = OSAK_MSG_SynSend(pstMsg, ulLength, pcSrcApp, ulSrcMid, pcDstApp, ulDstMid,
                                         ulTimeOutMs, ppstResp);
    if (ulResult != 0) {
        int iErr = OSAK_GetLastErr();
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "OSAK_MSG_SynSend error:%#x, errno:%d[%s], ulMsgID = 0x%08x[%u], ulParam123 = "
                     "[%u, %u, %u], from [%s] to [%s], from id [%u] to [%u]",
                     ulResult, iErr, OSAK_StrError(iErr), ulMsgId, ulMsgId, ulParam1, ulParam2,
                     ulParam3, pcSrcApp, pcDstApp, ulSrcMid, ulDstMid);
    }
    if (*ppstResp == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstRespMsg is NULL.");
        ulResult = 1;
    }
    (void)nuv_memset_s(pstMsg, ulLength, 0, ulLength);
    OSAK_MemFreeD(pstMsg, __LINE__, __FILE__);
    return ulResult;
}

uint32_t CMediaMsg::MediaMsgSynRespFree(MSG_S_Block *pstResp) const
{
    return OSAK_MSG_SynRespFree(pstResp);
}

void CMediaMsg::MediaMsgSendResp(MSG_S_Block *pstRequest, uint32_t ulMsgId, uint32_t ulFreeWord,
                                 uint32_t ulParam1, uint32_t ulParam2, uint32_t ulParam3,
                                 const void *pvData, uint32_t ulDataLen, uint32_t ulPriority) const
{
    uint32_t ulLength = 0;
    int iFailure = 0;
    tag_MEDIA_MSG *pstMsg =
        BuildMediaMsg({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, pvData, ulDataLen}, false,
                      &ulLength, &iFailure);
    if (pstMsg == nullptr) {
        return;
    }
    (void)OSAK_MSG_SendResp(pstRequest, pstMsg, ulLength, ulPriority);
    OSAK_MemFreeD(pstMsg, __LINE__, __FILE__);
}

tag_MEDIA_MSG *CMediaMsg::MediaMsgOf(MSG_S_Block *pstMsg)
{
    if (pstMsg == nullptr || pstMsg->ulLength < MEDIA_MSG_HEAD_SIZE) {
        return nullptr;
    }
    auto *pstMedia = reinterpret_cast<tag_MEDIA_MSG *>(MSG_BLOCK_DATA(pstMsg));
    if (pstMedia->ulDataLen > pstMsg->ulLength - MEDIA_MSG_HEAD_SIZE) {
        return nullptr;
    }
    return pstMedia;
}

MEDIA_PFN_POSTED CMediaMsg::PostedHandlerOf(const tag_MEDIA_MSG *pstMsg)
{
    MEDIA_PFN_POSTED pfnHandler = nullptr;
    if (pstMsg != nullptr && pstMsg->ulDataLen >= sizeof(pfnHandler)) {
        memcpy(&pfnHandler, pstMsg->aucData, sizeof(pfnHandler));
    }
    return pfnHandler;
}

void *CMediaMsg::PostedBlockOf(tag_MEDIA_MSG *pstMsg)
{
    return pstMsg->aucData + sizeof(MEDIA_PFN_POSTED);
}
