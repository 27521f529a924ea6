/* The Strategy facade: each operation forwards to the process-wide strategy under its one
 * lock, gated by the strategy type (always 0, SVC). The first facade starts the strategy and
 * the last one ends it; a callback registered through a facade goes with it, and so does the
 * call it carries (StrategyCall.h). */

#include <deque>
#include <mutex>
#include <utility>

#include "StrategyCall.h"
#include "StrategyUnlocked.h"
#include "SvcStrategyInternal.h"
#include "strategy.h"

namespace {

/* Built on first use, so facades built by other libraries' static objects find it. */
std::recursive_mutex &SvcStrategyMutex()
{
    static std::recursive_mutex s_mutex;
    return s_mutex;
}

/* This thread's holds of the lock, and the work waiting for the last of them to end. */
thread_local uint32_t t_ulHolds = 0;
thread_local std::deque<std::function<void()>> t_afterHolds;

/* Guarded by the strategy's lock (SvcStrategyLock). */
struct SvcFacades {
    uint32_t ulCount;            /* facades alive */
    const Strategy *pRegistrant; /* the facade the callback was registered through */
    void *pObj;                  /* and what it registered */
    STRATEGY_PFN_CALLBACK pfnCallBack;
    const Strategy *pCall; /* the facade whose call the state carries; null when none */
};
SvcFacades s_stFacades = {0, nullptr, nullptr, nullptr, nullptr};

using SvcLock = SvcStrategyLock;

void SvcFacadeStart()
{
    SvcLock stLock;
    ++s_stFacades.ulCount;
    /* Only the first facade starts it; the others are told "already inited ". */
    SvcStrategyInit();
}

/* What the facade hands in concerns its own call: another facade's call still in the state is
 * forgotten first. */
void SvcTakeCall(const Strategy *pFacade)
{
    if (s_stFacades.pCall != nullptr && s_stFacades.pCall != pFacade) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[svccall]another call's adaptation state forgotten");
        SvcStrategyForgetCall();
    }
    s_stFacades.pCall = pFacade;
}

}  // namespace

void StrategyEndCall(const Strategy *pFacade)
{
    SvcLock stLock;
    if (pFacade == nullptr || s_stFacades.pCall != pFacade) {
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "[svccall]the ended call's adaptation state forgotten");
    SvcStrategyForgetCall();
    s_stFacades.pCall = nullptr;
}

SvcStrategyLock::SvcStrategyLock()
{
    SvcStrategyMutex().lock();
    ++t_ulHolds;
}

SvcStrategyLock::~SvcStrategyLock()
{
    --t_ulHolds;
    SvcStrategyMutex().unlock();
    if (t_ulHolds != 0) {
        return;
    }
    /* Work that takes the lock again runs what it hands in at its own end. */
    while (!t_afterHolds.empty()) {
        std::function<void()> pfnWork = std::move(t_afterHolds.front());
        t_afterHolds.pop_front();
        pfnWork();
    }
}

void StrategyRunUnlocked(std::function<void()> pfnWork)
{
    if (t_ulHolds == 0) {
        pfnWork();
        return;
    }
    t_afterHolds.push_back(std::move(pfnWork));
}

Strategy::Strategy()
{
    SvcFacadeStart();
}

Strategy::Strategy(const Strategy &)
{
    SvcFacadeStart();
}

Strategy::~Strategy()
{
    SvcLock stLock;
    if (s_stFacades.pRegistrant == this) {
        /* Its owner goes with it: no callback may reach that owner any more. A callback
         * registered since through the plain function belongs to somebody else and stays. */
        if (g_stSvcStrategyState.pObj == s_stFacades.pObj &&
            g_stSvcStrategyState.pfnCallBack == s_stFacades.pfnCallBack) {
            g_stSvcStrategyState.pObj = nullptr;
            g_stSvcStrategyState.pfnCallBack = nullptr;
        }
        s_stFacades.pRegistrant = nullptr;
    }
    StrategyEndCall(this);
    if (s_stFacades.ulCount > 0 && --s_stFacades.ulCount == 0) {
        SvcStrategyUnInit();
        s_stFacades.pRegistrant = nullptr;
    }
}

uint32_t Strategy::StrategySetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstStrategyParams)
{
    SvcLock stLock;
    if (pstStrategyParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStrategyParams is null");
        return 1;
    }
    return StrategyParamsSetParams(pstStrategyParams);
}

uint32_t Strategy::StrategyGetParams(tagSTRATEGY_GET_CONFIG_PARAMS *pstStrategyParams)
{
    SvcLock stLock;
    switch (SvcStrategyExportResolutionTable(pstStrategyParams)) {
    case SVC_EXPORT_OK:
        return 0;
    case SVC_EXPORT_NULL:
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStrategyParams is false");
        return 1;
    case SVC_EXPORT_NO_PARAMS:
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams fail");
        return 1;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "get tbl err");
        return 1;
    }
}

uint32_t Strategy::StrategyGetStragyType()
{
    SvcLock stLock;
    tagSTRATEGY_SET_CONFIG_PARAMS stParams = {};
    if (StrategyParamsGetParams(&stParams) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "get strategy params fail");
        return 1;
    }
    /* The store keeps no type, so this is always 0. */
    return stParams.enStrategyType;
}

uint32_t Strategy::StrategySetAllUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable)
{
    SvcLock stLock;
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcReqTable is null");
        return 1;
    }
    if (StrategyGetStragyType() != 0) {
        return 0;
    }
    SvcTakeCall(this);
    return SvcStrategySetAllSvcUpStream(pstSvcReqTable);
}

uint32_t Strategy::StrategySetAllDownStream(tagSTRATEGY_DOWND_STREAM_WND_TBL *pstSvcDownStream)
{
    SvcLock stLock;
    if (pstSvcDownStream == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcDownStream is null");
        return 1;
    }
    if (StrategyGetStragyType() != 0) {
        return 0;
    }
    SvcTakeCall(this);
    return SvcStrategySetAllSvcDownStream(pstSvcDownStream->astWnd, pstSvcDownStream->ulNum);
}

uint32_t Strategy::StrategySetAllUpStreamBitrate(uint32_t ulBitrate)
{
    SvcLock stLock;
    uint32_t enType = StrategyGetStragyType();
    if (enType != 0) {
        return enType;
    }
    SvcTakeCall(this);
    return SvcStrategyRecvRemoteTmmbrProcess(ulBitrate);
}

uint32_t Strategy::StrategySetAllDownStreamBitrate(uint32_t ulBitrate)
{
    SvcLock stLock;
    uint32_t enType = StrategyGetStragyType();
    if (enType != 0) {
        return enType;
    }
    SvcTakeCall(this);
    return SvcStrategyDistributeVideoTmmbr(ulBitrate);
}

uint32_t Strategy::Strategy_RegisterCallBack(void *pObj, STRATEGY_PFN_CALLBACK pfnCallBack)
{
    SvcLock stLock;
    MEDIASERVICE_LOG(E_LOG_INFO, "pfnCallBack:%u", SvcStrategyLogAddr(pfnCallBack));
    if (pfnCallBack == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pfnCallBack is null");
        return 1;
    }
    if (StrategyGetStragyType() != 0) {
        return 0;
    }
    uint32_t ulRet = SvcStrategy_RegisterCallBack(pObj, pfnCallBack);
    if (ulRet == 0) {
        s_stFacades.pRegistrant = this;
        s_stFacades.pObj = pObj;
        s_stFacades.pfnCallBack = pfnCallBack;
    }
    return ulRet;
}

uint32_t Strategy::StrategyUpdateShareStatus(void *pShareStatus)
{
    SvcLock stLock;
    if (StrategyGetStragyType() != 0) {
        return 0;
    }
    return SvcStrategyUpdateShareStatus(pShareStatus);
}
