// Receiving: one packet at a time from a module's queue, long messages put back together, the
// whole message dispatched on the calling thread, counted, and acknowledged when it was a
// synchronous request.
//
// Reassembly keeps, per (source, destination) pair of names, one room per (source thread,
// MID): a buffer laid out as a packet that the fragments fill in order. A pair or room unused
// for 60 s is dropped the next time its pair list or room list is walked.
#include <errno.h>

#include "msg_priv.h"

namespace {

OSAK_S_Mutex s_stReasmLock = OSAK_MUTEX_INITIALIZER;
MSG_S_ProcNode *s_pstPairs = nullptr;

void FreeRoom(MSG_S_RoomNode *pstRoom)
{
    msg::WipeFree(pstRoom->pucBuf, pstRoom->ulBufSize);
    MSG_FREE(pstRoom);
}

void FreePair(MSG_S_ProcNode *pstPair)
{
    MSG_S_RoomNode *r = pstPair->pstRooms;
    while (r != nullptr) {
        MSG_S_RoomNode *pstNext = r->pstNext;
        FreeRoom(r);
        r = pstNext;
    }
    MSG_FREE(pstPair);
}

// Walks a singly linked list from its head to the first node that matches, dropping every
// node passed on the way that has expired. The node, or null.
template <class Node, class Match, class Expired, class Release>
Node *FindDroppingExpired(Node **ppHead, Match match, Expired expired, Release release)
{
    for (Node **pp = ppHead; *pp != nullptr;) {
        Node *n = *pp;
        if (match(n)) {
            return n;
        }
        if (expired(n)) {
            *pp = n->pstNext;
            release(n);
            continue;
        }
        pp = &n->pstNext;
    }
    return nullptr;
}

// A zeroed node linked at the head, or null without memory.
template <class Node>
Node *PushNew(Node **ppHead)
{
    auto *n = static_cast<Node *>(OSAK_MemMallocS(sizeof(Node), 0, __LINE__, __FILE_NAME__));
    if (n != nullptr) {
        n->pstNext = *ppHead;
        *ppHead = n;
    }
    return n;
}

bool SameName(const char *pcA, const char *pcB)
{
    return strncmp(pcA, pcB, MSG_NAME_LEN) == 0;
}

// The pair of the packet's names, made at the front when missing; expired pairs passed on the
// way are dropped. Reassembly lock held.
MSG_S_ProcNode *GetPair(const MSG_S_Packet *pstPacket, uint32_t ulNow)
{
    const MSG_S_Block *b = &pstPacket->stBlock;
    MSG_S_ProcNode *p = FindDroppingExpired(
        &s_pstPairs,
        [b](MSG_S_ProcNode *n) {
            return SameName(n->acSrcApp, b->acSrcApp) && SameName(n->acDstApp, b->acDstApp);
        },
        [ulNow](MSG_S_ProcNode *n) { return msg_checkProcNode(n, ulNow) != 0; }, FreePair);
    if (p == nullptr && (p = PushNew(&s_pstPairs)) != nullptr) {
        memcpy(p->acSrcApp, b->acSrcApp, MSG_NAME_LEN);
        memcpy(p->acDstApp, b->acDstApp, MSG_NAME_LEN);
    }
    return p;
}

// Unlinks a room from its pair (lock held).
void UnlinkRoom(MSG_S_ProcNode *pstPair, MSG_S_RoomNode *pstRoom)
{
    for (MSG_S_RoomNode **pp = &pstPair->pstRooms; *pp != nullptr; pp = &(*pp)->pstNext) {
        if (*pp == pstRoom) {
            *pp = pstRoom->pstNext;
            return;
        }
    }
}

// Whether a room under way holds a message of the packet's stream. The receiver takes lower
// types first, so a thread's long message at one priority can be overtaken by its next message
// at a lower one, and a module that traces its own messages gets each fragment twice: only
// packets of the same type and kind continue a room. A new message id in the same stream means
// the one before was given up by its sender.
bool SameStream(const MSG_S_RoomNode *pstRoom, const MSG_S_Packet *pstPacket)
{
    if (pstRoom->pucBuf == nullptr) {
        return true;
    }
    const MSG_S_Packet *pstSaved = pstRoom->pstPacket;
    return pstSaved->llType == pstPacket->llType &&
           (pstSaved->stBlock.ulFlags & MSG_FLAG_TRACE) ==
               (pstPacket->stBlock.ulFlags & MSG_FLAG_TRACE);
}

// Counts a dispatched message in the statistics of the module that handled it (the receiving
// one when the module it names is not known).
void CountHandled(MSG_S_ModuleHead *pstModule, MSG_S_Block *pstMsg, uint32_t ulResult)
{
    if ((msg::Ld(pstModule->pstApp->ulFlags) & MSG_APP_STAT) == 0) {
        return;
    }
    MSG_S_StatRecord *pstStat = msg_getStatByQue(pstModule, pstMsg->ulMID);
    if (pstStat == nullptr) {
        return;
    }
    bool bFailed = ulResult != 0;
    uint32_t ulCounter;
    if ((pstMsg->ulFlags & MSG_FLAG_SYNC) != 0) {
        ulCounter = bFailed ? MSG_STAT_SYN_HANDLE_FAIL : MSG_STAT_SYN_HANDLE;
    } else {
        ulCounter = bFailed ? MSG_STAT_ASYN_HANDLE_FAIL : MSG_STAT_ASYN_HANDLE;
    }
    msg::AddOne(pstStat->aulCount[ulCounter]);
}

// A packet taken from a module's queue for dispatch: used in place in its queue node when the
// node holds the whole packet its header describes, else (a raw message of another sender)
// copied into a receive buffer of 4160 bytes whose header starts cleared, as a receive into
// such a buffer would leave it. Freed, wiped, with the object.
class Received {
public:
    Received() = default;
    ~Received() { Reset(); }
    Received(const Received &) = delete;
    Received &operator=(const Received &) = delete;

    MSG_S_Packet *Packet() const { return m_pstPacket; }
    void Reset()
    {
        if (m_pstNode != nullptr) {
            msg::FreeNode(m_pstNode);
        } else if (m_pstPacket != nullptr) {
            msg::WipeFree(m_pstPacket, MSG_PACKET_MAX);
        }
        m_pstNode = nullptr;
        m_pstPacket = nullptr;
    }
    // Takes the node: 0, or 0x80168001 when the copy cannot be made.
    uint32_t Hold(MSG_S_QueueNode *pstNode)
    {
        Reset();
        constexpr uint32_t kHeadAfterType = MSG_PACKET_HEAD - sizeof(int64_t);
        auto *pstImage = reinterpret_cast<MSG_S_Packet *>(msg::NodeImage(pstNode));
        if (pstNode->ulSize >= kHeadAfterType && pstNode->ulSize <= MSG_PACKET_DATA_MAX &&
            pstNode->ulSize - kHeadAfterType >= Claimed(pstImage)) {
            m_pstNode = pstNode;
            m_pstPacket = pstImage;
            return 0;
        }
        auto *pstBuf = static_cast<MSG_S_Packet *>(MSG_ALLOC(MSG_PACKET_MAX));
        if (pstBuf == nullptr) {
            msg::FreeNode(pstNode);
            return OSAK_MSG_ERR_MALLOC;
        }
        memset(pstBuf, 0, MSG_PACKET_HEAD);
        pstBuf->llType = pstNode->iType;
        uint32_t ulCopy =
            pstNode->ulSize < MSG_PACKET_DATA_MAX ? pstNode->ulSize : MSG_PACKET_DATA_MAX;
        memcpy(reinterpret_cast<uint8_t *>(pstBuf) + sizeof(int64_t), pstNode->pData, ulCopy);
        msg::FreeNode(pstNode);
        m_pstPacket = pstBuf;
        return 0;
    }

private:
    // The payload bytes the packet's header says it carries.
    static uint32_t Claimed(const MSG_S_Packet *pstPacket)
    {
        if (pstPacket->ulFragLeft == 0 && pstPacket->ulFragOffset == 0) {
            uint32_t ulLength = pstPacket->stBlock.ulLength;
            return ulLength < MSG_FRAG_SIZE ? ulLength : MSG_FRAG_SIZE;
        }
        return msg::FragmentBytes(pstPacket);
    }

    MSG_S_QueueNode *m_pstNode = nullptr;
    MSG_S_Packet *m_pstPacket = nullptr;
};

// One packet of the module's queue (the lowest type not above 5) into *pRcv: 0, or the
// receive's result code.
uint32_t ReceivePacket(MSG_S_ModuleHead *pstModule, uint32_t ulNoWait, Received *pRcv)
{
    for (;;) {
        // Read the queue id each time: the monitor may remove the queue meanwhile.
        int32_t iQueue = msg::Ld(pstModule->pstApp->iQueueID);
        MSG_S_QueueNode *n =
            msg::TakeNode(iQueue, -MSG_TYPE_DISPATCH_MAX, 0, ulNoWait == 1 ? OSAK_IPC_NOWAIT : 0);
        if (n != nullptr) {
            return pRcv->Hold(n);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == ENOMSG ? OSAK_MSG_ERR_NO_MSG : OSAK_MSG_ERR_RECV;
    }
}

}  // namespace

extern "C" {

uint32_t msg_checkProcNode(const MSG_S_ProcNode *pstPair, uint32_t ulNow)
{
    return pstPair != nullptr && ulNow - pstPair->ulTime > MSG_REASSEMBLY_EXPIRY_MS ? 1 : 0;
}

uint32_t msg_checkRoomNode(const MSG_S_RoomNode *pstRoom, uint32_t ulNow)
{
    return pstRoom != nullptr && ulNow - pstRoom->ulTime > MSG_REASSEMBLY_EXPIRY_MS ? 1 : 0;
}

MSG_S_RoomNode *msg_getRoom(MSG_S_ProcNode *pstPair, const MSG_S_Packet *pstPacket, uint32_t ulNow)
{
    if (pstPair == nullptr || pstPacket == nullptr) {
        return nullptr;
    }
    const MSG_S_Block *b = &pstPacket->stBlock;
    MSG_S_RoomNode *r = FindDroppingExpired(
        &pstPair->pstRooms,
        [b, pstPacket](MSG_S_RoomNode *n) {
            return n->ulSrcThread == b->ulSrcThread && n->ulMID == b->ulMID &&
                   SameStream(n, pstPacket);
        },
        [ulNow](MSG_S_RoomNode *n) { return msg_checkRoomNode(n, ulNow) != 0; }, FreeRoom);
    if (r == nullptr && (r = PushNew(&pstPair->pstRooms)) != nullptr) {
        r->ulSrcThread = b->ulSrcThread;
        r->ulMID = b->ulMID;
    }
    return r;
}

uint32_t msg_RebuildMsg(MSG_S_Packet *pstPacket, MSG_S_Block **ppstBlock)
{
    if (pstPacket == nullptr || ppstBlock == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    *ppstBlock = nullptr;
    if (pstPacket->ulFragLeft == 0 && pstPacket->ulFragOffset == 0) {
        // A whole message is handed over in place: its length must lie inside the packet.
        if (pstPacket->stBlock.ulLength > MSG_FRAG_SIZE) {
            return OSAK_MSG_ERR_FRAGMENT;
        }
        *ppstBlock = &pstPacket->stBlock;
        return 0;
    }
    uint32_t ulLength = pstPacket->stBlock.ulLength;
    uint32_t ulOffset = pstPacket->ulFragOffset;
    uint32_t ulChunk = msg::FragmentBytes(pstPacket);
    uint32_t ulBufSize = ulLength + MSG_PACKET_HEAD;
    if (ulBufSize < ulLength || !msg::FragmentInside(pstPacket)) {
        return OSAK_MSG_ERR_FRAGMENT;
    }

    msg::MutexGuard guard(&s_stReasmLock);
    uint32_t ulNow = OSAK_GetSysRunTime();
    MSG_S_ProcNode *pstPair = GetPair(pstPacket, ulNow);
    if (pstPair == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    pstPair->ulTime = ulNow;
    MSG_S_RoomNode *pstRoom = msg_getRoom(pstPair, pstPacket, ulNow);
    if (pstRoom == nullptr) {
        return OSAK_MSG_ERR_MALLOC;
    }
    pstRoom->ulTime = ulNow;
    if (pstRoom->pucBuf != nullptr &&
        (pstRoom->pstPacket->ulMsgID != pstPacket->ulMsgID || pstRoom->ulBufSize != ulBufSize)) {
        msg::WipeFree(pstRoom->pucBuf, pstRoom->ulBufSize);
        pstRoom->pucBuf = nullptr;
    }
    if (pstRoom->pucBuf == nullptr) {
        pstRoom->pucBuf =
            static_cast<uint8_t *>(OSAK_MemMallocS(ulBufSize, 0, __LINE__, __FILE_NAME__));
        if (pstRoom->pucBuf == nullptr) {
            return OSAK_MSG_ERR_MALLOC;
        }
        pstRoom->ulBufSize = ulBufSize;
        pstRoom->ulMissing = ulLength;
        pstRoom->pstPacket = reinterpret_cast<MSG_S_Packet *>(pstRoom->pucBuf);
        memcpy(pstRoom->pucBuf, pstPacket, MSG_PACKET_HEAD);
    }
    // Neither exceeds the length, so even a wrapped sum equals it only for the fragment that
    // continues the message; that fragment fits in what is missing (FragmentInside).
    if (pstRoom->ulMissing + ulOffset != ulLength) {
        return OSAK_MSG_ERR_FRAGMENT;
    }
    memcpy(pstRoom->pucBuf + MSG_PACKET_HEAD + ulOffset, pstPacket->aucData, ulChunk);
    pstRoom->ulMissing -= ulChunk;
    if (pstRoom->ulMissing > 0) {
        return 0;
    }
    MSG_S_Packet *pstWhole = pstRoom->pstPacket;
    UnlinkRoom(pstPair, pstRoom);
    MSG_FREE(pstRoom);
    *ppstBlock = &pstWhole->stBlock;
    return 0;
}

uint32_t msg_RecvByPrioByQue(MSG_S_ModuleHead *pstModule, MSG_S_Packet *pstPacket,
                             uint32_t ulNoWait)
{
    if (pstModule == nullptr || pstPacket == nullptr || pstModule->pstApp == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    for (;;) {
        // Read the queue id each time: the monitor may remove the queue meanwhile.
        int32_t iQueue = msg::Ld(pstModule->pstApp->iQueueID);
        int iSize = OSAK_MsgRcv(iQueue, pstPacket, MSG_PACKET_DATA_MAX, -MSG_TYPE_DISPATCH_MAX, 0,
                                ulNoWait == 1 ? OSAK_IPC_NOWAIT : 0);
        if (iSize >= 0) {
            // A packet shorter than its header leaves the rest of the (cleared) header zero.
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == ENOMSG ? OSAK_MSG_ERR_NO_MSG : OSAK_MSG_ERR_RECV;
    }
}

uint32_t msg_GetAndDispatchByName(const char *pcAppName, uint32_t ulNoWait, uint32_t ulGroup)
{
    msg::ModuleRef ref;
    uint32_t ulRet = msg::UseModule(pcAppName, &ref);
    if (ulRet != 0) {
        return ulRet;
    }
    MSG_S_ModuleHead *pstModule = ref.Head();
    if (ulGroup != 0) {
        ulRet = msg_updateThreadId(pcAppName);
        if (ulRet != 0) {
            return ulRet;
        }
    }
    Received rcv;
    MSG_S_Block *pstMsg = nullptr;
    while (pstMsg == nullptr) {
        ulRet = ReceivePacket(pstModule, ulNoWait, &rcv);
        if (ulRet != 0) {
            return ulRet;
        }
        ulRet = msg_RebuildMsg(rcv.Packet(), &pstMsg);
        if (ulRet != 0) {
            pstMsg = &rcv.Packet()->stBlock;  // the error is the dispatch result
        }
    }
    msg::ModuleRef recipient = msg::Recipient(pstModule, pstMsg);
    if (ulRet == 0) {
        ulRet = msg::DispatchTo(pstMsg, recipient.Head());
    }
    if (ulRet == 0) {
        ulRet = msg::RefusedAnswer(pstMsg);  // the acknowledgement tells the requester
    }
    CountHandled(recipient ? recipient.Head() : pstModule, pstMsg, ulRet);
    if ((pstMsg->ulFlags & (MSG_FLAG_SYNC | MSG_FLAG_CLONED | MSG_FLAG_ACK | MSG_FLAG_TRACE)) ==
        MSG_FLAG_SYNC) {
        int iSent = msg::SendAck(pstMsg, ulRet);
        if (iSent != msg::kNoRequester) {
            ulRet = iSent == 0 ? 0 : static_cast<uint32_t>(-1);
        }
    }
    MSG_S_Packet *pstHolder = msg::PacketOf(pstMsg);
    if (pstHolder != rcv.Packet()) {
        msg::WipeFree(pstHolder, pstMsg->ulLength + MSG_PACKET_HEAD);
    }
    return ulRet;
}

uint32_t OSAK_MSG_GetAndDispatchByName(const char *pcAppName, uint32_t ulNoWait)
{
    return msg_GetAndDispatchByName(pcAppName, ulNoWait, 0);
}

uint32_t OSAK_MSG_GetAndDispatch(uint32_t ulNoWait)
{
    char acName[MSG_NAME_LEN];
    return msg::NewestName(acName) ? msg_GetAndDispatchByName(acName, ulNoWait, 0)
                                   : OSAK_MSG_ERR_NO_MODULE;
}

uint32_t OSAK_MSG_GetAndDispatchGroup(const char *pcGroupName, uint32_t ulNoWait)
{
    if (pcGroupName == nullptr) {
        return OSAK_MSG_ERR_NULL;
    }
    if (MSG_FindListenGroup(msg::AreaOfProcess(), pcGroupName) == nullptr) {
        return OSAK_MSG_ERR_LISTEN_GROUP;
    }
    return msg_GetAndDispatchByName(pcGroupName, ulNoWait, 1);
}

}  // extern "C"
