// The event entries that the audio and video services call on their own threads.
#include "MediaMsg.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceNotify.h"

std::atomic<MEDIA_PFN_SERVICE_NOTIFY> g_pfnServiceNotify{nullptr};

namespace {

/* The engine's own notification: it is finished by the service on the medium's message
 * thread, not on the engine thread that raised it. */
constexpr uint32_t kEngineNotifyEvent = 20;

enum : uint32_t { kMediaAudio = 1, kMediaVideo = 2, kMediaData = 3 };

int HandOn(uint32_t uiMediaType, void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
           uint32_t uiDataLen)
{
    tagMediaserviceNtfStruct stNtf = {uiMediaType, hHandle, uiEventId, pUserData, pData, uiDataLen};
    MEDIA_PFN_SERVICE_NOTIFY pfnNotify = g_pfnServiceNotify.load();
    if (pfnNotify != nullptr) {
        pfnNotify(&stNtf);
    }
    return 0;
}

/* Posts event 20 with a copy of its data; the handle is not carried. A failed post loses the
 * event (the send logs it). */
int PostEngineNotify(uint32_t ulMsgId, const char *pszModule, uint32_t ulSubId, void *pData,
                     uint32_t uiDataLen)
{
    (void)GetMediaServiceGlobal()->m_pMediaMsg->MediaMsgAsynSend(
        ulMsgId, 0, 0, kEngineNotifyEvent, 0, pData, uiDataLen, pszModule, MEDIA_MSG_SUBID_SERVICE,
        pszModule, ulSubId, MEDIA_MSG_PRIORITY);
    return 0;
}

}  // namespace

int CMediaService::OnAudioCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                   uint32_t uiDataLen)
{
    if (pUserData == nullptr) {
        return 1;
    }
    if (uiEventId == kEngineNotifyEvent) {
        return PostEngineNotify(MEDIA_MSG_AUDIO_DO_ZEV_NTF, MEDIA_MSG_MODULE_AUDIO,
                                MEDIA_MSG_SUBID_AUDIO, pData, uiDataLen);
    }
    return HandOn(kMediaAudio, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

int CMediaService::OnVideoCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                   uint32_t uiDataLen)
{
    if (pUserData == nullptr) {
        return 1;
    }
    if (uiEventId == kEngineNotifyEvent) {
        return PostEngineNotify(MEDIA_MSG_VIDEO_DO_ZEV_NTF, MEDIA_MSG_MODULE_VIDEO,
                                MEDIA_MSG_SUBID_VIDEO, pData, uiDataLen);
    }
    return HandOn(kMediaVideo, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

int CMediaService::OnDataCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                  uint32_t uiDataLen)
{
    if (pUserData == nullptr) {
        return 1;
    }
    return HandOn(kMediaData, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

void CMediaService::SetNotifyCallback(MEDIA_PFN_SERVICE_NOTIFY pfnNotify) const
{
    g_pfnServiceNotify.store(pfnNotify);
}
