// Recording: the microphone, a session's audio channel, its video stream or both, started and
// stopped through audio control and the main video object; and the channel and stream closes,
// which stop the session's recording before the session closes its media.
#include <inttypes.h>
#include <string.h>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "mma_records.h"
#include "mmv_records.h"

namespace {

constexpr uint32_t kRecordBoth = 0x30003u;
constexpr uint32_t kConferenceRate = 8000;
constexpr size_t kConferenceCodecChars = 30;

/* The record types. */
enum : uint32_t {
    kRecMicrophone = 0,
    kRecAudioSend = 1,
    kRecAudioRecv = 2,
    kRecAudioBoth = 3,
    kRecVideoAlone = 4,
    kRecVideoMode2 = 5,
    kRecVideoMode1 = 6,
    kRecAvMode2 = 7,
    kRecAvMode1 = 8,
};

bool RecordsAudio(uint32_t uiType)
{
    return (uiType >= kRecAudioSend && uiType <= kRecAudioBoth) || uiType == kRecAvMode2 ||
           uiType == kRecAvMode1;
}

bool RecordsVideo(uint32_t uiType)
{
    return uiType >= kRecVideoMode2 && uiType <= kRecAvMode1;
}

/* The request's result word and the operation's result. */
template <class Req>
int Finish(Req *pReq, int iResult)
{
    pReq->m_iResult = iResult == 0 ? 0 : -1;
    return iResult;
}

/* An info line, then the result: 0 or 9 by bOk. */
template <class Req>
int Outcome(Req *pReq, bool bOk, const char *pszOk, const char *pszFailed)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "%s", bOk ? pszOk : pszFailed);
    return Finish(pReq, bOk ? 0 : 9);
}

/* An info line and result 9: a service refused. */
template <class Req>
int Failed(Req *pReq, const char *pszText)
{
    return Outcome(pReq, false, nullptr, pszText);
}

/* An error line and a check's result. */
template <class Req>
int Refuse(Req *pReq, int iResult, const char *pszText)
{
    MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszText);
    return Finish(pReq, iResult);
}

/* True, with its line, for a null request. */
bool NullRequest(const void *pReq, const char *pszText)
{
    if (pReq != nullptr) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "%s", pszText);
    return true;
}

/* The session's record type, read and written under its mutex: host threads start and stop
 * recordings of one session at once. */
uint32_t RecordType(CMediaSession &rSession)
{
    MediaLocker lock(rSession.m_Mutex);
    return rSession.m_uiRecordType;
}

void SetRecordType(CMediaSession &rSession, uint32_t uiType)
{
    MediaLocker lock(rSession.m_Mutex);
    rSession.m_uiRecordType = uiType;
}

/* The conference record of an action (1 start, 2 stop) through audio control. */
bool ConferenceRecord(const CAudio *pAudio, uint32_t uiAction, const char *pszCodec,
                      uintptr_t ulRecordFunc, uint32_t uiUserWord)
{
    if (pAudio == nullptr) {
        return false;
    }
    _RECORD_PARAMS_EX stRecord;
    memset(&stRecord, 0, sizeof(stRecord));
    MediaSessionCopyText(stRecord.acCodecName, kConferenceCodecChars + 1, pszCodec,
                         strlen(pszCodec));
    stRecord.uiSampleRate = kConferenceRate;
    stRecord.uiAction = uiAction;
    stRecord.ulRecordFunc = ulRecordFunc;
    stRecord.uiRecordUserWord = uiUserWord;
    return pAudio->RecordEx(&stRecord) == 0;
}

/* One extended video record request (a start when pReq is given, else a stop) on the main
 * video object; the callback value the video service returns into *pulCallback. */
struct VideoRecord {
    const CStartRecord *pReq; /* null: stop */
    uint32_t uiMode;          /* word 256 */
    uint32_t uiWithAudio;     /* word 260 */
    uint32_t uiStreamRecord;  /* word 272 */
    void *hStream;            /* word 276 */
};

bool RunVideoRecord(CVideo *pVideo, const VideoRecord &rSpec, uintptr_t *pulCallback)
{
    if (pVideo == nullptr) {
        return false;
    }
    tagMMVRECORDEXPARAMS stRecord;
    memset(&stRecord, 0, sizeof(stRecord));
    if (rSpec.pReq != nullptr) {
        const std::string &rName = rSpec.pReq->m_strFileName;
        MediaSessionCopyText(stRecord.acFileName, sizeof(stRecord.acFileName), rName.c_str(),
                             rName.size());
        stRecord.uiAction = 1;
        stRecord.uiFileSize = rSpec.hStream != nullptr ? rSpec.pReq->m_usFileSize : 0;
    }
    stRecord.uiRecordMode = rSpec.uiMode;
    stRecord.uiWithAudio = rSpec.uiWithAudio;
    stRecord.uiStreamRecord = rSpec.uiStreamRecord;
    stRecord.hMmv = rSpec.hStream;
    return pVideo->RecordEx(&stRecord, pulCallback) == 0;
}

/* The stop of a session's video record. */
bool StopSessionVideo(CVideo *pVideo, void *hStream)
{
    uintptr_t ulCallback = 0;
    return RunVideoRecord(pVideo, VideoRecord{nullptr, 0, 0, 0, hStream}, &ulCallback);
}

/* The channel record of a session: with the request's file, codec and rate for types 1 to 3,
 * only the direction switch for the audio part of types 7 and 8. */
tagMMARECORDPARAMS ChannelRecord(const CStartRecord *pReq, uint32_t uiSwitch,
                                 CMediaSession &rSession, const CMediaAudioParams &rParams)
{
    tagMMARECORDPARAMS stRecord;
    memset(&stRecord, 0, sizeof(stRecord));
    stRecord.uiSwitch = uiSwitch;
    if (pReq != nullptr) {
        MediaSessionCopyText(stRecord.acFileName, sizeof(stRecord.acFileName),
                             pReq->m_strFileName.c_str(), pReq->m_strFileName.size());
        stRecord.uiMixing = rSession.GetMixingAudio();
        stRecord.uiBandWidth = rParams.m_Encoder.m_uiBitRate;
        MediaSessionCopyText(stRecord.acCodecName, sizeof(stRecord.acCodecName),
                             pReq->m_strCodecName.c_str(), pReq->m_strCodecName.size());
        stRecord.uiSampleRate = pReq->m_uiSampleFreq;
    }
    return stRecord;
}

/* The direction switch of a channel record type (1 to 3). */
uint32_t ChannelSwitch(uint32_t uiType, uint32_t uiTransOption)
{
    switch (uiType) {
    case kRecAudioSend:
        return uiTransOption & 0x30000u;
    case kRecAudioRecv:
        return uiTransOption & 0x3u;
    default:
        return kRecordBoth;
    }
}

}  // namespace

int CMediaService::StartRecord(CStartRecord *pReq) const
{
    MEDIASERVICE_TRACE("StartRecord");
    if (NullRequest(pReq, "pStartRecord is null")) {
        return -1;
    }
    if (pReq->m_uiConference == 1) {
        if (pReq->m_ulRecordFunc == 0) {
            return Refuse(pReq, 3, "--StartRecord, RecordFunc is NULL!");
        }
        return Outcome(pReq,
                       ConferenceRecord(m_pAudio, 1, pReq->m_strCodecName.c_str(),
                                        pReq->m_ulRecordFunc, pReq->m_uiRecordUserWord),
                       "--Conference StartRecord, start succeeded!",
                       "--Conference StartRecord, start failed!");
    }
    if (pReq->m_strFileName.empty()) {
        return Refuse(pReq, 8, "--StartRecord, filename is empty!");
    }
    uintptr_t ulCallback = 0;
    const uint32_t uiType = pReq->m_usRecordType;
    if (pReq->m_uiSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "--StartRecord, set common params!");
        if (uiType == kRecMicrophone) {
            const bool bOk =
                m_pAudio != nullptr &&
                m_pAudio->StartRecord(pReq->m_usCaptureIndex, pReq->m_strFileName.c_str(),
                                      pReq->m_strCodecName.c_str(), pReq->m_uiSampleFreq,
                                      static_cast<int32_t>(pReq->m_uiBitRate)) == 0;
            return Outcome(pReq, bOk, "--StartRecord, audio start succeeded!",
                           "--StartRecord, audio start failed!");
        }
        if (uiType == kRecVideoAlone) {
            return Outcome(
                pReq, RunVideoRecord(m_pVideo, VideoRecord{pReq, 0, 0, 0, nullptr}, &ulCallback),
                "---StartRecord, video start successed!", "---StartRecord, video start failed!");
        }
        return Refuse(pReq, 3, "--StartRecord, input params are invalid");
    }

    MEDIASERVICE_LOG(E_LOG_INFO, "---StartRecord, set session params!");
    CMediaSessionRef session = AcquireSession(pReq->m_uiSessionId);
    if (!session) {
        return Refuse(pReq, 6, "---StartRecord, no session!");
    }
    SetRecordType(*session.Get(), uiType);
    void *hAudio = session->GetAudioHandle();
    const CMediaAudioParams *pAudioParams = session->GetAudioParamsPtr();
    void *hVideo = session->GetVideoHandle();
    const bool bAudioReady = hAudio != nullptr && pAudioParams != nullptr;

    if (uiType >= kRecAudioSend && uiType <= kRecAudioBoth) {
        if (!bAudioReady) {
            return Refuse(pReq, 7, "---StartRecord, no audio handle or params");
        }
        const tagMMARECORDPARAMS stRecord =
            ChannelRecord(pReq, ChannelSwitch(uiType, session->GetAudioTransOption()),
                          *session.Get(), *pAudioParams);
        return Outcome(pReq, m_pAudio != nullptr && m_pAudio->StartRecord(hAudio, &stRecord) == 0,
                       "---StartRecord audio, Record has started!",
                       "---StartRecord audio, Record starte failed!");
    }
    if (hVideo == nullptr) {
        return Refuse(pReq, 7, "---StartRecord, no video handle");
    }
    if (uiType == kRecVideoMode2 || uiType == kRecVideoMode1) {
        const uint32_t uiMode = uiType == kRecVideoMode2 ? 2 : 1;
        return Outcome(
            pReq, RunVideoRecord(m_pVideo, VideoRecord{pReq, uiMode, 0, 1, hVideo}, &ulCallback),
            "---StartRecord video, Record has started!",
            "---StartRecord video, Record start failed!");
    }
    if (uiType != kRecAvMode2 && uiType != kRecAvMode1) {
        return Finish(pReq, 3);
    }
    if (!bAudioReady) {
        return Refuse(pReq, 7, "---StartRecord video and audio, no audio handle or params");
    }
    const uint32_t uiMode = uiType == kRecAvMode2 ? 2 : 1;
    if (!RunVideoRecord(m_pVideo, VideoRecord{pReq, uiMode, 1, 0, hVideo}, &ulCallback)) {
        return Failed(pReq, "---StartRecord video and audio, video has not started!");
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "---StartRecord video and audio, video has started, callback is %" PRIxPTR "!",
                     ulCallback);
    if (m_pAudio == nullptr) {
        return Finish(pReq, 0);
    }
    // A refused audio part leaves no video record running without its audio.
    const char *pszFailed = nullptr;
    if (m_pAudio->SetRecordFunc(ulCallback) != 0) {
        pszFailed = "---StartRecord video and audio, set audio callback failed!";
    } else {
        const tagMMARECORDPARAMS stRecord =
            ChannelRecord(nullptr, kRecordBoth, *session.Get(), *pAudioParams);
        if (m_pAudio->StartRecord(hAudio, &stRecord) != 0) {
            pszFailed = "---StartRecord video and audio, audio starte failed!";
        }
    }
    if (pszFailed != nullptr) {
        (void)StopSessionVideo(m_pVideo, hVideo);
        return Failed(pReq, pszFailed);
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "---StartRecord video and audio, audio has started!");
    return Finish(pReq, 0);
}

int CMediaService::StopRecord(CStopRecord *pReq) const
{
    MEDIASERVICE_TRACE("StopRecord");
    if (NullRequest(pReq, "pStopRecord is null")) {
        return -1;
    }
    if (pReq->m_uiConference == 1) {
        // The service's own result: 0 when the audio service stopped it.
        if (ConferenceRecord(m_pAudio, 2, "", 0, 0)) {
            return Finish(pReq, 0);
        }
        return Failed(pReq, "--Conference StopRecord, stop failed!");
    }
    if (pReq->m_uiSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "--StopRecord, set common params!");
        if (pReq->m_usRecordType == kRecMicrophone) {
            return Outcome(
                pReq, m_pAudio != nullptr && m_pAudio->StopRecord(pReq->m_usCaptureIndex) == 0,
                "--StopRecord, audio stop succeeded!", "--StopRecord, audio stop failed!");
        }
        if (pReq->m_usRecordType == kRecVideoAlone) {
            return Outcome(pReq, StopSessionVideo(m_pVideo, nullptr),
                           "--StopRecord, video stop succeeded!",
                           "--StopRecord, video stop failed!");
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "--StopRecord, stop failed!");
        return Finish(pReq, 3);
    }

    MEDIASERVICE_LOG(E_LOG_INFO, "--StopRecord, set ssn params!");
    CMediaSessionRef session = AcquireSession(pReq->m_uiSessionId);
    if (!session) {
        return Refuse(pReq, 6, "---StopRecord, no session!");
    }
    void *hAudio = session->GetAudioHandle();
    void *hVideo = session->GetVideoHandle();
    const uint32_t uiType = RecordType(*session.Get());
    int iResult = -1;
    if (RecordsAudio(uiType)) {
        if (hAudio == nullptr) {
            return Refuse(pReq, 7, "---StopRecord audio, no audio handle");
        }
        iResult = Outcome(pReq, m_pAudio != nullptr && m_pAudio->StopRecord(hAudio) == 0,
                          "---StopRecord audio, Record has stoped!",
                          "---StopRecord audio, Record has not stoped!");
    }
    if (!RecordsVideo(uiType)) {
        return iResult;
    }
    if (hVideo == nullptr) {
        return Refuse(pReq, 7, "---StopRecord video, no video handle");
    }
    const bool bVideoOk = StopSessionVideo(m_pVideo, hVideo);
    const int iVideo = Outcome(pReq, bVideoOk, "---StopRecord video, Record has stoped!",
                               "---StopRecord video, Record has not stoped!");
    // A failed audio stop is not hidden by the video stop that follows it.
    return iResult == 9 ? Finish(pReq, 9) : iVideo;
}

int CMediaService::CloseChannel(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                _MEDIA_DIRECTION_E enDir) const
{
    // A send-only close leaves the recording running; id 0 names no session's recording.
    if ((enDir == MEDIA_DIR_RECV || enDir == MEDIA_DIR_BOTH) && uiSessionId != 0) {
        CStopRecord stop;
        stop.m_uiSessionId = uiSessionId;
        (void)StopRecord(&stop);
    }
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "CloseChannel");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->CloseChannel(enType, enDir);
}

int CMediaService::CloseStream(unsigned int uiSessionId, _MEDIA_CHANNEL_TYPE_E enType) const
{
    if (uiSessionId != 0) {
        CStopRecord stop;
        stop.m_uiSessionId = uiSessionId;
        (void)StopRecord(&stop);
    }
    CMediaSessionRef session = AcquireSessionOp(uiSessionId, "CloseStream");
    if (!session) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssD invalid \n");
        return -1;
    }
    return session->CloseStream(enType);
}
