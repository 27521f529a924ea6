// Read-write locks: the POSIX operations under the adapter's names. A null lock gets EINVAL
// rather than a crash.
#include "osak_sync.h"

#include <errno.h>

extern "C" int NUV_Pthread_RWLock_Init(pthread_rwlock_t *pstLock,
                                       const pthread_rwlockattr_t *pstAttr)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_init(pstLock, pstAttr);
}

extern "C" int NUV_Pthread_RWLock_Destroy(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_destroy(pstLock);
}

extern "C" int NUV_Pthread_RWLock_RDLock(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_rdlock(pstLock);
}

extern "C" int NUV_Pthread_RWLock_TryRDLock(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_tryrdlock(pstLock);
}

extern "C" int NUV_Pthread_RWLock_WRLock(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_wrlock(pstLock);
}

extern "C" int NUV_Pthread_RWLock_TryWRLock(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_trywrlock(pstLock);
}

extern "C" int NUV_Pthread_RWLock_UnLock(pthread_rwlock_t *pstLock)
{
    return pstLock == nullptr ? EINVAL : pthread_rwlock_unlock(pstLock);
}
