// The RTC video render: one stream (a capture or a decoder) shown in one host window through
// the video engine, with its start image, display, rotation and mirror settings.

#include <string.h>

#include "RtcMediaLog.h"
#include "RtcVideo.h"
#include "nuv_bmp_file.h"
#include "nuv_os_adapter.h"
#include "nuv_video_capture.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kRenderFrameRate = 15;
constexpr uint32_t kMirrorY = 2;
constexpr uint32_t kDisplayModeWithOrientation = 6;
constexpr uint32_t kMaxRotationCode = 3;

// Codes 1..3 give 90, 180, 270 degrees; every other code 0.
uint32_t RenderDegrees(uint32_t uiCode)
{
    return uiCode <= kMaxRotationCode ? nuvvideo::RotationDegrees(uiCode) : 0;
}

static_assert(RTCV_MAX_START_IMAGE == nuvbmp::kMaxFileBytes, "one bound for start images");

// The start-image file's bytes (release with OSAK_HostFileFree), or false with the reason
// logged. The file is the host's: read through OSAK_HostFileRead (a regular file of at most
// RTCV_MAX_START_IMAGE bytes, on a reader thread waited for at most OSAK_HOST_FILE_WAIT_MS), so
// that a pipe, a device or a mount that hangs never holds the video thread, nor the lock of the
// live video objects that it runs under, for longer.
bool ReadStartImage(const char *pcPath, OSAK_S_HostFile *pstFile)
{
    const int iRead =
        OSAK_HostFileRead(pcPath, RTCV_MAX_START_IMAGE, 0, OSAK_HOST_FILE_WAIT_MS, pstFile);
    switch (iRead) {
    case OSAK_HOST_FILE_OK:
        break;
    case OSAK_HOST_FILE_NO_FILE:
        RTCMEDIA_LOG(E_LOG_ERROR, "err>open file err");
        return false;
    case OSAK_HOST_FILE_TOO_LARGE:
        RTCMEDIA_LOG(E_LOG_ERROR, "err>start image too large:%llu > %u",
                     static_cast<unsigned long long>(pstFile->ullFileSize), RTCV_MAX_START_IMAGE);
        return false;
    default:
        RTCMEDIA_LOG(E_LOG_ERROR, "err>start image not read: %s", OSAK_HostFileResultText(iRead));
        return false;
    }
    if (pstFile->uiLength == 0) {
        return false;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "file length:%d", static_cast<int>(pstFile->uiLength));
    return true;
}

// Deletes a render that could not be set up; the handle is cleared whatever the engine says.
void DeleteNewRender(ZEV_V_HANDLE *phRender)
{
    int32_t ret = ZEV_V_Render_Delete(*phRender);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_Delete(local render):ret(%d)", ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Delete ok");
    }
    *phRender = nullptr;
}

}  // namespace

CRTCVideoRender::CRTCVideoRender()
    : m_uiRenderType(0),
      m_hRender(nullptr),
      m_hWindow(nullptr),
      m_uiDisplayMode(0),
      m_uiMirrorType(0),
      m_uiRotation(0),
      m_uiDevOrientation(0),
      m_acStartImage{},
      m_bRenderStarted(0)
{
}

CRTCVideoRender::~CRTCVideoRender() {}

int32_t CRTCVideoRender::EnableRender(void *hStream)
{
    if (m_hRender != nullptr) {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_RemoveStream:render=%x, render type=%d",
                     RtcHex(m_hRender), m_uiRenderType);
        int32_t ret = ZEV_V_Render_Stop(m_hRender);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Render_Stop: ret(%d)", ret);
        }
        ret = ZEV_V_Render_RemoveStream(m_hRender);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Render_RemoveStream: ret(%d)", ret);
        }
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Delete:render=%x, reopen render", RtcHex(m_hRender));
        ret = ZEV_V_Render_Delete(m_hRender);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>>ZEV_V_Render_Delete: ret(%d)", ret);
        }
        m_hRender = nullptr;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Create:%x", RtcHex(m_hWindow));
    int32_t ret = ZEV_V_Render_Create(&m_hRender, m_hWindow, 0);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_Create(local render):ret(%d)", ret);
        m_hRender = nullptr;
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Create(type:%d) ok, hRender:%x hWindow:%x",
                 m_uiRenderType, RtcHex(m_hRender), RtcHex(m_hWindow));
    ret = SetStartImage();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_DEBUG, "err>SetStartImage:ret(%d)", ret);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_AddStream:local render(%x), capture(%x)",
                 RtcHex(m_hRender), RtcHex(hStream));
    ret = ZEV_V_Render_AddStream(m_hRender, hStream);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_AddStream(render,capture), ret(%d)", ret);
        DeleteNewRender(&m_hRender);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_AddStream ok");
    ret = SetRenderParams();
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "err>LocalRenderSetParams:ret(%d)", ret);
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_RemoveStream:render(%x)", RtcHex(m_hRender));
        ret = ZEV_V_Render_RemoveStream(m_hRender);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_RemoveStream(localrender,capture):ret(%d)",
                         ret);
        } else {
            RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_RemoveStream ok");
        }
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Delete hLclRender:%x", RtcHex(m_hRender));
        DeleteNewRender(&m_hRender);
        return -1;
    }
    ret = ZEV_V_Render_Start(m_hRender);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_Start(render,capture):ret(%d)", ret);
        return ret;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Start ok");
    m_bRenderStarted = 1;
    return 0;
}

int32_t CRTCVideoRender::DisableRender(void *hStream)
{
    (void)hStream;
    if (m_hRender == nullptr || m_bRenderStarted == 0) {
        RTCMEDIA_LOG(E_LOG_INFO,
                     "Render is not enabled, don't need to disable.(m_hRender<%p>, "
                     "m_bRenderStarted<%d>)",
                     m_hRender, m_bRenderStarted);
        return 0;
    }
    int32_t ret = ZEV_V_Render_Stop(m_hRender);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_Stop: handle(%p) ret(%d)", m_hRender, ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Stop ok");
    }
    ret = ZEV_V_Render_RemoveStream(m_hRender);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_RemoveStream handle(%p) ret(%d)", m_hRender,
                     ret);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_RemoveStream ok");
    }
    ret = ZEV_V_Render_Delete(m_hRender);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_Delete: ret(%d)", ret);
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_Delete ok");
    m_hRender = nullptr;
    m_bRenderStarted = 0;
    return 0;
}

int32_t CRTCVideoRender::SetRenderParams()
{
    ZEV_V_RENDER_PARAMS params;
    memset(&params, 0, sizeof(params));
    params.eDisplayMode = m_uiDisplayMode;
    params.eRotateAngle = RenderDegrees(m_uiRotation);
    params.bMirror = m_uiMirrorType == kMirrorY ? 1 : 0;
    params.uiFrameRate = kRenderFrameRate;
    RTCMEDIA_LOG(E_LOG_INFO, "local mirror type:%d [0:no, 1:x mirror, 2:y mirror]", m_uiMirrorType);
    RTCMEDIA_LOG(E_LOG_INFO, "MOBILE ZEV_V_Render_SetParams uiFrameRate(%ufps)",
                 params.uiFrameRate);
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_SetParams hLclRender:%x", RtcHex(m_hRender));
    if (m_hRender == nullptr) {
        RTCMEDIA_LOG(E_LOG_DEBUG, "ZEV_V_Render_SetParams, but render is null");
        return 0;
    }
    int32_t ret = ZEV_V_Render_SetParams(m_hRender, &params);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_SetParams:ret(%d)", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_SetParams ok");
    if (m_uiDisplayMode != kDisplayModeWithOrientation) {
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO,
                 "ZEV_V_Render_SetHighExtAttribute remote RENDER_DEV_ORITATION  "
                 "DevideOrientation(%u)",
                 m_uiDevOrientation);
    ret = ZEV_V_Render_SetHighExtAttribute(m_hRender, ZEV_V_RENDER_DEV_ORITATION,
                                           &m_uiDevOrientation, sizeof(m_uiDevOrientation));
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR,
                     "err>ZEV_V_Render_SetHighExtAttribute ZEV_V_RENDER_DEV_ORITATION:ret(%d)",
                     ret);
        return ret;
    }
    return 0;
}

int32_t CRTCVideoRender::SetStartImage()
{
    if (m_hRender == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "m_hRender is null!");
        return -1;
    }
    if (m_acStartImage[0] == '\0') {
        RTCMEDIA_LOG(E_LOG_ERROR, "m_acStartImage is null!");
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "image file:%s", m_acStartImage);
    OSAK_S_HostFile stFile;
    if (!ReadStartImage(m_acStartImage, &stFile)) {
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_SetStartImage hRender:%x", RtcHex(m_hRender));
    ZEV_V_START_IMAGE image;
    memset(&image, 0, sizeof(image));
    image.uiFormat = ZEV_V_FORMAT_BMP;
    image.pucData = stFile.pucData;
    image.uiLength = stFile.uiLength;
    // The engine copies the bytes during the call.
    int32_t ret = ZEV_V_Render_SetStartImage(m_hRender, &image);
    OSAK_HostFileFree(&stFile);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Render_SetStartImage:%d", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_SetStartImage ok");
    return 0;
}

int32_t CRTCVideoRender::SetRenderInfo(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    if (pstRenderInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>SetRenderInfo failed, pstRenderInfo is null");
        return -1;
    }
    m_hWindow = pstRenderInfo->hWindow;
    m_uiDisplayMode = pstRenderInfo->ucDisplayMode;
    m_uiMirrorType = pstRenderInfo->ucMirrorType;
    m_uiRotation = pstRenderInfo->ucRotation;
    m_uiDevOrientation = pstRenderInfo->ucDevOrientation;
    RtcCopyPath(m_acStartImage, pstRenderInfo->acStartImage);
    return m_bRenderStarted != 0 ? SetRenderParams() : 0;
}

int32_t CRTCVideoRender::GetRenderInfo(tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    if (pstRenderInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>GetRenderInfo failed, pstRenderInfo is null");
        return -1;
    }
    pstRenderInfo->uiParamMask = 0xFFFFFFFFu;
    pstRenderInfo->hWindow = m_hWindow;
    pstRenderInfo->ucDisplayMode = static_cast<uint8_t>(m_uiDisplayMode);
    pstRenderInfo->ucMirrorType = static_cast<uint8_t>(m_uiMirrorType);
    pstRenderInfo->ucRotation = static_cast<uint8_t>(m_uiRotation);
    pstRenderInfo->ucDevOrientation = static_cast<uint8_t>(m_uiDevOrientation);
    RtcCopyPath(pstRenderInfo->acStartImage, m_acStartImage);
    return 0;
}

int32_t CRTCVideoRender::ShouldRenderRestart(const tagMEDIA_VIDEO_RENDER_INFO *pstRenderInfo)
{
    if (pstRenderInfo == nullptr || pstRenderInfo->hWindow == m_hWindow) {
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Need to restart render, m_hWindow change from (%d) to (%d)",
                 RtcHex(m_hWindow), RtcHex(pstRenderInfo->hWindow));
    return 1;
}

int32_t CRTCVideoRender::RTCSetVideoRenderParams(const tagRTCV_RENDER_PARAM *pstParam)
{
    if (pstParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>>CRTCVideoRender is NULL");
        return 1;
    }
    m_uiRenderType = pstParam->uiRenderType;
    m_hWindow = pstParam->hWindow;
    m_uiDisplayMode = pstParam->uiDisplayMode;
    m_uiMirrorType = pstParam->uiMirrorType;
    m_uiRotation = pstParam->uiRotation;
    return 0;
}

void *CRTCVideoRender::getWindowHandle()
{
    return m_hWindow;
}
