/* The send split: the bandwidth granted by the peer, or the channel bandwidth, shared out over
 * the chosen encoder layers. Smaller layers are served first, then the largest served layer is
 * raised to the middle of its range at the expense of the smaller ones, and what is left is
 * spread in proportion to the layers' maximums. */

#include "SvcStrategyInternal.h"
#include "osak_mem.h"

namespace {

/* Channel bandwidths from this value up need no split of their own. */
constexpr uint32_t kNoSplitChannelBandwidth = 4032;

/* Hands what a switched-off layer leaves over to the layers after it, each up to its
 * maximum. */
void SvcStrategyPassOnLeftover(uint32_t ulFrom, uint32_t ulSize, int32_t iLeft,
                               tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    for (uint32_t m = ulFrom; m < ulSize && iLeft > 0; ++m) {
        int32_t iShare = pstSet[m].usBandWidth;
        int32_t iMax = pstSet[m].usMaxBitRate;
        if (iShare + iLeft <= iMax) {
            pstSet[m].usBandWidth = static_cast<uint16_t>(iShare + iLeft);
            return;
        }
        pstSet[m].usBandWidth = static_cast<uint16_t>(iMax);
        iLeft = iShare + iLeft - iMax;
    }
}

/* Takes a deficit that the smaller layers could not pay back from layer i on, measured against
 * layer i's minimum. */
void SvcStrategyTakeBackDeficit(uint32_t i, uint32_t ulSize, int32_t iDeficit,
                                tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    const int32_t iMinI = pstSet[i].usMinBitRate;
    for (uint32_t k = i; k < ulSize; ++k) {
        int32_t iShare = pstSet[k].usBandWidth;
        if (iShare - iMinI >= iDeficit) {
            pstSet[k].usBandWidth = static_cast<uint16_t>(iShare - iDeficit);
            return;
        }
        if (iShare >= iDeficit) {
            if (k + 1 == ulSize) {
                pstSet[k].usBandWidth = static_cast<uint16_t>(iShare - iDeficit);
                return;
            }
            /* This layer cannot stay above the minimum: switch it off and pass on the rest. */
            pstSet[k].usBandWidth = 0;
            SvcStrategyPassOnLeftover(k + 1, ulSize, iShare - iDeficit, pstSet);
            return;
        }
        pstSet[k].usBandWidth = 0;
        iDeficit -= iShare;
    }
}

/* The copy of the chosen layers gets the new split and the watchers a fresh answer. */
uint32_t SvcStrategyUpdateSendBandwidth(uint32_t ulBandWidth)
{
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstChoicedResolutionTable =
        static_cast<tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *>(
            OSAK_MemMallocD(sizeof(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE), __LINE__, __FILE__));
    if (pstChoicedResolutionTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstChoicedResolutionTable malloc error");
        return 1;
    }
    *pstChoicedResolutionTable = g_stSvcStrategyState.stChoicedResolutionTable;
    if (pstChoicedResolutionTable->ulNum == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "pstChoicedResolutionTable tableNum is 0");
        OSAK_MemFreeD(pstChoicedResolutionTable, __LINE__, __FILE__);
        return 0;
    }
    SvcStrategyUpdateResolutionBandwidth(ulBandWidth, 1, pstChoicedResolutionTable);
    const uint8_t aucNoSeqNo[1] = {0};
    SvcStrategyRspUpStream(aucNoSeqNo, pstChoicedResolutionTable);
    OSAK_MemFreeD(pstChoicedResolutionTable, __LINE__, __FILE__);
    return 0;
}

}  // namespace

void SvcStrategyGetResolutionMaxMinDatarate(
    const tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH *pstQuery,
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstRec)
{
    if (pstQuery == nullptr || pstRec == nullptr || pstQuery->pstRows == nullptr) {
        return;
    }
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows = pstQuery->pstRows;
    const uint32_t ulRowNum = pstQuery->ulRowNum;
    const uint32_t ulArea = static_cast<uint32_t>(pstRec->usWidth) * pstRec->usHeight;
    uint32_t r = 0;
    while (r < ulRowNum &&
           static_cast<uint32_t>(pstRows[r].usWidth) * pstRows[r].usHeight != ulArea) {
        ++r;
    }
    if (r == ulRowNum) {
        return;
    }
    /* The end of the class run that starts at r: its smallest size. */
    uint32_t e = r;
    while (e + 1 < ulRowNum && pstRows[e + 1].enResolutionType == pstRows[r].enResolutionType) {
        ++e;
    }
    /* With big-little P frames the minimum is the smallest size's minimum rate; with the other
     * types it is that size's maximum rate. */
    switch (pstQuery->enPFrameType) {
    case STRATEGY_PFRAME_BIG_LITTLE:
        pstRec->usMaxBitRate = pstRows[r].usBigLittlePMaxBitRate;
        pstRec->usMinBitRate = pstRows[e].usBigLittlePMinBitRate;
        break;
    case STRATEGY_PFRAME_SINGLE:
        pstRec->usMaxBitRate = pstRows[r].usSinglePMaxBitRate;
        pstRec->usMinBitRate = pstRows[e].usSinglePMaxBitRate;
        break;
    default:
        pstRec->usMaxBitRate = pstRows[r].usRefPMaxBitRate;
        pstRec->usMinBitRate = pstRows[e].usRefPMaxBitRate;
        break;
    }
}

uint32_t SvcStrategyGetInitialResolutionBandwidth(
    uint32_t ulBandWidth, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    if (pstTable == nullptr || pstSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstTable or pstResolutionBwSet is null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    uint16_t usRowNum = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows =
        SvcStrategyGetVideoResolutionConfigTable(&usRowNum);
    if (pstRows == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionDataRateTable is null");
        return 1;
    }
    const tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH stQuery = {
        usRowNum, stParams.enPFrameType, pstRows};
    uint32_t ulRemain = SvcStrategyClampBandwidth(ulBandWidth);
    /* From the smallest layer (the last) to the largest. */
    for (uint32_t i = SvcStrategyTableCount(*pstTable); i-- > 0;) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stLayer = pstTable->astSet[i];
        tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO &stRec = pstSet[i];
        stRec.ulSsrc = stLayer.ulSsrc;
        stRec.usHeight = stLayer.usHeight;
        stRec.usWidth = stLayer.usWidth;
        if (ulRemain == 0) {
            stRec.usMinBitRate = stRec.usMaxBitRate = stRec.usBandWidth = 0;
            continue;
        }
        SvcStrategyGetResolutionMaxMinDatarate(&stQuery, &stRec);
        uint32_t ulShare = stRec.usMaxBitRate < ulRemain ? stRec.usMaxBitRate : ulRemain;
        stRec.usBandWidth = static_cast<uint16_t>(ulShare);
        ulRemain -= ulShare;
    }
    return 0;
}

uint32_t SvcStrategyAdjustInitialResolutionBandwidth(
    uint32_t ulSize, tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    if (pstSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionBwSet is NULL");
        return 1;
    }
    uint32_t i = 0;
    while (i < ulSize && pstSet[i].usBandWidth == 0) {
        ++i;
    }
    if (i == ulSize) {
        MEDIASERVICE_LOG(E_LOG_INFO, "i:%u == ulResolutionBwSetSize", i);
        return 0;
    }
    /* The largest layer served is raised to its mid rate. */
    int32_t iMid = (pstSet[i].usMinBitRate + pstSet[i].usMaxBitRate) / 2;
    if (pstSet[i].usBandWidth >= iMid) {
        return 0;
    }
    int32_t iDeficit = iMid - pstSet[i].usBandWidth;
    pstSet[i].usBandWidth = static_cast<uint16_t>(iMid);
    /* The smaller layers, served at their maximums, pay first, down to their minimums. */
    for (uint32_t j = i + 1; j < ulSize && iDeficit > 0; ++j) {
        int32_t iRange = pstSet[j].usMaxBitRate - pstSet[j].usMinBitRate;
        if (iRange >= iDeficit) {
            pstSet[j].usBandWidth = static_cast<uint16_t>(pstSet[j].usMaxBitRate - iDeficit);
            iDeficit = 0;
        } else {
            pstSet[j].usBandWidth = pstSet[j].usMinBitRate;
            iDeficit -= iRange;
        }
    }
    if (iDeficit > 0) {
        SvcStrategyTakeBackDeficit(i, ulSize, iDeficit, pstSet);
    }
    return 0;
}

uint32_t SvcStrategyReassignRemainBandwidth(uint32_t ulBandWidth, uint32_t ulSize,
                                            tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet)
{
    if (pstSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "pstResolutionBwSet is null");
        return 1;
    }
    const uint32_t ulBudget = SvcStrategyClampBandwidth(ulBandWidth);
    uint32_t ulMaxSum = 0;
    uint32_t ulShareSum = 0;
    for (uint32_t i = 0; i < ulSize; ++i) {
        if (pstSet[i].usBandWidth != 0) {
            ulMaxSum += pstSet[i].usMaxBitRate;
            ulShareSum += pstSet[i].usBandWidth;
        }
    }
    if (ulMaxSum == 0 || ulShareSum > ulBudget) {
        return 0;
    }
    const float fRemain = static_cast<float>(ulBudget - ulShareSum);
    for (uint32_t i = 0; i < ulSize; ++i) {
        if (pstSet[i].usBandWidth != 0) {
            /* Single precision, the quotient first, truncated: the spread may leave a few
             * kbit/s unassigned, never more than the budget. */
            float fPart = static_cast<float>(pstSet[i].usMaxBitRate) / static_cast<float>(ulMaxSum);
            uint32_t ulAdd = static_cast<uint32_t>(fRemain * fPart);
            pstSet[i].usBandWidth = static_cast<uint16_t>(pstSet[i].usBandWidth + ulAdd);
        }
    }
    return 0;
}

uint32_t SvcStrategyUpdateResolutionBandwidth(uint32_t ulBandWidth, uint32_t bSendTmmbn,
                                              tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "ulBandWidth:%u, bSendTMMBN:%u", ulBandWidth, bSendTmmbn);
    const uint32_t ulSize = pstTable != nullptr ? SvcStrategyTableCount(*pstTable) : 0;
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstResolutionBwSet =
        ulSize == 0 ? nullptr
                    : static_cast<tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *>(
                          OSAK_MemMallocS(ulSize * sizeof(tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO),
                                          0, __LINE__, __FILE__));
    if (pstResolutionBwSet == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionBwSet malloc error");
        return 1;
    }
    SvcStrategyGetInitialResolutionBandwidth(ulBandWidth, pstTable, pstResolutionBwSet);
    SvcStrategyAdjustInitialResolutionBandwidth(ulSize, pstResolutionBwSet);
    SvcStrategyReassignRemainBandwidth(ulBandWidth, ulSize, pstResolutionBwSet);

    tagSTATEGY_RESOLUTION_DATARATE_TBL stTmmbrTable = {};
    stTmmbrTable.ulNum = ulSize;
    for (uint32_t i = 0; i < ulSize; ++i) {
        stTmmbrTable.astItem[i].ulSsrc = pstTable->astSet[i].ulSsrc;
        stTmmbrTable.astItem[i].ulBandWidth = pstResolutionBwSet[i].usBandWidth;
    }
    SvcStrategyRaiseCallBack(STRATEGY_CB_UPDATE_UP_STREAM_BITRATE, bSendTmmbn, &stTmmbrTable);

    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stChoiced =
        g_stSvcStrategyState.stChoicedResolutionTable;
    const uint32_t ulChoiced = SvcStrategyTableCount(stChoiced);
    for (uint32_t i = 0; i < ulSize; ++i) {
        uint16_t usShare = pstResolutionBwSet[i].usBandWidth;
        pstTable->astSet[i].usBandWidth = usShare;
        for (uint32_t c = 0; c < ulChoiced; ++c) {
            if (stChoiced.astSet[c].ulSsrc == pstTable->astSet[i].ulSsrc) {
                stChoiced.astSet[c].usBandWidth = usShare;
                break;
            }
        }
    }
    OSAK_MemFreeD(pstResolutionBwSet, __LINE__, __FILE__);
    return 0;
}

uint32_t SvcStrategySetResolutionBandwidth(
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstChoicedSvcResolutionTable)
{
    if (pstChoicedSvcResolutionTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "pstChoicedSvcResolutionTable is null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    uint32_t ulBudget = g_stSvcStrategyState.ulRemoteTmmbr;
    if (ulBudget == 0) {
        if (stParams.ulBandWidth >= kNoSplitChannelBandwidth) {
            MEDIASERVICE_LOG(E_LOG_INFO, "no need reset encoder bandwidth: ChannelBandwidth(%u)",
                             stParams.ulBandWidth);
            return 0;
        }
        ulBudget = stParams.ulBandWidth;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "ChannelBandwidth(%u), RemoteTMMBR(%u)->CurrentBandwidth(%u)",
                     stParams.ulBandWidth, g_stSvcStrategyState.ulRemoteTmmbr, ulBudget);
    return SvcStrategyUpdateResolutionBandwidth(ulBudget, 0, pstChoicedSvcResolutionTable);
}

uint32_t SvcStrategyRecvRemoteTmmbrProcess(uint32_t ulBandWidth)
{
    if (g_bSvcStrategyInit == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_bSvcStrategyInit is false");
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "[svcwatch-tmmbr-change]recv remote svc tmmbr(%u)", ulBandWidth);
    uint32_t ulPrevious = g_stSvcStrategyState.ulRemoteTmmbr;
    g_stSvcStrategyState.ulRemoteTmmbr = ulBandWidth;
    if (ulBandWidth == ulPrevious) {
        MEDIASERVICE_LOG(E_LOG_INFO, "svc remote video tmmbr not changed:%u", ulBandWidth);
        return 0;
    }
    return SvcStrategyUpdateSendBandwidth(ulBandWidth);
}
