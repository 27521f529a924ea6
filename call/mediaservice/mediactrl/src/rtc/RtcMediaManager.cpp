// The RTC media layer's registry of media objects, its start and its capability entries.
#include <string.h>

#include <atomic>

#include "MediaMsg.h"
#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "RtcMediaLogStore.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_global.h"

namespace {

constexpr uint32_t kLastMediaId = 0xFFFFFFFEu;

// SetMediaGlobalConfigs has run since the last stop.
std::atomic<bool> g_bRtcStarted{false};

CMediaManager *Manager()
{
    CMediaManager *pManager = CMediaGlobal::GetMediaGlobalVar()->m_pMediaManager;
    if (pManager == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "The g_MediaGlobalManager is null.");
    }
    return pManager;
}

}  // namespace

CMediaManager::CMediaManager() : m_uiMediaId(0) {}

CMediaManager::~CMediaManager()
{
    for (auto &entry : m_mapMedia) {
        delete entry.second;
    }
    m_mapMedia.clear();
}

uint32_t CMediaManager::CreatMedia(CMedia **ppMedia)
{
    if (*ppMedia == nullptr) {
        *ppMedia = new CMedia;
    }
    MediaLocker lock(m_Mutex);
    // Ids in use are passed over; the map cannot hold every id, so one is found.
    for (size_t uiTries = 0; uiTries <= m_mapMedia.size(); ++uiTries) {
        m_uiMediaId = m_uiMediaId >= kLastMediaId ? 1 : m_uiMediaId + 1;
        if (m_mapMedia.emplace(m_uiMediaId, *ppMedia).second) {
            return m_uiMediaId;
        }
    }
    RTCMEDIA_LOG(E_LOG_ERROR, "err>no media id is free");
    delete *ppMedia;
    *ppMedia = nullptr;
    return 0;
}

void CMediaManager::DeleteMedia(uint32_t uiMediaId)
{
    MediaLocker lock(m_Mutex);
    if (uiMediaId == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media Id is invalid!");
        return;
    }
    auto it = m_mapMedia.find(uiMediaId);
    if (it == m_mapMedia.end()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media Id[%u] is not in map do not need delete!", uiMediaId);
        return;
    }
    delete it->second;
    m_mapMedia.erase(it);
}

CMedia *CMediaManager::GetMediaById(uint32_t uiMediaId)
{
    if (uiMediaId == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media Id is invalid!");
        return nullptr;
    }
    MediaLocker lock(m_Mutex);
    auto it = m_mapMedia.find(uiMediaId);
    if (it == m_mapMedia.end()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media is null!");
        return nullptr;
    }
    return it->second;
}

int32_t CMedia::CreateMediaObject(uint32_t &uiMediaId)
{
    CMediaManager *pManager = Manager();
    if (pManager == nullptr) {
        return -1;
    }
    CMedia *pMedia = nullptr;
    const uint32_t uiId = pManager->CreatMedia(&pMedia);
    if (pMedia == nullptr || uiId == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Create media fail \n");
        return -1;
    }
    uiMediaId = uiId;
    return 0;
}

int32_t CMedia::DeleteMediaObject(uint32_t uiMediaId)
{
    CMediaManager *pManager = Manager();
    if (pManager == nullptr) {
        return -1;
    }
    pManager->DeleteMedia(uiMediaId);
    return 0;
}

CMedia *CMedia::GetMediaObjectById(uint32_t uiMediaId)
{
    CMediaManager *pManager = Manager();
    return pManager == nullptr ? nullptr : pManager->GetMediaById(uiMediaId);
}

void CMedia::SetMediaGlobalConfigs(_MediaInit *pstMediaInit)
{
    if (pstMediaInit == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstMediaInit is null");
        return;
    }
    tagRTC_ENGINE_LOG_STORE stStore;
    RtcMediaGetEngineLogStore(&stStore);
    if (pstMediaInit->uiAudioEnable != 0) {
        tagRTC_AUDIO_INITPARAMS stAudio;
        memset(&stAudio, 0, sizeof(stAudio));
        memcpy(stAudio.szDeviceName, pstMediaInit->acDeviceName, sizeof(stAudio.szDeviceName));
        stAudio.szDeviceName[sizeof(stAudio.szDeviceName) - 1] = '\0';
        stAudio.iAudioLogLevel = stStore.iAudioLogLevel;
        stAudio.iAudioMaxSize = stStore.iAudioMaxSize;
        stAudio.iAudioTrace = stStore.iAudioTrace;
        (void)nuv_strcpy_s(stAudio.szEngineLogPath, sizeof(stAudio.szEngineLogPath),
                           stStore.szLogPath);
        stAudio.pfnEventCallback = CRTCMediaCallback::OnAudioCallBack;
        (void)CRTCAudio::RTCLoadAudio(&stAudio);
    }
    if (pstMediaInit->uiVideoEnable != 0) {
        const tagRTCVINITPARAMS stVideo = {stStore.szLogPath, stStore.iVideoLogLevel,
                                           stStore.iVideoMaxSize};
        (void)CRTCVideo::LoadVideo(&stVideo);
    }
    (void)CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg->Init();
    g_bRtcStarted.store(true);
}

bool RtcMediaLayerStop()
{
    if (!g_bRtcStarted.exchange(false)) {
        return false;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "RTC media layer stop");
    // The threads first: a request queued for a media object runs, or finds it gone, before the
    // engines stop.
    (void)CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg->Finish();
    RtcAudioEngineStop();
    RtcVideoEngineStop();
    return true;
}

int32_t CMedia::MediaGetAudioCaps(_AudioCapsInfo *pstAudioCapsInfo)
{
    return CRTCAudio::RTCAudioGetAudioCaps(pstAudioCapsInfo);
}

int32_t CMedia::MediaGetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo)
{
    if (pstVideoCapsInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstVideoCapsInfo is null");
        return -1;
    }
    return CRTCVideo::GetVideoCaps(pstVideoCapsInfo);
}

int32_t CMedia::MediaSetAudioCaps(const _AudioCaps *pstAudioCaps)
{
    if (pstAudioCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "uiSessionId(%d) invalid or pstChanParam(%p) is null\n", 0,
                     static_cast<const void *>(pstAudioCaps));
        return -1;
    }
    const uint32_t uiId = pstAudioCaps->uiSessionId;
    if (uiId == 0) {
        return CRTCAudio::RTCAudioSetGlobalAudioCaps(pstAudioCaps);
    }
    CMedia *pMedia = GetMediaObjectById(uiId);
    RTCMEDIA_LOG(E_LOG_INFO, "uiSessionId(%d) pstChanParam(%p\n", uiId,
                 static_cast<const void *>(pstAudioCaps));
    if (pMedia == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "uiSessionId(%d) invalid or pstChanParam(%p) is null\n", uiId,
                     static_cast<const void *>(pstAudioCaps));
        return -1;
    }
    return pMedia->MediaSetAudioCapsByMediaId(pstAudioCaps);
}
