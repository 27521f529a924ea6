// The notifications that report how a call goes and what went wrong: net quality and net
// information, the audio MOS and QoS statistics, the codec in use, start and trace errors,
// the dot-data reports and the engines' error text; and the video decode success. Offsets are
// those of the notification; the event data is read as the raising service lays it out.
#include <stddef.h>
#include <string.h>

#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "nuv_safe.h"

namespace {

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

}  // namespace

CMediaSessionRef MediaNtfFindSession(uint32_t ulSsd, const char *pszMissing)
{
    CMediaService *pService = Service();
    CMediaSessionRef session;
    if (pService != nullptr && pService->GetSessionManager() != nullptr) {
        session = pService->GetSessionManager()->AcquireSessionById(ulSsd);
    }
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszMissing);
    }
    return session;
}

namespace {

/* The checks of the net quality and net information events, each failure with its line. */
bool HasNetData(uint32_t ulSsd, const void *pvParam)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null!");
        return false;
    }
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid");
        return false;
    }
    return true;
}

/* A notification word taken from a word of the event data. */
struct WordCopy {
    uint8_t ucTo;
    uint8_t ucFrom;
};

template <size_t N>
void CopyWords(_CallBackParams &rParams, const void *pvParam, const WordCopy (&astCopy)[N])
{
    for (const WordCopy &rCopy : astCopy) {
        MediaNtfPutU32(rParams, rCopy.ucTo, MediaNtfReadU32(pvParam, rCopy.ucFrom));
    }
}

/* Net information: audio from the net statistics (tagMMANETINFO), video from the receive and
 * send figures (tagMMVNETINFO). */
constexpr WordCopy kAudioNetInfo[] = {{8, 0}, {16, 8}, {20, 12}};
constexpr WordCopy kVideoNetInfo[] = {{8, 0}, {12, 12}, {16, 4}, {20, 8}, {36, 16}, {40, 20}};

/* The QoS sample (tagMMAQOSREPORT) as the QoS statistic carries it; offset 56 takes a float. */
constexpr WordCopy kQosSample[] = {{36, 20},  {40, 24}, {44, 28}, {48, 88}, {52, 92},
                                   {56, 40},  {64, 48}, {68, 52}, {72, 56}, {76, 112},
                                   {80, 116}, {84, 32}, {88, 36}};
/* The same sample as the local QoS statistic carries it; offsets 8 and 56 take floats. */
constexpr WordCopy kLocalQosSample[] = {{8, 0},   {12, 8},  {16, 12}, {20, 16}, {24, 4},
                                        {36, 20}, {40, 24}, {44, 28}, {48, 88}, {56, 40},
                                        {60, 44}, {64, 48}, {68, 52}, {72, 56}, {76, 112}};
constexpr size_t kQosPeakOffset = 84; /* the figure whose size makes a statistic due */

/* The errors: medium, event, kind and the line that names them. */
struct ErrorRow {
    uint32_t enMedium;
    uint32_t ulEventId;
    uint8_t ucKind; /* 1 start send, 2 start receive, 3 media trace */
    const char *pszName;
};
constexpr ErrorRow kErrors[] = {
    {kMediaNtfAudio, MMA_ERROR_START_SEND_ERROR, 1, "MMA_ERROR_START_SEND_ERROR"},
    {kMediaNtfAudio, MMA_ERROR_START_RECV_ERROR, 2, "MMA_ERROR_START_RECV_ERROR"},
    {kMediaNtfAudio, MMA_AUDIO_MEDIA_TRACE_ERROR, 3, "MMA_AUDIO_MEDIA_TRACE_ERROR"},
    {kMediaNtfVideo, MMV_ERROR_START_SEND_ERROR, 1, "MMV_ERROR_START_SEND_ERROR"},
    {kMediaNtfVideo, MMV_ERROR_START_RECV_ERROR, 2, "MMV_ERROR_START_RECV_ERROR"},
    {kMediaNtfVideo, MMV_VIDEO_MEDIA_TRACE_ERROR, 3, "MMV_VIDEO_MEDIA_TRACE_ERROR"},
};

/* The dot-data blocks, one per medium, handed to the host by pointer and overwritten by the
 * medium's next report. Their dispatches run under the service mutex (the host hands the
 * events back through the media API, which holds it), so no report overwrites a block while
 * the host reads the previous one during its call. */
uint8_t g_aucAudioDotData[sizeof(tagMMADOTDATAREPORT)];
uint8_t g_aucVideoDotData[sizeof(tagMMVDOTDATAREPORT)];

void ProcessDotdataReport(uint32_t ulSsd, const void *pvParam, uint32_t uiMedium, uint8_t *pucBlock,
                          uint32_t ulLen, _CallBackParams &rParams)
{
    if (pvParam == nullptr || ulSsd == 0) {
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded\n")) {
        return;
    }
    (void)nuv_memcpy_s(pucBlock, ulLen, pvParam, ulLen);
    tagMEDIA_NTF_DOTDATA stDot = {MEDIA_NTF_DOTDATA_REPORT, ulSsd, uiMedium, pucBlock, ulLen};
    MediaNtfWrite(rParams, stDot);
}

void ProcessZevErr(uint32_t ulSsd, const void *pvParam, uint32_t uiMedium, _CallBackParams &rParams)
{
    if (pvParam == nullptr) {
        return;
    }
    constexpr size_t kTextAt = 16;
    // The audio and video error slots share one layout; the byte after the copy ends a text
    // that fills its field.
    struct {
        tagMMAERRORTEXT stSlot;
        char cEnd;
    } stError;
    memset(&stError, 0, sizeof(stError));
    (void)nuv_memcpy_s(&stError.stSlot, sizeof(stError.stSlot), pvParam, sizeof(stError.stSlot));
    rParams.uiSessionId = ulSsd;
    MediaNtfPutU32(rParams, 8, uiMedium);
    MediaNtfPutU32(rParams, 12, stError.stSlot.uiReserved);
    char *pcText = reinterpret_cast<char *>(&rParams) + kTextAt;
    (void)nuv_memset_s(pcText, sizeof(rParams) - kTextAt, 0, sizeof(rParams) - kTextAt);
    // One byte short of the record: its last byte stays 0.
    (void)nuv_strcpy_s(pcText, sizeof(rParams) - kTextAt - 1, stError.stSlot.acErrText);
    rParams.uiType = MEDIA_NTF_ZEV_ERR;
}

}  // namespace

void CMediaCallBack::ProcessNetQuality(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                                       uint32_t enMedium, _CallBackParams &rParams) const
{
    if (!HasNetData(ulSsd, pvParam)) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    const bool bAudio = enMedium == kMediaNtfAudio;
    const uint32_t ulQualityEvent = bAudio ? uint32_t{MMA_NET_QUALITY} : uint32_t{MMV_NET_QUALITY};
    if (ulEventId == ulQualityEvent) {
        rParams.aucPayload[0] = 0;
        rParams.aucPayload[1] = static_cast<uint8_t>(MediaNtfReadU32(pvParam, 0));
    }
    rParams.uiType = bAudio ? MEDIA_NTF_AUDIO_NET_QUALITY : MEDIA_NTF_VIDEO_NET_QUALITY;
}

void CMediaCallBack::ProcessNetInfo(uint32_t ulSsd, const void *pvParam, uint32_t enMedium,
                                    _CallBackParams &rParams) const
{
    if (!HasNetData(ulSsd, pvParam)) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    if (enMedium == kMediaNtfAudio) {
        CopyWords(rParams, pvParam, kAudioNetInfo);
        rParams.uiType = MEDIA_NTF_AUDIO_NET_INFO;
    } else {
        CopyWords(rParams, pvParam, kVideoNetInfo);
        rParams.uiType = MEDIA_NTF_VIDEO_NET_INFO;
    }
}

void CMediaCallBack::ProcessAudioVQM(uint32_t ulSsd, const void *pvParam,
                                     _CallBackParams &rParams) const
{
    if (pvParam == nullptr || ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "NUV_NULL == pvParam");
        return;
    }
    float fMos = 0;
    memcpy(&fMos, pvParam, sizeof(fMos));
    fMos *= 1000.0f;
    rParams.uiSessionId = ulSsd;
    memcpy(rParams.aucPayload, &fMos, sizeof(fMos));
    rParams.uiType = MEDIA_NTF_AUDIO_MOS;
}

void CMediaCallBack::ProcessAudioQOS(uint32_t ulSsd, const void *pvParam,
                                     _CallBackParams &rParams) const
{
    if (pvParam == nullptr || ulSsd == 0) {
        return;
    }
    CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded\n");
    if (!session) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    MediaNtfPutU32(rParams, 32, GetMediaServiceGlobal()->g_ulTcLinkState.load());
    CopyWords(rParams, pvParam, kQosSample);

    // The session's summary: MOS at 8, then loss, network loss, jitter, delay, RTP loss and
    // the covered seconds at 12, 16, 20, 24, 60 and 28.
    uint32_t ulNotify = 0;
    float fMos = 0;
    uint32_t aulFigure[6] = {};
    int iResult =
        session->SessionGetQosInfoParam(&ulNotify, fMos, aulFigure[0], aulFigure[1], aulFigure[2],
                                        aulFigure[3], aulFigure[4], aulFigure[5]);
    if (MediaNtfReadU32(&rParams, kQosPeakOffset) > 9 && ulNotify == 0 && iResult == 0) {
        ulNotify = 1;
        session->SessionGetQosParam(fMos, aulFigure[0], aulFigure[1], aulFigure[2], aulFigure[3],
                                    aulFigure[4], aulFigure[5]);
    }
    memcpy(rParams.aucPayload, &fMos, sizeof(fMos));
    constexpr size_t kFigureAt[6] = {12, 16, 20, 24, 60, 28};
    for (size_t i = 0; i < 6; ++i) {
        MediaNtfPutU32(rParams, kFigureAt[i], aulFigure[i]);
    }
    if (ulNotify == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "do not need to notify");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "stParams.notifyType = MEDIA_NTF_AUDIO_STATISTIC_QOS");
    rParams.uiType = MEDIA_NTF_AUDIO_STATISTIC_QOS;
}

void CMediaCallBack::ProcessAudioLocalQOS(uint32_t ulSsd, const void *pvParam,
                                          _CallBackParams &rParams) const
{
    if (pvParam == nullptr || ulSsd == 0) {
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded\n")) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    CopyWords(rParams, pvParam, kLocalQosSample);
    MEDIASERVICE_LOG(E_LOG_INFO, "stParams.notifyType = MEDIA_NTF_AUDIO_STATISTIC_LOACL_QOS");
    rParams.uiType = MEDIA_NTF_AUDIO_STATISTIC_LOACL_QOS;
}

void CMediaCallBack::ProcessCodecInfo(uint32_t ulSsd, uint32_t /*ulEventId*/, const void *pvParam,
                                      uint32_t enMedium, _CallBackParams &rParams) const
{
    if (pvParam == nullptr || ulSsd == 0 || Service() == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input error, ssd(%u), param(%p)", ulSsd, pvParam);
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    constexpr size_t kNameCapacity = 31;
    const uint32_t ulCodecType = MediaNtfReadU32(pvParam, 0);
    rParams.uiSessionId = ulSsd;
    rParams.aucPayload[0] = static_cast<uint8_t>(enMedium);
    rParams.aucPayload[1] = ulCodecType == 1 || ulCodecType == 2 ? ulCodecType : 0;
    // The name at offset 4 of the event (both media lay it out so), ended within the copy.
    char acEventName[sizeof(tagMMACODECINFO::acCodecName) + 1] = {};
    memcpy(acEventName,
           static_cast<const uint8_t *>(pvParam) + offsetof(tagMMACODECINFO, acCodecName),
           sizeof(tagMMACODECINFO::acCodecName));
    char *pcName = reinterpret_cast<char *>(&rParams.aucPayload[2]);
    (void)nuv_strcpy_s(pcName, kNameCapacity, acEventName);
    MEDIASERVICE_LOG(E_LOG_INFO,
                     enMedium == kMediaNtfAudio ? "MMA_CODEC_INFO, codec type:%d, code name:%s"
                                                : "MMV_CODEC_INFO, codec type:%d, code name:%s",
                     rParams.aucPayload[1], pcName);
    rParams.uiType = MEDIA_NTF_CODEC_INFO;
}

namespace {

/* Bytes 10 and 11 of an audio trace error that a recording raised (the audio service's
 * tagMMARECORDFAILURE): what failed and the record type, the session's last one for a
 * channel's recording and 0 for the microphone. A channel no session owns any more names no
 * recording. */
void NameFailedRecording(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams)
{
    tagMMARECORDFAILURE stFailure;
    memcpy(&stFailure, pvParam, sizeof(stFailure));
    if (stFailure.uiFailure != MMA_RECORD_FAILED_START &&
        stFailure.uiFailure != MMA_RECORD_FAILED_WRITE) {
        return;
    }
    uint32_t uiType = 0;
    if (ulSsd != 0) {
        CMediaSessionRef session = MediaNtfFindSession(ulSsd, "The Session is not founded");
        if (!session) {
            return;
        }
        MediaLocker lock(session->m_Mutex);
        uiType = session->m_uiRecordType;
    } else if (stFailure.iChannel != -1) {
        return;
    }
    rParams.aucPayload[2] = static_cast<uint8_t>(stFailure.uiFailure);
    rParams.aucPayload[3] = static_cast<uint8_t>(uiType);
    MEDIASERVICE_LOG(E_LOG_ERROR, "recording of session %u (type %u) failed: %s", ulSsd, uiType,
                     stFailure.uiFailure == MMA_RECORD_FAILED_START ? "it did not start"
                                                                    : "its file took no more");
}

}  // namespace

void CMediaCallBack::ProcessErrorInfo(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                                      uint32_t enMedium, _CallBackParams &rParams) const
{
    const ErrorRow *pstRow = nullptr;
    for (const ErrorRow &rRow : kErrors) {
        if (rRow.enMedium == enMedium && rRow.ulEventId == ulEventId) {
            pstRow = &rRow;
        }
    }
    if (pstRow == nullptr) {
        return;
    }
    // The trace errors belong to the service, not to a session.
    const bool bTrace = ulEventId == 39 || ulEventId == 40;
    if (Service() == nullptr || (!bTrace && ulSsd == 0)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ulSsd is invalid or g_MediaService is null!");
        return;
    }
    if (!bTrace && !MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    rParams.uiSessionId = ulSsd;
    rParams.aucPayload[0] = static_cast<uint8_t>(enMedium);
    rParams.aucPayload[1] = pstRow->ucKind;
    if (enMedium == kMediaNtfAudio && ulEventId == MMA_AUDIO_MEDIA_TRACE_ERROR &&
        pvParam != nullptr) {
        NameFailedRecording(ulSsd, pvParam, rParams);
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "%s", pstRow->pszName);
    rParams.uiType = MEDIA_NTF_ERROR_INFO;
}

void CMediaCallBack::ProcessAudioDotdataReport(uint32_t ulSsd, const void *pvParam,
                                               _CallBackParams &rParams) const
{
    ProcessDotdataReport(ulSsd, pvParam, 0, g_aucAudioDotData, sizeof(g_aucAudioDotData), rParams);
}

void CMediaCallBack::ProcessVideoDotdataReport(uint32_t ulSsd, const void *pvParam,
                                               _CallBackParams &rParams) const
{
    ProcessDotdataReport(ulSsd, pvParam, 1, g_aucVideoDotData, sizeof(g_aucVideoDotData), rParams);
}

void CMediaCallBack::ProcessAudioZevErr(uint32_t ulSsd, const void *pvParam,
                                        _CallBackParams &rParams) const
{
    ProcessZevErr(ulSsd, pvParam, 0, rParams);
}

void CMediaCallBack::ProcessVideoZevErr(uint32_t ulSsd, const void *pvParam,
                                        _CallBackParams &rParams) const
{
    ProcessZevErr(ulSsd, pvParam, 1, rParams);
}

void CMediaCallBack::ProcessDecodeSuccess(uint32_t ulSsd, const void *pvParam,
                                          _CallBackParams &rParams) const
{
    if (ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input error, ssd(%u), param(%p)", ulSsd, pvParam);
        return;
    }
    if (!MediaNtfFindSession(ulSsd, "The Session is not founded")) {
        return;
    }
    // Raised at once on the video service's thread: without the picture size nothing is sent.
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input error, ssd(%u), param(%p)", ulSsd, pvParam);
        return;
    }
    const uint32_t ulWidth = MediaNtfReadU32(pvParam, 0);
    const uint32_t ulHeight = MediaNtfReadU32(pvParam, 4);
    rParams.uiSessionId = ulSsd;
    MEDIASERVICE_LOG(E_LOG_INFO, "ProcessDecodeSuccess(%u), uiImageWidth(%d), uiImageHeight(%d)",
                     ulSsd, ulWidth, ulHeight);
    MediaNtfPutU32(rParams, 8, ulWidth);
    MediaNtfPutU32(rParams, 12, ulHeight);
    rParams.uiType = MEDIA_NTF_VIDEO_DECODE_SUCCESS;
}
