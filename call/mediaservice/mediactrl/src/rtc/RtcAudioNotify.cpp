// The audio engine's notifications, relayed to the RTC media layer's audio event callback.
#include <string.h>

#include "RtcMediaLog.h"
#include "mma_records.h"
#include "rtc_media.h"

namespace {

void LogDevicePlugin(uint32_t)
{
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_AUDIO_DEV_PLUGIN_NOTIFY call back !");
}

void LogRoute(uint32_t uiRoute)
{
    RTCMEDIA_LOG(E_LOG_INFO, "CallBackProc: current route: %d", static_cast<int>(uiRoute));
}

void LogMicInUse(uint32_t)
{
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_MIC_ALREADYUSE_NOTIFY");
}

struct NotifyRow {
    uint32_t uiType;
    bool bWord;                     // the event carries the payload's first word (needs a payload)
    uint32_t uiEvent;               // _EN_MMA_EVENT
    void (*pfnLog)(uint32_t word);  // may be null
};

// Engine notification types the layer relays; every other type is ignored.
constexpr NotifyRow kNotifyTable[] = {
    {ZEV_AUDIO_DEV_PLUGIN_NOTIFY, true, MMA_DEVICE_STATUS_CHANGE, LogDevicePlugin},
    {ZEV_AUDIO_ROUTE_NOTIFY, true, MMA_EARPIECE_MODE, LogRoute},
    {ZEV_MIC_ALREADYUSE_NOTIFY, false, MMA_MIC_ALREADY_USE, LogMicInUse},
    {ZEV_MEDIA_TRACE_ERROR_NOTIFY, false, MMA_AUDIO_MEDIA_TRACE_ERROR, nullptr},
};

}  // namespace

void RTCAudioNotifyFromZev(const _ZEV_NOTIFY_CALLBACK_STRU *pstNotify)
{
    if (pstNotify == nullptr) {
        return;
    }
    RTC_PFN_AUDIO_EVENT pfnCallBack = CRTCAudio::s_CallBack.load();
    for (const NotifyRow &row : kNotifyTable) {
        if (row.uiType != pstNotify->uiNotifyType) {
            continue;
        }
        if (pfnCallBack == nullptr || (row.bWord && pstNotify->pData == nullptr)) {
            return;
        }
        // The word lives on this stack for the call only.
        uint32_t uiWord = 0;
        if (row.bWord) {
            memcpy(&uiWord, pstNotify->pData, sizeof(uiWord));
        }
        if (row.pfnLog != nullptr) {
            row.pfnLog(uiWord);
        }
        pfnCallBack(row.uiEvent, nullptr, row.bWord ? &uiWord : nullptr,
                    row.bWord ? static_cast<uint32_t>(sizeof(uiWord)) : 0u);
        return;
    }
}
