// What the device can do in video, as the host asks it: the offered codecs, the cameras with
// their names, ids and orientations, and each camera's capture capabilities. Everything is
// written into the caller's records; the service keeps nothing.

#include <cstring>

#include "mmv_service.h"
#include "nuv_video_capture.h"

namespace {

constexpr uint32_t kCodecCount = 2;
constexpr uint32_t kH264PayloadType = 106;
constexpr uint32_t kH263PayloadType = 34;
constexpr uint32_t kMaxCapsNum = nuvvideo::kMaxCapabilities;

// The device id of a camera id text (nuvvideo::CameraDeviceId), with its log lines.
uint32_t MMVGetDeviceIDFromName(const char *pcId)
{
    if (pcId == nullptr || pcId[0] == '\0') {
        MMV_LOG_INFO("GetDeviceIDFromName, DeviceName=NULL");
        return 0;
    }
    uint32_t id = nuvvideo::CameraDeviceId(pcId);
    if (id == 0) {
        MMV_LOG_INFO("GetDeviceIDFromName, iDeviceID = 0");
    }
    return id;
}

uint16_t VideoIsHdEncoder(uint32_t uiCodecID)
{
    if (uiCodecID != 0) {
        MMV_LOG_INFO("h263 has no hd-codec");
        return 0;
    }
    return g_bSupportH264HdEncoder != 0 ? 1 : 0;
}

uint16_t VideoIsHdDecoder(uint32_t uiCodecID)
{
    if (uiCodecID != 0) {
        MMV_LOG_INFO("h263 has no hd-codec");
        return 0;
    }
    return g_bSupportH264HdDecoder != 0 ? 1 : 0;
}

// A bounded copy of an engine text into a record's text field.
template <size_t N>
void CopyText(char (&acOut)[N], const char *pcIn, size_t uiInSize)
{
    size_t n = strnlen(pcIn, uiInSize);
    n = n < N - 1 ? n : N - 1;
    memcpy(acOut, pcIn, n);
    acOut[n] = '\0';
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVGetCodecsCount(uint32_t *puiCodecsCount)
{
    if (puiCodecsCount == nullptr) {
        MMV_LOG_ERR("puiCodecsCount is null!");
        return 4;
    }
    *puiCodecsCount = kCodecCount;
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetCodecCaps(uint32_t uiCodecID, tagMMVCODECCAPS *pstCodecCaps)
{
    if (uiCodecID >= kCodecCount) {
        MMV_LOG_ERR("uiCodecID is invalid!");
        return 4;
    }
    if (pstCodecCaps == nullptr) {
        MMV_LOG_ERR("pstCodecCaps is null!");
        return 4;
    }
    memset(pstCodecCaps->acCodecName, 0, sizeof(pstCodecCaps->acCodecName));
    memcpy(pstCodecCaps->acCodecName, uiCodecID == 0 ? "H264" : "H263", 4);
    pstCodecCaps->uiPayloadType = uiCodecID == 0 ? kH264PayloadType : kH263PayloadType;
    pstCodecCaps->usHdEncoder = VideoIsHdEncoder(uiCodecID);
    pstCodecCaps->usHdDecoder = VideoIsHdDecoder(uiCodecID);
    MMV_LOG_INFO("pt:%d, name:%s, hd-encoder:%u, hd-decoder:%u", pstCodecCaps->uiPayloadType,
                 pstCodecCaps->acCodecName, pstCodecCaps->usHdEncoder, pstCodecCaps->usHdDecoder);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCount(uint32_t *puiCaptureCount)
{
    if (puiCaptureCount == nullptr) {
        MMV_LOG_ERR("err>input error");
        return 4;
    }
    *puiCaptureCount = g_uiCameraCount;
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCaps(uint32_t uiDeviceID, tagMMVCAPTURECAPS *pstDeviceCaps)
{
    if (pstDeviceCaps == nullptr) {
        MMV_LOG_ERR("pstDeviceCaps is null!");
        return 4;
    }
    pstDeviceCaps->acDeviceName[0] = '\0';
    uint32_t count = 0;
    int32_t ret = ZEV_V_Engine_GetCameraCount(&count);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("ZEV_V_Engine_GetCameraCount fail! ret(%d)", ret);
        return 1;
    }
    if (uiDeviceID >= count) {
        MMV_LOG_ERR("uiDeviceID is invalid!");
        return 4;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    ret = ZEV_V_Engine_EnumCamera(uiDeviceID, &camera);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("ZEV_V_Engine_EnumCamera fail! ret(%d)", ret);
        return 1;
    }
    CopyText(pstDeviceCaps->acDeviceName, camera.szCameraName, sizeof(camera.szCameraName));
    camera.szCameraID[sizeof(camera.szCameraID) - 1] = '\0';
    pstDeviceCaps->uiDeviceId = MMVGetDeviceIDFromName(camera.szCameraID);
    pstDeviceCaps->uiOrientation = 0;
    ret = ZEV_V_Engine_GetOrientation(&camera, &pstDeviceCaps->uiOrientation);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetOrientation:ret(%d)", ret);
    } else {
        MMV_LOG_INFO("ZEV_V_Engine_GetOrientation:%d", pstDeviceCaps->uiOrientation);
    }
    MMV_LOG_INFO("index(%u)name(%s)ID(%u)", uiDeviceID, pstDeviceCaps->acDeviceName,
                 pstDeviceCaps->uiDeviceId);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCapsCount(tagMMVCAPTUREINFO *pstCaptureInfo)
{
    if (pstCaptureInfo == nullptr) {
        MMV_LOG_ERR("pstCaptureInfo is null!");
        return 4;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    int32_t ret = ZEV_V_Engine_EnumCamera(pstCaptureInfo->uiCaptureId, &camera);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
        return 1;
    }
    MMV_LOG_INFO("ZEV_V_Engine_EnumCamera ok");
    CopyText(pstCaptureInfo->acCameraName, camera.szCameraName, sizeof(camera.szCameraName));
    CopyText(pstCaptureInfo->acCameraId, camera.szCameraID, sizeof(camera.szCameraID));
    uint32_t count = 0;
    ret = ZEV_V_Engine_GetCapabilityCount(&camera, &count);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetCapabilityCount:ret(%d)", ret);
        return 0;
    }
    if (count == 0) {
        MMV_LOG_ERR("err>ZEV_V_Engine_GetCapabilityCount:ret(%d)", ret);
        return 0;
    }
    MMV_LOG_INFO("ZEV_V_Engine_GetCapabilityCount ret:%d, count:%u", ret, count);
    if (count > kMaxCapsNum) {
        MMV_LOG_ERR("err>camera caps num change:%d to %d", count, kMaxCapsNum);
        count = kMaxCapsNum;
    }
    pstCaptureInfo->uiCapsNum = count;
    MMV_LOG_INFO("MMVGetCaptureCapsCount(%d, %s, %d)", pstCaptureInfo->uiCaptureId,
                 pstCaptureInfo->acCameraName, pstCaptureInfo->uiCapsNum);
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVEnumCaptureCaps(uint32_t uiCaptureId, uint32_t uiCapsIndex,
                                              _tagMMVCAPS *pstCaps)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (pstCaps == nullptr) {
        MMV_LOG_ERR("pstCaps is null!");
        return 4;
    }
    MMV_LOG_INFO("MMVEnumCaptureCaps(camera:%u, capability:%u)", uiCaptureId, uiCapsIndex);
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    int32_t ret = ZEV_V_Engine_EnumCamera(uiCaptureId, &camera);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
        return 1;
    }
    ZEV_V_CAMERA_CAPABILITY cap;
    memset(&cap, 0, sizeof(cap));
    ret = ZEV_V_Engine_EnumCapability(&camera, uiCapsIndex, &cap);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
        return 1;
    }
    pstCaps->uiWidth = cap.uiWidth;
    pstCaps->uiHeight = cap.uiHeight;
    pstCaps->uiFrameRate = cap.uiFrameRate;
    MMV_LOG_INFO("ZEV_V_Engine_EnumCapability:%ux%u@%ufps, type:%u, index: %d, %dx%d@%d",
                 cap.uiWidth, cap.uiHeight, cap.uiFrameRate, cap.uiType, uiCapsIndex,
                 pstCaps->uiWidth, pstCaps->uiHeight, pstCaps->uiFrameRate);
    return 0;
}

}  // extern "C"
