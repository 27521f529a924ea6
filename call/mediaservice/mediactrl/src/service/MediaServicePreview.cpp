// Audio preview: the chosen microphone heard through the chosen speaker before a call. A
// private session with a copy of the audio template binds the loopback address from the first
// port of the template's range and sends its audio to that port. Video preview has only its
// entry points.
#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaPairLedger.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"

namespace {

constexpr uint32_t kPreviewSwitch = 0x30003u; /* send and receive */
constexpr char kLoopback[] = "127.0.0.1";

/* The request's devices and codec into the session's copy of the template, its transport
 * pointed at itself. */
void TakePreviewRequest(const CStartAudioPreview &rReq, CMediaAudioParams &rParams)
{
    CMediaAudioDevice &rDevice = rParams.m_Device;
    rDevice.m_uiInDeviceId = rReq.m_Device.m_usCaptureIndex;
    rDevice.m_uiOutDeviceId = rReq.m_Device.m_usPlaybackIndex;
    rDevice.m_Option.m_iOptionAnc = rReq.m_Device.m_Option.m_iOptionAnc;
    rDevice.m_Option.m_iOptionAec = rReq.m_Device.m_Option.m_iOptionAec;
    if (rDevice.m_Option.m_iOptionAnc != 0 || rDevice.m_Option.m_iOptionAec != 0) {
        rDevice.m_uiOption = rDevice.m_Option.GetOption();
    }
    for (CMediaAudioCodec *pCodec : {&rParams.m_Encoder, &rParams.m_Decoder}) {
        pCodec->m_strCodecName = rReq.m_Codec.m_strCodecName;
        pCodec->m_uiPt = rReq.m_Codec.m_uiPt;
    }
    CMediaTransAddr &rLocal = rParams.m_Trans.m_LocalAddr;
    rLocal.m_strIp = kLoopback;
    rLocal.m_usRtpPort = rLocal.m_usPortRangeStart;
}

/* Binds the loopback address from the first port of its range (the port bound written back)
 * and points the remote address at it: the channel sends to its own receive port. The pair is
 * the preview's alone: a call, running or held, keeps it and the preview is refused. */
int BindToItself(const CAudio *pAudio, CMediaAudioParams &rParams, uint32_t uiCallId)
{
    rParams.m_uiCallId = uiCallId;
    CMediaAudioTrans &rTrans = rParams.m_Trans;
    if (PreOpenThroughLedger(MediaAudioPairLedger(), uiCallId, pAudio, &rParams, rTrans.m_LocalAddr,
                             CMediaPairLedger::Sharing::kAlone) != 0) {
        return -1;
    }
    rTrans.m_RemoteAddr = rTrans.m_LocalAddr;
    return 0;
}

}  // namespace

int CMediaService::StartAudioPreview(CStartAudioPreview *pStartAudioPreview)
{
    MEDIASERVICE_TRACE("StartAudioPreview");
    if (pStartAudioPreview == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pStartAudioPreview is null");
        return -1;
    }
    // The session is filled before it is registered: no other thread sees it half made.
    CMediaSession *pNew = new CMediaSession;
    {
        MediaLocker lock(ServiceMutex());
        CMediaAudioParams *pParams = pNew->GetAudioParamsPtr();
        if (pParams == nullptr) {
            delete pNew;
            pStartAudioPreview->m_uiPreviewId = 0;
            MEDIASERVICE_LOG(E_LOG_ERROR, "pSessionParams is null");
            return -1;
        }
        *pParams = *GetAudioParamsPtr();
        TakePreviewRequest(*pStartAudioPreview, *pParams);
    }
    const unsigned int uiId = CreatSession(&pNew);
    if (m_pSessionManager == nullptr) {
        delete pNew;
        pNew = nullptr;
    }
    // A failed start never leaves the request naming a session that is gone.
    CMediaSessionRef session = pNew != nullptr ? AcquireSession(uiId) : CMediaSessionRef();
    pStartAudioPreview->m_uiPreviewId = session ? uiId : 0;
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "StartAudioPreview, pSession is null!");
        return -1;
    }
    session->SetAudioTransOption(MEDIA_DIR_BOTH);
    int iResult = BindToItself(m_pAudio, *session->GetAudioParamsPtr(), uiId);
    if (iResult == 0) {
        iResult = session->OpenAudio(kPreviewSwitch);
    }
    if (iResult != 0) {
        session.Reset();
        DeleteSession(uiId);
        pStartAudioPreview->m_uiPreviewId = 0;
        MEDIASERVICE_LOG(E_LOG_ERROR, "StartAudioPreview, Open fail, errorcode=%d", iResult);
        return iResult;
    }
    iResult = session->StartAudio(kPreviewSwitch, nullptr);
    if (iResult != 0) {
        (void)session->CloseAudio(kPreviewSwitch);
        session.Reset();
        DeleteSession(uiId);
        pStartAudioPreview->m_uiPreviewId = 0;
        return iResult;
    }
    return 0;
}

int CMediaService::StopAudioPreview(const CStopAudioPreview *pStopAudioPreview)
{
    MEDIASERVICE_TRACE("StopAudioPreview");
    if (pStopAudioPreview == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pStopAudioPreview is null");
        return -1;
    }
    const unsigned int uiId = pStopAudioPreview->m_uiPreviewId;
    if (uiId == 0) {
        return 0;
    }
    CMediaSessionRef session = AcquireSessionOp(uiId, "StopAudioPreview");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is not exist!");
        return 6;
    }
    // One end per preview: a second end on another thread finds it ending.
    if (!session->ClaimHangUp()) {
        return 0;
    }
    (void)session->StopAudio(kPreviewSwitch);
    (void)session->CloseAudio(kPreviewSwitch);
    // The delete waits for every reference: this one goes first.
    session.Reset();
    DeleteSession(uiId);
    return 0;
}

int CMediaService::StartVideoPreview(const CStartVideoPreview *pStartVideoPreview) const
{
    MEDIASERVICE_TRACE("StartVideoPreview");
    if (pStartVideoPreview == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pStartVideoPreview is null");
    }
    return -1;
}

int CMediaService::StopVideoPreview(const CStopVideoPreview *pStopVideoPreview) const
{
    MEDIASERVICE_TRACE("StopVideoPreview");
    if (pStopVideoPreview == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pStopVideoPreview is null");
    }
    return -1;
}
