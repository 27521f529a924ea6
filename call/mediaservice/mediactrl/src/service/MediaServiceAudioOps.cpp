// The audio device, volume and processing operations of the host: each checks its request,
// the audio control object and, where it acts on a session, the session and its audio handle,
// then makes one call on audio control (or the session) and returns its result.
#include <string>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "nuv_safe.h"

namespace {

constexpr char kNoAudio[] = "m_pAudio is null!\n";
constexpr char kNullParam[] = "The param is NULL\n";

/* A session text into the host's buffer of uiSize bytes: true when it fits whole. A refused
 * copy leaves the buffer empty. */
bool CopyOut(char *pszOut, unsigned int uiSize, const std::string &rText)
{
    if (nuv_strcpy_s(pszOut, uiSize, rText.c_str()) == 0) {
        return true;
    }
    if (uiSize != 0) {
        pszOut[0] = '\0';
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "text of %zu bytes does not fit %u", rText.size() + 1, uiSize);
    return false;
}

/* True, with the request's null text or the missing audio control's, when either is missing. */
bool Refused(const void *pRequest, const char *pszNull, const CAudio *pAudio)
{
    if (pRequest == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszNull);
        return true;
    }
    if (pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoAudio);
        return true;
    }
    return false;
}

/* An audio switch's result, logged with its name when it is non-zero. */
int SwitchResult(int iResult, const char *pszName)
{
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio->%s failed, ret:%d", pszName, iResult);
    }
    return iResult;
}

/* The session of the two audio queries, straight from the manager; empty, with its line, when
 * there is no manager, no such session or no audio parameters. */
CMediaSessionRef AcquireAudioSession(CMediaSessionManager *pManager, unsigned int uiSessionId)
{
    if (pManager == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The m_pSessionManager is not founded\n");
        return CMediaSessionRef();
    }
    CMediaSessionRef session = pManager->AcquireSessionById(uiSessionId);
    if (!session || session->GetAudioParamsPtr() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The Session is not founded\n");
        return CMediaSessionRef();
    }
    return session;
}

/* The audio control object a volume query goes to: null (logged) for a null request, or when
 * there is none. */
CAudio *VolumeQueryTarget(CAudio *pAudio, const CMediaParserVolume *pMediaVolume)
{
    if (pMediaVolume == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pMediaVolume is null");
        return nullptr;
    }
    return pAudio;
}

}  // namespace

int CMediaService::GetSpeakerVolume(CMediaParserVolume *pMediaVolume) const
{
    MEDIASERVICE_TRACE("GetSpeakerVolume");
    CAudio *pAudio = VolumeQueryTarget(m_pAudio, pMediaVolume);
    if (pAudio == nullptr) {
        return -1;
    }
    return pAudio->GetSpeakerVolume(pMediaVolume->m_uiDeviceIndex, &pMediaVolume->m_uiVolume);
}

int CMediaService::StoreVolume(const CMediaParserVolume *pMediaVolume,
                               int (CAudio::*pfnSet)(uint32_t, uint32_t) const,
                               uint16_t CMediaAudioVolume::*pusTemplate)
{
    if (pMediaVolume == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pMediaVolume is null");
        return -1;
    }
    const int iResult = m_pAudio != nullptr ? (m_pAudio->*pfnSet)(pMediaVolume->m_uiDeviceIndex,
                                                                  pMediaVolume->m_uiVolume)
                                            : -1;
    MediaLocker lock(ServiceMutex());
    m_pAudioParams->m_Volume.*pusTemplate = static_cast<uint16_t>(pMediaVolume->m_uiVolume);
    return iResult;
}

int CMediaService::SetSpeakerVolume(const CMediaParserVolume *pMediaVolume)
{
    MEDIASERVICE_TRACE("SetSpeakerVolume");
    return StoreVolume(pMediaVolume, &CAudio::SetSpeakerVolume, &CMediaAudioVolume::m_usSpkVolume);
}

int CMediaService::GetMicroPhoneVolume(CMediaParserVolume *pMediaVolume) const
{
    MEDIASERVICE_TRACE("GetMicroPhoneVolume");
    CAudio *pAudio = VolumeQueryTarget(m_pAudio, pMediaVolume);
    if (pAudio == nullptr) {
        return -1;
    }
    if (pMediaVolume->m_uiGetVolume != 0) {
        return pAudio->GetMicroPhoneVolume(pMediaVolume->m_uiDeviceIndex,
                                           &pMediaVolume->m_uiVolume);
    }
    return pAudio->GetMicroInputLevel(pMediaVolume->m_uiDeviceIndex, &pMediaVolume->m_uiVolume);
}

int CMediaService::SetMicroPhoneVolume(const CMediaParserVolume *pMediaVolume)
{
    MEDIASERVICE_TRACE("SetMicroPhoneVolume");
    return StoreVolume(pMediaVolume, &CAudio::SetMicroPhoneVolume,
                       &CMediaAudioVolume::m_usMicVolume);
}

int CMediaService::SetAudioRoute(const CSetAudioRoute *pSetAudioRoute) const
{
    MEDIASERVICE_TRACE("SetAudioRoute");
    if (pSetAudioRoute == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSetAudioRoute is null!");
        return -1;
    }
    if (m_pAudio == nullptr) {
        return -1;
    }
    const int iRoute = static_cast<int>(pSetAudioRoute->m_uiRoute);
    const int iResult = m_pAudio->SetRoute(iRoute);
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetRoute failed: %d", iRoute);
    }
    return iResult;
}

int CMediaService::SetEnableAudioRoute(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetEnableAudioRoute");
    if (m_pAudio == nullptr) {
        return -1;
    }
    const int iResult = m_pAudio->SetEnableAudioRoute(uiSwitch);
    if (iResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetEnableAudioRoute failed: %d", static_cast<int>(uiSwitch));
    }
    return iResult;
}

int CMediaService::GetDeviceStatus(CGetDeviceStatus *pGetDeviceStatus) const
{
    MEDIASERVICE_TRACE("GetDeviceStatus");
    if (Refused(pGetDeviceStatus, "pGetDeviceStatus is null!", m_pAudio)) {
        return -1;
    }
    uint32_t uiStatus = 0;
    const int iResult =
        mediaservice::LoggedResult(m_pAudio->GetDeviceStautus(uiStatus), "GetDeviceStatus failed");
    pGetDeviceStatus->m_uiStatus = uiStatus;
    return iResult;
}

int CMediaService::StartPlayFile(CStartPlayFile *pPlayFile) const
{
    MEDIASERVICE_TRACE("StartPlayFile");
    if (Refused(pPlayFile, "pPlayFile is null!", m_pAudio)) {
        return -1;
    }
    return mediaservice::LoggedResult(m_pAudio->StartPlayFile(pPlayFile->m_Params),
                                      "StartPlayFile fail");
}

int CMediaService::StopPlayFile(CStopPlayFile *pStopPlayFile) const
{
    MEDIASERVICE_TRACE("StopPlayFile");
    if (Refused(pStopPlayFile, "pStopPlayFile is null!", m_pAudio)) {
        return -1;
    }
    return mediaservice::LoggedResult(m_pAudio->StopPlayFile(pStopPlayFile->m_Params),
                                      "StopPlayFile fail");
}

int CMediaService::SetConfMute(unsigned int uiSessionId, unsigned int uiMute) const
{
    MEDIASERVICE_TRACE("SetConfMute");
    if (m_pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio is null!");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSsn is null");
        return -1;
    }
    void *pHandle = session->GetAudioHandle();
    if (pHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null");
        return -1;
    }
    return m_pAudio->SetConfDownMute(pHandle, uiMute);
}

int CMediaService::ReDial(CReDial *pReDial) const
{
    MEDIASERVICE_TRACE("ReDial");
    if (pReDial == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "NULL == pReDial !");
        return -1;
    }
    CMediaSessionRef session = AcquireSession(pReDial->m_uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "---ReDial, no ssn!");
        pReDial->m_iResult = 6;
        return -1;
    }
    void *pHandle = session->GetAudioHandle();
    if (pHandle == nullptr || m_pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "err: handle : %p, m_pAudio : %p", pHandle,
                         static_cast<const void *>(m_pAudio));
        return -1;
    }
    return m_pAudio->ReDial(pHandle, pReDial->m_uiDigit, static_cast<uint32_t>(pReDial->m_iMode));
}

int CMediaService::SetAudioDownANR(unsigned int uiSessionId, unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetAudioDownANR");
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "uiSessionID invalid!");
        return -1;
    }
    return mediaservice::LoggedResult(session->SetAudioDownANR(uiSwitch), "Set Audio ANR failed!");
}

int CMediaService::ShareBGM(unsigned int uiSessionId, unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("ShareBGM");
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "uiSessionID invalid!");
        return -1;
    }
    return mediaservice::LoggedResult(session->ShareBGM(uiSwitch), "Share BGM failed!");
}

int CMediaService::SetPxtTunnel(const CSetPxtTunnel *pSetPxt) const
{
    MEDIASERVICE_TRACE("SetPxtTunnel");
    if (pSetPxt == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSetPxt is null!");
        return -1;
    }
    const int iAudio =
        m_pAudio != nullptr
            ? m_pAudio->SetKwtOrPxtTunnel(FirewallModeConvert2MediaSockType(pSetPxt->m_uiAudioMode))
            : -1;
    if (m_pVideo == nullptr) {
        return -1;
    }
    const uint32_t ulVideo =
        m_pVideo->SetKwtOrPxtTunnel(FirewallModeConvert2MediaSockType(pSetPxt->m_uiVideoMode));
    return (static_cast<uint32_t>(iAudio) | ulVideo) == 0 ? 0 : -1;
}

int CMediaService::SetEnableSendECPkt(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetEnableSendECPkt");
    if (m_pAudio == nullptr) {
        return -1;
    }
    // Both are switched; the first failure is the result.
    const int iAudio = m_pAudio->SetAudioSendECPkt(uiSwitch);
    if (m_pVideo == nullptr) {
        return -1;
    }
    const int iVideo = static_cast<int>(m_pVideo->SetVideoSendECPkt(uiSwitch));
    return iAudio != 0 ? iAudio : iVideo;
}

int CMediaService::SetSendEmptyAudioPktEnable(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetSendEmptyAudioPktEnable");
    if (m_pAudio == nullptr) {
        return -1;
    }
    return SwitchResult(m_pAudio->SetSendEmptyAudioPktEnable(uiSwitch),
                        "SetSendEmptyAudioPktEnable");
}

int CMediaService::SetAudioEnableChipEncrypt(unsigned int uiSwitch) const
{
    MEDIASERVICE_TRACE("SetAudioEnableChipEncrypt");
    if (m_pAudio == nullptr) {
        return -1;
    }
    return SwitchResult(m_pAudio->SetAudioEnableChipEncrypt(uiSwitch), "SetAudioEnableChipEncrypt");
}

int CMediaService::GetAudioCodec(unsigned int uiSessionId, unsigned int uiSize, char *pszCodec)
{
    MEDIASERVICE_TRACE("GetAudioCodec");
    if (pszCodec == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNullParam);
        return -1;
    }
    CMediaSessionRef session = AcquireAudioSession(m_pSessionManager, uiSessionId);
    if (!session) {
        return -1;
    }
    return CopyOut(pszCodec, uiSize, session->AudioCodecReported(true)) ? 0 : -1;
}

int CMediaService::GetCurIPAddr(unsigned int uiSessionId, unsigned int uiSize, char *pszLocal,
                                char *pszRemote)
{
    MEDIASERVICE_TRACE("GetCurIPAddr");
    if (pszLocal == nullptr || pszRemote == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNullParam);
        return -1;
    }
    CMediaSessionRef session = AcquireAudioSession(m_pSessionManager, uiSessionId);
    if (!session) {
        return -1;
    }
    const CMediaAudioParams *pParams = session->GetAudioParamsPtr();
    // Both copies are made; either refused fails the call.
    const bool bLocal = CopyOut(pszLocal, uiSize, pParams->m_Trans.m_LocalAddr.m_strIp);
    const bool bRemote = CopyOut(pszRemote, uiSize, pParams->m_Trans.m_RemoteAddr.m_strIp);
    return bLocal && bRemote ? 0 : -1;
}
