/* Taking a set of remote watch requests from the host: refusing repeats and oversized sets,
 * switching the video CPU adaptation on or off, choosing the layers and, when they changed,
 * answering the watchers (callback 3) and handing the layers to the encoders (callback 0). */

#include <string.h>

#include "SvcStrategyInternal.h"

namespace {

/* The sequence number as a terminated text of at most 127 characters. */
void SvcStrategySeqNoText(const uint8_t *pucSeqNo, char (&acText)[STRATEGY_SEQ_NO_LEN])
{
    size_t ulLen = strnlen(reinterpret_cast<const char *>(pucSeqNo), STRATEGY_SEQ_NO_LEN - 1);
    memcpy(acText, pucSeqNo, ulLen);
    acText[ulLen] = '\0';
}

/* Video CPU adaptation runs while somebody watches; the first time it is switched on the
 * ladder is built and it starts at the top level. */
void SvcStrategySetCpuAapterVideoParams(const tagSTRATEGY_S_UP_STREAM_INFO &stSet)
{
    tagCupAdapterParams stParams = {};
    uint32_t ulRet = CpuAdapterStrategyGetAdapterParams(CPUADAPTER_ITEM_VIDEO, &stParams);
    if (ulRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]CallCpuAdapterSetSendParams err,IRet:%u", ulRet);
    }
    const uint32_t bEnable = stSet.stTable.ulNum != 0 ? 1 : 0;
    if (bEnable == stParams.bEnable) {
        return;
    }
    stParams.bEnable = bEnable;
    if (stParams.usLevelBegin == 0) {
        tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE stLevels = {};
        SvcStrategyGetVideoCpuAdapterTable(&stLevels);
        const uint16_t usLevels = stLevels.usCurLevel;
        stParams.usLevelBegin = usLevels;
        stParams.usLevel2 = usLevels < 3 ? usLevels : 3;
        stParams.usLevel1 = usLevels < 2 ? usLevels : 2;
    }
    ulRet = CpuAdapterStrategySetAdapterParams(CPUADAPTER_ITEM_VIDEO, &stParams);
    if (ulRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]CallCpuAdapterSetSendParams err,IRet:%u", ulRet);
    }
}

/* The layers differ in their streams, sizes or status (not in their bit rates). */
bool SvcStrategyChoiceChanged(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stNew,
                              const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stOld)
{
    const uint32_t ulNum = SvcStrategyTableCount(stNew);
    if (ulNum != SvcStrategyTableCount(stOld)) {
        return true;
    }
    for (uint32_t i = 0; i < ulNum; ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &a = stNew.astSet[i];
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &b = stOld.astSet[i];
        if (a.ulSsrc != b.ulSsrc || a.usWidth != b.usWidth || a.usHeight != b.usHeight ||
            a.usStatus != b.usStatus) {
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t SvcStrategyIsSetRepeatUpStream(const tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable)
{
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params error!");
        return 0;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stNew = pstSvcReqTable->stTable;
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stOld = g_stSvcStrategyState.stWatchReqTable;
    if (stNew.ulNum != stOld.ulNum) {
        return 0;
    }
    SvcStrategySortDesc(&stNew);
    SvcStrategySortDesc(&stOld);
    for (uint32_t i = 0; i < SvcStrategyTableCount(stNew); ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &a = stNew.astSet[i];
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &b = stOld.astSet[i];
        if (a.ulSsrc != b.ulSsrc || a.usWidth != b.usWidth || a.usHeight != b.usHeight ||
            a.usBandWidth != b.usBandWidth) {
            return 0;
        }
    }
    return 1;
}

uint32_t SvcStrategyUpdataSvcUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable,
                                      uint32_t bStoreReq, uint32_t ulFlag)
{
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcReqTable is Null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stReq = pstSvcReqTable->stTable;
    if (stReq.ulNum > STRATEGY_MAX_WATCH_NUM) {
        stReq.ulNum = STRATEGY_MAX_WATCH_NUM;
    }
    if (bStoreReq == 1) {
        /* Stored as the host gave it, before the choice turns portrait requests around. */
        g_stSvcStrategyState.stWatchReqTable = stReq;
    }
    tagSTRATEGY_UP_STREAM_MEDIA_INFO stMediaInfo = {};
    stMediaInfo.ulSsrcStart = stParams.ulSsrcStart;
    stMediaInfo.ulSsrcEnd = stParams.ulSsrcEnd;
    if (stReq.ulNum == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR,
                         "[svcwatch-stop]no choose resolution items, close all encoder");
        g_stSvcStrategyState.stChoicedResolutionTable = tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE();
        SvcStrategyRaiseCallBack(STRATEGY_CB_UPDATE_UP_STREAM, 0, &stMediaInfo);
        return 0;
    }
    SvcStrategyDecreaseMaxWatchResolution(&stReq, ulFlag);
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stLayers = {};
    if (SvcStrategyOnChosingResolutionReq(&stReq, &stLayers, &stMediaInfo) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "chosingResolutionReq failded!");
        return 1;
    }
    if (!SvcStrategyChoiceChanged(stLayers, g_stSvcStrategyState.stChoicedResolutionTable)) {
        return 0;
    }
    g_stSvcStrategyState.stChoicedResolutionTable = stLayers;
    SvcStrategyRspUpStream(pstSvcReqTable->aucSeqNo, &stLayers);
    SvcStrategyRaiseCallBack(STRATEGY_CB_UPDATE_UP_STREAM, 0, &stMediaInfo);
    return 0;
}

uint32_t SvcStrategySetAllSvcUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable)
{
    if (g_bSvcStrategyInit == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_bSvcStrategyInit is false");
        return 1;
    }
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcReqTable error");
        return 1;
    }
    /* The tables hold 16 requests; a larger count would be read past them. */
    if (pstSvcReqTable->stTable.ulNum > STRATEGY_MAX_WATCH_NUM) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "watch request count %u over flow!",
                         pstSvcReqTable->stTable.ulNum);
        return 1;
    }
    if (SvcStrategyIsSetRepeatUpStream(pstSvcReqTable) == 1) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[svcwatch-repeat-req]recv repeat req, return");
        return 1;
    }
    SvcStrategySetCpuAapterVideoParams(*pstSvcReqTable);

    char acSeqNo[STRATEGY_SEQ_NO_LEN];
    SvcStrategySeqNoText(pstSvcReqTable->aucSeqNo, acSeqNo);
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stReq = pstSvcReqTable->stTable;
    MEDIASERVICE_LOG(E_LOG_INFO, "[svcwatch-req]SeqNo:%s,num:%u", acSeqNo, stReq.ulNum);
    for (uint32_t i = 0; i < stReq.ulNum; ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = stReq.astSet[i];
        MEDIASERVICE_LOG(
            E_LOG_INFO,
            "[svcwatch-req]No.[%u]: ulSsrc[0x%0x]  (%u*%u) usBandWidth[%u]  usStatus(%u)", i,
            e.ulSsrc, e.usWidth, e.usHeight, e.usBandWidth, e.usStatus);
    }
    uint32_t ulRet = SvcStrategyUpdataSvcUpStream(pstSvcReqTable, 1, 1);
    if (ulRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SvcStrategyUpdataSvcUpStream error");
    }
    return ulRet;
}
