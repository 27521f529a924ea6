#ifndef OSAK_SYNC_H_
#define OSAK_SYNC_H_

/* Mutexes, read-write locks, semaphores and condition variables.
 *
 * Results: a null handle gives -1 before any system call; otherwise the system's result is
 * passed on (the POSIX thread functions return an error number, 0 on success; the semaphore
 * functions return -1 with the thread's error number set). */

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mutex handle: a 64-byte area holding one POSIX mutex, then two initialiser tags.
 * A record defined with OSAK_MUTEX_INITIALIZER (area zero, tags 0xABBABEEF and 0xCDDCCDCF) is
 * made a default mutex by its first OSAK_MutexLock or OSAK_MutexTryLock, which then sets both
 * tags to 0xFFFFFFFF. Records set up by OSAK_MutexInit or OSAK_MutexInitRecursive are used as
 * they are. 72 bytes on every target. */
typedef struct tagOSAK_S_Mutex {
    union {
        unsigned char aucArea[64];
        pthread_mutex_t stMutex;
    } unLock;
    uint32_t uiInitTag1;
    uint32_t uiInitTag2;
} OSAK_S_Mutex;

#define OSAK_MUTEX_TAG1_STATIC 0xABBABEEFu
#define OSAK_MUTEX_TAG2_STATIC 0xCDDCCDCFu
#define OSAK_MUTEX_TAG_DONE 0xFFFFFFFFu
#define OSAK_MUTEX_INITIALIZER                                \
    {                                                         \
        {{0}}, OSAK_MUTEX_TAG1_STATIC, OSAK_MUTEX_TAG2_STATIC \
    }

/* The semaphore handle: a tag, then a 32-byte area holding either an unnamed POSIX semaphore
 * or, for a named one, a pointer to it. Exactly OSAK_SEM_TAG_NAMED selects the pointer; any
 * other tag the embedded semaphore. 36 bytes on 32-bit targets (40 on 64-bit, where the area
 * is 8-aligned). */
typedef struct tagOSAK_S_Sem {
    uint32_t uiTag;
    union {
        unsigned char aucArea[32];
        sem_t stSem;
        sem_t *pstNamed;
    } unSem;
} OSAK_S_Sem;

#define OSAK_SEM_TAG_UNNAMED 0x03213102u
#define OSAK_SEM_TAG_NAMED 0x20131230u
#define OSAK_SEM_TAG_DESTROYED 0xFFFFFFFFu

#ifdef __cplusplus
static_assert(sizeof(OSAK_S_Mutex) == 72, "OSAK_S_Mutex is 72 bytes");
static_assert(sizeof(pthread_mutex_t) <= 64, "a POSIX mutex fits the mutex area");
static_assert(sizeof(sem_t) <= 32, "a POSIX semaphore fits the semaphore area");
static_assert(sizeof(void *) != 4 || sizeof(OSAK_S_Sem) == 36, "OSAK_S_Sem is 36 bytes");
#endif

/* Mutexes. */
NUV_OSAK_API int OSAK_MutexInit(OSAK_S_Mutex *pstMutex, const pthread_mutexattr_t *pstAttr);
NUV_OSAK_API int OSAK_MutexInitRecursive(OSAK_S_Mutex *pstMutex);
/* 0 when destroyed, -1 on a null record or any failure. */
NUV_OSAK_API int OSAK_MutexDestroy(OSAK_S_Mutex *pstMutex);
NUV_OSAK_API int OSAK_MutexLock(OSAK_S_Mutex *pstMutex);
/* A held mutex gives EBUSY. */
NUV_OSAK_API int OSAK_MutexTryLock(OSAK_S_Mutex *pstMutex);
NUV_OSAK_API int OSAK_MutexUnLock(OSAK_S_Mutex *pstMutex);

/* Read-write locks: the POSIX operations. Declared where <pthread.h> gives the lock's type (it
 * does with any POSIX feature level, and C++; not for a strict ISO C build without one). */
#ifdef PTHREAD_RWLOCK_INITIALIZER
NUV_OSAK_API int NUV_Pthread_RWLock_Init(pthread_rwlock_t *pstLock,
                                         const pthread_rwlockattr_t *pstAttr);
NUV_OSAK_API int NUV_Pthread_RWLock_Destroy(pthread_rwlock_t *pstLock);
NUV_OSAK_API int NUV_Pthread_RWLock_RDLock(pthread_rwlock_t *pstLock);
NUV_OSAK_API int NUV_Pthread_RWLock_TryRDLock(pthread_rwlock_t *pstLock);
NUV_OSAK_API int NUV_Pthread_RWLock_WRLock(pthread_rwlock_t *pstLock);
NUV_OSAK_API int NUV_Pthread_RWLock_TryWRLock(pthread_rwlock_t *pstLock);
NUV_OSAK_API int NUV_Pthread_RWLock_UnLock(pthread_rwlock_t *pstLock);
#endif

/* Semaphores. Init writes the unnamed tag whatever the outcome; check the result. */
NUV_OSAK_API int OSAK_SemInit(OSAK_S_Sem *pstSem, int iShared, uint32_t uiValue);
NUV_OSAK_API int OSAK_SemInitWin(OSAK_S_Sem *pstSem, int iShared, uint32_t uiValue);
NUV_OSAK_API int OSAK_SemDestroy(OSAK_S_Sem *pstSem);
/* Allocates a record holding the named semaphore; null when the open fails. */
NUV_OSAK_API OSAK_S_Sem *OSAK_SemOpen(const char *pcName, int iOpenFlag, mode_t uiMode,
                                      uint32_t uiValue);
NUV_OSAK_API OSAK_S_Sem *OSAK_SemOpenWin(const char *pcName, int iOpenFlag, mode_t uiMode,
                                         uint32_t uiValue);
/* Closes a named semaphore and releases its record; on failure the record is kept. */
NUV_OSAK_API int OSAK_SemClose(OSAK_S_Sem *pstSem);
NUV_OSAK_API int OSAK_SemUnLink(const char *pcName);
NUV_OSAK_API int OSAK_SemWait(OSAK_S_Sem *pstSem);
NUV_OSAK_API int OSAK_SemTryWait(OSAK_S_Sem *pstSem);
NUV_OSAK_API int OSAK_SemPost(OSAK_S_Sem *pstSem);
NUV_OSAK_API int OSAK_SemPostWin(OSAK_S_Sem *pstSem);
/* Waits until an absolute deadline of the real-time clock. */
NUV_OSAK_API int OSAK_SemTimedWait(OSAK_S_Sem *pstSem, const struct timespec *pstDeadline);
/* Waits at most uiTimeOutMs milliseconds, measured on the monotonic clock so that a change
 * of the wall clock neither shortens nor stretches the wait. 0 when taken, -1 on time-out,
 * interruption or a null record. */
NUV_OSAK_API int OSAK_SemWaitTimeOut(OSAK_S_Sem *pstSem, uint32_t uiTimeOutMs);

/* Condition variables over plain POSIX mutexes. */
NUV_OSAK_API int OSAK_PthreadCondInit(pthread_cond_t *pstCond, const pthread_condattr_t *pstAttr);
NUV_OSAK_API int OSAK_PthreadCondSignal(pthread_cond_t *pstCond);
NUV_OSAK_API int OSAK_PthreadCondBroadcast(pthread_cond_t *pstCond);
NUV_OSAK_API int OSAK_PthreadCondWait(pthread_cond_t *pstCond, pthread_mutex_t *pstMutex);
/* Waits at most iTimeOutUs microseconds (monotonic clock): 0 when signalled, 110 (ETIMEDOUT)
 * on time-out, -1 for a null pointer, a time-out of 0 or any other failure. */
NUV_OSAK_API int OSAK_PthreadCondTimedWait(pthread_cond_t *pstCond, pthread_mutex_t *pstMutex,
                                           int iTimeOutUs);
/* 0 on success, 1 on failure, -1 for null. */
NUV_OSAK_API int OSAK_PthreadCondDestroy(pthread_cond_t *pstCond);

#ifdef __cplusplus
}
#endif

#endif
