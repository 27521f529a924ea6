/* The down-stream windows: the host's render assignments are handed on (callback 6), the
 * windows that show a stream are kept, and the receive bandwidth is split again when the
 * streams shown or the layout (one large window among small ones, or all of one width)
 * change. The screen-share status only switches the share item's CPU adaptation on. */

#include "SvcStrategyInternal.h"
#include "osak_mem.h"

namespace {

void SvcStrategyLogWnds(const tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE &stWnds)
{
    for (uint32_t i = 0; i < SvcStrategyWndCount(stWnds); ++i) {
        const tagSTRATEGY_DOWN_STREAM_WND &w = stWnds.astWnd[i];
        MEDIASERVICE_LOG(E_LOG_INFO, "index(%u), ssrc(%u), width(%u), height(%u) bsharpness(%u)", i,
                         w.ulSsrc, w.ulWidth, w.ulHeight, w.bSharpness);
    }
}

void SvcStrategySetCpuAapterShareParams()
{
    const tagCupAdapterParams stShare = {1, 3, 2, 1};
    uint32_t ulRet = CpuAdapterStrategySetAdapterParams(CPUADAPTER_ITEM_SHARE, &stShare);
    if (ulRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]CallCpuAdapterSetSendParams err,IRet:%u", ulRet);
    }
}

}  // namespace

uint32_t SvcStrategyIsBigWatchMode(const tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE *pstWnds)
{
    if (pstWnds == nullptr) {
        return 0;
    }
    const uint32_t ulNum = SvcStrategyWndCount(*pstWnds);
    for (uint32_t i = 1; i < ulNum; ++i) {
        if (pstWnds->astWnd[i].ulWidth != pstWnds->astWnd[0].ulWidth) {
            return 1;
        }
    }
    return 0;
}

uint32_t SvcStrategyIsChosingSsrcChanged(const tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE *pstOld,
                                         const tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE *pstNew)
{
    if (pstOld == nullptr || pstNew == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params error!");
        return 0;
    }
    const uint32_t ulOld = SvcStrategyWndCount(*pstOld);
    const uint32_t ulNew = SvcStrategyWndCount(*pstNew);
    if (ulOld != ulNew) {
        return 1;
    }
    for (uint32_t i = 0; i < ulNew; ++i) {
        bool bFound = false;
        for (uint32_t j = 0; j < ulOld && !bFound; ++j) {
            bFound = pstOld->astWnd[j].ulSsrc == pstNew->astWnd[i].ulSsrc;
        }
        if (!bFound) {
            return 1;
        }
    }
    return 0;
}

uint32_t SvcStrategyUpdataSvcVideoWnd(const tagSTRATEGY_DOWN_STREAM_WND *pstSvcVideownd,
                                      uint32_t ulNum)
{
    if (pstSvcVideownd == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcVideownd is null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE &stStored = g_stSvcStrategyState.stWatchWndTable;
    MEDIASERVICE_LOG(E_LOG_INFO, "before oper:watch wnd count is %u,", stStored.ulNum);
    SvcStrategyLogWnds(stStored);

    /* Only windows that show a stream, in the order given. */
    tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE stNew = {};
    for (uint32_t i = 0; i < ulNum && i < STRATEGY_MAX_WND_NUM; ++i) {
        if (pstSvcVideownd[i].ulSsrc != 0) {
            stNew.astWnd[stNew.ulNum++] = pstSvcVideownd[i];
        }
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "after oper:watch wnd count is %u,", stNew.ulNum);
    SvcStrategyLogWnds(stNew);

    const bool bChanged = SvcStrategyIsChosingSsrcChanged(&stStored, &stNew) != 0 ||
                          SvcStrategyIsBigWatchMode(&stStored) != SvcStrategyIsBigWatchMode(&stNew);
    stStored = stNew;
    if (bChanged) {
        uint32_t ulBandWidth = g_stSvcStrategyState.ulVideoTmmbr;
        SvcStrategyDistributeVideoTmmbr(ulBandWidth != 0 ? ulBandWidth : stParams.ulBandWidth);
    }
    return 0;
}

uint32_t SvcStrategySetAllSvcDownStream(const tagSTRATEGY_DOWN_STREAM_WND *pstWnd, uint32_t ulNum)
{
    if (g_bSvcStrategyInit == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_bSvcStrategyInit is false");
        return 1;
    }
    if (pstWnd == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "param is null!");
        return 1;
    }
    if (ulNum > STRATEGY_MAX_WND_NUM) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "window count over flow!");
        return 1;
    }
    tagMEDIA_S_SVC_WIN_INFO *pstWinInfo =
        ulNum == 0 ? nullptr
                   : static_cast<tagMEDIA_S_SVC_WIN_INFO *>(OSAK_MemMallocS(
                         ulNum * sizeof(tagMEDIA_S_SVC_WIN_INFO), 0, __LINE__, __FILE__));
    if (pstWinInfo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "mem malloc failed!");
        return 1;
    }
    for (uint32_t i = 0; i < ulNum; ++i) {
        const tagSTRATEGY_DOWN_STREAM_WND &w = pstWnd[i];
        pstWinInfo[i] = {w.ulSsrc, w.ulRender, w.ulWidth, w.ulHeight, w.bSharpness, 0};
        MEDIASERVICE_LOG(E_LOG_INFO, "render:%u, ssrc:%u, w:%u, h:%u",
                         SvcStrategyLogAddr(w.ulRender), w.ulSsrc, w.ulWidth, w.ulHeight);
    }
    SvcStrategyRaiseCallBack(STRATEGY_CB_UPDATE_DOWN_STREAM, ulNum, pstWinInfo);
    SvcStrategyUpdataSvcVideoWnd(pstWnd, ulNum);
    OSAK_MemFreeD(pstWinInfo, __LINE__, __FILE__);
    return 0;
}

uint32_t SvcStrategyUpdateShareStatus(void *pShareStatus)
{
    (void)pShareStatus;
    SvcStrategySetCpuAapterShareParams();
    return 0;
}
