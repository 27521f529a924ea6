// The cameras of the video engine as the RTC media layer reports them, and the choice of a
// camera capability for the wanted capture size and rate (over the capture rules shared with
// the video service, nuv_video_capture.h).

#include <string.h>

#include <new>
#include <vector>

#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "nuv_video_capture.h"
#include "rtc_media.h"

namespace {

constexpr uint32_t kMinCapabilityRate = 5;
constexpr uint32_t kChosenRateLimit = 30;
// The report counts cameras in a byte.
constexpr uint32_t kMaxReportedCameras = UINT8_MAX;

uint32_t GetDeviceIDFromName(const char *pcId)
{
    if (pcId[0] == '\0') {
        RTCMEDIA_LOG(E_LOG_INFO, "GetDeviceIDFromName, DeviceName=NULL");
        return 0;
    }
    uint32_t id = nuvvideo::CameraDeviceId(pcId);
    if (id == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "GetDeviceIDFromName, iDeviceID = 0");
    }
    return id;
}

// The cameras that can be described, in index order; the engine's result when it cannot count
// them.
int32_t GetCameraCaps(std::vector<_DeviceInfo> *pList)
{
    unsigned count = 0;
    int32_t ret = CRTCVideoCapture::GetCameraCount(&count);
    if (ret != ZEV_V_OK) {
        return ret;
    }
    for (unsigned i = 0; i < count && pList->size() < kMaxReportedCameras; i++) {
        _DeviceInfo info;
        memset(&info, 0, sizeof(info));
        if (CRTCVideoCapture::GetCameraInfo(i, &info) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "GetCameraInfo fail, index(%d)", i);
            continue;
        }
        pList->push_back(info);
    }
    return 0;
}

}  // namespace

int32_t CRTCVideoCapture::GetCameraCount(unsigned *puiCount)
{
    if (puiCount == nullptr) {
        return -1;
    }
    uint32_t count = 0;
    int32_t ret = ZEV_V_Engine_GetCameraCount(&count);
    *puiCount = count;
    return ret;
}

int32_t CRTCVideoCapture::GetCameraInfo(uint32_t uiCameraId, _DeviceInfo *pDeviceInfo)
{
    if (pDeviceInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pDeviceInfo is null!");
        return -1;
    }
    pDeviceInfo->strName[0] = '\0';
    uint32_t count = 0;
    int32_t ret = ZEV_V_Engine_GetCameraCount(&count);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_V_Engine_GetCameraCount fail! ret(%d)", ret);
        return -1;
    }
    if (uiCameraId >= count) {
        RTCMEDIA_LOG(E_LOG_ERROR, "uiCameraId is invalid!");
        return -1;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    ret = ZEV_V_Engine_EnumCamera(uiCameraId, &camera);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_V_Engine_EnumCamera fail! ret(%d)", ret);
        return -1;
    }
    camera.szCameraName[sizeof(camera.szCameraName) - 1] = '\0';
    (void)nuv_strcpy_s(pDeviceInfo->strName, sizeof(pDeviceInfo->strName), camera.szCameraName);
    camera.szCameraID[sizeof(camera.szCameraID) - 1] = '\0';
    pDeviceInfo->uiDeviceID = GetDeviceIDFromName(camera.szCameraID);
    pDeviceInfo->ucCaptureIndex = static_cast<uint8_t>(uiCameraId);
    pDeviceInfo->uiOrientation = 0;
    uint32_t orientation = 0;
    ret = ZEV_V_Engine_GetOrientation(&camera, &orientation);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_GetOrientation:ret(%d)", ret);
    } else {
        pDeviceInfo->uiOrientation = orientation;
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_GetOrientation:%d", orientation);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "index(%u)name(%s)ID(%u)", uiCameraId, pDeviceInfo->strName,
                 pDeviceInfo->uiDeviceID);
    return 0;
}

int32_t CRTCVideoCapture::GetCameraCapability(ZEV_V_CAMERA_CAPABILITY *pstCapability)
{
    if (pstCapability == nullptr) {
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "[input]ID:%u,%u x %u @ %ufps", m_uiCaptureId, m_uiWidth, m_uiHeight,
                 m_uiFrameRate);
    uint32_t count = 0;
    int32_t ret = ZEV_V_Engine_GetCameraCount(&count);
    if (ret != ZEV_V_OK || count == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_V_Engine_GetCameraCount fail! ret(%d)", ret);
        return 0;
    }
    if (m_uiCaptureId >= count) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>input param error, capture ID:%d", m_uiCaptureId);
        return 0;
    }
    if (m_uiFrameRate < kMinCapabilityRate) {
        m_uiFrameRate = kMinCapabilityRate;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    ret = ZEV_V_Engine_EnumCamera(m_uiCaptureId, &camera);
    if (ret != ZEV_V_OK) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
        return 0;
    }
    uint32_t caps = 0;
    ret = ZEV_V_Engine_GetCapabilityCount(&camera, &caps);
    if (ret != ZEV_V_OK || caps == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_GetCapabilityCount:ret(%d)", ret);
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_GetCapabilityCount: ret(%d), count:%u", ret, caps);
    if (caps > nuvvideo::kMaxCapabilities) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>camera caps num change:%d to %d", caps,
                     nuvvideo::kMaxCapabilities);
        caps = nuvvideo::kMaxCapabilities;
    }
    nuvvideo::CapabilityChooser chooser(m_uiWidth, m_uiHeight, m_uiFrameRate);
    for (uint32_t i = 0; i < caps; i++) {
        ret = ZEV_V_Engine_EnumCapability(&camera, i, pstCapability);
        if (ret != ZEV_V_OK || pstCapability->uiFrameRate < kMinCapabilityRate) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
            continue;
        }
        RTCMEDIA_LOG(E_LOG_INFO, "%dx%d @ %dfps,codec type:%d", pstCapability->uiWidth,
                     pstCapability->uiHeight, pstCapability->uiFrameRate, pstCapability->uiType);
        if (!nuvvideo::CapabilitySizeFits(pstCapability->uiWidth, pstCapability->uiHeight)) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>wrong params");
            continue;
        }
        chooser.Offer(i, pstCapability);
    }
    uint32_t index = 0;
    ZEV_V_CAMERA_CAPABILITY chosen;
    const uint32_t cls = chooser.Chosen(&index, &chosen);
    if (cls == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "err to find capability from capability list");
        return 0;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "found capability from ZEV, index class:%u", cls);
    ret = ZEV_V_Engine_EnumCapability(&camera, index, pstCapability);
    if (ret != ZEV_V_OK) {
        // The chosen capability as the scan read it, not the last one read.
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
        *pstCapability = chosen;
    }
    if (pstCapability->uiFrameRate > kChosenRateLimit) {
        pstCapability->uiFrameRate = kChosenRateLimit;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "[output]%u x %u @ %ufps, type:%u", pstCapability->uiWidth,
                 pstCapability->uiHeight, pstCapability->uiFrameRate, pstCapability->uiType);
    return 1;
}

int32_t CRTCVideo::GetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo)
{
    if (pstVideoCapsInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "GetVideoCaps fail, pstVideoCapsInfo is null");
        return -1;
    }
    std::vector<_DeviceInfo> cameras;
    int32_t ret = GetCameraCaps(&cameras);
    if (ret == 0 && cameras.empty()) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Get no camera.");
        return 0;
    }
    if (ret == 0) {
        _VideoDeviceInfo &devices = pstVideoCapsInfo->stDeviceInfo;
        devices.pstCapture = new (std::nothrow) _DeviceInfo[cameras.size()];
        if (devices.pstCapture == nullptr) {
            // No count beside a list that is not there.
            RTCMEDIA_LOG(E_LOG_ERROR, "GetVideoCaps fail, new pstCapture failed");
            devices.ucCaptureNum = 0;
            ret = -1;
        } else {
            devices.ucCaptureNum = static_cast<uint8_t>(cameras.size());
            memcpy(devices.pstCapture, cameras.data(), cameras.size() * sizeof(_DeviceInfo));
        }
    }
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "GetVideoCaps fail, GetCameraCaps faile %d", ret);
        return -1;
    }
    return 0;
}
