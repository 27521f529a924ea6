// The service configuration, the capability and device-count queries, the release of render
// windows and the firewall mode's socket type.
#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceConfig.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"
#include "media_sock.h"

int CMediaService::MediaServiceConfig(const CMediaServiceConfig *pConfig)
{
    if (pConfig == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pConfig is null");
        return -1;
    }
    SetConfig(pConfig);
    return 0;
}

void CMediaService::SetConfig(const CMediaServiceConfig *pConfig)
{
    if (pConfig == nullptr || pConfig == m_pConfig) {
        return;
    }
    MediaLocker lock(ServiceMutex());
    *m_pConfig = *pConfig;
}

int CMediaService::GetAudioCaps(CGetAudioCaps *pGetAudioCaps)
{
    if (pGetAudioCaps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pGetAudioCaps is null");
        return -1;
    }
    if (m_pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio is NULL ");
        return -1;
    }
    m_pAudio->GetZevVersion(pGetAudioCaps->m_strVersion);
    const int iDevices = m_pAudio->GetDeviceCaps(pGetAudioCaps->m_DeviceCapsList);
    const int iCodecs = m_pAudio->GetCodecsCaps(pGetAudioCaps->m_CodecCapsList);
    // Non-zero only when both failed with a common bit; a failed list arrives empty.
    pGetAudioCaps->m_iResult = iDevices & iCodecs;

    MediaLocker lock(ServiceMutex());
    const uint32_t uiSessionId = pGetAudioCaps->m_uiSessionId;
    CMediaSessionRef session;
    const CMediaAudioParams *pParams = nullptr;
    if (uiSessionId != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "GetAudioCaps, get ssn[%u] params!", uiSessionId);
        session = AcquireSession(uiSessionId);
        if (!session) {
            return 0;
        }
        pParams = session->GetAudioParamsPtr();
    } else {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "GetAudioCaps, get common params!");
        pParams = GetAudioParamsPtr();
    }
    if (pParams != nullptr) {
        pGetAudioCaps->m_uiInGain = pParams->m_Volume.m_usInGain;
        pGetAudioCaps->m_uiOutGain = pParams->m_Volume.m_usOutGain;
    }
    return 0;
}

int CMediaService::GetVideoCaps(CGetVideoCaps *pGetVideoCaps) const
{
    if (pGetVideoCaps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pGetVideoCaps is null");
        return -1;
    }
    if (m_pAudio == nullptr || m_pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio or m_pVideo is NULL ");
        return -1;
    }
    const int iDevices = m_pVideo->GetDeviceCaps(pGetVideoCaps->m_DeviceCapsList);
    const int iCodecs = m_pVideo->GetCodecsCaps(pGetVideoCaps->m_CodecCapsList);
    pGetVideoCaps->m_iResult = iDevices & iCodecs;
    return 0;
}

int CMediaService::GetDataCaps(CGetDataCaps *pGetDataCaps) const
{
    if (pGetDataCaps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pGetDataCaps is null");
        return -1;
    }
    if (m_pData == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pData is NULL ");
        return -1;
    }
    pGetDataCaps->m_iResult = m_pData->GetCodecsCaps(pGetDataCaps->m_CodecCapsList);
    if (pGetDataCaps->m_uiSessionId != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "GetDataCaps, get ssd[%u] params!",
                         pGetDataCaps->m_uiSessionId);
    }
    return 0;
}

int CMediaService::GetAudioDeviceNum(unsigned int uiDeviceType, unsigned int &ruiCount) const
{
    return m_pAudio != nullptr ? m_pAudio->GetDeviceNum(uiDeviceType, ruiCount) : -1;
}

int CMediaService::GetVideoDeviceNum(unsigned int &ruiCount) const
{
    return m_pVideo != nullptr ? static_cast<int>(m_pVideo->GetDeviceNum(ruiCount)) : -1;
}

CMediaVideoParams *CMediaService::VideoParamsOf(unsigned int uiSessionId, bool bTemplateOnUnknown,
                                                CMediaSessionRef &rSession)
{
    if (uiSessionId != 0) {
        rSession = AcquireSession(uiSessionId);
    }
    if (rSession) {
        MEDIASERVICE_LOG(E_LOG_INFO, "get video index from session");
        return rSession->GetVideoParamsPtr();
    }
    if (uiSessionId != 0 && !bTemplateOnUnknown) {
        return nullptr;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "get video index from service");
    return GetVideoParamsPtr();
}

void CMediaService::ReleaseRender(unsigned int uiSessionId)
{
    MediaLocker lock(ServiceMutex());
    CMediaSessionRef session;
    CMediaVideoParams *pParams = VideoParamsOf(uiSessionId, true, session);
    if (pParams != nullptr) {
        pParams->m_LocalRender.m_hRender = nullptr;
        pParams->m_RemoteRender.m_hRender = nullptr;
    }
}

uint32_t FirewallModeConvert2MediaSockType(uint32_t uiFirewallMode)
{
    switch (uiFirewallMode) {
    case 1:
        return MEDIA_SOCK_PXT;
    case 2:
        return MEDIA_SOCK_KWT;
    default:
        return MEDIA_SOCK_PLAIN;
    }
}
