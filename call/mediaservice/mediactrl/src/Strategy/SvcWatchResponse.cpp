/* The answer to the remote watch requests: per stored request the layer that serves it, or
 * status 1 when none does (callback 3). */

#include <string.h>

#include "SvcStrategyInternal.h"

uint32_t SvcStrategyRspUpStream(
    const uint8_t *pucSeqNo, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstSvcResolutionTable)
{
    if (pstSvcResolutionTable == nullptr || pucSeqNo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcResolutionTable or pucSeqNo is NULL");
        return 1;
    }
    tagSTRATEGY_S_UP_STREAM_INFO stRsp = {};
    /* The host's text may fill its 128 bytes without a terminator: keep at most 127. */
    size_t ulSeqLen = strnlen(reinterpret_cast<const char *>(pucSeqNo), STRATEGY_SEQ_NO_LEN - 1);
    memcpy(stRsp.aucSeqNo, pucSeqNo, ulSeqLen);

    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stReq = g_stSvcStrategyState.stWatchReqTable;
    const uint32_t ulReqNum = SvcStrategyTableCount(stReq);
    const uint32_t ulLayerNum = SvcStrategyTableCount(*pstSvcResolutionTable);
    stRsp.stTable.ulNum = ulReqNum;
    for (uint32_t r = 0; r < ulReqNum; ++r) {
        tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stEntry = stRsp.stTable.astSet[r];
        stEntry.ulSsrc = stReq.astSet[r].ulSsrc;
        stEntry.usStatus = 1;
        for (uint32_t l = 0; l < ulLayerNum; ++l) {
            const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &stLayer = pstSvcResolutionTable->astSet[l];
            if (stLayer.ulSsrc == stEntry.ulSsrc) {
                stEntry.enResolutionType = stLayer.enResolutionType;
                stEntry.usHeight = stLayer.usHeight;
                stEntry.usWidth = stLayer.usWidth;
                stEntry.usBandWidth = stLayer.usBandWidth;
                stEntry.usMaxFrameRate = stLayer.usMaxFrameRate;
                stEntry.usStatus = stLayer.usBandWidth == 0 ? 1 : 0;
                break;
            }
        }
        MEDIASERVICE_LOG(
            E_LOG_INFO,
            "[svcwatch-rsp]No.[%u]: ulSsrc[0x%0x]  (%u*%u) usBandWidth[%u], usStatus[%u]", r,
            stEntry.ulSsrc, stEntry.usWidth, stEntry.usHeight, stEntry.usBandWidth,
            stEntry.usStatus);
    }
    SvcStrategyRaiseCallBack(STRATEGY_CB_RESP_CUR_UP_STREAM, 0, &stRsp);
    return 0;
}
