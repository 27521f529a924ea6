/* The CPU adapter: per-item parameters, its result-callback slot, the view of the CPU
 * controller, and the video CPU ladder whose current level caps the width of every layer. */

#include "SvcStrategyInternal.h"

namespace {

/* Outside the cleared strategy state: zero at load, kept for the life of the process. */
struct SvcCpuAdapterState {
    tagCupAdapterParams astParams[CPUADAPTER_ITEM_NUM];
    void *pObj;
    CPUADAPTER_PFN_CALLBACK pfnCallBack;
};
SvcCpuAdapterState s_stCpuAdapter = {};

}  // namespace

uint32_t CpuAdapterStrategyStartCpuDetct(void)
{
    /* No detection runs on this system; results come from whoever calls the handler. */
    return 0;
}

uint32_t CpuAdapterStrategyStopCpuDect(void)
{
    return 0;
}

uint32_t CpuAdapterStrategySetAdapterParams(uint32_t enItem, const tagCupAdapterParams *pstParams)
{
    if (pstParams == nullptr) {
        return 1;
    }
    MEDIASERVICE_LOG(
        E_LOG_INFO,
        "[CPU]Item:%d(0:video,1:share), bEnable:%u, levelbegin:%u, level1:%u, level2:%u",
        static_cast<int>(enItem), pstParams->bEnable, pstParams->usLevelBegin, pstParams->usLevel1,
        pstParams->usLevel2);
    if (enItem < CPUADAPTER_ITEM_NUM) {
        s_stCpuAdapter.astParams[enItem] = *pstParams;
    }
    return 0;
}

uint32_t CpuAdapterStrategyGetAdapterParams(uint32_t enItem, tagCupAdapterParams *pstParams)
{
    if (pstParams == nullptr) {
        return 1;
    }
    if (enItem < CPUADAPTER_ITEM_NUM) {
        *pstParams = s_stCpuAdapter.astParams[enItem];
    }
    return 0;
}

uint32_t CpuAdapterStrategyRegisterCallBack(void *pObjInstance, CPUADAPTER_PFN_CALLBACK pfnCallBack)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "[CPU]pObjInstance:%u, callback:%u",
                     SvcStrategyLogAddr(pObjInstance), SvcStrategyLogAddr(pfnCallBack));
    if (pfnCallBack == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]pfnCallBack is null");
        return 1;
    }
    s_stCpuAdapter.pObj = pObjInstance;
    s_stCpuAdapter.pfnCallBack = pfnCallBack;
    return 0;
}

uint32_t CpuAdapterStrategyReportResult(uint32_t enItem, uint32_t enResult,
                                        unsigned short *pusOpeResult)
{
    /* A detection thread reports beside the facades: the slot is read under their lock, and
     * the handler takes it again (it is recursive). */
    SvcStrategyLock stLock;
    CPUADAPTER_PFN_CALLBACK pfnCallBack = s_stCpuAdapter.pfnCallBack;
    if (pfnCallBack == nullptr) {
        return 1;
    }
    pfnCallBack(s_stCpuAdapter.pObj, enItem, enResult, pusOpeResult);
    return 0;
}

uint32_t CpuAdapterStrategyGetCupCtrlParams(
    tagCupAdapterAutoCtrlParams *pstCpuAdapterAutoCtrlParams)
{
    if (pstCpuAdapterAutoCtrlParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]pstCpuAdapterAutoCtrlParams is null");
        return 1;
    }
    tagCPU_Info stCpuInfo = {};
    if (g_CpuConsumptionControl.GetCpuCtrlParams(&stCpuInfo) != 1) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]get cpu params failed");
        return 1;
    }
    pstCpuAdapterAutoCtrlParams->usPerformanceLevel =
        static_cast<uint16_t>(GetCpuPerformanceLevel());
    pstCpuAdapterAutoCtrlParams->usCpuUsage = stCpuInfo.ucCpuUsage;
    pstCpuAdapterAutoCtrlParams->usAboveThreshold = stCpuInfo.ucAboveThreshold;
    pstCpuAdapterAutoCtrlParams->usStableThreshold = stCpuInfo.ucStableThreshold;
    pstCpuAdapterAutoCtrlParams->usBelowThreshold = stCpuInfo.ucBelowThreshold;
    return 0;
}

uint32_t SvcStrategyGetVideoCpuAdapterTable(tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE *pstTable)
{
    uint16_t usRowNum = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows =
        SvcStrategyGetVideoResolutionConfigTable(&usRowNum);
    if (pstRows == nullptr || usRowNum == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]svc resolution config table is not set!");
        return 1;
    }
    /* One level per class run: the top row of each run. */
    tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE stLevels = {};
    uint32_t ulCount = 0;
    uint32_t enPrevType = STATEGY_RESOLUTION_TYPE_NONE;
    for (uint16_t r = 0; r < usRowNum; ++r) {
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &stRow = pstRows[r];
        if (stRow.enResolutionType == enPrevType) {
            continue;
        }
        if (stRow.usWidth == 0 && stRow.usHeight == 0) {
            break;
        }
        if (ulCount == STRATEGY_MAX_CPU_LEVEL) {
            /* A replaced table may have more runs than the ladder has room for. */
            MEDIASERVICE_LOG(E_LOG_WARNING, "[CPU]more than %u resolution classes, keep the first",
                             ulCount);
            break;
        }
        stLevels.astLevel[ulCount].usWidth = stRow.usWidth;
        stLevels.astLevel[ulCount].usHeight = stRow.usHeight;
        stLevels.astLevel[ulCount].usFrameRate = stRow.usMaxFrameRate;
        ++ulCount;
        enPrevType = stRow.enResolutionType;
    }
    if (ulCount == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]resolution type num < 1, return");
        return 1;
    }
    /* Ascending: level 1 is the smallest. */
    for (uint32_t j = 0; j < ulCount / 2; ++j) {
        tagSVCSTRATEGY_CPU_ADAPTER_LEVEL &stLow = stLevels.astLevel[j];
        tagSVCSTRATEGY_CPU_ADAPTER_LEVEL &stHigh = stLevels.astLevel[ulCount - 1 - j];
        if (stLow.usWidth > stHigh.usWidth) {
            tagSVCSTRATEGY_CPU_ADAPTER_LEVEL stSwap = stLow;
            stLow = stHigh;
            stHigh = stSwap;
        }
    }
    stLevels.usLevelNum = static_cast<uint16_t>(ulCount);
    stLevels.usMinLevel = 1;
    stLevels.usCurLevel = static_cast<uint16_t>(ulCount);
    for (uint32_t i = 0; i < ulCount; ++i) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[CPU]i = %u, W:%u,H:%u,F:%u", i, stLevels.astLevel[i].usWidth,
                         stLevels.astLevel[i].usHeight, stLevels.astLevel[i].usFrameRate);
    }
    g_stSvcStrategyState.stCpuLevelTable = stLevels;
    if (pstTable != nullptr) {
        *pstTable = stLevels;
    }
    return 0;
}

uint32_t SvcStrategyGetLimitMaxSendResolution(unsigned short *pusWidth)
{
    if (pusWidth == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pusWidth is null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    if (!SvcStrategyReadParams(&stParams)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StrategyParamsGetParams error");
        return 1;
    }
    const tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE &stLevels =
        g_stSvcStrategyState.stCpuLevelTable;
    uint32_t ulLevel = stLevels.usCurLevel;
    if (ulLevel > STRATEGY_MAX_CPU_LEVEL) {
        ulLevel = STRATEGY_MAX_CPU_LEVEL;
    }
    *pusWidth = ulLevel == 0 ? 0 : stLevels.astLevel[ulLevel - 1].usWidth;
    return 0;
}
