// The audio streams of one RTC media object, by SSRC, and the gains applied to them.
#include <string.h>

#include <new>

#include "RtcAudioMasks.h"
#include "RtcMediaLog.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kDirUp = 0;
constexpr uint32_t kDirDown = 1;
constexpr int32_t kUnityGain = 10;

}  // namespace

CRTCAudioStreamMgr::CRTCAudioStreamMgr() : m_mapStream(), m_stAudioCaps()
{
    m_stAudioCaps.stAudioParams.iInGain = kUnityGain;
    m_stAudioCaps.stAudioParams.iOutGain = kUnityGain;
}

CRTCAudioStreamMgr::~CRTCAudioStreamMgr()
{
    // Streams still open own engine channels: they are closed, not left behind.
    (void)RTCAudioCloseStream();
}

int32_t CRTCAudioStreamMgr::RTCAudioOpenStream(const tagMEDIA_STREAM_PARAMS *pstParams)
{
    return CRTCAudioStream::OpenStream(pstParams);
}

int32_t CRTCAudioStreamMgr::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream)
{
    if (pstMediaStream == nullptr || pstMediaStream->pStreamInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>RTCAudioUpdateStream, pstMediaStream is null");
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    uint32_t &uiParamsMask = m_stAudioCaps.stAudioParams.uiParamMask;
    const uint32_t uiDir = pstMediaStream->enDir;
    if (uiDir == kDirDown) {
        // A receive stream takes the input gain, a send stream the output gain.
        uiParamsMask = (uiParamsMask | kRtcParamsInGain) & ~kRtcParamsOutGain;
    } else if (uiDir == kDirUp) {
        uiParamsMask = (uiParamsMask | kRtcParamsOutGain) & ~kRtcParamsInGain;
    } else {
        return 0;
    }
    // The SSRC is the second word of the stream information.
    uint32_t uiSsrc = 0;
    memcpy(&uiSsrc, static_cast<const uint8_t *>(pstMediaStream->pStreamInfo) + sizeof(uint32_t),
           sizeof(uiSsrc));
    if (m_mapStream.count(uiSsrc) != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "SSRC:%u has a stream already", uiSsrc);
        return 0;
    }
    CRTCAudioStream *pStream = nullptr;
    if (uiDir == kDirDown) {
        pStream = new (std::nothrow) CRTCAudioDownStream;
    } else {
        pStream = new (std::nothrow) CRTCAudioUpStream;
    }
    if (pStream == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>new stream failed");
        return 0;
    }
    m_mapStream[uiSsrc] = pStream;
    if (pStream->UpdateStream() != 0) {
        // No channel was left for a codec the engine cannot take; nor is the stream kept.
        m_mapStream.erase(uiSsrc);
        delete pStream;
        RTCMEDIA_LOG(E_LOG_ERROR, "err>RTCAudioUpdateStream, SSRC:%u refused: no codec for it",
                     uiSsrc);
        return -1;
    }
    (void)RTCAudioSetAudioCaps(uiSsrc);
    return 0;
}

int32_t CRTCAudioStreamMgr::RTCAudioSetAudioCaps(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "null point! pstAudioCaps:0x%x", 0u);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    RTCAudioSaveAudioCaps(pstCaps);
    for (const auto &entry : m_mapStream) {
        int32_t iChannel = entry.second->GetChannelId();
        if (iChannel == -1) {
            return -1;
        }
        RTCAudioSetAudioCapsEx(pstCaps, iChannel);
    }
    return 0;
}

int32_t CRTCAudioStreamMgr::RTCAudioSetAudioCaps(uint32_t uiSsrc)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto it = m_mapStream.find(uiSsrc);
    if (it == m_mapStream.end()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "cannot find ChannelId by SSRC:%d", static_cast<int>(uiSsrc));
        return -1;
    }
    RTCAudioSetAudioCapsEx(&m_stAudioCaps, it->second->GetChannelId());
    return 0;
}

void CRTCAudioStreamMgr::RTCAudioSetAudioCapsEx(const _AudioCaps *pstCaps, int32_t iChannel)
{
    if (pstCaps != nullptr) {
        RtcAudioApplyGains(*pstCaps, iChannel);
    }
}

void CRTCAudioStreamMgr::RTCAudioSaveAudioCaps(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_stAudioCaps = *pstCaps;
}

int32_t CRTCAudioStreamMgr::RTCAudioCloseStream()
{
    RTCMEDIA_TRACE("RTCAudioCloseStream");
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // In ascending SSRC order; the current coder stays for later streams.
    for (auto &entry : m_mapStream) {
        (void)entry.second->CloseStream();
        delete entry.second;
    }
    m_mapStream.clear();
    return 0;
}
