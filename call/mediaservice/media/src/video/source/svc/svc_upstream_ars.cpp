// Adaptive-rate settings of an up-stream encoder: the ranges of all its configuration rows.

#include "mmv_service.h"
#include "mmv_upstream.h"

uint32_t EncoderSetArsParams(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    if (pstMmv == nullptr || uiIndex >= MMV_MAX_SVC_UP_STREAM_NUM) {
        MMV_LOG_ERR("pstMmv is null!");
        return 4;
    }
    const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    const tagMMVSVCSTREAMENTRY &res = up.stResolution;
    // Row 0 counts even when the host says 0 or 1 rows; a count above the 16 rows the entry has
    // room for is the host's mistake and reads no further.
    uint32_t rows = res.uiCfgNum < MMV_SVC_CFG_ITEM_NUM ? res.uiCfgNum : MMV_SVC_CFG_ITEM_NUM;
    const tagMMVSVCCFGITEM &first = res.astCfg[0];
    uint32_t maxRate = first.usMaxDataRate;
    uint32_t minRate = first.usMinDataRate;
    uint32_t maxFps = first.usMaxFrameRate;
    uint32_t minFps = first.usMinFrameRate;
    for (uint32_t i = 1; i < rows; i++) {
        const tagMMVSVCCFGITEM &row = res.astCfg[i];
        maxRate = row.usMaxDataRate > maxRate ? row.usMaxDataRate : maxRate;
        minRate = row.usMinDataRate < minRate ? row.usMinDataRate : minRate;
        maxFps = row.usMaxFrameRate > maxFps ? row.usMaxFrameRate : maxFps;
        minFps = row.usMinFrameRate < minFps ? row.usMinFrameRate : minFps;
    }
    ZEV_V_ARS_PARAMS ars{};
    ars.bCtrlResolution = 1;
    ars.bMotiondetect = 1;
    ars.bCtrlFrameRate = 1;
    ars.bCtrlFec = 1;
    ars.bDataShaping = 0;
    ars.uiMaxBitRate = maxRate;
    ars.uiMinBitRate = minRate;
    ars.uiMaxFrameRate = maxFps;
    ars.uiMinFrameRate = minFps;
    const uint32_t bEnableArs = 1;
    MMV_LOG_INFO(
        "ZEV_V_Encoder_SetArsParams, hEncChannel:%p, bEnableArs:%d, bCtrlResolution:%d, "
        "bCtrlFrameRate:%d, bCtrlFec:%d, bitrate scope[%u, %u], framerate scope[%u, %u], "
        "bDataShaping:%d, bMotiondetect:%d",
        up.hEncChannel, bEnableArs, ars.bCtrlResolution, ars.bCtrlFrameRate, ars.bCtrlFec,
        ars.uiMinBitRate, ars.uiMaxBitRate, ars.uiMinFrameRate, ars.uiMaxFrameRate,
        ars.bDataShaping, ars.bMotiondetect);
    int32_t ret = ZEV_V_Encoder_SetArsParams(up.hEncChannel, bEnableArs, &ars);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetArsParams:ret(%d)", ret);
        return 1;
    }
    MMV_LOG_INFO("ZEV_V_Encoder_SetArsParams ok");
    return 0;
}
