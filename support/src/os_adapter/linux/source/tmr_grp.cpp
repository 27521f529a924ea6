// Timer groups: an array of periodic relative timers sharing one callback, which receives the
// member's index and value. The group is not locked: one owner drives it.

#include "tmr_internal.h"

#include <stddef.h>

// Field order and sizes as the group's users lay them out; pointers widen on 64-bit.
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(OSAK_S_RelTimerGrp) == 16, "timer group record");
static_assert(sizeof(OSAK_S_RelTimerGrpMember) == 28, "timer group member record");
#else
static_assert(sizeof(OSAK_S_RelTimerGrp) == 24, "timer group record");
static_assert(offsetof(OSAK_S_RelTimerGrpMember, pfnCallback) == 16, "member callback");
static_assert(sizeof(OSAK_S_RelTimerGrpMember) == 40, "timer group member record");
#endif

namespace {

enum : uint32_t {
    kGrpInitNullOut = 0x20160032,
    kGrpInitTooMany = 0x20160034,
    kGrpInitNoMemory = 0x20160036,
    kGrpInitNullCallback = 0x20160037,
    kGrpStartBadGroup = 0x20160039,
    kGrpStartBadIndex = 0x2016003B,
    kGrpStartBadMode = 0x2016003C,
    kGrpStartFailed = 0x2016003D,
    kGrpStopNullGroup = 0x20160040,
    kGrpStopInvalid = 0x20160041,
    kGrpStopBadIndex = 0x20160042,
    kGrpStopFailed = 0x20160043,
    kGrpStopNotRunning = 0x20160044,
    kGrpFreeNullGroup = 0x20160046,
    kGrpFreeInvalid = 0x20160047,
    kGrpFreeFailed = 0x20160048,
};

}  // namespace

void OSAK_TimeoutFuncOfGrp(void *pMember)
{
    OSAK_S_RelTimerGrpMember *pstMember = static_cast<OSAK_S_RelTimerGrpMember *>(pMember);
    if (pstMember != nullptr && pstMember->pfnCallback != nullptr) {
        pstMember->pfnCallback(pstMember->ulIndex, pstMember->ulValue);
    }
}

uint32_t OSAK_InitReltimerGrp(OSAK_S_RelTimerGrp **ppstGrp, uint32_t ulCount,
                              OSAK_GrpTimerFun pfnCallback)
{
    if (ppstGrp == nullptr) {
        return kGrpInitNullOut;
    }
    if (pfnCallback == nullptr) {
        return kGrpInitNullCallback;
    }
    if (ulCount > tmr_Load(ulMaxReltmNum)) {
        return kGrpInitTooMany;
    }
    uint64_t ullBytes = static_cast<uint64_t>(sizeof(OSAK_S_RelTimerGrpMember)) * ulCount;
    if (ulCount == 0 || ullBytes > UINT32_MAX) {
        return kGrpInitNoMemory;
    }
    OSAK_S_RelTimerGrp *pstGrp =
        static_cast<OSAK_S_RelTimerGrp *>(TMR_ALLOC(sizeof(OSAK_S_RelTimerGrp)));
    OSAK_S_RelTimerGrpMember *pstMembers =
        static_cast<OSAK_S_RelTimerGrpMember *>(TMR_ALLOC(static_cast<uint32_t>(ullBytes)));
    if (pstGrp == nullptr || pstMembers == nullptr) {
        TMR_FREE(pstGrp);
        TMR_FREE(pstMembers);
        return kGrpInitNoMemory;
    }
    for (uint32_t i = 0; i < ulCount; ++i) {
        pstMembers[i] = OSAK_S_RelTimerGrpMember{};
        pstMembers[i].pfnCallback = pfnCallback;
    }
    pstGrp->ulCount = ulCount;
    pstGrp->ulValid = 1;
    pstGrp->pfnCallback = pfnCallback;
    pstGrp->pstMembers = pstMembers;
    *ppstGrp = pstGrp;
    return 0;
}

uint32_t OSAK_StartRelTimerofGrp(OSAK_S_RelTimerGrp *pstGrp, uint32_t ulIndex, int32_t lMs,
                                 uint32_t ulValue, uint8_t ucMode)
{
    if (pstGrp == nullptr || pstGrp->ulValid != 1) {
        return kGrpStartBadGroup;
    }
    if (ulIndex >= pstGrp->ulCount) {
        return kGrpStartBadIndex;
    }
    if (ucMode > 1) {
        return kGrpStartBadMode;
    }
    OSAK_S_RelTimerGrpMember *pstMember = &pstGrp->pstMembers[ulIndex];
    if (pstMember->ulRunning != 0) {
        return 0;
    }
    pstMember->ulValue = ulValue;
    pstMember->ulMode = ucMode;
    pstMember->lDuration = lMs;
    pstMember->ulIndex = ulIndex;
    OSAK_RelTimerHandle hTimer =
        OSAK_CreateRelTimerM(OSAK_TimeoutFuncOfGrp, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    if (hTimer == nullptr) {
        return kGrpStartFailed;
    }
    if (OSAK_StartRelTimer(hTimer, static_cast<uint32_t>(lMs), pstMember) != 0) {
        // Keep no timer that never runs: each retry would otherwise leak one slot.
        (void)OSAK_FreeRelTimer(hTimer);
        return kGrpStartFailed;
    }
    pstMember->hTimer = hTimer;
    pstMember->ulRunning = 1;
    return 0;
}

uint32_t OSAK_StopRelTimerofGrp(OSAK_S_RelTimerGrp *pstGrp, uint32_t ulIndex)
{
    if (pstGrp == nullptr) {
        return kGrpStopNullGroup;
    }
    if (pstGrp->ulValid != 1) {
        return kGrpStopInvalid;
    }
    if (ulIndex >= pstGrp->ulCount) {
        return kGrpStopBadIndex;
    }
    OSAK_S_RelTimerGrpMember *pstMember = &pstGrp->pstMembers[ulIndex];
    if (pstMember->ulRunning == 0) {
        return kGrpStopNotRunning;
    }
    if (OSAK_StopRelTimer_Safe(pstMember->hTimer, nullptr, nullptr) != 0 ||
        OSAK_FreeRelTimer(pstMember->hTimer) != 0) {
        return kGrpStopFailed;
    }
    pstMember->hTimer = nullptr;
    pstMember->ulRunning = 0;
    return 0;
}

uint32_t OSAK_FreeRelTimerGrp(OSAK_S_RelTimerGrp *pstGrp)
{
    if (pstGrp == nullptr) {
        return kGrpFreeNullGroup;
    }
    if (pstGrp->ulValid != 1) {
        return kGrpFreeInvalid;
    }
    for (uint32_t i = 0; i < pstGrp->ulCount; ++i) {
        OSAK_S_RelTimerGrpMember *pstMember = &pstGrp->pstMembers[i];
        if (pstMember->hTimer == nullptr) {
            continue;
        }
        if (OSAK_FreeRelTimer(pstMember->hTimer) != 0) {
            return kGrpFreeFailed;
        }
        pstMember->hTimer = nullptr;
        pstMember->ulRunning = 0;
    }
    pstGrp->ulValid = 0;
    TMR_FREE(pstGrp->pstMembers);
    TMR_FREE(pstGrp);
    return 0;
}
