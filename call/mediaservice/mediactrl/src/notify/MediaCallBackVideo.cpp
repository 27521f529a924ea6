// The notifications that belong to video alone: stream operations, frame size, key-frame
// requests, view refreshes, the capture's first frame, flow control and re-invite, TMMBR
// information and the multi-stream loop. Each builder looks its session up with a reference,
// so a session deleted meanwhile stays valid until the builder returns.
#include <stdint.h>
#include <string.h>

#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideoParams.h"
#include "mmv_records.h"
#include "nuv_safe.h"

namespace {

constexpr uint32_t kVideoMedium = 1; /* the medium word of the flow-control notifications */

constexpr const char *kVideoOperationNames[] = {
    "LOCAL_OPEN_MSG",  "LOCAL_CLOSE_MSG",  "LOCAL_START_MSG",  "LOCAL_STOP_MSG",
    "REMOTE_OPEN_MSG", "REMOTE_CLOSE_MSG", "REMOTE_START_MSG", "REMOTE_STOP_MSG"};

/* Flow control (with word 0 of the event data at offset 12) and re-invite (without). */
void FillFlowCtrl(uint32_t ulSsd, uint32_t ulType, const void *pvParam, bool bTakesWord,
                  _CallBackParams &rParams)
{
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    if (ulSsd == 0 || pService == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd: %u, g_MediaService: %p", ulSsd,
                         static_cast<void *>(pService));
        return;
    }
    CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded !");
    if (!session) {
        return;
    }
    if (bTakesWord && pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null");
        return;
    }
    rParams.uiSessionId = ulSsd;
    MediaNtfPutU32(rParams, 8, kVideoMedium);
    if (bTakesWord) {
        MediaNtfPutU32(rParams, 12, MediaNtfReadU32(pvParam, 0));
    }
    rParams.uiType = ulType;
}

/* The checks of the TMMBR and loop builders; true when both the session id and data are
 * there. */
bool VideoInputsGiven(uint32_t ulSsd, const void *pvParam)
{
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid");
        return false;
    }
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null");
        return false;
    }
    return true;
}

}  // namespace

void CMediaCallBack::ProcessVideoOperation(uint32_t ulSsd, uint32_t ulEventId,
                                           _CallBackParams &rParams) const
{
    const bool bEnding = (ulEventId & 1u) != 0;  // close and stop
    if (ulSsd == 0) {
        if (bEnding) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "err>ulSsd is invalid");
        } else {
            MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid");
        }
        return;
    }
    if (GetMediaServiceGlobal()->m_pMediaService == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The g_MediaService is not founded");
        return;
    }
    CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded");
    if (!session) {
        return;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "video operation");
    rParams.uiType = MEDIA_NTF_VIDEO_OPERATION;
    const CMediaVideoParams *pParams = session->GetVideoParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Get video params fail");
        return;
    }
    const bool bLocal = ulEventId <= LOCAL_STOP_MSG;
    tagMEDIA_NTF_VIDEO_OPERATION stOperation = {};
    stOperation.uiType = MEDIA_NTF_VIDEO_OPERATION;
    stOperation.uiSessionId = ulSsd;
    stOperation.ucOperation = static_cast<uint8_t>(1u << ((ulEventId & 3u)));  // 1, 2, 4, 8
    stOperation.hRender =
        bLocal ? pParams->m_LocalRender.m_hRender : pParams->m_RemoteRender.m_hRender;
    stOperation.ucSide = bLocal ? 1 : 2;
    MediaNtfWrite(rParams, stOperation);
    MEDIASERVICE_LOG(E_LOG_INFO, "%s", kVideoOperationNames[ulEventId & 7u]);
}

void CMediaCallBack::ProcessVideoState(uint32_t /*ulSsd*/, uint32_t /*ulEventId*/) const {}

void CMediaCallBack::ProcessVideoFramesizeChange(uint32_t ulSsd, const void *pvParam,
                                                 _CallBackParams &rParams) const
{
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid");
        return;
    }
    rParams.uiSessionId = ulSsd;
    rParams.uiType = MEDIA_NTF_VIDEO_FRAMESIZE_CHANGE;
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pTmp is null");
        return;
    }
    const uint32_t ulWidth = MediaNtfReadU32(pvParam, 0);
    const uint32_t ulHeight = MediaNtfReadU32(pvParam, 4);
    MEDIASERVICE_LOG(E_LOG_INFO, "ssd:%u, isdata:%u, framesize change:%u x %u", ulSsd, 0u, ulWidth,
                     ulHeight);
    MediaNtfPutU32(rParams, 8, ulWidth & 0xFFFFu);
    MediaNtfPutU32(rParams, 12, ulHeight & 0xFFFFu);
}

void CMediaCallBack::ProcessIdrRequest(uint32_t ulSsd, uint32_t ulKind,
                                       _CallBackParams &rParams) const
{
    if (ulSsd == 0 || GetMediaServiceGlobal()->m_pMediaService == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid or g_MediaService is null!");
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    uint8_t *pucRecord = reinterpret_cast<uint8_t *>(&rParams);
    rParams.uiType = MEDIA_NTF_IDR_REQUEST;
    rParams.uiSessionId = ulSsd;
    pucRecord[8] = 1;
    (void)nuv_memset_s(pucRecord + 10, 32, 0, 32);
    (void)nuv_strcpy_s(reinterpret_cast<char *>(pucRecord + 10), 32, "11");
    pucRecord[9] = static_cast<uint8_t>(ulKind);
}

void CMediaCallBack::ProcessRefreshView(uint32_t ulSsd, uint32_t ulView, const void *pvParam,
                                        _CallBackParams &rParams) const
{
    if (ulSsd == 0 || pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input error, ssd(%u), param(%p)", ulSsd, pvParam);
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    uint8_t *pucRecord = reinterpret_cast<uint8_t *>(&rParams);
    rParams.uiType = MEDIA_NTF_REFRESH_VIEW;
    rParams.uiSessionId = ulSsd;
    pucRecord[8] = static_cast<uint8_t>(ulView);
    if (MediaNtfReadU32(pvParam, 0) != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "MMV_NEED_REFRESH_CAMERA_VIEW:ADD");
        pucRecord[9] = 1;
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "MMV_NEED_REFRESH_CAMERA_VIEW:REMOVE");
        pucRecord[9] = 2;
    }
}

void CMediaCallBack::ProcessCaptureFirstFrame(uint32_t ulSsd, _CallBackParams &rParams) const
{
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input error, ssd(%u)", ulSsd);
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    rParams.uiType = MEDIA_NTF_CAPTURE_FIRST_FRAME;
    rParams.uiSessionId = ulSsd;
}

void CMediaCallBack::ProcessRecvFlowCtrl(uint32_t ulSsd, uint32_t ulType, const void *pvParam,
                                         _CallBackParams &rParams) const
{
    FillFlowCtrl(ulSsd, ulType, pvParam, true, rParams);
}

void CMediaCallBack::ProcessSendFlowCtrl(uint32_t ulSsd, const void *pvParam,
                                         _CallBackParams &rParams) const
{
    FillFlowCtrl(ulSsd, MEDIA_NTF_SEND_FLOWCTRL, pvParam, true, rParams);
}

void CMediaCallBack::ProcessNoResIdrCount(uint32_t ulSsd, const void *pvParam,
                                          _CallBackParams &rParams) const
{
    FillFlowCtrl(ulSsd, MEDIA_NTF_NORES_IDR_COUNT, pvParam, true, rParams);
}

void CMediaCallBack::ProcessReinvite(uint32_t ulSsd, _CallBackParams &rParams) const
{
    FillFlowCtrl(ulSsd, MEDIA_NTF_REINVITE, nullptr, false, rParams);
}

void CMediaCallBack::ProcessVideoTmmbrInfo(uint32_t ulSsd, const void *pvParam,
                                           _CallBackParams &rParams) const
{
    if (!VideoInputsGiven(ulSsd, pvParam)) {
        return;
    }
    rParams.uiType = MEDIA_NTF_VIDEO_TMMBR_INFO;
    rParams.uiSessionId = MediaNtfReadU32(pvParam, 4);
    MediaNtfPutU32(rParams, 8, MediaNtfReadU32(pvParam, 8));
    MediaNtfPutU32(rParams, 12, MediaNtfReadU32(pvParam, 0));
    // The notification goes out whether or not the session is still there.
    CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded");
    if (session) {
        session->SessionSaveVideoTmmbrBandWidth(pvParam);
    }
}

void CMediaCallBack::ProcessVideoLocalTmmbrInfo(uint32_t ulSsd, const void *pvParam,
                                                _CallBackParams &rParams) const
{
    if (!VideoInputsGiven(ulSsd, pvParam)) {
        return;
    }
    rParams.uiType = MEDIA_NTF_VIDEO_LOCAL_TMMBR_INFO;
    rParams.uiSessionId = MediaNtfReadU32(pvParam, 4);
    MediaNtfPutU32(rParams, 8, MediaNtfReadU32(pvParam, 8));
}

void CMediaCallBack::ProcessSvcRecvTmmbr(uint32_t ulSsd, const void *pvParam,
                                         _CallBackParams &rParams) const
{
    if (ulSsd == 0 || pvParam == nullptr) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    rParams.uiType = MEDIA_NTF_SVC_RECV_TMMBR;
    MediaNtfPutU32(rParams, 8, MediaNtfReadU32(pvParam, 0));
}

void CMediaCallBack::ProcessSvcLoopDecInfo(uint32_t ulSsd, const void *pvParam,
                                           _CallBackParams &rParams) const
{
    if (!VideoInputsGiven(ulSsd, pvParam)) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    rParams.uiType = MEDIA_NTF_SVC_LOOP_DEC_INFO;
    for (size_t k = 0; k < 4; ++k) {
        MediaNtfPutU32(rParams, 8 + 4 * k, MediaNtfReadU32(pvParam, 4 * k));
    }
}

void CMediaCallBack::ProcessSvcLoopStop(uint32_t ulSsd, _CallBackParams &rParams) const
{
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid");
        return;
    }
    rParams.uiSessionId = ulSsd;
    rParams.uiType = MEDIA_NTF_SVC_LOOP_STOP;
}
