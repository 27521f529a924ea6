// Setup of one up stream: its encoder made, parameterised and fed by the capture, its RTCP
// decoder made and paired with it, both started.

#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_upstream.h"
#include "zev_svc_srtp.h"

namespace {

constexpr uint32_t kChannelMode = 1;
constexpr uint32_t kEncoderArqMs = 1000;
constexpr uint32_t kDecoderArqMs = 500;

// The packet callback's user value: the entry's address, sign-extended to 64 bits.
uint64_t EntryId(const tagMMVUPSTREAM *pstUp)
{
    return static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<intptr_t>(pstUp)));
}

bool CreateEncoder(tagMMVINSTANCE *pstMmv, tagMMVUPSTREAM &up)
{
    if (up.hEncChannel != nullptr) {
        return true;
    }
    int32_t ret = ZEV_V_Encoder_Create(&up.hEncChannel, kChannelMode, ZEV_V_ROLE_MEDIA);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Create, ret(%d)", ret);
        return false;
    }
    uint64_t id = EntryId(&up);
    ret =
        ZEV_V_Encoder_SetPktCallBack(up.hEncChannel, VideoSvcEncoderSendProcAddMutex, id, nullptr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetPktCallBack(VideoSvcEncoderSendProcAddMutex), ret(%d)",
                    ret);
        return false;
    }
    MMV_LOG_INFO("before set uiUserID:%llu, pstMmv:%p", static_cast<unsigned long long>(id),
                 static_cast<void *>(pstMmv));
    ret = ZEV_V_Encoder_SetUnsentPktCallBack(up.hEncChannel, VideoSvcUnsentPktCallBack,
                                             reinterpret_cast<uintptr_t>(pstMmv));
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetUnsentPktCallBack:ret(%d)", ret);
        return false;
    }
    return true;
}

// The encoder's steps after its parameters: H.264 settings, pre-processing, the capture feed
// and the characteristic settings. Only their failures' reports remain.
void FinishEncoder(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    ZEV_V_H264_PARAMS h264;
    MmvFillUpH264Params(pstMmv, &up, &h264);
    int32_t ret = ZEV_V_Encoder_SetH264Params(up.hEncChannel, &h264);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetH264Params:ret(%d)", ret);
        return;
    }
    const ZEV_V_PREPROCESS_PARAMS pre = {{0, 0, 2}};
    ret = ZEV_V_Encoder_SetPreProcessParams(up.hEncChannel, &pre);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetPreProcessParams:ret(%d)", ret);
    }
    if (pstMmv->hCapture != nullptr && up.bCaptureConnected == 0) {
        ret = ZEV_V_Capture_Connect(pstMmv->hCapture, up.hEncChannel);
        if (ret == ZEV_V_OK) {
            up.bCaptureConnected = 1;
            MMV_LOG_INFO(
                "ZEV_V_Capture_Connect ok index(%d) ssrc(%d) hCapture(%p) "
                "hEncChannel(%p)",
                uiIndex, up.uiSsrc, pstMmv->hCapture, up.hEncChannel);
        } else {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Connect(capture,encoder):ret(%d)", ret);
        }
    }
    const ZEV_V_CODER_CHR_PARAMS chr = {{33, 5, 18}};
    ret = ZEV_V_Encoder_SetChrParams(up.hEncChannel, &chr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetChrParams:ret(%d)", ret);
    }
    MMV_LOG_INFO("RETURN");
}

// The encoder of the up stream: false when a step that the stream cannot do without failed.
bool OpenSvcSingleLocalVideo(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    if (!CreateEncoder(pstMmv, up) || MmvUpApplyEncoderParams(pstMmv, uiIndex) != 0) {
        return false;
    }
    MmvUpApplyMaxCap(pstMmv);
    MMV_LOG_INFO("ZEV_V_Encoder_SetFecParams hEncChannel:%p 5 true", up.hEncChannel);
    const ZEV_V_FEC_PARAMS fec = {5.0f, 1};
    int32_t ret = ZEV_V_Encoder_SetFecParams(up.hEncChannel, &fec);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetFecParams:ret(%d)", ret);
        return false;
    }
    FinishEncoder(pstMmv, uiIndex);
    return true;
}

void EncoderSetRtcpParams(const tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    ZEV_V_RTCP_PARAMS rtcp{};
    rtcp.uiRtcpMode = 1;
    rtcp.bEnableTmmbr = 1;
    MMV_LOG_INFO(
        "ZEV_V_Encoder_SetRtcpParams hEncChannel:%p, svcIndex:%u, bEnableTmmbr:%d, "
        "enCaptureType:%d",
        up.hEncChannel, uiIndex, rtcp.bEnableTmmbr, MmvCaptureType(pstMmv));
    int32_t ret = ZEV_V_Encoder_SetRtcpParams(up.hEncChannel, &rtcp);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetRtcpParams:ret(%d)", ret);
        MMV_LOG_ERR("err>EncoderSetRtcpParams:ret(%d) index(%d) ssrc(%d)", ret, uiIndex, up.uiSsrc);
        return;
    }
    ret = ZEV_V_Encoder_SetArqParams(up.hEncChannel, kEncoderArqMs);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetArqParams:ret(%d)", ret);
    }
}

void DecoderSetFecParams(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    int32_t ret = ZEV_V_Decoder_SetArqParams(up.hDecChannel, kDecoderArqMs);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_SetArqParams:ret(%d)", ret);
    }
    MMV_LOG_INFO("DecoderSetFecParams ok index(%d) ssrc(%d)", uiIndex, up.uiSsrc);
    MmvBitsSet(&pstMmv->ulChannelOpened, MMV_SWITCH_SVC_UP_STREAM);
}

// A re-made encoder of an SSRC that has sent before goes on from the sequence number that the
// SSRC's SRTP context expects next, or the far end's replay check would drop its packets.
void ContinueSrtpSequence(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM &up)
{
    if (pstMmv->bSrtpSendEnable == 0) {
        return;
    }
    uint32_t last = ZEV_SrtpGetLastSendSn(up.uiSsrc);
    if (last >= 0x10000) {
        return;
    }
    uint16_t next = static_cast<uint16_t>(last + 1);
    int32_t ret = ZEV_V_Encoder_SetHighExtAttribute(up.hEncChannel, ZEV_V_ENCODER_RTP_SEQ_EXT,
                                                    &next, sizeof(next));
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetHighExtAttribute(ZEV_V_ENCODER_RTP_SEQ_EXT):ret(%d)",
                    ret);
    }
}

// Pairs and starts encoder and decoder: false when the local SSRC was refused (both then stay
// made and paired, not started).
bool ConnectAndStart(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    (void)EngineEncoderConnect(up.hEncChannel, up.hDecChannel);
    up.bConnected = 1;
    EncoderSetRtcpParams(pstMmv, uiIndex);
    uint32_t ars = EncoderSetArsParams(pstMmv, uiIndex);
    if (ars != 0) {
        MMV_LOG_ERR("err>EncoderSetArsParams:ret(%d) index(%d) ssrc(%d)", ars, uiIndex, up.uiSsrc);
    }
    DecoderSetFecParams(pstMmv, uiIndex);
    ContinueSrtpSequence(pstMmv, up);
    ZEV_V_LOCAL_SSRC ssrc{};
    ssrc.uiMediaSsrc = up.uiSsrc;
    ssrc.uiSenderSsrc = up.uiSsrc;
    int32_t ret = ZEV_V_Encoder_SetLocalSSRC(up.hEncChannel, &ssrc);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetLocalSSRC ret(%d)", ret);
        MMV_LOG_INFO("RETURN");
        return false;
    }
    MMV_LOG_INFO("ZEV_V_Encoder_SetFirResponseInterval, interval(%u)", pstMmv->uiFirRespInterval);
    if (pstMmv->uiFirRespInterval != 0) {
        ret = ZEV_V_Encoder_SetFirResponseInterval(up.hEncChannel, pstMmv->uiFirRespInterval);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_SetFirResponseInterval:ret(%d)", ret);
        }
    }
    ret = ZEV_V_Encoder_Start(up.hEncChannel);
    if (ret == ZEV_V_OK) {
        up.bEncStart = 1;
    } else {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Start ret(%d)", ret);
    }
    ret = ZEV_V_Decoder_Start(up.hDecChannel);
    if (ret == ZEV_V_OK) {
        up.bDecStart = 1;
    } else {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_Start ret(%d)", ret);
    }
    return true;
}

}  // namespace

int VideoSvcUnsentPktCallBack(uint64_t, const uint8_t *, uint32_t)
{
    return 0;
}

uint32_t SVCAddUpStream(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    if (pstMmv == nullptr || uiIndex >= MMV_MAX_SVC_UP_STREAM_NUM) {
        return 0;
    }
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    MMV_LOG_INFO("trace in index(%d) ssrc(%d)", uiIndex, up.uiSsrc);
    if (!OpenSvcSingleLocalVideo(pstMmv, uiIndex)) {
        MMV_LOG_ERR("err>OpenSvcSingleLocalVideo:Open fail");
        return 0;
    }
    // A decoder left by an earlier stopped setup is used again rather than leaked.
    if (up.hDecChannel == nullptr) {
        int32_t ret = ZEV_V_Decoder_Create(&up.hDecChannel, kChannelMode, ZEV_V_ROLE_RTCP);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_Create:ret(%d)", ret);
            return 0;
        }
        MMV_LOG_INFO("ZEV_V_Decoder_Create ok! index(%d) ssrc(%d) hDecChannel(%p)", uiIndex,
                     up.uiSsrc, up.hDecChannel);
    }
    if (up.hEncChannel != nullptr && up.hDecChannel != nullptr &&
        !ConnectAndStart(pstMmv, uiIndex)) {
        return 0;
    }
    SVCUpdateDownStreamEncSsrc(pstMmv);
    MMV_LOG_INFO("trace out index(%d) ssrc(%d)", uiIndex, up.uiSsrc);
    return 1;
}
