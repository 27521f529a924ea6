// The media API's host callbacks: the notification callbacks, the raw events handed back, and
// the single-purpose callbacks stored in the service.
#include <stdint.h>

#include "MediaApiFrame.h"
#include "MediaAudio.h"
#include "MediaCallBack.h"
#include "MediaServiceImpl.h"
#include "MediaVideo.h"
#include "nuv_media_api.h"

namespace {

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* Events too frequent to log when they are handed back. */
bool IsQuietAudioEvent(uint32_t ulEventId)
{
    return ulEventId == 7 || (ulEventId >= 9 && ulEventId <= 12);
}

bool IsQuietVideoEvent(uint32_t ulEventId)
{
    return ulEventId == 13 || ulEventId == 14 || ulEventId == 22 || ulEventId == 34;
}

/* The low word of a handle, as the lines show it. */
unsigned int HandleWord(const void *hHandle)
{
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(hHandle));
}

int SetNotify(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser, uint32_t ulFlag)
{
    Media_setNotifyCallback(pfnCallback, ulFlag, pUser);
    Service()->SetNotifyCallback(Media_NotifyCallback);
    return MEDIA_RET_OK;
}

}  // namespace

// Frame: locked-unchecked, no entry trace.
int MEDIA_SetNotifyCallback(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser)
{
    MEDIA_LOCKED_FRAME_UNTRACED();
    return SetNotify(pfnCallback, pUser, 0);
}

// Frame: locked-unchecked, no entry trace.
int MEDIA_SetNotifyCallbackEx(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser)
{
    MEDIA_LOCKED_FRAME_UNTRACED();
    return SetNotify(pfnCallback, pUser, 1);
}

// Frame: locked-unchecked, no entry trace. The host's callback runs with the service mutex
// held: the processed notification is serialised with the other locked calls.
int MEDIA_DoAudioCallBack(void *hHandle, uint32_t ulEventId, const void *pvData)
{
    MEDIA_LOCKED_FRAME_UNTRACED();
    if (!IsQuietAudioEvent(ulEventId)) {
        MEDIAAPI_LOG(E_LOG_INFO, "handle:%u, event:%u", HandleWord(hHandle), ulEventId);
    }
    if (const CMediaCallBack *pCallBack = CMediaCallBack::GetCallBack()) {
        (void)pCallBack->MEDIA_AudioCallBackProc(hHandle, ulEventId, const_cast<void *>(pvData));
    }
    return MEDIA_RET_OK;
}

// Frame: locked-unchecked, no entry trace.
int MEDIA_DoVideoCallBack(void *hHandle, uint32_t ulEventId, const void *pvData)
{
    MEDIA_LOCKED_FRAME_UNTRACED();
    if (!IsQuietVideoEvent(ulEventId)) {
        MEDIAAPI_LOG(E_LOG_INFO, "handle:%u, event:%u", HandleWord(hHandle), ulEventId);
    }
    if (const CMediaCallBack *pCallBack = CMediaCallBack::GetCallBack()) {
        (void)pCallBack->MEDIA_VideoCallBackProc(hHandle, ulEventId, nullptr,
                                                 const_cast<void *>(pvData));
    }
    return MEDIA_RET_OK;
}

// Frame: bare.
int MEDIA_DoSecondVideoCallBack(void)
{
    return MEDIA_RET_OK;
}

// Frame: bare, for the stores below.
void MEDIA_SetCoderHandlerActionCallback(MEDIA_PFN_CODER_ACTION_CALLBACK pfnCallback)
{
    Service()->SetCoderHandleActionCallback(pfnCallback);
}

void MEDIA_SetDecSuccCallback(MEDIA_PFN_DEC_SUCC_CALLBACK pfnCallback)
{
    Service()->SetDecoderSuccCallback(pfnCallback);
}

void MEDIA_SetZentaIFrameCallBack(MEDIA_PFN_ZENTA_IFRAME_CALLBACK pfnCallback)
{
    Service()->SetZentaIFrameCallBack(pfnCallback);
}

void MEDIA_SetZentaSecCapsCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback)
{
    Service()->SetZentaSecCapsCallBack(pfnCallback);
}

void MEDIA_SetZentaMTUCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback)
{
    Service()->SetZentaMtuCallBack(pfnCallback);
}

void MEDIA_SetExRenderFrameCallBack(MEDIA_PFN_FRAME_CALLBACK pfnLocal,
                                    MEDIA_PFN_FRAME_CALLBACK pfnRemote,
                                    MEDIA_PFN_FRAME_CALLBACK pfnData)
{
    Service()->SetExRenderFrameCallBack(pfnLocal, pfnRemote, pfnData);
}

void MEDIA_SetTakePictureCallBack(MEDIA_PFN_PICTURE_CALLBACK pfnCallback)
{
    Service()->SetTakePictureCallBack(pfnCallback);
}

void MEDIA_RDCSetT140CallBack(void * /*pfnCallback*/, uint32_t /*ulValue*/) {}

// Frame: traced-only. The session only stores the callback and never calls it: the strategy's
// decisions reach the host as notifications.
int MEDIA_RegisterStrategeCallback(uint32_t uiSessionId, MEDIA_PFN_NOTIFY_CALLBACK pfnCallback)
{
    MEDIA_TRACED_FRAME();
    return Service()->MediaServiceRegisterStrategyCallback(
        uiSessionId, reinterpret_cast<MEDIA_PFN_STRATEGY_CALLBACK>(pfnCallback));
}

// Frame: bare with the service gate.
int MEDIA_EnableTestCallback(uint32_t uiSwitch)
{
    MEDIA_SERVICE_GATE();
    MEDIAAPI_LOG(E_LOG_INFO, "EnableTestCallback %d", static_cast<int>(uiSwitch));
    const CAudio *pAudio = Service()->GetAudioPtr();
    if (pAudio == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pAudio is NULL");
        return MEDIA_RET_FAIL;
    }
    (void)pAudio->SetEnableAutoTest(uiSwitch);
    const CVideo *pVideo = Service()->GetVideoPtr();
    if (pVideo == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pVideo is NULL");
        return MEDIA_RET_FAIL;
    }
    (void)pVideo->SetEnableAutoTest(uiSwitch);
    return MEDIA_RET_OK;
}
