// Bounded message queues and the process-wide registry that maps ids to queues.
//
// Lifetimes: the registry is static and lives as long as the library, so the first create
// and the last delete need no set-up or tear-down that could race with other calls. Each
// queue carries a reference count: one reference belongs to the registry, and every call
// that found the queue holds one more while it works or waits. Delete unlinks the queue,
// wakes every waiter and drops the registry's reference; whoever drops the last reference
// destroys the queue, so a thread never touches a queue that has been freed under it.
#include "osak_queue.h"

#include "osak_deadline.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const uint32_t kLastQueueId = 0xFFFE;
const uint32_t kMaxMode = 1;
const size_t kBucketCount = 64;  // ids are issued in sequence, so id % 64 spreads evenly

// One message: the node header, then the message bytes in the same block.
struct QueueMsg {
    QueueMsg *pstNext;
    uint32_t uiLen;

    unsigned char *Bytes() { return reinterpret_cast<unsigned char *>(this + 1); }
};

struct Queue {
    Queue *pstNext = nullptr;  // bucket chain, guarded by the registry lock
    uint32_t uiId = 0;
    char acName[32] = {};  // informational, never read back
    uint32_t uiMaxCount = 0;
    uint32_t uiMaxSize = 0;
    uint32_t uiMode = 0;
    std::atomic<uint32_t> uiRefs{1};  // the registry's reference

    // Everything below is guarded by stLock.
    pthread_mutex_t stLock;
    pthread_cond_t stReadable;  // a message was written, or the queue was deleted
    pthread_cond_t stWritable;  // a message was taken, or the queue was deleted
    uint32_t uiCount = 0;
    QueueMsg *pstFirst = nullptr;
    QueueMsg *pstLast = nullptr;
    uint32_t uiReadersWaiting = 0;
    uint32_t uiWritersWaiting = 0;
    bool bDeleted = false;
};

// The registry: static storage with constant initialisation, so it exists before any call
// and needs no destructor at unload.
pthread_mutex_t g_stRegistryLock = PTHREAD_MUTEX_INITIALIZER;
Queue *g_apstBuckets[kBucketCount];
uint32_t g_uiLastId;  // never reset: ids keep increasing for the life of the process

Queue **Bucket(uint32_t uiId)
{
    return &g_apstBuckets[uiId % kBucketCount];
}

void FreeMessages(QueueMsg *pstMsg)
{
    while (pstMsg != nullptr) {
        QueueMsg *pstNext = pstMsg->pstNext;
        free(pstMsg);
        pstMsg = pstNext;
    }
}

void DestroyQueue(Queue *pstQueue)
{
    FreeMessages(pstQueue->pstFirst);
    pthread_cond_destroy(&pstQueue->stWritable);
    pthread_cond_destroy(&pstQueue->stReadable);
    pthread_mutex_destroy(&pstQueue->stLock);
    delete pstQueue;
}

// Finds the queue and takes a reference on it; null when no queue has the id.
Queue *Acquire(uint32_t uiId)
{
    pthread_mutex_lock(&g_stRegistryLock);
    Queue *pstQueue = *Bucket(uiId);
    while (pstQueue != nullptr && pstQueue->uiId != uiId) {
        pstQueue = pstQueue->pstNext;
    }
    if (pstQueue != nullptr) {
        pstQueue->uiRefs.fetch_add(1, std::memory_order_relaxed);
    }
    pthread_mutex_unlock(&g_stRegistryLock);
    return pstQueue;
}

void Release(Queue *pstQueue)
{
    if (pstQueue->uiRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        DestroyQueue(pstQueue);
    }
}

// Takes the queue out of the registry; null when no queue has the id.
Queue *Unlink(uint32_t uiId)
{
    pthread_mutex_lock(&g_stRegistryLock);
    Queue **ppstLink = Bucket(uiId);
    while (*ppstLink != nullptr && (*ppstLink)->uiId != uiId) {
        ppstLink = &(*ppstLink)->pstNext;
    }
    Queue *pstQueue = *ppstLink;
    if (pstQueue != nullptr) {
        *ppstLink = pstQueue->pstNext;
    }
    pthread_mutex_unlock(&g_stRegistryLock);
    return pstQueue;
}

bool InitLockAndConditions(Queue *pstQueue, const pthread_condattr_t *pstAttr)
{
    if (pthread_mutex_init(&pstQueue->stLock, nullptr) != 0) {
        return false;
    }
    if (pthread_cond_init(&pstQueue->stReadable, pstAttr) != 0) {
        pthread_mutex_destroy(&pstQueue->stLock);
        return false;
    }
    if (pthread_cond_init(&pstQueue->stWritable, pstAttr) != 0) {
        pthread_cond_destroy(&pstQueue->stReadable);
        pthread_mutex_destroy(&pstQueue->stLock);
        return false;
    }
    return true;
}

bool InitSync(Queue *pstQueue)
{
    // Time-outs are measured on the monotonic clock so that a change of the wall clock
    // neither cuts a wait short nor stretches it.
    pthread_condattr_t stAttr;
    if (pthread_condattr_init(&stAttr) != 0) {
        return false;
    }
    bool bOk = pthread_condattr_setclock(&stAttr, CLOCK_MONOTONIC) == 0 &&
               InitLockAndConditions(pstQueue, &stAttr);
    pthread_condattr_destroy(&stAttr);
    return bOk;
}

bool CanRead(const Queue *pstQueue)
{
    return pstQueue->bDeleted || pstQueue->uiCount != 0;
}

bool CanWrite(const Queue *pstQueue)
{
    return pstQueue->bDeleted || pstQueue->uiCount < pstQueue->uiMaxCount;
}

// Waits, holding the queue lock, until the condition holds or the queue is deleted: true.
// False when the time-out (0 = none) passes first. The waiter count lets the other side
// skip the wake-up call when nobody waits.
bool WaitUntil(Queue *pstQueue, bool (*pfnReady)(const Queue *), pthread_cond_t *pstCond,
               uint32_t *puiWaiting, uint32_t uiTimeoutMs)
{
    if (pfnReady(pstQueue)) {
        return true;
    }
    struct timespec stDeadline = {};
    if (uiTimeoutMs != 0) {
        stDeadline = osak::DeadlineAfterMs(CLOCK_MONOTONIC, uiTimeoutMs);
    }
    ++*puiWaiting;
    bool bReady = true;
    while (!pfnReady(pstQueue)) {
        int iRet = uiTimeoutMs != 0
                       ? pthread_cond_timedwait(pstCond, &pstQueue->stLock, &stDeadline)
                       : pthread_cond_wait(pstCond, &pstQueue->stLock);
        if (iRet == ETIMEDOUT && !pfnReady(pstQueue)) {
            bReady = false;
            break;
        }
    }
    --*puiWaiting;
    return bReady;
}

uint32_t CreateQueue(const char *pcName, uint32_t uiMaxMsgNum, uint32_t *puiId, uint32_t uiMode,
                     uint32_t uiMaxMsgSize)
{
    Queue *pstQueue = new (std::nothrow) Queue;
    if (pstQueue == nullptr) {
        return NUV_QUEUE_ERR_NO_MEMORY;
    }
    pstQueue->uiMaxSize = uiMaxMsgSize;
    pstQueue->uiMaxCount = uiMaxMsgNum;
    memcpy(pstQueue->acName, pcName, strnlen(pcName, sizeof(pstQueue->acName) - 1));
    pstQueue->uiMode = uiMode;
    if (!InitSync(pstQueue)) {
        delete pstQueue;
        return NUV_QUEUE_ERR_CREATE_SYNC;
    }

    pthread_mutex_lock(&g_stRegistryLock);
    if (g_uiLastId >= kLastQueueId) {
        pthread_mutex_unlock(&g_stRegistryLock);
        DestroyQueue(pstQueue);
        return NUV_QUEUE_ERR_CREATE_ID;
    }
    pstQueue->uiId = ++g_uiLastId;
    Queue **ppstBucket = Bucket(pstQueue->uiId);
    pstQueue->pstNext = *ppstBucket;
    *ppstBucket = pstQueue;
    *puiId = pstQueue->uiId;
    pthread_mutex_unlock(&g_stRegistryLock);
    return 0;
}

uint32_t WriteLocked(Queue *pstQueue, QueueMsg *pstMsg, uint32_t uiTimeoutMs)
{
    pthread_mutex_lock(&pstQueue->stLock);
    if (!WaitUntil(pstQueue, CanWrite, &pstQueue->stWritable, &pstQueue->uiWritersWaiting,
                   uiTimeoutMs)) {
        pthread_mutex_unlock(&pstQueue->stLock);
        return NUV_QUEUE_ERR_WRITE_TIMEOUT;
    }
    if (pstQueue->bDeleted) {
        pthread_mutex_unlock(&pstQueue->stLock);
        return NUV_QUEUE_ERR_WRITE_NO_QUEUE;
    }
    if (pstQueue->pstLast != nullptr) {
        pstQueue->pstLast->pstNext = pstMsg;
    } else {
        pstQueue->pstFirst = pstMsg;
    }
    pstQueue->pstLast = pstMsg;
    ++pstQueue->uiCount;
    bool bWake = pstQueue->uiReadersWaiting != 0;
    pthread_mutex_unlock(&pstQueue->stLock);
    // The queue stays alive while we hold our reference, so waking after the unlock is safe
    // and spares the woken reader a trip back to sleep on the lock.
    if (bWake) {
        pthread_cond_signal(&pstQueue->stReadable);
    }
    return 0;
}

// Takes the oldest message out; null with the code on a time-out or a deleted queue.
QueueMsg *TakeLocked(Queue *pstQueue, uint32_t uiTimeoutMs, uint32_t *puiCode)
{
    pthread_mutex_lock(&pstQueue->stLock);
    if (!WaitUntil(pstQueue, CanRead, &pstQueue->stReadable, &pstQueue->uiReadersWaiting,
                   uiTimeoutMs)) {
        pthread_mutex_unlock(&pstQueue->stLock);
        *puiCode = NUV_QUEUE_ERR_READ_TIMEOUT;
        return nullptr;
    }
    if (pstQueue->bDeleted) {
        pthread_mutex_unlock(&pstQueue->stLock);
        *puiCode = NUV_QUEUE_ERR_READ_NO_QUEUE;
        return nullptr;
    }
    QueueMsg *pstMsg = pstQueue->pstFirst;
    pstQueue->pstFirst = pstMsg->pstNext;
    if (pstQueue->pstFirst == nullptr) {
        pstQueue->pstLast = nullptr;
    }
    --pstQueue->uiCount;
    bool bWake = pstQueue->uiWritersWaiting != 0;
    pthread_mutex_unlock(&pstQueue->stLock);
    if (bWake) {
        pthread_cond_signal(&pstQueue->stWritable);
    }
    return pstMsg;
}

}  // namespace

extern "C" {

NUV_OSAK_API uint32_t NUV_QueueCreate(const char *pcName, uint32_t uiMaxMsgNum, uint32_t *puiId,
                                      uint32_t uiMode, uint32_t uiMaxMsgSize)
{
    if (uiMode > kMaxMode) {
        return NUV_QUEUE_ERR_CREATE_MODE;
    }
    // A queue that holds no message would block every writer for good, and a size at or
    // above the lowest code would let a read's length pass for a code.
    if (uiMaxMsgSize == 0 || uiMaxMsgSize > NUV_QUEUE_MAX_MSG_SIZE || uiMaxMsgNum == 0) {
        return NUV_QUEUE_ERR_CREATE_LIMIT;
    }
    if (pcName == nullptr) {
        return NUV_QUEUE_ERR_CREATE_NAME;
    }
    if (puiId == nullptr) {
        return NUV_QUEUE_ERR_CREATE_ID;
    }
    return CreateQueue(pcName, uiMaxMsgNum, puiId, uiMode, uiMaxMsgSize);
}

NUV_OSAK_API uint32_t NUV_QueueDelete(uint32_t uiId)
{
    Queue *pstQueue = Unlink(uiId);
    if (pstQueue == nullptr) {
        return NUV_QUEUE_ERR_DELETE_NO_QUEUE;
    }
    pthread_mutex_lock(&pstQueue->stLock);
    pstQueue->bDeleted = true;
    QueueMsg *pstPending = pstQueue->pstFirst;
    pstQueue->pstFirst = nullptr;
    pstQueue->pstLast = nullptr;
    pstQueue->uiCount = 0;
    pthread_cond_broadcast(&pstQueue->stReadable);
    pthread_cond_broadcast(&pstQueue->stWritable);
    pthread_mutex_unlock(&pstQueue->stLock);
    FreeMessages(pstPending);
    Release(pstQueue);
    return 0;
}

NUV_OSAK_API uint32_t NUV_QueueWrite(uint32_t uiId, const void *pMsg, uint32_t uiSize,
                                     uint32_t uiTimeoutMs)
{
    if (pMsg == nullptr) {
        return NUV_QUEUE_ERR_WRITE_MESSAGE;
    }
    Queue *pstQueue = Acquire(uiId);
    if (pstQueue == nullptr) {
        return NUV_QUEUE_ERR_WRITE_NO_QUEUE;
    }
    if (uiSize == 0 || uiSize > pstQueue->uiMaxSize) {
        Release(pstQueue);
        return NUV_QUEUE_ERR_WRITE_SIZE;
    }
    // The copy is made before waiting so that the lock is never held across an allocation.
    QueueMsg *pstMsg = static_cast<QueueMsg *>(malloc(sizeof(QueueMsg) + uiSize));
    if (pstMsg == nullptr) {
        Release(pstQueue);
        return NUV_QUEUE_ERR_NO_MEMORY;
    }
    pstMsg->pstNext = nullptr;
    pstMsg->uiLen = uiSize;
    memcpy(pstMsg->Bytes(), pMsg, uiSize);
    uint32_t uiRet = WriteLocked(pstQueue, pstMsg, uiTimeoutMs);
    if (uiRet != 0) {
        free(pstMsg);
    }
    Release(pstQueue);
    return uiRet;
}

NUV_OSAK_API uint32_t NUV_QueueRead(uint32_t uiId, uint32_t uiTimeoutMs, void *pBuf,
                                    uint32_t uiBufLen)
{
    if (uiBufLen == 0) {
        return NUV_QUEUE_ERR_READ_LENGTH;
    }
    if (pBuf == nullptr) {
        return NUV_QUEUE_ERR_READ_BUFFER;
    }
    Queue *pstQueue = Acquire(uiId);
    if (pstQueue == nullptr) {
        return NUV_QUEUE_ERR_READ_NO_QUEUE;
    }
    uint32_t uiRet = 0;
    QueueMsg *pstMsg = TakeLocked(pstQueue, uiTimeoutMs, &uiRet);
    Release(pstQueue);
    if (pstMsg == nullptr) {
        return uiRet;
    }
    uiRet = pstMsg->uiLen < uiBufLen ? pstMsg->uiLen : uiBufLen;
    memcpy(pBuf, pstMsg->Bytes(), uiRet);
    free(pstMsg);
    return uiRet;
}

NUV_OSAK_API uint32_t NUV_QueueGetMsgNum(uint32_t uiId)
{
    Queue *pstQueue = Acquire(uiId);
    if (pstQueue == nullptr) {
        return NUV_QUEUE_ERR_COUNT_NO_QUEUE;
    }
    pthread_mutex_lock(&pstQueue->stLock);
    uint32_t uiCount = pstQueue->uiCount;
    pthread_mutex_unlock(&pstQueue->stLock);
    Release(pstQueue);
    return uiCount;
}

}  // extern "C"
