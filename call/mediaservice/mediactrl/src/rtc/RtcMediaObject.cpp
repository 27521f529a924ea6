// The RTC media object: one call's video object, audio object and strategy facade, and the host
// requests it routes to them.
#include <string.h>

#include "RtcMediaLog.h"
#include "rtc_media.h"
#include "strategy.h"

CMedia::CMedia() : m_pVideo(new CRTCVideo), m_pAudio(new CRTCAudio), m_pStrategy(new Strategy) {}

CMedia::~CMedia()
{
    delete m_pVideo;
    delete m_pAudio;
    delete m_pStrategy;
}

int32_t CMedia::OpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    if (pstChanParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Open stream error, pstChanParam is null");
        return -1;
    }
    switch (pstChanParam->enMediaType) {
    case MEDIA_CHANNEL_VIDEO:
        m_pVideo->SetCallback(CRTCMediaCallback::OnVideoCallBack, this);
        return m_pVideo->OpenStream(pstChanParam);
    case MEDIA_CHANNEL_AUDIO:
        return m_pAudio->RTCAudioOpenStream(pstChanParam);
    default:
        return 0;
    }
}

int32_t CMedia::UpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream)
{
    if (pstMediaStream == nullptr || m_pVideo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Open stream error, pstMediaStream is null");
        return -1;
    }
    if (pstMediaStream->enMediaType != MEDIA_CHANNEL_VIDEO) {
        return 0;
    }
    if (pstMediaStream->enDir == 1) {
        if (pstMediaStream->pStreamInfo == nullptr) {
            RTCMEDIA_LOG(E_LOG_ERROR, "Update stream error, down-stream table is null");
            return -1;
        }
        (void)m_pVideo->SetAllRemoteRenders(
            static_cast<const tagMEDIA_S_DOWN_STREAM_INFO *>(pstMediaStream->pStreamInfo));
    } else if (pstMediaStream->enDir != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "Undefined Media Stream Direction error, unknow media stream direction!");
    }
    return 0;
}

int32_t CMedia::CloseStream(_MEDIA_CHANNEL_TYPE_E enMediaType)
{
    return enMediaType == MEDIA_CHANNEL_AUDIO ? m_pAudio->RTCAudioCloseStream() : 0;
}

int32_t CMedia::SetVideoCaptureInfo(const tagMEDIA_VIDEO_CAPTURE_INFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetCameraInfo error, pstCameraInfo is null");
        return -1;
    }
    return m_pVideo->SetCaptureInfo(pstCaptureInfo);
}

int32_t CMedia::SetVideoLclRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    if (pstRenderInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "SetVideoLclRenderInfo error, pstRenderInfo is null");
        return -1;
    }
    return m_pVideo->SetLclRenderInfo(pstRenderInfo);
}

int32_t CMedia::GetVideoResolutionTable(tagVideoResolutionTbl *pstStrategyParams)
{
    if (pstStrategyParams == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstStrategyParams is null");
        return -1;
    }
    if (m_pStrategy == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return -1;
    }
    tagSTRATEGY_GET_CONFIG_PARAMS stParams;
    memset(&stParams, 0, sizeof(stParams));
    if (m_pStrategy->StrategyGetParams(&stParams) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Strategy Get Params fail");
        return -1;
    }
    memcpy(pstStrategyParams, &stParams, sizeof(stParams));
    return 0;
}

int32_t CMedia::MediaSetAudioCapsByMediaId(const _AudioCaps *pstAudioCaps)
{
    return m_pAudio->RTCAudioSetAudioCaps(pstAudioCaps);
}
