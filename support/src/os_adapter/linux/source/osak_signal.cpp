// Signal set and signal handling wrappers.
#include "osak_signal.h"

extern "C" {

NUV_OSAK_API int OSAK_SigEmptySet(sigset_t *pstSet)
{
    return pstSet == nullptr ? -1 : sigemptyset(pstSet);
}

NUV_OSAK_API int OSAK_SigFillSet(sigset_t *pstSet)
{
    return pstSet == nullptr ? -1 : sigfillset(pstSet);
}

NUV_OSAK_API int OSAK_SigAddSet(sigset_t *pstSet, int iSig)
{
    return pstSet == nullptr ? -1 : sigaddset(pstSet, iSig);
}

NUV_OSAK_API int OSAK_SigDelSet(sigset_t *pstSet, int iSig)
{
    return pstSet == nullptr ? -1 : sigdelset(pstSet, iSig);
}

NUV_OSAK_API int OSAK_SigIsMember(const sigset_t *pstSet, int iSig)
{
    return pstSet == nullptr ? -1 : sigismember(pstSet, iSig);
}

NUV_OSAK_API int OSAK_SigAction(int iSig, const struct sigaction *pstNew, struct sigaction *pstOld)
{
    return sigaction(iSig, pstNew, pstOld);
}

NUV_OSAK_API int OSAK_SigProcmask(int iHow, const sigset_t *pstSet, sigset_t *pstOld)
{
    return pstSet == nullptr ? -1 : sigprocmask(iHow, pstSet, pstOld);
}

NUV_OSAK_API int OSAK_PthreadSigmask(int iHow, const sigset_t *pstSet, sigset_t *pstOld)
{
    return pstSet == nullptr ? -1 : pthread_sigmask(iHow, pstSet, pstOld);
}

NUV_OSAK_API int OSAK_SigPending(sigset_t *pstSet)
{
    return pstSet == nullptr ? -1 : sigpending(pstSet);
}

NUV_OSAK_API int OSAK_SigSuspend(const sigset_t *pstSet)
{
    return pstSet == nullptr ? -1 : sigsuspend(pstSet);
}

NUV_OSAK_API int OSAK_SigWait(const sigset_t *pstSet, int *piSig)
{
    return pstSet == nullptr ? -1 : sigwait(pstSet, piSig);
}

NUV_OSAK_API int OSAK_SigWaitInfo(const sigset_t *pstSet, siginfo_t *pstInfo)
{
    return pstSet == nullptr || pstInfo == nullptr ? -1 : 0;
}

NUV_OSAK_API int OSAK_SigTimedWait(const sigset_t *pstSet, siginfo_t *pstInfo,
                                   const struct timespec *pstTimeout)
{
    (void)pstTimeout;
    return pstSet == nullptr || pstInfo == nullptr ? -1 : 0;
}

NUV_OSAK_API int OSAK_SigQueue(pid_t iPid, int iSig, const union sigval uValue)
{
    (void)uValue;
    return kill(iPid, iSig);
}

NUV_OSAK_API int OSAK_Signal(int iSig, OSAK_SigHandler pfnHandler)
{
    (void)signal(iSig, pfnHandler);
    return 0;
}

NUV_OSAK_API int OSAK_PthreadKill(pthread_t ulThread, int iSig)
{
    return pthread_kill(ulThread, iSig);
}

}  // extern "C"
