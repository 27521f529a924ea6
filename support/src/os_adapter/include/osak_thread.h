#ifndef OSAK_THREAD_H_
#define OSAK_THREAD_H_

/* Threads, scheduling attributes, priorities, sleeping and the process id.
 *
 * Every thread started by OSAK_PthreadCreate runs in OSAK_Pthread_FuncAddSignal, which installs
 * OSAK_Pthread_ExitAction as the process's SIGUSR2 handler; OSAK_PthreadCancel sends SIGUSR2 and
 * the receiving thread exits at once with a null result. Nothing is cleaned up: locks and
 * memory the thread holds stay held. */

#include <pthread.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void *(*OSAK_PthreadFun)(void *pArg);

/* The start block handed to a new thread; it belongs to that thread. */
typedef struct tagOSAK_S_ThreadStart {
    OSAK_PthreadFun pfnEntry;
    void *pArg;
} OSAK_S_ThreadStart;

/* -1 when the handle or entry is null or the start block cannot be allocated; else the
 * pthread_create result. */
NUV_OSAK_API int OSAK_PthreadCreate(pthread_t *pThread, const pthread_attr_t *pstAttr,
                                    OSAK_PthreadFun pfnEntry, void *pArg);
/* The same; the second argument is ignored. */
NUV_OSAK_API int OSAK_PthreadCreateID(pthread_t *pThread, void *pIgnored,
                                      const pthread_attr_t *pstAttr, OSAK_PthreadFun pfnEntry,
                                      void *pArg);
/* The trampoline: takes an OSAK_S_ThreadStart; returns the entry's result, -1 as a pointer
 * for a null block. */
NUV_OSAK_API void *OSAK_Pthread_FuncAddSignal(void *pStart);
/* SIGUSR2 handler: signal 12 ends the calling thread with a null result. */
NUV_OSAK_API void OSAK_Pthread_ExitAction(int iSignal);
NUV_OSAK_API int OSAK_PthreadCancel(pthread_t thread);
/* Ends the calling thread with the given result (null included); does not return. */
NUV_OSAK_API void OSAK_PthreadExit(void *pResult) __attribute__((noreturn));
NUV_OSAK_API pthread_t OSAK_PthreadSelf(void);
NUV_OSAK_API pthread_t nuv_PthreadSelf(void);
NUV_OSAK_API pthread_t NUV_GetPthreadSelf(pthread_t *pThread);
NUV_OSAK_API int OSAK_PthreadJoin(pthread_t thread, void **ppResult);
NUV_OSAK_API int OSAK_PthreadDetach(pthread_t thread);
/* Names the calling thread (at most 15 characters are kept); -1 for null. */
NUV_OSAK_API int OSAK_PthreadSetName(const char *pcName);
/* Not supported: always -1 (a note goes to standard output when the second argument is set). */
NUV_OSAK_API int OSAK_PthreadSetCancelState(int iState, int *piOldState);
NUV_OSAK_API int OSAK_PthreadSetCancelType(int iType, int *piOldType);

NUV_OSAK_API int OSAK_PthreadAttrInit(pthread_attr_t *pstAttr);
NUV_OSAK_API int OSAK_PthreadAttrDestroy(pthread_attr_t *pstAttr);
NUV_OSAK_API int OSAK_PthreadAttrSetdetachstate(pthread_attr_t *pstAttr, int iState);
NUV_OSAK_API int OSAK_PthreadAttrGetSchedpolicy(const pthread_attr_t *pstAttr, int *piPolicy);
NUV_OSAK_API int OSAK_PthreadAttrSetSchedpolicy(pthread_attr_t *pstAttr, int iPolicy);
NUV_OSAK_API int OSAK_PthreadAttrGetSchedparam(const pthread_attr_t *pstAttr,
                                               struct sched_param *pstParam);
NUV_OSAK_API int OSAK_PthreadAttrSetSchedparam(pthread_attr_t *pstAttr,
                                               const struct sched_param *pstParam);
NUV_OSAK_API int OSAK_PthreadAttrSetscope(pthread_attr_t *pstAttr, int iScope);
NUV_OSAK_API int OSAK_PthreadAttrGetStacksize(const pthread_attr_t *pstAttr, size_t *pSize);
NUV_OSAK_API int OSAK_PthreadAttrSetStacksize(pthread_attr_t *pstAttr, size_t size);
/* Not supported: 0 when both pointers are given (nothing written), else -1. */
NUV_OSAK_API int OSAK_PthreadAttrGetInheritsched(const pthread_attr_t *pstAttr, int *piInherit);
/* Not supported: 0 for non-null attributes, else -1. */
NUV_OSAK_API int OSAK_PthreadAttrSetInheritsched(pthread_attr_t *pstAttr, int iInherit);
/* Not supported: always -1. */
NUV_OSAK_API int OSAK_PthreadAttrGetStackAddr(const pthread_attr_t *pstAttr, void **ppAddr);
NUV_OSAK_API int OSAK_PthreadAttrSetStackAddr(pthread_attr_t *pstAttr, void *pAddr);

NUV_OSAK_API int OSAK_SchedGetPriorityMax(int iPolicy);
NUV_OSAK_API int OSAK_SchedGetPriorityMin(int iPolicy);
/* Process priority (getpriority/setpriority). */
NUV_OSAK_API int OSAK_GetPriority(int iWhich, int iWho);
NUV_OSAK_API int NUV_GetPriority(int iWhich, int iWho);
NUV_OSAK_API int OSAK_SetPriority(int iWhich, int iWho, int iPriority);
NUV_OSAK_API int NUV_SetPriority(int iWhich, int iWho, int iPriority);

/* Sleeping and the process id. */
NUV_OSAK_API uint32_t OSAK_Sleep(uint32_t uiSeconds);
/* usleep of milliseconds x 1000, computed in 32 bits. */
NUV_OSAK_API int OSAK_SleepMs(int iMilliseconds);
NUV_OSAK_API int OSAK_USleep(uint32_t uiMicroseconds);
NUV_OSAK_API int OSAK_GetPID(void);

#ifdef __cplusplus
}
#endif

#endif
