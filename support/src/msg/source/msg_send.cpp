// Sending: the common send routine that cuts a payload into packets and puts them into the
// destination's queue (a module, its listen group, every member of a multicast group, or
// every module), and on top of it asynchronous messages, synchronous requests and responses.
#include <errno.h>

#include "msg_priv.h"

namespace {

enum class Target { Unicast, Multicast, Broadcast };

bool PriorityValid(uint32_t ulPriority)
{
    return ulPriority == 0 || (ulPriority >= 2 && ulPriority <= 4);
}

// The argument rules of the send routine (step 1).
uint32_t CheckSendArgs(const void *pMsg, uint32_t ulLength, const char *pcSrcApp, uint32_t ulSrcMID,
                       const char *pcDstApp, uint32_t ulDstMID)
{
    if (pMsg == nullptr || pcSrcApp == nullptr || pcDstApp == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (!msg::NameValid(pcSrcApp) || !msg::NameValid(pcDstApp) || ulSrcMID > MSG_MAX_MID ||
        ulDstMID > MSG_MAX_MID || ulLength == 0) {
        return OSAK_MSG_ERR_PARA;
    }
    return 0;
}

uint32_t PacketSize(uint32_t ulChunk)
{
    return MSG_PACKET_HEAD - sizeof(int64_t) + ulChunk;
}

// One fragment to every module with a queue, each copy naming its receiver.
uint32_t BroadcastFragment(MSG_S_ShmHead *pstShm, MSG_S_Packet *pstPacket, uint32_t ulSize)
{
    uint32_t ulRet = 0;
    for (uint32_t i = 0; i < pstShm->ulAppNum; ++i) {
        MSG_S_AppEntry *pstApp = msg::AppAt(pstShm, i);
        if (msg::Ld(pstApp->iQueueID) == -1) {
            continue;
        }
        char acName[MSG_NAME_LEN];
        msg::NameGet(acName, pstApp->acName);
        memcpy(pstPacket->stBlock.acDstApp, acName, MSG_NAME_LEN);
        bool bGroup = !msg::NameEmpty(pstApp->acGroupName);
        int32_t iQueue = msg::QueueOfEntry(pstShm, pstApp, false);
        if (bGroup) {
            if (iQueue == -1 || msg::SendPacket(iQueue, pstPacket, ulSize) != 0) {
                return OSAK_MSG_ERR_SEND;
            }
        } else if (msg::SendPacket(iQueue, pstPacket, ulSize) != 0) {
            ulRet = OSAK_MSG_ERR_SEND_MEMBER;
        }
    }
    return ulRet;
}

// A request's answer can no longer come once the queue it waits in (its destination's, or the
// destination's listen group's) is gone: the monitor removes a module's queue when it removes
// the module.
bool DestinationGone(const void *pQueueID)
{
    return !msg::QueueLive(*static_cast<const int32_t *>(pQueueID));
}

// A unicast: the whole message into the destination's queue (its listen group's, unless
// bToEntry), or nothing of it; piQueue (may be null) tells which queue. A queue that cannot
// take it now is full (0x8016800C, to be tried again); one that never can (the message is
// longer than its byte limit), or that is gone, tells the sender so.
uint32_t SendWhole(MSG_S_ShmHead *pstShm, MSG_S_AppEntry *pstDstApp, const MSG_S_Packet *pstHead,
                   const uint8_t *pucMsg, uint32_t ulLength, bool bToEntry, int32_t *piQueue,
                   msg::Admit admit)
{
    int32_t iQueue = msg::QueueOfEntry(pstShm, pstDstApp, bToEntry);
    if (piQueue != nullptr) {
        *piQueue = iQueue;
    }
    if (iQueue == -1) {
        return OSAK_MSG_ERR_NO_DEST;
    }
    if (msg::SendFragments(iQueue, pstHead, pucMsg, ulLength, admit) == 0) {
        return 0;
    }
    switch (errno) {
    case EMSGSIZE:
        MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_PARA, "invalid message length");
        return OSAK_MSG_ERR_PARA;
    case ENOMEM:
        return OSAK_MSG_ERR_MALLOC;
    case EINVAL:
    case EIDRM:
        return OSAK_MSG_ERR_NO_DEST;
    default:
        return OSAK_MSG_ERR_SEND;
    }
}

void CountSent(MSG_S_StatRecord *pstStat, Target target, bool bSync, bool bFailed)
{
    if (pstStat == nullptr) {
        return;
    }
    uint32_t ulCounter;
    switch (target) {
    case Target::Multicast:
        ulCounter = bFailed ? MSG_STAT_MULTICAST_FAIL : MSG_STAT_MULTICAST;
        break;
    case Target::Broadcast:
        ulCounter = bFailed ? MSG_STAT_BROADCAST_FAIL : MSG_STAT_BROADCAST;
        break;
    default:
        if (bSync) {
            ulCounter = bFailed ? MSG_STAT_SYN_SEND_FAIL : MSG_STAT_SYN_SEND;
        } else {
            ulCounter = bFailed ? MSG_STAT_ASYN_SEND_FAIL : MSG_STAT_ASYN_SEND;
        }
        break;
    }
    msg::AddOne(pstStat->aulCount[ulCounter]);
}

// The send routine from step 3 on, with the source context already found. A unicast stores
// the queue it went to through piQueue (may be null). A request whose requester took its
// message id beforehand gives it as ulRequestID (0: the id follows the flags' rule).
uint32_t SendFrom(MSG_S_ModuleHead *pstSrc, const void *pMsg, uint32_t ulLength,
                  const char *pcSrcApp, uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                  int64_t llType, uint32_t ulFlags, uint32_t *pulMsgID, int32_t *piQueue = nullptr,
                  uint32_t ulRequestID = 0)
{
    MSG_S_ShmHead *pstShm = pstSrc->pstShm;
    MSG_S_AppEntry *pstSrcApp = pstSrc->pstApp;
    bool bSync = (ulFlags & MSG_FLAG_SYNC) != 0;

    MSG_S_AppEntry *apstTracers[MSG_TRACER_MAX + 1];
    uint32_t ulTracers = 0;
    if ((msg::Ld(pstSrcApp->ulFlags) & MSG_APP_TRACED) != 0) {
        ulTracers = msg_getTracerByQue(pstShm, pstSrcApp, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID,
                                       apstTracers);
    }
    MSG_S_StatRecord *pstStat = nullptr;
    if ((msg::Ld(pstSrcApp->ulFlags) & MSG_APP_STAT) != 0) {
        pstStat = msg_getStatByQue(pstSrc, ulSrcMID);
    }

    Target target = Target::Unicast;
    MSG_S_AppEntry *pstDstApp = nullptr;
    MSG_S_MCGroup *pstGroup = nullptr;
    if (!bSync && strcmp(pcDstApp, MSG_BROADCAST_NAME) == 0) {
        target = Target::Broadcast;
    } else {
        pstDstApp = msg_findProc(pstShm, pcDstApp);
        if (pstDstApp == nullptr && !bSync) {
            pstGroup = MSG_FindMCGroup(pstShm, pcDstApp);
            target = Target::Multicast;
        }
        if (pstDstApp == nullptr && pstGroup == nullptr) {
            return OSAK_MSG_ERR_NO_DEST;
        }
    }

    // The packet of each fragment, for the trace copies, multicast and broadcast, which go
    // fragment by fragment. A unicast goes whole from the header and the caller's payload.
    MSG_S_Packet stPacket;
    memset(&stPacket, 0, MSG_PACKET_HEAD);
    stPacket.llType = llType;
    if ((ulFlags & MSG_FLAG_KEEP_ID) != 0 && pulMsgID != nullptr) {
        stPacket.ulMsgID = *pulMsgID;
    } else if (ulRequestID != 0) {
        stPacket.ulMsgID = ulRequestID;
    } else {
        stPacket.ulMsgID = msg_getMsgID();
        if (pulMsgID != nullptr) {
            *pulMsgID = stPacket.ulMsgID;
        }
    }
    MSG_S_Block *pstBlock = &stPacket.stBlock;
    nuv_strcpy_s(pstBlock->acSrcApp, MSG_NAME_LEN, pcSrcApp);
    nuv_strcpy_s(pstBlock->acDstApp, MSG_NAME_LEN, pcDstApp);
    pstBlock->ulSrcThread = msg::ThreadValue();
    pstBlock->ulMID = ulDstMID;
    pstBlock->ulLength = ulLength;

    uint32_t ulRet = 0;
    uint32_t ulCopied = 0;  // payload bytes put into stPacket, wiped at the end
    const auto *pucMsg = static_cast<const uint8_t *>(pMsg);
    const bool bByFragment = ulTracers != 0 || target != Target::Unicast;
    for (uint32_t ulRest = ulLength; bByFragment && ulRest > 0;) {
        uint32_t ulChunk = ulRest < MSG_FRAG_SIZE ? ulRest : MSG_FRAG_SIZE;
        uint32_t ulSize = PacketSize(ulChunk);
        stPacket.ulFragOffset = ulLength - ulRest;
        stPacket.ulFragLeft = ulRest >> 12;
        memcpy(stPacket.aucData, pucMsg + stPacket.ulFragOffset, ulChunk);
        ulCopied = ulChunk > ulCopied ? ulChunk : ulCopied;
        if (target != Target::Unicast) {
            // The copies before named their receivers.
            stPacket.ulMCOffset = 0;
            nuv_strcpy_s(pstBlock->acDstApp, MSG_NAME_LEN, pcDstApp);
        }

        if (ulTracers != 0) {
            pstBlock->ulFlags = MSG_FLAG_TRACE;
            for (uint32_t i = 0; i < ulTracers; ++i) {
                msg::SendPacket(msg::Ld(apstTracers[i]->iQueueID), &stPacket, ulSize);
            }
        }
        pstBlock->ulFlags = ulFlags;

        if (target == Target::Multicast) {
            if (MSG_MCSend(pstShm, pstGroup, &stPacket, ulSize) != 0) {
                ulRet = OSAK_MSG_ERR_SEND_MEMBER;
            }
        } else if (target == Target::Broadcast) {
            uint32_t ulCast = BroadcastFragment(pstShm, &stPacket, ulSize);
            if (ulCast != 0) {
                ulRet = ulCast;
            }
        }
        ulRest -= ulChunk;
    }
    if (target == Target::Unicast) {
        pstBlock->ulFlags = ulFlags;
        const bool bResponse =
            (ulFlags & (MSG_FLAG_SYNC | MSG_FLAG_KEEP_ID)) == (MSG_FLAG_SYNC | MSG_FLAG_KEEP_ID);
        ulRet = SendWhole(pstShm, pstDstApp, &stPacket, pucMsg, ulLength,
                          (ulFlags & MSG_FLAG_KEEP_ID) != 0, piQueue,
                          bResponse ? msg::Admit::Response : msg::Admit::Message);
    }

    CountSent(pstStat, target, bSync, ulRet != 0);
    if (ulCopied != 0) {
        nuv_memset_s(stPacket.aucData, ulCopied, 0, ulCopied);
    }
    return ulRet;
}

// The response of a request of this thread, collected from its module's queue without
// waiting: null when none (or an incomplete one) is there. Only packets of this request's id
// are taken: a request made by a handler that runs inside another request of the thread
// leaves the outer one's answer where it is. 0x8016801A when the requesting module's
// destruction removed its queue before the response was taken.
uint32_t CollectResponse(int32_t iQueue, uint32_t ulThread, uint32_t ulMsgID,
                         const MSG_S_ModuleHead *pstSrc, MSG_S_Packet **ppstResp)
{
    *ppstResp = nullptr;
    auto *pstFirst = static_cast<MSG_S_Packet *>(MSG_ALLOC(MSG_PACKET_MAX));
    if (pstFirst == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    const int32_t iType = static_cast<int32_t>(MSG_TYPE_RESP(ulThread));
    auto receive = [&](MSG_S_Packet *pstBuf) {
        return msg::ReceiveInto(iQueue, pstBuf, MSG_PACKET_DATA_MAX, iType, 0, OSAK_IPC_NOWAIT,
                                nullptr, ulMsgID);
    };
    if (receive(pstFirst) < 0) {
        bool bOwnGone = errno == EIDRM && !msg::Created(pstSrc);
        MSG_FREE(pstFirst);
        return bOwnGone ? OSAK_MSG_ERR_NOT_INIT : 0;
    }
    uint32_t ulLength = pstFirst->stBlock.ulLength;
    if (ulLength <= MSG_FRAG_SIZE) {
        *ppstResp = pstFirst;
        return 0;
    }

    uint32_t ulBufSize = ulLength + MSG_PACKET_HEAD;
    auto *pstWhole =
        ulBufSize > ulLength ? static_cast<MSG_S_Packet *>(MSG_ALLOC(ulBufSize)) : nullptr;
    if (pstWhole == nullptr) {
        MSG_FREE(pstFirst);
        return OSAK_MSG_ERR_MALLOC;
    }
    memcpy(pstWhole, pstFirst, MSG_PACKET_HEAD);
    uint32_t ulHave = 0;
    bool bComplete = false;
    for (bool bFirst = true;; bFirst = false) {
        if (!bFirst && receive(pstFirst) < 0) {
            break;
        }
        if (pstFirst->stBlock.ulLength != ulLength || !msg::FragmentInside(pstFirst)) {
            continue;
        }
        uint32_t ulChunk = msg::FragmentBytes(pstFirst);
        memcpy(reinterpret_cast<uint8_t *>(pstWhole) + MSG_PACKET_HEAD + pstFirst->ulFragOffset,
               pstFirst->aucData, ulChunk);
        ulHave += ulChunk;
        if (ulHave >= ulLength) {
            bComplete = true;
            break;
        }
    }
    MSG_FREE(pstFirst);
    if (!bComplete) {
        MSG_FREE(pstWhole);
        return 0;
    }
    *ppstResp = pstWhole;
    return 0;
}

// Waits for the acknowledgement of request ulMsgID, as long as its destination can still send
// one and until the time-out's deadline, counted from the start: 0, or the request's result.
// Only the acknowledgement of this id is taken (the thread's other requests keep theirs).
uint32_t AwaitAck(int32_t iQueue, uint32_t ulThread, uint32_t ulMsgID, uint32_t ulTimeOutMs,
                  int32_t iDstQueue)
{
    bool bTimed = (ulTimeOutMs & 0x7FFFFFFFu) != 0;
    const int32_t iType = static_cast<int32_t>(MSG_TYPE_ACK(ulThread));
    const msg::ReceiveWatch watch = {DestinationGone, &iDstQueue};
    const uint32_t ulStart = OSAK_GetSysRunTime();
    MSG_S_Packet stAck;
    for (uint32_t ulWait = ulTimeOutMs;;) {
        int iSize =
            msg::ReceiveInto(iQueue, &stAck, MSG_PACKET_HEAD - sizeof(int64_t) + sizeof(uint32_t),
                             iType, bTimed ? ulWait : 0, 0, &watch, ulMsgID);
        if (iSize < 0) {
            const int iErr = errno;
            uint32_t ulSpent = OSAK_GetSysRunTime() - ulStart;
            if (iErr == EINTR && (!bTimed || ulSpent < ulTimeOutMs)) {
                ulWait = bTimed ? ulTimeOutMs - ulSpent : 0;
                continue;
            }
            if (iErr == ESRCH) {
                MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_NO_DEST,
                        "OSAK_MSG_SynSend: destination gone, no answer");
                return OSAK_MSG_ERR_NO_DEST;
            }
            // The requester's own queue is being removed (its module destroyed, or the monitor
            // stopped): no answer can come, whatever time is left.
            if (bTimed && iErr != EIDRM) {
                MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_RECV,
                        "OSAK_MSG_SynSend: ulRestTime 0, blocked recv timeout");
                return OSAK_MSG_ERR_TIMEOUT;
            }
            MSG_LOG(msg::kLogFail, OSAK_MSG_ERR_RECV,
                    "OSAK_MSG_SynSend: ulRestTime 0, blocked recv fail");
            return OSAK_MSG_ERR_RECV;
        }
        uint32_t ulResult;
        memcpy(&ulResult, stAck.aucData, sizeof(ulResult));
        return ulResult != 0 ? (ulResult | OSAK_MSG_ERR_BASE) : 0;
    }
}

// The result of a request that was sent, for a destination whose destruction it met: another
// module answers as not found (0x80168004) on every path, among them the direct call that
// finds the module gone (0x80168034) and the handler's answer refused because its module no
// longer counts as created (0x8016801A). A request of a module to itself answers as the
// requesting module not created (0x8016801A), as it does when the destruction began before it
// was sent.
uint32_t AsDestroyed(uint32_t ulRet, bool bOwn, const MSG_S_ModuleHead *pstSrc)
{
    if (!bOwn) {
        return ulRet == OSAK_MSG_ERR_NO_MODULE || ulRet == OSAK_MSG_ERR_NOT_INIT
                   ? OSAK_MSG_ERR_NO_DEST
                   : ulRet;
    }
    // The own module, pinned by the request, is not found only while it is being destroyed;
    // not found as a destination, also when it is a module without a queue.
    if (ulRet == OSAK_MSG_ERR_NO_MODULE ||
        (ulRet == OSAK_MSG_ERR_NO_DEST && !msg::Created(pstSrc))) {
        return OSAK_MSG_ERR_NOT_INIT;
    }
    return ulRet;
}

// The direct call of a request (msg_DirectCallBack): a new message id, stored through pulMsgID
// (may be null), unless ulMsgID gives the one its requester took.
uint32_t DirectCall(const void *pMsg, uint32_t ulLength, const char *pcSrcApp, const char *pcDstApp,
                    uint32_t ulDstMID, uint32_t ulThread, uint32_t ulMsgID, uint32_t *pulMsgID)
{
    msg::ModuleRef dst = msg::ModuleRef::ByName(pcDstApp);
    if (!dst || !msg::Created(dst.Head())) {
        return OSAK_MSG_ERR_NO_MODULE;
    }
    if (pMsg == nullptr || pcSrcApp == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    uint32_t ulBufSize = ulLength + MSG_PACKET_HEAD;
    if (ulBufSize < ulLength) {
        return OSAK_MSG_ERR_PARA;
    }
    auto *pstPacket = static_cast<MSG_S_Packet *>(MSG_ALLOC(ulBufSize));
    if (pstPacket == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    memset(pstPacket, 0, MSG_PACKET_HEAD);
    pstPacket->llType = MSG_TYPE_SYNC;
    pstPacket->ulMsgID = ulMsgID != 0 ? ulMsgID : msg_getMsgID();
    if (pulMsgID != nullptr) {
        *pulMsgID = pstPacket->ulMsgID;
    }
    MSG_S_Block *pstBlock = &pstPacket->stBlock;
    pstBlock->ulFlags = MSG_FLAG_SYNC;
    nuv_strncpy_s(pstBlock->acSrcApp, MSG_NAME_LEN, pcSrcApp, MSG_NAME_LEN - 1);
    nuv_strncpy_s(pstBlock->acDstApp, MSG_NAME_LEN, pcDstApp, MSG_NAME_LEN - 1);
    pstBlock->ulSrcThread = ulThread;
    pstBlock->ulMID = ulDstMID;
    pstBlock->ulLength = ulLength;
    memcpy(pstPacket->aucData, pMsg, ulLength);
    uint32_t ulRet = msg_DispatchByQue(pstBlock, dst.Head());
    if (ulRet == 0) {
        ulRet = msg::RefusedAnswer(pstBlock);
    }
    msg::WipeFree(pstPacket, ulBufSize);
    return ulRet;
}

}  // namespace

extern "C" {

uint32_t msg_getMsgID(void)
{
    MSG_S_ShmHead *pstShm = msg::AreaOfProcess();
    if (pstShm == nullptr) {
        return 0;
    }
    msg::AreaGuard guard(pstShm, msg::AreaLock::Head);
    if (++pstShm->ulLastMsgID == 0) {
        pstShm->ulLastMsgID = 1;
    }
    return pstShm->ulLastMsgID;
}

uint32_t MSG_send(const void *pMsg, uint32_t ulLength, const char *pcSrcApp, uint32_t ulSrcMID,
                  const char *pcDstApp, uint32_t ulDstMID, int64_t llType, uint32_t ulFlags,
                  uint32_t *pulMsgID)
{
    uint32_t ulRet = CheckSendArgs(pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID);
    if (ulRet != 0) {
        return ulRet;
    }
    msg::ModuleRef src = msg::SourceModule(pcSrcApp);
    ulRet = msg::Usable(src);
    if (ulRet != 0) {
        return ulRet;
    }
    return SendFrom(src.Head(), pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID, llType,
                    ulFlags, pulMsgID);
}

uint32_t OSAK_MSG_AsynSend(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                           uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                           uint32_t ulPriority, void *pReserved)
{
    (void)pReserved;
    msg::ModuleRef src = msg::SourceModule(pcSrcApp);
    uint32_t ulRet = msg::Usable(src);
    if (ulRet != 0) {
        return ulRet;
    }
    if (!PriorityValid(ulPriority)) {
        return OSAK_MSG_ERR_PARA;
    }
    ulRet = CheckSendArgs(pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID);
    if (ulRet != 0) {
        return ulRet;
    }
    return SendFrom(src.Head(), pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID, ulPriority,
                    0, nullptr);
}

uint32_t OSAK_MSG_AsynSendEx(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                             uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                             uint32_t ulPriority, void *pReserved)
{
    return OSAK_MSG_AsynSend(pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID, ulPriority,
                             pReserved);
}

uint32_t OSAK_MSG_AsynSendThreadMessage(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                                        uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                                        uint32_t ulPriority, uint32_t ulModuleFlag,
                                        int32_t iQueueID)
{
    if (ulModuleFlag != 0) {
        return OSAK_MSG_AsynSend(pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID, ulPriority,
                                 nullptr);
    }
    // A raw packet: message id 0, no names; the receiver dispatches it to its own MID.
    constexpr uint32_t kRawMax = 64;
    if (pMsg == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (ulLength == 0 || ulLength > kRawMax || ulDstMID > MSG_MAX_MID ||
        !PriorityValid(ulPriority)) {
        return OSAK_MSG_ERR_PARA;
    }
    // A whole packet object, of which the queue takes the head and the payload.
    MSG_S_Packet stPacket = {};
    stPacket.llType = ulPriority;
    stPacket.stBlock.ulMID = ulDstMID;
    stPacket.stBlock.ulLength = ulLength;
    memcpy(stPacket.aucData, pMsg, ulLength);
    if (msg::SendPacket(iQueueID, &stPacket, PacketSize(ulLength)) != 0) {
        return OSAK_MSG_ERR_SEND;
    }
    return 0;
}

uint32_t msg_DirectCallBack(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                            const char *pcDstApp, uint32_t ulDstMID, uint32_t ulThread,
                            uint32_t *pulMsgID)
{
    return DirectCall(pMsg, ulLength, pcSrcApp, pcDstApp, ulDstMID, ulThread, 0, pulMsgID);
}

uint32_t OSAK_MSG_SynSend(const void *pMsg, uint32_t ulLength, const char *pcSrcApp,
                          uint32_t ulSrcMID, const char *pcDstApp, uint32_t ulDstMID,
                          uint32_t ulTimeOutMs, MSG_S_Block **ppstResp)
{
    if (ppstResp != nullptr) {
        *ppstResp = nullptr;
    }
    uint32_t ulThread = msg::ThreadValue();
    msg::ModuleRef src = msg::ModuleRef::ByName(pcSrcApp);
    uint32_t ulRet = msg::Usable(src);
    if (ulRet != 0) {
        return ulRet;
    }
    MSG_S_ModuleHead *pstSrc = src.Head();
    ulRet = CheckSendArgs(pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID);
    if (ulRet != 0) {
        return ulRet;
    }

    // The request's answers come into its module's queue, which takes them while it awaits
    // them and no answer of this thread that comes later.
    const uint32_t ulMsgID = msg_getMsgID();
    const int32_t iQueue = msg::Ld(pstSrc->pstApp->iQueueID);
    msg::AwaitAnswers await(iQueue, ulThread, ulMsgID);
    const bool bOwn = strcmp(pcSrcApp, pcDstApp) == 0;
    if (bOwn || msg_IsSameThread(pcDstApp) == 1) {
        // Handled here and now: no acknowledgement, no time-out.
        ulRet =
            DirectCall(pMsg, ulLength, pcSrcApp, pcDstApp, ulDstMID, ulThread, ulMsgID, nullptr);
    } else {
        int32_t iDstQueue = -1;
        ulRet = SendFrom(pstSrc, pMsg, ulLength, pcSrcApp, ulSrcMID, pcDstApp, ulDstMID,
                         MSG_TYPE_SYNC, MSG_FLAG_SYNC, nullptr, &iDstQueue, ulMsgID);
        if (ulRet != 0) {
            MSG_LOG(msg::kLogFail, ulRet, "OSAK_MSG_SynSend: MSG_send fail");
            return ulRet;
        }
        ulRet = AwaitAck(iQueue, ulThread, ulMsgID, ulTimeOutMs, iDstQueue);
    }
    if (ulRet != 0 && !msg::Created(pstSrc)) {
        // The requesting module's destruction began while the request was under way: its
        // queue went, or goes, with the answers.
        return OSAK_MSG_ERR_NOT_INIT;
    }
    if (ulRet != 0) {
        // No handler ran, or its answer was refused: no response is there.
        return AsDestroyed(ulRet, bOwn, pstSrc);
    }

    MSG_S_Packet *pstResp = nullptr;
    ulRet = CollectResponse(iQueue, ulThread, ulMsgID, pstSrc, &pstResp);
    if (ulRet != 0 || pstResp == nullptr) {
        return ulRet;
    }
    if (ppstResp != nullptr) {
        *ppstResp = &pstResp->stBlock;
    } else {
        MSG_FREE(pstResp);
    }
    return 0;
}

uint32_t OSAK_MSG_SendResp(MSG_S_Block *pstMsg, const void *pData, uint32_t ulLength,
                           uint32_t ulPriority)
{
    if (pstMsg == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    uint32_t ulFlags = pstMsg->ulFlags;
    bool bSync = (ulFlags & MSG_FLAG_SYNC) != 0;
    if ((ulFlags & MSG_FLAG_CLONED) != 0 || (bSync && (ulFlags & MSG_FLAG_ANSWERED) != 0)) {
        return OSAK_MSG_ERR_RESP_DENIED;
    }
    int64_t llType;
    uint32_t ulSendFlags;
    if (bSync) {
        llType = MSG_TYPE_RESP(pstMsg->ulSrcThread);
        ulSendFlags = MSG_FLAG_SYNC | MSG_FLAG_KEEP_ID;
    } else {
        if (!PriorityValid(ulPriority)) {
            return OSAK_MSG_ERR_PARA;
        }
        llType = ulPriority;
        ulSendFlags = 0;
    }
    // The names of a received context, terminated whatever the packet held.
    char acFrom[MSG_NAME_LEN];
    char acTo[MSG_NAME_LEN];
    nuv_strncpy_s(acFrom, sizeof(acFrom), pstMsg->acDstApp, MSG_NAME_LEN - 1);
    nuv_strncpy_s(acTo, sizeof(acTo), pstMsg->acSrcApp, MSG_NAME_LEN - 1);
    MSG_S_Packet *pstPacket = msg::PacketOf(pstMsg);
    // A synchronous answer comes from the module that took the request, and from no other:
    // once that module's destruction began, or it is gone, the answer is refused as one of a
    // module not created (an asynchronous reply keeps the send routine's fallback source).
    bool bAnswererGone = false;
    uint32_t ulRet;
    if (bSync) {
        ulRet = CheckSendArgs(pData, ulLength, acFrom, pstMsg->ulMID, acTo, pstMsg->ulSrcThread);
        if (ulRet == 0) {
            msg::ModuleRef from = msg::ModuleRef::ByName(acFrom);
            bAnswererGone = msg::Usable(from) != 0;
            ulRet = bAnswererGone
                        ? OSAK_MSG_ERR_NOT_INIT
                        : SendFrom(from.Head(), pData, ulLength, acFrom, pstMsg->ulMID, acTo,
                                   pstMsg->ulSrcThread, llType, ulSendFlags, &pstPacket->ulMsgID);
        }
    } else {
        ulRet = MSG_send(pData, ulLength, acFrom, pstMsg->ulMID, acTo, pstMsg->ulSrcThread, llType,
                         ulSendFlags, &pstPacket->ulMsgID);
    }
    if (ulRet == OSAK_MSG_ERR_SEND && bSync) {
        // A refused response leaves nothing of it in the requester's queue (a send puts a
        // message whole or not at all): the requester finds no partial answer.
        MSG_LOG(msg::kLogMinor, ulRet,
                "OSAK_MSG_SendResp(Sync Resp): MSG_send fail, cancel pucResp");
    }
    if (ulRet != 0 && bSync) {
        // The requester learns that the answer did not come (too long for its queue, its
        // queue full): without this it would take the missing answer for none sent.
        msg::NoteRefusedAnswer(pstMsg, ulRet);
    }
    pstMsg->ulFlags |= MSG_FLAG_ANSWERED;
    if ((ulFlags & MSG_FLAG_CLONE) != 0 && bSync) {
        // The acknowledgement still goes: a requester that waits learns the answer's fate.
        uint32_t ulAck = Msg_SynAck(pstMsg, ulRet);
        return bAnswererGone ? OSAK_MSG_ERR_NOT_INIT : ulAck;
    }
    return ulRet;
}

uint32_t OSAK_MSG_SynRespFree(MSG_S_Block *pstResp)
{
    if (pstResp == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    MSG_FREE(msg::PacketOf(pstResp));
    return 0;
}

}  // extern "C"
