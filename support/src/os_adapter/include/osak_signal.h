#ifndef OSAK_SIGNAL_H_
#define OSAK_SIGNAL_H_

/* Signal sets and signal handling. A null pointer where a function refuses one gives -1
 * without a system call; otherwise the system's result is returned unchanged. */

#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*OSAK_SigHandler)(int);

/* Installs the handler; always 0, also when the installation fails. */
NUV_OSAK_API int OSAK_Signal(int iSig, OSAK_SigHandler pfnHandler);
NUV_OSAK_API int OSAK_PthreadKill(pthread_t ulThread, int iSig);

/* Signal sets, actions, waits and queued values: declared where <signal.h> gives their types
 * (with any POSIX feature level from 1993 on, and C++; not for a strict ISO C build). */
#ifdef SI_USER
NUV_OSAK_API int OSAK_SigEmptySet(sigset_t *pstSet);
NUV_OSAK_API int OSAK_SigFillSet(sigset_t *pstSet);
NUV_OSAK_API int OSAK_SigAddSet(sigset_t *pstSet, int iSig);
NUV_OSAK_API int OSAK_SigDelSet(sigset_t *pstSet, int iSig);
NUV_OSAK_API int OSAK_SigIsMember(const sigset_t *pstSet, int iSig);
NUV_OSAK_API int OSAK_SigAction(int iSig, const struct sigaction *pstNew, struct sigaction *pstOld);
NUV_OSAK_API int OSAK_SigProcmask(int iHow, const sigset_t *pstSet, sigset_t *pstOld);
NUV_OSAK_API int OSAK_PthreadSigmask(int iHow, const sigset_t *pstSet, sigset_t *pstOld);
NUV_OSAK_API int OSAK_SigPending(sigset_t *pstSet);
NUV_OSAK_API int OSAK_SigSuspend(const sigset_t *pstSet);
NUV_OSAK_API int OSAK_SigWait(const sigset_t *pstSet, int *piSig);
/* Not supported: 0 at once without waiting (-1 for a null set or information record). */
NUV_OSAK_API int OSAK_SigWaitInfo(const sigset_t *pstSet, siginfo_t *pstInfo);
NUV_OSAK_API int OSAK_SigTimedWait(const sigset_t *pstSet, siginfo_t *pstInfo,
                                   const struct timespec *pstTimeout);
/* Sends the signal with kill(); the value is not delivered. */
NUV_OSAK_API int OSAK_SigQueue(pid_t iPid, int iSig, const union sigval uValue);
#endif

#ifdef __cplusplus
}
#endif

#endif
