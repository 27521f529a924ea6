// Video work on the video message thread: posting, the bus handler of "nuv_media_v" sub-id 2
// and the posted handlers.
#include <string.h>

#include <atomic>

#include "MediaServiceGlobal.h"
#include "MediaPost.h"
#include "MediaServiceLog.h"
#include "MediaVideo.h"
#include "Media_callfunc_video.h"
#include "rtc_media.h"

namespace {

/* The handlers that video control posts. */
const MEDIA_PFN_POSTED kVideoHandlers[] = {
    &CVideo::vidOpenStream,         &CVideo::vidCloseStream,
    &CVideo::vidCloseChn,           &CVideo::vidStartChan,
    &CVideo::vidStopChan,           &CVideo::vidModifyDevice,
    &CVideo::vidModifyRender,       &CVideo::vidModifyCodec,
    &CVideo::vidStartRec,           &CVideo::vidStopRec,
    &CVideo::vidPauseRec,           &CVideo::vidEnableSRTPSend,
    &CVideo::vidEnableSRTPRecv,     &CVideo::vidDisableSRTPSend,
    &CVideo::vidDisableSRTPRecv,    &CVideo::vidSetModifyArsMaxBR,
    &CVideo::vidSetFaceBeauty,      &CVideo::vidUpdateLocalAddr,
    &CVideo::vidEnableNetAte,       &CVideo::vidUpdateLogParams,
    &CVideo::vidUpdateZevLogParams, &CVideo::vidSetAllSvcRender,
    &CVideo::vidUpdateSvcUpStream,  &CVideo::vidUpdateSvcBitRate,
    &CVideo::vidSendSvcDownTmmbr,   &CVideo::vidSetTmmbr,
    &CVideo::vidAddSvcRender,       &CVideo::vidUpdateSvcRender,
    &CVideo::vidSetCabacEncode,     &CVideo::vidRecvTmmbr,
    &CVideo::vidSetRemoteIPAddr,    &CVideo::vidSetZentaAuxMTUValue,
    &CVideo::vidSetVideoResizeMode, &CVideo::vidTakePicture,
    &CVideo::vidOpenChan,           &CVideo::vidSendKeyFrame,
    &CVideo::vidControlModule,      &CVideo::vidUpdateChanParams,
    &CVideo::vidRemoveSvcRender,    &CVideo::vidCloseHandle,
};

// Built with the library, not at the first post: a media thread that runs while the process
// exits (the stop at exit posts the closes) never meets it destroyed.
const MediaHandlerSet g_videoHandlerSet(kVideoHandlers,
                                        sizeof(kVideoHandlers) / sizeof(kVideoHandlers[0]));

/* What takes a stream down: always admitted to the video thread's queue. */
const MEDIA_PFN_POSTED kVideoTeardown[] = {
    &CVideo::vidStopChan,        &CVideo::vidCloseStream,     &CVideo::vidCloseChn,
    &CVideo::vidDisableSRTPSend, &CVideo::vidDisableSRTPRecv, &CVideo::vidCloseHandle,
};

MediaPostBudget g_videoBudget;

struct VideoPosting {
    static constexpr uint32_t kMsgId = MEDIA_MSG_ASYN_VIDEO;
    static constexpr uint32_t kSubId = MEDIA_MSG_SUBID_VIDEO;
    static constexpr char kNoHook[] = "g_pfnVideoSendMsgToSelfCallBack is NULL";
    static constexpr char kNullHandler[] = "video pfnAsynFuncHandle is null!";
    static constexpr char kForeignHandler[] = "video pfnAsynFuncHandle %p is not a video handler!";

    /* g_pfnVideoSendMsgToSelfCallBack, shared by both objects */
    static std::atomic<MEDIA_PFN_SEND_TO_SELF> &Hook()
    {
        static std::atomic<MEDIA_PFN_SEND_TO_SELF> s_pfnHook{nullptr};
        return s_pfnHook;
    }
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler)
    {
        return CVideo::IsPostedHandler(pfnHandler);
    }
    /* A camera change or a stream open takes milliseconds on the video thread: a flood of
     * them from other host threads would hold a close up for seconds (MediaPost.h). */
    static constexpr char kQueueName[] = "video";
    static MediaPostBudget *Budget() { return &g_videoBudget; }
    static bool IsTeardown(MEDIA_PFN_POSTED pfnHandler)
    {
        for (MEDIA_PFN_POSTED pfnTeardown : kVideoTeardown) {
            if (pfnTeardown == pfnHandler) {
                return true;
            }
        }
        return false;
    }
};

const CMediaMsg &MediaMsg()
{
    return *GetMediaServiceGlobal()->m_pMediaMsg;
}

/* Message 107: the data of video engine event 20, handed back to the video service. */
void DoZevNotify(tag_MEDIA_MSG *pstMedia)
{
    MEDIASERVICE_LOG(E_LOG_DEBUG, "VIDEO MSG: MEDIA_MSG_VIDEO_DO_ZEV_NTF enter");
    auto pfnNotify = pfnMMVDoZevNotify;
    if (pfnNotify == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVDoZevNotify");
    } else {
        uint32_t ulResult = pfnNotify(pstMedia->aucData);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MMVDoZevNotify Error, mmvRet: %u", ulResult);
        }
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "VIDEO MSG: MEDIA_MSG_VIDEO_DO_ZEV_NTF leave");
}

/* Message 110, a synchronous request answered on the requesting thread: MMVRecordEx with the
 * caller's record (its address is the data) and the stream handle it holds; the answer
 * carries the result and a copy of the record. */
void AnswerRecordEx(MSG_S_Block *pstMsg, const tag_MEDIA_MSG *pstMedia)
{
    tagMMVRECORDEXPARAMS *pstRecord = nullptr;
    if (pstMedia->ulDataLen >= sizeof(pstRecord)) {
        memcpy(&pstRecord, pstMedia->aucData, sizeof(pstRecord));
    }
    if (pstRecord == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return;
    }
    uint32_t ulResult = 0;
    auto pfnRecordEx = pfnMMVRecordEx;
    if (pfnRecordEx == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVRecordEx");
    } else {
        ulResult = pfnRecordEx(pstRecord, pstRecord->hMmv);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "%s return failed.[%u].", "MMVRecordEx", ulResult);
        }
    }
    MediaMsg().MediaMsgSendResp(pstMsg, 0, ulResult, 0, 0, 0, pstRecord, sizeof(*pstRecord), 2);
}

}  // namespace

void CVideo::SetVideoITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook)
{
    VideoPosting::Hook().store(pfnHook);
}

uint32_t CVideo::VideoAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                                  const void *pvBlock, uint32_t ulBlockLen)
{
    return MediaPostHandler<VideoPosting>(pfnHandler, ulParam2, ulParam3, pvBlock, ulBlockLen);
}

bool CVideo::IsPostedHandler(MEDIA_PFN_POSTED pfnHandler)
{
    return g_videoHandlerSet.Has(pfnHandler);
}

void CVideo::ForgetPosted()
{
    g_videoBudget.Reset();
}

uint32_t CVideo::ProcessOSAKMsg(MSG_S_Block *pstMsg)
{
    tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstMsg);
    if (pstMedia == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return 0;
    }
    switch (pstMedia->ulMsgId) {
    case MEDIA_MSG_ASYN_VIDEO:
        MediaRunPosted<VideoPosting>(pstMedia);
        break;
    case MEDIA_MSG_VIDEO_DO_ZEV_NTF:
        DoZevNotify(pstMedia);
        break;
    case MEDIA_MSG_VIDEO_RECORD_EX:
        AnswerRecordEx(pstMsg, pstMedia);
        break;
    case 109:
    case 111:
        break;
    case MEDIA_MSG_ASYN_VIDEO_OPENSTREAM:
    case MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO:
    case MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO:
    case MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM:
        CRTCVideo::ProcessOSAKMsg(pstMsg);
        break;
    case MEDIA_MSG_EXIT_MEDIAMSG:
        // The stop's own message, at every MEDIA_Uninit: not an error.
        CMediaMsg::NoteExitMessage();
        MEDIASERVICE_LOG(E_LOG_INFO, "VIDEO MSG:MEDIA_MSG_EXIT_MEDIAMSG, the thread ends");
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "Error App Msg ID=0x%x", pstMedia->ulMsgId);
        break;
    }
    return 0;
}

int CVideo::RecordEx(tagMMVRECORDEXPARAMS *pstRecord, void *hHandle)
{
    MEDIASERVICE_TRACE("RecordEx");
    if (mediaservice::IsNull(pstRecord, "pstRecord")) {
        return -1;
    }
    pstRecord->pulRecordCallBack = static_cast<uintptr_t *>(hHandle);
    // Sender and receiver share the bus module: the answer runs on this thread.
    MSG_S_Block *pstResp = nullptr;
    uint32_t ulSent = MediaMsg().MediaMsgSynSend(
        MEDIA_MSG_VIDEO_RECORD_EX, 0, 0, 0, 0, &pstRecord, sizeof(pstRecord),
        MEDIA_MSG_MODULE_VIDEO, MEDIA_MSG_SUBID_SERVICE, MEDIA_MSG_MODULE_VIDEO,
        MEDIA_MSG_SUBID_VIDEO, MEDIA_MSG_SYN_TIMEOUT_MS, &pstResp);
    const tag_MEDIA_MSG *pstMedia = ulSent == 0 ? CMediaMsg::MediaMsgOf(pstResp) : nullptr;
    const bool bAnswered = pstMedia != nullptr;
    const uint32_t ulAnswer = bAnswered ? pstMedia->ulFreeWord : 0;
    if (pstResp != nullptr) {
        MediaMsg().MediaMsgSynRespFree(pstResp);
    }
    if (ulSent != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "msg send fail!");
        return -1;
    }
    if (!bAnswered) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstMsg is null!");
        return -1;
    }
    if (ulAnswer != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "msg return fail!");
        return -1;
    }
    return 0;
}
