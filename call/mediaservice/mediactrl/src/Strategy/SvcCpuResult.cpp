/* What a CPU adapter result does: for video, one step on the CPU ladder and a new layer choice
 * under the new width cap (or, below the lowest level, a request to close the camera); for
 * screen sharing, the host's answer through callback 7. */

#include "SvcStrategyInternal.h"

namespace {

struct SvcSize {
    uint16_t usWidth;
    uint16_t usHeight;
};

/* The entry that is both wider and higher than every one kept before it, from 0x0. */
SvcSize SvcStrategyLargest(const tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE &stTable)
{
    SvcSize stMax = {0, 0};
    for (uint32_t i = 0; i < SvcStrategyTableCount(stTable); ++i) {
        const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = stTable.astSet[i];
        if (e.usWidth > stMax.usWidth && e.usHeight > stMax.usHeight) {
            stMax = {e.usWidth, e.usHeight};
        }
    }
    return stMax;
}

void SvcStrategyUpdataMaxUpShare(uint32_t bRaise, unsigned short *pusOpeResult)
{
    if (pusOpeResult == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "usOpeResult is null");
        return;
    }
    uint32_t aulAnswer[3] = {0, 0, 0}; /* level (frame rate), width, height */
    SvcStrategyRaiseCallBack(STRATEGY_CB_CPU_ADAPTER_RESULT, bRaise, aulAnswer);
    MEDIASERVICE_LOG(E_LOG_INFO, "[CPU]adapter result Level(FrameRate):%u,w(%u) * h(%u)",
                     aulAnswer[0], aulAnswer[1], aulAnswer[2]);
    *pusOpeResult = static_cast<unsigned short>(aulAnswer[0]);
}

}  // namespace

uint32_t SvcStrategyUpdataMaxUpVideo(uint32_t bRaise, unsigned short *pusOpeResult)
{
    if (pusOpeResult == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "usOpeResult is null");
        return 1;
    }
    tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE &stLevels = g_stSvcStrategyState.stCpuLevelTable;
    *pusOpeResult = 0;
    if (stLevels.usCurLevel == 0 || stLevels.usLevelNum == 0) {
        /* No ladder (never built, or the strategy was ended): nothing to move, and no reason
         * to close the camera. */
        MEDIASERVICE_LOG(E_LOG_WARNING, "[CPU]no cpu level table, result ignored");
        return 0;
    }
    if (stLevels.usLevelNum > STRATEGY_MAX_CPU_LEVEL) {
        stLevels.usLevelNum = STRATEGY_MAX_CPU_LEVEL;
    }
    if (stLevels.usCurLevel > stLevels.usLevelNum) {
        stLevels.usCurLevel = stLevels.usLevelNum;
    }
    const tagSVCSTRATEGY_CPU_ADAPTER_LEVEL &stCur = stLevels.astLevel[stLevels.usCurLevel - 1];
    MEDIASERVICE_LOG(E_LOG_INFO, "[CPU]adapter current level:%u, resolution:%u * %u",
                     stLevels.usCurLevel, stCur.usWidth, stCur.usHeight);
    SvcSize stSent = {0, 0};
    if (bRaise != 0) {
        if (stLevels.usCurLevel < stLevels.usLevelNum) {
            ++stLevels.usCurLevel;
        } else {
            /* At the top: worth a new choice only when the encoders send less than it. */
            SvcSize stLayer = SvcStrategyLargest(g_stSvcStrategyState.stChoicedResolutionTable);
            const tagSVCSTRATEGY_CPU_ADAPTER_LEVEL &stTop =
                stLevels.astLevel[stLevels.usLevelNum - 1];
            if (stTop.usWidth <= stLayer.usWidth || stTop.usHeight <= stLayer.usHeight) {
                MEDIASERVICE_LOG(E_LOG_WARNING,
                                 "[CPU]reached max level, and current encoder level equal to cpu "
                                 "level,return");
                return 0;
            }
            stSent = stLayer;
        }
    } else {
        if (stLevels.usMinLevel >= stLevels.usCurLevel) {
            uint32_t ulCameraOff = 0;
            SvcStrategyRaiseCallBack(STRATEGY_CB_LOCAL_CAMERA_SWITCH, 0, &ulCameraOff);
            MEDIASERVICE_LOG(E_LOG_WARNING,
                             "[CPU]reached min level, notify ui close camera, return");
            return 0;
        }
        --stLevels.usCurLevel;
    }
    const uint16_t usLevel = stLevels.usCurLevel;
    *pusOpeResult = usLevel;

    SvcSize stWanted = SvcStrategyLargest(g_stSvcStrategyState.stWatchReqTable);
    if ((stWanted.usWidth == 0 && stWanted.usHeight == 0) ||
        (stWanted.usHeight <= stSent.usHeight && stWanted.usWidth <= stSent.usWidth)) {
        MEDIASERVICE_LOG(
            E_LOG_WARNING,
            "[CPU]adapter result Level:%u, and current send resolution(%u) equal to max "
            "watchreq resolution(%u), return",
            usLevel, stSent.usWidth, stWanted.usWidth);
        return 0;
    }
    const tagSVCSTRATEGY_CPU_ADAPTER_LEVEL &stNew = stLevels.astLevel[usLevel - 1];
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "[CPU][svcwatch-cpu-limit]adapter result Level:%u, limit max encoder:%u * %u",
                     usLevel, stNew.usWidth, stNew.usHeight);
    /* The stored requests again, under the new cap; they are not stored anew. */
    tagSTRATEGY_S_UP_STREAM_INFO stSet = {};
    stSet.stTable = g_stSvcStrategyState.stWatchReqTable;
    if (SvcStrategyUpdataSvcUpStream(&stSet, 0, 0) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[CPU]CallBasicUpdataSvcUpStream fail!");
    }
    return 0;
}

void SvcStrategyUpdataMaxUpStreamByCpuAdapterCb(void *pObj, uint32_t enItem, uint32_t enResult,
                                                unsigned short *pusOpeResult)
{
    (void)pObj;
    /* Adapter results may come from any thread: they take the facade's lock. */
    SvcStrategyLock stLock;
    MEDIASERVICE_LOG(E_LOG_INFO, "enMediaTyp:%u, enOperate:%u", enItem, enResult);
    const uint32_t bRaise = enResult == CPUADAPTER_RESULT_RAISE ? 1 : 0;
    if (enItem == CPUADAPTER_ITEM_VIDEO) {
        SvcStrategyUpdataMaxUpVideo(bRaise, pusOpeResult);
    } else {
        SvcStrategyUpdataMaxUpShare(bRaise, pusOpeResult);
    }
}
