// The RTC media layer's video object: the local stream, capture and render settings, the
// bandwidth estimation, and the work it moves to the media video thread (messages 142 to 145,
// handled by CRTCVideo::ProcessOSAKMsg).
#include <string.h>

#include "RtcPosted.h"
#include "RtcVideo.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_global.h"

namespace {

RtcLiveObjects<CRTCVideo> g_liveVideo;

constexpr uint32_t kMinBweKbps = 64;

}  // namespace

CRTCVideo::CRTCVideo()
    : m_uiEmptyPktSsrc(0),
      m_ausPayloadType{},
      m_ausPayloadKind{},
      m_usPayloadNum(0),
      m_pfnCallback(nullptr),
      m_pUser(nullptr),
      m_pCapture(new CRTCVideoCapture),
      m_pLclRender(new CRTCVideoRender),
      m_hEmptyPktSendThread(0),
      m_bEmptyPktStop(1),
      m_hRtcpPktSendThread(0),
      m_bRtcpPktStop(1),
      m_hRtcpPktSendThreadSem(nullptr),
      m_apDownStream{},
      m_bSendFailLogged(0),
      m_bEmptyPktEnded(false),
      m_bRtcpPktEnded(false)
{
    for (CRTCVideoDownStream *&pStream : m_apDownStream) {
        pStream = new CRTCVideoDownStream;
    }
    g_liveVideo.Add(this);
}

CRTCVideo::~CRTCVideo()
{
    g_liveVideo.Remove(this);
    if (!EndThreads(RtcMediaDeleteWaitMs())) {
        // A thread stuck in an outside call (the engine, the host's log) still uses the object,
        // which is not freed under it. The registry keeps such an object instead of deleting it;
        // only an object deleted otherwise waits here (the capture's destructor waits for its
        // feeder).
        RTCMEDIA_LOG(E_LOG_ERROR, "err>video object(%p) waits for its threads before it goes",
                     static_cast<void *>(this));
        for (pthread_t *phThread : {&m_hEmptyPktSendThread, &m_hRtcpPktSendThread}) {
            if (*phThread != 0) {
                (void)OSAK_PthreadJoin(*phThread, nullptr);
                *phThread = 0;
            }
        }
        (void)EndRtcpThread(RtcDeadline(0));  // releases the semaphore
    }
    for (CRTCVideoDownStream *&pStream : m_apDownStream) {
        delete pStream;
        pStream = nullptr;
    }
    (void)m_pLclRender->DisableRender(m_pCapture->m_hCapture.load());
    (void)m_pCapture->DisableCapture();
    delete m_pLclRender;
    delete m_pCapture;
}

void CRTCVideo::DropPostedWork()
{
    g_liveVideo.Remove(this);
}

void CRTCVideo::EndAllThreads(uint32_t uiWaitMs)
{
    const auto deadline = RtcDeadline(uiWaitMs);
    g_liveVideo.ForEach([&deadline](CRTCVideo *pVideo) {
        if (!pVideo->EndThreads(RtcMsLeft(deadline))) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>video object(%p) keeps a thread past the stop",
                         static_cast<void *>(pVideo));
        }
    });
}

void CRTCVideo::SetCallback(RTC_PFN_VIDEO_EVENT pfnCallback, void *pUser)
{
    if (m_pfnCallback != pfnCallback || m_pUser != pUser) {
        m_pfnCallback = pfnCallback;
        m_pUser = pUser;
    }
}

int32_t CRTCVideo::Post(uint32_t uiMsgId, const char *pcName, const void *pvRecord,
                        uint32_t uiLength)
{
    RTCMEDIA_LOG(E_LOG_INFO, "Send Msg %s", pcName);
    return VideoSendAsynMsg(uiMsgId, 0, 0, static_cast<const unsigned char *>(pvRecord), uiLength,
                            MEDIA_MSG_SUBID_VIDEO);
}

int32_t CRTCVideo::VideoSendAsynMsg(uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                                    const unsigned char *pucData, uint32_t uiLength,
                                    uint32_t uiSubId)
{
    RTCMEDIA_LOG(E_LOG_INFO, "pstFuncParam->pVideo :%p", static_cast<void *>(this));
    return RtcPostToSelf(this, uiMsgId, uiParam2, uiParam3, pucData, uiLength,
                         MEDIA_MSG_MODULE_VIDEO, uiSubId);
}

int32_t CRTCVideo::OpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    if (pstChanParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>Open stream error, pstChanParam is null");
        return -1;
    }
    if (!CMediaMsg::IsMainVideoThread()) {
        return Post(MEDIA_MSG_ASYN_VIDEO_OPENSTREAM, "MEDIA_MSG_ASYN_VIDEO_OPENSTREAM",
                    pstChanParam, sizeof(*pstChanParam));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Handle Msg MEDIA_MSG_ASYN_VIDEO_OPENSTREAM");
    return DoOpenStream(pstChanParam);
}

int32_t CRTCVideo::DoOpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    tagCAPTURE_CAPABILITY stCap = {0, 0, 0};
    m_pCapture->SetCaptureCapability(&stCap);
    int32_t ret = m_pCapture->EnableCapture();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>Open stream error, failed to enable capture.");
        return ret;
    }
    if (m_pLclRender->EnableRender(m_pCapture->m_hCapture.load()) != 0) {
        RTCMEDIA_LOG(E_LOG_WARNING, "warn>Open stream warn, failed to enable render.");
    }
    const tagMEDIA_VIDEO_STREAM_PARAMS &stVideo = pstChanParam->stVideo;
    m_uiEmptyPktSsrc = stVideo.uiSsrcSendStart;
    // The record holds 18 entries: a larger count is cut to them.
    m_usPayloadNum = stVideo.usDecPtNum > RTCV_PAYLOAD_NUM ? RTCV_PAYLOAD_NUM : stVideo.usDecPtNum;
    for (uint16_t i = 0; i < m_usPayloadNum; ++i) {
        m_ausPayloadKind[i] = static_cast<uint16_t>(stVideo.astDecPt[i].uiCodecType);
        m_ausPayloadType[i] = stVideo.astDecPt[i].usPayloadType;
    }
    (void)SetBWEParam(pstChanParam->bandwidth);
    StartEmptyPacketSendThread();
    StartRTCPPacketSendThread();
    return 0;
}

int32_t CRTCVideo::SetBWEParam(uint32_t uiBandwidth)
{
    if (uiBandwidth == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "uiBandwidth(%u)", uiBandwidth);
        return 0;
    }
    ZEV_V_BWE_PARAMS stBwe;
    memset(&stBwe, 0, sizeof(stBwe));
    stBwe.uiMode = 0;
    stBwe.uiBitRate = uiBandwidth < 2 * kMinBweKbps ? kMinBweKbps : uiBandwidth - kMinBweKbps;
    stBwe.uiMinBitRate = kMinBweKbps;
    stBwe.uiMaxBitRate = stBwe.uiBitRate;
    RTCMEDIA_LOG(E_LOG_INFO, "bweBitRate(%u), bweMaxBiteRate(%u), bweMinBitRate(%u), pxtMode(%d)",
                 stBwe.uiBitRate, stBwe.uiMaxBitRate, stBwe.uiMinBitRate, stBwe.uiMode);
    return ZEV_V_Engine_SetBWEParam(&stBwe);
}

int32_t CRTCVideo::SetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SetCaptureInfo error, pstCaptureInfo is null");
        return -1;
    }
    if (!CMediaMsg::IsMainVideoThread()) {
        return Post(MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO, "MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO",
                    pstCaptureInfo, sizeof(*pstCaptureInfo));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Handle Msg MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO");
    return DoSetCaptureInfo(pstCaptureInfo);
}

int32_t CRTCVideo::DoSetCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    tagMEDIA_VIDEO_CAPTURE_INFO stInfo;
    memset(&stInfo, 0, sizeof(stInfo));
    (void)m_pCapture->GetCaptureInfo(&stInfo);
    const uint32_t uiMask = pstCaptureInfo->uiParamMask;
    if ((uiMask & 0x1u) != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, " Change camera index from (%d)-(%u) to (%d)-(%u)",
                     stInfo.uiCaptureId, stInfo.uiDeviceId, pstCaptureInfo->uiCaptureId,
                     pstCaptureInfo->uiDeviceId);
        stInfo.uiCaptureId = pstCaptureInfo->uiCaptureId;
        stInfo.uiDeviceId = pstCaptureInfo->uiDeviceId;
    }
    if ((uiMask & 0x4u) != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, " Change camera rotation from (%d) to (%d)", stInfo.ucRotation,
                     pstCaptureInfo->ucRotation);
        stInfo.ucRotation = pstCaptureInfo->ucRotation;
    }
    if ((uiMask & 0x8u) != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, " Change camera type from (%d) to (%d)", stInfo.enCaptureType,
                     pstCaptureInfo->enCaptureType);
        stInfo.enCaptureType = pstCaptureInfo->enCaptureType;
    }
    if ((uiMask & 0x2u) != 0) {
        char acNew[sizeof(stInfo.acPicturePath)];
        RtcCopyPath(acNew, pstCaptureInfo->acPicturePath);
        RTCMEDIA_LOG(E_LOG_INFO, " Change picture path from (%s) to (%s)", stInfo.acPicturePath,
                     acNew);
        memcpy(stInfo.acPicturePath, acNew, sizeof(acNew));
    }
    if (m_pCapture->m_bCaptureStarted == 0 || m_pCapture->ShouldCaptureRestart(&stInfo) == 0) {
        return m_pCapture->SetCaptureInfo(&stInfo);
    }
    const bool bRender = m_pLclRender->m_bRenderStarted != 0;
    int32_t ret = 0;
    if (bRender && (ret = m_pLclRender->DisableRender(m_pCapture->m_hCapture.load())) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, DisableRender ret = %d", ret);
        return ret;
    }
    if ((ret = m_pCapture->DisableCapture()) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "DisableCapture failed, ret = %d", ret);
        return ret;
    }
    if ((ret = m_pCapture->SetCaptureInfo(&stInfo)) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, ret = %d", ret);
        return ret;
    }
    if ((ret = m_pCapture->EnableCapture()) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "EnableCapture failed, ret = %d", ret);
        return ret;
    }
    if (bRender && (ret = m_pLclRender->EnableRender(m_pCapture->m_hCapture.load())) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, EnableRender ret = %d", ret);
        return ret;
    }
    return 0;
}

int32_t CRTCVideo::SetLclRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    if (pstRenderInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SetLclRenderInfo error, pstRenderInfo is null");
        return -1;
    }
    if (!CMediaMsg::IsMainVideoThread()) {
        return Post(MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO,
                    "MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO", pstRenderInfo,
                    sizeof(*pstRenderInfo));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Handle Msg MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO");
    return DoSetLclRenderInfo(pstRenderInfo);
}

int32_t CRTCVideo::DoSetLclRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    tagMEDIA_VIDEO_RENDER_INFO stInfo;
    memset(&stInfo, 0, sizeof(stInfo));
    (void)m_pLclRender->GetRenderInfo(&stInfo);
    const uint32_t uiMask = pstRenderInfo->uiParamMask;
    if ((uiMask & 0x1u) != 0) {
        stInfo.hWindow = pstRenderInfo->hWindow;
    }
    if ((uiMask & 0x4u) != 0) {
        stInfo.ucDisplayMode = pstRenderInfo->ucDisplayMode;
    }
    if ((uiMask & 0x10u) != 0) {
        stInfo.ucMirrorType = pstRenderInfo->ucMirrorType;
    }
    if ((uiMask & 0x20u) != 0) {
        stInfo.ucRotation = pstRenderInfo->ucRotation;
    }
    if ((uiMask & 0x40u) != 0) {
        stInfo.ucDevOrientation = pstRenderInfo->ucDevOrientation;
    }
    if ((uiMask & 0x8u) != 0) {
        RtcCopyPath(stInfo.acStartImage, pstRenderInfo->acStartImage);
    }
    if (m_pLclRender->m_bRenderStarted == 0 || m_pLclRender->ShouldRenderRestart(&stInfo) == 0) {
        return m_pLclRender->SetRenderInfo(&stInfo);
    }
    void *hCapture = m_pCapture->m_hCapture.load();
    int32_t ret = m_pLclRender->DisableRender(hCapture);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, DisableRender ret = %d", ret);
        return ret;
    }
    ret = m_pLclRender->SetRenderInfo(&stInfo);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, SetRenderInfo ret = %d", ret);
        return ret;
    }
    ret = m_pLclRender->EnableRender(hCapture);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCaptureInfo failed, EnableRender ret = %d", ret);
        return ret;
    }
    return 0;
}

int32_t CRTCVideo::SetAllRemoteRenders(const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream)
{
    RTCMEDIA_LOG(E_LOG_INFO, "step in SetAllRemoteRenders");
    if (pstDownStream == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstDownStream is null!");
        return -1;
    }
    if (!CMediaMsg::IsMainVideoThread()) {
        return Post(MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM, "MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM",
                    pstDownStream, sizeof(*pstDownStream));
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Handle Msg MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM");
    return DoSetAllRemoteRenders(pstDownStream);
}

void CRTCVideo::ProcessOSAKMsg(tagMSG_S_Block *pstMsg)
{
    const tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstMsg);
    if (pstMedia == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return;
    }
    constexpr char kNull[] = "pVideo is null!";
    switch (pstMedia->ulMsgId) {
    case MEDIA_MSG_ASYN_VIDEO_OPENSTREAM:
        g_liveVideo.Run<tagMEDIA_STREAM_PARAMS>(
            *pstMedia, kNull, [](CRTCVideo *pVideo, const tagMEDIA_STREAM_PARAMS *pstParams) {
                RTCMEDIA_LOG(E_LOG_INFO, "ProcessOSAKMsg MEDIA_MSG_ASYN_VIDEO_OPENSTREAM  %p",
                             static_cast<void *>(pVideo));
                return pVideo->OpenStream(pstParams);
            });
        break;
    case MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO:
        g_liveVideo.Run<tagMEDIA_VIDEO_CAPTURE_INFO>(
            *pstMedia, kNull, [](CRTCVideo *pVideo, const tagMEDIA_VIDEO_CAPTURE_INFO *pstInfo) {
                return pVideo->SetCaptureInfo(pstInfo);
            });
        break;
    case MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO:
        g_liveVideo.Run<tagMEDIA_VIDEO_RENDER_INFO>(
            *pstMedia, kNull, [](CRTCVideo *pVideo, const tagMEDIA_VIDEO_RENDER_INFO *pstInfo) {
                return pVideo->SetLclRenderInfo(pstInfo);
            });
        break;
    case MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM:
        g_liveVideo.Run<tagMEDIA_S_DOWN_STREAM_INFO>(
            *pstMedia, kNull, [](CRTCVideo *pVideo, const tagMEDIA_S_DOWN_STREAM_INFO *pstInfo) {
                RTCMEDIA_LOG(E_LOG_INFO, "ProcessOSAKMsg MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM  %p",
                             static_cast<void *>(pVideo));
                return pVideo->SetAllRemoteRenders(pstInfo);
            });
        break;
    default:
        RTCMEDIA_LOG(E_LOG_ERROR, "Error App Msg ID=0x%x", pstMedia->ulMsgId);
        break;
    }
}
