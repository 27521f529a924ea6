// Absolute (calendar) timers: a callback when local wall-clock time matches a pattern of
// second, minute, hour, day of month, month and year, each a value or -1 for "any". They share
// the timer thread, the handle-slot design and the deferred-call rule of the relative timers,
// but live in one unsorted list that is examined once a second (every 100 ticks) against every
// second since the last examination, catching up at most 60 seconds.

#include "tmr_clock.h"
#include "tmr_internal.h"
#include "tmr_list.h"

NUV_OSAK_API uintptr_t *g_szAbsTimer = nullptr;
NUV_OSAK_API int32_t g_abstmNum = 0;

// Free list of the slot table, under the index lock.
uintptr_t *g_pAbsHead = nullptr;
uintptr_t *g_pAbsTail = nullptr;

namespace {

constexpr uint64_t kMaxCatchUpSec = 60;
constexpr int64_t kHookPeriodTicks = 100;

struct AbsLink {
    AbsLink *pstNext;
    AbsLink *pstPrev;
};

// Outside the list its links point at itself.
struct AbsNode {
    AbsLink stLink;
    OSAK_TimerFun pfnCallback;
    int32_t lMode;        // bit 1: freed after firing; else bit 0: leaves the list
    struct tm stPattern;  // month 0..11, years since 1900, -1 for any
    void *pUserData;      // read by API threads (SafeEx): use tmr_Load/tmr_Store
    int32_t lSlot;
};

struct StartReq {
    AbsNode *pstNode;
    struct tm stPattern;
    void *pUserData;
};

struct StopReq {
    AbsNode *pstNode;
    OSAK_TimerDoneFun pfnDone;
    void *pArg;
};

// Process-lifetime index lock over the slot table, its free list and its size.
pthread_mutex_t s_idxLock = PTHREAD_MUTEX_INITIALIZER;
uint32_t s_ulSlots = 0;

// Timer thread only (and set-up and teardown).
AbsLink s_stList = {&s_stList, &s_stList};  // started timers, newest first
OSAK_S_TaskletList s_stTasklets;
bool s_bTaskletsReady = false;
uint64_t s_ullLast = UINT64_MAX;  // last examined second

AbsNode *NodeOf(AbsLink *pstLink)
{
    return reinterpret_cast<AbsNode *>(pstLink);
}

// Under the index lock: the node a handle names, or null (see tmr_NodeOfHandle).
AbsNode *NodeOfHandle(OSAK_AbsTimerHandle hTimer, uintptr_t **ppSlot)
{
    return tmr_NodeOfHandle<AbsNode>(g_szAbsTimer, s_ulSlots, hTimer, ppSlot);
}

// Under the index lock: whether the node still owns its slot.
bool OwnsSlot(const AbsNode *pstNode)
{
    return tmr_OwnsSlot(g_szAbsTimer, s_ulSlots, pstNode->lSlot, pstNode);
}

void DoStart(void *pArg)
{
    StartReq *pstReq = static_cast<StartReq *>(pArg);
    AbsNode *pstNode = pstReq->pstNode;
    pstNode->stPattern = pstReq->stPattern;
    tmr_Store(pstNode->pUserData, pstReq->pUserData);
    if (tmr_ListEmpty(&pstNode->stLink)) {
        tmr_ListInsertBefore(&pstNode->stLink, s_stList.pstNext);  // newest first
    }
    TMR_FREE(pstReq);
}

void DoStop(void *pArg)
{
    StopReq *pstReq = static_cast<StopReq *>(pArg);
    tmr_ListRemove(&pstReq->pstNode->stLink);
    if (pstReq->pfnDone != nullptr) {
        pstReq->pfnDone(pstReq->pArg);
    }
    TMR_FREE(pstReq);
}

void DoFree(void *pArg)
{
    AbsNode *pstNode = static_cast<AbsNode *>(pArg);
    tmr_ListRemove(&pstNode->stLink);
    TMR_FREE(pstNode);
    __atomic_fetch_sub(&g_abstmNum, 1, __ATOMIC_RELAXED);
}

// Under the index lock: posts the release of the node, then frees its slot.
int ReleaseLocked(AbsNode *pstNode, uintptr_t *pSlot)
{
    int iRet = tsklet_invokelater(&s_stTasklets, DoFree, pstNode);
    if (iRet == 0) {
        tmr_SlotRelease(pSlot, g_pAbsHead, g_pAbsTail);
    }
    return iRet;
}

// Posts a request to the timer thread for the timer a handle names (see tmr_PostRequest).
template <typename Req, typename Fill>
int PostRequest(OSAK_AbsTimerHandle hTimer, OSAK_TaskletFun pfnApply, Fill fill)
{
    return tmr_PostRequest<Req>(
        s_idxLock, &s_stTasklets, [hTimer] { return NodeOfHandle(hTimer, nullptr); }, pfnApply,
        fill);
}

bool FieldMatches(int iPattern, int iValue)
{
    return iPattern == -1 || iPattern == iValue;
}

bool Matches(const struct tm &rstPattern, const struct tm &rstTime)
{
    return FieldMatches(rstPattern.tm_sec, rstTime.tm_sec) &&
           FieldMatches(rstPattern.tm_min, rstTime.tm_min) &&
           FieldMatches(rstPattern.tm_hour, rstTime.tm_hour) &&
           FieldMatches(rstPattern.tm_mday, rstTime.tm_mday) &&
           FieldMatches(rstPattern.tm_mon, rstTime.tm_mon) &&
           FieldMatches(rstPattern.tm_year, rstTime.tm_year);
}

// Fires a matched node. Returns false when the node must not be examined again in this pass
// (fired once as a one-shot, or freed meanwhile).
bool Fire(AbsNode *pstNode)
{
    {
        TmrLock lock(s_idxLock);
        if (petimer_isQuiting() == 1 || !OwnsSlot(pstNode)) {
            return false;
        }
    }
    pstNode->pfnCallback(tmr_Load(pstNode->pUserData));
    if ((pstNode->lMode & 2) != 0) {
        TmrLock lock(s_idxLock);
        if (petimer_isQuiting() != 1 && OwnsSlot(pstNode)) {
            (void)ReleaseLocked(pstNode, &g_szAbsTimer[pstNode->lSlot]);
        }
        return false;
    }
    if ((pstNode->lMode & 1) != 0) {
        tmr_ListRemove(&pstNode->stLink);
        return false;
    }
    return true;
}

// Tick hook, period 100.
void AbsHook(int64_t)
{
    abstmr_post_tasklet();
    uint64_t ullNow = tmr_WallSec();
    // More than a minute behind (a stall, a forward step, the first call) or a backward step:
    // examine only the current second.
    if (ullNow - s_ullLast > kMaxCatchUpSec) {
        s_ullLast = ullNow - 1;
    }
    struct tm astSeconds[kMaxCatchUpSec];
    uint32_t ulSeconds = 0;
    for (uint64_t ullSec = s_ullLast + 1; ullSec <= ullNow; ++ullSec) {
        time_t tSec = static_cast<time_t>(ullSec);
        if (OSAK_LocalTime_S(&astSeconds[ulSeconds], &tSec) == 0) {
            ++ulSeconds;
        }
    }
    for (AbsLink *pstAt = s_stList.pstNext; pstAt != &s_stList;) {
        AbsLink *pstNext = pstAt->pstNext;
        AbsNode *pstNode = NodeOf(pstAt);
        for (uint32_t i = 0; i < ulSeconds; ++i) {
            if (Matches(pstNode->stPattern, astSeconds[i]) && !Fire(pstNode)) {
                break;
            }
        }
        pstAt = pstNext;
    }
    s_ullLast = ullNow;
}

void ReleaseTable(void)
{
    for (uint32_t i = 0; i < s_ulSlots; ++i) {
        g_szAbsTimer[i] = 0;
    }
    TMR_FREE(g_szAbsTimer);
    g_szAbsTimer = nullptr;
    s_ulSlots = 0;
    g_pAbsHead = nullptr;
    g_pAbsTail = nullptr;
}

}  // namespace

// ---- Read-outs for the library's own tests -- ------------------------------------------------

// The stored pattern of a live timer. Call only after the start was applied.
bool abstmr_PatternOf(OSAK_AbsTimerHandle hTimer, struct tm *pstOut)
{
    TmrLock lock(s_idxLock);
    AbsNode *pstNode = NodeOfHandle(hTimer, nullptr);
    if (pstNode == nullptr) {
        return false;
    }
    *pstOut = pstNode->stPattern;
    return true;
}

// ---- Locks ---------------------------------------------------------------------------------

int abstmr_indexLock(void)
{
    return pthread_mutex_lock(&s_idxLock);
}

int abstmr_indexUnLock(void)
{
    return pthread_mutex_unlock(&s_idxLock);
}

// ---- Creation ------------------------------------------------------------------------------

OSAK_AbsTimerHandle petimer_create_abstimer(OSAK_TimerFun pfnCallback, int32_t lMode)
{
    if (pfnCallback == nullptr) {
        tmr_Fail(22);
        return nullptr;
    }
    AbsNode *pstNode = static_cast<AbsNode *>(TMR_ALLOC(sizeof(AbsNode)));
    if (pstNode == nullptr) {
        tmr_Fail(12);
        return nullptr;
    }
    *pstNode = AbsNode{};
    tmr_ListInit(&pstNode->stLink);
    pstNode->pfnCallback = pfnCallback;
    pstNode->lMode = lMode;
    pstNode->lSlot = -1;
    TmrLock lock(s_idxLock);
    uintptr_t *pSlot = petimer_isQuiting() == 1 ? nullptr : tmr_SlotTake(g_pAbsHead, g_pAbsTail);
    if (pSlot == nullptr) {
        TMR_FREE(pstNode);
        return nullptr;
    }
    pstNode->lSlot = static_cast<int32_t>(pSlot - g_szAbsTimer);
    *pSlot = reinterpret_cast<uintptr_t>(pstNode);
    return pSlot;
}

OSAK_AbsTimerHandle OSAK_CreateAbsTimerM(OSAK_TimerFun pfnCallback, int32_t lMode)
{
    if (petimer_isQuiting() == 1 || petimer_start(nullptr, nullptr) != 0 ||
        tmr_AtLimit(g_abstmNum, ulMaxAbstmNum)) {
        return nullptr;
    }
    OSAK_AbsTimerHandle hTimer = petimer_create_abstimer(pfnCallback, lMode);
    if (hTimer != nullptr) {
        __atomic_fetch_add(&g_abstmNum, 1, __ATOMIC_RELAXED);
    }
    return hTimer;
}

// ---- Start, stop, free ---------------------------------------------------------------------

int petimer_start_abstimer(OSAK_AbsTimerHandle hTimer, const struct tm *pstPattern, void *pUserData)
{
    if (pstPattern == nullptr) {
        return tmr_Fail(22);
    }
    return PostRequest<StartReq>(hTimer, DoStart, [&](AbsNode *pstNode, StartReq *pstReq) {
        pstReq->pstNode = pstNode;
        pstReq->stPattern = *pstPattern;
        pstReq->pUserData = pUserData;
    });
}

int OSAK_StartAbsTimer(OSAK_AbsTimerHandle hTimer, const struct tm *pstPattern, void *pUserData)
{
    if (ZUL_IsSysTimeValid(pstPattern) != 1) {
        return tmr_Fail(22);
    }
    // The caller counts months 1..12 and full years; the node keeps the broken-down form.
    struct tm stPattern = *pstPattern;
    if (stPattern.tm_year != -1) {
        stPattern.tm_year -= 1900;
    }
    if (stPattern.tm_mon != -1) {
        stPattern.tm_mon -= 1;
    }
    return petimer_start_abstimer(hTimer, &stPattern, pUserData);
}

int petimer_stop_abstimer_safeEx(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg,
                                 void **ppUserData)
{
    if (ppUserData == nullptr) {
        return tmr_Fail(22);
    }
    return PostRequest<StopReq>(hTimer, DoStop, [&](AbsNode *pstNode, StopReq *pstReq) {
        *ppUserData = tmr_Load(pstNode->pUserData);
        *pstReq = {pstNode, pfnDone, pArg};
    });
}

int petimer_stop_abstimer_safe(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg)
{
    void *pIgnored = nullptr;
    return petimer_stop_abstimer_safeEx(hTimer, pfnDone, pArg, &pIgnored);
}

int OSAK_StopAbsTimer_Safe(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg)
{
    return petimer_stop_abstimer_safe(hTimer, pfnDone, pArg);
}

int OSAK_StopAbsTimer_SafeEx(OSAK_AbsTimerHandle hTimer, OSAK_TimerDoneFun pfnDone, void *pArg,
                             void **ppUserData)
{
    return petimer_stop_abstimer_safeEx(hTimer, pfnDone, pArg, ppUserData);
}

int petimer_free_abstimer(OSAK_AbsTimerHandle hTimer, void *)
{
    int iRet;
    {
        TmrLock lock(s_idxLock);
        uintptr_t *pSlot = nullptr;
        AbsNode *pstNode = NodeOfHandle(hTimer, &pSlot);
        iRet = pstNode == nullptr ? 22 : ReleaseLocked(pstNode, pSlot);
    }
    return iRet == 0 ? 0 : tmr_Fail(iRet);
}

int OSAK_FreeAbsTimer(OSAK_AbsTimerHandle hTimer, void *pUnused)
{
    return petimer_free_abstimer(hTimer, pUnused);
}

int petimer_relAbsIndex(uintptr_t *pSlot)
{
    TmrLock lock(s_idxLock);
    if (tmr_SlotOfHandle(g_szAbsTimer, s_ulSlots, pSlot) == nullptr) {
        return tmr_Fail(22);
    }
    tmr_SlotRelease(pSlot, g_pAbsHead, g_pAbsTail);
    return 0;
}

// ---- Service set-up and teardown -----------------------------------------------------------

int abstmr_post_tasklet(void)
{
    if (!s_bTaskletsReady) {
        return 0;
    }
    return tsklet_invokeall(&s_stTasklets);
}

int init_AbsIndex(void)
{
    TmrLock lock(s_idxLock);
    ReleaseTable();
    uint32_t ulCount = tmr_Load(ulMaxAbstmNum);
    uintptr_t *pTable = tmr_SlotTableNew(ulCount, g_pAbsHead, g_pAbsTail);
    if (pTable == nullptr) {
        return tmr_Fail(12);
    }
    g_szAbsTimer = pTable;
    s_ulSlots = ulCount;
    return 0;
}

int init_abstm(void)
{
    tmr_ListInit(&s_stList);
    s_ullLast = UINT64_MAX;
    if (tsklet_init(&s_stTasklets) != 0) {
        return 1;
    }
    int iRet = init_AbsIndex();
    if (iRet == 0) {
        iRet = petimer_register_tickhook(AbsHook, kHookPeriodTicks);
    }
    if (iRet != 0) {
        delinit_AbsIndex();
        tsklet_delinit(&s_stTasklets);
        return iRet;
    }
    s_bTaskletsReady = true;
    return 0;
}

int delinit_AbsIndex(void)
{
    TmrLock lock(s_idxLock);
    ReleaseTable();
    return 0;
}

int delinit_abstm(void)
{
    if (s_bTaskletsReady) {
        s_bTaskletsReady = false;
        tsklet_delinit(&s_stTasklets);
    }
    {
        TmrLock lock(s_idxLock);
        while (!tmr_ListEmpty(&s_stList)) {
            AbsNode *pstNode = NodeOf(s_stList.pstNext);
            tmr_ListRemove(&pstNode->stLink);
            if (OwnsSlot(pstNode)) {
                g_szAbsTimer[pstNode->lSlot] = 0;
            }
            TMR_FREE(pstNode);
            __atomic_fetch_sub(&g_abstmNum, 1, __ATOMIC_RELAXED);
        }
        for (uint32_t i = 0; i < s_ulSlots; ++i) {
            if (tmr_SlotIsLive(g_szAbsTimer, s_ulSlots, g_szAbsTimer[i])) {
                TMR_FREE(reinterpret_cast<AbsNode *>(g_szAbsTimer[i]));
                __atomic_fetch_sub(&g_abstmNum, 1, __ATOMIC_RELAXED);
                g_szAbsTimer[i] = 0;
            }
        }
        ReleaseTable();
    }
    petimer_deregister_tickhook(AbsHook);
    return 0;
}
