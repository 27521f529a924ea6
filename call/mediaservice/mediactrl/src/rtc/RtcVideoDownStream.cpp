// One remote video stream of the RTC media layer: its decoder, the feedback encoder connected to
// it, and its render.
#include <string.h>

#include "RtcMediaLog.h"
#include "RtcVideo.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kMaxJbDepth = 2500;
constexpr uint32_t kFirMethod = 1;
constexpr uint8_t kHarqId = 1;
constexpr uint32_t kAntiPktLoss = 30;

// The decoder messages a down stream registers for, with their names.
struct MsgName {
    uint32_t uiId;
    const char *pcName;
};
constexpr MsgName kDecoderMsgs[] = {
    {ZEV_V_MSG_DECODE_SIZE_CHANGED, "ZEV_V_MSG_DECODE_SIZE_CHANGED"},
    {ZEV_V_MSG_IDR_RECIEVE, "ZEV_V_MSG_IDR_RECIEVE"},
    {ZEV_V_MSG_IDR_REQUEST, "ZEV_V_MSG_IDR_REQUEST"},
};

}  // namespace

RTCVideoUpStream::RTCVideoUpStream() {}

RTCVideoUpStream::~RTCVideoUpStream() {}

CRTCVideoDownStream::CRTCVideoDownStream()
    : m_uiSsrc(0),
      m_uiWidth(0),
      m_uiHeight(0),
      m_hEncChannel(nullptr),
      m_bEncStarted(0),
      m_bConnected(0),
      m_hDecChannel(nullptr),
      m_bDecStarted(0),
      m_pRender(new CRTCVideoRender),
      m_bRenderEnabled(0),
      m_stCallBackFunc{}
{
}

CRTCVideoDownStream::~CRTCVideoDownStream()
{
    if (m_uiSsrc != 0 || m_hEncChannel != nullptr || m_hDecChannel != nullptr) {
        ReleaseDownStreamCoder();
    }
    delete m_pRender;
}

int32_t CRTCVideoDownStream::RTCSetDownStreamCallBackFunc(
    const tagRTCV_CALLBACK_FUNC *in_pfnCallBackFunc)
{
    if (in_pfnCallBackFunc == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "in_pfnCallBackFunc is null!");
        return 1;
    }
    m_stCallBackFunc = *in_pfnCallBackFunc;
    return 0;
}

uint32_t CRTCVideoDownStream::GetSsrc()
{
    return m_uiSsrc;
}

uint32_t CRTCVideoDownStream::IsDecStart()
{
    return m_bDecStarted;
}

CRTCVideoRender *CRTCVideoDownStream::GetVideoRender()
{
    return m_pRender;
}

int32_t CRTCVideoDownStream::RTCUpdateDownStream()
{
    return 0;
}

int32_t CRTCVideoDownStream::RTCRemoveDownStream()
{
    ReleaseDownStreamCoder();
    return 0;
}

int32_t CRTCVideoDownStream::RTCAddDownStream(const tagRTCV_DOWN_STREAM_PARAM *in_pDownStreamParam,
                                              uint16_t usPayloadNum, const uint16_t *pusPayloadType)
{
    if (in_pDownStreamParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "in_pDownStreamParam is null!");
        return 1;
    }
    const tagRTCV_DOWN_STREAM_PARAM &stParam = *in_pDownStreamParam;
    RTCMEDIA_LOG(E_LOG_INFO, ">>>>create down stream(%u) Enter", stParam.uiSsrc);
    if (stParam.uiSsrc == 0 || stParam.uiWidth == 0 || stParam.uiHeight == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Fields of in_pDownStreamParam error, %d %u*%u!", stParam.uiSsrc,
                     stParam.uiWidth, stParam.uiHeight);
        return 1;
    }
    if (stParam.uiSsrc != m_uiSsrc) {
        m_uiSsrc = stParam.uiSsrc;
        m_uiWidth = stParam.uiWidth;
        m_uiHeight = stParam.uiHeight;
        if (CreateDownStreamCoder(static_cast<int32_t>(stParam.uiMainUpStreamSsrc), usPayloadNum,
                                  pusPayloadType) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "create down stream coder failed");
            // Undone, so that the slot is free and the next table tries again.
            ReleaseDownStreamCoder();
            return 1;
        }
    }
    if (stParam.hWindow == m_pRender->getWindowHandle() && m_bRenderEnabled != 0 &&
        m_bDecStarted != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "render is not changed, do nothing for downstream(%u)",
                     stParam.uiSsrc);
        return 0;
    }
    if (stParam.hWindow != nullptr) {
        tagRTCV_RENDER_PARAM stRender = {1, stParam.hWindow, stParam.uiDisplayMode,
                                         stParam.uiMirrorType, stParam.uiRotation};
        (void)m_pRender->RTCSetVideoRenderParams(&stRender);
        if (m_pRender->EnableRender(m_hDecChannel) == 0) {
            m_bRenderEnabled = 1;
        }
    }
    if (m_bDecStarted == 0) {
        int32_t ret = ZEV_V_Decoder_Start(m_hDecChannel);
        if (ret == 0) {
            m_bDecStarted = 1;
            RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_Start ok");
        } else {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Start: ret(%d)", ret);
        }
    }
    RTCMEDIA_LOG(E_LOG_INFO, "add down stream ok");
    return 0;
}

int32_t CRTCVideoDownStream::CreateDownStreamCoder(int32_t iMainUpStreamSsrc, uint16_t usPayloadNum,
                                                   const uint16_t *pusPayloadType)
{
    if (m_bDecStarted != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "stream working....");
        return 0;
    }
    int32_t ret = ZEV_V_Encoder_Create(&m_hEncChannel, 1, ZEV_V_ROLE_RTCP);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Encoder_Create:ret(%d)!", ret);
        m_hEncChannel = nullptr;
        return 1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Encoder_Create(0x%X) OK.", RtcHex(m_hEncChannel));
    const uint64_t ullSelf = reinterpret_cast<uintptr_t>(this);
    (void)ZEV_V_Encoder_SetPktCallBack(m_hEncChannel, m_stCallBackFunc.pfnVideoSendProc, ullSelf,
                                       m_stCallBackFunc.pfnVideoSendProc);
    if (m_stCallBackFunc.pfnRegisterLocalTmmbr != nullptr &&
        (ret = m_stCallBackFunc.pfnRegisterLocalTmmbr()) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>RegisterSvcLocalTmmbrCallback!iRet:%d", ret);
        return 1;
    }
    ret = CreateRTPDecoder();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Create:ret(%d)", ret);
        return 1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_Create(0x%X) OK.", RtcHex(m_hDecChannel));
    if (m_stCallBackFunc.pfnSVCFrameCallback != nullptr) {
        ret = ZEV_V_DFX_SetHookCallback(m_hDecChannel, m_stCallBackFunc.pfnSVCFrameCallback,
                                        m_uiSsrc, ZEV_V_HOOK_DECODER_OUTPUT,
                                        m_stCallBackFunc.pfnSVCFrameCallback);
        if (ret != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR,
                         "err>>ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_DECODER_OUTPUT):ret(%d)", ret);
            return 1;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "RegisterSVCFrameCallbak ok : %d, decHandle %p ssrc : %u", 0,
                     m_hDecChannel, m_uiSsrc);
    }
    if (EngineEncoderConnect(m_hEncChannel, m_hDecChannel) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "fail to connect encoder to decoder for downstream(%u)!",
                     m_uiSsrc);
        return 1;
    }
    m_bConnected = 1;
    ZEV_V_RTCP_PARAMS stRtcp;
    memset(&stRtcp, 0, sizeof(stRtcp));
    stRtcp.uiRtcpMode = 1;
    stRtcp.bEnableTmmbr = 1;
    ret = ZEV_V_Encoder_SetRtcpParams(m_hEncChannel, &stRtcp);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_SetRtcpParams:ret(%d)", ret);
    }
    if (DecoderSetRtcpParams(m_hDecChannel) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "fail to  set rtcp params for downstream(%u)!", m_uiSsrc);
        return 1;
    }
    if (SetRemoteVideoParams(usPayloadNum, pusPayloadType) != 1) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetRemoteVideoParamsNew for downstream(%u)!", m_uiSsrc);
        return 1;
    }
    ret = ZEV_V_Decoder_SetHighExtAttribute(m_hDecChannel, ZEV_V_DECODER_RTPHEADEXT_HARQ_ID,
                                            &kHarqId, sizeof(kHarqId));
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetHighExtAttribute:ret(%d)", ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_SetHighExtAttribute ok uiHarqId(%d)", kHarqId);
    }
    ZEV_V_LOCAL_SSRC stSsrc;
    memset(&stSsrc, 0, sizeof(stSsrc));
    stSsrc.uiMediaSsrc = m_uiSsrc;
    stSsrc.uiSenderSsrc = static_cast<uint32_t>(iMainUpStreamSsrc);
    ret = ZEV_V_Encoder_SetLocalSSRC(m_hEncChannel, &stSsrc);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_SetLocalSSRC:ret(%d)", ret);
        return 1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Encoder_SetLocalSSRC ok, uiMainUpStreamSsrc:%u",
                 static_cast<uint32_t>(iMainUpStreamSsrc));
    ret = ZEV_V_Decoder_Start(m_hDecChannel);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Start:ret(%d)", ret);
    }
    m_bDecStarted = 1;
    ret = ZEV_V_Encoder_Start(m_hEncChannel);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_Start:ret(%d)", ret);
    }
    m_bEncStarted = 1;
    RTCMEDIA_LOG(E_LOG_INFO, "<<<<create down coder(%u) Leave", m_uiSsrc);
    return 0;
}

int32_t CRTCVideoDownStream::CreateRTPDecoder()
{
    int32_t ret = ZEV_V_Decoder_Create(&m_hDecChannel, 0, ZEV_V_ROLE_MEDIA);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Create:ret(%d)", ret);
        m_hDecChannel = nullptr;
        return ret;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_Create(0x%X) OK.", RtcHex(m_hDecChannel));
    // Only the creation fails the stream: a settings step that fails is logged and ends the
    // configuration.
    const ZEV_V_PXT_PARAMS stPxt = {0, 0};
    if ((ret = ZEV_V_Decoder_SetPXTParam(m_hDecChannel, 0, &stPxt)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetPXTParam:ret(%d)", ret);
        return 0;
    }
    const ZEV_V_JB_PARAMS stJb = {0, kMaxJbDepth};
    if ((ret = ZEV_V_Decoder_SetJBParam(m_hDecChannel, &stJb)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetJBParam:ret(%d)", ret);
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO,
                 "set hDecChannel(%x) pxtEnable(%d) uiFrameBuildDelay(%d) uiMaxJbDepth(%d)",
                 RtcHex(m_hDecChannel), 0, 0, kMaxJbDepth);
    const ZEV_V_CODER_CHR_PARAMS stChr = {{33, 5, 25}};
    if ((ret = ZEV_V_Decoder_SetChrParams(m_hDecChannel, &stChr)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetChrParams:ret(%d)", ret);
        return 0;
    }
    if (RegisterSVCZevMsgCallback() != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>RegisterSVCZevMsgCallback:ret");
    }
    return 0;
}

int32_t CRTCVideoDownStream::EngineEncoderConnect(ZEV_V_HANDLE hEncChannel,
                                                  ZEV_V_HANDLE hDecChannel)
{
    RTCMEDIA_LOG(E_LOG_INFO, "zev_V_Encoder_Connect hEncChannel:%x hDecChannel:%x",
                 RtcHex(hEncChannel), RtcHex(hDecChannel));
    int32_t ret = ZEV_V_Encoder_Connect(hEncChannel, hDecChannel);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_Connect:ret(%d)", ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Encoder_Connect ok");
    }
    return ret;
}

int32_t CRTCVideoDownStream::DecoderSetRtcpParams(ZEV_V_HANDLE hDecChannel)
{
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_SetFirParams hDecChannel:%x enFirMethod:%d",
                 RtcHex(hDecChannel), kFirMethod);
    int32_t ret = ZEV_V_Decoder_SetFirParams(hDecChannel, kFirMethod);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetFirParams:ret(%d)", ret);
        return 1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_SetFirParams ok");
    return 0;
}

int32_t CRTCVideoDownStream::SetRemoteVideoParams(uint16_t usPayloadNum,
                                                  const uint16_t *pusPayloadType,
                                                  const uint16_t *pusPayloadKind)
{
    RTCMEDIA_LOG(E_LOG_INFO, "down index(%u) ssrc(%u)", 0u, m_uiSsrc);
    if (usPayloadNum == 0) {
        return 1;
    }
    if (pusPayloadType == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SetRemoteVideoParams fail, no payload types.");
        return 0;
    }
    for (uint16_t i = 0; i < usPayloadNum; ++i) {
        const uint16_t usKind = pusPayloadKind == nullptr ? 0 : pusPayloadKind[i];
        ZEV_V_DECODER_PARAMS stParams;
        memset(&stParams, 0, sizeof(stParams));
        if (usKind == 0) {
            stParams.uiCodecType = 2000;
        } else if (usKind == 2) {
            stParams.uiCodecType = 2030;
        } else {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>SetRemoteVideoParams fail, decode protocol is invalid.");
            return 0;
        }
        stParams.uiMode = 2;
        stParams.uiPayloadType = pusPayloadType[i];
        stParams.uiWidth = m_uiWidth;
        stParams.uiHeight = m_uiHeight;
        stParams.uiWord10 = 1;
        stParams.uiWord11 = 1;
        stParams.eAntiPktLoss = kAntiPktLoss;
        RTCMEDIA_LOG(E_LOG_INFO,
                     "ZEV_V_Decoder_SetParams:index(%d), ssrc(%u),Pt(%u),CodecType(%u), "
                     "eAntiPktLoss(%d), uiTMMBRBitRate:%u, uiTMMBRMinBitRate:%u, "
                     "uiTMMBRMaxBitRate:%u",
                     0, m_uiSsrc, stParams.uiPayloadType, stParams.uiCodecType, kAntiPktLoss, 0u,
                     0u, 0u);
        int32_t ret = ZEV_V_Decoder_SetParams(m_hDecChannel, &stParams);
        if (ret != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_SetParams:ret(%d)", ret);
            return 0;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Decoder_SetParams ok index(%d) ssrc(%d)", 0, m_uiSsrc);
    }
    return 1;
}

int32_t CRTCVideoDownStream::RegisterSVCZevMsgCallback()
{
    const uint64_t ullSelf = reinterpret_cast<uintptr_t>(this);
    for (const MsgName &stMsg : kDecoderMsgs) {
        int32_t ret = ZEV_V_Engine_SetMsgCallback(ullSelf, stMsg.uiId, m_hDecChannel,
                                                  m_stCallBackFunc.pfnNotifyFromZev);
        if (ret != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_SetMsgCallback(%s):ret(%d)", stMsg.pcName,
                         ret);
            return 1;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_SetMsgCallback(%s) success ssrc : %u, decChannel:%u",
                     stMsg.pcName, m_uiSsrc, RtcHex(m_hDecChannel));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "RegisterSVCZevMsgCallback OK, ssrc: %u, decChannel:%u", m_uiSsrc,
                 RtcHex(m_hDecChannel));
    return 0;
}

int32_t CRTCVideoDownStream::DeRegisterSVCZevMsgCallback()
{
    const uint64_t ullSelf = reinterpret_cast<uintptr_t>(this);
    for (const MsgName &stMsg : kDecoderMsgs) {
        int32_t ret = ZEV_V_Engine_SetMsgCallback(ullSelf, stMsg.uiId, m_hDecChannel, nullptr);
        if (ret != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_SetMsgCallback(%s):ret(%d)", stMsg.pcName,
                         ret);
            return 1;
        }
    }
    RTCMEDIA_LOG(E_LOG_INFO, "DeRegisterSVCZevMsgCallback OK, ssrc: %u, decChannel:%u", m_uiSsrc,
                 RtcHex(m_hDecChannel));
    return 0;
}

int32_t CRTCVideoDownStream::DeRegisterSVCFrameCallbak()
{
    RTCMEDIA_LOG(E_LOG_INFO, "index:%u,ssrc : %u", 0u, m_uiSsrc);
    int32_t ret = ZEV_V_DFX_SetHookCallback(m_hDecChannel, nullptr, m_uiSsrc,
                                            ZEV_V_HOOK_DECODER_OUTPUT, nullptr);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "err>>ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_DECODER_OUTPUT):ret(%d)", ret);
        return 1;
    }
    return 0;
}

void CRTCVideoDownStream::ReleaseDownStreamCoder()
{
    int32_t ret = 0;
    if (m_bRenderEnabled != 0) {
        (void)m_pRender->DisableRender(m_hDecChannel);
        m_bRenderEnabled = 0;
    }
    if (m_bEncStarted != 0 && m_hEncChannel != nullptr) {
        if ((ret = ZEV_V_Encoder_Stop(m_hEncChannel)) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_Stop:ret(%d)", ret);
        }
    }
    m_bEncStarted = 0;
    if (m_bDecStarted != 0 && m_hDecChannel != nullptr) {
        if ((ret = ZEV_V_Decoder_Stop(m_hDecChannel)) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Stop:ret(%d)", ret);
        }
    }
    m_bDecStarted = 0;
    if (m_hDecChannel != nullptr) {
        if (m_stCallBackFunc.pfnSVCFrameCallback != nullptr) {
            (void)DeRegisterSVCFrameCallbak();
        }
        (void)DeRegisterSVCZevMsgCallback();
    }
    if (m_bConnected != 0 && m_hEncChannel != nullptr) {
        if ((ret = ZEV_V_Encoder_Disconnect(m_hEncChannel)) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_Disconnect:ret(%d)", ret);
        }
    }
    m_bConnected = 0;
    if (m_hEncChannel != nullptr && (ret = ZEV_V_Encoder_Delete(m_hEncChannel)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Encoder_Delete:ret(%d)", ret);
    }
    if (m_hDecChannel != nullptr && (ret = ZEV_V_Decoder_Delete(m_hDecChannel)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Decoder_Delete:ret(%d)", ret);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "<<< Release Down Stream coder m_uiSsrc (%u) Leave", m_uiSsrc);
    // The slot is free again.
    m_hEncChannel = nullptr;
    m_hDecChannel = nullptr;
    m_uiSsrc = 0;
    m_uiWidth = 0;
    m_uiHeight = 0;
}
