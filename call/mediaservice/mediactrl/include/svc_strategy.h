#ifndef SVC_STRATEGY_H_
#define SVC_STRATEGY_H_

/* The multi-stream (SVC) adaptation strategy: one process-wide state behind plain functions,
 * reached by the media sessions through the Strategy facade (strategy.h). Results leave it only
 * through the one registered callback, which runs on the caller's thread inside the operation
 * that raises it.
 *
 * Results are 0 for success and 1 for a refusal unless a function says otherwise. The plain
 * functions take no lock; the facade serialises them. Tables handed in are read up to their
 * capacities (16 watch entries or layers, 24 windows or bit-rate items) whatever their counts
 * say. */

#include <stdint.h>

#include "svc_strategy_records.h"
#include "zev_media_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Built-in resolution tables (replaceable through StrategyParamsSetParams) ----------- */

ZEV_MEDIA_API extern tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcPCVideoResolutionTable[8];
ZEV_MEDIA_API extern tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL
    g_stSvcPCMiddleVideoResolutionTable[8];
ZEV_MEDIA_API extern tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL
    g_stSvcCPULowPCVideoResolutionTable[4];
ZEV_MEDIA_API extern tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL
    g_stSvcMobileHDVideoResolutionTable[8];
ZEV_MEDIA_API extern tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL
    g_stSvcMobileSWVideoResolutionTable[6];
/* Indexed by tagSTRATEGY_TABLE_TYPE. */
ZEV_MEDIA_API extern tagSTRATEGY_RESOLUTION_TABLE_CFG g_stSvcResolutionTableCfg[STRATEGY_TABLE_NUM];

/* ---- State, parameters and callback ----------------------------------------------------- */

/* Stores the bandwidth (unless 0), the P-frame type and the SSRC range, then replaces the
 * rows of table enTableType when ulTableSize and pstTableRows are both set. 0, also when the
 * replacement is refused; 1 for null. */
ZEV_MEDIA_API uint32_t StrategyParamsSetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams);
/* Writes the stored values and, for the caller's enTableType, that table's rows (none for a
 * type above 4). enStrategyType and the reserved bytes are left as they are. */
ZEV_MEDIA_API uint32_t StrategyParamsGetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams);
/* One callback slot; the last registration wins. Refused before initialisation. */
ZEV_MEDIA_API uint32_t SvcStrategy_RegisterCallBack(void *pObj, STRATEGY_PFN_CALLBACK pfnCallBack);

/* Starts the state (once; a second start is refused and changes nothing). */
ZEV_MEDIA_API uint32_t SvcStrategyInit(void);
/* Ends it: the state, the registered callback included, is cleared; parameters, tables and CPU
 * adapter settings remain. */
ZEV_MEDIA_API uint32_t SvcStrategyUnInit(void);

/* ---- Resolution tables ------------------------------------------------------------------ */

/* The active table (asks the callback for the HD encoder count each time: more than 2 gives
 * table 3, otherwise table 4) and its row count; null when there is none. */
ZEV_MEDIA_API tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *
SvcStrategyGetVideoResolutionConfigTable(uint16_t *pusRowNum);
/* The row's maximum (bMax non-zero) or minimum bit rate for a P-frame type; 1 for a null row,
 * 0 for an unknown type. */
ZEV_MEDIA_API uint16_t SvcStrategyGetMaxOrMinDataRateByFrameType(
    int32_t enPFrameType, const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstConfigRow,
    int32_t bMax);
/* Makes a layer for the source entry from a row (class, size, maximum frame rate, maximum bit
 * rate; status kept); without a row the destination becomes a copy of the source. */
ZEV_MEDIA_API void SvcStrategyConvertConfigTableRowToRawTableRow(
    uint32_t enPFrameType, const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstSrcRow,
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstConfigRow,
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstDestRow);

/* ---- Up-stream layer choice ------------------------------------------------------------- */

/* Takes the remote watch requests: refused (1) before initialisation, for null, for more than
 * 16 requests and for a repeat of the stored set; otherwise chooses the layers and, when they
 * changed, answers the watchers (callback 3) and hands the layers on (callback 0). */
ZEV_MEDIA_API uint32_t SvcStrategySetAllSvcUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable);
/* The choice for a set (portrait requests in it are turned landscape); bStoreReq 1 stores the
 * set first. An empty set closes every encoder (callback 0 with no layers). */
ZEV_MEDIA_API uint32_t SvcStrategyUpdataSvcUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable,
                                                    uint32_t bStoreReq, uint32_t ulFlag);
/* Steps 1 to 4 into pstDstRsluTable, the layer set into pstMediaInfo, then the send split. */
ZEV_MEDIA_API uint32_t
SvcStrategyOnChosingResolutionReq(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstSvcResolutionTableReq,
                                  tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstDstRsluTable,
                                  tagSTRATEGY_UP_STREAM_MEDIA_INFO *pstMediaInfo);
/* Step 1: layers for requests that grant a bandwidth, appended to the working table. */
ZEV_MEDIA_API uint32_t
SvcStrategyGetResolutionTableByBandwidth(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReq,
                                         tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork);
/* Step 2: layers for the other requests, put before those of step 1. */
ZEV_MEDIA_API uint32_t
SvcStrategyGetCombinedResolutionTable(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReq,
                                      tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork);
/* Step 3: one layer per resolution class. */
ZEV_MEDIA_API uint32_t
SvcStrategyGetDestResolutionTable(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork);
/* Step 4: the largest layers cut down to what the channel bandwidth allows. */
ZEV_MEDIA_API uint32_t
SvcStrategyAdjustChoicedResolutionByBandwidth(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstWork);
/* The CPU adapter's result handler (registered by SvcStrategyInit): item 0 moves the video
 * level, item 1 asks the host (callback 7). Takes the facade's lock. */
ZEV_MEDIA_API void SvcStrategyUpdataMaxUpStreamByCpuAdapterCb(void *pObj, uint32_t enItem,
                                                              uint32_t enResult,
                                                              unsigned short *pusOpeResult);
/* One step on the video CPU ladder and a new choice under its cap; *pusOpeResult the level
 * moved to, 0 when nothing moved. */
ZEV_MEDIA_API uint32_t SvcStrategyUpdataMaxUpVideo(uint32_t bRaise, unsigned short *pusOpeResult);
/* 1 when the set has the stored requests (SSRC, size, bandwidth; in any order). */
ZEV_MEDIA_API uint32_t
SvcStrategyIsSetRepeatUpStream(const tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable);
/* Sorts by height, largest first; equal heights keep their order. */
ZEV_MEDIA_API void SvcStrategySortDesc(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable);
/* Turns portrait entries landscape. */
ZEV_MEDIA_API void SvcStrategyChangeResolution(tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable);
/* No effect. */
ZEV_MEDIA_API void SvcStrategyDecreaseMaxWatchResolution(
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable, uint32_t ulFlag);
/* 1 when an entry has exactly this size. */
ZEV_MEDIA_API uint32_t
SvcStrategyJudgeResolutionExist(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstReferencedTable,
                                uint16_t usWidth, uint16_t usHeight);
/* 1 when an entry has this resolution class. */
ZEV_MEDIA_API uint32_t SvcStrategyJudgeResolutionTypeExist(
    const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable, uint32_t enResolutionType);
/* 1 when an entry has the entry's class and is at least as high. */
ZEV_MEDIA_API uint32_t
SvcStrategyJudgeBiggerResolutionExist(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
                                      const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET *pstEntry);
/* 1 when an entry has this SSRC. */
ZEV_MEDIA_API uint32_t
SvcStrategyJudgeSsrcExist(uint32_t ulSsrc, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable);
/* 1 and the first entry of the row's class in *ppstFound, else 0. */
ZEV_MEDIA_API uint32_t
SvcStrategyJudgeResolutionTypeExist_EX(const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRow,
                                       tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
                                       tagSTRATEGY_RECV_WATCH_RESOLUTION_SET **ppstFound);

/* ---- Send and receive bandwidth --------------------------------------------------------- */

/* The peer granted this much for sending: store it and, when it changed, split it over the
 * chosen layers (callbacks 1 and 3). */
ZEV_MEDIA_API uint32_t SvcStrategyRecvRemoteTmmbrProcess(uint32_t ulBandWidth);
/* Splits the granted bandwidth, or else a channel bandwidth below 4032, over the layers. */
ZEV_MEDIA_API uint32_t SvcStrategySetResolutionBandwidth(
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstChoicedSvcResolutionTable);
/* The send split: callback 1 with the shares, which are written into the layers and into
 * the chosen layers of the same SSRC. Budgets above 65535 count as 65535. */
ZEV_MEDIA_API uint32_t SvcStrategyUpdateResolutionBandwidth(
    uint32_t ulBandWidth, uint32_t bSendTmmbn, tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable);
/* First split: from the smallest layer up, each takes its maximum while budget remains.
 * pstSet holds one record per layer of the table. */
ZEV_MEDIA_API uint32_t SvcStrategyGetInitialResolutionBandwidth(
    uint32_t ulBandWidth, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstTable,
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet);
/* Raises the largest served layer to its mid rate, paid for by the smaller ones. */
ZEV_MEDIA_API uint32_t SvcStrategyAdjustInitialResolutionBandwidth(
    uint32_t ulSize, tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet);
/* Spreads what is left of the budget over the served layers in proportion to their
 * maximums. */
ZEV_MEDIA_API uint32_t SvcStrategyReassignRemainBandwidth(
    uint32_t ulBandWidth, uint32_t ulSize, tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstSet);
/* Fills the record's minimum and maximum from the first row of its area: the maximum of that
 * row and the minimum of the smallest row of its class run. */
ZEV_MEDIA_API void SvcStrategyGetResolutionMaxMinDatarate(
    const tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH *pstQuery,
    tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO *pstRec);
/* Splits the receive bandwidth over the watched windows (callback 5). Budgets above 65535
 * count as 65535. */
ZEV_MEDIA_API uint32_t SvcStrategyDistributeVideoTmmbr(uint32_t ulBandWidth);
/* How many of usCount small streams usBandWidth can serve at 64 kbit/s or more each, and at
 * how much. */
ZEV_MEDIA_API void SvcStrategyGetSvcAvalibleLittleStreamCount(uint16_t usBandWidth,
                                                              uint16_t usCount,
                                                              uint16_t *pusPerStream,
                                                              uint16_t *pusServed);
/* Callback 5 with the table. */
ZEV_MEDIA_API uint32_t SvcStrategySendTmmbr(tagSTATEGY_RESOLUTION_DATARATE_TBL *pstSvcTmmbrTable);
/* Answers the stored watch requests from the layers (callback 3). The sequence number is
 * read up to its 128 bytes and copied up to 127 characters. */
ZEV_MEDIA_API uint32_t SvcStrategyRspUpStream(
    const uint8_t *pucSeqNo, const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE *pstSvcResolutionTable);

/* ---- Down-stream windows and share status ---------------------------------------------- */

/* Hands the windows on (callback 6), keeps those that show a stream and splits the receive
 * bandwidth again when the streams shown or the layout changed. Refused (1) before
 * initialisation, for null, and for 0 or more than 24 windows. */
ZEV_MEDIA_API uint32_t SvcStrategySetAllSvcDownStream(const tagSTRATEGY_DOWN_STREAM_WND *pstWnd,
                                                      uint32_t ulNum);
/* Stores the windows with a stream; splits the receive bandwidth when the set changed. */
ZEV_MEDIA_API uint32_t
SvcStrategyUpdataSvcVideoWnd(const tagSTRATEGY_DOWN_STREAM_WND *pstSvcVideownd, uint32_t ulNum);
/* 1 when two or more windows are not all of one width. */
ZEV_MEDIA_API uint32_t SvcStrategyIsBigWatchMode(const tagSTRATEGY_DOWND_STREAM_WND_TBL *pstWnds);
/* 1 when the counts differ or a new SSRC is not among the old ones. */
ZEV_MEDIA_API uint32_t SvcStrategyIsChosingSsrcChanged(
    const tagSTRATEGY_DOWND_STREAM_WND_TBL *pstOld, const tagSTRATEGY_DOWND_STREAM_WND_TBL *pstNew);
/* Switches the share item's CPU adaptation on; the status itself is not read. */
ZEV_MEDIA_API uint32_t SvcStrategyUpdateShareStatus(void *pShareStatus);

/* ---- CPU adaptation --------------------------------------------------------------------- */

/* CPU detection does not run on this system: both answer 0 and do nothing. */
ZEV_MEDIA_API uint32_t CpuAdapterStrategyStartCpuDetct(void);
ZEV_MEDIA_API uint32_t CpuAdapterStrategyStopCpuDect(void);
/* Parameters of item 0 (video) or 1 (share); other items are ignored. */
ZEV_MEDIA_API uint32_t CpuAdapterStrategySetAdapterParams(uint32_t enItem,
                                                          const tagCupAdapterParams *pstParams);
ZEV_MEDIA_API uint32_t CpuAdapterStrategyGetAdapterParams(uint32_t enItem,
                                                          tagCupAdapterParams *pstParams);
/* One result-callback slot. */
ZEV_MEDIA_API uint32_t CpuAdapterStrategyRegisterCallBack(void *pObjInstance,
                                                          CPUADAPTER_PFN_CALLBACK pfnCallBack);
/* The performance level, the last usage and the thresholds of the CPU controller. */
ZEV_MEDIA_API uint32_t
CpuAdapterStrategyGetCupCtrlParams(tagCupAdapterAutoCtrlParams *pstCpuAdapterAutoCtrlParams);
/* Builds the video CPU ladder from the active table (one level per class run, at most five,
 * current level at the top), stores it and copies it out. */
ZEV_MEDIA_API uint32_t
SvcStrategyGetVideoCpuAdapterTable(tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE *pstTable);
/* The width of the current CPU level; 0 without a ladder. */
ZEV_MEDIA_API uint32_t SvcStrategyGetLimitMaxSendResolution(unsigned short *pusWidth);

#ifdef __cplusplus
}
#endif

#endif
