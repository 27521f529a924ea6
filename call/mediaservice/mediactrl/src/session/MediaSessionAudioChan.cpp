// The session's audio channel: open, start, stop, close, restart and mute, through the
// service's audio control object.
#include <string.h>

#include <atomic>
#include <string>

#include "MediaAudio.h"
#include "MediaPairLedger.h"
#include "MediaPreOpen.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"

namespace {

constexpr uint32_t kSwitchDec = 0x3u;
constexpr uint32_t kSwitchEnc = 0x30000u;
constexpr uint32_t kSwitchBoth = 0x30003u;
constexpr uint32_t kFarChanged = 0x1u; /* bit 0 of the modify mask */

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

CAudio *ServiceAudio()
{
    CMediaService *pService = Service();
    return pService != nullptr ? pService->GetAudioPtr() : nullptr;
}

// QoS notification time in whole multiples of 5 s, rounded up.
uint32_t QosTime(uint32_t uiSeconds)
{
    return (uiSeconds + 4u) / 5u * 5u;
}

void SetQos(CAudio *pAudio, const CMediaServiceConfig &rConfig, CMediaAudioParams *pParams)
{
    pParams->m_Trans.m_sQos = static_cast<int16_t>(rConfig.m_uiQos);
    const uint32_t uiSwitch = rConfig.m_uiAudioWord1;
    const uint32_t uiTime = rConfig.m_uiAudioWord2;
    if ((uiSwitch == 0) != (uiTime == 0)) {
        MEDIASERVICE_LOG(E_LOG_INFO, "QosInfo param error");
    } else {
        _SET_QOS_INFO stQos;
        stQos.bNotifyQos = static_cast<int32_t>(uiSwitch);
        stQos.uiQosTime = uiSwitch == 0 ? 0 : QosTime(uiTime);
        stQos.fMosVal = rConfig.m_fAudioWord3;
        stQos.uiLostVal = rConfig.m_uiAudioWord4;
        stQos.uiNetLostVal = rConfig.m_uiAudioWord4;
        stQos.uiJitterVal = rConfig.m_uiAudioWord5;
        stQos.uiDelayVal = rConfig.m_uiAudioWord6;
        MEDIASERVICE_LOG(E_LOG_DEBUG, "NotifyQos =%d,QosTime =%u,MosVal =%f,LostVal =%u",
                         stQos.bNotifyQos, stQos.uiQosTime, static_cast<double>(stQos.fMosVal),
                         stQos.uiLostVal);
        MEDIASERVICE_LOG(E_LOG_DEBUG, "NetLostVal =%u,JitterVal =%u,DelayVal =%u",
                         stQos.uiNetLostVal, stQos.uiJitterVal, stQos.uiDelayVal);
        (void)pAudio->SetNetQosInfo(&stQos);
    }
    pParams->m_uiKeepAlivePeriod = rConfig.m_uiKeepAliveInterval;
}

// The side flags a switch word names.
void SetSideFlags(CMediaAudioParams *pParams, uint32_t uiSwitch, uint32_t uiValue)
{
    if (uiSwitch == kSwitchEnc || uiSwitch == kSwitchBoth) {
        pParams->m_bEncoderOpen = uiValue;
    }
    if (uiSwitch == kSwitchDec || uiSwitch == kSwitchBoth) {
        pParams->m_bDecoderOpen = uiValue;
    }
}

const char *SideText(uint32_t uiSwitch)
{
    switch (uiSwitch) {
    case kSwitchEnc:
        return "Encoder";
    case kSwitchDec:
        return "Decoder";
    case kSwitchBoth:
        return "Encoder & Decode";
    default:
        return nullptr;
    }
}

}  // namespace

int CMediaSession::OpenAudio(uint32_t uiSwitch)
{
    MEDIASERVICE_TRACE("OpenAudio");
    CAudio *pAudio = ServiceAudio();
    if (pAudio == nullptr || m_pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio:%p, m_pAudioParams:%p", static_cast<void *>(pAudio),
                         static_cast<void *>(m_pAudioParams));
        return -1;
    }
    // The parameters are read by the statistics and written by the settings on other threads;
    // the open holds the data mutex while it fills them and copies them into its request (a
    // post does not wait).
    MediaLocker lock(m_Mutex);
    CMediaAudioParams &rParams = *m_pAudioParams;
    CMediaTransAddr &rRemote = rParams.m_Trans.m_RemoteAddr;
    const CMediaTransAddr &rLocal = rParams.m_Trans.m_LocalAddr;
    const std::string strRemote = rRemote.m_strIp;
    const uint16_t usRemotePort = rRemote.m_usRtpPort;
    const bool bPreview = m_uiAudioPreviewState == 2;
    if (bPreview) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[preview]now preview,change from set_on to done");
        rRemote.m_strIp = rLocal.m_strIp;
        rRemote.m_usRtpPort = rLocal.m_usRtpPort;
        m_uiAudioPreviewState = 3;
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "transOption:%x, remotePort:%d, localPort:%d, remoteAddr:%s, localAddr:%s, "
                     "m_bSrtp:%u, m_bSecs:%u",
                     m_uiAudioTransOption, rRemote.m_usRtpPort, rLocal.m_usRtpPort,
                     MaskedAddr(rRemote.m_strIp.c_str()).ac, MaskedAddr(rLocal.m_strIp.c_str()).ac,
                     rParams.m_Trans.m_bSrtp, rParams.m_Trans.m_bSecs);
    int iRet = -1;
    if (m_uiAudioTransOption == 0 || !MediaTransAddrUsable(rRemote) ||
        !MediaTransAddrUsable(rLocal)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "audio transport refused");
    } else if (MediaSrtpLacksKeys(rParams.m_Trans.m_bSrtp, rParams.m_Trans.m_SrtpInfo,
                                  (m_uiAudioTransOption & 0x30000u) == 0x30000u,
                                  (m_uiAudioTransOption & 0x3u) == 0x3u)) {
        iRet = -1;
    } else if (!MediaAudioPairLedger().OpenChannel(m_ulSessionId, rRemote.m_strIp,
                                                   rRemote.m_usRtpPort)) {
        iRet = -1;  // the pair's one far address is another call's
    } else {
        rParams.m_pfnCallback = CMediaService::OnAudioCallBack;
        rParams.m_pUserData = this;
        if (CMediaServiceConfig *pConfig = Service()->GetConfigPtr()) {
            SetQos(pAudio, *pConfig, &rParams);
        }
        if (MediaHandleNow(m_pAudioHandle) == nullptr) {
            (void)pAudio->PxtBindSubTunnel(4);
            // The service writes the new handle into a word of this thread's: the session's,
            // which other threads read, is written once, whole.
            void *hNew = nullptr;
            int iHandle = pAudio->OpenAudioHandle(&hNew);
            if (iHandle != 0) {
                MEDIASERVICE_LOG(E_LOG_ERROR, "Open audio handle failed");
                MediaAudioPairLedger().CloseChannel(m_ulSessionId);
                return iHandle;
            }
            MediaHandleSet(&m_pAudioHandle, hNew);
            MEDIASERVICE_LOG(E_LOG_INFO, "Open audio handle:%p", MediaHandleNow(m_pAudioHandle));
            // A new channel starts from the service's FEC default: the host's setting, when it
            // gave one, goes before the open, which configures the codecs with it. (Fenced
            // against SetAudioFec: of a setting given meanwhile, it or this posts it.)
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const uint32_t uiFec = m_uiAudioFec.load();
            if (uiFec != kAudioFecUnset) {
                (void)pAudio->SetFec(hNew, uiFec == kAudioFecOn ? 1 : 0);
            }
        }
        iRet = pAudio->Open(&m_pAudioHandle, &rParams, uiSwitch);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Open audio failed, errcode : %d", iRet);
        } else {
            if (m_uiMixingAudio != 0) {
                (void)pAudio->SetMixingAudio(MediaHandleNow(m_pAudioHandle), m_uiMixingAudio);
            }
            if (rParams.m_Trans.m_bSrtp != 0) {
                MEDIASERVICE_LOG(E_LOG_INFO, "m_bSrtp is %u set AudioSrtpParams",
                                 rParams.m_Trans.m_bSrtp);
                (void)setAudioSrtpParams();
                rParams.m_Trans.m_uiReserved2 = 1;
                MEDIASERVICE_LOG(E_LOG_INFO, " Audio m_bSrtp is %u m_bAudioSrtpCryptoEnabled is %u",
                                 rParams.m_Trans.m_bSrtp, rParams.m_Trans.m_uiReserved2);
            } else {
                DisableAudioSrtp(kSwitchBoth);
            }
            if (const char *pszSide = SideText(uiSwitch)) {
                MEDIASERVICE_LOG(E_LOG_INFO, "Audio %s open !", pszSide);
                SetSideFlags(&rParams, uiSwitch, 1);
                if (uiSwitch != kSwitchDec) {
                    rParams.m_Trans.m_SrtpInfo.m_auiSendParam[2] = 0;
                    m_strSendCodecOnWire = rParams.m_Encoder.m_strCodecName;
                    m_iSendCodecTypeOnWire = rParams.m_Encoder.m_enCodecType;
                }
                if (uiSwitch != kSwitchEnc) {
                    rParams.m_Trans.m_SrtpInfo.m_auiRecvParam[2] = 0;
                    m_strRecvCodecOnWire = rParams.m_Decoder.m_strCodecName;
                }
            }
            // The channel runs toward the far end the parameters hold: a change of it that a
            // transport copy marked is made, and the next update weighs its own far end
            // against this one (a loop-back preview has not gone there yet).
            if (!bPreview) {
                rParams.m_uiReserved3 &= ~kFarChanged;
            }
            MEDIASERVICE_LOG(E_LOG_INFO, "Open Audio success");
        }
    }
    // The audio bit follows the channel handle; the preview loop-back lasts for the request.
    m_uiOpenedMediaMask = MediaHandleNow(m_pAudioHandle) != nullptr
                              ? (m_uiOpenedMediaMask | MEDIA_TYPE_AUDIO)
                              : (m_uiOpenedMediaMask & ~MEDIA_TYPE_AUDIO);
    rRemote.m_strIp = strRemote;
    rRemote.m_usRtpPort = usRemotePort;
    return iRet;
}

void CMediaSession::SetAudioFec(bool bOn)
{
    m_uiAudioFec = bOn ? kAudioFecOn : kAudioFecOff;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    CAudio *pAudio = ServiceAudio();
    void *hHandle = MediaHandleNow(m_pAudioHandle);
    if (pAudio == nullptr || hHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "audio FEC %s kept for the next open", bOn ? "on" : "off");
        return;
    }
    if (pAudio->SetFec(hHandle, bOn ? 1 : 0) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetFecSend Error.");
    }
}

int CMediaSession::StartAudio(uint32_t uiSwitch, const tagMEDIA_S_UP_AUDIO_STREAM_INFO *pstInfo)
{
    MEDIASERVICE_TRACE("StartAudio");
    CAudio *pAudio = ServiceAudio();
    if (pAudio == nullptr || m_pAudioParams == nullptr ||
        MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(
            E_LOG_ERROR,
            "params is null, pAudio(%p), m_pAudioParams(%p), MediaHandleNow(m_pAudioHandle)(%p).",
            static_cast<void *>(pAudio), static_cast<void *>(m_pAudioParams),
            MediaHandleNow(m_pAudioHandle));
        return -1;
    }
    // The audio service starts a send side only with an up-stream record: one stream, the
    // first SSRC of the send range.
    tagMEDIA_S_UP_AUDIO_STREAM_INFO stOwn{1, m_pAudioParams->m_uiSsrcSendStart};
    if (pstInfo == nullptr && (uiSwitch & kSwitchEnc) != 0) {
        pstInfo = &stOwn;
    }
    int iRet = pAudio->Start(MediaHandleNow(m_pAudioHandle), uiSwitch, pstInfo);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Start audio fail");
        return iRet;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Start audio success");
    m_uiAudioStartedSides |= uiSwitch & kSwitchBoth;
    return 0;
}

int CMediaSession::StopAudio(uint32_t uiSwitch)
{
    MEDIASERVICE_TRACE("StopAudio");
    CAudio *pAudio = ServiceAudio();
    if (pAudio == nullptr || MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR,
                         "params is null, pAudio(%p), MediaHandleNow(m_pAudioHandle)(%p).",
                         static_cast<void *>(pAudio), MediaHandleNow(m_pAudioHandle));
        return -1;
    }
    int iRet = pAudio->Stop(MediaHandleNow(m_pAudioHandle), uiSwitch);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Stop audio fail");
        return iRet;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Stop audio success");
    m_uiAudioStartedSides &= ~(uiSwitch & kSwitchBoth);
    return 0;
}

int CMediaSession::MutePacket(uint32_t uiValue)
{
    MEDIASERVICE_TRACE("MutePacket");
    CAudio *pAudio = ServiceAudio();
    if (pAudio == nullptr || MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params is null,(%p, %p)", static_cast<void *>(pAudio),
                         MediaHandleNow(m_pAudioHandle));
        return -1;
    }
    int iRet = pAudio->MutePacket(MediaHandleNow(m_pAudioHandle), uiValue);
    MEDIASERVICE_LOG(iRet != 0 ? E_LOG_ERROR : E_LOG_INFO,
                     iRet != 0 ? "MutePacket fail" : "MutePacket success");
    return iRet;
}

int CMediaSession::CloseAudio(uint32_t uiSwitch)
{
    MEDIASERVICE_TRACE("CloseAudio");
    if (CloseRefusedInCallback("CloseAudio")) {
        return -1;
    }
    CAudio *pAudio = ServiceAudio();
    CMediaSessionManager *pManager =
        Service() != nullptr ? Service()->GetSessionManager() : nullptr;
    if (pAudio == nullptr || m_pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio:%p, m_pAudioParams:%p", static_cast<void *>(pAudio),
                         static_cast<void *>(m_pAudioParams));
        return -1;
    }
    // A running side would send or take clear RTP between its SRTP switch-off and the close:
    // the sides whose SRTP goes off stop first (the audio thread runs the posts in order; a stop
    // of a stopped side changes nothing). A receive side closed alone under an open encoder is
    // left to the close: its stop would end the encoder's keep-alive too.
    uint32_t uiStop = AudioSrtpSidesOn(uiSwitch);
    if (uiSwitch == kSwitchDec && m_pAudioParams->m_bEncoderOpen != 0) {
        uiStop = 0;
    }
    if (uiStop != 0 && MediaHandleNow(m_pAudioHandle) != nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Stop audio %x before its srtp is disabled", uiStop);
        (void)pAudio->Stop(MediaHandleNow(m_pAudioHandle), uiStop);
    }
    DisableAudioSrtp(uiSwitch);
    if (m_uiAudioPreviewState == 3) {
        MEDIASERVICE_LOG(E_LOG_INFO, "[preview]now close preview,change from done to none");
        m_uiAudioPreviewState = 0;
    }
    int iRet = pAudio->Close(&m_pAudioHandle, uiSwitch);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Close Audio failed");
    } else {
        if (const char *pszSide = SideText(uiSwitch)) {
            MEDIASERVICE_LOG(E_LOG_INFO, "Audio %s close !", pszSide);
            SetSideFlags(m_pAudioParams, uiSwitch, 0);
            m_uiAudioStartedSides &= ~uiSwitch;
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "Close audio success");
    }
    if (m_pAudioParams->m_bEncoderOpen == 0 && m_pAudioParams->m_bDecoderOpen == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Try to close audio handle:%p",
                         MediaHandleNow(m_pAudioHandle));
        int iHandle = MediaHandleNow(m_pAudioHandle) != nullptr
                          ? pAudio->CloseAudioHandle(&m_pAudioHandle)
                          : -1;
        MediaAudioPairLedger().CloseChannel(m_ulSessionId);
        if (iHandle != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Close audio handle failed");
            return iHandle;
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "Close audio handle success !");
        if (pManager != nullptr &&
            pManager->IsExistSessionExcludeID(m_ulSessionId, MEDIA_TYPE_AUDIO) == 0) {
            (void)pAudio->PxtBindSubTunnel(0);
        }
    }
    // The audio bit follows the channel handle: a one-sided close keeps it.
    if (MediaHandleNow(m_pAudioHandle) == nullptr) {
        m_uiOpenedMediaMask &= ~MEDIA_TYPE_AUDIO;
    }
    return iRet;
}

int CMediaSession::RestartAudio(uint32_t uiSwitch, uint32_t uiStart)
{
    if (CloseRefusedInCallback("RestartAudio")) {
        return -1;
    }
    // Nothing open, nothing to restart: a stop and close of a handle already gone would fail,
    // and the channel's next open takes what the session holds.
    if (MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "no audio channel open: nothing to restart");
        return 0;
    }
    // Each step after the one before it worked: a stop that failed leaves the channel running,
    // a close that failed leaves it to its close.
    struct Step {
        int (CMediaSession::*pfnStep)(uint32_t);
        const char *pszFail;
    };
    const Step astSteps[] = {
        {&CMediaSession::StopAudio, "StopAudio fail !"},
        {&CMediaSession::CloseAudio, "CloseAudio fail !"},
        {&CMediaSession::OpenAudio, "OpenAudio fail !"},
    };
    for (const Step &step : astSteps) {
        const int iRet = (this->*step.pfnStep)(uiSwitch);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "%s", step.pszFail);
            return iRet;
        }
    }
    // A side the host held (stopped) stays stopped: it opens toward the new far end and
    // waits for its start.
    if (uiStart == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "audio %x opened again, held", uiSwitch);
        return 0;
    }
    const int iRet = StartAudio(uiStart, nullptr);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StartAudio fail !");
    }
    return iRet;
}
