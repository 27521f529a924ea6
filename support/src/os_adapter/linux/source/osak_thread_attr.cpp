// Thread attributes, scheduling limits and process priorities.
#include "osak_thread.h"

#include <sys/resource.h>

extern "C" int OSAK_PthreadAttrInit(pthread_attr_t *pstAttr)
{
    return pstAttr == nullptr ? -1 : pthread_attr_init(pstAttr);
}

extern "C" int OSAK_PthreadAttrDestroy(pthread_attr_t *pstAttr)
{
    return pstAttr == nullptr ? -1 : pthread_attr_destroy(pstAttr);
}

extern "C" int OSAK_PthreadAttrSetdetachstate(pthread_attr_t *pstAttr, int iState)
{
    return pstAttr == nullptr ? -1 : pthread_attr_setdetachstate(pstAttr, iState);
}

extern "C" int OSAK_PthreadAttrGetSchedpolicy(const pthread_attr_t *pstAttr, int *piPolicy)
{
    if (pstAttr == nullptr || piPolicy == nullptr) {
        return -1;
    }
    return pthread_attr_getschedpolicy(pstAttr, piPolicy);
}

extern "C" int OSAK_PthreadAttrSetSchedpolicy(pthread_attr_t *pstAttr, int iPolicy)
{
    return pstAttr == nullptr ? -1 : pthread_attr_setschedpolicy(pstAttr, iPolicy);
}

extern "C" int OSAK_PthreadAttrGetSchedparam(const pthread_attr_t *pstAttr,
                                             struct sched_param *pstParam)
{
    if (pstAttr == nullptr || pstParam == nullptr) {
        return -1;
    }
    return pthread_attr_getschedparam(pstAttr, pstParam);
}

extern "C" int OSAK_PthreadAttrSetSchedparam(pthread_attr_t *pstAttr,
                                             const struct sched_param *pstParam)
{
    if (pstAttr == nullptr || pstParam == nullptr) {
        return -1;
    }
    return pthread_attr_setschedparam(pstAttr, pstParam);
}

extern "C" int OSAK_PthreadAttrSetscope(pthread_attr_t *pstAttr, int iScope)
{
    return pstAttr == nullptr ? -1 : pthread_attr_setscope(pstAttr, iScope);
}

extern "C" int OSAK_PthreadAttrGetStacksize(const pthread_attr_t *pstAttr, size_t *pSize)
{
    if (pstAttr == nullptr || pSize == nullptr) {
        return -1;
    }
    return pthread_attr_getstacksize(pstAttr, pSize);
}

extern "C" int OSAK_PthreadAttrSetStacksize(pthread_attr_t *pstAttr, size_t size)
{
    return pstAttr == nullptr ? -1 : pthread_attr_setstacksize(pstAttr, size);
}

extern "C" int OSAK_PthreadAttrGetInheritsched(const pthread_attr_t *pstAttr, int *piInherit)
{
    return (pstAttr != nullptr && piInherit != nullptr) ? 0 : -1;
}

extern "C" int OSAK_PthreadAttrSetInheritsched(pthread_attr_t *pstAttr, int)
{
    return pstAttr != nullptr ? 0 : -1;
}

extern "C" int OSAK_PthreadAttrGetStackAddr(const pthread_attr_t *, void **)
{
    return -1;
}

extern "C" int OSAK_PthreadAttrSetStackAddr(pthread_attr_t *, void *)
{
    return -1;
}

extern "C" int OSAK_SchedGetPriorityMax(int iPolicy)
{
    return sched_get_priority_max(iPolicy);
}

extern "C" int OSAK_SchedGetPriorityMin(int iPolicy)
{
    return sched_get_priority_min(iPolicy);
}

extern "C" int OSAK_GetPriority(int iWhich, int iWho)
{
    return getpriority(iWhich, static_cast<id_t>(iWho));
}

extern "C" int NUV_GetPriority(int iWhich, int iWho)
{
    return OSAK_GetPriority(iWhich, iWho);
}

extern "C" int OSAK_SetPriority(int iWhich, int iWho, int iPriority)
{
    return setpriority(iWhich, static_cast<id_t>(iWho), iPriority);
}

extern "C" int NUV_SetPriority(int iWhich, int iWho, int iPriority)
{
    return OSAK_SetPriority(iWhich, iWho, iPriority);
}
