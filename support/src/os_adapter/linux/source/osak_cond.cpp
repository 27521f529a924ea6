// Condition variables over plain POSIX mutexes.
#include "osak_sync.h"

#include "osak_deadline.h"

#include <errno.h>

extern "C" int OSAK_PthreadCondInit(pthread_cond_t *pstCond, const pthread_condattr_t *pstAttr)
{
    if (pstCond == nullptr) {
        return -1;
    }
    if (pthread_cond_init(pstCond, pstAttr) != 0) {
        errno = 0;
        return -1;
    }
    return 0;
}

extern "C" int OSAK_PthreadCondSignal(pthread_cond_t *pstCond)
{
    return pstCond == nullptr ? -1 : pthread_cond_signal(pstCond);
}

extern "C" int OSAK_PthreadCondBroadcast(pthread_cond_t *pstCond)
{
    return pstCond == nullptr ? -1 : pthread_cond_broadcast(pstCond);
}

extern "C" int OSAK_PthreadCondWait(pthread_cond_t *pstCond, pthread_mutex_t *pstMutex)
{
    if (pstCond == nullptr || pstMutex == nullptr) {
        return -1;
    }
    return pthread_cond_wait(pstCond, pstMutex);
}

extern "C" int OSAK_PthreadCondTimedWait(pthread_cond_t *pstCond, pthread_mutex_t *pstMutex,
                                         int iTimeOutUs)
{
    if (pstCond == nullptr || pstMutex == nullptr || iTimeOutUs <= 0) {
        return -1;
    }
    // The monotonic clock, whatever clock the condition was made with: a wall-clock step must
    // not end the wait early or late.
    timespec deadline = osak::DeadlineAfter(CLOCK_MONOTONIC, iTimeOutUs / 1000000,
                                            static_cast<long>(iTimeOutUs % 1000000) * 1000L);
    int result = pthread_cond_clockwait(pstCond, pstMutex, CLOCK_MONOTONIC, &deadline);
    if (result == 0) {
        return 0;
    }
    return result == ETIMEDOUT ? ETIMEDOUT : -1;
}

extern "C" int OSAK_PthreadCondDestroy(pthread_cond_t *pstCond)
{
    if (pstCond == nullptr) {
        return -1;
    }
    return pthread_cond_destroy(pstCond) == 0 ? 0 : 1;
}
