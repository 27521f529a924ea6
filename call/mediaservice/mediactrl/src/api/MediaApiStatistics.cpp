// The media API's statistics and QoS calls: the session's saved figures through the request
// objects, copied into the host's records; fields a function does not write keep what the host
// put there.
#include "MediaApiFrame.h"
#include "MediaApiRecords.h"
#include "MediaCapsQuery.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaServiceImpl.h"
#include "MediaSessionImpl.h"
#include "nuv_media_api.h"

namespace {

/* The MOS value as the host reads it. */
constexpr float kMosScale = 1000.0f;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

void CopyAudioStatistic(const CSessStatistic &r, _SessAudioStatistic &rOut)
{
    rOut.auiLink4to7[0] = r.m_uiLink4;
    rOut.auiLink4to7[1] = r.m_uiLink5;
    rOut.auiLink4to7[2] = r.m_uiLink6;
    rOut.auiLink4to7[3] = r.m_uiLink7;
    rOut.uiZero = 0;
    rOut.fMos = r.m_fMos * kMosScale;
    rOut.uiPacketsLost = r.m_uiPacketsLost;
    rOut.auiLink0to3[0] = r.m_uiLink0;
    rOut.auiLink0to3[1] = r.m_uiLink1;
    rOut.auiLink0to3[2] = r.m_uiLink2;
    rOut.auiLink0to3[3] = r.m_uiLink3;
    rOut.uiPacketsLost2 = r.m_uiPacketsLost2;
    rOut.uiBytesSent = r.m_uiBytesSent;
    rOut.uiBytesRecv = r.m_uiBytesRecv;
    rOut.uiStat136 = r.m_uiStat36;
    rOut.uiLink8 = r.m_uiLink8;
    rOut.uiRecvRate = r.m_uiRecvRate;
    rOut.uiZero2 = 0;
    MediaCopyField(rOut.acSendCodecName, r.m_strSendCodecName);
    MediaCopyField(rOut.acRecvCodecName, r.m_strRecvCodecName);
    rOut.bSrtp = r.m_bSrtp;
    MediaCopyField(rOut.acRemoteIp, r.m_strRemoteIp);
}

/* An entry from a filled video request; the counters at 176 to 199 only for the main entry. */
void CopyVideoEntry(const CSessVideoStatistic &r, bool bCounters, _SessVideoStatisticEntry &e)
{
    MediaCopyField(e.acEncCodecName, r.m_strEncCodecName);
    MediaCopyField(e.acDecCodecName, r.m_strDecCodecName);
    MediaCopyField(e.acSendFrameSize, r.m_strSendFrameSize);
    MediaCopyField(e.acRecvFrameSize, r.m_strRecvFrameSize);
    e.uiSendFrameRate = r.m_uiSendFrameRate;
    e.uiRecvFrameRate = r.m_uiRecvFrameRate;
    e.uiSendBitRate = r.m_uiSendBitRate;
    e.uiRecvBitRate = r.m_uiRecvBitRate;
    MediaCopyField(e.acSendProfile, r.m_strSendProfile);
    MediaCopyField(e.acRecvProfile, r.m_strRecvProfile);
    e.uiSendLossRate = r.m_uiSendLossRate;
    e.uiSendDelay = r.m_uiSendDelay;
    e.uiSendJitter = r.m_uiSendJitter;
    e.uiRecvLossRate = r.m_uiRecvLossRate;
    e.uiRecvDelay = r.m_uiRecvDelay;
    e.uiRecvJitter = r.m_uiRecvJitter;
    e.bEncrypted = r.m_bEncrypted;
    if (bCounters) {
        e.aullChr[0] = r.m_ullChr1;
        e.aullChr[1] = r.m_ullChr2;
        e.aullChr[2] = r.m_ullChr3;
    }
}

/* Fills the main (0) or auxiliary (1) video request and copies it into its entry and address
 * text: the service's result, nothing written on a failure. */
int FillVideoEntry(uint32_t uiSessionId, uint32_t bIsData, _SessVideoStatistic &rOut)
{
    CSessVideoStatistic stat;
    stat.m_uiSessionId = uiSessionId;
    const int iResult = Service()->GetSessVideoStatistic(bIsData, &stat);
    if (iResult == 0) {
        CopyVideoEntry(stat, bIsData == 0, bIsData == 0 ? rOut.stMain : rOut.stData);
        MediaCopyField(bIsData == 0 ? rOut.acRemoteIp : rOut.acDataRemoteIp, stat.m_strRemoteIp);
    }
    return iResult;
}

/* The auxiliary video's entry; the result of both video statistics calls. */
int FillDataEntry(uint32_t uiSessionId, _SessVideoStatistic &rOut)
{
    if (FillVideoEntry(uiSessionId, 1, rOut) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetSessDataStatistic fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

/* The thin-client link state word of the QoS record. */
uint32_t TcLinkState()
{
    return GetMediaServiceGlobal()->g_ulTcLinkState.load();
}

}  // namespace

// Frame: check-and-release without entry trace.
int MEDIA_GetSessAudioStatistic(uint32_t uiSessionId, _SessAudioStatistic *pstStatistic)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstStatistic == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstStatistic is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CSessStatistic stat;
    stat.m_uiSessionId = uiSessionId;
    int iResult = MEDIA_RET_OK;
    if (Service()->GetSessStatistic(&stat) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetSessAudioStatistic fail");
        iResult = MEDIA_RET_FAIL;
    }
    CopyAudioStatistic(stat, *pstStatistic);
    return iResult;
}

// Frame: check-and-release without entry trace.
int MEDIA_GetSessVideoStatistic(uint32_t uiSessionId, _SessVideoStatistic *pstStatistic)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstStatistic == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstStatistic is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    const int iMain = FillVideoEntry(uiSessionId, 0, *pstStatistic);
    if (iMain != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetSessVideoStatistic fail, iRet %d", iMain);
    }
    return FillDataEntry(uiSessionId, *pstStatistic);
}

// Frame: bare with the service gate.
int MEDIA_GetSessSvcVideoStatistic(uint32_t uiSessionId, _SessVideoStatistic *pstStatistic)
{
    MEDIA_SERVICE_GATE();
    if (pstStatistic == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstStatistic is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    const int iSvc = Service()->GetSessSvcVideoStatistic(uiSessionId, pstStatistic);
    if (iSvc != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetSessVideoStatistic fail, iRet %d", iSvc);
    }
    return FillDataEntry(uiSessionId, *pstStatistic);
}

// Frame: check-and-release without entry trace.
int MEDIA_GetSessStatistic(uint32_t uiSessionId, void *pstStatistic)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstStatistic == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstStatistic is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    if (!MediaApiSession(uiSessionId)) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pSession(%u) is NULL", uiSessionId);
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: check-and-release, silent.
int MEDIA_GetSessStatisticQos(uint32_t uiSessionId, tagMEDIA_SESS_QOS *pstQos)
{
    MEDIA_CHECKED_FRAME(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstQos == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    CMediaSessionRef session = MediaApiSession(uiSessionId);
    if (!session) {
        MEDIAAPI_LOG(E_LOG_ERROR, "Ssd(%u) is NULL", uiSessionId);
        return MEDIA_RET_FAIL;
    }
    tagMEDIA_SESS_QOS &q = *pstQos;
    session->SessionGetQosParamByEndcall(
        q.fMos, q.uiLost, q.uiNetLost, q.uiJitter, q.uiDelay, q.uiTime, q.auiSample[0],
        q.auiSample[1], q.auiSample[2], q.auiSample[3], q.fEndMos, q.uiRtpLost, q.auiFigures[0],
        q.auiFigures[1], q.auiFigures[2], q.auiFigures[3], q.uiEndPresent, q.auiBlock, q.uiPeak);
    q.uiTcLinkState = TcLinkState();
    return MEDIA_RET_OK;
}

// Frame: check-and-release, silent.
int MEDIA_CheckNeedLastQosNotify(uint32_t uiSessionId, tagMEDIA_SESS_QOS *pstQos,
                                 uint32_t *puiIsNeedNotify)
{
    MEDIA_CHECKED_FRAME(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstQos == nullptr || puiIsNeedNotify == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    CMediaSessionRef session = MediaApiSession(uiSessionId);
    if (!session) {
        MEDIAAPI_LOG(E_LOG_ERROR, "ssd(%u) is NULL", uiSessionId);
        return MEDIA_RET_FAIL;
    }
    tagMEDIA_SESS_QOS &q = *pstQos;
    session->SessionCheckQosNotifyByEndcall(q.fMos, q.uiLost, q.uiNetLost, q.uiJitter, q.uiDelay,
                                            q.uiRtpLost, q.uiTime, puiIsNeedNotify);
    q.uiTcLinkState = TcLinkState();
    MEDIAAPI_LOG(E_LOG_INFO, "pIsNeedLastQosNotify(%d)", static_cast<int>(*puiIsNeedNotify));
    return MEDIA_RET_OK;
}
