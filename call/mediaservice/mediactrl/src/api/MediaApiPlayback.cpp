// The media API's preview, file playback, DTMF and recording calls. MEDIA_PlayFile and
// MEDIA_EndPlayFile keep the play-file list, which tells the end of each file the host started
// which callback it goes to.
#include <algorithm>

#include "MediaApiCalls.h"
#include "MediaCallBack.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"

namespace {

/* The play mode whose codec name must leave room for its terminator. */
constexpr uint32_t kExtendedPlayMode = 1;
/* The handle that is stopped even when no MEDIA_PlayFile gave it. */
constexpr int32_t kUnlistedStopHandle = 5;

/* The capture index of a video preview against the number of cameras. */
bool VideoIndexInRange(int32_t iIndex)
{
    if (iIndex < 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "capture index < 0");
        return false;
    }
    if (iIndex == 0) {
        MEDIAAPI_LOG(E_LOG_INFO, "capture index is 0,always success");
        return true;
    }
    unsigned int uiCount = 0;
    (void)MediaApiService()->GetVideoDeviceNum(uiCount);
    if (static_cast<uint32_t>(iIndex) >= uiCount) {
        MEDIAAPI_LOG(E_LOG_ERROR, "capture index(%d) >= capture num(%u)", iIndex, uiCount);
        return false;
    }
    return true;
}

/* The devices and codec of an audio preview into the request; false for a refused field. */
bool TakeAudioPreview(const tagMEDIA_S_AUDIO_PREVIEW &rHost, CStartAudioPreview &rRequest)
{
    const tagMEDIA_S_AUDIO_DEVICE &rDevice = rHost.stDevice;
    MEDIAAPI_LOG(E_LOG_INFO, "pstAudioPreview->stDevice.uiParamMask : 0x%x", rDevice.uiParamMask);
    if ((rDevice.uiParamMask & 0x1) != 0) {
        const int32_t iIndex = std::max(rDevice.iCapturerIndex, -1);
        rRequest.m_Device.m_usCaptureIndex = static_cast<uint16_t>(iIndex);
        MEDIAAPI_LOG(E_LOG_INFO, "iCapturerIndex:%d", iIndex);
        if (!MediaApiAudioIndexInRange(iIndex, kMediaAudioCapture, "capture", E_LOG_INFO)) {
            return false;
        }
    }
    if ((rDevice.uiParamMask & 0x4) != 0) {
        // Stored in 16 bits: -1 is 0xFFFF, which no device count reaches.
        rRequest.m_Device.m_usPlaybackIndex = static_cast<uint16_t>(rDevice.iPlaybackIndex);
        MEDIAAPI_LOG(E_LOG_INFO, "iPlaybackIndex:%d", rDevice.iPlaybackIndex);
        if (!MediaApiAudioIndexInRange(rRequest.m_Device.m_usPlaybackIndex, kMediaAudioPlayback,
                                       "playback", E_LOG_INFO)) {
            return false;
        }
    }
    if ((rDevice.uiParamMask & 0x8) != 0) {
        rRequest.m_Device.m_Option.m_iOptionAnc = rDevice.iOptionAnc;
        rRequest.m_Device.m_Option.m_iOptionAec = rDevice.iOptionAec;
        MEDIAAPI_LOG(E_LOG_INFO, "iOptionAnc:%u, iOptionAec:%u", rDevice.iOptionAnc,
                     rDevice.iOptionAec);
    }
    if (!MediaApiTextTerminated(rHost.acCodecName, "acCodecName")) {
        return false;
    }
    rRequest.m_Codec.m_strCodecName = rHost.acCodecName;
    rRequest.m_Codec.m_uiPt = rHost.uiPayloadType;
    CMediaAudioVolume &rVolume = rRequest.m_Volume;
    if ((rHost.uiCodecMask & 0x1) != 0) {
        rVolume.m_usInGain = static_cast<uint16_t>(rHost.uiInGain);
    }
    if ((rHost.uiCodecMask & 0x2) != 0) {
        rVolume.m_usOutGain = static_cast<uint16_t>(rHost.uiOutGain);
    }
    if ((rHost.uiCodecMask & 0x4) != 0) {
        rVolume.m_MuteOption.m_uiDvi = rHost.uiDvi;
        rVolume.m_MuteOption.m_uiDvo = rHost.uiDvo;
    }
    rVolume.m_uiMuteOption = rVolume.m_MuteOption.GetOption();
    MEDIAAPI_LOG(E_LOG_INFO, "Codec InGain: %u, OutGain: %u, Dvi: %u, Dvo: %u", rHost.uiInGain,
                 rHost.uiOutGain, rHost.uiDvi, rHost.uiDvo);
    return true;
}

/* The camera, picture and window of a video preview into the request; false for a refused
 * field. */
bool TakeVideoPreview(const tagMEDIA_S_VIDEO_PREVIEW &rHost, CStartVideoPreview &rRequest)
{
    CMediaVideoDevice &rDevice = rRequest.m_Params.m_Device;
    const uint32_t uiMask = rHost.uiParamMask;
    MEDIAAPI_LOG(E_LOG_INFO, "pstVideoPreview->uiParamMask:0x%x", uiMask);
    if ((uiMask & 0x1) != 0) {
        rRequest.m_iCaptureIndex = std::max(rHost.iCaptureIdx, -1);
        MEDIAAPI_LOG(E_LOG_INFO, "iCaptureIdx:%d", rRequest.m_iCaptureIndex);
        if (!VideoIndexInRange(rRequest.m_iCaptureIndex)) {
            return false;
        }
        if (rRequest.m_iCaptureIndex > 0) {
            rDevice.m_uiCaptureId = static_cast<uint32_t>(rRequest.m_iCaptureIndex);
        }
    }
    if ((uiMask & 0x2) != 0) {
        if (!MediaApiTextTerminated(rHost.acInFileName, "acInFileName")) {
            return false;
        }
        rRequest.m_strPicFile = rHost.acInFileName;
        if (rRequest.m_strPicFile.empty()) {
            MEDIAAPI_LOG(E_LOG_ERROR, "InfileName is null");
        } else {
            MEDIAAPI_LOG(E_LOG_INFO, "strInfileName:%s", rHost.acInFileName);
        }
    }
    if ((uiMask & 0x8) != 0 && rHost.uiCaptureFunc != 0) {
        MEDIAAPI_LOG(E_LOG_INFO, "uiCaptureFunc:%u", rHost.uiCaptureFunc);
        rDevice.m_uiFlag = MMV_DEVICE_DATA;
        rDevice.m_uiCaptureId = rHost.uiCaptureFunc;
    }
    if ((uiMask & 0x4) != 0) {
        rRequest.m_uiRotation = rHost.ucCaptureRotation;
        MEDIAAPI_LOG(E_LOG_INFO, "iCaptureRotation:%d", rHost.ucCaptureRotation);
    }
    if ((uiMask & 0x10) != 0) {
        MEDIAAPI_LOG(E_LOG_INFO, "pstVideoPreview->stRender.uiParamMask:0x%x",
                     rHost.stRender.uiParamMask);
        if (!MediaApiTakeRender(rHost.stRender, rRequest.m_Params.m_LocalRender, true)) {
            return false;
        }
    }
    const tagMEDIA_S_VIDEO_RENDER &rRender = rHost.stRender;
    MEDIAAPI_LOG(E_LOG_INFO,
                 "StartVideoPreview capturerIndex: %u, pRender: %p, top: %d, left: %d, width: %d, "
                 "height: %d",
                 rDevice.m_uiCaptureId, rRender.pRender, rRender.usTop, rRender.usLeft,
                 rRender.usWidth, rRender.usHeight);
    return true;
}

}  // namespace

// Frame: relock.
int MEDIA_AudioPreview(tagMEDIA_S_AUDIO_PREVIEW *pstAudioPreview)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstAudioPreview == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstAudioPreview is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CStartAudioPreview request;
    if (!TakeAudioPreview(*pstAudioPreview, request)) {
        return MEDIA_RET_NULL_PARAM;
    }
    // The preview closes its channel again when it cannot start it: not where a close cannot
    // be waited for.
    if (MediaApiRefusedInCallback("MEDIA_AudioPreview")) {
        return MEDIA_RET_FAIL;
    }
    // A deletion made in the host callback still holds the pair until it is done.
    CMediaService::WaitDeferredHangUps();
    MediaLocker lock(MediaApiMutex());
    if (MediaApiService()->StartAudioPreview(&request) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "StartAudioPreview fail");
        return MEDIA_RET_FAIL;
    }
    pstAudioPreview->uiPreviewId = request.m_uiPreviewId;
    return MEDIA_RET_OK;
}

// Frame: checked.
int MEDIA_EndAudioPreview(uint32_t uiPreviewId)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    CStopAudioPreview request;
    request.m_uiPreviewId = uiPreviewId;
    MEDIAAPI_LOG(E_LOG_INFO, "SsD: %u", uiPreviewId);
    if (MediaApiRefusedInCallback("MEDIA_EndAudioPreview")) {
        return MEDIA_RET_FAIL;
    }
    return MediaApiResult(MediaApiService()->StopAudioPreview(&request), "StopAudioPreview fail");
}

// Frame: relock. The service runs no video preview: 1 once the record is taken.
int MEDIA_VideoPreview(tagMEDIA_S_VIDEO_PREVIEW *pstVideoPreview)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstVideoPreview == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstVideoPreview is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CStartVideoPreview request;
    if (!TakeVideoPreview(*pstVideoPreview, request)) {
        return MEDIA_RET_NULL_PARAM;
    }
    MediaLocker lock(MediaApiMutex());
    const int iResult = MediaApiService()->StartVideoPreview(&request);
    pstVideoPreview->uiPreviewId = request.m_uiPreviewId;
    return MediaApiResult(iResult, "StartVideoPreview fail");
}

// Frame: checked. The service stops nothing: 1 once started.
int MEDIA_EndVideoPreview(uint32_t uiPreviewId)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    CStopVideoPreview request;
    request.m_uiPreviewId = uiPreviewId;
    MEDIAAPI_LOG(E_LOG_INFO, "StopVideoPreview ssD: %u", uiPreviewId);
    return MediaApiResult(MediaApiService()->StopVideoPreview(&request), "StopVideoPreview fail");
}

// Frame: checked.
int MEDIA_PlayFile(tagMEDIA_S_PLAY_FILE *pstPlayFile)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstPlayFile == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstPlayFile is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CStartPlayFile request;
    CMediaPlayFileParams &rParams = request.m_Params;
    if (pstPlayFile->playmode == kExtendedPlayMode) {
        rParams.m_uiFileType = 1;
        if (memchr(pstPlayFile->codecName, '\0', sizeof(pstPlayFile->codecName)) == nullptr) {
            return MEDIA_RET_NULL_PARAM;
        }
    }
    if (!MediaApiTextTerminated(pstPlayFile->fileName, "fileName") ||
        !MediaApiTextTerminated(pstPlayFile->codecName, "codecName")) {
        return MEDIA_RET_NULL_PARAM;
    }
    rParams.m_uiReserved1 = pstPlayFile->tcFileValue;
    rParams.m_strFileName = pstPlayFile->fileName;
    rParams.m_iLoop = static_cast<int32_t>(pstPlayFile->loops);
    rParams.m_uiFormat = static_cast<uint32_t>(pstPlayFile->iFileFormat);
    rParams.m_uiPlayMode = static_cast<uint32_t>(pstPlayFile->iMediaType);
    rParams.m_fVolume = pstPlayFile->fVolumeScale;
    rParams.m_strCodecName = pstPlayFile->codecName;
    rParams.m_uiPlayParam = static_cast<uint32_t>(pstPlayFile->clockRate);
    rParams.m_uiReserved2 = static_cast<uint32_t>(pstPlayFile->iForceLocalPlay);
    int iResult = MEDIA_RET_OK;
    if (MediaApiService()->StartPlayFile(&request) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "StartPlayFile fail");
        iResult = MEDIA_RET_FAIL;
    } else {
        pstPlayFile->handle = rParams.m_uiPlayHandle;
        MediaPlayFileListAdd(static_cast<int32_t>(rParams.m_uiPlayHandle), pstPlayFile->bOpenMedia);
    }
    MEDIAAPI_LOG(E_LOG_INFO,
                 "StartPlayFile playmode %x, handle: %x, tcFileValue %d, fileName: %s, loops: %u, "
                 "iFileFormat: %d, fVolumeScale: %f, codecName %s, clockRate %d, "
                 "iForceLocalPlay:%d, iMediaType:%d, bOpenMedia:%u",
                 pstPlayFile->playmode, pstPlayFile->handle, pstPlayFile->tcFileValue,
                 pstPlayFile->fileName, pstPlayFile->loops, pstPlayFile->iFileFormat,
                 static_cast<double>(pstPlayFile->fVolumeScale), pstPlayFile->codecName,
                 pstPlayFile->clockRate, pstPlayFile->iForceLocalPlay, pstPlayFile->iMediaType,
                 pstPlayFile->bOpenMedia);
    return iResult;
}

// Frame: checked. A listed entry goes whatever the service answers.
int MEDIA_EndPlayFile(int32_t iHandle, uint32_t uiPlayMode)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    CStopPlayFile request;
    if (uiPlayMode == kExtendedPlayMode) {
        request.m_Params.m_uiFileType = 1;
    }
    const bool bListed = MediaPlayFileListHas(iHandle);
    if (!bListed && iHandle != kUnlistedStopHandle) {
        MEDIAAPI_LOG(E_LOG_INFO, "StopPlayFile handle error: %d", iHandle);
        return MEDIA_RET_NULL_PARAM;
    }
    request.m_Params.m_uiPlayHandle = static_cast<uint32_t>(iHandle);
    MEDIAAPI_LOG(E_LOG_INFO, "StopPlayFile playmode %x, handle: %x", uiPlayMode, iHandle);
    const int iResult =
        MediaApiResult(MediaApiService()->StopPlayFile(&request), "StopPlayFile fail");
    if (bListed) {
        (void)MediaPlayFileListRemove(iHandle);
    }
    return iResult;
}

// Frame: checked.
int MEDIA_Redial(const tagMEDIA_S_REDIAL *pstReDial)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstReDial == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstReDial is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CReDial request;
    request.m_uiSessionId = pstReDial->uiSessionId;
    request.m_uiDigit = pstReDial->uiDigit;
    request.m_iMode = pstReDial->iMode;
    MEDIAAPI_LOG(E_LOG_INFO, "Redial ssd: %u, mode: %d", pstReDial->uiSessionId, pstReDial->iMode);
    return MediaApiResult(MediaApiService()->ReDial(&request), "ReDial fail");
}

// Frame: checked.
int MEDIA_PlayFileConf(const tagMEDIA_S_PLAY_FILE *pstPlayFile)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstPlayFile == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstPlayFile is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    if (!MediaApiTextTerminated(pstPlayFile->fileName, "fileName")) {
        return MEDIA_RET_NULL_PARAM;
    }
    return MediaApiAudioCall(kMediaAudioNull, "PlayFileConf fail", [&](CAudio &rAudio) {
        CMediaPlayFileParams params;
        params.m_strFileName = pstPlayFile->fileName;
        params.m_iLoop = static_cast<int32_t>(pstPlayFile->loops + 1);
        params.m_uiFormat = static_cast<uint32_t>(pstPlayFile->iFileFormat);
        params.m_fVolume = pstPlayFile->fVolumeScale;
        MEDIAAPI_LOG(E_LOG_INFO, "PlayFileConf fileName: %s, iLoops: %d, format: %d, volume: %f",
                     pstPlayFile->fileName, params.m_iLoop, pstPlayFile->iFileFormat,
                     static_cast<double>(pstPlayFile->fVolumeScale));
        return rAudio.PlayFileConf(params);
    });
}

// Frame: checked.
int MEDIA_PausePlayFileConf(int32_t iValue)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return MediaApiAudioCall(kMediaAudioNull, "PauseFileConf fail", [&](CAudio &rAudio) {
        MEDIAAPI_LOG(E_LOG_INFO, "PauseFileConf %d", iValue);
        return rAudio.PauseFileConf(static_cast<uint32_t>(iValue));
    });
}

// Frame: checked.
int MEDIA_StopPlayFileConf(void)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return MediaApiAudioCall(kMediaAudioNull, "StopPlayFileConf fail",
                             [](CAudio &rAudio) { return rAudio.StopPlayFileConf(); });
}

// Frame: checked.
int MEDIA_StartRecord(const tagMEDIA_S_RECORD *pstRecord)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstRecord == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstRecord is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    if (!MediaApiTextTerminated(pstRecord->acFileName, "acFileName") ||
        !MediaApiTextTerminated(pstRecord->acCodecName, "acCodecName")) {
        return MEDIA_RET_NULL_PARAM;
    }
    CStartRecord request;
    request.m_uiSessionId = pstRecord->uiSessionId;
    request.m_usRecordType = pstRecord->ucRecordType;
    request.m_usCaptureIndex = pstRecord->ucCaptureIndex;
    request.m_strFileName = pstRecord->acFileName;
    if (pstRecord->acCodecName[0] != '\0') {
        request.m_strCodecName = pstRecord->acCodecName;
    }
    request.m_uiSampleFreq = pstRecord->uiSampleFreq;
    request.m_uiBitRate = pstRecord->uiBitRate;
    if (pstRecord->usFileSize != 0) {
        request.m_usFileSize = pstRecord->usFileSize;
    }
    MEDIAAPI_LOG(E_LOG_INFO,
                 "StartRecord ssD: %u, type: %d, captureIndex: %d, fileName %s,                    "
                 "codecName: %s, sampleFreq: %u, fileSize: %d",
                 pstRecord->uiSessionId, pstRecord->ucRecordType, pstRecord->ucCaptureIndex,
                 pstRecord->acFileName, pstRecord->acCodecName, pstRecord->uiSampleFreq,
                 request.m_usFileSize);
    return MediaApiResult(MediaApiService()->StartRecord(&request), "StartRecord fail");
}

// Frame: checked.
int MEDIA_StopRecord(const tagMEDIA_S_RECORD *pstRecord)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstRecord == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstRecord is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    CStopRecord request;
    request.m_uiSessionId = pstRecord->uiSessionId;
    request.m_usRecordType = pstRecord->ucRecordType;
    request.m_usCaptureIndex = pstRecord->ucCaptureIndex;
    MEDIAAPI_LOG(E_LOG_INFO, "StopRecord ssD: %u, type: %d, captureIndex: %d",
                 pstRecord->uiSessionId, pstRecord->ucRecordType, pstRecord->ucCaptureIndex);
    return MediaApiResult(MediaApiService()->StopRecord(&request), "StopRecord fail");
}
