// Engine notifications: NotifyFromZev turns each into a service event, and MMADoZevNotify
// finishes the end of a file played to the remote side on the media library's audio thread.

#include "mma_notify.h"

#include <string.h>

#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"

namespace {

// The first 32-bit word of a notification's data.
uint32_t FirstWord(const void *pData)
{
    uint32_t word;
    memcpy(&word, pData, sizeof(word));
    return word;
}

void RaiseWord(uint32_t uiEvent, const void *pData)
{
    uint32_t word = FirstWord(pData);
    MMARaiseGlobalEvent(uiEvent, &word, sizeof(word));
}

void OnMicMute(const void *pData)
{
    RaiseWord(MMA_MIC_MUTE_CHANGE, pData);
}

void OnSpeakerMute(const void *pData)
{
    RaiseWord(MMA_SPK_MUTE_CHANGE, pData);
}

void OnPlayEnd(const void *pData)
{
    MMA_LOG_INFO("ZEV_PLAY_PCM_END_NOTIFY call back,file handle:%d",
                 static_cast<int>(FirstWord(pData)));
    RaiseWord(MMA_PLAY_END, pData);
}

// The end of a file played to the remote side goes to the media library as event 20, which
// hands it back to MMADoZevNotify on its audio thread.
void OnRemotePlayEnd(const void *pData)
{
    tagMMAZEVNOTIFY notify;
    memset(&notify, 0, sizeof(notify));
    notify.uiNotifyType = ZEV_PLAY_REMOTE_END_NOTIFY;
    memcpy(notify.aucData, pData, sizeof(uint32_t));
    MMARaiseGlobalEvent(MMA_ZEV_NTF, &notify, sizeof(notify));
}

void OnDtmf(const void *pData)
{
    _ZEV_DTMF_NOTIFY_STRU dtmf;
    memcpy(&dtmf, pData, sizeof(dtmf));
    MMA_LOG_INFO("DTMF receive(channel %d, number %d, event %d, outband %d)", dtmf.iChannel,
                 dtmf.iDigit, dtmf.iEvent, dtmf.iOutBand);
}

void OnDevicePlugin(const void *pData)
{
    MMA_LOG_INFO("ZEV_AUDIO_DEV_PLUGIN_NOTIFY call back !");
    RaiseWord(MMA_DEVICE_STATUS_CHANGE, pData);
}

void OnRoute(const void *pData)
{
    MMA_LOG_INFO("CallBackProc: current route: %d", static_cast<int>(FirstWord(pData)));
    RaiseWord(MMA_EARPIECE_MODE, pData);
}

void OnMicInUse(const void *)
{
    MMARaiseGlobalEvent(MMA_MIC_ALREADY_USE, nullptr, 0);
}

void OnRecvPayloadType(const void *pData)
{
    MMASwitchRecvPayloadType(FirstWord(pData));
}

void OnHowling(const void *pData)
{
    if (!MMAAnyEngineChannel()) {
        MMA_LOG_INFO("ZEV_VQE_HOWL_UP_FLAG_NOTIFY or MMA_VQE_DOWN_HOW_FLAG_NOTIFY no conf");
        return;
    }
    MMA_LOG_INFO("ZEV_VQE_HOWL_UP_FLAG_NOTIFY status:%d", static_cast<int>(FirstWord(pData)));
    RaiseWord(MMA_HOWL_STATUS, pData);
}

// A recording whose file took no more: on its channel, so that the media library finds the
// session, or global for the microphone (-1). Without data, or for a channel no instance has,
// the error names no recording.
void OnMediaTraceError(const void *pData)
{
    if (pData == nullptr) {
        MMARaiseGlobalEvent(MMA_AUDIO_MEDIA_TRACE_ERROR, nullptr, 0);
        return;
    }
    tagMMARECORDFAILURE failure = {static_cast<int32_t>(FirstWord(pData)), MMA_RECORD_FAILED_WRITE};
    MMA_LOG_ERR("recording of channel %d: its file took no more", failure.iChannel);
    MmaChannelCallback cb;
    if (failure.iChannel == -1) {
        MMARaiseGlobalEvent(MMA_AUDIO_MEDIA_TRACE_ERROR, &failure, sizeof(failure));
    } else if (MMAFindChannelCallback(failure.iChannel, &cb) && cb.pfnCallback != nullptr) {
        cb.pfnCallback(cb.hMma, MMA_AUDIO_MEDIA_TRACE_ERROR, cb.pUserData, &failure,
                       sizeof(failure));
    } else {
        MMARaiseGlobalEvent(MMA_AUDIO_MEDIA_TRACE_ERROR, nullptr, 0);
    }
}

struct NotifyRow {
    uint32_t uiType;
    bool bNeedsCallback;  // nothing to do without a global callback
    bool bNeedsData;      // nothing to do without data
    void (*pfnHandle)(const void *pData);
};

// Engine notification types and what each becomes; other types are ignored.
constexpr NotifyRow kNotifyTable[] = {
    {ZEV_MIC_MUTE_NOTIFY, true, true, OnMicMute},
    {ZEV_SPK_MUTE_NOTIFY, true, true, OnSpeakerMute},
    {ZEV_PLAY_PCM_END_NOTIFY, true, true, OnPlayEnd},
    {ZEV_PLAY_REMOTE_END_NOTIFY, true, true, OnRemotePlayEnd},
    {ZEV_DTMF_RECV_NOTIFY, false, true, OnDtmf},
    {ZEV_AUDIO_DEV_PLUGIN_NOTIFY, true, true, OnDevicePlugin},
    {ZEV_AUDIO_ROUTE_NOTIFY, true, true, OnRoute},
    {ZEV_MIC_ALREADYUSE_NOTIFY, true, false, OnMicInUse},
    {ZEV_RECV_PT_CHANGE_NOTIFY, false, true, OnRecvPayloadType},
    {ZEV_VQE_HOWL_UP_FLAG_NOTIFY, true, true, OnHowling},
    // A channel's recording goes to the channel's callback, whatever the global one.
    {ZEV_MEDIA_TRACE_ERROR_NOTIFY, false, false, OnMediaTraceError},
};

}  // namespace

void NotifyFromZev(const _ZEV_NOTIFY_CALLBACK_STRU *pstNotify)
{
    if (pstNotify == nullptr) {
        MMA_LOG_ERR("param null");
        return;
    }
    for (const NotifyRow &row : kNotifyTable) {
        if (row.uiType != pstNotify->uiNotifyType) {
            continue;
        }
        if (row.bNeedsCallback && MMAGetGlobalCallback().pfnCallback == nullptr) {
            return;
        }
        if (row.bNeedsData && pstNotify->pData == nullptr) {
            return;
        }
        row.pfnHandle(pstNotify->pData);
        return;
    }
}

extern "C" uint32_t MMADoZevNotify(tagMMAZEVNOTIFY *pstNotify)
{
    if (pstNotify == nullptr) {
        MMA_LOG_ERR("pstNotify is null!");
        return MMA_ERR_PARAM;
    }
    if (pstNotify->uiNotifyType != ZEV_PLAY_REMOTE_END_NOTIFY) {
        return MMA_OK;
    }
    int32_t channel;
    memcpy(&channel, pstNotify->aucData, sizeof(channel));
    MMA_LOG_INFO("ZEV_PLAY_REMOTE_END_NOTIFY call back,channel:%d", channel);
    MmaChannelCallback cb;
    if (MMAFindChannelCallback(channel, &cb) && cb.pfnCallback != nullptr) {
        cb.pfnCallback(cb.hMma, MMA_PLAY_END, cb.pUserData, nullptr, 0);
    }
    return MMA_OK;
}
