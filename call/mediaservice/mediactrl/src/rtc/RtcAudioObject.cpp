// The RTC media layer's audio object: its streams, and the work it moves to the media audio
// thread (messages 139 and 140, handled by CRTCAudio::ProcessOSAKMsg).
#include "RtcPosted.h"
#include "rtc_media.h"

namespace {

RtcLiveObjects<CRTCAudio> g_liveAudio;

}  // namespace

CRTCAudio::CRTCAudio() : m_pStreamMgr(new CRTCAudioStreamMgr)
{
    g_liveAudio.Add(this);
}

CRTCAudio::~CRTCAudio()
{
    g_liveAudio.Remove(this);
    delete m_pStreamMgr;
}

int32_t CRTCAudio::RTCAudioOpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    if (pstChanParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>Open stream error, pstChanParam is null");
        return -1;
    }
    if (CMediaMsg::IsMainAudioThread()) {
        return m_pStreamMgr->RTCAudioOpenStream(pstChanParam);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Send Msg MEDIA_MSG_ASYN_AUDIO_OPENSTREAM");
    return AudioSendAsynMsg(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0,
                            reinterpret_cast<const unsigned char *>(pstChanParam),
                            sizeof(*pstChanParam), MEDIA_MSG_SUBID_AUDIO);
}

int32_t CRTCAudio::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream)
{
    return m_pStreamMgr->RTCAudioUpdateStream(pstMediaStream);
}

int32_t CRTCAudio::RTCAudioCloseStream()
{
    return m_pStreamMgr->RTCAudioCloseStream();
}

int32_t CRTCAudio::RTCAudioSetAudioCaps(const _AudioCaps *pstCaps)
{
    return m_pStreamMgr->RTCAudioSetAudioCaps(pstCaps);
}

int32_t CRTCAudio::AudioSendAsynMsg(uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                                    const unsigned char *pucData, uint32_t uiLength,
                                    uint32_t uiSubId)
{
    return RtcPostToSelf(this, uiMsgId, uiParam2, uiParam3, pucData, uiLength,
                         MEDIA_MSG_MODULE_AUDIO, uiSubId);
}

void CRTCAudio::ProcessOSAKMsg(tagMSG_S_Block *pstMsg)
{
    const tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstMsg);
    if (pstMedia == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return;
    }
    switch (pstMedia->ulMsgId) {
    case MEDIA_MSG_ASYN_AUDIO_OPENSTREAM:
        g_liveAudio.Run<tagMEDIA_STREAM_PARAMS>(
            *pstMedia, "pAudio is null!",
            [](CRTCAudio *pAudio, const tagMEDIA_STREAM_PARAMS *pstParams) {
                return pAudio->m_pStreamMgr->RTCAudioOpenStream(pstParams);
            });
        break;
    case MEDIA_MSG_ASYN_AUDIO_SET_CAPS:
        g_liveAudio.Run<_AudioCaps>(*pstMedia, "pAudio is null!",
                                    [](CRTCAudio *pAudio, const _AudioCaps *pstCaps) {
                                        return pAudio->m_pStreamMgr->RTCAudioSetAudioCaps(pstCaps);
                                    });
        break;
    default:
        RTCMEDIA_LOG(E_LOG_ERROR, "Error App Msg ID=0x%x", pstMedia->ulMsgId);
        break;
    }
}
