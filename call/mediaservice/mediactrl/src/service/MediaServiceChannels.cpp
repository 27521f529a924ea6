// The channel and stream operations of the host: each finds the session by id and hands the
// call on; the service sets the preview type before an open and reads the received-packet
// counts itself.
#include "MediaAudio.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"

namespace {

/* Preview type of a session opened for preview. */
constexpr uint32_t kPreviewType = 2;

}  // namespace

int CMediaService::GetLocalAddr(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                _MEDIA_NET_ADDR_S *pstAddr) const
{
    // A deletion made in the host callback still holds the pair until it is done.
    CMediaSessionRef session = AcquireSessionOpAfterHangUps(uiSessionId, "GetLocalAddr");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->GetLocalAddr(enType, pstAddr);
}

int CMediaService::SetCryptoInfo(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                 _MEDIA_DIRECTION_E enDir, unsigned char ucValue,
                                 const _MEDIA_CRYPTO_PARAMS *pstCrypto) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "SetCryptoInfo");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return static_cast<int>(session->SetCryptoInfo(enType, enDir, ucValue, pstCrypto));
}

int CMediaService::OpenChannel(unsigned int uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan) const
{
    // The flag is read before anything else; a missing request is refused unread.
    if (pstChan == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstChanParams is null!");
        return -1;
    }
    // A deletion made in the host callback still holds the pair until it is done.
    CMediaSessionRef session = AcquireSessionOpAfterHangUps(uiSessionId, "OpenChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    // A channel's preview flag is the word at byte 44 of its record.
    session->SetPreviewType(pstChan->stAudio.ulSampleRate != 0 ? kPreviewType : 0);
    return session->OpenChannel(pstChan);
}

int CMediaService::OpenStream(unsigned int uiSessionId,
                              const tagMEDIA_STREAM_PARAMS *pstStream) const
{
    if (pstStream == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStreamParams is null!");
        return -1;
    }
    // A deletion made in the host callback still holds the pair until it is done.
    CMediaSessionRef session = AcquireSessionOpAfterHangUps(uiSessionId, "OpenStream");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    session->SetPreviewType(pstStream->bPreview != 0 ? kPreviewType : 0);
    return session->OpenStream(pstStream);
}

int CMediaService::CloseVideoStream(unsigned int uiSessionId) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "CloseVideoStream");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->CloseVideoStream();
}

int CMediaService::UpdateAudioStream(unsigned int uiSessionId,
                                     const tagMEDIA_S_SVC_STREAM *pstSvc) const
{
    // The session reads the record unchecked.
    if (pstSvc == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcStream is null!");
        return -1;
    }
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "UpdateAudioStream");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->UpdataAudioStream(pstSvc);
}

int CMediaService::StartChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                _MEDIA_DIRECTION_E enDir) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "StartChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->StartChannel(enType, enDir);
}

int CMediaService::StopChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                               _MEDIA_DIRECTION_E enDir, unsigned int uiValue) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "StopChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->StopChannel(enType, enDir, uiValue);
}

int CMediaService::IsMediaChanSrtpInfoChanged(unsigned int uiSessionId,
                                              _MEDIA_CHANNEL_TYPE_E enType,
                                              _MEDIA_DIRECTION_E enDir) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "IsMediaChanSrtpInfoChanged");
    if (!session) {
        // A session that refused the call (another call on it under way, its deletion) was
        // not looked at: "not changed" would keep the host on keys it may have replaced.
        if (m_pSessionManager != nullptr && m_pSessionManager->AcquireSessionById(uiSessionId)) {
            return MEDIA_SRTP_INFO_UNKNOWN;
        }
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd invalid, ssd:%u", uiSessionId);
        return MEDIA_SRTP_INFO_UNCHANGED;
    }
    return static_cast<int>(session->IsMediaChanSrtpInfoChanged(enType, enDir));
}

int CMediaService::IsNeedRestartChannel(unsigned int uiSessionId,
                                        const tagMEDIA_CHAN_PARAMS *pstChan) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "IsNeedRestartChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd invalid, ssd:%u", uiSessionId);
        return 0;
    }
    return static_cast<int>(session->IsNeedRestartChannel(pstChan));
}

int CMediaService::UpdateChannel(unsigned int uiSessionId,
                                 const tagMEDIA_CHAN_PARAMS *pstChan) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "UpdateChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd invalid \n");
        return -1;
    }
    return session->UpdateChannel(pstChan);
}

int CMediaService::UpdateZentaAuxCodec(unsigned int uiSessionId, unsigned int, unsigned int,
                                       unsigned int) const
{
    if (!AcquireSession(uiSessionId)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return 0;
}

int CMediaService::GetRecvRtpNum(unsigned int uiSessionId, unsigned long *pulAudio,
                                 unsigned long *pulVideo) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid, id:%u", uiSessionId);
        return 1;
    }
    void *pAudioHandle = session->GetAudioHandle();
    if (pAudioHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null!");
        return 1;
    }
    const int iAudio = m_pAudio != nullptr ? m_pAudio->GetRecvRtpNum(pAudioHandle, pulAudio) : 0;
    void *pVideoHandle = session->GetVideoHandle();
    if (pVideoHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null!");
        return 1;
    }
    if (m_pVideo == nullptr) {
        return iAudio;
    }
    const int iVideo = static_cast<int>(m_pVideo->GetRecvRtpNum(pVideoHandle, pulVideo));
    // The first failure: an audio query that failed is not hidden by the video one.
    return iAudio != 0 ? iAudio : iVideo;
}

int CMediaService::GetChannelInfo(unsigned int uiSessionId, tagMEDIA_CHAN_INFO *pstInfo) const
{
    if (pstInfo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Invalid param, pstChanInfo NULL !");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid, id:%u", uiSessionId);
        return -1;
    }
    return session->GetChannelInfo(pstInfo);
}

int CMediaService::GetRealTimeInfo(unsigned int uiSessionId, tagMEDIA_REALTIME_INFO *pstInfo) const
{
    if (pstInfo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Invalid param, pstRealTimeInfo NULL !");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid, id:%u", uiSessionId);
        return -1;
    }
    return session->GetRealTimeInfo(pstInfo);
}
