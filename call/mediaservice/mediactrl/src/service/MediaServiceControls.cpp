// The controls of a running session: TMMBR bandwidth, the multi-stream strategy tables, FEC,
// mixing, the auxiliary MTU, the data-conference tunnel, CABAC, face beautification, the local
// address, the RTP index and the output device. Most find the session and hand the call on;
// the rest go to the audio or video control objects with the session's handle.
#include "MediaAudio.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"

namespace {

constexpr char kNoSession[] = "ssD invalid!";
constexpr char kSessionNotFound[] = "The Session is not founded\n";

}  // namespace

int CMediaService::RecvTmmbr(unsigned int uiSessionId, int iStreamKind, unsigned int uiBandwidth)
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kSessionNotFound);
        return -1;
    }
    const bool bAux = iStreamKind == 1;
    void *pHandle = bAux ? session->GetDataHandle() : session->GetVideoHandle();
    CVideo *pVideo = bAux ? m_pData : m_pVideo;
    const CMediaVideoParams *pParams =
        bAux ? session->GetDataParamsPtr() : session->GetVideoParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideoParams is null");
        return -1;
    }
    if (pHandle == nullptr || pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pHandle(%p) or pVideo(%p) is null.", pHandle,
                         static_cast<void *>(pVideo));
        return -1;
    }
    return pVideo->RecvTmmbr(pHandle, uiBandwidth);
}

int CMediaService::SetZentaAuxMTU(unsigned int uiSessionId, unsigned int uiMtu)
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kSessionNotFound);
        return -1;
    }
    void *pHandle = session->GetDataHandle();
    if (pHandle == nullptr || m_pData == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pHandle(%p) or pVideo(%p) is null.", pHandle,
                         static_cast<void *>(m_pData));
        return -1;
    }
    return m_pData->SetZentaAuxMTU(pHandle, uiMtu);
}

int CMediaService::SetTmmbr(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                            unsigned int uiBandwidth) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->SetTmmbr(enType, uiBandwidth), "SetTmmbr failed!");
}

int CMediaService::GetVideoTmmbrBuffer(unsigned int uiSessionId, unsigned int *puiBuffer) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->GetVideoTmmbrBuffer(puiBuffer),
                                      "GetVideoTmmbrBuffer failed!");
}

int CMediaService::ResetOutputDevice(unsigned int uiSessionId) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->ResetOutputDevice(), "ResetOutputDevice failed!");
}

int CMediaService::MediaServiceSetAllUpStream(unsigned int uiSessionId,
                                              const tagMEDIA_S_UP_STREAM_INFO *pstSvcReqTable) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcReqTable is null!");
        return -1;
    }
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    // The host's count may pass the record's rows: only these are read.
    const uint32_t ulNum =
        pstSvcReqTable->ulNum < MEDIA_UP_STREAM_NUM ? pstSvcReqTable->ulNum : MEDIA_UP_STREAM_NUM;
    for (uint32_t i = 0; i < ulNum; ++i) {
        const tagMEDIA_S_UP_STREAM_ROW &rRow = pstSvcReqTable->astRow[i];
        MEDIASERVICE_LOG(E_LOG_INFO, "%u %u*%u %ukbps %u", rRow.ulSsrc, rRow.usHeight, rRow.usWidth,
                         rRow.usBandWidth, rRow.usStatus);
    }
    return mediaservice::LoggedResult(
        static_cast<int>(session->MediaSessionSetAllUpStream(pstSvcReqTable)),
        "MediaSessionSetAllUpStream failed!");
}

int CMediaService::MediaServiceSetAllDownStream(unsigned int uiSessionId,
                                                tagMEDIA_S_DOWN_STREAM_INFO *pstSvcDownStream) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (pstSvcDownStream == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcDownStream is null!");
        return -1;
    }
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "count:%u", pstSvcDownStream->ulNum);
    return mediaservice::LoggedResult(
        static_cast<int>(session->MediaSessionSetAllDownStream(pstSvcDownStream)),
        "MediaSessionSetAllDownStream failed!");
}

int CMediaService::MediaServiceRegisterStrategyCallback(
    unsigned int uiSessionId, MEDIA_PFN_STRATEGY_CALLBACK pfnCallback) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return session->MediaSessionRegisterStrategyCallback(pfnCallback);
}

int CMediaService::MediaServiceGetVideoResolutionTable(
    unsigned int uiSessionId, tagVideoResolutionTbl *pstStrategyParams) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (pstStrategyParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStrategyParams is null");
        return -1;
    }
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return session->MediaSessionGetVideoResolutionTable(pstStrategyParams);
}

int CMediaService::SetPxtTunnelForDataconf(unsigned int uiSessionId, unsigned int uiAction) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "SetPxtTunnelForDataconf");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->SetPxtTunnelForDataconf(uiAction),
                                      "SetPxtTunnelForDataconf failed!");
}

int CMediaService::SetCabacEnableEx(unsigned int uiSessionId, unsigned int uiEnable,
                                    unsigned int uiAux) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->SetCabacEncoderEx(uiAux, uiEnable),
                                      "SetCabacEncoderEx failed!");
}

int CMediaService::SetFaceBeauty(unsigned int uiSessionId, unsigned int uiLevel) const
{
    if (uiSessionId == 0 && m_pVideo != nullptr) {
        (void)m_pVideo->SetFaceBeauty(nullptr, uiLevel);
        return 0;
    }
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->SetFaceBeauty(uiLevel), "SetFaceBeauty failed!");
}

int CMediaService::UpdateLocalAddr(unsigned int uiSessionId, const char *pszAddr, int iLength) const
{
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "UpdateLocalAddr");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kNoSession);
        return -1;
    }
    return mediaservice::LoggedResult(session->UpdateLocalAddr(pszAddr, iLength),
                                      "Video UpdateLocalAddr failed!");
}

void CMediaService::StartAntiLossCaps(unsigned int uiSessionId, unsigned int uiMethod,
                                      unsigned int uiStreamType, _MEDIA_DIRECTION_E)
{
    MEDIASERVICE_TRACE("StartAntiLossCaps");
    if (m_pSessionManager == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The m_pSessionManager is not founded.");
        return;
    }
    CMediaSessionRef session = m_pSessionManager->AcquireSessionById(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The Session is not founded.");
        return;
    }
    void *pHandle = nullptr;
    const void *pControl = nullptr;
    switch (uiStreamType) {
    case 1:
        pHandle = session->GetVideoHandle();
        pControl = m_pVideo;
        break;
    case 2:
        pHandle = session->GetDataHandle();
        pControl = m_pData;
        break;
    case 3:
        pControl = m_pAudio;
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "uiStreamType[%u] is err.", uiStreamType);
        return;
    }
    if (pControl == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "The ptr is null.");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "enAntiFecMethod %d, uiStreamType %u", static_cast<int>(uiMethod),
                     uiStreamType);
    if (uiStreamType == 3) {
        // Kept by the session for its later opens too, and posted to an open channel.
        session->SetAudioFec(uiMethod == 1);
    } else if (pHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null uiStreamType is %u.", uiStreamType);
    }
    // Video FEC is not switched here.
}

int CMediaService::SetMixingAudio(unsigned int uiSessionId, unsigned int uiMixing)
{
    MEDIASERVICE_TRACE("SetMixingAudio");
    if (m_pSessionManager == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, " m_pSessionManager is NULL! ");
        return -1;
    }
    CMediaSessionRef session = m_pSessionManager->AcquireSessionById(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kSessionNotFound);
        return -1;
    }
    return session->SetMixingAudio(uiMixing);
}

int CMediaService::GetMixingAudio(unsigned int uiSessionId)
{
    MEDIASERVICE_TRACE("GetMixingAudio");
    if (m_pSessionManager == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, " m_pSessionManager is NULL! ");
        return 0;
    }
    CMediaSessionRef session = m_pSessionManager->AcquireSessionById(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", kSessionNotFound);
        return 0;
    }
    return static_cast<int>(session->GetMixingAudio());
}

int CMediaService::ReleaseRTPIndex(unsigned int uiSessionId)
{
    MEDIASERVICE_TRACE("ReleaseRTPIndex");
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd invalid \n");
        return -1;
    }
    if (m_pAudio == nullptr) {
        return 0;
    }
    const CMediaAudioParams *pParams = session->GetAudioParamsPtr();
    MEDIASERVICE_LOG(E_LOG_INFO, "ReleaseIndex");
    return m_pAudio->ReleaseIndex(pParams != nullptr ? pParams->m_uiCallId : 0);
}

int CMediaService::ResetVideoParamByData(unsigned int uiSessionId) const
{
    CMediaSessionRef session = AcquireSession(uiSessionId);
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession is null!");
        return -1;
    }
    void *pHandle = session->GetVideoHandle();
    if (pHandle == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "handle is null!");
        return -1;
    }
    CMediaVideoParams *pParams = session->GetVideoParamsPtr();
    if (m_pVideo != nullptr && pParams != nullptr) {
        (void)m_pVideo->ModifyCodec(pHandle, &pParams->m_Encoder, 1);
    }
    return 0;
}
