// The statistics that engine events leave in their session for later queries, and the one
// notification they make: a change of the audio decoding bandwidth turns the net information
// of that event into a type-42 record.
#include <stdint.h>

#include "MediaAudioParams.h"
#include "MediaCallBack.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"

namespace {

/* The session of a save, after its checks (each logged); empty when one fails. */
CMediaSessionRef SaveTarget(uint32_t ulSsd, const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null !");
        return CMediaSessionRef();
    }
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid !");
        return CMediaSessionRef();
    }
    return MediaNtfFindSession(ulSsd, "The Session is not founded");
}

void SaveToSession(uint32_t ulSsd, const void *pvParam,
                   void (CMediaSession::*pfnSave)(const void *))
{
    CMediaSessionRef session = SaveTarget(ulSsd, pvParam);
    if (session) {
        (session.Get()->*pfnSave)(pvParam);
    }
}

}  // namespace

void CMediaCallBack::ProcessSaveAudioParams(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveAudioParams);
}

void CMediaCallBack::ProcessSaveMosParam(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveMosParam);
}

void CMediaCallBack::ProcessSaveCodecParam(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveCodecParam);
}

void CMediaCallBack::ProcessSaveVideoRTParam(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveVideoRTParam);
}

void CMediaCallBack::ProcessSaveSvcVideoRTParam(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveSvcVideoRTParam);
}

void CMediaCallBack::ProcessSaveSecondVideoRTParam(uint32_t ulSsd, const void *pvParam) const
{
    SaveToSession(ulSsd, pvParam, &CMediaSession::SessionSaveSecondVideoRTParam);
}

void CMediaCallBack::ProcessSaveQosParam(uint32_t ulSsd, const void *pvParam) const
{
    if (pvParam == nullptr || ulSsd == 0) {
        return;
    }
    CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded\n");
    if (session) {
        session->SessionSaveQosInfoParam(pvParam);
    }
}

void CMediaCallBack::ProcessSaveNetParam(uint32_t ulSsd, const void *pvParam,
                                         _CallBackParams &rParams) const
{
    CMediaSessionRef session = SaveTarget(ulSsd, pvParam);
    if (!session) {
        return;
    }
    CMediaAudioParams *pParams = session->GetAudioParamsPtr();
    if (pParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pSession->GetAudioParamsPtr() is null!");
        return;
    }
    const uint32_t ulOld = pParams->m_Decoder.m_uiBitRate;
    session->SessionSaveNetParam(pvParam);
    const uint32_t ulNew = pParams->m_Decoder.m_uiBitRate;
    if (ulNew == ulOld) {
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "The decbandwidth changed from[%u]to[%u]", ulOld, ulNew);
    // The net information written before stays in the record beside the new bandwidth.
    rParams.uiSessionId = ulSsd;
    rParams.uiType = MEDIA_NTF_AUDIO_DECODE_BANDWIDTH;
    MediaNtfPutU32(rParams, 8, ulNew);
}
