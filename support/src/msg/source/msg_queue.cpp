// Typed message queues inside the process, in the shape of System V's: a registry of at most
// 32 queues found by id, each a list of messages with a byte limit and two wake-up semaphores.
//
// Wake-ups: semaphore A wakes receivers of the types up to 5 (the dispatch loop takes the
// lowest type not above 5), semaphore B receivers of exact types 5 and above (a requester
// waiting for its acknowledgement or response). A send posts every semaphore whose receivers
// can take its type, so a priority-0 message wakes the dispatch loop like the others. A
// receiver that wakes for a message it cannot take posts the wake-up back and looks again 1 ms
// later.
#include <errno.h>
#include <time.h>

#include "msg_priv.h"

MSG_S_Queue *g_msg_list = nullptr;
uint32_t g_msg_curnum = 0;
uint32_t g_msg_msgid = 1;

namespace {

// Guards the registry, the queue count, the id source and every queue's user count and
// delete mark.
OSAK_S_Mutex s_stRegistryLock = OSAK_MUTEX_INITIALIZER;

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

bool Deleted(const MSG_S_Queue *q)
{
    return __atomic_load_n(&q->ulDelete, __ATOMIC_ACQUIRE) != 0;
}

// Adds a user to the queue with the id: null, with the error number set, when there is none
// or it is being removed.
MSG_S_Queue *Enter(int iQueueID)
{
    if (iQueueID <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    msg::MutexGuard guard(&s_stRegistryLock);
    MSG_S_Queue *q = FindById(static_cast<uint32_t>(iQueueID));
    if (q == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    if (Deleted(q)) {
        errno = EIDRM;
        return nullptr;
    }
    q->ulUsers++;
    return q;
}

// Drops a user; the last one out of a marked queue removes it. Keeps the error number.
void Leave(MSG_S_Queue *q)
{
    int iErr = errno;
    {
        msg::MutexGuard guard(&s_stRegistryLock);
        q->ulUsers--;
        if (q->ulUsers == 0 && Deleted(q)) {
            MSG_ModeDelete(q);
        }
    }
    errno = iErr;
}

// A stamp that changes with every receive: monotonic nanoseconds, kept strictly increasing.
uint64_t NextRcvStamp(uint64_t ullLast)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t now =
        static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    return now > ullLast ? now : ullLast + 1;
}

void PostOrLog(OSAK_S_Sem *pstSem)
{
    if (OSAK_SemPost(pstSem) != 0) {
        char acText[128];
        nuv_sprintf_s(acText, sizeof(acText), "OSAK_SemPost failed! errno=%d", errno);
        MSG_LOG(msg::kLogFail, 1, acText);
    }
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

// Unlinks a node, hands its bytes to the buffer (type, then at most ulCapacity bytes) and
// frees it. Queue lock held. The stored size.
int Take(MSG_S_Queue *q, MSG_S_QueueNode *n, void *pBuf, uint32_t ulCapacity)
{
    int64_t llType = n->iType;
    memcpy(pBuf, &llType, sizeof(llType));
    uint32_t ulCopy = n->ulSize < ulCapacity ? n->ulSize : ulCapacity;
    memcpy(static_cast<uint8_t *>(pBuf) + sizeof(llType), n->pData, ulCopy);
    q->ulBytes -= n->ulSize;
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
    int iSize = static_cast<int>(n->ulSize);
    msg::WipeFree(n, sizeof(MSG_S_QueueNode) + n->ulSize);
    return iSize;
}

// One look for a message the selector takes. Queue lock held. The size, or -1.
int Look(MSG_S_Queue *q, void *pBuf, uint32_t ulCapacity, int32_t iSelector)
{
    if (iSelector > 0) {
        return MSG_GetSmTypMsgFromQue(q, pBuf, ulCapacity, iSelector);
    }
    return MSG_GetMinTypMsgFromQue(q, pBuf, ulCapacity, -iSelector);
}

// Result of a receive's look: the size taken, or -1 with the error number, or kNothing.
constexpr int kNothing = -2;

int LookLocked(MSG_S_Queue *q, void *pBuf, uint32_t ulCapacity, int32_t iSelector,
               OSAK_S_Sem *pstSem)
{
    OSAK_MutexLock(&q->stLock);
    if (Deleted(q)) {
        OSAK_MutexUnLock(&q->stLock);
        OSAK_SemPost(pstSem);  // the next waiter sees the removal too
        return Fail(EIDRM);
    }
    int iSize = Look(q, pBuf, ulCapacity, iSelector);
    OSAK_MutexUnLock(&q->stLock);
    return iSize >= 0 ? iSize : kNothing;
}

uint32_t NowMs()
{
    return OSAK_GetSysRunTime();
}

// Waits for the semaphore without limit; 0, or -1 (EINTR for a signal).
int WaitForever(OSAK_S_Sem *pstSem)
{
    if (OSAK_SemWait(pstSem) == 0) {
        return 0;
    }
    return Fail(errno == EINTR ? EINTR : EINVAL);
}

int Receive(MSG_S_Queue *q, void *pBuf, uint32_t ulCapacity, int32_t iSelector,
            uint32_t ulTimeOutMs, int iFlags)
{
    bool bExact = iSelector > 0;
    OSAK_S_Sem *pstSem = bExact && iSelector >= 5 ? &q->stSemB : &q->stSemA;

    if (ulTimeOutMs == 0 && iFlags == 0) {
        for (;;) {
            if (WaitForever(pstSem) != 0) {
                return -1;
            }
            int iSize = LookLocked(q, pBuf, ulCapacity, iSelector, pstSem);
            if (iSize != kNothing) {
                if (iSize >= 0 && bExact) {
                    OSAK_SemPost(pstSem);
                }
                return iSize;
            }
            OSAK_SemPost(pstSem);
            OSAK_SleepMs(1);
        }
    }

    bool bNoWait = (iFlags & OSAK_IPC_NOWAIT) != 0;
    uint32_t ulRemaining = bNoWait ? 0 : ulTimeOutMs;
    uint32_t ulStart = NowMs();
    for (;;) {
        bool bWaited = false;
        if (ulRemaining != 0) {
            if (OSAK_SemWaitTimeOut(pstSem, ulRemaining) != 0) {
                return Fail(errno == EINTR ? EINTR : ETIMEDOUT);
            }
            bWaited = true;
        }
        int iSize = LookLocked(q, pBuf, ulCapacity, iSelector, pstSem);
        if (iSize != kNothing) {
            if (iSize >= 0 && bExact && bWaited) {
                OSAK_SemPost(pstSem);
            }
            return iSize;
        }
        if (bWaited) {
            OSAK_SemPost(pstSem);  // the wake-up was for a message of another receiver
        }
        OSAK_SleepMs(1);
        if (ulRemaining == 0) {
            return Fail(bNoWait ? ENOMSG : ETIMEDOUT);
        }
        uint32_t ulElapsed = NowMs() - ulStart;
        if (static_cast<int32_t>(ulElapsed) < 0) {
            return Fail(ETIMEDOUT);  // the clock went back
        }
        if (ulElapsed >= ulTimeOutMs) {
            return Fail(ETIMEDOUT);
        }
        ulRemaining = ulTimeOutMs - ulElapsed;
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
    msg::MutexGuard guard(&s_stRegistryLock);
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
    bool bSemA = bLock && OSAK_SemInit(&q->stSemA, 0, 0) == 0;
    bool bSemB = bSemA && OSAK_SemInit(&q->stSemB, 0, 0) == 0;
    int iErr = ENOMEM;
    if (bSemB) {
        msg::MutexGuard guard(&s_stRegistryLock);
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
    if (bSemB) {
        OSAK_SemDestroy(&q->stSemB);
    }
    if (bSemA) {
        OSAK_SemDestroy(&q->stSemA);
    }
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
    auto *n = static_cast<MSG_S_QueueNode *>(MSG_ALLOC(sizeof(MSG_S_QueueNode) + ulSize));
    if (n == nullptr) {
        return Fail(ENOMEM);
    }
    int64_t llType;
    memcpy(&llType, pMsg, sizeof(llType));
    n->iType = static_cast<int32_t>(llType);
    n->ulSize = ulSize;
    n->pData = n + 1;
    memcpy(n->pData, static_cast<const uint8_t *>(pMsg) + sizeof(llType), ulSize);
    n->pstNext = nullptr;

    OSAK_MutexLock(&pstQueue->stLock);
    if (static_cast<uint64_t>(pstQueue->ulBytes) + ulSize > pstQueue->ulLimit) {
        OSAK_MutexUnLock(&pstQueue->stLock);
        MSG_FREE(n);
        return Fail(EAGAIN);
    }
    n->pstPrev = pstQueue->pstLast;
    if (pstQueue->pstLast != nullptr) {
        pstQueue->pstLast->pstNext = n;
    } else {
        pstQueue->pstFirst = n;
    }
    pstQueue->pstLast = n;
    pstQueue->ulBytes += ulSize;
    pstQueue->ulMsgs++;
    CountType(pstQueue, n->iType, 1);
    OSAK_MutexUnLock(&pstQueue->stLock);
    return 0;
}

int MSG_GetSmTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity, int32_t iType)
{
    for (MSG_S_QueueNode *n = pstQueue->pstFirst; n != nullptr; n = n->pstNext) {
        if (n->iType == iType) {
            return Take(pstQueue, n, pBuf, ulCapacity);
        }
    }
    return -1;
}

int MSG_GetMinTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity,
                            int32_t iMaxType)
{
    if (pstQueue->ulBelowZero == 0 && iMaxType < MSG_QUEUE_LOW_TYPES) {
        // The lowest type held is known: its oldest message is the first of that type.
        for (int32_t t = 0; t <= iMaxType; ++t) {
            if (pstQueue->aulTypeCount[t] != 0) {
                return MSG_GetSmTypMsgFromQue(pstQueue, pBuf, ulCapacity, t);
            }
        }
        return -1;
    }
    MSG_S_QueueNode *pstBest = nullptr;
    for (MSG_S_QueueNode *n = pstQueue->pstFirst; n != nullptr; n = n->pstNext) {
        if (n->iType <= iMaxType && (pstBest == nullptr || n->iType < pstBest->iType)) {
            pstBest = n;
        }
    }
    return pstBest != nullptr ? Take(pstQueue, pstBest, pBuf, ulCapacity) : -1;
}

int MSG_GetZroTypMsgFromQue(MSG_S_Queue *pstQueue, void *pBuf, uint32_t ulCapacity)
{
    return pstQueue->pstFirst != nullptr ? Take(pstQueue, pstQueue->pstFirst, pBuf, ulCapacity)
                                         : -1;
}

void MSG_ModeDelete(MSG_S_Queue *pstQueue)
{
    MSG_S_QueueNode *n = pstQueue->pstFirst;
    while (n != nullptr) {
        MSG_S_QueueNode *pstNext = n->pstNext;
        msg::WipeFree(n, sizeof(MSG_S_QueueNode) + n->ulSize);
        n = pstNext;
    }
    pstQueue->pstPrev->pstNext = pstQueue->pstNext;
    pstQueue->pstNext->pstPrev = pstQueue->pstPrev;
    OSAK_MutexDestroy(&pstQueue->stLock);
    OSAK_SemDestroy(&pstQueue->stSemA);
    OSAK_SemDestroy(&pstQueue->stSemB);
    MSG_FREE(pstQueue);
    g_msg_curnum--;
    if (g_msg_curnum == 0 && g_msg_list != nullptr) {
        MSG_FREE(g_msg_list);
        g_msg_list = nullptr;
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
    if (pMsg == nullptr) {
        return Fail(EINVAL);
    }
    MSG_S_Queue *q = Enter(iQueueID);
    if (q == nullptr) {
        return -1;
    }
    int iRet = MSG_AddMsgToQueue(q, pMsg, ulSize);
    if (iRet == 0) {
        int64_t llType;
        memcpy(&llType, pMsg, sizeof(llType));
        int32_t iType = static_cast<int32_t>(llType);
        if (iType <= MSG_TYPE_DISPATCH_MAX) {
            PostOrLog(&q->stSemA);
        }
        if (iType >= MSG_TYPE_DISPATCH_MAX) {
            PostOrLog(&q->stSemB);
        }
    }
    Leave(q);
    return iRet;
}

int OSAK_MsgRcv(int iQueueID, void *pBuf, uint32_t ulCapacity, int32_t iType, uint32_t ulTimeOutMs,
                int iFlags)
{
    if (pBuf == nullptr) {
        return Fail(EINVAL);
    }
    if (iType == 0 || iType < -MSG_TYPE_DISPATCH_MAX) {
        return Fail(EINVAL);
    }
    MSG_S_Queue *q = Enter(iQueueID);
    if (q == nullptr) {
        return -1;
    }
    int iSize = Receive(q, pBuf, ulCapacity, iType, ulTimeOutMs, iFlags);
    Leave(q);
    if (iSize == 0 && iType < 0) {
        return Fail(ENOMSG);
    }
    return iSize;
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
    OSAK_MutexLock(&q->stLock);
    switch (iCmd) {
    case OSAK_IPC_RMID:
        __atomic_store_n(&q->ulDelete, 1u, __ATOMIC_RELEASE);
        break;
    case OSAK_IPC_SET:
        q->ulLimit = pstStat->ullLimit > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                     : static_cast<uint32_t>(pstStat->ullLimit);
        break;
    default:
        pstStat->ullRcvTime = q->ullRcvTime;
        pstStat->ullBytes = q->ulBytes;
        pstStat->ullMsgs = q->ulMsgs;
        pstStat->ullLimit = q->ulLimit;
        pstStat->iPid = 0;
        break;
    }
    OSAK_MutexUnLock(&q->stLock);
    if (iCmd == OSAK_IPC_RMID) {
        // Receivers waiting inside wake, see the mark and leave; the last one out removes it.
        OSAK_SemPost(&q->stSemA);
        OSAK_SemPost(&q->stSemB);
    }
    Leave(q);
    return 0;
}

}  // extern "C"
