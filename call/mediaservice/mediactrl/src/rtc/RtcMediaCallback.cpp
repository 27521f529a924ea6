// The host's notification callback and the engines' event entries of the RTC media layer.
#include "rtc_media.h"

RTC_PFN_MEDIA_CALLBACK CRTCMediaCallback::s_pfnMediaCallback = nullptr;
void *CRTCMediaCallback::s_pUserData = nullptr;

CRTCMediaCallback *CRTCMediaCallback::GetMediaCallBackInstance()
{
    // The object is empty; a function-local static is made once even when threads race.
    static CRTCMediaCallback s_instance;
    return &s_instance;
}

void CRTCMediaCallback::SetMediaCallback(RTC_PFN_MEDIA_CALLBACK pfnCallback, void *pUser)
{
    s_pfnMediaCallback = pfnCallback;
    s_pUserData = pUser;
}

void CRTCMediaCallback::OnAudioCallBack(uint32_t, void *, void *, uint32_t) {}

void CRTCMediaCallback::OnVideoCallBack(uint32_t, void *, void *, uint32_t) {}
