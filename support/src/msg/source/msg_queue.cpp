// Typed message queues inside the process, in the shape of System V's: a registry of at most
// 32 queues found by id, each a list of messages with a byte limit.
//
// Wake-ups: a receive that finds nothing it can take waits in the queue's waiter list on a
// condition variable of its own, under the queue lock; a send wakes every waiter whose
// selector takes the new message's type (the dispatch loop for the types up to 5, a requester
// for its own acknowledgement or response), and nobody else. A priority-0 message wakes the
// dispatch loop like the others. A receive that watches whether what it waits for can still
// come (a requester, for its destination's queue) is also woken when any queue is removed, and
// looks again.
//
// Several messages of one sender (the fragments of a long message) go into a queue together
// or not at all: a queue never holds the first part of a message that was refused.
//
// A message is stored in one block with its node; the bus's own sender builds its packets
// straight into such blocks and its receiver dispatches them in place, so a packet is copied
// once, from the sender's payload into the queue.
#include <errno.h>
#include <time.h>

#include "msg_priv.h"

struct tagMSG_S_QueueWaiter {
    tagMSG_S_QueueWaiter *pstNext;
    tagMSG_S_QueueWaiter *pstPrev;
    int32_t iSelector;
    uint32_t ulMsgID;  // an exact-type receive of this message id's packets only (0: any)
    bool bWatch;       // woken when any queue is removed too
    pthread_cond_t stCond;
};

MSG_S_Queue *g_msg_list = nullptr;
uint32_t g_msg_curnum = 0;
uint32_t g_msg_msgid = 1;

namespace {

using Waiter = tagMSG_S_QueueWaiter;

// Guards the registry, the queue count, the id source and every queue's delete mark; a
// queue's user count is raised under it. Finding a queue only reads it, and senders and
// receivers find their queue at every call: they share the lock, so they never wait for each
// other, while creation and removal hold it alone.
pthread_rwlock_t s_stRegistryLock = PTHREAD_RWLOCK_INITIALIZER;

class RegistryRead : public msg::RWLockGuard {
public:
    RegistryRead() : RWLockGuard(&s_stRegistryLock, kShared) {}
};

class RegistryWrite : public msg::RWLockGuard {
public:
    RegistryWrite() : RWLockGuard(&s_stRegistryLock, kAlone) {}
};

// The node's header, rounded to 16 bytes: the message behind it is aligned as the block is.
constexpr uint32_t kNodeHead = (sizeof(MSG_S_QueueNode) + 15u) & ~15u;
// A packet held in a node always has room for the first word of its payload, which an
// acknowledgement overwrites with the dispatch result.
constexpr uint32_t kNodeMinData = MSG_PACKET_HEAD - sizeof(int64_t) + sizeof(uint32_t);

// Nodes of two sizes are kept for reuse once their message is wiped: short messages (the
// acknowledgements, and the media messages that carry a posted call) and whole packets. A
// message that its sender's thread allocates and its receiver's thread frees otherwise costs
// the allocator a lock that both threads take at every message, and the large ones made it
// give memory back to the system and fault it in again, message after message.
//
// Each thread keeps the nodes it freed; a thread that holds two batches hands one to a depot
// that threads without nodes take batches from, so the lock of the depot is taken once a
// batch. The depot is emptied when the last queue goes; a thread's own nodes go with it.
struct NodeClass {
    uint32_t ulRoom;   // bytes behind the type that each node of the class has room for
    uint32_t ulBatch;  // nodes handed to or taken from the depot at once
    uint32_t ulDepot;  // batches the depot keeps at most
};
// The depot holds up to 512 short nodes (about 150 KB), as many messages as a media thread's
// queue of 64 KB takes in posted calls: a sender that fills the queue while its receiver does
// not run finds their nodes again. Up to 32 whole packets (about 135 KB).
constexpr NodeClass kClasses[] = {{248, 16, 32}, {MSG_PACKET_DATA_MAX, 4, 8}};
constexpr uint32_t kNoClass = 0xFFFFFFFFu;
constexpr uint32_t kClassNum = sizeof(kClasses) / sizeof(kClasses[0]);

// Batches are chained through the pstPrev of their first node, nodes through pstNext.
struct Depot {
    MSG_S_QueueNode *pstBatches;
    uint32_t ulBatches;
};
Depot s_astDepot[kClassNum] = {};
OSAK_S_Mutex s_stDepotLock = OSAK_MUTEX_INITIALIZER;

void FreeChain(MSG_S_QueueNode *n)
{
    while (n != nullptr) {
        MSG_S_QueueNode *pstNext = n->pstNext;
        MSG_FREE(n);
        n = pstNext;
    }
}

// A thread's own nodes. Plain data, so that reaching it costs no guard: the object that
// frees them when the thread ends is made with the first node kept.
struct ThreadNodes {
    MSG_S_QueueNode *apstFree[kClassNum];
    uint32_t aulCount[kClassNum];
    bool bCleanup;  // the end-of-thread cleanup is in place
    bool bGone;     // the thread is ending: nodes go back to the system
};
thread_local ThreadNodes t_nodes;

struct ThreadNodesCleanup {
    ~ThreadNodesCleanup()
    {
        ThreadNodes &t = t_nodes;
        t.bGone = true;
        for (MSG_S_QueueNode *&n : t.apstFree) {
            FreeChain(n);
            n = nullptr;
        }
    }
};

void EnsureCleanup(ThreadNodes &t)
{
    if (!t.bCleanup) {
        t.bCleanup = true;
        static thread_local ThreadNodesCleanup cleanup;
        (void)cleanup;
    }
}

uint32_t RoomFor(uint32_t ulSize)
{
    return ulSize < kNodeMinData ? kNodeMinData : ulSize;
}

// The class of a message size: the smallest whose nodes hold it; none for a size of more than
// half a whole packet's room, which is not worth a node of that size.
uint32_t ClassFor(uint32_t ulSize)
{
    uint32_t ulRoom = RoomFor(ulSize);
    if (ulRoom <= kClasses[0].ulRoom) {
        return 0;
    }
    if (ulRoom <= kClasses[1].ulRoom && ulRoom > kClasses[1].ulRoom / 2) {
        return 1;
    }
    return kNoClass;
}

MSG_S_QueueNode *TakeKept(uint32_t c)
{
    ThreadNodes &t = t_nodes;
    if (t.bGone) {
        return nullptr;
    }
    if (t.apstFree[c] == nullptr) {
        EnsureCleanup(t);
        msg::MutexGuard guard(&s_stDepotLock);
        Depot &d = s_astDepot[c];
        if (d.pstBatches == nullptr) {
            return nullptr;
        }
        t.apstFree[c] = d.pstBatches;
        t.aulCount[c] = kClasses[c].ulBatch;
        d.pstBatches = d.pstBatches->pstPrev;
        d.ulBatches--;
    }
    MSG_S_QueueNode *n = t.apstFree[c];
    t.apstFree[c] = n->pstNext;
    t.aulCount[c]--;
    return n;
}

// Keeps a wiped node of class c.
void Keep(uint32_t c, MSG_S_QueueNode *n)
{
    ThreadNodes &t = t_nodes;
    if (t.bGone) {
        MSG_FREE(n);
        return;
    }
    EnsureCleanup(t);
    n->pstNext = t.apstFree[c];
    t.apstFree[c] = n;
    if (++t.aulCount[c] < 2 * kClasses[c].ulBatch) {
        return;
    }
    // Two batches here: the first one goes to the depot, or back to the system when the
    // depot is full.
    MSG_S_QueueNode *pstBatch = t.apstFree[c];
    MSG_S_QueueNode *pstLast = pstBatch;
    for (uint32_t i = 1; i < kClasses[c].ulBatch; ++i) {
        pstLast = pstLast->pstNext;
    }
    t.apstFree[c] = pstLast->pstNext;
    t.aulCount[c] -= kClasses[c].ulBatch;
    pstLast->pstNext = nullptr;
    {
        msg::MutexGuard guard(&s_stDepotLock);
        Depot &d = s_astDepot[c];
        if (d.ulBatches < kClasses[c].ulDepot) {
            pstBatch->pstPrev = d.pstBatches;
            d.pstBatches = pstBatch;
            d.ulBatches++;
            return;
        }
    }
    FreeChain(pstBatch);
}

void DepotEmpty()
{
    msg::MutexGuard guard(&s_stDepotLock);
    for (Depot &d : s_astDepot) {
        while (d.pstBatches != nullptr) {
            MSG_S_QueueNode *pstBatch = d.pstBatches;
            d.pstBatches = pstBatch->pstPrev;
            FreeChain(pstBatch);
        }
        d.ulBatches = 0;
    }
}

int Fail(int iErr)
{
    errno = iErr;
    return -1;
}

// The first queue with the field's value, or null. Registry lock held.
template <class T>
MSG_S_Queue *FindBy(T MSG_S_Queue::*field, T value)
{
    if (g_msg_list == nullptr) {
        return nullptr;
    }
    for (MSG_S_Queue *q = g_msg_list->pstNext; q != g_msg_list; q = q->pstNext) {
        if (q->*field == value) {
            return q;
        }
    }
    return nullptr;
}

MSG_S_Queue *FindById(uint32_t ulId)
{
    return FindBy(&MSG_S_Queue::ulId, ulId);
}

MSG_S_Queue *FindByKey(int32_t iKey)
{
    return FindBy(&MSG_S_Queue::iKey, iKey);
}

// Registry lock held: the sentinel of an empty registry; false without memory.
bool EnsureRegistry()
{
    if (g_msg_list != nullptr) {
        return true;
    }
    auto *s = static_cast<MSG_S_Queue *>(
        OSAK_MemMallocS(sizeof(MSG_S_Queue), 0, __LINE__, __FILE_NAME__));
    if (s == nullptr) {
        return false;
    }
    s->pstNext = s;
    s->pstPrev = s;
    g_msg_list = s;
    return true;
}

// The delete mark lives in the top bit of the user count, so that the user who leaves last
// learns from its own decrement whether to remove the queue: once it is out, another thread
// may remove and free the queue at any time. ulDelete mirrors the mark for diagnostics.
constexpr uint32_t kMarked = 0x80000000u;

bool Deleted(const MSG_S_Queue *q)
{
    return (__atomic_load_n(&q->ulUsers, __ATOMIC_ACQUIRE) & kMarked) != 0;
}

// Adds a user to the queue with the id: null, with the error number set, when there is none
// or it is being removed.
MSG_S_Queue *Enter(int iQueueID)
{
    if (iQueueID <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    RegistryRead guard;
    MSG_S_Queue *q = FindById(static_cast<uint32_t>(iQueueID));
    if (q == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // The mark is set under the registry lock held alone: it cannot come between the test and
    // the increment.
    if (Deleted(q)) {
        errno = EIDRM;
        return nullptr;
    }
    __atomic_fetch_add(&q->ulUsers, 1u, __ATOMIC_RELAXED);
    return q;
}

// Marks the queue for removal (a user of it holds it). Registry lock held alone.
void Mark(MSG_S_Queue *q)
{
    __atomic_fetch_or(&q->ulUsers, kMarked, __ATOMIC_RELEASE);
    __atomic_store_n(&q->ulDelete, 1u, __ATOMIC_RELAXED);
}

// Drops a user; the last one out of a marked queue removes it. Keeps the error number.
// Once the mark is set no user is added, so only one caller sees the count fall to 0.
void Leave(MSG_S_Queue *q)
{
    if (__atomic_fetch_sub(&q->ulUsers, 1u, __ATOMIC_ACQ_REL) != (kMarked | 1u)) {
        return;
    }
    int iErr = errno;
    {
        RegistryWrite guard;
        MSG_ModeDelete(q);
    }
    errno = iErr;
}

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// A stamp that changes with every receive: monotonic nanoseconds, kept strictly increasing.
// The coarse clock: the stamp is only compared for equality (the queue-block watch), and the
// fine one costs every receive a read of the processor's counter.
uint64_t NextRcvStamp(uint64_t ullLast)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    uint64_t now =
        static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    return now > ullLast ? now : ullLast + 1;
}

// Keeps the per-type counts of a queue (lock held).
void CountType(MSG_S_Queue *q, int32_t iType, int32_t iDelta)
{
    if (iType < 0) {
        q->ulBelowZero += static_cast<uint32_t>(iDelta);
    } else if (iType < MSG_QUEUE_LOW_TYPES) {
        q->aulTypeCount[iType] += static_cast<uint32_t>(iDelta);
    }
}

// The message id of a packet held in a node.
uint32_t NodeMsgID(const MSG_S_QueueNode *n)
{
    uint32_t ulMsgID = 0;
    if (n->ulSize >= sizeof(ulMsgID)) {
        memcpy(&ulMsgID, n->pData, sizeof(ulMsgID));
    }
    return ulMsgID;
}

bool Takes(int32_t iSelector, uint32_t ulWantedID, int32_t iType, uint32_t ulMsgID)
{
    if (iSelector <= 0) {
        return iType <= -iSelector;
    }
    return iType == iSelector && (ulWantedID == 0 || ulMsgID == ulWantedID);
}

// The oldest message of the type (and of the message id, unless 0). Queue lock held.
MSG_S_QueueNode *FindExact(MSG_S_Queue *q, int32_t iType, uint32_t ulMsgID = 0)
{
    for (MSG_S_QueueNode *n = q->pstFirst; n != nullptr; n = n->pstNext) {
        if (n->iType == iType && (ulMsgID == 0 || NodeMsgID(n) == ulMsgID)) {
            return n;
        }
    }
    return nullptr;
}

// The message a lowest-type receive takes: the smallest type not above iMaxType, the oldest
// among equals. Queue lock held.
MSG_S_QueueNode *FindLowest(MSG_S_Queue *q, int32_t iMaxType)
{
    if (q->ulBelowZero == 0 && iMaxType < MSG_QUEUE_LOW_TYPES) {
        // The lowest type held is known: its oldest message is the first of that type.
        for (int32_t t = 0; t <= iMaxType; ++t) {
            if (q->aulTypeCount[t] != 0) {
                return FindExact(q, t);
            }
        }
        return nullptr;
    }
    MSG_S_QueueNode *pstBest = nullptr;
    for (MSG_S_QueueNode *n = q->pstFirst; n != nullptr; n = n->pstNext) {
        if (n->iType <= iMaxType && (pstBest == nullptr || n->iType < pstBest->iType)) {
            pstBest = n;
        }
    }
    return pstBest;
}

MSG_S_QueueNode *Find(MSG_S_Queue *q, int32_t iSelector, uint32_t ulMsgID)
{
    return iSelector > 0 ? FindExact(q, iSelector, ulMsgID) : FindLowest(q, -iSelector);
}

// Unlinks a node and takes it off the counts; the receive is stamped. Queue lock held.
void Detach(MSG_S_Queue *q, MSG_S_QueueNode *n)
{
    __atomic_store_n(&q->ulBytes, q->ulBytes - n->ulSize, __ATOMIC_RELAXED);
    q->ulMsgs--;
    CountType(q, n->iType, -1);
    if (n->pstPrev != nullptr) {
        n->pstPrev->pstNext = n->pstNext;
    } else {
        q->pstFirst = n->pstNext;
    }
    if (n->pstNext != nullptr) {
        n->pstNext->pstPrev = n->pstPrev;
    } else {
        q->pstLast = n->pstPrev;
    }
    q->ullRcvTime = NextRcvStamp(q->ullRcvTime);
}

// Hands a detached node's bytes to the buffer (type, then at most ulCapacity bytes) and
// frees it. The stored size.
int CopyOut(MSG_S_QueueNode *n, void *pBuf, uint32_t ulCapacity)
{
    int64_t llType = n->iType;
    memcpy(pBuf, &llType, sizeof(llType));
    uint32_t ulCopy = n->ulSize < ulCapacity ? n->ulSize : ulCapacity;
    memcpy(static_cast<uint8_t *>(pBuf) + sizeof(llType), n->pData, ulCopy);
    int iSize = static_cast<int>(n->ulSize);
    msg::FreeNode(n);
    return iSize;
}

// Links the waiter at the end of the queue's list (queue lock held).
void LinkWaiter(MSG_S_Queue *q, Waiter *w)
{
    w->pstNext = nullptr;
    Waiter **pp = &q->pstWaiters;
    Waiter *pstPrev = nullptr;
    while (*pp != nullptr) {
        pstPrev = *pp;
        pp = &(*pp)->pstNext;
    }
    w->pstPrev = pstPrev;
    *pp = w;
}

void UnlinkWaiter(MSG_S_Queue *q, Waiter *w)
{
    if (w->pstPrev != nullptr) {
        w->pstPrev->pstNext = w->pstNext;
    } else {
        q->pstWaiters = w->pstNext;
    }
    if (w->pstNext != nullptr) {
        w->pstNext->pstPrev = w->pstPrev;
    }
}

// Wakes every waiter that can take a message of the type (queue lock held, so that a waiter
// cannot leave, and take its condition variable with it, before it is woken).
void WakeFor(MSG_S_Queue *q, const MSG_S_QueueNode *pstFirst)
{
    // The id is read only for waiters that select by it.
    const int32_t iType = pstFirst->iType;
    for (Waiter *w = q->pstWaiters; w != nullptr; w = w->pstNext) {
        if (Takes(w->iSelector, w->ulMsgID, iType, w->ulMsgID != 0 ? NodeMsgID(pstFirst) : 0)) {
            OSAK_PthreadCondSignal(&w->stCond);
        }
    }
}

pthread_mutex_t *LockOf(MSG_S_Queue *q)
{
    return &q->stLock.unLock.stMutex;
}

// Waits in the queue's list until woken or, with a deadline (monotonic ns, 0 = none), until
// it passes. Queue lock held.
void Wait(MSG_S_Queue *q, int32_t iSelector, uint32_t ulMsgID, uint64_t ullDeadline, bool bWatch)
{
    Waiter w;
    w.iSelector = iSelector;
    w.ulMsgID = ulMsgID;
    w.bWatch = bWatch;
    if (OSAK_PthreadCondInit(&w.stCond, nullptr) != 0) {
        // No condition variable: look again shortly instead.
        OSAK_MutexUnLock(&q->stLock);
        OSAK_SleepMs(1);
        OSAK_MutexLock(&q->stLock);
        return;
    }
    LinkWaiter(q, &w);
    if (ullDeadline == 0) {
        OSAK_PthreadCondWait(&w.stCond, LockOf(q));
    } else {
        uint64_t ullNow = MonotonicNs();
        if (ullNow < ullDeadline) {
            // At most about 35 minutes at a time: the wait takes microseconds in an int.
            uint64_t ullUs = (ullDeadline - ullNow + 999u) / 1000u;
            int iUs = ullUs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ullUs);
            OSAK_PthreadCondTimedWait(&w.stCond, LockOf(q), iUs);
        }
    }
    UnlinkWaiter(q, &w);
    OSAK_PthreadCondDestroy(&w.stCond);
}

// Takes the message the selector selects out of the queue, waiting as the time-out and the
// flags say, and no longer than the watch sees it coming: the detached node, or null with the
// error number set (ESRCH: the watch saw it gone).
MSG_S_QueueNode *Receive(MSG_S_Queue *q, int32_t iSelector, uint32_t ulMsgID, uint32_t ulTimeOutMs,
                         int iFlags, const msg::ReceiveWatch *pstWatch)
{
    bool bForever = ulTimeOutMs == 0 && iFlags == 0;
    bool bNoWait = (iFlags & OSAK_IPC_NOWAIT) != 0;
    uint32_t ulWaitMs = bNoWait ? 0 : ulTimeOutMs;
    uint64_t ullDeadline = 0;
    if (!bForever && ulWaitMs != 0) {
        ullDeadline = MonotonicNs() + static_cast<uint64_t>(ulWaitMs) * 1000000u;
    }
    OSAK_MutexLock(&q->stLock);
    for (;;) {
        if (Deleted(q)) {
            OSAK_MutexUnLock(&q->stLock);
            errno = EIDRM;
            return nullptr;
        }
        MSG_S_QueueNode *n = Find(q, iSelector, ulMsgID);
        if (n != nullptr) {
            Detach(q, n);
            OSAK_MutexUnLock(&q->stLock);
            return n;
        }
        // Asked under the lock that WakeWatchers takes: a change after this look wakes the wait.
        if (pstWatch != nullptr && pstWatch->pfnGone(pstWatch->pContext)) {
            OSAK_MutexUnLock(&q->stLock);
            errno = ESRCH;
            return nullptr;
        }
        if (!bForever && (ullDeadline == 0 || MonotonicNs() >= ullDeadline)) {
            break;
        }
        Wait(q, iSelector, ulMsgID, ullDeadline, pstWatch != nullptr);
    }
    OSAK_MutexUnLock(&q->stLock);
    if (ullDeadline == 0) {
        OSAK_SleepMs(1);  // a receive that does not wait still pauses before it gives up
    }
    errno = bNoWait ? ENOMSG : ETIMEDOUT;
    return nullptr;
}

// The requester's source value of an answer's type (4t + 6 or 4t + 7); kNoThread for a type
// that is no answer's.
constexpr uint32_t kNoThread = 0xFFFFFFFFu;
uint32_t AnswerThread(int32_t iType)
{
    return iType >= MSG_TYPE_RESP(0) ? static_cast<uint32_t>(iType - MSG_TYPE_RESP(0)) / 4u
                                     : kNoThread;
}

// Whether a request awaits the answer held in the node in this queue (queue lock held).
bool Awaited(const MSG_S_Queue *q, const MSG_S_QueueNode *n)
{
    uint32_t ulThread = AnswerThread(n->iType);
    uint32_t ulMsgID = NodeMsgID(n);
    for (const tagMSG_S_QueueAwait *a = q->pstAwaits; a != nullptr; a = a->pstNext) {
        if (a->ulThread == ulThread && a->ulMsgID == ulMsgID) {
            return true;
        }
    }
    return false;
}

// Messages held of the types above the counted ones: the answers (queue lock held).
uint32_t HeldAboveCounted(const MSG_S_Queue *q)
{
    uint32_t ulCounted = q->ulBelowZero;
    for (uint32_t c : q->aulTypeCount) {
        ulCounted += c;
    }
    return q->ulMsgs - ulCounted;
}

// Whether ullBytes more fit the queue's byte limit beside the ullHeld it holds: 0, EMSGSIZE
// when they never can, EAGAIN when not now. An acknowledgement passes the limit: it only needs
// the count of bytes held not to wrap.
int Room(const MSG_S_Queue *q, uint64_t ullHeld, uint64_t ullBytes, msg::Admit admit)
{
    if (admit == msg::Admit::Ack) {
        return ullHeld + ullBytes > 0xFFFFFFFFu ? EAGAIN : 0;
    }
    uint64_t ullLimit = __atomic_load_n(&q->ulLimit, __ATOMIC_RELAXED);
    if (ullBytes > ullLimit) {
        return EMSGSIZE;
    }
    return ullHeld + ullBytes > ullLimit ? EAGAIN : 0;
}

// Appends a chain of ulCount nodes of one type holding ullBytes (linked through pstNext, the
// last one's null) at once (queue lock taken here) and wakes their receivers: 0, or -1 with
// the error number set (EIDRM, ECANCELED for answers that nobody awaits, or as Room), the
// nodes then still the caller's.
int AppendChain(MSG_S_Queue *q, MSG_S_QueueNode *pstFirst, MSG_S_QueueNode *pstLast,
                uint32_t ulCount, uint64_t ullBytes, msg::Admit admit = msg::Admit::Message)
{
    OSAK_MutexLock(&q->stLock);
    // A queue marked for removal takes nothing more: what it held goes with it.
    int iErr = Deleted(q) ? EIDRM : 0;
    if (iErr == 0 && admit != msg::Admit::Message && !Awaited(q, pstFirst)) {
        iErr = ECANCELED;
    }
    if (iErr == 0) {
        iErr = Room(q, q->ulBytes, ullBytes, admit);
    }
    if (iErr != 0) {
        OSAK_MutexUnLock(&q->stLock);
        return Fail(iErr);
    }
    pstFirst->pstPrev = q->pstLast;
    for (MSG_S_QueueNode *n = pstFirst; n->pstNext != nullptr; n = n->pstNext) {
        n->pstNext->pstPrev = n;
    }
    if (q->pstLast != nullptr) {
        q->pstLast->pstNext = pstFirst;
    } else {
        q->pstFirst = pstFirst;
    }
    q->pstLast = pstLast;
    // Written under the lock, read without it by a sender's first look (PutMessages).
    __atomic_store_n(&q->ulBytes, q->ulBytes + static_cast<uint32_t>(ullBytes), __ATOMIC_RELAXED);
    q->ulMsgs += ulCount;
    CountType(q, pstFirst->iType, static_cast<int32_t>(ulCount));
    WakeFor(q, pstFirst);
    OSAK_MutexUnLock(&q->stLock);
    return 0;
}

int Append(MSG_S_Queue *q, MSG_S_QueueNode *n)
{
    n->pstNext = nullptr;
    return AppendChain(q, n, n, 1, n->ulSize);
}

void FreeNodes(MSG_S_QueueNode *n)
{
    while (n != nullptr) {
        MSG_S_QueueNode *pstNext = n->pstNext;
        msg::FreeNode(n);
        n = pstNext;
    }
}

// Wakes every receive that waits with a watch, in every queue, to ask its watch again.
void WakeWatchers()
{
    uint32_t aulIds[MSG_QUEUE_MAX];
    uint32_t ulNum = 0;
    {
        RegistryRead guard;
        if (g_msg_list != nullptr) {
            for (MSG_S_Queue *q = g_msg_list->pstNext; q != g_msg_list && ulNum < MSG_QUEUE_MAX;
                 q = q->pstNext) {
                aulIds[ulNum++] = q->ulId;
            }
        }
    }
    // Each queue's lock alone: a watch looks queues up (the registry) under its queue's lock.
    for (uint32_t i = 0; i < ulNum; ++i) {
        MSG_S_Queue *q = Enter(static_cast<int>(aulIds[i]));
        if (q == nullptr) {
            continue;
        }
        OSAK_MutexLock(&q->stLock);
        for (Waiter *w = q->pstWaiters; w != nullptr; w = w->pstNext) {
            if (w->bWatch) {
                OSAK_PthreadCondSignal(&w->stCond);
            }
        }
        OSAK_MutexUnLock(&q->stLock);
        Leave(q);
    }
}

}  // namespace

namespace msg {

void WipeFree(void *pBuf, uint32_t ulSize)
{
    if (pBuf == nullptr) {
        return;
    }
    nuv_memset_s(pBuf, ulSize, 0, ulSize);
    MSG_FREE(pBuf);
}

MSG_S_QueueNode *NewNode(int64_t llType, uint32_t ulSize)
{
    uint32_t c = ClassFor(ulSize);
    uint32_t ulRoom = c != kNoClass ? kClasses[c].ulRoom : RoomFor(ulSize);
    if (ulRoom > 0xFFFFFFFFu - kNodeHead - sizeof(int64_t)) {
        errno = EINVAL;
        return nullptr;
    }
    MSG_S_QueueNode *n = c != kNoClass ? TakeKept(c) : nullptr;
    if (n == nullptr) {
        n = static_cast<MSG_S_QueueNode *>(MSG_ALLOC(kNodeHead + sizeof(int64_t) + ulRoom));
    }
    if (n == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    uint8_t *pucImage = reinterpret_cast<uint8_t *>(n) + kNodeHead;
    memcpy(pucImage, &llType, sizeof(llType));
    n->pstNext = nullptr;
    n->pstPrev = nullptr;
    n->iType = static_cast<int32_t>(llType);
    n->ulSize = ulSize;
    n->pData = pucImage + sizeof(llType);
    return n;
}

uint8_t *NodeImage(MSG_S_QueueNode *pstNode)
{
    return static_cast<uint8_t *>(pstNode->pData) - sizeof(int64_t);
}

void FreeNode(MSG_S_QueueNode *pstNode)
{
    if (pstNode == nullptr) {
        return;
    }
    // What the message used (an acknowledgement writes its result word into the room).
    uint32_t ulUsed = sizeof(int64_t) + RoomFor(pstNode->ulSize);
    nuv_memset_s(NodeImage(pstNode), ulUsed, 0, ulUsed);
    uint32_t c = ClassFor(pstNode->ulSize);
    if (c != kNoClass) {
        Keep(c, pstNode);
    } else {
        MSG_FREE(pstNode);
    }
}

int PutMessages(int32_t iQueueID, int64_t llType, uint32_t ulCount, uint32_t ulSize,
                uint32_t ulLastSize,
                void (*pfnFill)(uint32_t ulIndex, void *pData, const void *pContext),
                const void *pContext, Admit admit)
{
    if (ulCount == 0) {
        return Fail(EINVAL);
    }
    const uint64_t ullBytes = static_cast<uint64_t>(ulCount - 1) * ulSize + ulLastSize;
    MSG_S_Queue *q = Enter(iQueueID);
    if (q == nullptr) {
        return -1;
    }
    // Messages that do not fit are refused before anything is made: a sender that finds the
    // queue full may well try again at once. AppendChain decides under the lock, and first
    // whether an answer is awaited at all.
    int iErr = admit == Admit::Message
                   ? Room(q, __atomic_load_n(&q->ulBytes, __ATOMIC_RELAXED), ullBytes, admit)
                   : 0;
    MSG_S_QueueNode *pstFirst = nullptr;
    MSG_S_QueueNode *pstLast = nullptr;
    for (uint32_t i = 0; i < ulCount && iErr == 0; ++i) {
        MSG_S_QueueNode *n = NewNode(llType, i + 1 < ulCount ? ulSize : ulLastSize);
        if (n == nullptr) {
            iErr = errno;
            break;
        }
        pfnFill(i, n->pData, pContext);
        (pstLast != nullptr ? pstLast->pstNext : pstFirst) = n;
        pstLast = n;
    }
    if (iErr == 0 && AppendChain(q, pstFirst, pstLast, ulCount, ullBytes, admit) != 0) {
        iErr = errno;
    }
    if (iErr != 0) {
        FreeNodes(pstFirst);
    }
    Leave(q);
    if (iErr == ECANCELED) {
        return 0;  // an answer nobody awaits, taken away
    }
    return iErr == 0 ? 0 : Fail(iErr);
}

int PutMessage(int32_t iQueueID, const void *pMsg, uint32_t ulSize, Admit admit)
{
    if (pMsg == nullptr) {
        return Fail(EINVAL);
    }
    int64_t llType;
    memcpy(&llType, pMsg, sizeof(llType));
    struct Bytes {
        const uint8_t *puc;
        uint32_t ul;
    } stBytes = {static_cast<const uint8_t *>(pMsg) + sizeof(llType), ulSize};
    return PutMessages(
        iQueueID, llType, 1, ulSize, ulSize,
        [](uint32_t, void *pData, const void *pContext) {
            const auto *b = static_cast<const Bytes *>(pContext);
            memcpy(pData, b->puc, b->ul);
        },
        &stBytes, admit);
}

MSG_S_QueueNode *TakeNode(int32_t iQueueID, int32_t iSelector, uint32_t ulTimeOutMs, int iFlags,
                          const ReceiveWatch *pstWatch, uint32_t ulMsgID)
{
    if (iSelector == 0 || iSelector < -MSG_TYPE_DISPATCH_MAX) {
        errno = EINVAL;
        return nullptr;
    }
    MSG_S_Queue *q = Enter(iQueueID);
    if (q == nullptr) {
        return nullptr;
    }
    MSG_S_QueueNode *n =
        Receive(q, iSelector, iSelector > 0 ? ulMsgID : 0, ulTimeOutMs, iFlags, pstWatch);
    Leave(q);
    return n;
}

int ReceiveInto(int32_t iQueueID, void *pBuf, uint32_t ulCapacity, int32_t iType,
                uint32_t ulTimeOutMs, int iFlags, const ReceiveWatch *pstWatch, uint32_t ulMsgID)
{
    if (pBuf == nullptr) {
        return Fail(EINVAL);
    }
    MSG_S_QueueNode *n = TakeNode(iQueueID, iType, ulTimeOutMs, iFlags, pstWatch, ulMsgID);
    if (n == nullptr) {
        return -1;
    }
    int iSize = CopyOut(n, pBuf, ulCapacity);
    if (iSize == 0 && iType < 0) {
        return Fail(ENOMSG);
    }
    return iSize;
}

bool QueueLive(int32_t iQueueID)
{
    if (iQueueID <= 0) {
        return false;
    }
    RegistryRead guard;
    MSG_S_Queue *q = FindById(static_cast<uint32_t>(iQueueID));
    return q != nullptr && !Deleted(q);
}

AwaitAnswers::AwaitAnswers(int32_t iQueueID, uint32_t ulThread, uint32_t ulMsgID)
    : m_pstQueue(Enter(iQueueID)), m_stAwait{nullptr, ulThread, ulMsgID}
{
    if (m_pstQueue == nullptr) {
        return;
    }
    OSAK_MutexLock(&m_pstQueue->stLock);
    m_stAwait.pstNext = m_pstQueue->pstAwaits;
    m_pstQueue->pstAwaits = &m_stAwait;
    OSAK_MutexUnLock(&m_pstQueue->stLock);
}

AwaitAnswers::~AwaitAnswers()
{
    MSG_S_Queue *q = m_pstQueue;
    if (q == nullptr) {
        return;
    }
    MSG_S_QueueNode *pstGone = nullptr;
    OSAK_MutexLock(&q->stLock);
    for (tagMSG_S_QueueAwait **pp = &q->pstAwaits; *pp != nullptr; pp = &(*pp)->pstNext) {
        if (*pp == &m_stAwait) {
            *pp = m_stAwait.pstNext;
            break;
        }
    }
    // Every answer of this thread held now is this request's: the others were never taken.
    // (A request made by a handler that runs inside another request of the thread awaits
    // beside it: the outer one's answers stay.)
    for (MSG_S_QueueNode *n = HeldAboveCounted(q) != 0 ? q->pstFirst : nullptr; n != nullptr;) {
        MSG_S_QueueNode *pstNext = n->pstNext;
        if (AnswerThread(n->iType) == m_stAwait.ulThread && !Awaited(q, n)) {
            Detach(q, n);
            n->pstNext = pstGone;
            pstGone = n;
        }
        n = pstNext;
    }
    OSAK_MutexUnLock(&q->stLock);
    FreeNodes(pstGone);
    Leave(q);
}

}  // namespace msg

extern "C" {

uint32_t MSG_PrdcID(void)
{
    if (g_msg_msgid <= 0xFFFDu) {
        return ++g_msg_msgid;
    }
    for (uint32_t ulId = 1; ulId <= MSG_QUEUE_MAX; ++ulId) {
        if (FindById(ulId) == nullptr) {
            return ulId;
        }
    }
    return 0;
}

uint32_t MSG_FindSameKey(int32_t iKey)
{
    RegistryRead guard;
    MSG_S_Queue *q = FindByKey(iKey);
    return q != nullptr ? q->ulId : 0;
}

int MSG_AddQueueToList(int32_t iKey)
{
    auto *q = static_cast<MSG_S_Queue *>(
        OSAK_MemMallocS(sizeof(MSG_S_Queue), 0, __LINE__, __FILE_NAME__));
    if (q == nullptr) {
        return Fail(ENOMEM);
    }
    q->iKey = iKey;
    q->ulLimit = MSG_QUEUE_BYTES;
    bool bLock = OSAK_MutexInit(&q->stLock, nullptr) == 0;
    int iErr = ENOMEM;
    if (bLock) {
        RegistryWrite guard;
        MSG_S_Queue *pstSame = iKey != 0 ? FindByKey(iKey) : nullptr;
        if (pstSame != nullptr) {
            // Another thread made the queue of this key meanwhile.
            iErr = 0;
            q->ulId = pstSame->ulId;
        } else if (EnsureRegistry() && g_msg_curnum < MSG_QUEUE_MAX &&
                   (q->ulId = MSG_PrdcID()) != 0) {
            q->pstNext = g_msg_list->pstNext;
            q->pstPrev = g_msg_list;
            g_msg_list->pstNext->pstPrev = q;
            g_msg_list->pstNext = q;
            g_msg_curnum++;
            return static_cast<int>(q->ulId);
        } else {
            iErr = ENOSPC;
        }
    }
    int iId = static_cast<int>(q->ulId);
    if (bLock) {
        OSAK_MutexDestroy(&q->stLock);
    }
    MSG_FREE(q);
    return iErr == 0 ? iId : Fail(iErr);
}

MSG_S_Queue *MSG_OpenSameID(uint32_t ulId)
{
    return ulId <= 0x7FFFFFFFu ? Enter(static_cast<int>(ulId)) : nullptr;
}

void MSG_CloseSameID(MSG_S_Queue *pstQueue)
{
    if (pstQueue != nullptr) {
        Leave(pstQueue);
    }
}

int MSG_AddMsgToQueue(MSG_S_Queue *pstQueue, const void *pMsg, uint32_t ulSize)
{
    if (pstQueue == nullptr || pMsg == nullptr) {
        return Fail(EINVAL);
    }
    int64_t llType;
    memcpy(&llType, pMsg, sizeof(llType));
    MSG_S_QueueNode *n = msg::NewNode(llType, ulSize);
    if (n == nullptr) {
        return -1;
    }
    memcpy(n->pData, static_cast<const uint8_t *>(pMsg) + sizeof(llType), ulSize);
    if (Append(pstQueue, n) != 0) {
        int iErr = errno;
        msg::FreeNode(n);
        return Fail(iErr);
    }
    return 0;
}

int MSG_GetSmTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity, int32_t iType)
{
    MSG_S_QueueNode *n = FindExact(pstQueue, iType);
    if (n == nullptr) {
        return -1;
    }
    Detach(pstQueue, n);
    return CopyOut(n, pBuf, ulCapacity);
}

int MSG_GetMinTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity,
                            int32_t iMaxType)
{
    MSG_S_QueueNode *n = FindLowest(pstQueue, iMaxType);
    if (n == nullptr) {
        return -1;
    }
    Detach(pstQueue, n);
    return CopyOut(n, pBuf, ulCapacity);
}

int MSG_GetZroTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity)
{
    MSG_S_QueueNode *n = pstQueue->pstFirst;
    if (n == nullptr) {
        return -1;
    }
    Detach(pstQueue, n);
    return CopyOut(n, pBuf, ulCapacity);
}

void MSG_ModeDelete(MSG_S_Queue *pstQueue)
{
    MSG_S_QueueNode *n = pstQueue->pstFirst;
    while (n != nullptr) {
        MSG_S_QueueNode *pstNext = n->pstNext;
        msg::FreeNode(n);
        n = pstNext;
    }
    pstQueue->pstPrev->pstNext = pstQueue->pstNext;
    pstQueue->pstNext->pstPrev = pstQueue->pstPrev;
    OSAK_MutexDestroy(&pstQueue->stLock);
    MSG_FREE(pstQueue);
    g_msg_curnum--;
    if (g_msg_curnum == 0 && g_msg_list != nullptr) {
        MSG_FREE(g_msg_list);
        g_msg_list = nullptr;
        DepotEmpty();
    }
}

int OSAK_MsgGet(int32_t iKey, int iFlags)
{
    if (iKey < 0) {
        return Fail(EINVAL);
    }
    if (iKey != 0) {
        uint32_t ulId = MSG_FindSameKey(iKey);
        if (ulId != 0) {
            bool bExclusive = (iFlags & OSAK_IPC_CREAT) != 0 && (iFlags & OSAK_IPC_EXCL) != 0;
            return bExclusive ? Fail(EEXIST) : static_cast<int>(ulId);
        }
        if ((iFlags & OSAK_IPC_CREAT) == 0) {
            return Fail(ENOENT);
        }
    }
    return MSG_AddQueueToList(iKey);
}

int OSAK_MsgSnd(int iQueueID, const void *pMsg, uint32_t ulSize, int iFlags)
{
    (void)iFlags;  // a send never waits
    return msg::PutMessage(iQueueID, pMsg, ulSize, msg::Admit::Message);
}

int OSAK_MsgRcv(int iQueueID, void *pBuf, uint32_t ulCapacity, int32_t iType, uint32_t ulTimeOutMs,
                int iFlags)
{
    return msg::ReceiveInto(iQueueID, pBuf, ulCapacity, iType, ulTimeOutMs, iFlags, nullptr);
}

int OSAK_MsgCtl(int iQueueID, int iCmd, MSG_S_QueueStat *pstStat)
{
    if (iQueueID <= 0 || iCmd < OSAK_IPC_RMID || iCmd > OSAK_IPC_STAT ||
        (pstStat == nullptr && iCmd != OSAK_IPC_RMID)) {
        return Fail(EINVAL);
    }
    MSG_S_Queue *q = Enter(iQueueID);
    if (q == nullptr) {
        return -1;
    }
    if (iCmd == OSAK_IPC_RMID) {
        {
            RegistryWrite guard;
            Mark(q);
        }
        // Receivers waiting inside wake, see the mark and leave; the last one out removes it.
        OSAK_MutexLock(&q->stLock);
        for (Waiter *w = q->pstWaiters; w != nullptr; w = w->pstNext) {
            OSAK_PthreadCondSignal(&w->stCond);
        }
        OSAK_MutexUnLock(&q->stLock);
        Leave(q);
        // Receives elsewhere that wait for an answer through this queue see it gone.
        WakeWatchers();
        return 0;
    }
    OSAK_MutexLock(&q->stLock);
    if (iCmd == OSAK_IPC_SET) {
        __atomic_store_n(&q->ulLimit,
                         pstStat->ullLimit > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                         : static_cast<uint32_t>(pstStat->ullLimit),
                         __ATOMIC_RELAXED);
    } else {
        pstStat->ullRcvTime = q->ullRcvTime;
        pstStat->ullBytes = q->ulBytes;
        pstStat->ullMsgs = q->ulMsgs;
        pstStat->ullLimit = q->ulLimit;
        pstStat->iPid = 0;
    }
    OSAK_MutexUnLock(&q->stLock);
    Leave(q);
    return 0;
}

}  // extern "C"
