// The media API's session calls: creation and deletion, the session-wide audio settings and
// four entry points that do nothing. The check-and-release functions hold a reference to the
// session while they use it, so a MEDIA_DeleteSession on another thread waits for them.
#include <string>

#include "MediaApiFrame.h"
#include "MediaApiRecords.h"
#include "MediaAudio.h"
#include "MediaAudioCodecPlan.h"
#include "MediaHostCall.h"
#include "MediaCapsQuery.h"
#include "MediaServiceImpl.h"
#include "MediaSessionImpl.h"
#include "nuv_media_api.h"

namespace {

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* The session setters' audio operation on the session's engine handle. */
using SessionAudioOp = int (CAudio::*)(void *, uint32_t) const;

/* Looks the session and the audio control up (with their lines), then calls pfnOp: 0, or 1
 * with pszFailure. pszAfterLookup, when set, is the info line written between. */
int SessionAudioSet(uint32_t uiSessionId, uint32_t uiValue, SessionAudioOp pfnOp,
                    const char *pszAfterLookup, const char *pszFailure)
{
    CMediaSessionRef session = MediaApiSession(uiSessionId);
    if (!session) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pSession is NULL");
        return MEDIA_RET_FAIL;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    if (pszAfterLookup != nullptr) {
        MEDIAAPI_LOG(E_LOG_INFO, pszAfterLookup, uiValue);
    }
    if ((pAudio->*pfnOp)(session->GetAudioHandle(), uiValue) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s", pszFailure);
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

}  // namespace

// Frame: held, after the wait for the deletions made in the host callback: the next call's
// session comes after them, as after a host thread's deletion (the adaptation state, which
// sessions share while more than one lives, is then the new call's alone). The wait is outside
// the mutex, which the hang-up thread takes.
int MEDIA_CreateSession(uint32_t *puiSessionId)
{
    CMediaService::WaitDeferredHangUps();
    MEDIA_HELD_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (puiSessionId == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "puiSessionId is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    if (MediaApiAudio() == nullptr) {
        return MEDIA_RET_FAIL;
    }
    unsigned int uiSessionId = 0;
    if (Service()->CreateSession(uiSessionId) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "CreateSession fail");
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SsD:%u", uiSessionId);
    *puiSessionId = uiSessionId;
    return MEDIA_RET_OK;
}

namespace {

/* A deletion from a host thread, or from the hang-up thread for one asked for in the callback
 * (bClaimed): the hang-up under the session's operation lock, without the service mutex (the
 * closes wait for the media threads, which may be raising an event that the host hands back
 * under that mutex); then the unregistration under the mutex; then, outside it, the wait for
 * the references of calls still using the session and its destruction. A deletion that finds
 * another one under way closes nothing and answers as it does. */
void DeleteNow(uint32_t uiSessionId, bool bClaimed)
{
    if (!Service()->HangUpForDeletion(uiSessionId, bClaimed)) {
        return;
    }
    CMediaSession *pSession = nullptr;
    {
        MediaLocker lock(MediaApiMutex());
        if (Service()->ReleaseRTPIndex(uiSessionId) != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "ReleaseRTPIndex fail");
        }
        MEDIAAPI_LOG(E_LOG_INFO, "deleteSession ssd %u", uiSessionId);
        pSession = Service()->UnregisterSession(uiSessionId);
    }
    Service()->DestroySession(pSession, uiSessionId);
}

}  // namespace

// Frame: relock. A deletion is a hang-up: what the session still has open is stopped and
// closed first. Inside the host's callback the close cannot be waited for (it may join the
// very thread the callback runs on): the deletion goes to the layer's hang-up thread, which
// carries it out as soon as the callback has returned, and the call answers at once.
int MEDIA_DeleteSession(uint32_t uiSessionId)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (MediaHostCallInside()) {
        return Service()->DeferDeletion(uiSessionId,
                                        [uiSessionId] { DeleteNow(uiSessionId, true); });
    }
    DeleteNow(uiSessionId, false);
    return MEDIA_RET_OK;
}

// Frame: held.
int MEDIA_StartAntiLossCaps(uint32_t uiSessionId, uint32_t uiAntiLossMethod, uint32_t uiStreamType,
                            _MEDIA_DIRECTION_E enDir)
{
    MEDIA_HELD_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "StartFecCaps ssD %u uiAntiLossMethod %u uiSteamType %u enMediaDir %d",
                 uiSessionId, uiAntiLossMethod, uiStreamType, static_cast<int>(enDir));
    Service()->StartAntiLossCaps(uiSessionId, uiAntiLossMethod, uiStreamType, enDir);
    return MEDIA_RET_OK;
}

// Frame: held.
int MEDIA_SetMixAudio(uint32_t uiSessionId, uint32_t uiMix)
{
    MEDIA_HELD_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetMixAudio ssD: %u,  mix %u", uiSessionId, uiMix);
    if (Service()->SetMixingAudio(uiSessionId, uiMix) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetMixingAudio fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: held.
int MEDIA_GetMixAudio(uint32_t uiSessionId, uint32_t *pbMix)
{
    MEDIA_HELD_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pbMix == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pbMix is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    *pbMix = static_cast<uint32_t>(Service()->GetMixingAudio(uiSessionId));
    MEDIAAPI_LOG(E_LOG_INFO, "GetMixAudio ssD: %u,  mix %u", uiSessionId, *pbMix);
    return MEDIA_RET_OK;
}

// Frame: held.
int MEDIA_SetConfMute(uint32_t uiSessionId, uint32_t uiMute)
{
    MEDIA_HELD_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetConfMute ssD: %d,  mute %d", static_cast<int>(uiSessionId),
                 static_cast<int>(uiMute));
    if (Service()->SetConfMute(uiSessionId, uiMute) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetConfMute fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: check-and-release.
int MEDIA_SetSessionUpMix(uint32_t uiSessionId, uint32_t uiMix)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetSessionUpMix ssD: %d, mix: %d", static_cast<int>(uiSessionId),
                 static_cast<int>(uiMix));
    return SessionAudioSet(uiSessionId, uiMix, &CAudio::SetChannelUpMix, nullptr,
                           "SetChannelUpMix fail");
}

// Frame: check-and-release.
int MEDIA_SetSessionDownMix(uint32_t uiSessionId, uint32_t uiMix)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetSessionDownMix ssD: %d, mix: %d", static_cast<int>(uiSessionId),
                 static_cast<int>(uiMix));
    return SessionAudioSet(uiSessionId, uiMix, &CAudio::SetChannelDownMix, nullptr,
                           "SetChannelDownMix fail");
}

// Frame: check-and-release.
int MEDIA_SetLocalAudioLoop(uint32_t uiSessionId, uint32_t bEnable)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return SessionAudioSet(uiSessionId, bEnable, &CAudio::SetLocalAudioLoop,
                           "SetLocalAudioLoop bEnable:%u", "SetAudioLoop fail");
}

// Frame: check-and-release.
int MEDIA_SetRmtAudioLoop(uint32_t uiSessionId, uint32_t uiLoopType)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return SessionAudioSet(uiSessionId, uiLoopType, &CAudio::SetRemoteAudioLoop,
                           "SetRmtAudioLoop uiLoopType:%u", "SetRmtAudioLoop fail");
}

// Frame: check-and-release. The records are completed in place from the session's codec table.
int MEDIA_SetAllDecParams(uint32_t uiSessionId, uint32_t uiCount,
                          tagMEDIA_CHAN_PARAMS *pstChanParams)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    CMediaSessionRef session = MediaApiSession(uiSessionId);
    if (!session) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pSession is NULL");
        return MEDIA_RET_FAIL;
    }
    if (uiCount != 0 && pstChanParams == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstChanParams is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    if (uiCount == 0 || pstChanParams[0].enMediaType != MEDIA_CHANNEL_AUDIO) {
        return MEDIA_RET_OK;
    }
    for (uint32_t i = 0; i < uiCount; ++i) {
        tagMEDIA_AUDIO_CHAN_PARAMS &rCodec = pstChanParams[i].stAudio;
        rCodec.ulSampleRate = MediaAudioRateKhz(rCodec.ulSampleRate);
        std::string strName;
        session->GetAudioCodecName_Pt_SampleRate(rCodec.enProtocolType, &rCodec.ulPayloadType,
                                                 &rCodec.ulSampleRate, strName);
        MediaCopyField(rCodec.acCodecName, strName);
    }
    if (Service()->GetAudioPtr()->SetAllDecParams(session->GetAudioHandle(), uiCount,
                                                  pstChanParams) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetAllDecParams fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: traced-only; the four entry points below do nothing.
int MEDIA_StartQFConf(void)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced-only.
int MEDIA_GetAudioHandle(void)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced-only.
int MEDIA_GetVideoHandle(void)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced-only.
int MEDIA_GetSecondVideoHandle(void)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}
