// Audio capability setting of the host: the request merges itself into a session's audio
// parameters (or the template's, for session 0), then what changed goes to audio control.
#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"

int CMediaService::SetAudioCaps(CSetAudioCaps *pSetAudioCaps)
{
    MEDIASERVICE_TRACE("SetAudioCaps");
    if (pSetAudioCaps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSetAudioCaps is null");
        return -1;
    }
    // The template, and the session taken after it, stay put for the whole change.
    MediaLocker lock(ServiceMutex());
    const bool bSession = pSetAudioCaps->m_uiSessionId != 0;
    CMediaSessionRef session;
    CMediaAudioParams *pTarget = nullptr;
    void *pHandle = nullptr;
    int iResult = 0;
    if (bSession) {
        MEDIASERVICE_LOG(E_LOG_INFO, "SetAudioCaps, set ssn params!");
        session = AcquireSession(pSetAudioCaps->m_uiSessionId);
        if (session) {
            pTarget = session->GetAudioParamsPtr();
            pHandle = session->GetAudioHandle();
        } else {
            iResult = 6;
        }
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "SetAudioCaps, set common params!");
        pTarget = GetAudioParamsPtr();
    }
    if (pTarget == nullptr) {
        return iResult;
    }
    pSetAudioCaps->SetParams(&pTarget);
    if (m_pAudio == nullptr) {
        return iResult;
    }
    if (pTarget->m_Device.m_uiDeviceMask != 0) {
        // Without an open channel the handle is null: the whole service's devices change.
        iResult = m_pAudio->ModifyDevice(pHandle, &pTarget->m_Device);
    }
    // A session's volume goes only to its open channel; the template's mutes apply at once.
    if (pTarget->m_Volume.m_uiVolumeMask != 0 && (!bSession || pHandle != nullptr)) {
        return m_pAudio->ModifyVolume(pHandle, &pTarget->m_Volume);
    }
    return iResult;
}

int CMediaService::SetDataCaps(CSetDataCaps *) const
{
    MEDIASERVICE_TRACE("SetDataCaps");
    return 0;
}
