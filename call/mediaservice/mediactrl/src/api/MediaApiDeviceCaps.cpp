// The media API's capability and device-setting calls: the audio and video settings, the
// capability reports with the lists they allocate, the release of those lists, and the four
// calls that only trace.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MediaApiCalls.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "osak_mem.h"

namespace {

/* Longest texts of the report entries, the terminator not counted. */
constexpr size_t kDeviceNameMax = 254;
constexpr size_t kCodecNameMax = 29;

/* A text into a report field, cut to uiMax characters. */
template <size_t N>
void CopyCut(char (&acField)[N], const std::string &rText, size_t uiMax)
{
    const size_t uiLen = std::min({rText.size(), uiMax, N - 1});
    memcpy(acField, rText.data(), uiLen);
    acField[uiLen] = '\0';
}

/* A list of uiCount cleared entries from the layer's allocator; null for 0, and null after
 * "malloc fail" when the allocation fails (*pbFailed set). */
template <typename Entry>
Entry *NewEntries(uint32_t uiCount, bool *pbFailed)
{
    if (uiCount == 0) {
        return nullptr;
    }
    void *pBlock =
        OSAK_MemMallocS(static_cast<uint32_t>(uiCount * sizeof(Entry)), 0, __LINE__, __FILE__);
    if (pBlock == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "malloc fail");
        *pbFailed = true;
    }
    return static_cast<Entry *>(pBlock);
}

/* Releases a list of the layer's allocator and nulls its pointer. */
template <typename Entry>
void FreeEntries(Entry *&rpEntries)
{
    if (rpEntries != nullptr) {
        OSAK_MemFreeD(rpEntries, __LINE__, __FILE__);
        rpEntries = nullptr;
    }
}

/* The entries to write for a list: its count, within the record's 8-bit count and the list. */
template <typename List>
uint8_t ReportCount(uint32_t uiCount, const List &rList)
{
    return static_cast<uint8_t>(
        std::min<size_t>({uiCount, rList.size(), static_cast<size_t>(UINT8_MAX)}));
}

/* One audio device list into the report; false when it cannot be allocated. */
bool ReportAudioDevices(const std::vector<std::unique_ptr<CMediaAudioDeviceCaps>> &rDevices,
                        uint32_t uiCount, const char *pszKind, uint8_t &ruiNum,
                        _DeviceInfo *&rpList)
{
    ruiNum = ReportCount(uiCount, rDevices);
    MEDIAAPI_LOG(E_LOG_DEBUG, "%sNum:%d", pszKind, ruiNum);
    bool bFailed = false;
    rpList = NewEntries<_DeviceInfo>(ruiNum, &bFailed);
    for (uint32_t i = 0; rpList != nullptr && i < ruiNum; ++i) {
        rpList[i].ucCaptureIndex = static_cast<uint8_t>(i);
        CopyCut(rpList[i].strName, rDevices[i]->m_strDeviceName, kDeviceNameMax);
        MEDIAAPI_LOG(E_LOG_DEBUG, "%sIndex:%u, %sName:%s", pszKind, i, pszKind, rpList[i].strName);
    }
    return !bFailed;
}

/* The codec list into the report; false when it cannot be allocated. */
bool ReportAudioCodecs(const CMediaAudioCodecCapsList &rCodecs, _AudioCapsInfo &rInfo)
{
    rInfo.uiCodecNum = ReportCount(rCodecs.m_uiCodecNum, rCodecs.m_vecCodec);
    MEDIAAPI_LOG(E_LOG_DEBUG, "uiCodecNum:%d", rInfo.uiCodecNum);
    bool bFailed = false;
    rInfo.pstCodec = NewEntries<_AudioCodecInfo>(rInfo.uiCodecNum, &bFailed);
    for (uint32_t i = 0; rInfo.pstCodec != nullptr && i < rInfo.uiCodecNum; ++i) {
        const CMediaAudioCodecCaps &rCodec = *rCodecs.m_vecCodec[i];
        CopyCut(rInfo.pstCodec[i].acCodecName, rCodec.m_strCodecName, kCodecNameMax);
        rInfo.pstCodec[i].uiPayloadType = rCodec.m_uiPayloadType & 0xFFu;
    }
    return !bFailed;
}

/* Type 1: the codec list, then both device lists. */
void ReleaseAudioCaps(_AudioCapsInfo &rInfo)
{
    FreeEntries(rInfo.pstCodec);
    FreeEntries(rInfo.stDeviceInfo.pstInput);
    FreeEntries(rInfo.stDeviceInfo.pstOutput);
}

/* A report whose list could not be made holds no list and no count. */
void ClearAudioLists(_AudioCapsInfo &rInfo)
{
    ReleaseAudioCaps(rInfo);
    rInfo.stDeviceInfo.uiInputNum = 0;
    rInfo.stDeviceInfo.uiOutputNum = 0;
    rInfo.uiCodecNum = 0;
}

/* The texts and the level of a render conversion. */
struct RenderTexts {
    tagE_LOG_LEVEL level;
    const char *pszWindow;
    const char *pszDisplay;
    const char *pszMirror;
};
/* The settings' render lines (debug) and the preview's (info). */
constexpr RenderTexts kCapsRender = {E_LOG_DEBUG, "LocalpRender:%p", "Local uiDisplayType:%d",
                                     "Local uiMirrorType:%d"};
constexpr RenderTexts kPreviewRender = {E_LOG_INFO, "pRender:%p", "uiDisplayType:%d",
                                        "uiMirrorType:%d"};

}  // namespace

bool MediaApiTakeRender(const tagMEDIA_S_VIDEO_RENDER &rRender, CMediaVideoRender &rTarget,
                        bool bPreview)
{
    const RenderTexts &rTexts = bPreview ? kPreviewRender : kCapsRender;
    const uint32_t uiMask = rRender.uiParamMask;
    if ((uiMask & 0x8) != 0 && !MediaApiTextTerminated(rRender.acStartImage, "acStartImage")) {
        return false;
    }
    if ((uiMask & 0x1) != 0) {
        rTarget.m_hRender = rRender.pRender;
        rTarget.m_uiParamMask |= 0x1;
        MEDIAAPI_LOG(rTexts.level, rTexts.pszWindow, rRender.pRender);
    }
    if ((uiMask & 0x4) != 0) {
        rTarget.m_uiDisplayType = rRender.ucDisplayType;
        rTarget.m_uiParamMask |= 0x2;
        MEDIAAPI_LOG(rTexts.level, rTexts.pszDisplay, rRender.ucDisplayType);
    }
    if ((uiMask & 0x10) != 0) {
        rTarget.m_uiMirrorType = rRender.ucMirrorType;
        rTarget.m_uiParamMask |= 0x4;
        MEDIAAPI_LOG(rTexts.level, rTexts.pszMirror, rRender.ucMirrorType);
    }
    if (!bPreview && (uiMask & 0x20) != 0) {
        rTarget.m_uiRotateType = rRender.ucRotateType;
        rTarget.m_uiParamMask |= 0x8;
        MEDIAAPI_LOG(E_LOG_DEBUG, "Local uiRotateType:%d", rRender.ucRotateType);
    }
    if ((uiMask & 0x8) != 0) {
        rTarget.m_strStartImage = rRender.acStartImage;
        rTarget.m_uiParamMask |= 0x10;
        MEDIAAPI_LOG(rTexts.level, "LocalRenderStartImage:%s", rRender.acStartImage);
    }
    if (!bPreview && (uiMask & 0x40) != 0) {
        rTarget.m_uiOrientation = rRender.ucOrientation;
        rTarget.m_uiParamMask |= 0x20;
        MEDIAAPI_LOG(E_LOG_DEBUG, "LocalRenderDevideOrientation:%u", rRender.ucOrientation);
    }
    return true;
}

namespace {

/* The device part of MEDIA_SetVideoCaps into the request; false for a refused field. */
bool TakeVideoDevice(const tagMEDIA_S_VIDEO_DEVICE &rHost, CSetVideoCaps &rRequest)
{
    CMediaVideoDevice &rDevice = rRequest.m_Params.m_Device;
    const uint32_t uiMask = rHost.uiParamMask;
    MEDIAAPI_LOG(E_LOG_DEBUG, "pstVideoCaps->stVideoDevice.uiParamMask:0x%x", uiMask);
    if ((uiMask & 0x1) != 0) {
        rRequest.m_uiUniDeviceID = rHost.uiUniDeviceID;
        rDevice.m_uiUniDeviceID = rHost.uiUniDeviceID;
        rRequest.m_iCaptureIndex = std::max(rHost.iCaptureIdx, -1);
        MEDIAAPI_LOG(E_LOG_DEBUG, "iCaptureIdx:%d, uiUniDeviceID:%u", rRequest.m_iCaptureIndex,
                     rHost.uiUniDeviceID);
        if (rRequest.m_iCaptureIndex < 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "capture index < 0");
            return false;
        }
        if (rRequest.m_iCaptureIndex == 0) {
            MEDIAAPI_LOG(E_LOG_DEBUG, "capture index is 0,always success");
        } else {
            rDevice.m_uiCaptureId = static_cast<uint32_t>(rRequest.m_iCaptureIndex);
        }
    }
    if ((uiMask & 0x2) != 0) {
        if (!MediaApiTextTerminated(rHost.strInfileName, "strInfileName")) {
            return false;
        }
        rRequest.m_strPicFile = rHost.strInfileName;
        if (rRequest.m_strPicFile.empty()) {
            MEDIAAPI_LOG(E_LOG_ERROR, "SetVideoCaps InfileName is null");
        } else {
            MEDIAAPI_LOG(E_LOG_DEBUG, "strInfileName:%s", rHost.strInfileName);
        }
    }
    if ((uiMask & 0x40) != 0 && rHost.uiCaptureFunc != 0) {
        MEDIAAPI_LOG(E_LOG_DEBUG, "uiCaptureFunc:%u", rHost.uiCaptureFunc);
        rDevice.m_uiFlag = MMV_DEVICE_DATA;
        rDevice.m_uiCaptureId = rHost.uiCaptureFunc;
    }
    if ((uiMask & 0x4) != 0) {
        rRequest.m_uiCaptureRotation = rHost.ucCaptureRotation;
        rDevice.m_uiVideoOrient = rHost.ucCaptureRotation;
        rDevice.m_uiParamMask |= 0x20;
        MEDIAAPI_LOG(E_LOG_DEBUG, "iCaptureRotation:%d", rHost.ucCaptureRotation);
    }
    if ((uiMask & 0x10) != 0) {
        MEDIAAPI_LOG(E_LOG_DEBUG, "pstVideoCaps->stVideoDevice.stLocalRender.uiParamMask:0x%x",
                     rHost.stLocalRender.uiParamMask);
        if (!MediaApiTakeRender(rHost.stLocalRender, rRequest.m_Params.m_LocalRender, false)) {
            return false;
        }
    }
    if ((uiMask & 0x80) != 0) {
        CMediaVideoOrient &rOrient = rRequest.m_Params.m_Orient;
        rOrient.m_uiOrientType = rHost.ucOrientType;
        rOrient.m_uiPortrait = rHost.ucPortrait;
        rOrient.m_uiLandscape = rHost.ucLandscape;
        rOrient.m_uiSeascape = rHost.ucSeascape;
        MEDIAAPI_LOG(E_LOG_DEBUG, "OrientType:%u, protrait:%u, landscape:%u, seascape:%u",
                     rHost.ucOrientType, rHost.ucPortrait, rHost.ucLandscape, rHost.ucSeascape);
    }
    return true;
}

/* A port range through MEDIA_Config: the configuration's first audio range (mask 0x1) or its
 * main video range (mask 0x2). */
int ConfigPorts(uint32_t uiPart, uint16_t usStartPort, uint16_t usEndPort)
{
    _MediaConfig stConfig;
    memset(&stConfig, 0, sizeof(stConfig));
    stConfig.uiParamMask = uiPart;
    if (uiPart == 0x1) {
        stConfig.stAudioConfig.uiParamMask = 0x1;
        stConfig.stAudioConfig.usStartPort = usStartPort;
        stConfig.stAudioConfig.usEndPort = usEndPort;
    } else {
        stConfig.stVideoConfig.uiParamMask = 0x1;
        stConfig.stVideoConfig.usStartPort = usStartPort;
        stConfig.stVideoConfig.usEndPort = usEndPort;
    }
    const int iResult = MEDIA_Config(&stConfig);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_DEBUG, "MEDIA_Config LoadLocal Addr ERROR %d", iResult);
    }
    return iResult;
}

/* The device part of MEDIA_SetAudioCaps into the request; false for a refused field. */
bool TakeAudioDevice(const tagMEDIA_S_AUDIO_DEVICE &rHost, CSetAudioCaps &rRequest)
{
    const uint32_t uiMask = rHost.uiParamMask;
    MEDIAAPI_LOG(E_LOG_DEBUG, "pstAudioCaps->stAudioDevice.uiParamMask : 0x%x", uiMask);
    if ((uiMask & 0x1) != 0) {
        rRequest.m_iCaptureIndex = std::max(rHost.iCapturerIndex, -1);
        MEDIAAPI_LOG(E_LOG_DEBUG, "iCapturerIndex:%d", rRequest.m_iCaptureIndex);
        if (!MediaApiAudioIndexInRange(rRequest.m_iCaptureIndex, kMediaAudioCapture, "capture",
                                       E_LOG_DEBUG)) {
            return false;
        }
    } else if ((uiMask & 0x2) != 0) {
        if (!MediaApiTextTerminated(rHost.strInfileName, "strInfileName")) {
            return false;
        }
        rRequest.m_strInFileName = rHost.strInfileName;
        if (rRequest.m_strInFileName.empty()) {
            MEDIAAPI_LOG(E_LOG_ERROR, "infilename is null");
            return false;
        }
        MEDIAAPI_LOG(E_LOG_DEBUG, "strInfileName:%s", rHost.strInfileName);
    }
    if ((uiMask & 0x4) != 0) {
        rRequest.m_iPlaybackIndex = std::max(rHost.iPlaybackIndex, -1);
        MEDIAAPI_LOG(E_LOG_DEBUG, "iPlaybackIndex:%d", rRequest.m_iPlaybackIndex);
        if (!MediaApiAudioIndexInRange(rRequest.m_iPlaybackIndex, kMediaAudioPlayback, "playback",
                                       E_LOG_DEBUG)) {
            return false;
        }
    }
    if ((uiMask & 0x8) != 0) {
        rRequest.m_iOptionAnc = std::max(rHost.iOptionAnc, -1);
        rRequest.m_iOptionAec = std::max(rHost.iOptionAec, -1);
        rRequest.m_iOptionAgc = std::max(rHost.iOptionAgc, -1);
        rRequest.m_iOptionAlt = std::max(rHost.iOptionAlt, -1);
        MEDIAAPI_LOG(E_LOG_DEBUG, "iOptionAnc:%d, iOptionAec:%d, iOptionAgc:%d iOptionAlt:%d",
                     rRequest.m_iOptionAnc, rRequest.m_iOptionAec, rRequest.m_iOptionAgc,
                     rRequest.m_iOptionAlt);
    }
    return true;
}

/* The params part of MEDIA_SetAudioCaps into the request. */
void TakeAudioParams(const tagMEDIA_S_AUDIO_PARAMS &rHost, CSetAudioCaps &rRequest)
{
    const uint32_t uiMask = rHost.uiParamMask;
    MEDIAAPI_LOG(E_LOG_DEBUG, "pstAudioCaps->stAudioParams.uiParamMask : 0x%x", uiMask);
    if ((uiMask & 0x1) != 0) {
        rRequest.m_iInGain = rHost.iInGain;
    }
    if ((uiMask & 0x2) != 0) {
        rRequest.m_iOutGain = rHost.iOutGain;
    }
    if ((uiMask & 0x10) != 0) {
        rRequest.m_bVadFlag = rHost.bVadFlag != 0 ? 1 : 0;
        rRequest.m_bVadSet = 1;
        MEDIAAPI_LOG(E_LOG_INFO, "m_bVadFlag:%u", rRequest.m_bVadFlag);
    }
    if ((uiMask & 0x4) != 0) {
        if ((rHost.uiDvMask & 0x1) != 0) {
            rRequest.m_iDvi = std::max(rHost.iDvi, -1);
        }
        if ((rHost.uiDvMask & 0x2) != 0) {
            rRequest.m_iDvo = std::max(rHost.iDvo, -1);
        }
    }
    rRequest.m_uiDvMask = rHost.uiDvMask;
    MEDIAAPI_LOG(E_LOG_DEBUG, "iInGain:%d, iOutGain:%d, bVadFlag:%u, iDvi:%d, iDvo:%d",
                 rHost.iInGain, rHost.iOutGain, rHost.bVadFlag, rHost.iDvi, rHost.iDvo);
}

}  // namespace

bool MediaApiAudioIndexInRange(int32_t iIndex, uint32_t uiType, const char *pszKind,
                               tagE_LOG_LEVEL enLevel)
{
    if (iIndex < 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s index < 0", pszKind);
        return false;
    }
    if (iIndex == 0) {
        MEDIAAPI_LOG(enLevel, "%s index is 0,always success", pszKind);
        return true;
    }
    unsigned int uiCount = 0;
    (void)MediaApiService()->GetAudioDeviceNum(uiType, uiCount);
    if (static_cast<uint32_t>(iIndex) >= uiCount) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s index(%d) >= %s num(%u)", pszKind, iIndex, pszKind, uiCount);
        return false;
    }
    return true;
}

// Frame: relock.
int MEDIA_SetVideoCaps(const _VideoCaps *pstVideoCaps)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstVideoCaps == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstVideoCaps is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CSetVideoCaps request;
    request.m_uiSessionId = pstVideoCaps->uiSessionId;
    MEDIAAPI_LOG(E_LOG_INFO, "iSsd:%u pstVideoCaps->uiParamMask:0x%x", pstVideoCaps->uiSessionId,
                 pstVideoCaps->uiParamMask);
    if ((pstVideoCaps->uiParamMask & 0x1) != 0) {
        if (!TakeVideoDevice(pstVideoCaps->stVideoDevice, request)) {
            return MEDIA_RET_NULL_PARAM;
        }
    } else if ((pstVideoCaps->uiParamMask & 0x2) != 0) {
        const tagMEDIA_S_VIDEO_TRANS &rTrans = pstVideoCaps->stVideoTrans;
        MEDIAAPI_LOG(E_LOG_DEBUG, "pstVideoCaps->stVideoTrans.uiParamMask:0x%x",
                     rTrans.uiParamMask);
        if ((rTrans.uiParamMask & 0x1) != 0) {
            const int iResult = ConfigPorts(0x2, rTrans.usStartPort, rTrans.usEndPort);
            if (iResult != 0) {
                return iResult;
            }
        }
    }
    MediaLocker lock(MediaApiMutex());
    return MediaApiResult(MediaApiService()->SetVideoCaps(&request), "SetVideoCaps fail");
}

// Frame: relock.
int MEDIA_SetAudioCaps(const _AudioCaps *pstAudioCaps)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstAudioCaps == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CSetAudioCaps request;
    request.m_uiSessionId = pstAudioCaps->uiSessionId;
    const uint32_t uiMask = pstAudioCaps->uiParamMask;
    MEDIAAPI_LOG(E_LOG_INFO, "iSsd:%u", pstAudioCaps->uiSessionId);
    MEDIAAPI_LOG(E_LOG_DEBUG, "pstAudioCaps->uiParamMask : 0x%x", uiMask);
    if ((uiMask & 0x1) != 0 && !TakeAudioDevice(pstAudioCaps->stAudioDevice, request)) {
        return MEDIA_RET_NULL_PARAM;
    }
    if ((uiMask & 0x2) != 0) {
        TakeAudioParams(pstAudioCaps->stAudioParams, request);
    }
    if ((uiMask & 0x3) != 0 && pstAudioCaps->usStartPort != 0 && pstAudioCaps->usEndPort != 0) {
        const int iResult = ConfigPorts(0x1, pstAudioCaps->usStartPort, pstAudioCaps->usEndPort);
        if (iResult != 0) {
            return iResult;
        }
    }
    if ((uiMask & 0x4) != 0) {
        (void)MEDIA_SetAudioRoute(pstAudioCaps->ucAudioRoute);
    }
    MediaLocker lock(MediaApiMutex());
    return MediaApiResult(MediaApiService()->SetAudioCaps(&request), "SetAudioCaps fail");
}

// Frame: relock.
int MEDIA_GetAudioCaps(_AudioCapsInfo *pstAudioCapsInfo)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstAudioCapsInfo == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstAudioCapsInfo is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CGetAudioCaps request;
    request.m_uiSessionId = pstAudioCapsInfo->uiSessionId;
    MEDIAAPI_LOG(E_LOG_INFO, " pstAudioCapsInfo: %p Ssd:%u", static_cast<void *>(pstAudioCapsInfo),
                 pstAudioCapsInfo->uiSessionId);
    {
        MediaLocker lock(MediaApiMutex());
        if (MediaApiService()->GetAudioCaps(&request) != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "GetAudioCaps fail");
            return MEDIA_RET_FAIL;
        }
    }
    _AudioCapsInfo &rInfo = *pstAudioCapsInfo;
    CopyCut(rInfo.acVersion, request.m_strVersion, sizeof(rInfo.acVersion) - 1);
    const CMediaAudioDeviceCapsList &rDevices = request.m_DeviceCapsList;
    _AudioDeviceInfo &rDeviceInfo = rInfo.stDeviceInfo;
    rDeviceInfo.pstInput = nullptr;
    rDeviceInfo.pstOutput = nullptr;
    rInfo.pstCodec = nullptr;
    if (!ReportAudioDevices(rDevices.m_vecInput, rDevices.m_uiInputNum, "Input",
                            rDeviceInfo.uiInputNum, rDeviceInfo.pstInput) ||
        !ReportAudioDevices(rDevices.m_vecOutput, rDevices.m_uiOutputNum, "Output",
                            rDeviceInfo.uiOutputNum, rDeviceInfo.pstOutput) ||
        !ReportAudioCodecs(request.m_CodecCapsList, rInfo)) {
        ClearAudioLists(rInfo);
        MEDIAAPI_LOG(E_LOG_ERROR, "GetAudioCaps fail");
        return MEDIA_RET_FAIL;
    }
    rInfo.uiInGain = request.m_uiInGain;
    rInfo.uiOutGain = request.m_uiOutGain;
    rInfo.uiMinVolume = 0;
    rInfo.uiMaxVolume = 100;
    rInfo.iMinPitch = -10;
    rInfo.iMaxPitch = 10;
    MEDIAAPI_LOG(E_LOG_DEBUG,
                 "uiInGain:%u, uiOutGain:%u, uiMinVolume:%d, uiMaxVolume:%d, iMinPitch:%d, "
                 "iMaxPitch:%d",
                 rInfo.uiInGain, rInfo.uiOutGain, rInfo.uiMinVolume, rInfo.uiMaxVolume,
                 rInfo.iMinPitch, rInfo.iMaxPitch);
    return MEDIA_RET_OK;
}

// Frame: relock.
int MEDIA_GetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstVideoCapsInfo == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstVideoCapsInfo is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    CGetVideoCaps request;
    const uint32_t uiSessionId = pstVideoCapsInfo->uiSessionId;
    request.m_uiSessionId = uiSessionId;
    MEDIAAPI_LOG(E_LOG_INFO, "pstVideoCapsInfo: %p Ssd:%u", static_cast<void *>(pstVideoCapsInfo),
                 uiSessionId);
    {
        MediaLocker lock(MediaApiMutex());
        if (MediaApiService()->GetVideoCaps(&request) != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "GetVideoCaps fail");
            return MEDIA_RET_FAIL;
        }
    }
    _VideoDeviceInfo &rDeviceInfo = pstVideoCapsInfo->stDeviceInfo;
    const CMediaVideoDeviceCapsList &rCameras = request.m_DeviceCapsList;
    rDeviceInfo.ucCaptureNum = ReportCount(rCameras.m_uiCaptureNum, rCameras.m_vecCapture);
    MEDIAAPI_LOG(E_LOG_DEBUG, "CaptureNum:%d", rDeviceInfo.ucCaptureNum);
    bool bFailed = false;
    rDeviceInfo.pstCapture = NewEntries<_DeviceInfo>(rDeviceInfo.ucCaptureNum, &bFailed);
    if (bFailed) {
        rDeviceInfo.ucCaptureNum = 0;
        MEDIAAPI_LOG(E_LOG_ERROR, "GetVideoCaps fail");
        return MEDIA_RET_FAIL;
    }
    if (rDeviceInfo.pstCapture != nullptr) {
        MEDIAAPI_LOG(E_LOG_DEBUG, "pstVideoCapsInfo->stDeviceInfo.pstCapture: %p",
                     static_cast<void *>(rDeviceInfo.pstCapture));
    }
    for (uint32_t i = 0; i < rDeviceInfo.ucCaptureNum; ++i) {
        _DeviceInfo &rEntry = rDeviceInfo.pstCapture[i];
        const CMediaVideoCaptureCaps &rCamera = *rCameras.m_vecCapture[i];
        rEntry.ucCaptureIndex = static_cast<uint8_t>(i);
        rEntry.uiOrientation = rCamera.m_uiOrientation;
        CopyCut(rEntry.strName, rCamera.m_strDeviceName, kDeviceNameMax);
        rEntry.uiDeviceID = rCamera.m_uiDeviceId;
        MEDIAAPI_LOG(E_LOG_DEBUG, "CaptureIndex:%u, Orientation:%u, strName:%s, DeviceID:%u", i,
                     rEntry.uiOrientation, rEntry.strName, rEntry.uiDeviceID);
    }
    if (uiSessionId != 0) {
        tagVideoResolutionTbl &rTable = pstVideoCapsInfo->stResolution;
        {
            MediaLocker lock(MediaApiMutex());
            (void)MediaApiService()->MediaServiceGetVideoResolutionTable(uiSessionId, &rTable);
        }
        const uint32_t uiRows = std::min<uint32_t>(rTable.usNum, STRATEGY_MAX_ROW_NUM);
        for (uint32_t i = 0; i < uiRows; ++i) {
            const tagVideoResolutionRow &rRow = rTable.astRow[i];
            MEDIAAPI_LOG(E_LOG_INFO, "i:%u, w(%u)*h(%u),minF(%u),maxF(%u), minBW(%u), maxBW(%u)", i,
                         rRow.usWidth, rRow.usHeight, rRow.ucMinFrameRate, rRow.ucMaxFrameRate,
                         rRow.usMinBandwidth, rRow.usMaxBandwidth);
        }
    }
    return MEDIA_RET_OK;
}

// Frame: traced.
int MEDIA_ReleaseMem(void *pFreeMem, uint32_t eFreeType)
{
    MEDIA_TRACED_FRAME();
    MEDIAAPI_LOG(E_LOG_INFO, "NUV_ReleaseMem freeMem: %p, freeType: %x", pFreeMem, eFreeType);
    if (pFreeMem == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pFreeMem is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    switch (eFreeType) {
    case ENUM_FREE_AUDIO_CAPS:
        MEDIAAPI_LOG(E_LOG_INFO, "NUV_ReleaseMem ENUM_FREE_AUDIO_CAPS");
        ReleaseAudioCaps(*static_cast<_AudioCapsInfo *>(pFreeMem));
        return MEDIA_RET_OK;
    case ENUM_FREE_VIDEO_CAPS:
        MEDIAAPI_LOG(E_LOG_INFO, "NUV_ReleaseMem ENUM_FREE_VIDEO_CAPS");
        FreeEntries(static_cast<_VideoCapsInfo *>(pFreeMem)->stDeviceInfo.pstCapture);
        return MEDIA_RET_OK;
    case ENUM_FREE_DATA_CAPS: {
        MEDIAAPI_LOG(E_LOG_INFO, "NUV_ReleaseMem ENUM_FREE_DATA_CAPS");
        void *&rpCodec = static_cast<_DataCapsInfo *>(pFreeMem)->pstVideoCodec;
        if (rpCodec != nullptr) {
            MEDIAAPI_LOG(E_LOG_INFO, "pstVideoCodec: %p", rpCodec);
            FreeEntries(rpCodec);
            MEDIAAPI_LOG(E_LOG_INFO, "free secondvideo codec success");
        }
        return MEDIA_RET_OK;
    }
    case ENUM_FREE_CAPTURE_INFO: {
        MEDIAAPI_LOG(E_LOG_INFO, "NUV_ReleaseMem ENUM_FREE_CAPTURE_INFO");
        _CaptureCapsInfo &rInfo = *static_cast<_CaptureCapsInfo *>(pFreeMem);
        for (uint32_t i = 0; rInfo.pstEntry != nullptr && i < rInfo.uiNum; ++i) {
            FreeEntries(rInfo.pstEntry[i].pData);
        }
        FreeEntries(rInfo.pstEntry);
        return MEDIA_RET_OK;
    }
    default:
        MEDIAAPI_LOG(E_LOG_ERROR, "eFreeType is invalid!");
        return MEDIA_RET_NULL_PARAM;
    }
}

// Frame: traced. The record is not read.
int MEDIA_SetSecondVideoCaps(void *)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced. The record is not read.
int MEDIA_GetSecondVideoCaps(void *)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced. The record is not read.
int MEDIA_GetCaptureCaps(void *)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}

// Frame: traced. The record is not read.
int MEDIA_SetEncoderMaxCap(void *)
{
    MEDIA_TRACED_FRAME();
    return MEDIA_RET_OK;
}
