// The session's main video stream: the stream request, the open and the close, through the
// service's main video control object.
#include <string>

#include "MediaPairLedger.h"
#include "StrategyCall.h"
#include "MediaPreOpen.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"

namespace {

constexpr uint32_t kPreviewVideoOnly = 2;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

}  // namespace

int CMediaSession::OpenVideoStream(const tagMEDIA_STREAM_PARAMS *pstStream)
{
    MEDIASERVICE_TRACE("OpenVideoStream");
    const tagMEDIA_VIDEO_STREAM_PARAMS &rVideo = pstStream->stVideo;
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "OpenVideoStream, bandwidth:%u, protocolType:%d, pt:%u, profile:%u, "
                     "bTmmbrEnabled:%u",
                     pstStream->bandwidth, static_cast<int>(rVideo.enProtocolType),
                     rVideo.ulPayloadType, static_cast<uint32_t>(rVideo.ucProfile),
                     rVideo.bTmmbrEnabled);
    SetVideoTransOption(MEDIA_DIR_BOTH);
    CMediaVideoParams &rParams = *m_pVideoParams;
    {
        // The statistics saves write the same objects from the event threads.
        MediaLocker lock(m_Mutex);
        CopyVideoDecoderParams(&rVideo, pstStream->bandwidth, &rParams.m_Decoder);
        CopyVideoEncoderParams(&rVideo, pstStream->bandwidth, &rParams.m_Encoder);
        (void)CopyVideoTransParams(pstStream, &rParams);
        rParams.m_bTmmbrEnabled = rVideo.bTmmbrEnabled;
        rParams.m_uiRtpHdrExtId = rVideo.uiRtpHdrExtId;
        rParams.m_uiSsrcSendStart = rVideo.uiSsrcSendStart;
        rParams.m_uiSsrcSendEnd = rVideo.uiSsrcSendEnd;
        rParams.m_Encoder.m_uiEncWidth = rVideo.uiWidth;
        rParams.m_Encoder.m_uiEncHeight = rVideo.uiHeight;
        rParams.m_Encoder.m_uiEncFrameRate = rVideo.uiFrameRate;
    }
    CMediaServiceConfig *pConfig = Service() != nullptr ? Service()->GetConfigPtr() : nullptr;
    int iRet = 0;
    {
        MediaLocker lock(m_Mutex);
        if (pConfig != nullptr && pConfig->m_uiVideoRotateMode == 0) {
            rParams.m_Device.m_uiVideoOrient = rVideo.uiCaptureRotation;
        }
        iRet = OpenVideo();
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "OpenVideo fail");
        }
        rParams.m_uiAddrChanged = 0;
    }
    if (pstStream->bPreview == 0) {
        if (MediaSessionRegisterStragyCb() != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MediaSessionRegisterStragyCb error");
        }
        if (MediaSessionSetStrategyParams(pstStream) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MediaSessionSetStrategyParams err");
        }
        if (MediaSessionSetCPULevel() != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "set cpu level fail");
            iRet = -1;
        }
    }
    return iRet;
}

int CMediaSession::OpenVideo()
{
    MEDIASERVICE_TRACE("OpenVideo");
    CVideo *pVideo = Service() != nullptr ? Service()->GetVideoPtr() : nullptr;
    if (pVideo == nullptr || m_pVideoParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo:%p, m_pVideoParams:%p", static_cast<void *>(pVideo),
                         static_cast<void *>(m_pVideoParams));
        return -1;
    }
    // The parameters are read by the statistics and written by the settings on other threads;
    // the open holds the data mutex while it fills them and copies them into its request (a
    // post does not wait).
    MediaLocker lock(m_Mutex);
    CMediaVideoParams &rParams = *m_pVideoParams;
    CMediaTransAddr &rRemote = rParams.m_Trans.m_RemoteAddr;
    const CMediaTransAddr &rLocal = rParams.m_Trans.m_LocalAddr;
    const std::string strRemote = rRemote.m_strIp;
    const uint16_t usRemotePort = rRemote.m_usRtpPort;
    MEDIASERVICE_LOG(E_LOG_INFO, " m_LocalAddr:%s, m_RemoteAddr:%s",
                     MaskedAddr(rLocal.m_strIp.c_str()).ac, MaskedAddr(rRemote.m_strIp.c_str()).ac);
    if (m_uiVideoPreviewState == 2) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[preview]now preview,change from set_on to done");
        rRemote.m_strIp = rLocal.m_strIp;
        rRemote.m_usRtpPort = rLocal.m_usRtpPort;
        m_uiVideoPreviewState = 3;
    }
    const bool bOpenVideo = MediaTransAddrUsable(rRemote) && MediaTransAddrUsable(rLocal);
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "bOpenVideo:%u, m_uiPreviewType:%u m_LocalAddr:%s, m_RemoteAddr:%s",
                     bOpenVideo ? 1u : 0u, m_uiPreviewType, MaskedAddr(rLocal.m_strIp.c_str()).ac,
                     MaskedAddr(rRemote.m_strIp.c_str()).ac);
    int iRet = -1;
    if (!bOpenVideo && m_uiPreviewType != kPreviewVideoOnly) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "video transport refused");
    } else if (MediaSrtpLacksKeys(rParams.m_Trans.m_bEncrypted, rParams.m_Trans.m_SrtpInfo,
                                  (m_uiVideoTransOption & 1u) != 0,
                                  (m_uiVideoTransOption & 2u) != 0)) {
        iRet = -1;
    } else if (!MediaVideoPairLedger().OpenChannel(m_ulSessionId, rRemote.m_strIp,
                                                   rRemote.m_usRtpPort)) {
        iRet = -1;  // the pair's one far address is another call's
    } else {
        rParams.m_pfnCallBack = CMediaService::OnVideoCallBack;
        rParams.m_pUserData = this;
        if (CMediaServiceConfig *pConfig = Service()->GetConfigPtr()) {
            rParams.m_Encoder.m_usKeyInterval =
                static_cast<uint16_t>(pConfig->m_uiVideoKeyInterval);
            rParams.m_uiKeepAliveInterval = pConfig->m_uiKeepAliveInterval;
        }
        rParams.m_uiStreamKind = 0;
        rParams.m_pfnSessionCallBack = MediaSessionProcessVideoCb;
        rParams.m_pSessionUserData = this;
        if (MediaHandleNow(m_pVideoHandle) == nullptr) {
            // The service writes the new handle into a word of this thread's: the session's,
            // which other threads read, is written once, whole.
            void *hNew = nullptr;
            int iHandle = pVideo->OpenVideoHandle(&hNew);
            if (iHandle != 0) {
                MEDIASERVICE_LOG(E_LOG_ERROR, "Open video handle failed");
                MediaVideoPairLedger().CloseChannel(m_ulSessionId);
                return iHandle;
            }
            MediaHandleSet(&m_pVideoHandle, hNew);
            MEDIASERVICE_LOG(E_LOG_INFO, "Open video handle:%p", MediaHandleNow(m_pVideoHandle));
        }
        iRet = pVideo->OpenStream(&m_pVideoHandle, &rParams);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Open video failed");
        } else {
            if (rParams.m_Trans.m_bEncrypted != 0) {
                MEDIASERVICE_LOG(E_LOG_INFO, " Video m_bSrtp is %u", rParams.m_Trans.m_bEncrypted);
                (void)SetVideoSrtpParams(0);
                rParams.m_bVideoSrtpCryptoEnabled = 1;
                MEDIASERVICE_LOG(E_LOG_INFO, " Video m_bSrtp is %u m_bVideoSrtpCryptoEnabled is %u",
                                 rParams.m_Trans.m_bEncrypted, rParams.m_bVideoSrtpCryptoEnabled);
            } else {
                (void)ClearVideoSrtpParams(0);
            }
            rParams.m_bEncoderOpen = 1;
            rParams.m_bDecoderOpen = 1;
            // The open applied both sides' keys (a stream opens both): neither side's change
            // stays to be answered, nor to restart that side's SRTP at every later open (a
            // restart loses the receive side's rollover counters).
            rParams.m_Trans.m_SrtpInfo.m_auiSendParam[2] = 0;
            rParams.m_Trans.m_SrtpInfo.m_auiRecvParam[2] = 0;
            MEDIASERVICE_LOG(E_LOG_INFO, "Open video success");
        }
    }
    // The video bit follows the stream handle; the preview loop-back lasts for the request.
    m_uiOpenedMediaMask = MediaHandleNow(m_pVideoHandle) != nullptr
                              ? (m_uiOpenedMediaMask | MEDIA_TYPE_VIDEO)
                              : (m_uiOpenedMediaMask & ~MEDIA_TYPE_VIDEO);
    rRemote.m_strIp = strRemote;
    rRemote.m_usRtpPort = usRemotePort;
    return iRet;
}

int CMediaSession::CloseVideoStream()
{
    MEDIASERVICE_TRACE("CloseVideoStream");
    if (CloseRefusedInCallback("CloseStream")) {
        return -1;
    }
    CMediaService *pService = Service();
    CVideo *pVideo = pService != nullptr ? pService->GetVideoPtr() : nullptr;
    CMediaSessionManager *pManager = pService != nullptr ? pService->GetSessionManager() : nullptr;
    if (pVideo == nullptr || m_pVideoParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo:%p, m_pVideoParams:%p", static_cast<void *>(pVideo),
                         static_cast<void *>(m_pVideoParams));
        return -1;
    }
    CMediaVideoParams &rParams = *m_pVideoParams;
    // The close switches SRTP off once the stream is closed (CVideo::CloseStream).
    uint32_t uiSrtpOff = 0;
    if (rParams.m_bSrtpSendEnabled == 1) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Video strp send disable !");
        uiSrtpOff |= CVideo::kCloseSrtpSendOff;
        rParams.m_bSrtpSendEnabled = 0;
    }
    if (rParams.m_bSrtpRecvEnabled == 1) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Video strp recv disable !");
        uiSrtpOff |= CVideo::kCloseSrtpRecvOff;
        rParams.m_bSrtpRecvEnabled = 0;
    }
    int iRet = pVideo->CloseStream(&m_pVideoHandle, uiSrtpOff);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Close video failed");
    } else {
        rParams.m_bEncoderOpen = 0;
        rParams.m_bDecoderOpen = 0;
        MEDIASERVICE_LOG(E_LOG_INFO, "Close video success");
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Try to close video handle:%p", MediaHandleNow(m_pVideoHandle));
    int iHandle =
        MediaHandleNow(m_pVideoHandle) != nullptr ? pVideo->CloseVideoHandle(&m_pVideoHandle) : -1;
    MediaVideoPairLedger().CloseChannel(m_ulSessionId);
    // What the strategy kept of this stream's call (its far end's requests, the layers chosen
    // for them) goes with it: the next stream on the pair, a consult call or this one resumed,
    // is answered afresh.
    StrategyEndCall(m_pStrategy);
    if (iHandle != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Close video handle failed");
        return iHandle;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Close video handle success !");
    if (pManager != nullptr &&
        pManager->IsExistSessionExcludeID(m_ulSessionId, MEDIA_TYPE_VIDEO) == 0) {
        (void)pVideo->PxtBindSubTunnel(0, 0, 0);
    }
    if (pManager != nullptr &&
        pManager->IsExistSessionExcludeID(m_ulSessionId, MEDIA_TYPE_DATA) == 0) {
        (void)pVideo->PxtBindSubTunnel(1, 0, 0);
    }
    m_uiOpenedMediaMask &= ~MEDIA_TYPE_VIDEO;
    return iRet;
}
