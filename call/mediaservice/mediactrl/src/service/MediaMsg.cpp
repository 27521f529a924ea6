// The media message: building it and sending it over the bus, asynchronously, as a
// synchronous request, or as the answer to one.
#include "MediaMsg.h"

#include <errno.h>
#include <string.h>

#include "RtcMediaLog.h"
#include "nuv_msg.h"
#include "nuv_os_adapter.h"

namespace {

/* One piece of a media message's data. */
struct DataPiece {
    const void *pv;
    uint32_t ulLen;
};

/* What a media message is made of: the header's words and its data, in pieces. */
struct MediaMsgParts {
    uint32_t ulMsgId;
    uint32_t ulFreeWord;
    uint32_t ulParam1;
    uint32_t ulParam2;
    uint32_t ulParam3;
    const DataPiece *pstPieces;
    size_t ulPieces;
};

/* A media message built for one send: in the object when it is short (a posted call's is),
 * else on the heap. Its bytes are wiped when it goes, since a posted block may carry keys:
 * this is the one place where the media layer's copy of a message is given back. */
class BuiltMediaMsg {
public:
    BuiltMediaMsg() = default;
    ~BuiltMediaMsg() { Release(); }
    BuiltMediaMsg(const BuiltMediaMsg &) = delete;
    BuiltMediaMsg &operator=(const BuiltMediaMsg &) = delete;

    /* 0 built; -1 it would exceed a media message, or 1 no memory is left: both are logged,
     * the second only when bLogNoMemory. */
    int Build(const MediaMsgParts &parts, bool bLogNoMemory);
    tag_MEDIA_MSG *Msg() const { return m_pstMsg; }
    uint32_t Length() const { return m_ulLength; }

private:
    void Release();

    static constexpr uint32_t kShortMax = 256;
    alignas(8) uint8_t m_aucShort[kShortMax];
    tag_MEDIA_MSG *m_pstMsg = nullptr;
    uint32_t m_ulLength = 0;
};

int BuiltMediaMsg::Build(const MediaMsgParts &parts, bool bLogNoMemory)
{
    uint64_t ullTotal = MEDIA_MSG_HEAD_SIZE;
    for (size_t i = 0; i < parts.ulPieces; ++i) {
        ullTotal += parts.pstPieces[i].ulLen;
    }
    if (ullTotal > MEDIA_MSG_SIZE_MAX) {
        RTCMEDIA_LOG(E_LOG_ERROR, "msg size err(%u too large)",
                     static_cast<uint32_t>(ullTotal > UINT32_MAX ? UINT32_MAX : ullTotal));
        return -1;
    }
    uint32_t ulLength = static_cast<uint32_t>(ullTotal);
    void *pvBuf =
        ulLength <= kShortMax ? m_aucShort : OSAK_MemMallocD(ulLength, __LINE__, __FILE__);
    if (pvBuf == nullptr) {
        if (bLogNoMemory) {
            RTCMEDIA_LOG(E_LOG_ERROR, "OSAK_MemMalloc fail!! size(%d)", static_cast<int>(ulLength));
        }
        return 1;
    }
    auto *pstMsg = static_cast<tag_MEDIA_MSG *>(pvBuf);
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
    pstMsg->ulDataLen = ulLength - MEDIA_MSG_HEAD_SIZE;
    uint8_t *pucData = pstMsg->aucData;
    for (size_t i = 0; i < parts.ulPieces; ++i) {
        const DataPiece &piece = parts.pstPieces[i];
        if (piece.ulLen != 0) {
            memcpy(pucData, piece.pv, piece.ulLen);
            pucData += piece.ulLen;
        }
    }
    m_pstMsg = pstMsg;
    m_ulLength = ulLength;
    return 0;
}

void BuiltMediaMsg::Release()
{
    if (m_pstMsg == nullptr) {
        return;
    }
    (void)nuv_memset_s(m_pstMsg, m_ulLength, 0, m_ulLength);
    if (reinterpret_cast<uint8_t *>(m_pstMsg) != m_aucShort) {
        OSAK_MemFreeD(m_pstMsg, __LINE__, __FILE__);
    }
    m_pstMsg = nullptr;
    m_ulLength = 0;
}

/* The data of a send: none for a null pointer, whatever the length says. */
DataPiece DataOf(const void *pvData, uint32_t ulDataLen)
{
    return DataPiece{pvData, pvData != nullptr ? ulDataLen : 0u};
}

/* Sends a built message asynchronously, with the send's log lines. */
int SendBuilt(const BuiltMediaMsg &msg, const char *pcSrcApp, uint32_t ulSrcMid,
              const char *pcDstApp, uint32_t ulDstMid, uint32_t ulPriority)
{
    const tag_MEDIA_MSG *pstMsg = msg.Msg();
    RTCMEDIA_LOG(E_LOG_DEBUG,
                 "OSAK_MSG_AsynSend ulMsgID = 0x%08x[%u], ulParam123 = [%u, %u, %u], from [%s] to "
                 "[%s], from id [%u] to [%u]",
                 pstMsg->ulMsgId, pstMsg->ulMsgId, pstMsg->astParam[0].ulValue,
                 pstMsg->astParam[1].ulValue, pstMsg->astParam[2].ulValue, pcSrcApp, pcDstApp,
                 ulSrcMid, ulDstMid);
    uint32_t ulResult = OSAK_MSG_AsynSend(pstMsg, msg.Length(), pcSrcApp, ulSrcMid, pcDstApp,
                                          ulDstMid, ulPriority, nullptr);
    if (ulResult != 0) {
        int iErr = OSAK_GetLastErr();
        if (iErr == EAGAIN) {
            // The destination's queue holds its byte limit: the request is refused, not lost
            // without a word.
            RTCMEDIA_LOG(E_LOG_ERROR, "%s queue full: message %u refused (%08x)", pcDstApp,
                         pstMsg->ulMsgId, ulResult);
        } else {
            RTCMEDIA_LOG(E_LOG_ERROR, "ulResult : %08x, system errno is %d: %s", ulResult, iErr,
                         OSAK_StrError(iErr));
        }
    }
    return static_cast<int>(ulResult);
}

}  // namespace

CMediaMsg::~CMediaMsg() = default;

int CMediaMsg::MediaMsgAsynSend(uint32_t ulMsgId, uint32_t ulFreeWord, uint32_t ulParam1,
                                uint32_t ulParam2, uint32_t ulParam3, const void *pvData,
                                uint32_t ulDataLen, const char *pcSrcApp, uint32_t ulSrcMid,
                                const char *pcDstApp, uint32_t ulDstMid, uint32_t ulPriority) const
{
    const DataPiece stData = DataOf(pvData, ulDataLen);
    BuiltMediaMsg msg;
    int iFailure = msg.Build({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, &stData, 1}, true);
    if (iFailure != 0) {
        return iFailure;
    }
    return SendBuilt(msg, pcSrcApp, ulSrcMid, pcDstApp, ulDstMid, ulPriority);
}

int CMediaMsg::MediaMsgPostHandler(uint32_t ulMsgId, MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                   uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen,
                                   const char *pcModule, uint32_t ulSubId) const
{
    static const uint8_t s_aucZero[4] = {};
    const DataPiece astData[] = {
        {&pfnHandler, sizeof(pfnHandler)}, DataOf(pvBlock, ulBlockLen), {s_aucZero, 4}};
    BuiltMediaMsg msg;
    int iFailure = msg.Build({ulMsgId, 0, 0, ulParam2, ulParam3, astData, 3}, false);
    if (iFailure != 0) {
        return iFailure;
    }
    return SendBuilt(msg, pcModule, MEDIA_MSG_SUBID_SERVICE, pcModule, ulSubId, MEDIA_MSG_PRIORITY);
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
    const DataPiece stData = DataOf(pvData, ulDataLen);
    BuiltMediaMsg msg;
    int iFailure = msg.Build({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, &stData, 1}, true);
    if (iFailure != 0) {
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
    uint32_t ulResult = OSAK_MSG_SynSend(msg.Msg(), msg.Length(), pcSrcApp, ulSrcMid, pcDstApp,
                                         ulDstMid, ulTimeOutMs, ppstResp);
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
    const DataPiece stData = DataOf(pvData, ulDataLen);
    BuiltMediaMsg msg;
    if (msg.Build({ulMsgId, ulFreeWord, ulParam1, ulParam2, ulParam3, &stData, 1}, false) != 0) {
        return;
    }
    (void)OSAK_MSG_SendResp(pstRequest, msg.Msg(), msg.Length(), ulPriority);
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
