// The routing of engine events to the host: the host's callback slots, Media_NotifyCallback,
// the play-file list it consults, the dispatcher object and the audio session lookups.
#include <string.h>

#include <algorithm>
#include <atomic>
#include <forward_list>
#include <mutex>
#include <new>
#include <vector>

#include "MediaCallBack.h"
#include "MediaHostCall.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaServiceNotify.h"
#include "MediaSessionManager.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "nuv_safe.h"

namespace {

/* A host callback with the user value it was registered with. A slot points to one such pair,
 * so an event thread reads callback and user value together without a lock. Pairs are kept
 * for the life of the process (a reader may still hold one after the slot moved on) and
 * reused when the host registers the same pair again, so they grow only with the distinct
 * pairs a host uses. */
struct HostCallback {
    MEDIA_PFN_NOTIFY_CALLBACK pfnCallback;
    void *pUser;
};

std::atomic<const HostCallback *> g_pstMEDIACallback{nullptr};
std::atomic<const HostCallback *> g_pstMEDIACallbackEx{nullptr};

const HostCallback *InternHostCallback(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser)
{
    static std::mutex s_mutex;
    static auto *s_pPairs = new std::forward_list<HostCallback>;  // never freed: see above
    std::lock_guard<std::mutex> lock(s_mutex);
    for (const HostCallback &rPair : *s_pPairs) {
        if (rPair.pfnCallback == pfnCallback && rPair.pUser == pUser) {
            return &rPair;
        }
    }
    s_pPairs->push_front({pfnCallback, pUser});
    return &s_pPairs->front();
}

// An entry of the play-file list: a file's play handle, and 1 when its end goes to the
// extended callback.
struct tagMEDIA_FILE_INFO {
    int32_t iHandle;
    uint32_t bOpenMedia;
};

std::mutex g_playFileMutex;
std::forward_list<tagMEDIA_FILE_INFO> g_playFileList;  // in the order the files were started

constexpr uint32_t kNtfRespUpStreamLen = 328;
constexpr uint32_t kMediaTypeData = 3; /* beside audio 1 and video 2 (MediaNtfMedium) */

/* Audio events processed here; false sends the record raw. */
bool RouteAudioEvent(const tagMediaserviceNtfStruct &rNtf, _CallBackParams &rParams)
{
    switch (rNtf.eventId) {
    case MMA_INDEVICE_CHANGE:
    case MMA_OUTDEVICE_CHANGE: {
        MEDIASERVICE_LOG(E_LOG_INFO, rNtf.eventId == MMA_INDEVICE_CHANGE
                                         ? "[Media_NotifyCallback] MMA_INDEVICE_CHANGE"
                                         : "[Media_NotifyCallback] MMA_OUTDEVICE_CHANGE");
        CMediaCallBack *pCallBack = CMediaCallBack::GetCallBack();
        if (pCallBack == nullptr) {
            return false;
        }
        (void)pCallBack->MEDIA_AudioCallBackProc(rNtf.handle, rNtf.eventId, rNtf.eventData);
        return true;
    }
    case MMA_PLAY_END: {
        const HostCallback *pstEx = g_pstMEDIACallbackEx.load(std::memory_order_acquire);
        // Without data there is no play handle to ask about: the event goes raw, as the audio
        // service raises it after its own notification 8.
        if (pstEx == nullptr || rNtf.eventData == nullptr) {
            return false;
        }
        int32_t iPlayHandle = static_cast<int32_t>(MediaNtfReadU32(rNtf.eventData, 0));
        MEDIASERVICE_LOG(E_LOG_DEBUG, "g_pfnMEDIACallbackEx not null !");
        if (MEDIA_IsOpenMediaPlayFileCallBack(iPlayHandle) != 1) {
            return false;
        }
        pstEx->pfnCallback(pstEx->pUser, &rParams);
        return true;
    }
    default:
        return false;
    }
}

/* Video events processed here; false sends the record (raw, or built here) to the host. */
bool RouteVideoEvent(const tagMediaserviceNtfStruct &rNtf, _CallBackParams &rParams)
{
    switch (rNtf.eventId) {
    case MMV_DEVICE_CHANGE:
    case MMV_DECODE_SUCCESS: {
        MEDIASERVICE_LOG(E_LOG_INFO, rNtf.eventId == MMV_DEVICE_CHANGE
                                         ? "[Media_NotifyCallback] MMV_DEVICE_CHANGE"
                                         : "[Media_NotifyCallback] MMV_DECODE_SUCCESS");
        CMediaCallBack *pCallBack = CMediaCallBack::GetCallBack();
        if (pCallBack == nullptr) {
            return false;
        }
        (void)pCallBack->MEDIA_VideoCallBackProc(rNtf.handle, rNtf.eventId, rNtf.userData,
                                                 rNtf.eventData);
        return true;
    }
    // The sessions raise these two under the numbers of their notifications.
    case MEDIA_NTF_RESP_UP_STREAM:
    case MEDIA_NTF_SWITCH_LOCAL_CAMERA: {
        const bool bUpStream = rNtf.eventId == MEDIA_NTF_RESP_UP_STREAM;
        MEDIASERVICE_LOG(E_LOG_INFO, bUpStream
                                         ? "[Media_NotifyCallback] MEDIA_NTF_RESP_UP_STREAM"
                                         : "[Media_NotifyCallback] MEDIA_NTF_SWITCH_LOCAL_CAMERA");
        if (rNtf.eventData == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "event %u without data dropped", rNtf.eventId);
            return true;
        }
        // The event data is itself laid out as a notification: its session id and payload.
        const auto *pucData = static_cast<const uint8_t *>(rNtf.eventData);
        memset(&rParams, 0, sizeof(rParams));
        rParams.uiType = rNtf.eventId;
        rParams.uiSessionId = MediaNtfReadU32(pucData, 4);
        if (bUpStream) {
            (void)nuv_memcpy_s(rParams.aucPayload, kNtfRespUpStreamLen, pucData + 8,
                               kNtfRespUpStreamLen);
        } else {
            memcpy(rParams.aucPayload, pucData + 8, sizeof(uint32_t));
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace

void Media_setNotifyCallback(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, uint32_t ulFlag, void *pUser)
{
    const HostCallback *pstPair =
        pfnCallback != nullptr ? InternHostCallback(pfnCallback, pUser) : nullptr;
    (ulFlag == 0 ? g_pstMEDIACallback : g_pstMEDIACallbackEx)
        .store(pstPair, std::memory_order_release);
}

MEDIA_PFN_NOTIFY_CALLBACK MediaHostCallback()
{
    const HostCallback *pstPair = g_pstMEDIACallback.load(std::memory_order_acquire);
    return pstPair != nullptr ? pstPair->pfnCallback : nullptr;
}

uint32_t MediaNotifyHost(_CallBackParams &rParams)
{
    const HostCallback *pstPair = g_pstMEDIACallback.load(std::memory_order_acquire);
    if (pstPair == nullptr) {
        return 0;
    }
    // A processed notification handed back on a host thread comes here under the service
    // mutex: the host's calls from it are answered as from the layer's own threads.
    MediaHostCallScope scope;
    pstPair->pfnCallback(pstPair->pUser, &rParams);
    return 1;
}

void Media_NotifyCallback(tagMediaserviceNtfStruct *pstNtf)
{
    if (pstNtf == nullptr) {
        return;
    }
    // The host's callback runs on the thread that raised the event (MediaHostCall.h).
    MediaHostCallScope scope;
    _CallBackParams stParams;
    memset(&stParams, 0, sizeof(stParams));
    tagMEDIA_NTF_RAW_EVENT stRaw = {
        0, pstNtf->handle, pstNtf->eventId, pstNtf->userData, pstNtf->eventData, pstNtf->dataLen};
    switch (pstNtf->mediaType) {
    case kMediaNtfAudio:
        stRaw.uiType = MEDIA_NTF_AUDIO_EVENT;
        MediaNtfWrite(stParams, stRaw);
        if (RouteAudioEvent(*pstNtf, stParams)) {
            return;
        }
        break;
    case kMediaNtfVideo:
        stRaw.uiType = MEDIA_NTF_VIDEO_EVENT;
        MediaNtfWrite(stParams, stRaw);
        if (RouteVideoEvent(*pstNtf, stParams)) {
            return;
        }
        break;
    case kMediaTypeData:
        stRaw.uiType = MEDIA_NTF_DATA_EVENT;
        MediaNtfWrite(stParams, stRaw);
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "unknown media type(%u)", pstNtf->mediaType);
        return;
    }
    (void)MediaNotifyHost(stParams);
}

CMediaCallBack *CMediaCallBack::GetCallBack()
{
    // Made by whichever thread asks first (a local static is initialised once, thread-safely)
    // and never deleted.
    static CMediaCallBack *InStance = new (std::nothrow) CMediaCallBack;
    return InStance;
}

void MediaPlayFileListAdd(int32_t iHandle, uint32_t bOpenMedia)
{
    std::lock_guard<std::mutex> lock(g_playFileMutex);
    auto itLast = g_playFileList.before_begin();
    for (auto it = g_playFileList.begin(); it != g_playFileList.end(); ++it) {
        itLast = it;
    }
    g_playFileList.insert_after(itLast, {iHandle, bOpenMedia});
}

bool MediaPlayFileListHas(int32_t iHandle)
{
    std::lock_guard<std::mutex> lock(g_playFileMutex);
    return std::any_of(
        g_playFileList.begin(), g_playFileList.end(),
        [iHandle](const tagMEDIA_FILE_INFO &rInfo) { return rInfo.iHandle == iHandle; });
}

bool MediaPlayFileListRemove(int32_t iHandle)
{
    std::lock_guard<std::mutex> lock(g_playFileMutex);
    auto itPrev = g_playFileList.before_begin();
    for (auto it = g_playFileList.begin(); it != g_playFileList.end(); itPrev = it++) {
        if (it->iHandle == iHandle) {
            g_playFileList.erase_after(itPrev);
            return true;
        }
    }
    return false;
}

void MediaPlayFileListClear()
{
    std::lock_guard<std::mutex> lock(g_playFileMutex);
    g_playFileList.clear();
}

// Frame: bare.
int MEDIA_IsOpenMediaPlayFileCallBack(int iHandle)
{
    // Walked on a copy: the lines go out after the lock, since a host log function may start
    // or end a file (and so take the lock) while it writes one.
    std::vector<tagMEDIA_FILE_INFO> entries;
    {
        std::lock_guard<std::mutex> lock(g_playFileMutex);
        entries.assign(g_playFileList.begin(), g_playFileList.end());
    }
    for (const tagMEDIA_FILE_INFO &rInfo : entries) {
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "handle:%d, mediaFileInfo.iHandle: %d, mediaFileInfo.bOpenMedia:%u",
                         iHandle, rInfo.iHandle, rInfo.bOpenMedia);
        if (rInfo.iHandle == iHandle && rInfo.bOpenMedia == 1) {
            return 1;
        }
    }
    return 0;
}

uint32_t CMediaService::GetSessionIdByAudioHandle(void *pHandle) const
{
    if (pHandle == nullptr || m_pSessionManager == nullptr) {
        return 0;
    }
    return m_pSessionManager->GetSessionIdByAudioHandle(pHandle);
}

uint32_t CMediaService::GetSessionIdByAudioChannelId(uint32_t ulChannelId) const
{
    return m_pSessionManager != nullptr
               ? m_pSessionManager->GetSessionIdByAudioChannelId(ulChannelId)
               : 0;
}
