#ifndef MEDIA_API_CALLS_H_
#define MEDIA_API_CALLS_H_

/* The shared steps of the API's forwarding calls: the service, its controllers with the line a
 * missing one writes, and the mapping of a non-zero answer to 1 with the call's failure line. */

#include <string.h>

#include "MediaApiFrame.h"
#include "MediaAudio.h"
#include "MediaServiceImpl.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"
#include "nuv_media_api.h"

/* The checked frame (MediaApiFrame.h) that returns MEDIA_RET_NOT_INIT when the layer is not
 * started; with or without the entry trace. */
#define MEDIA_API_CHECKED(text)    \
    MEDIA_CHECKED_FRAME(text);     \
    if (!MEDIA_FRAME_STARTED()) {  \
        return MEDIA_RET_NOT_INIT; \
    }                              \
    static_assert(true, "")
#define MEDIA_API_CHECKED_UNTRACED(text) \
    MEDIA_CHECKED_FRAME_UNTRACED(text);  \
    if (!MEDIA_FRAME_STARTED()) {        \
        return MEDIA_RET_NOT_INIT;       \
    }                                    \
    static_assert(true, "")

/* A null pointer argument: its error line, then MEDIA_RET_NULL_PARAM. */
#define MEDIA_API_RETURN_IF_NULL(ptr, text)  \
    do {                                     \
        if ((ptr) == nullptr) {              \
            MEDIAAPI_LOG(E_LOG_ERROR, text); \
            return MEDIA_RET_NULL_PARAM;     \
        }                                    \
    } while (0)

/* What a call answers when the service has no controller to give. */
struct MediaApiMissing {
    const char *pszText;
    int iResult;
};
constexpr MediaApiMissing kMediaAudioNull{"pAudio is NULL", MEDIA_RET_FAIL};
constexpr MediaApiMissing kMediaAudioNullArg{"pAudio is null", MEDIA_RET_NULL_PARAM};
constexpr MediaApiMissing kMediaVideoNull{"pVideo is NULL", MEDIA_RET_FAIL};

inline CMediaService *MediaApiService()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* The audio controller; null after the missing line. */
inline CAudio *MediaApiAudio(const MediaApiMissing &rMissing = kMediaAudioNull)
{
    CAudio *pAudio = MediaApiService()->GetAudioPtr();
    if (pAudio == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s", rMissing.pszText);
    }
    return pAudio;
}

/* The main video controller; null after the missing line. */
inline CVideo *MediaApiVideo()
{
    CVideo *pVideo = MediaApiService()->GetVideoPtr();
    if (pVideo == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s", kMediaVideoNull.pszText);
    }
    return pVideo;
}

/* 0 for a zero answer; else 1 after the failure line. */
inline int MediaApiResult(int iResult, const char *pszFail)
{
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s", pszFail);
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

/* One operation on the audio controller: the missing answer without one, else the mapped
 * answer of rOperation(CAudio &). */
template <typename Operation>
int MediaApiAudioCall(const MediaApiMissing &rMissing, const char *pszFail, Operation rOperation)
{
    CAudio *pAudio = MediaApiAudio(rMissing);
    if (pAudio == nullptr) {
        return rMissing.iResult;
    }
    return MediaApiResult(rOperation(*pAudio), pszFail);
}

/* A host text field holds its terminator; else false after "<name> has no terminator": the
 * text is not read past its field. */
template <size_t N>
bool MediaApiTextTerminated(const char (&acField)[N], const char *pszName)
{
    if (memchr(acField, '\0', N) != nullptr) {
        return true;
    }
    MEDIAAPI_LOG(E_LOG_ERROR, "%s has no terminator", pszName);
    return false;
}

/* An audio device index of the type (kMediaAudioCapture, kMediaAudioPlayback; pszKind
 * "capture" or "playback") against the service's device count: false after its error line for
 * a negative index or one at or above the count; 0 always passes, logged at enLevel. */
bool MediaApiAudioIndexInRange(int32_t iIndex, uint32_t uiType, const char *pszKind,
                               tagE_LOG_LEVEL enLevel);

/* The fields of a host window that its mask names into a render, each with its bit of the
 * render's mask. The preview reads the window, display and mirror types and the start image
 * (info lines); the settings also the rotation and the orientation (debug lines). False for a
 * start image without its terminator. */
bool MediaApiTakeRender(const tagMEDIA_S_VIDEO_RENDER &rRender, CMediaVideoRender &rTarget,
                        bool bPreview);

#endif
