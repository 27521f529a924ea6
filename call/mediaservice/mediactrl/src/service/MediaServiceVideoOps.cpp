// The video and data controls of the host: backgrounding and application state, CABAC, key
// frames on data window updates, pictures, linked windows, the last frame, the encoder resize
// mode, the capture index and the data (auxiliary) stream's remote window. Each checks what it
// needs and makes one call on the main video object, or changes stored parameters.
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"

namespace {

/* The video handle of a session found through the manager: null, with the session's or the
 * handle's line, when there is none. */
void *ManagerVideoHandle(CMediaSessionManager *pManager, unsigned int uiSessionId)
{
    CMediaSessionRef session =
        pManager != nullptr ? pManager->AcquireSessionById(uiSessionId) : CMediaSessionRef();
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is null!");
        return nullptr;
    }
    void *hHandle = session->GetVideoHandle();
    if (hHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null!");
    }
    return hHandle;
}

}  // namespace

int CMediaService::SetBackgrounded(int iFlag) const
{
    MEDIASERVICE_TRACE("SetBackgrounded");
    return m_pVideo != nullptr ? static_cast<int>(m_pVideo->SetBackgrounded(iFlag)) : 0;
}

int CMediaService::SetVideoAppState(unsigned int uiState) const
{
    MEDIASERVICE_TRACE("SetVideoAppState");
    return m_pVideo != nullptr ? static_cast<int>(m_pVideo->SetVideoAppState(uiState)) : -1;
}

int CMediaService::SetVideoCabacEnable(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetVideoCabacEnable");
    return m_pVideo != nullptr ? m_pVideo->SetCabacEnable(uiSwitch) : -1;
}

int CMediaService::SetReqIdrUpdateDataWin(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetReqIdrUpdateDataWin");
    return m_pVideo != nullptr ? m_pVideo->SetReqIdrUpdateDataWin(uiSwitch) : 0;
}

int CMediaService::TakePicture(unsigned int uiSessionId, unsigned int uiValue1,
                               unsigned int uiValue2, unsigned int uiValue3,
                               const char *pszPath) const
{
    MEDIASERVICE_TRACE("TakePicture");
    void *hHandle = nullptr;
    if (uiSessionId != 0) {
        CMediaSessionRef session = AcquireSession(uiSessionId);
        if (!session) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is null!");
            return -1;
        }
        hHandle = session->GetVideoHandle();
        if (hHandle == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null!");
            return -1;
        }
    }
    if (m_pVideo == nullptr) {
        return 0;
    }
    return m_pVideo->TakePicture(hHandle, uiValue1, uiValue2, uiValue3, pszPath);
}

int CMediaService::SetMainVideoLinkedInfo(unsigned int uiSessionId, void *pvInfo,
                                          unsigned int uiLength)
{
    MEDIASERVICE_TRACE("SetMainVideoLinkedInfo");
    void *hHandle = ManagerVideoHandle(m_pSessionManager, uiSessionId);
    if (hHandle == nullptr) {
        return 1;
    }
    return m_pVideo != nullptr ? m_pVideo->SetLinkedInfo(hHandle, pvInfo, uiLength) : 0;
}

int CMediaService::SetNeedRemainFrame(unsigned int uiSessionId, unsigned int uiValue1,
                                      unsigned int uiValue2) const
{
    MEDIASERVICE_TRACE("SetNeedRemainFrame");
    void *hHandle = ManagerVideoHandle(m_pSessionManager, uiSessionId);
    if (hHandle == nullptr || m_pVideo == nullptr) {
        return -1;
    }
    return m_pVideo->SetNeedRemainFrame(hHandle, uiValue1, uiValue2);
}

int CMediaService::SetMainVideoEncResizeMode(unsigned int uiSessionId, unsigned int uiMode) const
{
    MEDIASERVICE_TRACE("SetMainVideoEncResizeMode");
    void *hHandle = ManagerVideoHandle(m_pSessionManager, uiSessionId);
    if (hHandle == nullptr) {
        return -1;
    }
    return m_pVideo != nullptr ? m_pVideo->SetVideoEncResizeMode(hHandle, uiMode) : 0;
}

int CMediaService::GetVideoIndex(unsigned int uiSessionId, unsigned int *puiIndex)
{
    MEDIASERVICE_TRACE("GetVideoIndex");
    if (puiIndex == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "puiIndex is null");
        return -1;
    }
    MediaLocker lock(ServiceMutex());
    CMediaSessionRef session;
    const CMediaVideoParams *pParams = VideoParamsOf(uiSessionId, false, session);
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideoParams is null");
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "get device index id:%u", pParams->m_Device.m_uiCaptureId);
    *puiIndex = pParams->m_Device.m_uiCaptureId;
    return 0;
}

int CMediaService::DataOperate(CGetDataOperation *pDataOperation) const
{
    MEDIASERVICE_TRACE("DataOperate");
    if (pDataOperation == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDataOperation is null");
        return -1;
    }
    if (pDataOperation->m_uiSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The Ssn id is not correct");
        pDataOperation->m_iResult = 7;
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "MediaDataOperate, ssn operation");
    CMediaSessionRef session = AcquireSession(pDataOperation->m_uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The Ssn is not found");
        pDataOperation->m_iResult = 6;
        return -1;
    }
    CMediaVideoParams *pDataParams = session->GetDataParamsPtr();
    if (pDataOperation->m_uiSwitch != 1) {
        return 0;
    }
    if (pDataParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pDataParams is null!");
        return -1;
    }
    // Only the stored parameters change: the next open of the data stream takes them.
    void *&rhRender = pDataParams->m_RemoteRender.m_hRender;
    if (rhRender != nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "reset data remote render from %p to NULL", rhRender);
        rhRender = nullptr;
    }
    return 0;
}

int CMediaService::VideoControl(const CVideoControl *) const
{
    MEDIASERVICE_TRACE("VideoControl");
    return 0;
}

int CMediaService::DataControl(const CVideoControl *pVideoControl) const
{
    MEDIASERVICE_TRACE("DataControl");
    if (pVideoControl == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideoControl is null");
        return -1;
    }
    // The control has no effect on a data stream; without one it is refused rather than
    // answered as if it had been applied.
    CMediaSessionRef session = AcquireSession(pVideoControl->m_uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is null!");
        return -1;
    }
    if (session->GetDataHandle() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "session %u has no data stream",
                         pVideoControl->m_uiSessionId);
        return -1;
    }
    return 0;
}

int CMediaService::SetVideoClarityFluencyPolicy(_MEDIA_CHANNEL_TYPE_E, unsigned int) const
{
    MEDIASERVICE_TRACE("SetVideoClarityFluencyPolicy");
    return 0;
}
