// The shared area: its length and header from the configuration, its locks, names and words
// shared between threads, and the lookups every other part of the bus makes in it.
#include "msg_priv.h"

namespace {

// Stand-ins for area locks that a configuration places off the alignment of this machine's
// mutex (an odd number of application entries can put a region on a 4-byte boundary).
OSAK_S_Mutex s_astLooseLocks[4] = {OSAK_MUTEX_INITIALIZER, OSAK_MUTEX_INITIALIZER,
                                   OSAK_MUTEX_INITIALIZER, OSAK_MUTEX_INITIALIZER};

uintptr_t LockAddress(MSG_S_ShmHead *pstShm, msg::AreaLock which)
{
    uintptr_t base = reinterpret_cast<uintptr_t>(pstShm);
    switch (which) {
    case msg::AreaLock::Head:
        return base + offsetof(MSG_S_ShmHead, stLock);
    case msg::AreaLock::MC:
        return base + pstShm->ulMCOffset;
    case msg::AreaLock::Extra:
        return base + pstShm->ulExtraOffset;
    default:
        return base + pstShm->ulListenOffset;
    }
}

bool FitsMutex(uintptr_t address)
{
    return address % alignof(OSAK_S_Mutex) == 0;
}

const msg::AreaLock kAreaLocks[] = {msg::AreaLock::Head, msg::AreaLock::MC, msg::AreaLock::Extra,
                                    msg::AreaLock::Listen};

// Region sizes of a configuration, in area order after the 144-byte header.
struct Layout {
    uint64_t app, stat, mid, traceSlot, trace, mc, extra, listen;
    uint64_t Total() const
    {
        return 144 + app + stat + mid + traceSlot + trace + mc + extra + listen;
    }
};

Layout LayoutOf(const uint32_t *c)
{
    uint64_t c0 = c[MSG_CFG_APP_NUM];
    uint64_t w = (static_cast<uint64_t>(c[MSG_CFG_MID_NUM]) + 31) / 32;
    Layout l;
    l.app = c0 * sizeof(MSG_S_AppEntry);
    l.stat = static_cast<uint64_t>(c[MSG_CFG_STAT_NUM]) * sizeof(MSG_S_StatRecord);
    l.mid = c0 * 2 * c[MSG_CFG_MID_NUM] * 4;
    l.traceSlot = c0 * c[MSG_CFG_TRACE_NUM] * 4;
    l.trace = static_cast<uint64_t>(c[MSG_CFG_TRACE_NUM]) * sizeof(MSG_S_TraceRecord);
    l.mc = sizeof(OSAK_S_Mutex) +
           static_cast<uint64_t>(c[MSG_CFG_MC_NUM]) * (sizeof(MSG_S_MCGroup) + c0 * w * 4);
    l.extra = sizeof(OSAK_S_Mutex) + c0 * sizeof(MSG_S_ExtraApp);
    l.listen =
        sizeof(OSAK_S_Mutex) + static_cast<uint64_t>(c[MSG_CFG_LISTEN_NUM]) *
                                   (sizeof(MSG_S_ListenGroup) +
                                    MSG_NAME_LEN * static_cast<uint64_t>(c[MSG_CFG_LISTEN_MEMBER]));
    return l;
}

}  // namespace

namespace msg {

bool NameValid(const char *pcName)
{
    if (pcName == nullptr) {
        return false;
    }
    size_t n = strnlen(pcName, MSG_NAME_LEN);
    return n >= 1 && n < MSG_NAME_LEN;
}

void NameGet(char (&acOut)[MSG_NAME_LEN], const char *pcField)
{
    for (uint32_t i = 0; i + 1 < MSG_NAME_LEN; ++i) {
        acOut[i] = __atomic_load_n(&pcField[i], __ATOMIC_RELAXED);
    }
    acOut[MSG_NAME_LEN - 1] = '\0';
}

bool NameIs(const char *pcField, const char *pcName)
{
    if (pcName == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < MSG_NAME_LEN; ++i) {
        char c = __atomic_load_n(&pcField[i], __ATOMIC_ACQUIRE);
        if (c != pcName[i]) {
            return false;
        }
        if (c == '\0') {
            return true;
        }
    }
    return false;
}

bool NameEmpty(const char *pcField)
{
    return __atomic_load_n(&pcField[0], __ATOMIC_ACQUIRE) == '\0';
}

void NameSet(char *pcField, const char *pcName)
{
    size_t n = pcName != nullptr ? strnlen(pcName, MSG_NAME_LEN - 1) : 0;
    // Back to front: a reader that sees the first character sees the rest.
    for (size_t i = MSG_NAME_LEN; i-- > 0;) {
        __atomic_store_n(&pcField[i], i < n ? pcName[i] : '\0', __ATOMIC_RELEASE);
    }
}

MSG_S_ExtraApp *FindExtra(MSG_S_ShmHead *pstShm, const char *pcAppName)
{
    return FindNamed(
        pstShm->ulAppNum, [pstShm](uint32_t i) { return ExtraAt(pstShm, i); }, pcAppName);
}

uint64_t GroupThread(MSG_S_ListenGroup *pstGroup)
{
    uint64_t lo = Ld(pstGroup->aulThread[0]);
    uint64_t hi = Ld(pstGroup->aulThread[1]);
    return lo | (hi << 32);
}

void SetGroupThread(MSG_S_ListenGroup *pstGroup, uint64_t ullThread)
{
    St(pstGroup->aulThread[0], static_cast<uint32_t>(ullThread));
    St(pstGroup->aulThread[1], static_cast<uint32_t>(ullThread >> 32));
}

OSAK_S_Mutex *LockOf(MSG_S_ShmHead *pstShm, AreaLock which)
{
    uintptr_t address = LockAddress(pstShm, which);
    if (FitsMutex(address)) {
        return reinterpret_cast<OSAK_S_Mutex *>(address);
    }
    return &s_astLooseLocks[static_cast<int>(which)];
}

void InitAreaLocks(MSG_S_ShmHead *pstShm)
{
    for (AreaLock which : kAreaLocks) {
        uintptr_t address = LockAddress(pstShm, which);
        if (FitsMutex(address)) {
            OSAK_MutexInit(reinterpret_cast<OSAK_S_Mutex *>(address), nullptr);
        }
    }
    // Modules left attached after the monitor stopped still take these locks: they go with
    // the block.
    ShmOnRelease(pstShm,
                 [](void *pBlock) { DestroyAreaLocks(static_cast<MSG_S_ShmHead *>(pBlock)); });
}

void DestroyAreaLocks(MSG_S_ShmHead *pstShm)
{
    for (AreaLock which : kAreaLocks) {
        uintptr_t address = LockAddress(pstShm, which);
        if (FitsMutex(address)) {
            OSAK_MutexDestroy(reinterpret_cast<OSAK_S_Mutex *>(address));
        }
    }
}

MSG_S_ShmHead *AreaOfProcess()
{
    if (MonitorHere()) {
        return LdPtr(g_msg_ModuleHead.pstShm);
    }
    ModuleRef first = ModuleRef::Oldest();
    return first && Created(first.Head()) ? first.Head()->pstShm : nullptr;
}

int32_t FindMidSlot(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp, uint32_t ulMID)
{
    uint32_t *pulMids = MidWords(pstShm, pstApp);
    uint32_t n = Ld(pstApp->ulMidNum);
    for (uint32_t k = 0; k < n && k < pstShm->ulMidNum; ++k) {
        if (Ld(pulMids[k]) == ulMID) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

int32_t QueueOfEntry(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp, bool bToEntry)
{
    if (!bToEntry && !NameEmpty(pstApp->acGroupName)) {
        char acGroup[MSG_NAME_LEN];
        NameGet(acGroup, pstApp->acGroupName);
        MSG_S_ListenGroup *pstGroup = MSG_FindListenGroup(pstShm, acGroup);
        return pstGroup != nullptr ? Ld(pstGroup->iQueueID) : -1;
    }
    return Ld(pstApp->iQueueID);
}

int SendPacket(int32_t iQueueID, const MSG_S_Packet *pstPacket, uint32_t ulSize, Admit admit)
{
    return PutMessage(iQueueID, pstPacket, ulSize, admit);
}

int SendFragments(int32_t iQueueID, const MSG_S_Packet *pstHead, const void *pPayload,
                  uint32_t ulLength, Admit admit)
{
    constexpr uint32_t kHeadAfterType = MSG_PACKET_HEAD - sizeof(int64_t);
    constexpr uint32_t kLeftAt = offsetof(MSG_S_Packet, ulFragLeft) - sizeof(int64_t);
    constexpr uint32_t kOffsetAt = offsetof(MSG_S_Packet, ulFragOffset) - sizeof(int64_t);
    uint32_t ulCount = (ulLength >> 12) + ((ulLength & 0xFFFu) != 0 ? 1 : 0);
    struct Parts {
        const MSG_S_Packet *pstHead;
        const uint8_t *pucPayload;
        uint32_t ulLength;
    } stParts = {pstHead, static_cast<const uint8_t *>(pPayload), ulLength};
    return PutMessages(
        iQueueID, pstHead->llType, ulCount, kHeadAfterType + MSG_FRAG_SIZE,
        kHeadAfterType + ulLength - (ulCount - 1) * MSG_FRAG_SIZE,
        [](uint32_t ulIndex, void *pData, const void *pContext) {
            const auto *p = static_cast<const Parts *>(pContext);
            auto *pucData = static_cast<uint8_t *>(pData);
            uint32_t ulOffset = ulIndex * MSG_FRAG_SIZE;
            uint32_t ulRest = p->ulLength - ulOffset;
            uint32_t ulLeft = ulRest >> 12;
            memcpy(pucData, reinterpret_cast<const uint8_t *>(p->pstHead) + sizeof(int64_t),
                   kHeadAfterType);
            memcpy(pucData + kLeftAt, &ulLeft, sizeof(ulLeft));
            memcpy(pucData + kOffsetAt, &ulOffset, sizeof(ulOffset));
            memcpy(pucData + kHeadAfterType, p->pucPayload + ulOffset,
                   ulRest < MSG_FRAG_SIZE ? ulRest : MSG_FRAG_SIZE);
        },
        &stParts, admit);
}

int SendAck(MSG_S_Block *pstMsg, uint32_t ulResult)
{
    MSG_S_ShmHead *pstShm = AreaOfProcess();
    MSG_S_AppEntry *pstRequester = msg_findProc(pstShm, pstMsg->acSrcApp);
    if (pstRequester == nullptr) {
        return kNoRequester;
    }
    MSG_S_Packet *pstPacket = PacketOf(pstMsg);
    memcpy(MSG_BLOCK_DATA(pstMsg), &ulResult, sizeof(ulResult));
    pstMsg->ulFlags |= MSG_FLAG_ACK;
    pstPacket->llType = MSG_TYPE_ACK(pstMsg->ulSrcThread);
    // The 56 header bytes after the type and the result word, whatever room the requester's
    // queue has left (an answer that filled it, or other messages, would otherwise keep its
    // requester waiting for good), and only while the requester awaits it.
    return SendPacket(Ld(pstRequester->iQueueID), pstPacket,
                      MSG_PACKET_HEAD - sizeof(int64_t) + sizeof(uint32_t), Admit::Ack);
}

}  // namespace msg

extern "C" {

uint32_t MSGP_GetSharedMemLen(void)
{
    uint64_t ullTotal = LayoutOf(g_msg_Config).Total();
    // No usable area without the monitor's entry, nor one beyond 32-bit offsets.
    if (g_msg_Config[MSG_CFG_APP_NUM] == 0 || ullTotal > 0x7FFFFFFFu) {
        return 0;
    }
    return static_cast<uint32_t>(ullTotal);
}

void MSGP_InitShmHead(MSG_S_ShmHead *pstShm)
{
    if (pstShm == nullptr) {
        return;
    }
    const uint32_t *c = g_msg_Config;
    Layout l = LayoutOf(c);
    uint32_t ulOffset = sizeof(MSG_S_ShmHead);
    pstShm->ulTotalLen = static_cast<uint32_t>(l.Total());
    pstShm->ulAppNum = c[MSG_CFG_APP_NUM];
    pstShm->ulAppOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.app);
    pstShm->ulStatNum = c[MSG_CFG_STAT_NUM];
    pstShm->ulStatOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.stat);
    pstShm->ulMidNum = c[MSG_CFG_MID_NUM];
    pstShm->ulMidOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.mid);
    pstShm->ulTraceNum = c[MSG_CFG_TRACE_NUM];
    pstShm->ulTraceSlotOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.traceSlot);
    pstShm->ulTraceOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.trace);
    pstShm->ulMCNum = c[MSG_CFG_MC_NUM];
    pstShm->ulMCOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.mc);
    pstShm->ulExtraOffset = ulOffset;
    ulOffset += static_cast<uint32_t>(l.extra);
    pstShm->ulListenOffset = ulOffset;
    pstShm->ulListenNum = c[MSG_CFG_LISTEN_NUM];
    pstShm->ulListenMember = c[MSG_CFG_LISTEN_MEMBER];
    pstShm->ulLastMsgID = 0;
    pstShm->ulUnused = 0;
}

MSG_S_AppEntry *msg_findProc(MSG_S_ShmHead *pstShm, const char *pcAppName)
{
    if (pstShm == nullptr || !msg::NameValid(pcAppName)) {
        return nullptr;
    }
    return msg::FindNamed(
        pstShm->ulAppNum, [pstShm](uint32_t i) { return msg::AppAt(pstShm, i); }, pcAppName);
}

MSG_S_ShmHead *msg_GetShm(void)
{
    return msg::AreaOfProcess();
}

}  // extern "C"
