// The media message: building it and sending it over the bus, asynchronously, as a
// synchronous request, or as the answer to one.
#include "MediaMsg.h"

#include <string.h>

#include "RtcMediaLog.h"
#include "nuv_msg.h"
#include "nuv_os_adapter.h"

namespace {

/* The whole message length for the data, or 0 when it would exceed a media message. */
uint32_t MediaMsgLength(uint32_t ulDataLen)
{
    uint64_t ullTotal = static_cast<uint64_t>(MEDIA_MSG_HEAD_SIZE) + ulDataLen;
    return ullTotal > MEDIA_MSG_SIZE_MAX ? 0u : static_cast<uint32_t>(ullTotal);
}

/* The length as "msg size err" reports it, held at the largest u32. */
uint32_t ReportedLength(uint32_t ulDataLen)
{
    uint64_t ullTotal = static_cast<uint64_t>(MEDIA_MSG_HEAD_SIZE) + ulDataLen;
    return ullTotal > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ullTotal);
}

/* A heap media message of ulLength bytes (the header and ulDataLen data bytes), or null. */
tag_MEDIA_MSG *BuildMediaMsg(uint32_t ulLength, uint32_t ulMsgId, uint32_t ulFreeWord,
                             uint32_t ulParam1, uint32_t ulParam2, uint32_t ulParam3,
                             const void *pvData, uint32_t ulDataLen)
{
    // Only the bytes that are sent are taken: the header and the data.
    auto *pstMsg = static_cast<tag_MEDIA_MSG *>(OSAK_MemMallocD(ulLength, __LINE__, __FILE__));
    if (pstMsg == nullptr) {
        return nullptr;
    }
    memset(pstMsg, 0, MEDIA_MSG_HEAD_SIZE);
    pstMsg->ulMsgId = ulMsgId;
    pstMsg->ulFreeWord = ulFreeWord;
    const uint32_t aulValue[3] = {ulParam1, ulParam2, ulParam3};
    for (uint32_t i = 0; i < 3; ++i) {
        pstMsg->astParam[i].ulType = i + 1;
        pstMsg->astParam[i].ulLen = 4;
        pstMsg->astParam[i].ulValue = aulValue[i];
    }
    pstMsg->ulDataType = 4;
    pstMsg->ulDataLen = ulDataLen;
    if (ulDataLen != 0) {
        memcpy(pstMsg->aucData, pvData, ulDataLen);
    }
    return pstMsg;
}

}  // namespace

CMediaMsg::~CMediaMsg() = default;

int CMediaMsg::MediaMsgAsynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                                uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                                uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                                const char *pcDstApp, uint32_t ulDstMid, uint32_t ulPriority) const
{
    if (pvData == nullptr) {
        ulDataLen = 0;
    }
    uint32_t ulLength = MediaMsgLength(ulDataLen);
    if (ulLength == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "msg size err(%u too large)", ReportedLength(ulDataLen));
        return -1;
    }
    tag_MEDIA_MSG *pstMsg = BuildMediaMsg(ulLength, ulMsgId, ulFreeWord, ulParam1, ulParam2,
                                          ulParam3, pvData, ulDataLen);
    if (pstMsg == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MemMalloc fail!! size(%d)", static_cast<int>(ulLength));
        return 1;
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
    if (pvData == nullptr) {
        ulDataLen = 0;
    }
    uint32_t ulLength = MediaMsgLength(ulDataLen);
    if (ulLength == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "msg size err(%u too large)", ReportedLength(ulDataLen));
        return 0xFFFFFFFFu;
    }
    tag_MEDIA_MSG *pstMsg = BuildMediaMsg(ulLength, ulMsgId, ulFreeWord, ulParam1, ulParam2,
                                          ulParam3, pvData, ulDataLen);
    if (pstMsg == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MemMalloc fail!! size(%d)", static_cast<int>(ulLength));
        return 1;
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
    if (pvData == nullptr) {
        ulDataLen = 0;
    }
    uint32_t ulLength = MediaMsgLength(ulDataLen);
    if (ulLength == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "msg size err(%u too large)", ReportedLength(ulDataLen));
        return;
    }
    tag_MEDIA_MSG *pstMsg = BuildMediaMsg(ulLength, ulMsgId, ulFreeWord, ulParam1, ulParam2,
                                          ulParam3, pvData, ulDataLen);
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
