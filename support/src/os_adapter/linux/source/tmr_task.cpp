// The timer thread "NUV_TIMER_TASK": its start and stop, the 10 ms tick with drift correction,
// the tick hooks that turn the relative wheel (every tick) and examine the absolute timers
// (every 100 ticks), the limits of the handle tables, and the debug and registration hooks.

#include <stdarg.h>
#include <stdio.h>

#include "tmr_clock.h"
#include "tmr_internal.h"

NUV_OSAK_API uint32_t ulMaxAbstmNum = 2000;
NUV_OSAK_API uint32_t ulMaxReltmNum = 2000;
NUV_OSAK_API OSAK_TimerDebugFun g_pfnTimerDebug = nullptr;
NUV_OSAK_API OSAK_SysCtrlRegTaskTidFun g_pfnSysCtrlRegTaskTidFunc = nullptr;

namespace {

struct TickHook {
    TickHook *pstNext;
    OSAK_TickHookFun pfnHook;
    int64_t llPeriod;  // ticks, non-zero
    int64_t llCount;   // ticks counted since the last call
};

// The start lock serialises starts; the stop lock serialises stops. They are separate so that
// a timer callback may create a timer (and so take the start lock) while a stop joins the
// timer thread.
pthread_mutex_t s_startLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t s_stopLock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t s_hookLock = PTHREAD_MUTEX_INITIALIZER;

uint8_t s_ucStarted = 0;
uint32_t s_ulQuitting = 0;
pthread_t s_timerTid = 0;
TickHook *s_pstHooks = nullptr;  // newest first, under s_hookLock

thread_local bool t_bTimerThread = false;
thread_local bool t_bInHooks = false;
uint32_t s_ulPassMs = 0;  // timer thread only

// Drift correction of one pass. busy: ms since the previous wake-up; sleep: the grid sleep;
// slept: the measured one. Sleep overruns are paid back as extra ticks once they add up to
// 10 ms; a sleep measured shorter than the grid sleep by more than 9 ms in all takes a tick
// back.
// Returns the ticks to add to the one tick of the pass; negative means no hook runs.
int64_t TicksOfPass(uint32_t ulBusyMs, uint32_t ulSleepUs, uint32_t ulSleptMs, int64_t &rllDrift)
{
    rllDrift += static_cast<int64_t>(ulSleepUs / 1000u) - static_cast<int64_t>(ulSleptMs);
    int64_t llExtra = 0;
    if (rllDrift <= -10) {
        llExtra = (-rllDrift) / 10;
        rllDrift = rllDrift % 10;  // truncating: the remainder lies in -9..0
    } else if (rllDrift > 9) {
        llExtra = -1;
        rllDrift -= 10;
    }
    return static_cast<int64_t>(ulBusyMs / 10u) + llExtra;
}

void RunHooks(int64_t llTicks)
{
    TmrLock lock(s_hookLock);
    t_bInHooks = true;
    for (TickHook *pstHook = s_pstHooks; pstHook != nullptr; pstHook = pstHook->pstNext) {
        pstHook->llCount += llTicks;
        if (pstHook->llCount >= pstHook->llPeriod) {
            int64_t llCount = pstHook->llCount;
            pstHook->llCount = 0;
            pstHook->pfnHook(llCount);
        }
    }
    t_bInHooks = false;
}

void *TickLoop(void *)
{
    t_bTimerThread = true;
    OSAK_PthreadSetName("NUV_TIMER_TASK");
    uint32_t ulLast = tmr_NowMs();
    int64_t llDrift = 0;
    while (petimer_isQuiting() != 1) {
        uint32_t ulT1 = tmr_NowMs();
        uint32_t ulBusy = ulT1 - ulLast;
        // Wake up on the 10 ms grid counted from the previous wake-up: 1000..10000 us.
        uint32_t ulSleepUs = 10000u - (ulBusy % 10u) * 1000u;
        // Less the overrun not yet paid back (the drift below zero): otherwise the wheel lags
        // real time by up to 9 ms until a whole extra tick is due, and a timer started during
        // the lag would expire that much early once it is paid. The drift still counts the
        // full grid sleep, so the ticks handed to the hooks are the same.
        uint32_t ulLagUs = llDrift < 0 ? static_cast<uint32_t>(-llDrift) * 1000u : 0u;
        tmr_SleepUs(ulSleepUs > ulLagUs ? ulSleepUs - ulLagUs : 0u);
        uint32_t ulT2 = tmr_NowMs();
        int64_t llTicks = TicksOfPass(ulBusy, ulSleepUs, ulT2 - ulT1, llDrift);
        s_ulPassMs = ulT2;
        if (llTicks >= 0) {
            RunHooks(llTicks + 1);
        }
        ulLast = ulT2;
    }
    // Apply what was posted before the stop, then release every timer and table.
    reltmr_post_tasklet();
    abstmr_post_tasklet();
    delinit_reltm();
    delinit_abstm();
    petimer_setTreadId(0);
    return nullptr;
}

}  // namespace

bool tmr_OnTimerThread(void)
{
    return t_bTimerThread;
}

uint32_t tmr_PassMs(void)
{
    return s_ulPassMs;
}

int OSAK_StartTimerTask(pthread_t *pTid, const pthread_attr_t *pstAttr)
{
    if (petimer_isQuiting() == 1) {
        return -1;
    }
    return petimer_start(pTid, pstAttr);
}

int OSAK_StopTimerTask(void)
{
    // Joining itself would fail and leave the service half stopped.
    if (tmr_OnTimerThread()) {
        return -1;
    }
    TmrLock lock(s_stopLock);
    if (tmr_Load(s_ucStarted) == 0 || petimer_isQuiting() == 1) {
        return -1;
    }
    pthread_t tid = petimer_getTreadId();
    petimer_setQuitingFlag(1, 1);
    petimer_stop(tid);
    petimer_setQuitingFlag(0, 0);
    return 0;
}

int petimer_start(pthread_t *pTid, const pthread_attr_t *pstAttr)
{
    // Running already: the common case, and the only one a timer callback meets. It takes no
    // lock, so a callback that creates a timer never waits for the start lock while the tick
    // hooks are held (a start takes the two in the other order).
    if (tmr_Load(s_ucStarted) != 0) {
        if (pTid != nullptr) {
            *pTid = petimer_getTreadId();
        }
        return 0;
    }
    TmrLock lock(s_startLock);
    if (tmr_Load(s_ucStarted) != 0) {
        if (pTid != nullptr) {
            *pTid = petimer_getTreadId();
        }
        return 0;
    }
    // A stop has joined the old thread but not yet cleared its flag.
    if (petimer_isQuiting() == 1) {
        return -1;
    }
    // The absolute hook is registered first so that it runs after the relative one.
    int iRet = init_abstm();
    if (iRet != 0) {
        return iRet;
    }
    iRet = init_reltm();
    if (iRet != 0) {
        delinit_abstm();
        return iRet;
    }
    pthread_t tid;
    iRet = OSAK_PthreadCreate(&tid, pstAttr, TickLoop, nullptr);
    if (iRet != 0) {
        delinit_reltm();
        delinit_abstm();
        return iRet;
    }
    if (pTid != nullptr) {
        *pTid = tid;
    }
    petimer_setTreadId(tid);
    tmr_Store(s_ucStarted, static_cast<uint8_t>(1));
    osak_timer_debug("Timer initialize success.\n");
    return 0;
}

int petimer_stop(pthread_t tid)
{
    int iRet = OSAK_PthreadJoin(tid, nullptr);
    TmrLock lock(s_startLock);
    tmr_Store(s_ucStarted, static_cast<uint8_t>(0));
    return iRet;
}

uint32_t petimer_isQuiting(void)
{
    return tmr_Load(s_ulQuitting);
}

void petimer_setQuitingFlag(uint32_t ulValue, uint32_t ulWithLocks)
{
    if (ulWithLocks == 0) {
        tmr_Store(s_ulQuitting, ulValue);
        return;
    }
    // Under both index locks, so that no call validates a handle while the flag changes.
    reltmr_idxLock();
    abstmr_indexLock();
    tmr_Store(s_ulQuitting, ulValue);
    abstmr_indexUnLock();
    reltmr_idxUnLock();
}

pthread_t petimer_getTreadId(void)
{
    return tmr_Load(s_timerTid);
}

void petimer_setTreadId(pthread_t tid)
{
    tmr_Store(s_timerTid, tid);
}

int petimer_register_tickhook(OSAK_TickHookFun pfnHook, int64_t llPeriod)
{
    if (pfnHook == nullptr || llPeriod == 0 || t_bInHooks) {
        return tmr_Fail(22);
    }
    TickHook *pstHook = static_cast<TickHook *>(TMR_ALLOC(sizeof(TickHook)));
    if (pstHook == nullptr) {
        return tmr_Fail(12);
    }
    pstHook->pfnHook = pfnHook;
    pstHook->llPeriod = llPeriod;
    pstHook->llCount = 0;
    TmrLock lock(s_hookLock);
    pstHook->pstNext = s_pstHooks;
    s_pstHooks = pstHook;
    return 0;
}

int petimer_deregister_tickhook(OSAK_TickHookFun pfnHook)
{
    if (pfnHook == nullptr || t_bInHooks) {
        return tmr_Fail(22);
    }
    TickHook *pstFound = nullptr;
    {
        TmrLock lock(s_hookLock);
        for (TickHook **ppstLink = &s_pstHooks; *ppstLink != nullptr;
             ppstLink = &(*ppstLink)->pstNext) {
            if ((*ppstLink)->pfnHook == pfnHook) {
                pstFound = *ppstLink;
                *ppstLink = pstFound->pstNext;
                break;
            }
        }
    }
    TMR_FREE(pstFound);
    return 0;
}

void OSAK_TMRSetMaxAbstmNum(uint32_t ulMax)
{
    if (tmr_Load(s_ucStarted) == 0) {
        tmr_Store(ulMaxAbstmNum, ulMax);
    }
}

void OSAK_TMRSetMaxReltmNum(uint32_t ulMax)
{
    if (tmr_Load(s_ucStarted) == 0) {
        tmr_Store(ulMaxReltmNum, ulMax);
    }
}

void OSAK_TimerRegDebugTrace(OSAK_TimerDebugFun pfnDebug)
{
    tmr_Store(g_pfnTimerDebug, pfnDebug);
}

void osak_timer_debug(const char *pcFormat, ...)
{
    OSAK_TimerDebugFun pfnDebug = tmr_Load(g_pfnTimerDebug);
    if (pfnDebug == nullptr || pcFormat == nullptr) {
        return;
    }
    char szText[512] = {0};
    va_list ap;
    va_start(ap, pcFormat);
    (void)nuv_vsprintf_s(szText, sizeof(szText), pcFormat, ap);
    va_end(ap);
    pfnDebug(szText);
}

int OSAK_SYSCTRL_RegSysCtrlRegTaskTid(OSAK_SysCtrlRegTaskTidFun pfnReg)
{
    tmr_Store(g_pfnSysCtrlRegTaskTidFunc, pfnReg);
    return 0;
}

int OSAK_SysCtrlRegTaskTid(const char *pcName, unsigned long ulTid)
{
    OSAK_SysCtrlRegTaskTidFun pfnReg = tmr_Load(g_pfnSysCtrlRegTaskTidFunc);
    if (pfnReg != nullptr) {
        return pfnReg(pcName, ulTid);
    }
    return printf("OSAK_SysCtrlRegTaskTid %s, thread id is %lu\n", pcName != nullptr ? pcName : "",
                  ulTid);
}
