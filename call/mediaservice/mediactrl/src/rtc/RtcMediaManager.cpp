// The RTC media layer's registry of media objects, its start and its capability entries.
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "MediaMsg.h"
#include "RtcAudioEngine.h"
#include "RtcMediaLog.h"
#include "RtcMediaLogStore.h"
#include "RtcVideo.h"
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

// The references that the layer's by-id calls hold on registered media objects. A reference is
// taken under the registry's mutex, so a delete, which unregisters under that mutex first, either
// finds it counted or leaves nothing to take. Process-wide and never freed, like the registry.
struct MediaPinTable {
    std::mutex mutex;
    std::condition_variable cond;
    std::map<const CMedia *, uint32_t> counts;
    // Unregistered, still referenced or with a thread that had not ended when the delete gave up.
    std::vector<CMedia *> retired;
    // How long a delete waits for the calls still using the object and for its threads.
    std::atomic<uint32_t> waitMs{5000};
};

MediaPinTable &MediaPins()
{
    static MediaPinTable *pTable = new MediaPinTable;
    return *pTable;
}

void UnpinMedia(const CMedia *pMedia)
{
    MediaPinTable &pins = MediaPins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    auto it = pins.counts.find(pMedia);
    if (it != pins.counts.end() && --it->second == 0) {
        pins.counts.erase(it);
        pins.cond.notify_all();
    }
}

// A registered media object kept alive for one call; empty when the id names none.
class MediaRef {
public:
    MediaRef() = default;
    ~MediaRef()
    {
        if (m_pMedia != nullptr) {
            UnpinMedia(m_pMedia);
        }
    }
    MediaRef(const MediaRef &) = delete;
    MediaRef &operator=(const MediaRef &) = delete;

    // The lookup and the count happen under the registry's mutex (with its log lines).
    static void Acquire(CMediaManager &manager, uint32_t uiMediaId, MediaRef *pRef)
    {
        MediaLocker lock(manager.m_Mutex);
        CMedia *pMedia = manager.GetMediaById(uiMediaId);
        if (pMedia == nullptr) {
            return;
        }
        MediaPinTable &pins = MediaPins();
        std::lock_guard<std::mutex> pinLock(pins.mutex);
        ++pins.counts[pMedia];
        pRef->m_pMedia = pMedia;
    }
    CMedia *operator->() const { return m_pMedia; }
    explicit operator bool() const { return m_pMedia != nullptr; }

private:
    CMedia *m_pMedia = nullptr;
};

// Whether the object's threads have ended (joined), waiting at most uiWaitMs for them.
bool EndMediaThreads(CMedia *pMedia, uint32_t uiWaitMs)
{
    return pMedia->m_pVideo == nullptr || pMedia->m_pVideo->EndThreads(uiWaitMs);
}

// Deletes the objects set aside earlier once no call holds them and their threads have ended
// (waiting at most uiWaitMs for those); the others stay set aside, their threads joined as they
// end.
void DestroyReleasedMedia(uint32_t uiWaitMs)
{
    MediaPinTable &pins = MediaPins();
    std::vector<CMedia *> retired;
    {
        // Out of the list, so that no other delete looks at them meanwhile.
        std::lock_guard<std::mutex> lock(pins.mutex);
        retired.swap(pins.retired);
    }
    const auto deadline = RtcDeadline(uiWaitMs);
    for (CMedia *pMedia : retired) {
        const bool bEnded = EndMediaThreads(pMedia, RtcMsLeft(deadline));
        {
            std::lock_guard<std::mutex> lock(pins.mutex);
            // Unregistered: no call can take it again once it is free.
            if (!bEnded || pins.counts.count(pMedia) != 0) {
                pins.retired.push_back(pMedia);
                continue;
            }
        }
        delete pMedia;
    }
}

// Deletes an object taken out of the registry once no call of the layer uses it and its threads
// have ended. Waits without the registry's mutex, which such a call may need to finish, at most
// the delete's wait in all; an object still in use, or with a thread that has not ended, is set
// aside for a later delete.
void DestroyUnregisteredMedia(CMedia *pMedia, uint32_t uiMediaId)
{
    MediaPinTable &pins = MediaPins();
    const uint32_t uiWaitMs = pins.waitMs.load();
    const auto deadline = RtcDeadline(uiWaitMs);
    // No posted request may start a thread again once they are ended.
    if (pMedia->m_pVideo != nullptr) {
        pMedia->m_pVideo->DropPostedWork();
    }
    bool bFree = false;
    {
        std::unique_lock<std::mutex> lock(pins.mutex);
        bFree =
            pins.cond.wait_until(lock, deadline, [&] { return pins.counts.count(pMedia) == 0; });
    }
    // The calls that hold it use its audio only: its threads end meanwhile all the same.
    const bool bEnded = EndMediaThreads(pMedia, RtcMsLeft(deadline));
    if (bFree && bEnded) {
        delete pMedia;
        return;
    }
    if (!bFree) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media Id[%u] still in use after %u ms, deleted later", uiMediaId,
                     uiWaitMs);
    } else {
        RTCMEDIA_LOG(E_LOG_ERROR, "Media Id[%u] has a thread running after %u ms, deleted later",
                     uiMediaId, uiWaitMs);
    }
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.retired.push_back(pMedia);
}

}  // namespace

CMediaManager::CMediaManager() : m_uiMediaId(0) {}

CMediaManager::~CMediaManager()
{
    for (auto &entry : m_mapMedia) {
        delete entry.second;
    }
    m_mapMedia.clear();
    DestroyReleasedMedia(MediaPins().waitMs.load());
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
    DestroyReleasedMedia(0);
    CMedia *pMedia = nullptr;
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
        pMedia = it->second;
        m_mapMedia.erase(it);
    }
    DestroyUnregisteredMedia(pMedia, uiMediaId);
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

uint32_t RtcMediaSetDeleteWaitMs(uint32_t uiWaitMs)
{
    return MediaPins().waitMs.exchange(uiWaitMs);
}

uint32_t RtcMediaDeleteWaitMs()
{
    return MediaPins().waitMs.load();
}

bool RtcMediaLayerStop()
{
    if (!g_bRtcStarted.exchange(false)) {
        return false;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "RTC media layer stop");
    const uint32_t uiWaitMs = MediaPins().waitMs.load();
    // An object a delete had to leave to a call still using it, or to a thread of its own, goes
    // before the engines it used.
    DestroyReleasedMedia(uiWaitMs);
    // The message threads first: a request queued for a media object runs, or finds it gone,
    // before the engines stop; then the threads of the objects the host has not deleted, which
    // would go on feeding and sending (they are kept, the host may still hold them).
    (void)CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg->Finish();
    CRTCVideo::EndAllThreads(uiWaitMs);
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
    // Held for the call: a delete on another thread waits for it.
    MediaRef media;
    CMediaManager *pManager = Manager();
    if (pManager != nullptr) {
        MediaRef::Acquire(*pManager, uiId, &media);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "uiSessionId(%d) pstChanParam(%p\n", uiId,
                 static_cast<const void *>(pstAudioCaps));
    if (!media) {
        RTCMEDIA_LOG(E_LOG_ERROR, "uiSessionId(%d) invalid or pstChanParam(%p) is null\n", uiId,
                     static_cast<const void *>(pstAudioCaps));
        return -1;
    }
    return media->MediaSetAudioCapsByMediaId(pstAudioCaps);
}
