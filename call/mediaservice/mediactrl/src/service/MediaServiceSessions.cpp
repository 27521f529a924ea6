// The service's sessions: creation with the templates, deletion, lookups, the engine handles,
// and the templates refreshed from the configuration.
#include <vector>

#include "MediaAudioParams.h"
#include "MediaHangUps.h"
#include "MediaHostCall.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideoParams.h"

namespace {

void LogNoManager()
{
    MEDIASERVICE_LOG(E_LOG_ERROR, "The m_pSessionManager is not founded\n");
}

// How long a host thread's pre-open or open waits for the deletions made in the callback.
constexpr uint32_t kDeferredWaitMs = 3000;

}  // namespace

MediaMutex &CMediaService::ServiceMutex()
{
    return GetMediaServiceGlobal()->m_Mutex;
}

CMediaSessionRef CMediaService::AcquireSession(unsigned int uiSessionId) const
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return CMediaSessionRef();
    }
    return m_pSessionManager->AcquireSessionById(uiSessionId);
}

int CMediaService::CreateSession(unsigned int &uiSessionId)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return -1;
    }
    // The templates go into the new session before it is registered: no other thread sees
    // it half made (a copy replaces the parameter objects that lookups hand out).
    MediaLocker lock(ServiceMutex());
    CMediaSession *pNew = new CMediaSession;
    if (m_pConfig->m_uiAudioEnable != 0) {
        pNew->SetAudioParams(GetAudioParamsPtr());
    }
    if (m_pConfig->m_uiVideoEnable != 0) {
        pNew->SetVideoParams(GetVideoParamsPtr());
        MEDIASERVICE_LOG(E_LOG_INFO, pNew->GetVideoParamsPtr()->m_Device.m_strCameraName.empty()
                                         ? "m_strCarmeraName is empty"
                                         : "m_strCarmeraName is not empty");
    }
    if (m_pConfig->m_uiExtSwitch1 != 0) {
        pNew->SetDataParams(GetDataParamsPtr());
    }
    uiSessionId = m_pSessionManager->CreatSession(&pNew);
    if (pNew == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "create mediasession fail \n");
        return -1;
    }
    return 0;
}

unsigned int CMediaService::CreatSession(CMediaSession **ppSession)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return 0;
    }
    return m_pSessionManager->CreatSession(ppSession);
}

void CMediaService::DeleteSession(unsigned int uiSessionId)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return;
    }
    m_pSessionManager->DeleteSession(uiSessionId);
}

CMediaSessionRef CMediaService::AcquireSessionOp(unsigned int uiSessionId, const char *pszOp) const
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return CMediaSessionRef();
    }
    return m_pSessionManager->AcquireSessionForOp(uiSessionId, pszOp);
}

CMediaSessionRef CMediaService::AcquireSessionOpAfterHangUps(unsigned int uiSessionId,
                                                             const char *pszOp) const
{
    if (m_pSessionManager != nullptr && m_pSessionManager->RefusedAsDeleted(uiSessionId, pszOp)) {
        return CMediaSessionRef();
    }
    WaitDeferredHangUps();
    return AcquireSessionOp(uiSessionId, pszOp);
}

void CMediaService::HangUpSession(unsigned int uiSessionId)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return;
    }
    if (CMediaSessionRef session =
            m_pSessionManager->AcquireSessionForOp(uiSessionId, "hang-up", true)) {
        session->HangUp();
    }
}

void CMediaService::WaitDeferredHangUps()
{
    if (MediaHostCallInside() || CMediaHangUps::OnThread() || !MediaHangUps().Pending()) {
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "waits for the hang-ups from the host callback");
    if (!MediaHangUps().WaitIdle(kDeferredWaitMs)) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "hang-ups from the host callback still under way");
    }
}

bool CMediaService::HangUpForDeletion(unsigned int uiSessionId, bool bClaimed)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return true;
    }
    // The operation lock first: a deletion that claimed the hang-up before holds it until the
    // call is closed, so a second deletion returns only once that is done.
    CMediaSessionRef session =
        m_pSessionManager->AcquireSessionForOp(uiSessionId, "MEDIA_DeleteSession", true);
    if (!session) {
        return true;  // unknown: the unregistration writes its lines
    }
    if (!bClaimed && !session->ClaimHangUp()) {
        session.Reset();
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] is deleted by another call: nothing closed here",
                         uiSessionId);
        // Claimed in the callback: its hang-up is the hang-up thread's.
        WaitDeferredHangUps();
        return false;
    }
    session->HangUp();
    return true;
}

int CMediaService::DeferDeletion(unsigned int uiSessionId, std::function<void()> pfnDelete)
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        return 0;  // the lookup's line; a deletion of an unknown id answers 0
    }
    if (!session->ClaimHangUp()) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] is deleted by another call: nothing closed here",
                         uiSessionId);
        return 0;
    }
    if (!MediaHangUps().Defer(std::move(pfnDelete))) {
        session->UnclaimHangUp();
        MEDIASERVICE_LOG(E_LOG_ERROR, "sessid[%u] not deleted in the host callback (thread %s)",
                         uiSessionId, MediaThreadNameNow().ac);
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "sessid[%u] deleted in the host callback (thread %s): closed on the hang-up "
                     "thread once the callback returns",
                     uiSessionId, MediaThreadNameNow().ac);
    return 0;
}

CMediaSession *CMediaService::UnregisterSession(unsigned int uiSessionId)
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return nullptr;
    }
    return m_pSessionManager->Unregister(uiSessionId);
}

void CMediaService::DestroySession(CMediaSession *pSession, unsigned int uiSessionId)
{
    if (m_pSessionManager != nullptr) {
        m_pSessionManager->Destroy(pSession, uiSessionId);
    }
}

void CMediaService::DeleteAllSessions()
{
    if (m_pSessionManager == nullptr) {
        return;
    }
    std::vector<uint32_t> vecIds;
    {
        MediaLocker lock(m_pSessionManager->m_Mutex);
        for (const auto &entry : m_pSessionManager->m_mapSession) {
            vecIds.push_back(entry.first);
        }
    }
    // As MEDIA_DeleteSession does: the hang-up under the session's operation lock and without
    // the service mutex, the unregistration under it, the wait for references and the
    // destruction outside it. A session whose deletion another thread has claimed is that
    // thread's to end.
    for (uint32_t uiId : vecIds) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] ends with the layer", uiId);
        if (!HangUpForDeletion(uiId, false)) {
            continue;
        }
        CMediaSession *pSession = nullptr;
        {
            MediaLocker lock(ServiceMutex());
            (void)ReleaseRTPIndex(uiId);
            pSession = UnregisterSession(uiId);
        }
        DestroySession(pSession, uiId);
    }
}

CMediaSession *CMediaService::GetSessionById(unsigned int uiSessionId) const
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return nullptr;
    }
    return m_pSessionManager->GetSessionById(uiSessionId);
}

CMediaSession *CMediaService::GetSessionByIndex(unsigned int uiIndex) const
{
    if (m_pSessionManager == nullptr) {
        LogNoManager();
        return nullptr;
    }
    return m_pSessionManager->GetSessionByIndex(uiIndex);
}

namespace {

/* The handle query of one medium: its getter and its name in the log lines. */
int QueryHandle(CMediaSessionRef session, void *(CMediaSession::*pfnGet)(), const char *pszMedium,
                void **ppHandle)
{
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is null!");
        return -1;
    }
    void *pHandle = (session.Get()->*pfnGet)();
    if (pHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle%s is null!", pszMedium);
        return -1;
    }
    if (ppHandle != nullptr) {
        *ppHandle = pHandle;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "%s Handle is %p", pszMedium, pHandle);
    return 0;
}

}  // namespace

int CMediaService::GetAudioHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const
{
    return QueryHandle(AcquireSession(uiSessionId), &CMediaSession::GetAudioHandle, "Audio",
                       ppHandle);
}

int CMediaService::GetVideoHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const
{
    return QueryHandle(AcquireSession(uiSessionId), &CMediaSession::GetVideoHandle, "Video",
                       ppHandle);
}

int CMediaService::GetDataHandleBySessionID(unsigned int uiSessionId, void **ppHandle) const
{
    return QueryHandle(AcquireSession(uiSessionId), &CMediaSession::GetDataHandle, "Data",
                       ppHandle);
}

CMediaAudioParams *CMediaService::GetAudioParamsPtr()
{
    MediaLocker lock(ServiceMutex());
    CMediaAudioTrans &rTrans = m_pAudioParams->m_Trans;
    rTrans.m_LocalAddr.m_usPortRangeStart = m_pConfig->m_usAudioStartPort;
    rTrans.m_LocalAddr.m_usPortRangeEnd = m_pConfig->m_usAudioEndPort;
    rTrans.m_LocalAddr2.m_usPortRangeStart = m_pConfig->m_usAudioStartPort2;
    rTrans.m_LocalAddr2.m_usPortRangeEnd = m_pConfig->m_usAudioEndPort2;
    rTrans.m_sQos = static_cast<int16_t>(m_pConfig->m_uiQos & 0xFFFFu);
    // The 36-byte option block, word by word into the network adaptation settings.
    const int32_t *piBlock = m_pConfig->m_aiNetAteParams;
    static_assert(sizeof(m_pConfig->m_aiNetAteParams) == 36, "the audio option block");
    CMediaAudioParams &rParams = *m_pAudioParams;
    for (int32_t *piWord :
         {&rParams.m_iMaxCodecBitrate, &rParams.m_iMinCodecBitrate, &rParams.m_iMaxIPBitrate,
          &rParams.m_iMaxFramerate, &rParams.m_iMinFramerate, &rParams.m_iRedDepth,
          &rParams.m_iMaxRedDepth, &rParams.m_iEnableThreshold, &rParams.m_iLongSolvePercent}) {
        *piWord = *piBlock++;
    }
    return m_pAudioParams;
}

namespace {

/* A video template's local port range and MTU from the configuration. */
CMediaVideoParams *RefreshVideoTemplate(CMediaVideoParams *pParams, uint16_t usStartPort,
                                        uint16_t usEndPort, uint32_t uiMtu)
{
    CMediaVideoTrans &rTrans = pParams->m_Trans;
    rTrans.m_LocalAddr.m_usPortRangeStart = usStartPort;
    rTrans.m_LocalAddr.m_usPortRangeEnd = usEndPort;
    rTrans.m_uiMtu = uiMtu;
    return pParams;
}

}  // namespace

CMediaVideoParams *CMediaService::GetVideoParamsPtr()
{
    MediaLocker lock(ServiceMutex());
    return RefreshVideoTemplate(m_pVideoParams, m_pConfig->m_usVideoStartPort,
                                m_pConfig->m_usVideoEndPort, m_pConfig->m_uiVideoMtu);
}

CMediaVideoParams *CMediaService::GetDataParamsPtr()
{
    MediaLocker lock(ServiceMutex());
    return RefreshVideoTemplate(m_pDataParams, m_pConfig->m_usAuxStartPort,
                                m_pConfig->m_usAuxEndPort, m_pConfig->m_uiAuxMtu);
}
