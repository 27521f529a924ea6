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

/* The name of the video events that log it first, with the session id; null for the others. */
const char *VideoEventLineName(uint32_t ulEventId)
{
    switch (ulEventId) {
    case MMV_NEED_I_FRAME:
        return "MMV_NEED_I_FRAME";
    case MMV_IDR_REQUEST_RESET:
        return "MMV_IDR_REQUEST_RESET";
    case MMV_RECV_FLOWCTRL_REQ:
        return "MMV_RECV_FLOWCTRL_REQ";
    case MMV_RECV_FLOWCTRL_IND:
        return "MMV_RECV_FLOWCTRL_IND";
    case MMV_RECV_REINVITE_REQ:
        return "MMV_RECV_REINVITE_REQ";
    case MMV_SEND_FLOWCTRL_REQ:
        return "MMV_SEND_FLOWCTRL_REQ";
    case MMV_IDR_NORES_COUNT:
        return "MMV_IDR_NORES_COUNT";
    case MMV_RECV_SVC_TMMBR:
        return "MMV_RECV_SVC_TMMBR";
    case MMV_VIDEO_DOTDATA_PROCESS:
        return "MMV_VIDEO_DOTDATA_PROCESS";
    default:
        return nullptr;
    }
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
    case MMA_PLAY_END:
        ProcessAudioEndFileNtf(hHandle, pvParam, stParams);
        break;
    case MMA_IN_VOLUME_CHANGE:
        ProcessInVolumeChange(pvParam, stParams);
        break;
    case MMA_OUT_VOLUME_CHANGE:
        ProcessOutVolumeChange(pvParam, stParams);
        break;
    case MMA_MICROPHONE_LEVEL:
    case MMA_SPEAKER_LEVEL:
        ProcessMicrophoneOrSpeakerLevel(ulSsd, ulEventId, pvParam, stParams);
        break;
    case MMA_DEVICE_STATUS_CHANGE:
        ProcessDeviceStatusChange(pvParam, stParams);
        break;
    case MMA_NET_QUALITY:
        ProcessNetQuality(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_NET_INFO:
        ProcessNetInfo(ulSsd, pvParam, kMediaNtfAudio, stParams);
        ProcessSaveNetParam(ulSsd, pvParam, stParams);
        break;
    case MMA_MOS:
        ProcessAudioVQM(ulSsd, pvParam, stParams);
        ProcessSaveMosParam(ulSsd, pvParam);
        break;
    case MMA_EARPIECE_MODE:
        ProcessAudioCurEarPieceMode(pvParam, stParams);
        break;
    case MMA_ERROR_START_SEND_ERROR:
    case MMA_ERROR_START_RECV_ERROR:
    case MMA_AUDIO_MEDIA_TRACE_ERROR:
        ProcessErrorInfo(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        break;
    case MMA_CODEC_INFO:
        ProcessCodecInfo(ulSsd, ulEventId, pvParam, kMediaNtfAudio, stParams);
        ProcessSaveCodecParam(ulSsd, pvParam);
        break;
    case MMA_CONF_STATUS:
        ProcessAudioConfStatus(pvParam, stParams);
        break;
    case MMA_QOS_NOTIFY:
        ProcessAudioQOS(ulSsd, pvParam, stParams);
        break;
    case MMA_QOS_INFO:
        ProcessSaveQosParam(ulSsd, pvParam);
        ProcessAudioLocalQOS(ulSsd, pvParam, stParams);
        break;
    case 32:
        (void)ProcessAudioFieldEvent(ulSsd, ulEventId, pvParam, stParams);
        ProcessSaveAudioParams(ulSsd, pvParam);
        break;
    case MMA_DOTDATA_REPORT:
        ProcessAudioDotdataReport(ulSsd, pvParam, stParams);
        break;
    case MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY");
        ProcessAudioZevErr(ulSsd, pvParam, stParams);
        break;
    case MMA_SPK_MUTE_CHANGE:
        ProcessSpkMuteChange(pvParam, stParams);
        break;
    case MMA_MIC_MUTE_CHANGE:
        ProcessMicMuteChange(pvParam, stParams);
        break;
    case MMA_VM_TC_VERSION:
        ProcessVmTcVersion(pvParam, stParams);
        break;
    case MMA_TC_DISCONNECT:
        ProcessTcDisconnect(pvParam, stParams);
        break;
    case MMA_TC_CONNECT:
        ProcessTcConnect(pvParam, stParams);
        break;
    case MMA_MUTICAST_FIRST_PACKET:
        ProcessMutiCastFirstPacket(pvParam, stParams);
        break;
    case MMA_MUTICAST_TIMEOUT:
        ProcessMutiCastTimeout(pvParam, stParams);
        break;
    case MMA_ZEV_AUDIO_THREAD_INFO:
        // The host is called even without data (type 0); the block lives for the call.
        ProcessZevAudioThreadInfo(pvParam, stParams);
        (void)MediaNotifyHost(stParams);
        ReleaseZevAudioThreadInfo(stParams);
        return 0;
    default:
        // The events that copy words of their data; 19 gives nothing.
        (void)ProcessAudioFieldEvent(ulSsd, ulEventId, pvParam, stParams);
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
    if (const char *pszName = VideoEventLineName(ulEventId)) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s, ssd:%u", pszName, ulSsd);
    }
    switch (ulEventId) {
    case LOCAL_OPEN_MSG:
    case LOCAL_CLOSE_MSG:
    case LOCAL_START_MSG:
    case LOCAL_STOP_MSG:
    case REMOTE_OPEN_MSG:
    case REMOTE_CLOSE_MSG:
    case REMOTE_START_MSG:
    case REMOTE_STOP_MSG:
        // The host is called whatever the builder made of the record (type 0 on a failure).
        ProcessVideoOperation(ulSsd, ulEventId, stParams);
        (void)MediaNotifyHost(stParams);
        ProcessVideoState(ulSsd, ulEventId);
        return 0;
    case MMV_FRAMESIZE_CHANGE:
        ProcessVideoFramesizeChange(ulSsd, pvParam, stParams);
        break;
    case MMV_NEED_I_FRAME:
        ProcessIdrRequest(ulSsd, 2, stParams);
        break;
    case MMV_IDR_REQUEST:
        ProcessIdrRequest(ulSsd, 1, stParams);
        break;
    case MMV_IDR_REQUEST_RESET:
        ProcessIdrRequest(ulSsd, 0, stParams);
        break;
    case MMV_NEED_REFRESH_CAMERA_VIEW:
        ProcessRefreshView(ulSsd, 2, pvParam, stParams);
        break;
    case MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW:
        ProcessRefreshView(ulSsd, 4, pvParam, stParams);
        break;
    case MMV_VIDEO_RT_PARAM:
        ProcessSaveVideoRTParam(ulSsd, pvParam);
        break;
    case MMV_RECV_FLOWCTRL_REQ:
        ProcessRecvFlowCtrl(ulSsd, MEDIA_NTF_RECV_FLOWCTRL_REQ, pvParam, stParams);
        break;
    case MMV_RECV_FLOWCTRL_IND:
        ProcessRecvFlowCtrl(ulSsd, MEDIA_NTF_RECV_FLOWCTRL_IND, pvParam, stParams);
        break;
    case MMV_RECV_REINVITE_REQ:
        ProcessReinvite(ulSsd, stParams);
        break;
    case MMV_SEND_FLOWCTRL_REQ:
        ProcessSendFlowCtrl(ulSsd, pvParam, stParams);
        break;
    case MMV_IDR_NORES_COUNT:
        ProcessNoResIdrCount(ulSsd, pvParam, stParams);
        break;
    case MMV_TMMBR_INFO:
        ProcessVideoTmmbrInfo(ulSsd, pvParam, stParams);
        break;
    case MMV_RECV_SVC_TMMBR:
        ProcessSvcRecvTmmbr(ulSsd, pvParam, stParams);
        break;
    case MMV_LOCAL_TMMBR_INFO:
        ProcessVideoLocalTmmbrInfo(ulSsd, pvParam, stParams);
        break;
    case MMV_SVC_RT_PARAM:
        ProcessSaveSvcVideoRTParam(ulSsd, pvParam);
        break;
    case MMV_CAPTURE_FIRST_FRAME:
        ProcessCaptureFirstFrame(ulSsd, stParams);
        break;
    case MMV_SVC_LOOP_DEC_INFO:
        ProcessSvcLoopDecInfo(ulSsd, pvParam, stParams);
        break;
    case MMV_SVC_LOOP_STOP:
        ProcessSvcLoopStop(ulSsd, stParams);
        break;
    case MMV_CALL_HAS_ZEV_INTERFACE_ERR:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "MMV_CALL_HAS_ZEV_INTERFACE_ERR");
        stParams.uiType = MEDIA_NTF_HAS_ZEV_INTERFACE_ERR;
        stParams.uiSessionId = ulSsd;
        MediaNtfPutU32(stParams, 8, 1);  // video
        break;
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
