// Thread start through the adapter's trampoline, cancellation by SIGUSR2, and thread identity.
#include "osak_thread.h"

#include "osak_mem.h"

#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>

namespace {

const char kFile[] = "osak_thread.cpp";

// Where a cancelled adapter thread lands: the trampoline's frame, set before the entry runs.
// The handler jumps there instead of calling pthread_exit, which is not safe in a signal
// handler (its unwinder may load a library and allocate). Initial-exec TLS is plain memory
// that a handler may read.
__thread sigjmp_buf *t_exitJump __attribute__((tls_model("initial-exec"))) = nullptr;

// Process-wide: any thread receiving SIGUSR2 ends at once.
void InstallExitHandler()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OSAK_Pthread_ExitAction;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR2, &sa, nullptr);
}

// A thread inherits its creator's signal mask; the cancellation signal must get through.
void UnblockExitSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int PrintNotSupported(int *pOut, int line)
{
    if (pOut != nullptr) {
        printf("[%s][%d]Waiting for solution...\n", kFile, line);
    }
    return -1;
}

}  // namespace

extern "C" int OSAK_PthreadCreate(pthread_t *pThread, const pthread_attr_t *pstAttr,
                                  OSAK_PthreadFun pfnEntry, void *pArg)
{
    if (pThread == nullptr || pfnEntry == nullptr) {
        return -1;
    }
    OSAK_S_ThreadStart *start = static_cast<OSAK_S_ThreadStart *>(
        OSAK_MemMallocD(sizeof(OSAK_S_ThreadStart), __LINE__, kFile));
    if (start == nullptr) {
        return -1;
    }
    start->pfnEntry = pfnEntry;
    start->pArg = pArg;
    pthread_t thread;
    int result = pthread_create(&thread, pstAttr, OSAK_Pthread_FuncAddSignal, start);
    if (result != 0) {
        // The thread never ran, so the start block is still ours.
        OSAK_MemFreeD(start, __LINE__, kFile);
        return result;
    }
    *pThread = thread;
    return 0;
}

extern "C" int OSAK_PthreadCreateID(pthread_t *pThread, void *, const pthread_attr_t *pstAttr,
                                    OSAK_PthreadFun pfnEntry, void *pArg)
{
    return OSAK_PthreadCreate(pThread, pstAttr, pfnEntry, pArg);
}

extern "C" void *OSAK_Pthread_FuncAddSignal(void *pStart)
{
    if (pStart == nullptr) {
        return reinterpret_cast<void *>(-1L);
    }
    OSAK_S_ThreadStart start = *static_cast<OSAK_S_ThreadStart *>(pStart);
    OSAK_MemFreeD(pStart, __LINE__, kFile);
    sigjmp_buf exitJump;
    if (sigsetjmp(exitJump, 1) != 0) {
        // Cancelled: the thread ends here with a null result, holding whatever it held.
        t_exitJump = nullptr;
        return nullptr;
    }
    t_exitJump = &exitJump;
    InstallExitHandler();
    UnblockExitSignal();
    void *result = start.pfnEntry(start.pArg);
    t_exitJump = nullptr;
    return result;
}

extern "C" void OSAK_Pthread_ExitAction(int iSignal)
{
    if (iSignal != SIGUSR2) {
        return;
    }
    if (t_exitJump != nullptr) {
        siglongjmp(*t_exitJump, 1);
    }
    // A thread that was not started by the adapter has no landing place.
    pthread_exit(nullptr);
}

extern "C" int OSAK_PthreadCancel(pthread_t thread)
{
    // Without the handler SIGUSR2 would end the whole process, so make sure it is there.
    InstallExitHandler();
    return pthread_kill(thread, SIGUSR2);
}

extern "C" void OSAK_PthreadExit(void *pResult)
{
    pthread_exit(pResult);
}

extern "C" pthread_t OSAK_PthreadSelf(void)
{
    return pthread_self();
}

extern "C" pthread_t nuv_PthreadSelf(void)
{
    return pthread_self();
}

extern "C" pthread_t NUV_GetPthreadSelf(pthread_t *pThread)
{
    pthread_t self = pthread_self();
    if (pThread != nullptr) {
        *pThread = self;
    }
    return self;
}

extern "C" int OSAK_PthreadJoin(pthread_t thread, void **ppResult)
{
    return pthread_join(thread, ppResult);
}

extern "C" int OSAK_PthreadDetach(pthread_t thread)
{
    return pthread_detach(thread);
}

extern "C" int OSAK_PthreadSetName(const char *pcName)
{
    if (pcName == nullptr) {
        return -1;
    }
    return prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(pcName), 0, 0, 0);
}

extern "C" int OSAK_PthreadSetCancelState(int, int *piOldState)
{
    return PrintNotSupported(piOldState, __LINE__);
}

extern "C" int OSAK_PthreadSetCancelType(int, int *piOldType)
{
    return PrintNotSupported(piOldType, __LINE__);
}
