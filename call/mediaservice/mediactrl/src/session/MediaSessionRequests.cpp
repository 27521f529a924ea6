// The host's channel and stream requests: dispatch by medium, and the audio requests that copy
// a request into the audio parameters and run the audio channel.
#include <memory>

#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"

namespace {

constexpr uint32_t kChangeRemote = 0x1u;
constexpr uint32_t kChangeLocal = 0x2u;
constexpr uint32_t kChangeCodec = 0x8u;
constexpr uint32_t kChangeRelayPort = 0x10u;
constexpr uint32_t kNoRedundancy = 255;
constexpr uint32_t kNoEvents = 255; /* a telephone-event type the service takes as none */
constexpr uint32_t kSwitchSend = 0x30000u;

// Open, start and update of a medium the channel requests do not carry are refused (1); close
// and stop of one have nothing to do (0).
int NotSupported(uint32_t enMediaType, int iResult)
{
    MEDIASERVICE_LOG(E_LOG_ERROR, "enMediaType not support, enMediaType : %d",
                     static_cast<int>(enMediaType));
    return iResult;
}

template <class Codec>
void TakeRedundancy(const Codec &rReq, CMediaAudioParams *pParams)
{
    if (rReq.bRedundancy == 0) {
        pParams->m_ucRedundancyPT = kNoRedundancy;
        return;
    }
    pParams->m_ucRedundancyPT = static_cast<uint8_t>(rReq.uiRedundancyPT & 0xFFu);
    pParams->m_uiRedundantLevel = rReq.uiRedundantLevel;
}

}  // namespace

int CMediaSession::OpenChannel(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    if (pstChan == nullptr) {
        return -1;
    }
    if (pstChan->enMediaType != MEDIA_CHANNEL_AUDIO) {
        return NotSupported(pstChan->enMediaType, 1);
    }
    return OpenAudioChannel(pstChan);
}

int CMediaSession::CloseChannel(uint32_t enMediaType, uint32_t enDir)
{
    return enMediaType == MEDIA_CHANNEL_AUDIO ? CloseAudioChannel(enDir)
                                              : NotSupported(enMediaType, 0);
}

int CMediaSession::StartChannel(uint32_t enMediaType, uint32_t enDir)
{
    return enMediaType == MEDIA_CHANNEL_AUDIO ? StartAudioChannel(enDir)
                                              : NotSupported(enMediaType, 1);
}

int CMediaSession::StopChannel(uint32_t enMediaType, uint32_t enDir, uint32_t)
{
    return enMediaType == MEDIA_CHANNEL_AUDIO ? StopAudioChannel(enDir)
                                              : NotSupported(enMediaType, 0);
}

int CMediaSession::UpdateChannel(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    if (pstChan == nullptr) {
        return -1;
    }
    if (pstChan->enMediaType != MEDIA_CHANNEL_AUDIO) {
        return NotSupported(pstChan->enMediaType, 1);
    }
    return UpdateAudioChannel(pstChan);
}

namespace {

// A channel request's codec settings into one side's codec. Without telephone events the codec
// has no event type: one kept from an earlier request would read the audio of a codec on that
// type as events.
void TakeChannelCodec(CMediaSession *pSession, const tagMEDIA_CHAN_PARAMS *pstChan,
                      CMediaAudioCodec *pCodec)
{
    pSession->CopyAudioCodecParams(&pstChan->stAudio, pstChan->bandwidth, pCodec);
    if (pstChan->stAudio.bUse2833 != 1) {
        pCodec->m_ui2833Pt = kNoEvents;
    }
}

// The codec settings of a channel request by direction: receive into the decoder, send into
// the encoder, both into the decoder and then the encoder.
void TakeChannelCodecs(CMediaSession *pSession, const tagMEDIA_CHAN_PARAMS *pstChan)
{
    CMediaAudioParams *pParams = pSession->GetAudioParamsPtr();
    const uint32_t enDir = pstChan->enMediaDir;
    if (enDir == MEDIA_DIR_RECV || enDir == MEDIA_DIR_BOTH) {
        TakeChannelCodec(pSession, pstChan, &pParams->m_Decoder);
    }
    if (enDir == MEDIA_DIR_SEND || enDir == MEDIA_DIR_BOTH) {
        TakeChannelCodec(pSession, pstChan, &pParams->m_Encoder);
    }
}

}  // namespace

int CMediaSession::OpenAudioChannel(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    MEDIASERVICE_TRACE("OpenAudioChannel");
    const tagMEDIA_AUDIO_CHAN_PARAMS &rAudio = pstChan->stAudio;
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "OpenAudio prarms:enProtocolType:%d,ulPayloadType:%u,ulPacketTime:%u,"
                     "ulSampleRate:%u,bandwidth:%u,enMediaDir:%d",
                     static_cast<int>(rAudio.enProtocolType), rAudio.ulPayloadType,
                     rAudio.ulPacketTime, rAudio.ulSampleRate, pstChan->bandwidth,
                     static_cast<int>(pstChan->enMediaDir));
    // Refused before anything is taken: a running channel keeps its settings.
    if (AudioChannelRefused(*pstChan, "OpenChannel", true)) {
        return -1;
    }
    SetAudioTransOption(static_cast<_MEDIA_DIRECTION_E>(pstChan->enMediaDir));
    {
        // The statistics saves write the same objects from the event threads.
        MediaLocker lock(m_Mutex);
        m_pAudioParams->m_uiNetAteSwitch = rAudio.uiNetAteSwitch;
        m_pAudioParams->m_uiTunnelA = rAudio.uiTunnelA;
        m_pAudioParams->m_uiTunnelB = rAudio.uiTunnelB;
        m_pAudioParams->m_uiRtpTimeStampFormat = rAudio.usRtpTimeStampFormat;
        TakeRedundancy(rAudio, m_pAudioParams);
        TakeChannelCodecs(this, pstChan);
        CopyAudioTransParams(pstChan, &m_pAudioParams->m_Trans);
    }
    int iRet = OpenAudio(MediaAudioDirSwitch(pstChan->enMediaDir));
    if (iRet == 0) {
        m_pAudioParams->m_bChannelOpened = 1;
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "OpenAudio fail");
    }
    return iRet;
}

int CMediaSession::CloseAudioChannel(uint32_t enDir)
{
    MEDIASERVICE_TRACE("CloseAudioChannel");
    if (CloseRefusedInCallback("CloseChannel")) {
        return -1;
    }
    m_pAudioParams->m_bChannelOpened = 0;
    int iRet = CloseAudio(MediaAudioDirSwitch(enDir));
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "CloseAudio fail");
    }
    return iRet;
}

int CMediaSession::StartAudioChannel(uint32_t enDir)
{
    MEDIASERVICE_TRACE("StartAudioChannel");
    int iRet = StartAudio(MediaAudioDirSwitch(enDir), nullptr);
    if (iRet == 0) {
        SetAudioCoderState(enDir, 1, m_pAudioParams);
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StartAudio fail");
    }
    return iRet;
}

int CMediaSession::StopAudioChannel(uint32_t enDir)
{
    MEDIASERVICE_TRACE("StopAudioChannel");
    int iRet = StopAudio(MediaAudioDirSwitch(enDir));
    if (iRet == 0) {
        SetAudioCoderState(enDir, 0, m_pAudioParams);
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StopAudio fail");
    }
    return iRet;
}

int CMediaSession::UpdateAudioChannel(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    MEDIASERVICE_TRACE("UpdateAudioChannel");
    // The whole record before anything is taken: a restart it would need stops the channel
    // only once the open after it is sure to take the record.
    if (AudioChannelRefused(*pstChan, "UpdateChannel", AudioUpdateRestarts(*pstChan))) {
        return -1;
    }
    const uint32_t uiOldOption = m_uiAudioTransOption;
    SetAudioTransOption(static_cast<_MEDIA_DIRECTION_E>(pstChan->enMediaDir));
    uint32_t uiChange;
    uint16_t usNew;
    uint16_t usOld;
    std::unique_ptr<CMediaAudioParams> pSnapshot;
    {
        // Held for the copies only: the restart below waits for the audio thread.
        MediaLocker lock(m_Mutex);
        pSnapshot.reset(new CMediaAudioParams(*m_pAudioParams));
        TakeChannelCodecs(this, pstChan);
        CopyAudioTransParams(pstChan, &m_pAudioParams->m_Trans);
        uiChange = m_pAudioParams->m_uiReserved3;
        if (IsSessionAudioCodecParamChange(pSnapshot.get(), m_pAudioParams) != 0) {
            uiChange |= kChangeCodec;
        }
        usNew = m_pAudioParams->m_Trans.m_ExtAddr.m_usRtpPort;
        usOld = pSnapshot->m_Trans.m_ExtAddr.m_usRtpPort;
    }
    // Refused whole: the session keeps the settings it had.
    const auto refuse = [&] {
        MediaLocker lock(m_Mutex);
        *m_pAudioParams = *pSnapshot;
        m_uiAudioTransOption = uiOldOption;
        return -1;
    };
    MEDIASERVICE_LOG(E_LOG_INFO, "ZOBQRemoteAddr, new:%u, old:%u", usNew, usOld);
    if (usNew != usOld) {
        if (m_pAudioParams->m_bChannelOpened == 0) {
            // No channel to move to the relay's new port: refused, and nothing of the record
            // is kept (the next open runs with what the session held before).
            MEDIASERVICE_LOG(E_LOG_ERROR, "main audio channel had closed!");
            return refuse();
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "zobq audio need restart");
        uiChange |= kChangeRelayPort;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "Audio param change type : %u", uiChange);
    int iRet = 0;
    const bool bRestart = (uiChange & (kChangeRemote | kChangeLocal)) != 0;
    if (bRestart && CloseRefusedInCallback("UpdateChannel")) {
        return refuse();
    }
    if (bRestart) {
        // Each side as the host left it: started sides start again toward the new far end,
        // held (stopped) or never started ones stay stopped until MEDIA_StartChannel.
        const uint32_t uiSwitch = MediaAudioDirSwitch(pstChan->enMediaDir);
        iRet = RestartAudio(uiSwitch, m_uiAudioStartedSides.load() & uiSwitch);
        if (iRet != 0 && MediaHandleNow(m_pAudioHandle) == nullptr) {
            // Closed and not opened again (the engine or the post failed): closed for the host
            // too, whose next open opens it with the settings the session holds now.
            m_pAudioParams->m_bChannelOpened = 0;
        }
    } else if ((uiChange & kChangeRelayPort) != 0) {
        iRet = SetAudioRemoteAddr();
    }
    m_pAudioParams->m_uiReserved3 = 0;
    return iRet;
}

int CMediaSession::OpenAudioStream(const tagMEDIA_STREAM_PARAMS *pstStream)
{
    MEDIASERVICE_TRACE("OpenAudioStream");
    const tagMEDIA_AUDIO_STREAM_PARAMS &rAudio = pstStream->stAudio;
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "prarms:enProtocolType:%d,ulPayloadType:%u,ulPacketTime:%u,ulSampleRate:%u,"
                     "bandwidth:%u,enMediaDir=%d",
                     static_cast<int>(rAudio.enProtocolType), rAudio.ulPayloadType,
                     rAudio.ulPacketTime, rAudio.ulSampleRate, pstStream->bandwidth,
                     static_cast<int>(MEDIA_DIR_BOTH));
    if (AudioCodecRefused(rAudio, "OpenStream")) {
        return -1;
    }
    SetAudioTransOption(MEDIA_DIR_BOTH);
    {
        MediaLocker lock(m_Mutex);
        m_pAudioParams->m_uiSsrcSendStart = rAudio.uiSsrcSendStart;
        m_pAudioParams->m_uiSsrcSendEnd = rAudio.uiSsrcSendEnd;
        TakeRedundancy(rAudio, m_pAudioParams);
        CopyAudioCodecParams(&rAudio, pstStream->bandwidth, &m_pAudioParams->m_Decoder);
        CopyAudioCodecParams(&rAudio, pstStream->bandwidth, &m_pAudioParams->m_Encoder);
        (void)CopyAudioTransParamsEx(pstStream, &m_pAudioParams->m_Trans);
    }
    int iRet = OpenAudio(MediaAudioDirSwitch(MEDIA_DIR_BOTH));
    if (iRet == 0) {
        m_pAudioParams->m_bChannelOpened = 1;
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "OpenAudio fail");
    }
    return iRet;
}

int CMediaSession::CloseAudioStream()
{
    MEDIASERVICE_TRACE("CloseAudioStream");
    if (CloseRefusedInCallback("CloseStream")) {
        return -1;
    }
    const uint32_t uiBoth = MediaAudioDirSwitch(MEDIA_DIR_BOTH);
    int iRet = StopAudio(uiBoth);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StopAudio fail");
        return iRet;
    }
    SetAudioCoderStateEx(MEDIA_STREAM_DIR_UP, 0, m_pAudioParams);
    SetAudioCoderStateEx(MEDIA_STREAM_DIR_DOWN, 0, m_pAudioParams);
    iRet = CloseAudio(uiBoth);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "CloseAudio fail");
    }
    return iRet;
}

int CMediaSession::UpdataAudioStream(const tagMEDIA_S_SVC_STREAM *pstSvc)
{
    MEDIASERVICE_TRACE("UpdataAudioStream");
    uint32_t uiSwitch = 0;
    ConvertAudioStreamDirectionToSwitch(pstSvc->enDir, uiSwitch);
    // Checked before anything starts: a direction that names no side would start nothing and
    // answer 0; a side the channel has not opened would start with no codec, failing in the
    // engine after the answer.
    const uint32_t bSideOpen =
        uiSwitch == kSwitchSend ? m_pAudioParams->m_bEncoderOpen : m_pAudioParams->m_bDecoderOpen;
    if (uiSwitch == 0 || bSideOpen == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateStream refused: %s %u",
                         uiSwitch == 0 ? "no audio side has the stream direction"
                                       : "the audio channel has not opened the side of direction",
                         pstSvc->enDir);
        return -1;
    }
    int iRet = StartAudio(
        uiSwitch, static_cast<const tagMEDIA_S_UP_AUDIO_STREAM_INFO *>(pstSvc->pStreamInfo));
    if (iRet == 0) {
        SetAudioCoderStateEx(pstSvc->enDir, 1, m_pAudioParams);
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StartAudio fail");
    }
    return iRet;
}

int CMediaSession::OpenStream(const tagMEDIA_STREAM_PARAMS *pstStream)
{
    if (pstStream == nullptr) {
        return -1;
    }
    switch (pstStream->enMediaType) {
    case MEDIA_CHANNEL_AUDIO:
        return OpenAudioStream(pstStream);
    case MEDIA_CHANNEL_VIDEO:
        return OpenVideoStream(pstStream);
    default:
        return NotSupported(pstStream->enMediaType, 1);
    }
}

int CMediaSession::CloseStream(uint32_t enMediaType)
{
    switch (enMediaType) {
    case MEDIA_CHANNEL_AUDIO:
        return CloseAudioStream();
    case MEDIA_CHANNEL_VIDEO:
        return CloseVideoStream();
    default:
        return NotSupported(enMediaType, 0);
    }
}
