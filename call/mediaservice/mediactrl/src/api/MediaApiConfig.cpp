// The media API's configuration calls: the stored service configuration and the Android
// objects of the video service.
#include <memory>
#include <new>

#include "MediaApiFrame.h"
#include "MediaAudio.h"
#include "MediaServiceConfig.h"
#include "MediaServiceImpl.h"
#include "MediaVideo.h"
#include "Media_callfunc_video.h"
#include "nuv_media_api.h"

namespace {

/* The audio mode whose first audio port range is fixed. */
constexpr uint32_t kFixedPortAudioMode = 4;
constexpr uint16_t kFixedAudioStartPort = 10500;
constexpr uint16_t kFixedAudioEndPort = 10700;

}  // namespace

// Frame: relock, no entry trace.
int MEDIA_Config(const _MediaConfig *pstMediaConfig)
{
    MEDIA_CHECKED_FRAME_UNTRACED(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstMediaConfig == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstMediaConfig is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    std::unique_ptr<CMediaServiceConfig> pCopy(new (std::nothrow) CMediaServiceConfig);
    if (pCopy == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "new CMediaServiceConfig fail");
        return MEDIA_RET_FAIL;
    }
    if (const CMediaServiceConfig *pCurrent = pService->GetConfigPtr()) {
        MediaLocker lock(MediaApiMutex());
        *pCopy = *pCurrent;
    }
    int iResult = pCopy->SetConfig(pstMediaConfig);
    if (iResult != 0) {
        return iResult;
    }
    uint32_t uiAudioMode = 1;
    if (const CAudio *pAudio = pService->GetAudioPtr()) {
        (void)pAudio->GetAudioMode(uiAudioMode);
    }
    if (uiAudioMode == kFixedPortAudioMode) {
        pCopy->m_usAudioStartPort = kFixedAudioStartPort;
        pCopy->m_usAudioEndPort = kFixedAudioEndPort;
    }
    MediaLocker lock(MediaApiMutex());
    if (pService->MediaServiceConfig(pCopy.get()) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "MediaServiceConfig fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: bare.
int MEDIA_SetAndroidObjects(void *pJavaVM, void *pAppObject)
{
    (void)MediaLoadVideo();
    const CVideo *pVideo = GetMediaServiceGlobal()->m_pMediaService->GetVideoPtr();
    return pVideo != nullptr
               ? static_cast<int>(pVideo->SetAndroidObjectsForVideo(pJavaVM, pAppObject))
               : MEDIA_RET_FAIL;
}
