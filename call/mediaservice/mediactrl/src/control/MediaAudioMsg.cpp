// Audio work on the audio message thread: posting, the bus handler of "nuv_media" sub-id 1 and
// the synchronous channel query.
#include <string.h>

#include <atomic>

#include "MediaAudio.h"
#include "MediaAudioPost.h"
#include "MediaPost.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

namespace {

/* The handlers that audio control posts. */
const MEDIA_PFN_POSTED kAudioHandlers[] = {
    &CAudio::audOpenChan,
    &CAudio::audStartChan,
    &CAudio::audStopChan,
    &CAudio::audCloseChn,
    &CAudio::audStartDTMF,
    &CAudio::audModifyVolume,
    &CAudio::audModifyDevice,
    &CAudio::audModifyGlobalDevice,
    &CAudio::audSetMixing,
    &CAudio::audStartRec,
    &CAudio::audStopRec,
    &CAudio::audPauseRec,
    &CAudio::audEnableSRTPSend,
    &CAudio::audEnableSRTPRecv,
    &CAudio::audDisableSRTPSend,
    &CAudio::audDisableSRTPRecv,
    &CAudio::audSendSECS,
    &CAudio::audRecvSECS,
    &CAudio::audSetChnUpMix,
    &CAudio::audSetChnDownMix,
    &CAudio::audSetOutSoundChannel,
    &CAudio::audSetConfMute,
    &CAudio::audMutePacket,
    &CAudio::audSetAllDecParams,
    &CAudio::audSetLocalLoop,
    &CAudio::audSetRemoteLoop,
    &CAudio::audSetFec,
    &CAudio::audSetRemoteIPAddr,
    &CAudio::audStartPlayPCM,
    &CAudio::audStopPlayPCM,
    &CAudio::audSetInputRoute,
    &CAudio::audSetOutputRoute,
    &CAudio::audUpdateLogParams,
    &CAudio::audUpdateZevLogParams,
    &CAudio::audResetOutputDevice,
    &CAudio::audSetAudioDownANR,
    &CAudio::audShareBGM,
    &CAudio::audCloseHandle,
    &CAudio::audUpdateLocalAddr,
    &CAudio::audSetVad,
};

// Built with the library, not at the first post: a media thread that runs while the process
// exits (the stop at exit posts the closes) never meets it destroyed.
const MediaHandlerSet g_audioHandlerSet(kAudioHandlers,
                                        sizeof(kAudioHandlers) / sizeof(kAudioHandlers[0]));

struct AudioPosting {
    static constexpr uint32_t kMsgId = MEDIA_MSG_ASYN_AUDIO;
    static constexpr uint32_t kSubId = MEDIA_MSG_SUBID_AUDIO;
    static constexpr char kNoHook[] = "g_pfnAudioSendMsgToSelfCallBack is NULL";
    static constexpr char kNullHandler[] = "audio pfnAsynFuncHandle is null!";
    static constexpr char kForeignHandler[] = "audio pfnAsynFuncHandle %p is not an audio handler!";

    /* g_pfnAudioSendMsgToSelfCallBack */
    static std::atomic<MEDIA_PFN_SEND_TO_SELF> &Hook()
    {
        static std::atomic<MEDIA_PFN_SEND_TO_SELF> s_pfnHook{nullptr};
        return s_pfnHook;
    }
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler)
    {
        return CAudio::IsPostedHandler(pfnHandler);
    }
    /* Audio requests take microseconds each on the audio thread: the bus's queue limit alone
     * keeps a close behind a flood of them within milliseconds. */
    static constexpr char kQueueName[] = "audio";
    static MediaPostBudget *Budget() { return nullptr; }
    static bool IsTeardown(MEDIA_PFN_POSTED) { return true; }
};

const CMediaMsg &MediaMsg()
{
    return *GetMediaServiceGlobal()->m_pMediaMsg;
}

/* Message 31: MMAGetChannel on the handle in the data, answered with the result and the
 * channel. The handle is pointer-sized. */
void AnswerGetChannel(MSG_S_Block *pstMsg, const tag_MEDIA_MSG *pstMedia)
{
    void *hMma = nullptr;
    if (pstMedia->ulDataLen >= sizeof(hMma)) {
        memcpy(&hMma, pstMedia->aucData, sizeof(hMma));
    }
    uint32_t ulResult = 0;
    int32_t iChannel = 0;
    auto pfnGetChannel = pfnMMAGetChannel;
    if (pfnGetChannel == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAGetChannel");
    } else {
        ulResult = pfnGetChannel(hMma, &iChannel);
        if (ulResult != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MMAGetChannel Error, mmaRet : %u", ulResult);
        }
    }
    MediaMsg().MediaMsgSendResp(pstMsg, 0, ulResult, static_cast<uint32_t>(iChannel), 0, 0, nullptr,
                                0, 2);
}

/* Message 23: the data of audio engine event 20, handed back to the audio service. */
void DoZevNotify(tag_MEDIA_MSG *pstMedia)
{
    auto pfnNotify = pfnMMADoZevNotify;
    if (pfnNotify == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMADoZevNotify");
        return;
    }
    if (pstMedia->ulDataLen < sizeof(tagMMAZEVNOTIFY)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMADoZevNotify data too short: %u", pstMedia->ulDataLen);
        return;
    }
    uint32_t ulResult = pfnNotify(reinterpret_cast<tagMMAZEVNOTIFY *>(pstMedia->aucData));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMADoZevNotify Error, mmaRet : %u", ulResult);
    }
}

}  // namespace

void CAudio::SetAudioITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook)
{
    AudioPosting::Hook().store(pfnHook);
}

uint32_t CAudio::AudioAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2, uint32_t ulParam3,
                                  const void *pvBlock, uint32_t ulBlockLen)
{
    return MediaPostHandler<AudioPosting>(pfnHandler, ulParam2, ulParam3, pvBlock, ulBlockLen);
}

bool CAudio::IsPostedHandler(MEDIA_PFN_POSTED pfnHandler)
{
    return g_audioHandlerSet.Has(pfnHandler);
}

uint32_t CAudio::ProcessOSAKMsg(MSG_S_Block *pstMsg)
{
    tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstMsg);
    if (pstMedia == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "pstMsgBlk");
        return 0;
    }
    switch (pstMedia->ulMsgId) {
    case MEDIA_MSG_ASYN_AUDIO:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "AUDIO MSG:MEDIA_MSG_ASYN_AUDIO enter");
        MediaRunPosted<AudioPosting>(pstMedia);
        break;
    case MEDIA_MSG_AUDIO_GET_CHN:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "AUDIO MSG:MEDIA_MSG_AUDIO_GET_CHN enter");
        AnswerGetChannel(pstMsg, pstMedia);
        MEDIASERVICE_LOG(E_LOG_DEBUG, "AUDIO MSG:MEDIA_MSG_AUDIO_GET_CHN leave");
        break;
    case MEDIA_MSG_AUDIO_DO_ZEV_NTF:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "AUDIO MSG:MEDIA_MSG_AUDIO_DO_ZEV_NTF enter");
        DoZevNotify(pstMedia);
        MEDIASERVICE_LOG(E_LOG_DEBUG, "AUDIO MSG:MEDIA_MSG_AUDIO_DO_ZEV_NTF leave");
        break;
    case MEDIA_MSG_ASYN_AUDIO_OPENSTREAM:
    case MEDIA_MSG_ASYN_AUDIO_SET_CAPS:
        CRTCAudio::ProcessOSAKMsg(pstMsg);
        break;
    case MEDIA_MSG_EXIT_MEDIAMSG:
        // The stop's own message, at every MEDIA_Uninit: not an error.
        CMediaMsg::NoteExitMessage();
        MEDIASERVICE_LOG(E_LOG_INFO, "AUDIO MSG:MEDIA_MSG_EXIT_MEDIAMSG, the thread ends");
        break;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "Error App Msg ID=0x%x", pstMedia->ulMsgId);
        break;
    }
    return 0;
}

int CAudio::GetChannel(void *hMma, uint32_t *puiChannel) const
{
    MEDIASERVICE_TRACE("GetChannel");
    if (puiChannel == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", "puiChannel");
        return -1;
    }
    MSG_S_Block *pstResp = nullptr;
    uint32_t ulResult = MediaMsg().MediaMsgSynSend(
        MEDIA_MSG_AUDIO_GET_CHN, 0, 0, 0, 0, &hMma, sizeof(hMma), MEDIA_MSG_MODULE_AUDIO,
        MEDIA_MSG_SUBID_SERVICE, MEDIA_MSG_MODULE_AUDIO, MEDIA_MSG_SUBID_AUDIO,
        MEDIA_MSG_SYN_TIMEOUT_MS, &pstResp);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "msg send fail");
        if (pstResp != nullptr) {
            MediaMsg().MediaMsgSynRespFree(pstResp);
        }
        return -1;
    }
    const tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstResp);
    if (pstMedia == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstMsg is null");
        if (pstResp != nullptr) {
            MediaMsg().MediaMsgSynRespFree(pstResp);
        }
        return -1;
    }
    *puiChannel = pstMedia->astParam[0].ulValue;
    uint32_t ulAnswer = pstMedia->ulFreeWord;
    MediaMsg().MediaMsgSynRespFree(pstResp);
    if (ulAnswer != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "msg return fail");
        return -1;
    }
    return 0;
}
