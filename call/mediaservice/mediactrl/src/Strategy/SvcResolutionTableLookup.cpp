/* The active resolution table, the two row functions and the export of the active table. */

#include "SvcStrategyInternal.h"

tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *SvcStrategyGetVideoResolutionConfigTable(
    uint16_t *pusRowNum)
{
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    uint32_t enTableType = STRATEGY_TABLE_MOBILE_SW;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
    } else {
        /* Asked anew at every lookup: the device may change its mind. */
        uint32_t ulMaxHDEncoderNum = 0;
        SvcStrategyRaiseCallBack(STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT, 0, &ulMaxHDEncoderNum);
        MEDIASERVICE_LOG(E_LOG_INFO, "ulMaxHDEncoderNum:%u", ulMaxHDEncoderNum);
        enTableType = ulMaxHDEncoderNum > 2 ? STRATEGY_TABLE_MOBILE_HD : STRATEGY_TABLE_MOBILE_SW;
    }
    stParams.enTableType = enTableType;
    if (StrategyParamsGetParams(&stParams) != 0) {
        return nullptr;
    }
    if (pusRowNum != nullptr) {
        *pusRowNum = static_cast<uint16_t>(stParams.ulTableSize);
    }
    return stParams.pstTableRows;
}

uint16_t SvcStrategyGetMaxOrMinDataRateByFrameType(
    int32_t enPFrameType, const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstConfigRow,
    int32_t bMax)
{
    if (pstConfigRow == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstConfigRow is null");
        return 1;
    }
    switch (enPFrameType) {
    case STRATEGY_PFRAME_SINGLE:
        return bMax != 0 ? pstConfigRow->usSinglePMaxBitRate : pstConfigRow->usSinglePMinBitRate;
    case STRATEGY_PFRAME_BIG_LITTLE:
        return bMax != 0 ? pstConfigRow->usBigLittlePMaxBitRate
                         : pstConfigRow->usBigLittlePMinBitRate;
    case STRATEGY_PFRAME_REFERENCE:
        return bMax != 0 ? pstConfigRow->usRefPMaxBitRate : pstConfigRow->usRefPMinBitRate;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "invalid frame type:%d", enPFrameType);
        return 0;
    }
}

void SvcStrategyConvertConfigTableRowToRawTableRow(
    uint32_t enPFrameType, const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstSrcRow,
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstConfigRow,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstDestRow)
{
    if (pstSrcRow == nullptr || pstDestRow == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSrcRow(%u) or PstDestRow(%u) is null",
                         SvcStrategyLogAddr(pstSrcRow), SvcStrategyLogAddr(pstDestRow));
        return;
    }
    if (pstConfigRow == nullptr) {
        *pstDestRow = *pstSrcRow;
        return;
    }
    /* Read the source first: it may be the destination. */
    uint32_t ulSsrc = pstSrcRow->ulSsrc;
    pstDestRow->enResolutionType = pstConfigRow->enResolutionType;
    pstDestRow->ulSsrc = ulSsrc;
    pstDestRow->usBandWidth = SvcStrategyGetMaxOrMinDataRateByFrameType(
        static_cast<int32_t>(enPFrameType), pstConfigRow, 1);
    pstDestRow->usMaxFrameRate = pstConfigRow->usMaxFrameRate;
    pstDestRow->usHeight = pstConfigRow->usHeight;
    pstDestRow->usWidth = pstConfigRow->usWidth;
}

SvcStrategyExportResult SvcStrategyExportResolutionTable(tagSTRATEGY_GET_CONFIG_PARAMS *pstOut)
{
    if (pstOut == nullptr) {
        return SVC_EXPORT_NULL;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        return SVC_EXPORT_NO_PARAMS;
    }
    uint16_t usRowNum = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows =
        SvcStrategyGetVideoResolutionConfigTable(&usRowNum);
    if (pstRows == nullptr || usRowNum == 0) {
        return SVC_EXPORT_NO_TABLE;
    }
    if (usRowNum > STRATEGY_MAX_ROW_NUM) {
        usRowNum = STRATEGY_MAX_ROW_NUM;
    }
    pstOut->usNum = usRowNum;
    for (uint16_t i = 0; i < usRowNum; ++i) {
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = pstRows[i];
        tagSTRATEGY_GET_CONFIG_ROW &stOut = pstOut->astRow[i];
        stOut.usWidth = stRow.usWidth;
        stOut.usHeight = stRow.usHeight;
        stOut.ucMaxFrameRate = static_cast<uint8_t>(stRow.usMaxFrameRate);
        stOut.ucMinFrameRate = static_cast<uint8_t>(stRow.usMinFrameRate);
        /* Other P-frame types leave the caller's rates as they are. */
        if (stParams.enPFrameType <= STRATEGY_PFRAME_REFERENCE) {
            int32_t enType = static_cast<int32_t>(stParams.enPFrameType);
            stOut.usMaxBitRate = SvcStrategyGetMaxOrMinDataRateByFrameType(enType, &stRow, 1);
            stOut.usMinBitRate = SvcStrategyGetMaxOrMinDataRateByFrameType(enType, &stRow, 0);
        }
    }
    return SVC_EXPORT_OK;
}
