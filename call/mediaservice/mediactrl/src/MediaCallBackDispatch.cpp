// The audio and video event dispatchers: each turns one engine event into at most a few host
// notifications. Entered on a service thread for the events processed at once (audio 4 and 5,
// video 9 and 19), and under the service mutex for the events the host hands back.
#include <string.h>

#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "mma_records.h"
#include "mmv_records.h"

namespace {

bool IsUnsupportedAudioEvent(uint32_t ulEventId)
{
    return ulEventId == MMA_ZEV_NTF || ulEventId == MMA_ERROR_SET_JITBUF_ERROR || ulEventId == 39 ||
           (ulEventId >= 42 && ulEventId <= 63) || ulEventId > MMA_ZEV_AUDIO_THREAD_INFO;
}

bool IsUnsupportedVideoEvent(uint32_t ulEventId)
{
    return ulEventId == 20 || ulEventId == 29 || ulEventId == 30 || ulEventId == 33 ||
           ulEventId > 41;
}

/* Sends a built record; a record its builder left at type 0 is not sent. */
void NotifyIfBuilt(_CallBackParams &rParams)
{
    if (rParams.uiType != 0) {
        (void)MediaNotifyHost(rParams);
    }
}

}  // namespace

int CMediaCallBack::MEDIA_AudioCallBackProc(void *hHandle, uint32_t ulEventId, void *pvParam) const
{
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    MEDIA_PFN_NOTIFY_CALLBACK pfnHost = MediaHostCallback();
    if (pService == nullptr || pfnHost == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_MediaService: %p, g_pfnMEDIACallback: %p",
                         static_cast<void *>(pService), reinterpret_cast<void *>(pfnHost));
        return 1;
    }
    _CallBackParams stParams;
    memset(&stParams, 0, sizeof(stParams));
    uint32_t ulSsd = 0;
    if (hHandle != nullptr) {
        ulSsd = pService->GetSessionIdByAudioHandle(hHandle);
    } else {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "The hMMA is NULL");
    }
    if (IsUnsupportedAudioEvent(ulEventId)) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "EventId(%u) not support !", ulEventId);
        return 0;
    }
    switch (ulEventId) {
    case MMA_INDEVICE_CHANGE:
    case MMA_OUTDEVICE_CHANGE:
        // The bare change first, then the device lists, which live until the host returns.
        stParams.uiType = ulEventId == MMA_INDEVICE_CHANGE ? MEDIA_NTF_AUDIO_INDEVICE_CHANGE
                                                           : MEDIA_NTF_AUDIO_OUTDEVICE_CHANGE;
        (void)MediaNotifyHost(stParams);
        ProcessAudioDeviceChange(ulSsd, pvParam, stParams);
        (void)MediaNotifyHost(stParams);
        ReleaseAudioDeviceLists(stParams);
        return 0;
    case MMA_NET_QUALITY:
        ProcessNetQuality(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_NET_INFO:
        ProcessNetInfo(ulSsd, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_MOS:
        ProcessAudioVQM(ulSsd, pvParam, stParams);
        break;
    case MMA_ERROR_START_SEND_ERROR:
    case MMA_ERROR_START_RECV_ERROR:
    case MMA_AUDIO_MEDIA_TRACE_ERROR:
        ProcessErrorInfo(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_CODEC_INFO:
        ProcessCodecInfo(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_QOS_NOTIFY:
        ProcessAudioQOS(ulSsd, pvParam, stParams);
        break;
    case MMA_QOS_INFO:
        ProcessAudioLocalQOS(ulSsd, pvParam, stParams);
        break;
    case MMA_DOTDATA_REPORT:
        ProcessAudioDotdataReport(ulSsd, pvParam, stParams);
        break;
    case MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY");
        ProcessAudioZevErr(ulSsd, pvParam, stParams);
        break;
    default:
        break;
    }
    NotifyIfBuilt(stParams);
    return 0;
}

int CMediaCallBack::MEDIA_VideoCallBackProc(void *hHandle, uint32_t ulEventId, void * /*pvUser*/,
                                            void *pvParam) const
{
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    if (pService == nullptr || MediaHostCallback() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The g_MediaService or g_pfnMEDIACallback is NULL");
        return 1;
    }
    _CallBackParams stParams;
    memset(&stParams, 0, sizeof(stParams));
    uint32_t ulSsd = 0;
    if (hHandle != nullptr) {
        ulSsd = pService->GetSessionIdByVideoHandle(hHandle);
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The hMMV is NULL");
    }
    if (IsUnsupportedVideoEvent(ulEventId)) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "EventId(%u) not support !", ulEventId);
        return 0;
    }
    switch (ulEventId) {
    case MMV_DEVICE_CHANGE:
        // The host is called whatever the builder made of the record (type 0 on a failure).
        ProcessVideoDeviceChange(ulSsd, pvParam, stParams);
        (void)MediaNotifyHost(stParams);
        ReleaseVideoDeviceList(stParams);
        return 0;
    case MMV_ERROR_START_SEND_ERROR:
    case MMV_ERROR_START_RECV_ERROR:
    case MMV_VIDEO_MEDIA_TRACE_ERROR:
        ProcessErrorInfo(ulSsd, ulEventId, pvParam, kMediaNtfVideo, stParams);
        break;
    case MMV_NET_QUALITY:
        ProcessNetQuality(ulSsd, ulEventId, pvParam, kMediaNtfVideo, stParams);
        break;
    case MMV_NET_INFO:
        ProcessNetInfo(ulSsd, pvParam, kMediaNtfVideo, stParams);
        break;
    case MMV_CODEC_INFO:
        ProcessCodecInfo(ulSsd, ulEventId, pvParam, kMediaNtfVideo, stParams);
        break;
    case MMV_DECODE_SUCCESS:
        ProcessDecodeSuccess(ulSsd, pvParam, stParams);
        break;
    case MMV_VIDEO_DOTDATA_PROCESS:
        MEDIASERVICE_LOG(E_LOG_INFO, "MMV_VIDEO_DOTDATA_PROCESS, ssd:%u", ulSsd);
        ProcessVideoDotdataReport(ulSsd, pvParam, stParams);
        break;
    case MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY:
        MEDIASERVICE_LOG(E_LOG_INFO, "MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY");
        ProcessVideoZevErr(ulSsd, pvParam, stParams);
        break;
    default:
        break;
    }
    NotifyIfBuilt(stParams);
    return 0;
}
