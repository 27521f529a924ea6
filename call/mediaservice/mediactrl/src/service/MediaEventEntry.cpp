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

/* How a medium's events enter: its media type, and for audio and video the message and module
 * that take event 20 back to its message thread (message 0 for none). */
struct EventRoute {
    uint32_t uiMediaType;
    uint32_t ulNotifyMsg;
    const char *pszModule;
    uint32_t ulSubId;
};

const EventRoute kAudioRoute = {kMediaAudio, MEDIA_MSG_AUDIO_DO_ZEV_NTF, MEDIA_MSG_MODULE_AUDIO,
                                MEDIA_MSG_SUBID_AUDIO};
const EventRoute kVideoRoute = {kMediaVideo, MEDIA_MSG_VIDEO_DO_ZEV_NTF, MEDIA_MSG_MODULE_VIDEO,
                                MEDIA_MSG_SUBID_VIDEO};
const EventRoute kDataRoute = {kMediaData, 0, nullptr, 0};

/* Event 20 is posted with a copy of its data (the handle is not carried); a failed post loses
 * it, and the send logs that. Every other event is handed to the service notify callback, or
 * dropped while none is registered. */
int EnterEvent(const EventRoute &route, void *hHandle, uint32_t uiEventId, void *pUserData,
               void *pData, uint32_t uiDataLen)
{
    if (pUserData == nullptr) {
        return 1;
    }
    if (route.ulNotifyMsg != 0 && uiEventId == kEngineNotifyEvent) {
        (void)GetMediaServiceGlobal()->m_pMediaMsg->MediaMsgAsynSend(
            route.ulNotifyMsg, 0, 0, kEngineNotifyEvent, 0, pData, uiDataLen, route.pszModule,
            MEDIA_MSG_SUBID_SERVICE, route.pszModule, route.ulSubId, MEDIA_MSG_PRIORITY);
        return 0;
    }
    tagMediaserviceNtfStruct stNtf = {route.uiMediaType, hHandle, uiEventId,
                                      pUserData,         pData,   uiDataLen};
    MEDIA_PFN_SERVICE_NOTIFY pfnNotify = g_pfnServiceNotify.load();
    if (pfnNotify != nullptr) {
        pfnNotify(&stNtf);
    }
    return 0;
}

}  // namespace

int CMediaService::OnAudioCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                   uint32_t uiDataLen)
{
    return EnterEvent(kAudioRoute, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

int CMediaService::OnVideoCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                   uint32_t uiDataLen)
{
    return EnterEvent(kVideoRoute, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

int CMediaService::OnDataCallBack(void *hHandle, uint32_t uiEventId, void *pUserData, void *pData,
                                  uint32_t uiDataLen)
{
    return EnterEvent(kDataRoute, hHandle, uiEventId, pUserData, pData, uiDataLen);
}

void CMediaService::SetNotifyCallback(MEDIA_PFN_SERVICE_NOTIFY pfnNotify) const
{
    g_pfnServiceNotify.store(pfnNotify);
}
