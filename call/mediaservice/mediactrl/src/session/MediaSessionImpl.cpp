// The session object: construction and destruction, copying, the parameter setters and the
// plain accessors.
#include "MediaSessionImpl.h"

#include <string.h>

#include "MediaAudio.h"
#include "MediaHostCall.h"
#include "MediaPairLedger.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaVideo.h"

namespace {

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

// Whether the host started the layer with video (or has not started it: a session made then
// counts in video as the configuration's default says). A host that started audio only has no
// video service to count in.
bool VideoStarted()
{
    CMediaService *pService = Service();
    return pService != nullptr && pService->GetConfigPtr() != nullptr &&
           pService->GetConfigPtr()->m_uiVideoEnable != 0;
}

// Each session start counts a start of the audio and video sub-tunnels of the tunnel socket
// library; its destruction counts the end.
void InitSubTunnels()
{
    if (CAudio *pAudio = MediaSessionAudio()) {
        (void)pAudio->PxtInitSubTunnel();
    }
    CVideo *pVideo = MediaSessionVideo();
    if (pVideo != nullptr && VideoStarted()) {
        (void)pVideo->PxtInitSubTunnel();
    }
}

// Direction to transport option: receive, send, both.
uint32_t TransOption(uint32_t enDir, const uint32_t (&auiOption)[3])
{
    return enDir < 3 ? auiOption[enDir] : 0;
}

constexpr uint32_t kAudioTransOption[3] = {0x3, 0x30000, 0x30003};
constexpr uint32_t kVideoTransOption[3] = {2, 1, 3};

}  // namespace

CAudio *MediaSessionAudio()
{
    CMediaService *pService = Service();
    return pService != nullptr ? pService->GetAudioPtr() : nullptr;
}

CVideo *MediaSessionVideo()
{
    CMediaService *pService = Service();
    return pService != nullptr ? pService->GetVideoPtr() : nullptr;
}

CVideo *MediaSessionData()
{
    CMediaService *pService = Service();
    return pService != nullptr ? pService->GetDataPtr() : nullptr;
}

uint32_t MediaAudioDirSwitch(uint32_t enDir)
{
    return TransOption(enDir, kAudioTransOption);
}

void CMediaSession::InitMembers()
{
    m_pVideoParams = nullptr;
    m_ulSessionId = 0;
    m_pStrategy = nullptr;
    m_fMos = 0.0f;
    m_uiNetInfo0 = 0;
    m_uiNetInfo2 = 0;
    m_uiNetInfo3 = 0;
    m_fQosMos = 0.0f;
    m_iQosLost = 0;
    m_iQosNetLost = 0;
    m_iQosJitter = 0;
    m_iQosDelay = 0;
    m_ulQosNum = 0;
    m_ulListabnormityTime = 0;
    m_uiQosPeak = 0;
    memset(m_fMosHistory, 0, sizeof(m_fMosHistory));
    m_uiMosAbnormalCount = 0;
    memset(m_uiLostHistory, 0, sizeof(m_uiLostHistory));
    m_uiLostAbnormalCount = 0;
    memset(m_uiNetLostHistory, 0, sizeof(m_uiNetLostHistory));
    m_uiNetLostAbnormalCount = 0;
    memset(m_uiJitterHistory, 0, sizeof(m_uiJitterHistory));
    m_uiJitterAbnormalCount = 0;
    memset(m_uiDelayHistory, 0, sizeof(m_uiDelayHistory));
    m_uiDelayAbnormalCount = 0;
    memset(m_uiRtpLostHistory, 0, sizeof(m_uiRtpLostHistory));
    m_uiRtpLostAbnormalCount = 0;
    memset(&m_stEndCallQos, 0, sizeof(m_stEndCallQos));
    MediaHandleSet(&m_pAudioHandle, nullptr);
    MediaHandleSet(&m_pVideoHandle, nullptr);
    MediaHandleSet(&m_pDataHandle, nullptr);
    m_pAudioParams = nullptr;
    m_pDataParams = nullptr;
    m_uiAudioPreviewState = 0;
    m_uiVideoPreviewState = 0;
    m_uiDataPreviewState = 0;
    m_uiAudioTransOption = 0;
    m_uiVideoTransOption = 0;
    m_uiDataTransOption = 0;
    m_uiMixingAudio = 0;
    m_uiRecordType = 0;
    m_uiOpenedMediaMask = 0;
    m_uiPreviewType = 0;
    m_uiAudioFec = kAudioFecUnset;
    m_pfnStrategyCallBack = nullptr;
    m_bHangUpClaimed = false;
}

void CMediaSession::CreateOwned()
{
    m_pAudioParams = new CMediaAudioParams;
    m_pVideoParams = new CMediaVideoParams;
    m_pDataParams = new CMediaVideoParams;
    // The first facade in the process starts the adaptation state; later ones log
    // "already inited ".
    m_pStrategy = new Strategy;
}

CMediaSession::CMediaSession()
{
    InitMembers();
    CreateOwned();
    InitSubTunnels();
}

CMediaSession::CMediaSession(const CMediaSession &rSession)
{
    InitMembers();
    *this = rSession;
    // The destructor ends the sub-tunnels whoever made the session: a copy starts them too,
    // so the tunnel library's count stays balanced.
    InitSubTunnels();
}

CMediaSession &CMediaSession::operator=(const CMediaSession &rSession)
{
    if (&rSession == this) {
        return *this;
    }
    CMediaAudioParams *pOldAudio = m_pAudioParams;
    CMediaVideoParams *pOldVideo = m_pVideoParams;
    CMediaVideoParams *pOldData = m_pDataParams;
    Strategy *pOldStrategy = m_pStrategy;
    // The new facade comes before the old one goes, so the shared adaptation state does not
    // end and start again in between.
    CreateOwned();
    delete pOldAudio;
    delete pOldVideo;
    delete pOldData;
    delete pOldStrategy;
    CMediaSession &rSource = const_cast<CMediaSession &>(rSession);
    if (const CMediaAudioParams *pAudio = rSource.GetAudioParamsPtr()) {
        *m_pAudioParams = *pAudio;
    }
    if (const CMediaVideoParams *pVideo = rSource.GetVideoParamsPtr()) {
        *m_pVideoParams = *pVideo;
    }
    if (const CMediaVideoParams *pData = rSource.GetDataParamsPtr()) {
        *m_pDataParams = *pData;
    }
    return *this;
}

void CMediaSession::HangUp()
{
    if (MediaHandleNow(m_pAudioHandle) != nullptr && m_pAudioParams != nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] hangs up its audio channel", m_ulSessionId);
        (void)CloseAudio(kAudioTransOption[MEDIA_DIR_BOTH]);
        if (MediaHandleNow(m_pAudioHandle) != nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "sessid[%u] audio channel %p not closed", m_ulSessionId,
                             MediaHandleNow(m_pAudioHandle));
        }
    }
    if (MediaHandleNow(m_pVideoHandle) != nullptr && m_pVideoParams != nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] hangs up its video stream", m_ulSessionId);
        (void)CloseVideoStream();
    }
}

bool CMediaSession::ClaimHangUp()
{
    if (m_bHangUpClaimed.exchange(true)) {
        return false;
    }
    // Calls already waiting for the operation lock are refused now, not after the hang-up.
    m_OpLock.Wake();
    return true;
}

void CMediaSession::UnclaimHangUp()
{
    m_bHangUpClaimed = false;
}

bool CMediaSession::HangUpClaimed() const
{
    return m_bHangUpClaimed.load();
}

bool CMediaSession::CloseRefusedInCallback(const char *pszOp) const
{
    if (!MediaHostCallInside()) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR,
                     "sessid[%u] %s refused in the host callback (thread %s): the close waits "
                     "for the media threads; delete the session there, or close from a host "
                     "thread",
                     m_ulSessionId, pszOp, MediaThreadNameNow().ac);
    return true;
}

CMediaSession::~CMediaSession()
{
    MEDIASERVICE_LOG(E_LOG_WARNING, "CMediaSession will destroy!");
    // A channel or stream still open would go on sending, and its threads running, after the
    // session is gone: a deletion is a hang-up. (The deletion has closed them already when it
    // could do so without the service mutex.)
    HangUp();
    MediaHandleSet(&m_pAudioHandle, nullptr);
    MediaHandleSet(&m_pVideoHandle, nullptr);
    MediaHandleSet(&m_pDataHandle, nullptr);
    // The pairs close only when this session was the last to hold them: another session's
    // call keeps its sockets, and a session that never prepared any closes nothing.
    CAudio *pAudio = MediaSessionAudio();
    if (pAudio != nullptr) {
        if (m_pAudioParams != nullptr) {
            MediaAudioPairLedger().Release(m_ulSessionId, [pAudio] { (void)pAudio->PostClose(); });
        }
        (void)pAudio->PxtUninitSubTunnel();
    }
    delete m_pAudioParams;
    CVideo *pVideo = MediaSessionVideo();
    if (pVideo != nullptr) {
        if (m_pVideoParams != nullptr) {
            MediaVideoPairLedger().Release(m_ulSessionId, [pVideo] { (void)pVideo->PostClose(); });
        }
        if (VideoStarted()) {
            (void)pVideo->PxtUninitSubTunnel();
        }
    }
    delete m_pVideoParams;
    // Facades are counted: the shared adaptation state ends only with the last one.
    delete m_pStrategy;
    delete m_pDataParams;
    m_pAudioParams = nullptr;
    m_pVideoParams = nullptr;
    m_pStrategy = nullptr;
    m_pDataParams = nullptr;
}

void *CMediaSession::GetAudioHandle()
{
    return MediaHandleNow(m_pAudioHandle);
}

void CMediaSession::SetAudioHandle(void *pHandle)
{
    MediaHandleSet(&m_pAudioHandle, pHandle);
}

CMediaAudioParams *CMediaSession::GetAudioParamsPtr()
{
    return m_pAudioParams;
}

void CMediaSession::SetAudioParams(const CMediaAudioParams *pAudioParams)
{
    if (pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudioParams is null!");
        return;
    }
    // Copied before the current object goes: the argument may be the current object.
    CMediaAudioParams *pCopy = new CMediaAudioParams(*pAudioParams);
    // Every session starts unmuted whatever the template holds.
    pCopy->m_Volume.m_MuteOption.m_uiDvi = 0;
    pCopy->m_Volume.m_MuteOption.m_uiDvo = 0;
    pCopy->m_Volume.m_uiMuteOption = 0;
    delete m_pAudioParams;
    m_pAudioParams = pCopy;
}

void *CMediaSession::GetVideoHandle()
{
    return MediaHandleNow(m_pVideoHandle);
}

void CMediaSession::SetVideoHandle(void *pHandle)
{
    MediaHandleSet(&m_pVideoHandle, pHandle);
}

CMediaVideoParams *CMediaSession::GetVideoParamsPtr()
{
    return m_pVideoParams;
}

namespace {

// Replaces *ppParams by a copy of pParams; a null argument keeps the current object.
void ReplaceVideoParams(CMediaVideoParams **ppParams, const CMediaVideoParams *pParams,
                        const char *pszName)
{
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s is null!", pszName);
        return;
    }
    CMediaVideoParams *pCopy = new CMediaVideoParams(*pParams);
    delete *ppParams;
    *ppParams = pCopy;
}

}  // namespace

void CMediaSession::SetVideoParams(const CMediaVideoParams *pVideoParams)
{
    ReplaceVideoParams(&m_pVideoParams, pVideoParams, "pVideoParams");
}

void *CMediaSession::GetDataHandle()
{
    return MediaHandleNow(m_pDataHandle);
}

void CMediaSession::SetDataHandle(void *pHandle)
{
    MediaHandleSet(&m_pDataHandle, pHandle);
}

CMediaVideoParams *CMediaSession::GetDataParamsPtr()
{
    return m_pDataParams;
}

void CMediaSession::SetDataParams(const CMediaVideoParams *pDataParams)
{
    ReplaceVideoParams(&m_pDataParams, pDataParams, "pDataParams");
}

uint32_t CMediaSession::GetAudioTransOption()
{
    return m_uiAudioTransOption;
}

void CMediaSession::SetAudioTransOption(_MEDIA_DIRECTION_E enDir)
{
    m_uiAudioTransOption = MediaAudioDirSwitch(enDir);
}

uint32_t CMediaSession::GetVideoTransOption()
{
    return m_uiVideoTransOption;
}

void CMediaSession::SetVideoTransOption(_MEDIA_DIRECTION_E enDir)
{
    m_uiVideoTransOption = TransOption(enDir, kVideoTransOption);
}
