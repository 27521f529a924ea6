#ifndef MSG_PRIV_H_
#define MSG_PRIV_H_

// What the bus's sources share: the log macro, word and name access to the shared area, the
// area's regions and locks, pinned module contexts and the thread values.

#include <stdint.h>
#include <string.h>

#include "msg_internal.h"
#include "nuv_commlib.h"
#include "nuv_os_adapter.h"
#include "osak_msg.h"

#define MSG_LOG(level, code, text) OSAK_MSG_Log((level), (code), __FILE_NAME__, __LINE__, (text))
#define MSG_ALLOC(size) OSAK_MemMallocD((size), __LINE__, __FILE_NAME__)
#define MSG_FREE(block) OSAK_MemFreeD((block), __LINE__, __FILE_NAME__)

// A request awaiting its answers in a queue, linked in the queue's list of them (queue lock).
struct tagMSG_S_QueueAwait {
    tagMSG_S_QueueAwait *pstNext;
    uint32_t ulThread;  // the requester's source value
    uint32_t ulMsgID;
};

namespace msg {

// Log levels of the bus's lines.
constexpr uint32_t kLogFail = 4;   // the operation failed
constexpr uint32_t kLogMinor = 3;  // the operation goes on, or the failure is minor

// ---- Shared-area words -----------------------------------------------------------------
//
// The monitor's thread writes the application table, traces and statistics settings while
// senders and dispatchers on other threads read them, and senders count statistics side by
// side. Every word of the area that changes after the monitor has set the area up is read and
// written through these, and names byte by byte.

inline uint32_t Ld(const uint32_t &w)
{
    return __atomic_load_n(&w, __ATOMIC_ACQUIRE);
}
inline int32_t Ld(const int32_t &w)
{
    return __atomic_load_n(&w, __ATOMIC_ACQUIRE);
}
inline void St(uint32_t &w, uint32_t v)
{
    __atomic_store_n(&w, v, __ATOMIC_RELEASE);
}
inline void St(int32_t &w, int32_t v)
{
    __atomic_store_n(&w, v, __ATOMIC_RELEASE);
}
inline void AddOne(uint32_t &w)
{
    __atomic_fetch_add(&w, 1u, __ATOMIC_RELAXED);
}
template <class T>
T *LdPtr(T *const &p)
{
    return __atomic_load_n(&p, __ATOMIC_ACQUIRE);
}
template <class T>
void StPtr(T *&p, T *v)
{
    __atomic_store_n(&p, v, __ATOMIC_RELEASE);
}

// A module or group name: 1 to 11 characters.
bool NameValid(const char *pcName);
// The name in an area field (or any 12-byte field shared between threads).
void NameGet(char (&acOut)[MSG_NAME_LEN], const char *pcField);
bool NameIs(const char *pcField, const char *pcName);
bool NameEmpty(const char *pcField);
// Writes a name (null: empty), cut to 11 characters, the rest of the field zero.
void NameSet(char *pcField, const char *pcName);

// ---- Regions of the area ---------------------------------------------------------------

template <class T>
T *At(MSG_S_ShmHead *pstShm, uint32_t ulOffset)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(pstShm) + ulOffset);
}
inline uint32_t OffsetIn(MSG_S_ShmHead *pstShm, const void *p)
{
    return static_cast<uint32_t>(static_cast<const uint8_t *>(p) -
                                 reinterpret_cast<const uint8_t *>(pstShm));
}
// W: words of one application's row in a multicast bitmap.
inline uint32_t BitmapWords(const MSG_S_ShmHead *pstShm)
{
    return (pstShm->ulMidNum + 31) / 32;
}
inline MSG_S_AppEntry *AppAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_AppEntry>(pstShm, pstShm->ulAppOffset) + i;
}
inline uint32_t AppIndex(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp)
{
    return static_cast<uint32_t>(pstApp - AppAt(pstShm, 0));
}
// The entry's C1 MID words and C1 statistics-offset words (their offsets never change).
inline uint32_t *MidWords(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp)
{
    return At<uint32_t>(pstShm, pstApp->ulMidOffset);
}
inline uint32_t *StatWords(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp)
{
    return At<uint32_t>(pstShm, pstApp->ulStatOffset);
}
inline uint32_t *TraceSlots(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp)
{
    return At<uint32_t>(pstShm, pstApp->ulTraceSlotOffset);
}
inline MSG_S_StatRecord *StatAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_StatRecord>(pstShm, pstShm->ulStatOffset) + i;
}
inline MSG_S_TraceRecord *TraceAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_TraceRecord>(pstShm, pstShm->ulTraceOffset) + i;
}
inline MSG_S_MCGroup *MCGroupAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_MCGroup>(pstShm, pstShm->ulMCOffset + sizeof(OSAK_S_Mutex)) + i;
}
inline MSG_S_ExtraApp *ExtraAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_ExtraApp>(pstShm, pstShm->ulExtraOffset + sizeof(OSAK_S_Mutex)) + i;
}
inline uint32_t ListenRecordSize(const MSG_S_ShmHead *pstShm)
{
    return sizeof(MSG_S_ListenGroup) + MSG_NAME_LEN * pstShm->ulListenMember;
}
inline MSG_S_ListenGroup *ListenAt(MSG_S_ShmHead *pstShm, uint32_t i)
{
    return At<MSG_S_ListenGroup>(
        pstShm, pstShm->ulListenOffset + sizeof(OSAK_S_Mutex) + i * ListenRecordSize(pstShm));
}
inline char *ListenMember(MSG_S_ListenGroup *pstGroup, uint32_t j)
{
    return reinterpret_cast<char *>(pstGroup + 1) + j * MSG_NAME_LEN;
}
// The first of n records whose name field is the name, or null; recordAt(i) gives record i.
template <class RecordAt>
auto FindNamed(uint32_t n, RecordAt recordAt, const char *pcName) -> decltype(recordAt(0u))
{
    for (uint32_t i = 0; i < n; ++i) {
        auto *pstRecord = recordAt(i);
        if (NameIs(pstRecord->acName, pcName)) {
            return pstRecord;
        }
    }
    return nullptr;
}

// The reserved name's entry, or null (extra-application lock held).
MSG_S_ExtraApp *FindExtra(MSG_S_ShmHead *pstShm, const char *pcAppName);
// The thread handle of a listen group as one value (two words in the record).
uint64_t GroupThread(MSG_S_ListenGroup *pstGroup);
void SetGroupThread(MSG_S_ListenGroup *pstGroup, uint64_t ullThread);

// The four locks of the area. Each sits at its region's start; where a configuration puts one
// off the alignment this machine's mutex needs, a lock of the library stands in for it.
enum class AreaLock { Head, MC, Extra, Listen };
OSAK_S_Mutex *LockOf(MSG_S_ShmHead *pstShm, AreaLock which);
// Initialises the locks, and has the segment destroy them when it frees the area's block.
void InitAreaLocks(MSG_S_ShmHead *pstShm);
void DestroyAreaLocks(MSG_S_ShmHead *pstShm);

// The segment calls pfnRelease with the current segment's block (when pBlock is it) right before
// it frees the block: at its removal, or at the last detach after it.
void ShmOnRelease(const void *pBlock, void (*pfnRelease)(void *pBlock));
// Whether the block is no longer the current segment's (its monitor has stopped; nobody answers
// requests sent through it).
bool ShmRemoved(const void *pBlock);

// Holds a mutex for its scope.
class MutexGuard {
public:
    explicit MutexGuard(OSAK_S_Mutex *pstLock) : m_pstLock(pstLock) { OSAK_MutexLock(m_pstLock); }
    ~MutexGuard() { OSAK_MutexUnLock(m_pstLock); }
    MutexGuard(const MutexGuard &) = delete;
    MutexGuard &operator=(const MutexGuard &) = delete;

private:
    OSAK_S_Mutex *m_pstLock;
};

// Holds a read-write lock for its scope, shared (lookups) or alone (changes).
class RWLockGuard {
public:
    enum Mode { kShared, kAlone };
    RWLockGuard(pthread_rwlock_t *pstLock, Mode mode) : m_pstLock(pstLock)
    {
        if (mode == kShared) {
            NUV_Pthread_RWLock_RDLock(m_pstLock);
        } else {
            NUV_Pthread_RWLock_WRLock(m_pstLock);
        }
    }
    ~RWLockGuard() { NUV_Pthread_RWLock_UnLock(m_pstLock); }
    RWLockGuard(const RWLockGuard &) = delete;
    RWLockGuard &operator=(const RWLockGuard &) = delete;

private:
    pthread_rwlock_t *m_pstLock;
};

class AreaGuard : public MutexGuard {
public:
    AreaGuard(MSG_S_ShmHead *pstShm, AreaLock which) : MutexGuard(LockOf(pstShm, which)) {}
};

// ---- Module contexts -------------------------------------------------------------------

inline bool Created(const MSG_S_ModuleHead *pstHead)
{
    return pstHead != nullptr && Ld(pstHead->ulRefCount) != 0;
}
// True while the monitor's context is set up in this process.
inline bool MonitorHere()
{
    return Created(&g_msg_ModuleHead);
}

// A module context found under the list lock and kept from being freed while in use: the
// monitor's for "msg", else a node of the list. Empty when there is none.
class ModuleRef {
public:
    ModuleRef() = default;
    ~ModuleRef() { Reset(); }
    ModuleRef(ModuleRef &&o) noexcept : m_pstHead(o.m_pstHead), m_pstNode(o.m_pstNode)
    {
        o.m_pstHead = nullptr;
        o.m_pstNode = nullptr;
    }
    ModuleRef &operator=(ModuleRef &&o) noexcept;
    ModuleRef(const ModuleRef &) = delete;
    ModuleRef &operator=(const ModuleRef &) = delete;

    static ModuleRef ByName(const char *pcAppName);
    static ModuleRef Newest();  // the module created last
    static ModuleRef Oldest();  // the module created first
    // Pins a node found under the list lock (the list's sentinel gives an empty reference).
    static ModuleRef PinLocked(MSG_S_ModuleList *pstNode);
    // A context the caller keeps alive itself; not pinned.
    static ModuleRef Borrowed(MSG_S_ModuleHead *pstHead) { return ModuleRef(pstHead, nullptr); }

    MSG_S_ModuleHead *Head() const { return m_pstHead; }
    MSG_S_ModuleList *Node() const { return m_pstNode; }
    explicit operator bool() const { return m_pstHead != nullptr; }
    void Reset();

private:
    ModuleRef(MSG_S_ModuleHead *pstHead, MSG_S_ModuleList *pstNode)
        : m_pstHead(pstHead), m_pstNode(pstNode)
    {
    }
    MSG_S_ModuleHead *m_pstHead = nullptr;
    MSG_S_ModuleList *m_pstNode = nullptr;  // null for the monitor's context
};

// The module a message names: the receiving one when the name is its own (no lookup), else
// the named module of this process. Empty when the name is none of them.
ModuleRef NamedModule(MSG_S_ModuleHead *pstReceiver, const MSG_S_Block *pstMsg);

// The module a received message is handled by: the module it names (empty when that is not
// a created module of this process), or the receiving one for a trace copy or a message that
// names none.
ModuleRef Recipient(MSG_S_ModuleHead *pstReceiver, const MSG_S_Block *pstMsg);
// Hands a message to the recipient's trace callback, multicast members or MID handler: the
// dispatch result.
uint32_t DispatchTo(MSG_S_Block *pstMsg, MSG_S_ModuleHead *pstRecipient);

// 0 for a created module, else why the reference cannot be used.
uint32_t Usable(const ModuleRef &ref);
// The created module of the name ("msg": the monitor's) into *pRef: 0, or why not.
uint32_t UseModule(const char *pcAppName, ModuleRef *pRef);
// The name of the module created last; false when there is none.
bool NewestName(char (&acName)[MSG_NAME_LEN]);

// The source context of a send: the named module, else the module created first.
ModuleRef SourceModule(const char *pcAppName);
// The area by the rule of operations without a module of their own.
MSG_S_ShmHead *AreaOfProcess();
// The handler of a MID slot (the array is read without the module lock).
inline OSAK_MSG_ProcFun HandlerAt(const MSG_S_ModuleHead *pstHead, uint32_t k)
{
    return __atomic_load_n(&pstHead->ppfnProc[k], __ATOMIC_ACQUIRE);
}
// Slot of a registered MID in the entry, or -1.
int32_t FindMidSlot(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp, uint32_t ulMID);
// Frees what MSG_InitDataByName set up.
void ReleaseModuleData(MSG_S_ModuleHead *pstHead);

// ---- Threads and queues ----------------------------------------------------------------

// The calling thread's source value, 0..65534: the handle modulo 65535 unless another live
// thread holds that value, then the next free one. Given back when the thread ends.
uint32_t ThreadValue();
// The calling thread's handle as stored in a listen group.
uint64_t ThreadHandle();

// Tells the creations and destructions polling the application table that the monitor has
// changed it (they look again at once instead of at their next poll).
void NoteTableChange();

// A 24-byte command to the monitor's queue (packet type 2, destination "msg"): 0, or -1.
int SendCommand(int32_t iQueue, const char *pcSender, uint32_t ulCmd, const char *pcAppName,
                uint32_t ulArg1, uint32_t ulArg2);
// Reads the queue's status and writes it back with a new byte limit: 0, or -1.
int SetQueueLimit(int32_t iQueue, uint32_t ulLimit);

// How a queue takes a message put into it. A message is held to the queue's byte limit. The
// answers to a synchronous request, its response (type 4t + 6) and its acknowledgement (4t + 7),
// go in only while their request awaits them in that queue (AwaitAnswers): one that comes later
// is taken away as it comes, and its sender told that it went in, so that no queue ever holds
// answers nobody waits for. The acknowledgement is not held to the byte limit: its requester
// waits for it there (without limit at time-out 0), beside the response it reads only after
// it, so it goes in however full the queue is; one comes for each request awaiting it, so what
// it adds is bounded by the requests under way.
enum class Admit { Message, Response, Ack };

// One packet into a queue, without waiting: 0, or -1 with the error number set as by
// PutMessages.
int SendPacket(int32_t iQueueID, const MSG_S_Packet *pstPacket, uint32_t ulSize,
               Admit admit = Admit::Message);
// A whole message into a queue without waiting, all its fragments or none: each packet is the
// 64 header bytes at pstHead with its own fragment offset and fragments left, and its fragment
// of the ulLength payload bytes at pPayload. 0, or -1 with the error number set as by
// PutMessages.
int SendFragments(int32_t iQueueID, const MSG_S_Packet *pstHead, const void *pPayload,
                  uint32_t ulLength, Admit admit = Admit::Message);

// ---- Queue messages in place -------------------------------------------------------------

// A node for a queue message of the type with ulSize bytes behind the type (left for the
// caller to fill through pData), or null with the error number set. The message as sent (the
// type, then the bytes) lies at NodeImage, 16-aligned, with room for at least 60 bytes behind
// the type.
MSG_S_QueueNode *NewNode(int64_t llType, uint32_t ulSize);
uint8_t *NodeImage(MSG_S_QueueNode *pstNode);
// Wipes the node's message and frees it.
void FreeNode(MSG_S_QueueNode *pstNode);
// Puts ulCount queue messages of the type into the queue together, or none of them, without
// waiting: each with ulSize bytes behind the type but the last, which has ulLastSize;
// pfnFill(i, pData, pContext) writes message i's bytes into the queue's copy. 0, or -1 with the
// error number set: EMSGSIZE when they are more than the queue's byte limit, EAGAIN when the
// queue has no room for them now (neither for an acknowledgement), EINVAL or EIDRM when the
// queue is gone, ENOMEM. Answers that nobody awaits are taken away: 0.
int PutMessages(int32_t iQueueID, int64_t llType, uint32_t ulCount, uint32_t ulSize,
                uint32_t ulLastSize,
                void (*pfnFill)(uint32_t ulIndex, void *pData, const void *pContext),
                const void *pContext, Admit admit = Admit::Message);
// One message (a type, then ulSize bytes) into a queue, as PutMessages puts it.
int PutMessage(int32_t iQueueID, const void *pMsg, uint32_t ulSize, Admit admit);

// While it lives, the request ulMsgID of the thread with the source value ulThread awaits its
// answers in the queue (its module's): the queue takes them, and takes away every other answer
// of the thread. At its end it takes away what of them is still there (an acknowledgement that
// came as the request timed out, a response not collected). It holds the queue as a user, so
// that a removal of the queue meanwhile frees it only after this end. No queue of the id: it
// awaits nothing, as nothing can come.
class AwaitAnswers {
public:
    AwaitAnswers(int32_t iQueueID, uint32_t ulThread, uint32_t ulMsgID);
    ~AwaitAnswers();
    AwaitAnswers(const AwaitAnswers &) = delete;
    AwaitAnswers &operator=(const AwaitAnswers &) = delete;

private:
    MSG_S_Queue *m_pstQueue;
    tagMSG_S_QueueAwait m_stAwait;
};
// What a waiting receive also watches: pfnGone(pContext) tells whether what it waits for can
// no longer come. It is asked under the queue's lock each time the receive finds nothing, so it
// may look queues up (QueueLive) but takes no queue's lock.
struct ReceiveWatch {
    bool (*pfnGone)(const void *pContext);
    const void *pContext;
};
// Takes the message the selector selects out of the queue, waiting as OSAK_MsgRcv does and,
// with a watch, no longer than it sees the message coming: the node, now the caller's (free it
// with FreeNode), or null with the error number set (ESRCH when the watch saw it gone). An
// exact type with a message id (not 0) takes only a packet of that id: the answers of one
// thread's requests share their types, and each request takes its own, leaving the others
// where they are. The time-out is one deadline, however many messages come meanwhile.
MSG_S_QueueNode *TakeNode(int32_t iQueueID, int32_t iSelector, uint32_t ulTimeOutMs, int iFlags,
                          const ReceiveWatch *pstWatch = nullptr, uint32_t ulMsgID = 0);
// OSAK_MsgRcv with a watch (null: none) and a message id (0: any), as TakeNode.
int ReceiveInto(int32_t iQueueID, void *pBuf, uint32_t ulCapacity, int32_t iType,
                uint32_t ulTimeOutMs, int iFlags, const ReceiveWatch *pstWatch,
                uint32_t ulMsgID = 0);
// Whether a queue of the id exists and is not marked for removal. Removing a queue wakes every
// receive that waits with a watch, to ask it again.
bool QueueLive(int32_t iQueueID);
// The queue a unicast to the entry goes to: its listen group's, unless bToEntry, else its own.
// -1 when the entry's group cannot be found.
int32_t QueueOfEntry(MSG_S_ShmHead *pstShm, const MSG_S_AppEntry *pstApp, bool bToEntry);
// Sends the acknowledgement of a context to the requester's queue: type 4t + 7, flag bit 2,
// the result in the first payload word. 0 sent, -1 not sent, kNoRequester.
constexpr int kNoRequester = -2;
int SendAck(MSG_S_Block *pstMsg, uint32_t ulResult);

// The packet that holds a context (the context sits 24 bytes into it).
inline MSG_S_Packet *PacketOf(MSG_S_Block *pstMsg)
{
    return reinterpret_cast<MSG_S_Packet *>(reinterpret_cast<uint8_t *>(pstMsg) -
                                            offsetof(MSG_S_Packet, stBlock));
}

// An answer to a synchronous request that could not be sent, noted in the request's context so
// that its acknowledgement (or the direct call) tells the requester: a bus code keeps its low
// byte in the flags.
inline void NoteRefusedAnswer(MSG_S_Block *pstMsg, uint32_t ulCode)
{
    pstMsg->ulFlags = (pstMsg->ulFlags & ~MSG_FLAG_REFUSED_CODE) | MSG_FLAG_ANSWER_REFUSED |
                      ((ulCode & 0xFFu) << 16);
}
// The code of the context's refused answer, or 0 when none was refused.
inline uint32_t RefusedAnswer(const MSG_S_Block *pstMsg)
{
    if ((pstMsg->ulFlags & MSG_FLAG_ANSWER_REFUSED) == 0) {
        return 0;
    }
    return OSAK_MSG_ERR_BASE | ((pstMsg->ulFlags & MSG_FLAG_REFUSED_CODE) >> 16);
}

// The 24-byte command at the start of a payload of at least ulMinLength bytes (and at least the
// command's), its name terminated; false when the payload is shorter.
inline bool ReadCommand(const MSG_S_Block *pstMsg, uint32_t ulMinLength, MSG_S_Command *pstCmd)
{
    if (pstMsg->ulLength < ulMinLength || pstMsg->ulLength < sizeof(MSG_S_Command)) {
        return false;
    }
    memcpy(pstCmd, MSG_BLOCK_DATA(pstMsg), sizeof(*pstCmd));
    pstCmd->acName[MSG_NAME_LEN - 1] = '\0';
    return true;
}

// The bytes a fragment carries: a full fragment while more are left, else the rest of the
// message.
inline uint32_t FragmentBytes(const MSG_S_Packet *pstPacket)
{
    return pstPacket->ulFragLeft != 0 ? MSG_FRAG_SIZE : (pstPacket->stBlock.ulLength & 0xFFFu);
}

// Whether a fragment lies inside the message length its header states.
inline bool FragmentInside(const MSG_S_Packet *pstPacket)
{
    uint32_t ulLength = pstPacket->stBlock.ulLength;
    uint32_t ulOffset = pstPacket->ulFragOffset;
    return ulOffset <= ulLength && FragmentBytes(pstPacket) <= ulLength - ulOffset;
}

// Enters a module's new queue in the first free record of the queue-block watch.
void WatchQueue(int32_t iQueueID, const char *pcAppName);

// Wipes and frees a buffer of ulSize bytes.
void WipeFree(void *pBuf, uint32_t ulSize);

}  // namespace msg

#endif
