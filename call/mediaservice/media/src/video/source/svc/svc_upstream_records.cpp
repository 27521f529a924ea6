// The engine records of an up-stream encoder, built from the instance and the up stream's
// resolution entry. The same records serve the first setup and every later re-parameterisation.

#include "mmv_service.h"
#include "mmv_upstream.h"

namespace {

constexpr uint32_t kCodecSoft = 1000;
constexpr uint32_t kCodecHard = 1001;
constexpr uint32_t kBitRateCap = 1536;       // kbit/s
constexpr uint32_t kTunnelBitRateCap = 768;  // kbit/s, in tunnel mode
constexpr uint32_t kQpLimitH264Flag = 30;
constexpr uint32_t kQpLimit = 12;

uint32_t LayerCount(const tagMMVUPSTREAM *pstUp)
{
    uint32_t count = pstUp->stResolution.uiCfgNum;
    return count < MMV_UP_MAX_LAYERS ? count : MMV_UP_MAX_LAYERS;
}

bool TunnelMode(const tagMMVINSTANCE *pstMmv)
{
    return pstMmv->uiArsSwitch1 == 1 || pstMmv->uiArsSwitch2 == 1;
}

}  // namespace

uint32_t MmvUpIsTiny(const tagMMVUPSTREAM *pstUp)
{
    return pstUp->uiWidth == 160 && pstUp->uiHeight == 90 ? 1 : 0;
}

void MmvFillUpEncoderParams(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM *pstUp,
                            uint32_t bHarq, ZEV_V_ENCODER_PARAMS *pstOut)
{
    *pstOut = ZEV_V_ENCODER_PARAMS{};
    pstOut->uiMode = 2;
    pstOut->uiProfileMode = 2;
    pstOut->uiCodecType =
        pstUp->bHardEncoder == 1 && MmvUpIsTiny(pstUp) == 0 ? kCodecHard : kCodecSoft;
    pstOut->uiPayloadType = pstMmv->uiEncPayloadType;
    pstOut->uiRcMode = 2;
    pstOut->uiLayerMode = 1;
    // The engine takes the layers largest first: the last item goes to the first slot.
    uint32_t count = LayerCount(pstUp);
    pstOut->uiLayerCount = count;
    for (uint32_t k = 0; k < count; k++) {
        const tagMMVSVCCFGITEM &item = pstUp->stResolution.astCfg[k];
        ZEV_V_ENCODER_LAYER &layer = pstOut->astLayer[count - 1 - k];
        layer.uiWidth = item.usWidth;
        layer.uiHeight = item.usHeight;
        layer.uiMinFrameRate = item.usMinFrameRate;
        layer.uiMaxFrameRate = item.usMaxFrameRate;
    }
    pstOut->uiKeyInterval = pstMmv->uiKeyInterval;
    pstOut->uiWidth = pstUp->uiWidth;
    pstOut->uiHeight = pstUp->uiHeight;
    pstOut->fFrameRate = static_cast<float>(pstUp->uiFrameRate);
    uint32_t bandwidth = pstUp->stResolution.usBandWidth;
    uint32_t cap = TunnelMode(pstMmv) ? kTunnelBitRateCap : kBitRateCap;
    pstOut->uiBitRate = bandwidth < cap ? bandwidth : cap;
    pstOut->uiMaxBitRate = bandwidth;
    pstOut->uiSendBitRate = bandwidth;
    pstOut->uiMtu = pstMmv->uiMtu;
    pstOut->bHarq = bHarq;
    pstOut->uiQpLimit = pstMmv->bEncParamFlag != 0 && pstMmv->enEncCodecType == MMV_CODEC_H264
                            ? kQpLimitH264Flag
                            : kQpLimit;
}

void MmvFillUpQualityParams(const tagMMVUPSTREAM *pstUp, ZEV_V_QUALITY_PARAMS *pstOut)
{
    *pstOut = ZEV_V_QUALITY_PARAMS{};
    uint32_t count = LayerCount(pstUp);
    pstOut->usCount = static_cast<uint16_t>(count);
    for (uint32_t k = 0; k < count; k++) {
        const tagMMVSVCCFGITEM &item = pstUp->stResolution.astCfg[k];
        pstOut->astPair[count - 1 - k].usMinBitRate = item.usMinDataRate;
        pstOut->astPair[count - 1 - k].usMaxBitRate = item.usMaxDataRate;
    }
}

void MmvFillUpH264Params(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM *pstUp,
                         ZEV_V_H264_PARAMS *pstOut)
{
    *pstOut = ZEV_V_H264_PARAMS{};
    if (pstMmv->ucPacketMode <= 2) {
        pstOut->uiPacketMode = pstMmv->ucPacketMode;
    } else {
        MMV_LOG_ERR("err>ucPacketMode is unknown");
    }
    // Words 0x04 to 0x14, then 0x1C to 0x28 around the P number.
    static const uint32_t kHead[5] = {1, 100, 1, 0, 4};
    static const uint32_t kTail[4] = {0, 0, 1, 0};
    for (uint32_t i = 0; i < 5; i++) {
        pstOut->auiWord1to5[i] = kHead[i];
    }
    for (uint32_t i = 0; i < 4; i++) {
        pstOut->auiWord7to10[i] = kTail[i];
    }
    pstOut->uiScalePNum = MmvUpIsTiny(pstUp) != 0 ? 1 : pstUp->uiScalePNum;
}

uint32_t MmvUpSetHarq(const tagMMVINSTANCE *pstMmv, ZEV_V_HANDLE hEncoder)
{
    uint32_t id = pstMmv->uiRtpHdrExtId;
    if (id < 1 || id > 14 || pstMmv->enEncCodecType != MMV_CODEC_H264) {
        return 0;
    }
    uint8_t ucId = static_cast<uint8_t>(id);
    int32_t ret = ZEV_V_Encoder_SetHighExtAttribute(hEncoder, ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID,
                                                    &ucId, sizeof(ucId));
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR(
            "err>ZEV_V_Encoder_SetHighExtAttribute(ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID) "
            "ret(%d)",
            ret);
    }
    return 1;
}

uint32_t MmvUpApplyEncoderParams(const tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    ZEV_V_ENCODER_PARAMS params;
    MmvFillUpEncoderParams(pstMmv, &up, MmvUpSetHarq(pstMmv, up.hEncChannel), &params);
    MMV_LOG_INFO(
        "index:%u, uiWidth:%u, uiHeight:%u, fFrameRate:%f, uiMaxBitRate:%u, "
        "uiBitRate:%u, uiSendBitRate:%u",
        uiIndex, params.uiWidth, params.uiHeight, static_cast<double>(params.fFrameRate),
        params.uiMaxBitRate, params.uiBitRate, params.uiSendBitRate);
    int32_t ret = ZEV_V_Encoder_SetParams(up.hEncChannel, &params);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetParams:ret(%d)", ret);
        return 1;
    }
    ZEV_V_QUALITY_PARAMS quality;
    MmvFillUpQualityParams(&up, &quality);
    ret = ZEV_V_Encoder_SetQulityModeParams(up.hEncChannel, 1, &quality);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetQulityModeParams:ret(%d)", ret);
        return 1;
    }
    return 0;
}

void MmvUpApplyMaxCap(tagMMVINSTANCE *pstMmv)
{
    const uint32_t *cap = pstMmv->auiEncoderMaxCap;
    if (cap[0] != 0) {
        (void)MMVSetEncoderMaxCap(pstMmv, cap[0], cap[1], cap[2], cap[3]);
    }
}
