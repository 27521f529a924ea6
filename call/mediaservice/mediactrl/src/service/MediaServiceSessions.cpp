// The service's sessions: creation with the templates, deletion, lookups, the engine handles,
// and the templates refreshed from the configuration.
#include <vector>

#include "MediaAudioParams.h"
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

void CMediaService::HangUpSession(unsigned int uiSessionId)
{
    if (CMediaSessionRef session = AcquireSession(uiSessionId)) {
        session->HangUp();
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
    // As MEDIA_DeleteSession does: the hang-up without the service mutex, the deletion under it.
    for (uint32_t uiId : vecIds) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] ends with the layer", uiId);
        HangUpSession(uiId);
        MediaLocker lock(ServiceMutex());
        (void)ReleaseRTPIndex(uiId);
        DeleteSession(uiId);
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
