// The RTC media layer's audio object: its streams, and the work it moves to the media audio
// thread (messages 139 and 140, handled by CRTCAudio::ProcessOSAKMsg).
#include <chrono>

#include "RtcAudioEngine.h"
#include "RtcPosted.h"
#include "rtc_media.h"

namespace {

RtcLiveObjects<CRTCAudio> g_liveAudio;

// How long an announcement waits for the opens its object posted before it.
constexpr uint32_t kAudioOpenWaitMs = 5000;

}  // namespace

CRTCAudio::CRTCAudio() : m_pStreamMgr(new CRTCAudioStreamMgr), m_uiOpensQueued(0)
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
    // Refused here, where the caller hears it: the posted open keeps the coder it had.
    if (RtcAudioStreamRefused(pstChanParam)) {
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Send Msg MEDIA_MSG_ASYN_AUDIO_OPENSTREAM");
    return AudioSendAsynMsg(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0,
                            reinterpret_cast<const unsigned char *>(pstChanParam),
                            sizeof(*pstChanParam), MEDIA_MSG_SUBID_AUDIO);
}

int32_t CRTCAudio::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream)
{
    // The open posted just before makes the coder that the stream's channel takes: the stream
    // is made after it has run. The audio thread cannot wait for messages queued behind it.
    std::unique_lock<std::mutex> lock(m_OpenMutex);
    if (m_uiOpensQueued != 0) {
        if (CMediaMsg::IsMainAudioThread()) {
            RTCMEDIA_LOG(E_LOG_WARNING, "RTCAudioUpdateStream: %u open(s) still queued",
                         m_uiOpensQueued);
        } else if (!m_OpenCond.wait_for(lock, std::chrono::milliseconds(kAudioOpenWaitMs),
                                        [this] { return m_uiOpensQueued == 0; })) {
            RTCMEDIA_LOG(E_LOG_ERROR,
                         "err>RTCAudioUpdateStream, %u open(s) not run after %u ms: refused",
                         m_uiOpensQueued, kAudioOpenWaitMs);
            return -1;
        }
    }
    lock.unlock();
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
    // An open that the handler will run is counted until it has (counted before the post, which
    // the audio thread may take at once).
    const bool bOpen = uiMsgId == MEDIA_MSG_ASYN_AUDIO_OPENSTREAM && pucData != nullptr &&
                       uiLength >= sizeof(tagMEDIA_STREAM_PARAMS);
    if (bOpen) {
        std::lock_guard<std::mutex> lock(m_OpenMutex);
        ++m_uiOpensQueued;
    }
    const int32_t ret = RtcPostToSelf(this, uiMsgId, uiParam2, uiParam3, pucData, uiLength,
                                      MEDIA_MSG_MODULE_AUDIO, uiSubId);
    if (bOpen && ret != 0) {
        std::lock_guard<std::mutex> lock(m_OpenMutex);
        --m_uiOpensQueued;
        m_OpenCond.notify_all();
    }
    return ret;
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
                const int32_t ret = pAudio->m_pStreamMgr->RTCAudioOpenStream(pstParams);
                std::lock_guard<std::mutex> lock(pAudio->m_OpenMutex);
                if (pAudio->m_uiOpensQueued != 0) {
                    --pAudio->m_uiOpensQueued;
                    pAudio->m_OpenCond.notify_all();
                }
                return ret;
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
