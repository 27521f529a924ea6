// The capture parameters of a camera capture: size and rate clamped by the shared capture rules
// (nuv_video_capture.h), noise reduction, rotation and chroma, and the stop and start of a
// running capture that must grow.

#include <string.h>

#include "RtcMediaLog.h"
#include "nuv_video_capture.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kDenoise = 1;
constexpr uint32_t kChromaParam = 33;
constexpr uint32_t kCaptureSource = 0;
constexpr uint32_t kMaxRotationCode = 3;

}  // namespace

int32_t CRTCVideoCapture::SetCaptureParam(ZEV_V_CAMERA_CAPABILITY *pstCapability)
{
    if (pstCapability == nullptr) {
        return -1;
    }
    ZEV_V_HANDLE handle = m_hCapture;
    const nuvvideo::CaptureSize size = nuvvideo::ClampCaptureSize(
        pstCapability->uiWidth, pstCapability->uiHeight, pstCapability->uiFrameRate);
    RTCMEDIA_LOG(E_LOG_INFO, "android or ios capture framerate(%ufps) limit to 20fps!",
                 pstCapability->uiFrameRate);

    RTCMEDIA_LOG(E_LOG_INFO, "android capture open denoise");
    ZEV_V_CAPTURE_PROCESS_PARAMS process;
    memset(&process, 0, sizeof(process));
    process.bDenoise = kDenoise;
    int32_t ret = ZEV_V_Capture_SetProcessParams(handle, &process);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_SetProcessParams:%d", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_SetProcessParams ok");

    uint32_t degrees = 0;
    if (m_enCaptureType == MEDIA_VIDEO_CAPTURE_CAMERA) {
        if (m_uiRotation > kMaxRotationCode) {
            RTCMEDIA_LOG(E_LOG_INFO, "UC use camera orient nego result");
        }
        degrees = nuvvideo::RotationDegrees(m_uiRotation);
    }

    ZEV_V_CAPTURE_PARAMS old;
    memset(&old, 0, sizeof(old));
    ret = ZEV_V_Capture_GetParams(handle, &old);
    if (ret != ZEV_V_OK && ret != ZEV_V_PARTIAL) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_GetParams:%d", ret);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "old resolution is %ux%u@%ufps", old.uiWidth, old.uiHeight,
                 old.uiFrameRate);

    const ZEV_V_CAPTURE_PARAMS wanted = {size.uiWidth, size.uiHeight, size.uiFrameRate, degrees,
                                         kCaptureSource};
    bool restart = false;
    if (m_bCaptureStarted != 0 && nuvvideo::CaptureMustGrow(wanted, old)) {
        RTCMEDIA_LOG(E_LOG_INFO, "resolution change bigger! need restart");
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Stop:");
        ret = ZEV_V_Capture_Stop(handle);
        if (ret != ZEV_V_OK) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Stop:%d", ret);
            return -1;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Stop ok");
        restart = true;
    }

    RTCMEDIA_LOG(E_LOG_INFO, "Capture Rotation choose %d, Rotation:%d, iRet:%d", m_uiRotation,
                 degrees, ret);
    RTCMEDIA_LOG(E_LOG_INFO, "Capture Param is %ux%u @%ufps, CaptureSource %d", wanted.uiWidth,
                 wanted.uiHeight, wanted.uiFrameRate, wanted.uiSource);
    // A failure from here on leaves a capture stopped above stopped, as every restart of the
    // layer stops at its first failing step.
    ret = ZEV_V_Capture_SetParams(handle, &wanted);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_SetParams:%d", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_SetParams ok");
    ret = ZEV_V_Capture_SetChrParams(handle, kChromaParam);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_SetChrParams:%d", ret);
    }
    if (!restart) {
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Start:");
    ret = ZEV_V_Capture_Start(handle);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Capture_Start:%d", ret);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Capture_Start ok");
    return 0;
}
