/* The choice of encoder layers for a set of remote watch requests, over the active resolution
 * table (rows from the largest resolution down), capped by the CPU level's width and by the
 * negotiated channel bandwidth:
 *   1. requests that grant a bandwidth get the largest row whose minimum rate fits it;
 *   2. the others get the largest row not wider than they asked for (one layer per size);
 *   3. one layer per resolution class: the smallest size asked is always served, a further
 *      request of a class already served at the same or a larger size moves down to the next
 *      lower class, a request larger than its class's layer is dropped;
 *   4. the largest layers are cut down to the largest row the channel bandwidth allows.
 * Then the layer set for the encoders is built and the send bandwidth split over the layers. */

#include "SvcStrategyInternal.h"

namespace {

/* What every step needs: the P-frame type, the channel bandwidth and the active table. */
struct SvcChoiceContext {
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows;
    uint16_t usRowNum;
    unsigned short usCap; /* width cap of the CPU level; 0 none */
};

/* Reads the parameters and the active table; the CPU level's width cap too unless bNoCap (its
 * reading reads the parameters again). */
bool SvcChoiceLoad(SvcChoiceContext *pstCtx, bool bNoCap = false)
{
    if (!SvcStrategyReadParams(&pstCtx->stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return false;
    }
    pstCtx->usRowNum = 0;
    pstCtx->pstRows = SvcStrategyGetVideoResolutionConfigTable(&pstCtx->usRowNum);
    if (pstCtx->pstRows == nullptr || pstCtx->usRowNum == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "svc resolution config table is not set!");
        return false;
    }
    pstCtx->usCap = 0;
    if (!bNoCap) {
        SvcStrategyGetLimitMaxSendResolution(&pstCtx->usCap);
    }
    return true;
}

uint16_t SvcChoiceRate(const SvcChoiceContext &stCtx,
                       const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow, int32_t bMax)
{
    return SvcStrategyGetMaxOrMinDataRateByFrameType(
        static_cast<int32_t>(stCtx.stParams.enPFrameType), &stRow, bMax);
}

bool SvcChoiceUnderCap(const SvcChoiceContext &stCtx,
                       const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow)
{
    return stCtx.usCap == 0 || stRow.usWidth <= stCtx.usCap;
}

/* Appends a layer made from a row for the source entry; a full table takes no more. */
tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *SvcChoiceAppend(
    const SvcChoiceContext &stCtx, const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stSrc,
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable)
{
    if (pstTable->ulNum >= STRATEGY_MAX_WATCH_NUM) {
        return nullptr;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stLayer = pstTable->astSet[pstTable->ulNum++];
    stLayer = tagSTRATEGY_RECV_WATCH_RESOLUTION_SET();
    SvcStrategyConvertConfigTableRowToRawTableRow(stCtx.stParams.enPFrameType, &stSrc, &stRow,
                                                  &stLayer);
    return &stLayer;
}

void SvcChoiceLogStep(const char *pcStep, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stTable)
{
    for (uint32_t i = 0; i < SvcStrategyTableCount(stTable); ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = stTable.astSet[i];
        MEDIASERVICE_LOG(E_LOG_INFO, "%s:ssrc:%u, w:%u, h:%u, bandwidth:%u", pcStep, e.ulSsrc,
                         e.usWidth, e.usHeight, e.usBandWidth);
    }
}

/* The layer set for the encoders: per layer its rows, the sizes from its own down to the next
 * layer's (180 and up; 90 only for a 90-high layer), rates capped by the channel bandwidth. */
void SvcStrategyGetMediaSvcResolutionTable(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stLayers,
                                           tagSTRATEGY_UP_STREAM_MEDIA_INFO *pstMediaInfo)
{
    SvcChoiceContext stCtx;
    if (!SvcChoiceLoad(&stCtx, true)) {
        return;
    }
    const uint32_t ulCapRate = stCtx.stParams.ulBandWidth; /* 0: no cap */
    auto capped = [ulCapRate](uint32_t ulRate) {
        return static_cast<uint16_t>(ulCapRate != 0 && ulRate > ulCapRate ? ulCapRate : ulRate);
    };
    const uint32_t ulNum = SvcStrategyTableCount(stLayers);
    pstMediaInfo->ulNum = ulNum;
    for (uint32_t i = 0; i < ulNum; ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stLayer = stLayers.astSet[i];
        tagSTRATEGY_UP_STREAM_ITEM &stItem = pstMediaInfo->astStream[i];
        stItem.enResolutionType = stLayer.enResolutionType;
        stItem.ulSsrc = stLayer.ulSsrc;
        stItem.usHeight = stLayer.usHeight;
        stItem.usWidth = stLayer.usWidth;
        stItem.usMaxFrameRate = stLayer.usMaxFrameRate;
        stItem.usBandWidth = capped(stLayer.usBandWidth);
        const uint16_t usNextHeight = i + 1 < ulNum ? stLayers.astSet[i + 1].usHeight : 0;
        stItem.ulRowNum = 0;
        for (uint16_t r = 0; r < stCtx.usRowNum && stItem.ulRowNum < STRATEGY_MAX_ROW_NUM; ++r) {
            const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = stCtx.pstRows[r];
            const bool bStep = stRow.usHeight <= stLayer.usHeight &&
                               stRow.usHeight > usNextHeight && stRow.usHeight >= 180;
            const bool bSmallest = stRow.usHeight == 90 && stLayer.usHeight == 90;
            if (!bStep && !bSmallest) {
                continue;
            }
            tagSTRATEGY_UP_STREAM_ROW &stOut = stItem.astRow[stItem.ulRowNum++];
            stOut.usHeight = stRow.usHeight;
            stOut.usWidth = stRow.usWidth;
            stOut.usMinFrameRate = stRow.usMinFrameRate;
            stOut.usMaxFrameRate = stRow.usMaxFrameRate;
            stOut.usMaxBitRate = capped(SvcChoiceRate(stCtx, stRow, 1));
            stOut.usMinBitRate = capped(SvcChoiceRate(stCtx, stRow, 0));
        }
    }
}

}  // namespace

void SvcStrategySortDesc(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable)
{
    if (pstTable == nullptr) {
        return;
    }
    /* Bubble sort by height, largest first; equal heights keep their order. The count is
     * 16-bit; beyond the 16 entries nothing is read. */
    uint32_t ulNum = pstTable->ulNum & 0xFFFFu;
    ulNum = ulNum < STRATEGY_MAX_WATCH_NUM ? ulNum : STRATEGY_MAX_WATCH_NUM;
    for (uint32_t ulPass = 1; ulPass < ulNum; ++ulPass) {
        for (uint32_t j = 0; j + ulPass < ulNum; ++j) {
            tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stA = pstTable->astSet[j];
            tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stB = pstTable->astSet[j + 1];
            if (stA.usHeight < stB.usHeight) {
                tagSTRATEGY_RECV_WATCH_RESOLUTION_SET stSwap = stA;
                stA = stB;
                stB = stSwap;
            }
        }
    }
}

void SvcStrategyChangeResolution(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable)
{
    if (pstTable == nullptr) {
        return;
    }
    /* Portrait requests are served as their landscape twins. */
    for (uint32_t i = 0; i < SvcStrategyTableCount(*pstTable); ++i) {
        tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = pstTable->astSet[i];
        if (e.usHeight > e.usWidth) {
            uint16_t usSwap = e.usHeight;
            e.usHeight = e.usWidth;
            e.usWidth = usSwap;
        }
    }
}

void SvcStrategyDecreaseMaxWatchResolution(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
                                           uint32_t ulFlag)
{
    /* Kept for hosts that call it; the largest request is not lowered. */
    (void)pstTable;
    (void)ulFlag;
}

uint32_t SvcStrategyJudgeResolutionExist(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReferencedTable, uint16_t usWidth,
    uint16_t usHeight)
{
    if (pstReferencedTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstReferencedTable is null");
        return 0;
    }
    return SvcStrategyFindEntry(pstReferencedTable,
                                [=](const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e) {
                                    return e.usWidth == usWidth && e.usHeight == usHeight;
                                }) != nullptr;
}

uint32_t SvcStrategyJudgeResolutionTypeExist(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable, uint32_t enResolutionType)
{
    return SvcStrategyFindEntry(pstTable, [=](const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e) {
               return e.enResolutionType == enResolutionType;
           }) != nullptr;
}

uint32_t SvcStrategyJudgeBiggerResolutionExist(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstEntry)
{
    if (pstEntry == nullptr) {
        return 0;
    }
    return SvcStrategyFindEntry(pstTable, [=](const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e) {
               return e.enResolutionType == pstEntry->enResolutionType &&
                      e.usHeight >= pstEntry->usHeight;
           }) != nullptr;
}

uint32_t SvcStrategyJudgeSsrcExist(uint32_t ulSsrc,
                                   const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable)
{
    return SvcStrategyFindEntry(pstTable, [=](const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e) {
               return e.ulSsrc == ulSsrc;
           }) != nullptr;
}

uint32_t SvcStrategyJudgeResolutionTypeExist_EX(
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRow,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET **ppstFound)
{
    if (pstRow == nullptr) {
        return 0;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstFound =
        SvcStrategyFindEntry(pstTable, [=](const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e) {
            return e.enResolutionType == pstRow->enResolutionType;
        });
    if (pstFound != nullptr && ppstFound != nullptr) {
        *ppstFound = pstFound;
    }
    return pstFound != nullptr;
}

uint32_t SvcStrategyGetResolutionTableByBandwidth(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReq,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork)
{
    if (pstReq == nullptr || pstWork == nullptr) {
        return 1;
    }
    SvcChoiceContext stCtx;
    if (!SvcChoiceLoad(&stCtx)) {
        return 1;
    }
    for (uint32_t i = 0; i < SvcStrategyTableCount(*pstReq); ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stReq = pstReq->astSet[i];
        if (stReq.usBandWidth == 0) {
            continue;
        }
        for (uint16_t r = 0; r < stCtx.usRowNum; ++r) {
            const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = stCtx.pstRows[r];
            if (SvcChoiceRate(stCtx, stRow, 0) > stReq.usBandWidth ||
                !SvcChoiceUnderCap(stCtx, stRow)) {
                continue;
            }
            tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstLayer =
                SvcChoiceAppend(stCtx, stReq, stRow, pstWork);
            if (pstLayer != nullptr) {
                uint16_t usMax = SvcChoiceRate(stCtx, stRow, 1);
                pstLayer->usBandWidth = usMax < stReq.usBandWidth ? usMax : stReq.usBandWidth;
            }
            break;
        }
    }
    return 0;
}

uint32_t SvcStrategyGetCombinedResolutionTable(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReq,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork)
{
    if (pstReq == nullptr || pstWork == nullptr) {
        return 1;
    }
    SvcChoiceContext stCtx;
    if (!SvcChoiceLoad(&stCtx)) {
        return 1;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stSized = {};
    for (uint32_t i = 0; i < SvcStrategyTableCount(*pstReq); ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stReq = pstReq->astSet[i];
        if (stReq.usBandWidth != 0) {
            continue;
        }
        for (uint16_t r = 0; r < stCtx.usRowNum; ++r) {
            const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = stCtx.pstRows[r];
            if (stRow.usWidth > stReq.usWidth || !SvcChoiceUnderCap(stCtx, stRow)) {
                continue;
            }
            if (SvcStrategyJudgeResolutionExist(&stSized, stRow.usWidth, stRow.usHeight) == 0) {
                SvcChoiceAppend(stCtx, stReq, stRow, &stSized);
            }
            break;
        }
    }
    SvcStrategySortDesc(&stSized);
    SvcStrategySortDesc(pstWork);
    /* Layers for sizes first, then those for bandwidths, each part sorted. */
    for (uint32_t i = 0;
         i < SvcStrategyTableCount(*pstWork) && stSized.ulNum < STRATEGY_MAX_WATCH_NUM; ++i) {
        stSized.astSet[stSized.ulNum++] = pstWork->astSet[i];
    }
    *pstWork = stSized;
    return 0;
}

uint32_t SvcStrategyGetDestResolutionTable(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork)
{
    if (pstWork == nullptr) {
        return 1;
    }
    SvcChoiceContext stCtx;
    if (!SvcChoiceLoad(&stCtx)) {
        return 1;
    }
    const uint32_t ulNum = SvcStrategyTableCount(*pstWork);
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stDest = {};
    /* The base layer: the smallest size asked for (the first of that height). */
    if (ulNum != 0) {
        uint32_t m = 0;
        for (uint32_t i = 1; i < ulNum; ++i) {
            if (pstWork->astSet[i].usHeight < pstWork->astSet[m].usHeight) {
                m = i;
            }
        }
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stSmallest = pstWork->astSet[m];
        for (uint16_t r = 0; r < stCtx.usRowNum; ++r) {
            if (stCtx.pstRows[r].usHeight <= stSmallest.usHeight) {
                SvcChoiceAppend(stCtx, stSmallest, stCtx.pstRows[r], &stDest)->usBandWidth =
                    stSmallest.usBandWidth;
                break;
            }
        }
    }
    for (uint32_t i = 0; i < ulNum; ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = pstWork->astSet[i];
        if (SvcStrategyJudgeResolutionTypeExist(&stDest, e.enResolutionType) == 0) {
            if (stDest.ulNum < STRATEGY_MAX_WATCH_NUM) {
                stDest.astSet[stDest.ulNum++] = e;
            }
            continue;
        }
        if (SvcStrategyJudgeBiggerResolutionExist(&stDest, &e) == 0 ||
            SvcStrategyJudgeSsrcExist(e.ulSsrc, &stDest) != 0 || e.enResolutionType < 1) {
            continue; /* dropped */
        }
        /* Its class is served at this size or larger: move it down to the next class. */
        for (uint16_t r = 0; r < stCtx.usRowNum; ++r) {
            const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = stCtx.pstRows[r];
            if (stRow.enResolutionType >= e.enResolutionType) {
                continue;
            }
            tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstSame = nullptr;
            if (SvcStrategyJudgeResolutionTypeExist_EX(&stRow, &stDest, &pstSame) != 0) {
                if (e.usBandWidth < pstSame->usBandWidth) {
                    pstSame->usBandWidth = e.usBandWidth;
                }
            } else if (tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstLayer =
                           SvcChoiceAppend(stCtx, e, stRow, &stDest)) {
                uint16_t usMax = SvcChoiceRate(stCtx, stRow, 1);
                pstLayer->usBandWidth = usMax < e.usBandWidth ? usMax : e.usBandWidth;
            }
            break;
        }
    }
    SvcStrategySortDesc(&stDest);
    *pstWork = stDest;
    return 0;
}

uint32_t SvcStrategyAdjustChoicedResolutionByBandwidth(
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork)
{
    if (pstWork == nullptr) {
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    const uint32_t ulBandWidth = stParams.ulBandWidth;
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "limit max encoder reolution by negobandwidth(%u), PFrameType(%d, 0:single P, "
                     "1: big_little_P, 2:Ref_P)",
                     ulBandWidth, static_cast<int>(stParams.enPFrameType));
    uint16_t usRowNum = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows =
        SvcStrategyGetVideoResolutionConfigTable(&usRowNum);
    if (pstRows == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstResolutionDataRateTable is null");
        return 1;
    }
    if (ulBandWidth == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "video bandwidth is 0");
        return 1;
    }
    /* The largest row the channel allows; none leaves an empty layer. */
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET stLimit = {};
    stLimit.enResolutionType = STATEGY_RESOLUTION_TYPE_NONE;
    for (uint16_t r = 0; r < usRowNum; ++r) {
        if (pstRows[r].usMinNegoBandwidth <= ulBandWidth) {
            SvcStrategyConvertConfigTableRowToRawTableRow(stParams.enPFrameType, &stLimit,
                                                          &pstRows[r], &stLimit);
            break;
        }
    }
    const uint32_t ulNum = SvcStrategyTableCount(*pstWork);
    if (ulNum == 0 || pstWork->astSet[0].usWidth < stLimit.usWidth) {
        return 0;
    }
    /* k: the last layer before the first one narrower than the limit. */
    uint32_t k = 0;
    while (k + 1 < ulNum && pstWork->astSet[k + 1].usWidth >= stLimit.usWidth) {
        ++k;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stCut = pstWork->astSet[k];
    stCut.enResolutionType = stLimit.enResolutionType;
    stCut.usHeight = stLimit.usHeight;
    stCut.usWidth = stLimit.usWidth;
    stCut.usMaxFrameRate = stLimit.usMaxFrameRate;
    stCut.usBandWidth = stLimit.usBandWidth;
    for (uint32_t i = k; i < ulNum; ++i) {
        pstWork->astSet[i - k] = pstWork->astSet[i];
    }
    pstWork->ulNum = ulNum - k;
    return 0;
}

uint32_t SvcStrategyOnChosingResolutionReq(
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstSvcResolutionTableReq,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstDstRsluTable,
    tagSTRATEGY_UP_STREAM_MEDIA_INFO *pstMediaInfo)
{
    if (pstSvcResolutionTableReq == nullptr || pstDstRsluTable == nullptr ||
        pstMediaInfo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcResolutionTableReq or pstDstRsluTable is null!");
        return 1;
    }
    SvcStrategyChangeResolution(pstSvcResolutionTableReq);
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stWork = {};
    SvcStrategyGetResolutionTableByBandwidth(pstSvcResolutionTableReq, &stWork);
    SvcChoiceLogStep("step1", stWork);
    SvcStrategyGetCombinedResolutionTable(pstSvcResolutionTableReq, &stWork);
    SvcChoiceLogStep("step2", stWork);
    if (stWork.ulNum == 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "no resolution table available!");
        return 0;
    }
    SvcStrategyGetDestResolutionTable(&stWork);
    SvcChoiceLogStep("step3", stWork);
    SvcStrategyAdjustChoicedResolutionByBandwidth(&stWork);
    SvcChoiceLogStep("step4", stWork);
    SvcStrategyGetMediaSvcResolutionTable(stWork, pstMediaInfo);
    SvcStrategySetResolutionBandwidth(&stWork);
    *pstDstRsluTable = stWork;
    return 0;
}
