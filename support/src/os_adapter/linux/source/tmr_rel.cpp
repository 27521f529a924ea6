// Relative timers: a callback after a duration in milliseconds, once or periodically, on the
// timer thread. Handles are slots of a fixed table, validated on every call, so the handle of
// a freed timer is refused instead of followed. No API call touches the wheel: each validates
// its handle under the index lock and posts a deferred call that the timer thread applies at
// the start of its next tick.

#include "tmr_clock.h"
#include "tmr_internal.h"
#include "tmr_wheel.h"

NUV_OSAK_API uintptr_t *g_szRelTimer = nullptr;
NUV_OSAK_API int32_t g_reltmNum = 0;

// Free list of the slot table, under the index lock.
uintptr_t *g_pRelHead = nullptr;
uintptr_t *g_pRelTail = nullptr;

namespace {

constexpr uint32_t kLineUnset = 0xDEADDEADu;
constexpr uint32_t kSlowCallbackMs = 100;

// The index lock guards the slot table, its free list and its size. It lives as long as the
// process: a call racing a stop must never lock a destroyed mutex.
pthread_mutex_t s_idxLock = PTHREAD_MUTEX_INITIALIZER;
uint32_t s_ulSlots = 0;

// Timer thread only (and set-up and teardown, which run while no tick runs).
OSAK_S_TaskletList s_stTasklets;
bool s_bTaskletsReady = false;
TmrWheel s_stWheel = {nullptr, 0};
bool s_bTurning = false;
// Ticks beyond the first that the current pass processes (the thread catching up).
uint32_t s_ulCatchUp = 0;

struct StartReq {
    TmrRelNode *pstNode;
    uint32_t ulMs;
    void *pUserData;
    uint32_t ulPostedMs;  // tmr_NowMs when the start was posted
};

struct StopReq {
    TmrRelNode *pstNode;
    OSAK_TimerDoneFun pfnDone;
    void *pArg;
};

// Under the index lock: the node a handle names, or null (see tmr_NodeOfHandle).
TmrRelNode *NodeOfHandle(OSAK_RelTimerHandle hTimer, uintptr_t **ppSlot)
{
    return tmr_NodeOfHandle<TmrRelNode>(g_szRelTimer, s_ulSlots, hTimer, ppSlot);
}

// Under the index lock: whether the node still owns its slot.
bool OwnsSlot(const TmrRelNode *pstNode)
{
    return tmr_OwnsSlot(g_szRelTimer, s_ulSlots, pstNode->iSlot, pstNode);
}

// Whole ticks (rounded up) by which a start was posted after the pass applying it read its
// clock. Normally none: a start is posted before the pass that applies it wakes. But when the
// thread is held up between its clock reading and applying the posted calls (preempted on a
// loaded machine), a start posted meanwhile would count from the reading, before the start
// was made, and expire early by the hold-up.
uint32_t TicksPostedAfterThePass(uint32_t ulPostedMs)
{
    int32_t lAfter = static_cast<int32_t>(ulPostedMs - tmr_PassMs());
    return lAfter > 0 ? (static_cast<uint32_t>(lAfter) + 9u) / 10u : 0u;
}

void DoStart(void *pArg)
{
    StartReq *pstReq = static_cast<StartReq *>(pArg);
    TmrRelNode *pstNode = pstReq->pstNode;
    tmr_WheelUnlink(&s_stWheel, pstNode);
    pstNode->ulDuration = pstReq->ulMs;
    tmr_Store(pstNode->pUserData, pstReq->pUserData);
    // A pass that catches up turns the wheel several times; "now" is its last tick, so the
    // duration counts from there. Counted from the first, it would expire early in this pass.
    tmr_WheelInsert(
        &s_stWheel, pstNode,
        tmr_TicksOfMs(pstReq->ulMs) + s_ulCatchUp + TicksPostedAfterThePass(pstReq->ulPostedMs));
    TMR_FREE(pstReq);
}

void DoStop(void *pArg)
{
    StopReq *pstReq = static_cast<StopReq *>(pArg);
    tmr_WheelUnlink(&s_stWheel, pstReq->pstNode);
    if (pstReq->pfnDone != nullptr) {
        pstReq->pfnDone(pstReq->pArg);
    }
    TMR_FREE(pstReq);
}

void DoFree(void *pArg)
{
    TmrRelNode *pstNode = static_cast<TmrRelNode *>(pArg);
    tmr_WheelUnlink(&s_stWheel, pstNode);
    TMR_FREE(pstNode);
}

// Re-arms a periodic timer d ticks after the expiry it just had, not after the tick at which
// the re-arm is applied (which would stretch every period by one tick). When that moment has
// already passed (the thread fell behind), it fires at the next tick.
void DoRearm(void *pArg)
{
    TmrRelNode *pstNode = static_cast<TmrRelNode *>(pArg);
    if (tmr_NodeIsLinked(pstNode)) {
        return;
    }
    uint32_t ulDue = pstNode->ulDueTick + tmr_TicksOfMs(pstNode->ulDuration);
    int32_t lAhead = static_cast<int32_t>(ulDue - s_stWheel.ulCursor);
    tmr_WheelInsert(&s_stWheel, pstNode, lAhead > 0 ? static_cast<uint32_t>(lAhead) : 0u);
}

// Under the index lock: frees the node's slot and posts the release of the node.
int ReleaseLocked(TmrRelNode *pstNode, uintptr_t *pSlot)
{
    int iRet = tsklet_invokelater(&s_stTasklets, DoFree, pstNode);
    if (iRet != 0) {
        return iRet;  // the timer stays as it was
    }
    tmr_SlotRelease(pSlot, g_pRelHead, g_pRelTail);
    __atomic_fetch_sub(&g_reltmNum, 1, __ATOMIC_RELAXED);
    return 0;
}

// Posts a request to the timer thread for the timer a handle names (see tmr_PostRequest).
template <typename Req, typename Fill>
int PostRequest(OSAK_RelTimerHandle hTimer, OSAK_TaskletFun pfnApply, Fill fill)
{
    return tmr_PostRequest<Req>(
        s_idxLock, &s_stTasklets, [hTimer] { return NodeOfHandle(hTimer, nullptr); }, pfnApply,
        fill);
}

void Fire(TmrRelNode *pstNode)
{
    bool bPeriodic = (pstNode->ucMode & 3u) == 0;
    {
        TmrLock lock(s_idxLock);
        // A timer freed since this tick began, or a stopping service: drop the expiry.
        if (petimer_isQuiting() == 1 || !OwnsSlot(pstNode)) {
            return;
        }
        // The re-arm goes before every request already posted, so that a stop or start made
        // in the callback is applied after it.
        if (bPeriodic && tsklet_invokefirst(&s_stTasklets, DoRearm, pstNode) != 0) {
            osak_timer_debug("warning: timer[%s:%d] not re-armed, out of memory\n",
                             pstNode->pcFile != nullptr ? pstNode->pcFile : "",
                             static_cast<int>(pstNode->ulLine));
        }
    }
    uint32_t ulStart = tmr_NowMs();
    pstNode->pfnCallback(tmr_Load(pstNode->pUserData));
    uint32_t ulTook = tmr_NowMs() - ulStart;
    if (ulTook > kSlowCallbackMs) {
        osak_timer_debug(
            "warning: timer_timeout_proc execution time is too long! timer[%s:%d] takes time %d\n",
            pstNode->pcFile != nullptr ? pstNode->pcFile : "", static_cast<int>(pstNode->ulLine),
            static_cast<int>(ulTook));
    }
    if ((pstNode->ucMode & 2u) != 0) {
        TmrLock lock(s_idxLock);
        if (petimer_isQuiting() != 1 && OwnsSlot(pstNode)) {
            (void)ReleaseLocked(pstNode, &g_szRelTimer[pstNode->iSlot]);
        }
    }
}

// Tick hook, period 1: apply what was posted, then turn the wheel once per tick.
void RelHook(int64_t llTicks)
{
    s_ulCatchUp = llTicks > 1 ? static_cast<uint32_t>(llTicks - 1) : 0u;
    reltmr_post_tasklet();
    s_ulCatchUp = 0;
    if (llTicks < 1) {
        return;
    }
    s_bTurning = true;
    for (int64_t i = 0; i < llTicks; ++i) {
        tmr_WheelTurn(&s_stWheel, Fire);
    }
    s_bTurning = false;
}

TmrRelNode *NewNode(OSAK_TimerFun pfnCallback, uint32_t ulMode, uint32_t ulLine, const char *pcFile)
{
    TmrRelNode *pstNode = static_cast<TmrRelNode *>(TMR_ALLOC(sizeof(TmrRelNode)));
    if (pstNode == nullptr) {
        return nullptr;
    }
    tmr_NodeSelfLink(pstNode);
    pstNode->ulDuration = 0;
    pstNode->ulPosition = 0;
    pstNode->pfnCallback = pfnCallback;
    pstNode->pUserData = nullptr;
    pstNode->ucMode = static_cast<uint8_t>(ulMode & 0xFFu);
    pstNode->iListKind = 0;
    pstNode->iSlot = -1;
    pstNode->ulLine = ulLine;
    pstNode->pcFile = pcFile;
    pstNode->ulDueTick = 0;
    return pstNode;
}

OSAK_RelTimerHandle CreateTimer(OSAK_TimerFun pfnCallback, uint32_t ulMode, uint32_t ulLine,
                                const char *pcFile)
{
    if (pfnCallback == nullptr) {
        tmr_Fail(22);
        return nullptr;
    }
    TmrRelNode *pstNode = NewNode(pfnCallback, ulMode, ulLine, pcFile);
    if (pstNode == nullptr) {
        tmr_Fail(12);
        return nullptr;
    }
    TmrLock lock(s_idxLock);
    uintptr_t *pSlot = petimer_isQuiting() == 1 ? nullptr : tmr_SlotTake(g_pRelHead, g_pRelTail);
    if (pSlot == nullptr) {
        TMR_FREE(pstNode);
        return nullptr;
    }
    pstNode->iSlot = static_cast<int32_t>(pSlot - g_szRelTimer);
    *pSlot = reinterpret_cast<uintptr_t>(pstNode);
    return pSlot;
}

// Under the index lock: releases the slot table and forgets its free list.
void DropTable()
{
    TMR_FREE(g_szRelTimer);
    g_szRelTimer = nullptr;
    s_ulSlots = 0;
    g_pRelHead = nullptr;
    g_pRelTail = nullptr;
}

// Hands a node to teardown: its slot (when it still owns one) goes back, then the node.
void TakeDown(TmrRelNode *pstNode)
{
    TmrLock lock(s_idxLock);
    if (OwnsSlot(pstNode)) {
        g_szRelTimer[pstNode->iSlot] = 0;
        __atomic_fetch_sub(&g_reltmNum, 1, __ATOMIC_RELAXED);
    }
    TMR_FREE(pstNode);
}

}  // namespace

// ---- Read-outs for the library's own tests -- ------------------------------------------------

uint32_t reltmr_Cursor(void)
{
    return s_stWheel.ulCursor;
}

// ---- Creation ------------------------------------------------------------------------------

OSAK_RelTimerHandle OSAK_CreateRelTimerM(OSAK_TimerFun pfnCallback, uint32_t ulMode,
                                         uint32_t ulLine, const char *pcFile)
{
    if (petimer_isQuiting() == 1 || petimer_start(nullptr, nullptr) != 0 ||
        tmr_AtLimit(g_reltmNum, ulMaxReltmNum)) {
        return nullptr;
    }
    OSAK_RelTimerHandle hTimer = CreateTimer(pfnCallback, ulMode, ulLine, pcFile);
    if (hTimer != nullptr) {
        __atomic_fetch_add(&g_reltmNum, 1, __ATOMIC_RELAXED);
    }
    return hTimer;
}

OSAK_RelTimerHandle petimer_create_reltimer(OSAK_TimerFun pfnCallback, uint32_t ulMode)
{
    return CreateTimer(pfnCallback, ulMode, kLineUnset, nullptr);
}

// ---- Start, stop, free ---------------------------------------------------------------------

int petimer_start_reltimer(OSAK_RelTimerHandle hTimer, uint32_t ulMs, void *pUserData)
{
    return PostRequest<StartReq>(hTimer, DoStart, [&](TmrRelNode *pstNode, StartReq *pstReq) {
        *pstReq = {pstNode, ulMs, pUserData, tmr_NowMs()};
    });
}

int OSAK_StartRelTimer(OSAK_RelTimerHandle hTimer, uint32_t ulMs, void *pUserData)
{
    return petimer_start_reltimer(hTimer, ulMs, pUserData);
}

int petimer_stop_reltimer_safeEx(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg,
                                 void **ppUserData)
{
    return PostRequest<StopReq>(hTimer, DoStop, [&](TmrRelNode *pstNode, StopReq *pstReq) {
        if (ppUserData != nullptr) {
            *ppUserData = tmr_Load(pstNode->pUserData);
        }
        *pstReq = {pstNode, pfnDone, pArg};
    });
}

int petimer_stop_reltimer_safe(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg)
{
    return petimer_stop_reltimer_safeEx(hTimer, pfnDone, pArg, nullptr);
}

int OSAK_StopRelTimer_Safe(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg)
{
    return petimer_stop_reltimer_safeEx(hTimer, pfnDone, pArg, nullptr);
}

int OSAK_StopRelTimer_SafeEx(OSAK_RelTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg,
                             void **ppUserData)
{
    // The user data has nowhere to go: refuse rather than write through null.
    if (ppUserData == nullptr) {
        return tmr_Fail(22);
    }
    return petimer_stop_reltimer_safeEx(hTimer, pfnDone, pArg, ppUserData);
}

int petimer_free_reltimer(OSAK_RelTimerHandle hTimer)
{
    int iRet;
    {
        TmrLock lock(s_idxLock);
        uintptr_t *pSlot = nullptr;
        TmrRelNode *pstNode = NodeOfHandle(hTimer, &pSlot);
        iRet = pstNode == nullptr ? 22 : ReleaseLocked(pstNode, pSlot);
    }
    return iRet == 0 ? 0 : tmr_Fail(iRet);
}

int OSAK_FreeRelTimer(OSAK_RelTimerHandle hTimer)
{
    return petimer_free_reltimer(hTimer);
}

int petimer_start_reltimer_simple(uint32_t ulMs, OSAK_TimerFun pfnCallback, void *pUserData)
{
    OSAK_RelTimerHandle hTimer =
        CreateTimer(pfnCallback, OSAK_RELTM_ONESHOT_FREE, kLineUnset, nullptr);
    if (hTimer == nullptr) {
        // A stop that began meanwhile is reported as such, like one seen before.
        return petimer_isQuiting() == 1 ? -1 : tmr_Fail(12);
    }
    __atomic_fetch_add(&g_reltmNum, 1, __ATOMIC_RELAXED);
    int iRet = petimer_start_reltimer(hTimer, ulMs, pUserData);
    if (iRet != 0) {
        // Never started, it would never free itself: give the slot back now.
        (void)petimer_free_reltimer(hTimer);
        return tmr_Fail(iRet);
    }
    return 0;
}

int OSAK_StartRelTimer_Simple(uint32_t ulMs, OSAK_TimerFun pfnCallback, void *pUserData)
{
    if (petimer_isQuiting() == 1) {
        return -1;
    }
    int iRet = petimer_start(nullptr, nullptr);
    if (iRet != 0) {
        return iRet;
    }
    return petimer_start_reltimer_simple(ulMs, pfnCallback, pUserData);
}

// ---- Service set-up and teardown -----------------------------------------------------------

int reltmr_post_tasklet(void)
{
    // Runs only between wheel turns: a deferred call changes the wheel.
    if (!s_bTaskletsReady || s_bTurning) {
        return 0;
    }
    return tsklet_invokeall(&s_stTasklets);
}

int reltmr_idxLock(void)
{
    return pthread_mutex_lock(&s_idxLock);
}

int reltmr_idxUnLock(void)
{
    return pthread_mutex_unlock(&s_idxLock);
}

int init_RelIndex(void)
{
    TmrLock lock(s_idxLock);
    DropTable();
    uint32_t ulCount = tmr_Load(ulMaxReltmNum);
    uintptr_t *pTable = tmr_SlotTableNew(ulCount, g_pRelHead, g_pRelTail);
    if (pTable == nullptr) {
        return tmr_Fail(12);
    }
    g_szRelTimer = pTable;
    s_ulSlots = ulCount;
    return 0;
}

int init_reltm(void)
{
    int iRet = petimer_register_tickhook(RelHook, 1);
    if (iRet != 0) {
        return iRet;
    }
    if (tsklet_init(&s_stTasklets) != 0) {
        petimer_deregister_tickhook(RelHook);
        return 1;
    }
    iRet = init_RelIndex();
    if (iRet == 0 && tmr_WheelInit(&s_stWheel) != 0) {
        TmrLock lock(s_idxLock);
        DropTable();
        iRet = tmr_Fail(12);
    }
    if (iRet != 0) {
        tsklet_delinit(&s_stTasklets);
        petimer_deregister_tickhook(RelHook);
        return iRet;
    }
    s_bTaskletsReady = true;
    return 0;
}

int delinit_reltm(void)
{
    if (s_bTaskletsReady) {
        s_bTaskletsReady = false;
        tsklet_delinit(&s_stTasklets);
    }
    tmr_WheelDrain(&s_stWheel, TakeDown);
    {
        TmrLock lock(s_idxLock);
        for (uint32_t i = 0; i < s_ulSlots; ++i) {
            if (tmr_SlotIsLive(g_szRelTimer, s_ulSlots, g_szRelTimer[i])) {
                TMR_FREE(reinterpret_cast<TmrRelNode *>(g_szRelTimer[i]));
                __atomic_fetch_sub(&g_reltmNum, 1, __ATOMIC_RELAXED);
            }
            g_szRelTimer[i] = 0;
        }
        DropTable();
    }
    tmr_WheelRelease(&s_stWheel);
    petimer_deregister_tickhook(RelHook);
    return 0;
}
