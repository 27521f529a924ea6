#ifndef TMR_INTERNAL_H_
#define TMR_INTERNAL_H_

// What the timer sources share among themselves; nothing here is exported.

#include <pthread.h>
#include <stdint.h>

#include "nuv_os_adapter.h"
#include "osak_timer.h"

#define TMR_ALLOC(size) OSAK_MemMallocD((size), __LINE__, __FILE__)
#define TMR_FREE(p) OSAK_MemFreeD((p), __LINE__, __FILE__)

// The timer operations report a failure both as their result and as the thread's error number.
inline int tmr_Fail(int iCode)
{
    OSAK_SetLastErr(iCode);
    return iCode;
}

// Plain loads and stores of the variables that the timer thread and API threads share without a
// lock (the quitting flag, the live counts, the limits, the hooks). Relaxed: each is a value of
// its own, never a guard of other data.
template <typename T>
inline T tmr_Load(const T &rVar)
{
    return __atomic_load_n(&rVar, __ATOMIC_RELAXED);
}
template <typename T>
inline void tmr_Store(T &rVar, T value)
{
    __atomic_store_n(&rVar, value, __ATOMIC_RELAXED);
}

// Scoped holder of a process-lifetime pthread mutex.
class TmrLock {
public:
    explicit TmrLock(pthread_mutex_t &rMutex) : m_rMutex(rMutex) { pthread_mutex_lock(&m_rMutex); }
    ~TmrLock() { pthread_mutex_unlock(&m_rMutex); }
    TmrLock(const TmrLock &) = delete;
    TmrLock &operator=(const TmrLock &) = delete;

private:
    pthread_mutex_t &m_rMutex;
};

// No more than this many timers of each kind are ever live, whatever the table size.
constexpr int32_t kTmrHardLimit = 2000;

// Whether a new timer would exceed the live limit of its kind, given its live count and its
// table size (the hard limit applies whatever the size).
inline bool tmr_AtLimit(const int32_t &rLive, const uint32_t &rMax)
{
    int32_t lLive = tmr_Load(rLive);
    return lLive >= 0 && (static_cast<uint32_t>(lLive) >= tmr_Load(rMax) || lLive >= kTmrHardLimit);
}

// True on the timer thread itself.
bool tmr_OnTimerThread(void);

// The tick loop's clock reading (tmr_NowMs) at the wake-up of the pass now running: what the
// ticks handed to the hooks count up to. Timer thread only.
uint32_t tmr_PassMs(void);

// The absolute-timer index lock (the relative one is reltmr_idxLock, which is exported).
int abstmr_indexLock(void);
int abstmr_indexUnLock(void);

// A slot of a handle table holds a live node when it is non-zero and does not point back into
// the table (a free slot holds the address of the next free slot, or 0).
inline bool tmr_SlotIsLive(const uintptr_t *pTable, uint32_t ulCount, uintptr_t value)
{
    uintptr_t begin = reinterpret_cast<uintptr_t>(pTable);
    uintptr_t end = reinterpret_cast<uintptr_t>(pTable + ulCount);
    return value != 0 && (value < begin || value >= end);
}

// The slot a handle names, or null when the handle is not the address of a slot of the table.
inline uintptr_t *tmr_SlotOfHandle(uintptr_t *pTable, uint32_t ulCount, const void *hTimer)
{
    if (pTable == nullptr || hTimer == nullptr) {
        return nullptr;
    }
    uintptr_t begin = reinterpret_cast<uintptr_t>(pTable);
    uintptr_t addr = reinterpret_cast<uintptr_t>(hTimer);
    if (addr < begin || (addr - begin) / sizeof(uintptr_t) >= ulCount ||
        (addr - begin) % sizeof(uintptr_t) != 0) {
        return nullptr;
    }
    return pTable + (addr - begin) / sizeof(uintptr_t);
}

// Under the table's index lock: the node a handle names, or null. The handle must be the address
// of a slot of the table that holds a live node; any other value is refused, not followed. A
// stopping service knows no handle.
template <typename Node>
Node *tmr_NodeOfHandle(uintptr_t *pTable, uint32_t ulCount, const void *hTimer, uintptr_t **ppSlot)
{
    if (petimer_isQuiting() == 1) {
        return nullptr;
    }
    uintptr_t *pSlot = tmr_SlotOfHandle(pTable, ulCount, hTimer);
    if (pSlot == nullptr || !tmr_SlotIsLive(pTable, ulCount, *pSlot)) {
        return nullptr;
    }
    if (ppSlot != nullptr) {
        *ppSlot = pSlot;
    }
    return reinterpret_cast<Node *>(*pSlot);
}

// Under the table's index lock: whether a node still owns the slot it was given. A freed slot
// may already belong to a new timer, so the slot must hold this very node.
inline bool tmr_OwnsSlot(const uintptr_t *pTable, uint32_t ulCount, int32_t lSlot,
                         const void *pNode)
{
    return pTable != nullptr && lSlot >= 0 && static_cast<uint32_t>(lSlot) < ulCount &&
           pTable[lSlot] == reinterpret_cast<uintptr_t>(pNode);
}

// Posts a request to a timer service's deferred calls for the node lookup() finds. The request
// is allocated before the index lock is taken, filled by fill(node, request) under it once the
// lookup succeeds, and released again when it cannot be posted. 0, or the error through
// tmr_Fail (22 for a handle the lookup refuses, 12 without memory).
template <typename Req, typename Lookup, typename Fill>
int tmr_PostRequest(pthread_mutex_t &rIdxLock, OSAK_S_TaskletList *pstTasklets, Lookup lookup,
                    OSAK_TaskletFun pfnApply, Fill fill)
{
    Req *pstReq = static_cast<Req *>(TMR_ALLOC(sizeof(Req)));
    if (pstReq == nullptr) {
        return tmr_Fail(12);
    }
    int iRet;
    {
        TmrLock lock(rIdxLock);
        auto *pstNode = lookup();
        if (pstNode == nullptr) {
            iRet = 22;
        } else {
            fill(pstNode, pstReq);
            iRet = tsklet_invokelater(pstTasklets, pfnApply, pstReq);
        }
    }
    if (iRet != 0) {
        TMR_FREE(pstReq);
        return tmr_Fail(iRet);
    }
    return 0;
}

// Free list of a handle table (called under the table's index lock). A free slot holds the
// address of the next free slot, the last one 0; head and tail are null when none is free.
// SlotTableNew allocates a table of ulCount slots, all free: null for 0 slots, a table too
// large for the allocator, or no memory (head and tail then stay as they were).
uintptr_t *tmr_SlotTableNew(uint32_t ulCount, uintptr_t *&rpHead, uintptr_t *&rpTail);
uintptr_t *tmr_SlotTake(uintptr_t *&rpHead, uintptr_t *&rpTail);
void tmr_SlotRelease(uintptr_t *pSlot, uintptr_t *&rpHead, uintptr_t *&rpTail);

#endif
