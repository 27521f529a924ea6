/* The receive split: the bandwidth available for receiving shared out over the remote streams
 * shown in the local windows, sent to their senders as TMMBR requests (callback 5).
 *
 * With one large window among smaller ones (big-watch mode) the large window is served first
 * up to its maximum, the others between their minimum and maximum; with windows of one width
 * the budget is cut into equal shares of at least 64 kbit/s. */

#include "SvcStrategyInternal.h"
#include "osak_mem.h"

namespace {

/* The smallest share a small stream is worth sending at. */
constexpr uint32_t kLittleStreamMin = 64;

/* Window sizes beyond 16 bits match no row, so such a window gets range 0-0. */
uint16_t SvcStrategyWndSide(uint32_t ulSide)
{
    return ulSide > 0xFFFFu ? 0 : static_cast<uint16_t>(ulSide);
}

void SvcStrategySplitBigWatch(uint32_t ulBudget, uint32_t ulNum, uint32_t ulBig,
                              tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    uint32_t ulMinSum = 0;
    uint32_t ulMaxSum = 0;
    for (uint32_t k = 0; k < ulNum; ++k) {
        if (k != ulBig) {
            ulMinSum += pstSet[k].usMinBitRate;
            ulMaxSum += pstSet[k].usMaxBitRate;
        }
    }
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO &stBig = pstSet[ulBig];
    const uint32_t ulBigMax = stBig.usMaxBitRate;
    const uint32_t ulBigMin = stBig.usMinBitRate;
    if (ulBudget >= ulMaxSum + ulBigMax) {
        stBig.usBandWidth = static_cast<uint16_t>(ulBudget - ulMaxSum);
        for (uint32_t k = 0; k < ulNum; ++k) {
            if (k != ulBig) {
                pstSet[k].usBandWidth = pstSet[k].usMaxBitRate;
            }
        }
        return;
    }
    if (ulBudget >= ulMinSum + ulBigMax) {
        stBig.usBandWidth = static_cast<uint16_t>(ulBigMax);
        uint32_t ulExtra = (ulBudget - ulBigMax - ulMinSum) / (ulNum - 1);
        for (uint32_t k = 0; k < ulNum; ++k) {
            if (k != ulBig) {
                pstSet[k].usBandWidth = static_cast<uint16_t>(pstSet[k].usMinBitRate + ulExtra);
            }
        }
        return;
    }
    if (ulBudget >= ulMinSum + ulBigMin) {
        stBig.usBandWidth = static_cast<uint16_t>(ulBudget - ulMinSum);
        for (uint32_t k = 0; k < ulNum; ++k) {
            if (k != ulBig) {
                pstSet[k].usBandWidth = pstSet[k].usMinBitRate;
            }
        }
        return;
    }
    /* Not even the minimums: the large window gets up to its minimum, the small streams share
     * the rest. What none of them can use goes to the large window, so nothing is lost. */
    uint32_t ulBigShare = ulBudget < ulBigMin ? ulBudget : ulBigMin;
    uint16_t usPerStream = 0;
    uint16_t usServed = 0;
    SvcStrategyGetSvcAvalibleLittleStreamCount(static_cast<uint16_t>(ulBudget - ulBigShare),
                                               static_cast<uint16_t>(ulNum - 1), &usPerStream,
                                               &usServed);
    if (usServed == 0) {
        ulBigShare += usPerStream;
    }
    stBig.usBandWidth = static_cast<uint16_t>(ulBigShare);
    uint32_t ulGiven = 0;
    for (uint32_t k = 0; k < ulNum; ++k) {
        if (k == ulBig) {
            continue;
        }
        pstSet[k].usBandWidth = ulGiven < usServed ? usPerStream : 0;
        ++ulGiven;
    }
}

void SvcStrategySplitEqual(uint32_t ulBudget, uint32_t ulNum,
                           tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    uint16_t usPerStream = 0;
    uint16_t usServed = 0;
    SvcStrategyGetSvcAvalibleLittleStreamCount(
        static_cast<uint16_t>(ulBudget), static_cast<uint16_t>(ulNum), &usPerStream, &usServed);
    for (uint32_t k = 0; k < ulNum; ++k) {
        pstSet[k].usBandWidth = k < usServed ? usPerStream : 0;
    }
    if (usServed == 0) {
        pstSet[0].usBandWidth = usPerStream;
    }
}

}  // namespace

void SvcStrategyGetSvcAvalibleLittleStreamCount(uint16_t usBandWidth, uint16_t usCount,
                                                uint16_t *pusPerStream, uint16_t *pusServed)
{
    if (pusPerStream == nullptr || pusServed == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pusPerStream or pusServed is null");
        return;
    }
    if (usCount == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "count is 0");
        *pusPerStream = 0;
        *pusServed = 0;
        return;
    }
    uint16_t usEach = static_cast<uint16_t>(usBandWidth / usCount);
    if (usEach >= kLittleStreamMin) {
        *pusPerStream = usEach;
        *pusServed = usCount;
        return;
    }
    uint16_t usServed = static_cast<uint16_t>(usBandWidth / kLittleStreamMin);
    *pusServed = usServed;
    *pusPerStream = usServed == 0 ? usBandWidth : static_cast<uint16_t>(usBandWidth / usServed);
}

uint32_t SvcStrategySendTmmbr(tagSTATEGY_RESOLUTION_DATARATE_TBL *pstSvcTmmbrTable)
{
    if (pstSvcTmmbrTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "invalid input param, pstBasicCall:%p, pstSvcTmmbrTable:%p",
                         static_cast<void *>(nullptr), static_cast<void *>(pstSvcTmmbrTable));
        return 1;
    }
    SvcStrategyRaiseCallBack(STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE, 0, pstSvcTmmbrTable);
    return 0;
}

uint32_t SvcStrategyDistributeVideoTmmbr(uint32_t ulBandWidth)
{
    if (g_bSvcStrategyInit == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_bSvcStrategyInit is false");
        return 1;
    }
    const tagSVCSTRATEGY_REQUEST_WATCH_WND_TABLE stWnd = g_stSvcStrategyState.stWatchWndTable;
    const uint32_t ulNum = SvcStrategyWndCount(stWnd);
    MEDIASERVICE_LOG(E_LOG_INFO, "VideoTmmbr(%u)", ulBandWidth);
    g_stSvcStrategyState.ulVideoTmmbr = ulBandWidth;
    if (ulNum == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "request watch number is 0");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    for (uint32_t k = 0; k < ulNum; ++k) {
        MEDIASERVICE_LOG(E_LOG_INFO, "index(%d), ssrc(%u), width(%u), height(%u)",
                         static_cast<int>(k), stWnd.astWnd[k].ulSsrc, stWnd.astWnd[k].ulWidth,
                         stWnd.astWnd[k].ulHeight);
    }
    uint16_t usRowNum = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows =
        SvcStrategyGetVideoResolutionConfigTable(&usRowNum);
    if (pstRows == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionDataRateTable is null");
        return 1;
    }
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet =
        static_cast<tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *>(OSAK_MemMallocS(
            ulNum * sizeof(tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO), 0, __LINE__, __FILE__));
    if (pstSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionBwSet malloc error");
        return 1;
    }

    uint32_t ulBig = 0;
    bool bDiffer = false;
    for (uint32_t k = 1; k < ulNum; ++k) {
        bDiffer = bDiffer || stWnd.astWnd[k].ulWidth != stWnd.astWnd[0].ulWidth;
        if (stWnd.astWnd[k].ulWidth > stWnd.astWnd[ulBig].ulWidth) {
            ulBig = k;
        }
    }
    const tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH stQuery = {
        usRowNum, stParams.enPFrameType, pstRows};
    for (uint32_t k = 0; k < ulNum; ++k) {
        pstSet[k].ulSsrc = stWnd.astWnd[k].ulSsrc;
        pstSet[k].usHeight = SvcStrategyWndSide(stWnd.astWnd[k].ulHeight);
        pstSet[k].usWidth = SvcStrategyWndSide(stWnd.astWnd[k].ulWidth);
        SvcStrategyGetResolutionMaxMinDatarate(&stQuery, &pstSet[k]);
    }
    /* Shares are 16-bit: a larger budget counts as 65535 rather than wrapping. */
    const uint32_t ulBudget = SvcStrategyClampBandwidth(ulBandWidth);
    if (ulNum >= 2 && bDiffer) {
        SvcStrategySplitBigWatch(ulBudget, ulNum, ulBig, pstSet);
    } else {
        SvcStrategySplitEqual(ulBudget, ulNum, pstSet);
    }

    tagSTATEGY_RESOLUTION_DATARATE_TBL stTmmbrTable = {};
    stTmmbrTable.ulNum = ulNum;
    for (uint32_t k = 0; k < ulNum; ++k) {
        stTmmbrTable.astItem[k].ulSsrc = pstSet[k].ulSsrc;
        stTmmbrTable.astItem[k].ulBandWidth = pstSet[k].usBandWidth;
        MEDIASERVICE_LOG(E_LOG_INFO, "ssrc(%u), width(%u), height(%u), datarate(%u)",
                         pstSet[k].ulSsrc, pstSet[k].usWidth, pstSet[k].usHeight,
                         pstSet[k].usBandWidth);
    }
    SvcStrategySendTmmbr(&stTmmbrTable);
    OSAK_MemFreeD(pstSet, __LINE__, __FILE__);
    return 0;
}
