// Mutex handles, including the lazy set-up of statically defined ones.
#include "osak_sync.h"

#include <errno.h>

namespace {

// Serialises the first lock of statically defined records: without it two threads taking the
// same fresh record at once could both initialise it, one while the other already holds it.
pthread_mutex_t g_lazyInitLock = PTHREAD_MUTEX_INITIALIZER;

uint32_t LoadTag(const uint32_t *tag)
{
    return __atomic_load_n(tag, __ATOMIC_ACQUIRE);
}

bool IsStaticFresh(const OSAK_S_Mutex *m)
{
    return LoadTag(&m->uiInitTag1) == OSAK_MUTEX_TAG1_STATIC &&
           LoadTag(&m->uiInitTag2) == OSAK_MUTEX_TAG2_STATIC;
}

// 0 when the record is ready to lock, -1 when its lazy initialisation failed.
int EnsureInitialised(OSAK_S_Mutex *m)
{
    if (!IsStaticFresh(m)) {
        return 0;
    }
    int result = 0;
    pthread_mutex_lock(&g_lazyInitLock);
    if (IsStaticFresh(m)) {
        if (pthread_mutex_init(&m->unLock.stMutex, nullptr) != 0) {
            result = -1;
        } else {
            // The second tag first: a reader tests the first one and must then see a mutex.
            __atomic_store_n(&m->uiInitTag2, OSAK_MUTEX_TAG_DONE, __ATOMIC_RELEASE);
            __atomic_store_n(&m->uiInitTag1, OSAK_MUTEX_TAG_DONE, __ATOMIC_RELEASE);
        }
    }
    pthread_mutex_unlock(&g_lazyInitLock);
    return result;
}

}  // namespace

extern "C" int OSAK_MutexInit(OSAK_S_Mutex *pstMutex, const pthread_mutexattr_t *pstAttr)
{
    if (pstMutex == nullptr) {
        return -1;
    }
    return pthread_mutex_init(&pstMutex->unLock.stMutex, pstAttr);
}

extern "C" int OSAK_MutexInitRecursive(OSAK_S_Mutex *pstMutex)
{
    if (pstMutex == nullptr) {
        return -1;
    }
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) {
        return -1;
    }
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0) {
        pthread_mutexattr_destroy(&attr);
        return -1;
    }
    int result = pthread_mutex_init(&pstMutex->unLock.stMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return result;
}

extern "C" int OSAK_MutexDestroy(OSAK_S_Mutex *pstMutex)
{
    if (pstMutex == nullptr) {
        return -1;
    }
    return pthread_mutex_destroy(&pstMutex->unLock.stMutex) == 0 ? 0 : -1;
}

extern "C" int OSAK_MutexLock(OSAK_S_Mutex *pstMutex)
{
    if (pstMutex == nullptr || EnsureInitialised(pstMutex) != 0) {
        return -1;
    }
    return pthread_mutex_lock(&pstMutex->unLock.stMutex);
}

extern "C" int OSAK_MutexTryLock(OSAK_S_Mutex *pstMutex)
{
    if (pstMutex == nullptr || EnsureInitialised(pstMutex) != 0) {
        return -1;
    }
    return pthread_mutex_trylock(&pstMutex->unLock.stMutex);
}

extern "C" int OSAK_MutexUnLock(OSAK_S_Mutex *pstMutex)
{
    if (pstMutex == nullptr) {
        return -1;
    }
    return pthread_mutex_unlock(&pstMutex->unLock.stMutex);
}
