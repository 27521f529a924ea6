/* The process-wide strategy state and its one callback. */

#include "SvcStrategyInternal.h"

uint32_t g_bSvcStrategyInit = 0;
tagSVCSTRATEGY_STATE g_stSvcStrategyState = {};

void SvcStrategyRaiseCallBack(uint32_t ulCbType, uint32_t ulParam, void *pvData)
{
    STRATEGY_PFN_CALLBACK pfnCallBack = g_stSvcStrategyState.pfnCallBack;
    if (pfnCallBack == nullptr) {
        return;
    }
    /* The message lives on this stack for the call only. */
    tagSTRATEGY_CB_MSG_INFO stMsg = {0, ulParam, pvData};
    pfnCallBack(g_stSvcStrategyState.pObj, ulCbType, &stMsg);
}

void SvcStrategyForgetCall(void)
{
    g_stSvcStrategyState.ulRemoteTmmbr = 0;
    g_stSvcStrategyState.ulVideoTmmbr = 0;
    g_stSvcStrategyState.stChoicedResolutionTable = tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE();
    g_stSvcStrategyState.stWatchReqTable = tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE();
    g_stSvcStrategyState.stWatchWndTable = tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE();
}

uint32_t SvcStrategy_RegisterCallBack(void *pObj, STRATEGY_PFN_CALLBACK pfnCallBack)
{
    if (g_bSvcStrategyInit == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_bSvcStrategyInit is false");
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "pObj:%u, pfnCallBack:%u", SvcStrategyLogAddr(pObj),
                     SvcStrategyLogAddr(pfnCallBack));
    if (pfnCallBack == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pfnCallBack is null");
        return 1;
    }
    g_stSvcStrategyState.pObj = pObj;
    g_stSvcStrategyState.pfnCallBack = pfnCallBack;
    return 0;
}

uint32_t SvcStrategyInit(void)
{
    if (g_bSvcStrategyInit == 1) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "already inited ");
        return 1;
    }
    if (CpuAdapterStrategyStartCpuDetct() != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "CpuAdapterStrategyStartCpuDetct fail");
        return 1;
    }
    if (CpuAdapterStrategyRegisterCallBack(nullptr, SvcStrategyUpdataMaxUpStreamByCpuAdapterCb) !=
        0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "CpuAdapterStrategyRegisterCallBack fail !");
        return 1;
    }
    /* The state is zero at load and after every end; it is not cleared here. */
    g_bSvcStrategyInit = 1;
    MEDIASERVICE_LOG(E_LOG_INFO, "SvcStrategyInit OK");
    return 0;
}

uint32_t SvcStrategyUnInit(void)
{
    g_bSvcStrategyInit = 0;
    if (CpuAdapterStrategyStopCpuDect() != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "CpuAdapterStrategyStopCpuDect fail");
        return 1;
    }
    /* The parameters, the tables and the CPU adapter's settings outlive the state, but for the
     * video item's: the processor ladder goes with the state, and so does the item's record of
     * having built it (its switch and levels), so that the next state's first watch requests
     * build a ladder again and the host's processor steps move the next call's layers too. */
    g_stSvcStrategyState = tagSVCSTRATEGY_STATE();
    const tagCupAdapterParams stNoLadder = {};
    (void)CpuAdapterStrategySetAdapterParams(CPUADAPTER_ITEM_VIDEO, &stNoLadder);
    MEDIASERVICE_LOG(E_LOG_INFO, "SvcStrategyInit-Uninit OK");
    return 0;
}
