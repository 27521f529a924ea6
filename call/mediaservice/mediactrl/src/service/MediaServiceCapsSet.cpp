// Audio capability setting of the host: the request merges itself into a session's audio
// parameters (or the template's, for session 0), then what changed goes to audio control.
#include <optional>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaServiceConfig.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"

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
    // A session's parameters are read and written by its opens and its statistics on other
    // threads: merged, and read for the posts below, under its data mutex.
    std::optional<MediaLocker> data;
    if (session) {
        data.emplace(session->m_Mutex);
    }
    pSetAudioCaps->SetParams(&pTarget);
    if (m_pAudio == nullptr) {
        return iResult;
    }
    if (pTarget->m_Device.m_uiDeviceMask != 0) {
        // Without an open channel the handle is null: the whole service's devices change.
        iResult = m_pAudio->ModifyDevice(pHandle, &pTarget->m_Device);
    }
    // The volume record carries no VAD: a running G.729 send side takes the flag through the
    // channel update; any other codec, and a session without a channel, at the next open. The
    // codec that runs decides (the one the send side opened with), not one an update only
    // stored for the next open.
    const int32_t iRunning = session ? session->m_iSendCodecTypeOnWire : -1;
    if (pSetAudioCaps->m_bVadSet != 0 && pHandle != nullptr && pTarget->m_bEncoderOpen != 0 &&
        (iRunning == AUDIO_PROTOCOL_G729 || iRunning == AUDIO_PROTOCOL_G729A)) {
        const uint32_t bVad = pTarget->m_Encoder.m_bVad;
        MEDIASERVICE_LOG(E_LOG_INFO, "G.729 VAD %u to the running channel", bVad);
        iResult = m_pAudio->SetVad(pHandle, bVad);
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

namespace {

constexpr uint32_t kDeviceCamera = 1;
constexpr uint32_t kDevicePicture = 4;
constexpr uint32_t kDeviceScreen = 16;
constexpr uint32_t kRotationGiven = 0x20;
constexpr uint32_t kRenderWindow = 1;
constexpr uint32_t kRenderAll = 0x2F; /* window, display, mirror, rotate, orientation */
constexpr uint32_t kOrientPortrait = 1;
constexpr uint32_t kOrientSeascape = 3;

void LogTypeChange(uint32_t ulNew, uint32_t uiOld)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "modify device, different type(new:%lu, old:%u)",
                     static_cast<unsigned long>(ulNew), uiOld);
}

/* The rotation of the negotiated orientation, written into the request's device unless the
 * host gave one. */
void FollowOrientation(CMediaVideoParams &rReq)
{
    const CMediaVideoOrient &rOrient = rReq.m_Orient;
    MEDIASERVICE_LOG(E_LOG_INFO, "UC NegoOrientType:%u", rOrient.m_uiOrientType);
    if ((rReq.m_Device.m_uiParamMask & kRotationGiven) != 0) {
        return;
    }
    if (rOrient.m_uiOrientType == kOrientPortrait) {
        MEDIASERVICE_LOG(E_LOG_INFO, "update camera rotation to portrait");
        rReq.m_Device.m_uiVideoOrient = rOrient.m_uiPortrait;
    } else if (rOrient.m_uiOrientType == kOrientSeascape) {
        MEDIASERVICE_LOG(E_LOG_INFO, "update camera rotation to seascape");
        rReq.m_Device.m_uiVideoOrient = rOrient.m_uiSeascape;
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "update camera rotation to landscape(orient:%u)",
                         rOrient.m_uiOrientType);
        rReq.m_Device.m_uiVideoOrient = rOrient.m_uiLandscape;
    }
}

/* Whether the request changes a session's source; may update the request's rotation. */
uint32_t DeviceChanged(CSetVideoCaps &rReq, const CMediaVideoDevice &rOld, uint32_t uiRotateMode)
{
    CMediaVideoDevice &rNew = rReq.m_Params.m_Device;
    if (rNew.m_uiFlag == kDeviceScreen) {
        if (rOld.m_uiFlag == kDeviceScreen) {
            return 0;
        }
        LogTypeChange(kDeviceScreen, rOld.m_uiFlag);
        return 1;
    }
    if (rReq.m_iCaptureIndex < 0) {
        if (rReq.m_strPicFile.empty()) {
            MEDIASERVICE_LOG(E_LOG_INFO, "no device");
            return 0;
        }
        if ((rOld.m_uiFlag & kDevicePicture) == 0) {
            LogTypeChange(kDevicePicture, rOld.m_uiFlag);
            return 1;
        }
        if (rReq.m_strPicFile == rOld.m_strFileInName) {
            return 0;
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "modify device, different infilename(new:%s, old:%s)",
                         rReq.m_strPicFile.c_str(), rOld.m_strFileInName.c_str());
        return 1;
    }
    if (uiRotateMode == 0) {
        FollowOrientation(rReq.m_Params);
    }
    if ((rOld.m_uiFlag & kDeviceCamera) == 0) {
        LogTypeChange(kDeviceCamera, rOld.m_uiFlag);
        return 1;
    }
    if (static_cast<uint32_t>(rReq.m_iCaptureIndex) != rOld.m_uiCaptureId ||
        rReq.m_uiUniDeviceID != rOld.m_uiUniDeviceID) {
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "modify device, different capture-index(new:%d, old:%u) "
                         "uni-deviceID(new:%u, old:%u)",
                         rReq.m_iCaptureIndex, rOld.m_uiCaptureId, rReq.m_uiUniDeviceID,
                         rOld.m_uiUniDeviceID);
        return 1;
    }
    if ((rNew.m_uiParamMask & kRotationGiven) != 0 &&
        rReq.m_uiCaptureRotation != rOld.m_uiVideoOrient) {
        MEDIASERVICE_LOG(E_LOG_INFO, "modify device, different rotation(new:%u, old:%u)",
                         rReq.m_uiCaptureRotation, rOld.m_uiVideoOrient);
        return 1;
    }
    return 0;
}

/* The render mask bits whose value the request changes; a new window changes them all. */
uint32_t RenderFlags(const CMediaVideoRender &rNew, const CMediaVideoRender &rOld,
                     const char *pszSide)
{
    const uint32_t uiMask = rNew.m_uiParamMask;
    if ((uiMask & kRenderWindow) != 0 && rNew.m_hRender != rOld.m_hRender) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s render:from %p to %p", pszSide, rOld.m_hRender,
                         rNew.m_hRender);
        return kRenderAll;
    }
    const bool bLocal = pszSide[0] == 'l';
    const struct {
        uint32_t uiBit;
        const char *pszFormat;
        uint32_t uiNew;
        uint32_t uiOld;
    } fields[] = {
        {2, "%s display:from %u to %u", rNew.m_uiDisplayType, rOld.m_uiDisplayType},
        {4, "%s mirror:from %u to %u", rNew.m_uiMirrorType, rOld.m_uiMirrorType},
        {8, "%s rotate:from %u to %u", rNew.m_uiRotateType, rOld.m_uiRotateType},
        {0x20, bLocal ? "%s dev oritation :from %u to %u" : "%s oritation:from %u to %u",
         rNew.m_uiOrientation, rOld.m_uiOrientation},
    };
    uint32_t uiFlags = 0;
    for (const auto &f : fields) {
        if ((uiMask & f.uiBit) != 0 && f.uiNew != f.uiOld) {
            MEDIASERVICE_LOG(E_LOG_INFO, f.pszFormat, pszSide, f.uiOld, f.uiNew);
            uiFlags |= f.uiBit;
        }
    }
    return uiFlags;
}

}  // namespace

int CMediaService::SetVideoCaps(CSetVideoCaps *pSetVideoCaps)
{
    MEDIASERVICE_TRACE("SetVideoCaps");
    if (pSetVideoCaps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSetVideoCaps is null");
        return -1;
    }
    MediaLocker lock(ServiceMutex());
    CSetVideoCaps &rReq = *pSetVideoCaps;
    CMediaVideoParams &rNew = rReq.m_Params;
    const bool bSession = rReq.m_uiSessionId != 0;
    CMediaSessionRef session;
    CMediaVideoParams *pTarget = nullptr;
    void *pHandle = nullptr;
    if (bSession) {
        MEDIASERVICE_LOG(E_LOG_INFO, "SetVideoCaps, set ssn params!");
        session = AcquireSession(rReq.m_uiSessionId);
        if (session) {
            pTarget = session->GetVideoParamsPtr();
            pHandle = session->GetVideoHandle();
        } else {
            rReq.m_iResult = 6;
        }
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "SetVideoCaps, set common params!");
        pTarget = GetVideoParamsPtr();
    }
    // A session's parameters are read and written by its opens and its statistics on other
    // threads: compared, merged and read for the posts below under its data mutex.
    std::optional<MediaLocker> data;
    if (session) {
        data.emplace(session->m_Mutex);
    }
    const uint32_t uiRotateMode = m_pConfig != nullptr ? m_pConfig->m_uiVideoRotateMode : 0;
    uint32_t uiDevice = 0;
    uint32_t uiLocal = 0;
    uint32_t uiRemote = 0;
    if (pTarget != nullptr) {
        // Compare, then merge: the flags hold what the request really changes.
        if (bSession) {
            uiDevice = DeviceChanged(rReq, pTarget->m_Device, uiRotateMode);
        }
        uiLocal = RenderFlags(rNew.m_LocalRender, pTarget->m_LocalRender, "local");
        uiRemote = RenderFlags(rNew.m_RemoteRender, pTarget->m_RemoteRender, "remote");
        if (bSession && m_pConfig != nullptr && m_pConfig->m_bShareCameraChoice != 0) {
            CMediaVideoParams *pTemplate = GetVideoParamsPtr();
            if (pTemplate != nullptr) {
                MEDIASERVICE_LOG(E_LOG_INFO, "to change global video device");
                rReq.SetParams(&pTemplate, 1);
            } else {
                MEDIASERVICE_LOG(E_LOG_WARNING, "pMediaServiceVideoParams is null!");
            }
        }
        rReq.SetParams(&pTarget, 0);
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "operate flags:device(%u),codec(%u,%u),component(%u),render(%u,%u)", uiDevice,
                     0u, 0u, 0u, uiLocal, uiRemote);
    if (pHandle == nullptr || pTarget == nullptr) {
        return 0;
    }
    // The merged values are what the video service gets; the results are not looked at.
    if (m_pVideo != nullptr && uiLocal != 0) {
        (void)m_pVideo->ModifyRender(pHandle, &pTarget->m_LocalRender, 1, uiLocal);
    }
    if (m_pVideo != nullptr && uiRemote != 0) {
        (void)m_pVideo->ModifyRender(pHandle, &pTarget->m_RemoteRender, 2, uiRemote);
    }
    if (uiDevice == 0 || m_pVideo == nullptr) {
        return 0;
    }
    const CMediaVideoDevice &rDevice = rNew.m_Device;
    if (rDevice.m_uiFlag == kDeviceScreen) {
        (void)m_pVideo->ModifyDevice(pHandle, rDevice.m_uiCaptureId, rDevice.m_uiCaptureId, 0,
                                     rReq.m_strPicFile, rDevice.m_uiUniDeviceID);
        return 0;
    }
    uint32_t uiRotation = pTarget->m_Device.m_uiVideoOrient;
    if (uiRotateMode == 0) {
        uiRotation = rDevice.m_uiVideoOrient;
    } else if ((rDevice.m_uiParamMask & kRotationGiven) != 0) {
        uiRotation = rReq.m_uiCaptureRotation;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "uiCaptureRotation:%u [0, 90, 180, 270]", uiRotation);
    (void)m_pVideo->ModifyDevice(pHandle, 0, rDevice.m_uiCaptureId, uiRotation, rReq.m_strPicFile,
                                 rDevice.m_uiUniDeviceID);
    return 0;
}
