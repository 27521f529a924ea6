// The camera's capture format: the choice of one capability of the camera for the wanted size,
// and the capture parameters (size and rate limits, rotation, image processing) handed to the
// engine, with a restart of a running capture that needs a larger format.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"

namespace {

// Capabilities the choice looks at, and the formats it accepts.
constexpr uint32_t kMaxCaps = nuvvideo::kMaxCapabilities;
constexpr uint32_t kMinCapRate = 4;  // this rate or less is skipped
constexpr uint32_t kChosenRateLimit = 30;

// Capture parameters.
constexpr uint32_t kChromaParam = 33;
constexpr uint32_t kDenoise = 1;

// Processing words {denoise, 0, 0, face-beauty level}: the host's thread sets the level, the
// video thread the rest.
std::atomic<uint32_t> g_auiCaptureProcess[4];

uint32_t RotationAngle(const tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) != MMV_CAPTURE_CAMERA) {
        return 0;
    }
    return nuvvideo::RotationDegrees(pstMmv->uiCaptureRotation);
}

// Starts a capture stopped for a new format again; a capture that will not start is no longer
// marked started.
bool Restart(tagMMVINSTANCE *pstMmv)
{
    int32_t ret = ZEV_V_Capture_Start(pstMmv->hCapture);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_Start:%d", ret);
        MmvCaptureMarkStarted(pstMmv, false);
        return false;
    }
    return true;
}

}  // namespace

void MmvGetCaptureProcess(uint32_t auiWords[4])
{
    for (int i = 0; i < 4; i++) {
        auiWords[i] = g_auiCaptureProcess[i].load();
    }
}

void MmvSetFaceBeautyLevel(uint32_t uiLevel)
{
    g_auiCaptureProcess[3].store(uiLevel);
}

bool GetCaptureCapability(tagMMVINSTANCE *pstMmv, uint32_t uiCaptureId, uint32_t uiWidth,
                          uint32_t uiHeight, uint32_t uiFrameRate)
{
    MMV_LOG_INFO("[input]ID:%u,%u x %u @ %ufps", uiCaptureId, uiWidth, uiHeight, uiFrameRate);
    if (g_uiCameraCount == 0) {
        MMV_LOG_ERR("ZEV_V_Engine_GetCameraCount fail! ret(%d)", 0);
        return false;
    }
    if (uiCaptureId >= g_uiCameraCount) {
        MMV_LOG_ERR("err>input param error, capture ID:%d", uiCaptureId);
        return false;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    int32_t ret = ZEV_V_Engine_EnumCamera(uiCaptureId, &camera);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
        return false;
    }
    uint32_t count = 0;
    ret = ZEV_V_Engine_GetCapabilityCount(&camera, &count);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetCapabilityCount:ret(%d)", ret);
        return false;
    }
    if (count == 0) {
        return false;
    }
    if (count > kMaxCaps) {
        MMV_LOG_ERR("err>camera caps num change:%d to %d", count, kMaxCaps);
        count = kMaxCaps;
    }

    nuvvideo::CapabilityChooser chooser(uiWidth, uiHeight, uiFrameRate);
    ZEV_V_CAMERA_CAPABILITY &caps = pstMmv->stCaptureCaps;
    for (uint32_t i = 0; i < count; i++) {
        ret = ZEV_V_Engine_EnumCapability(&camera, i, &caps);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
            continue;
        }
        if (caps.uiFrameRate <= kMinCapRate) {
            continue;
        }
        MMV_LOG_INFO("%dx%d @ %dfps,codec type:%d", caps.uiWidth, caps.uiHeight, caps.uiFrameRate,
                     caps.uiType);
        if (!nuvvideo::CapabilitySizeFits(caps.uiWidth, caps.uiHeight)) {
            MMV_LOG_ERR("err>wrong params");
            continue;
        }
        chooser.Offer(i, &caps);
    }
    uint32_t index = 0;
    ZEV_V_CAMERA_CAPABILITY chosen;
    const uint32_t cls = chooser.Chosen(&index, &chosen);
    if (cls == 0) {
        MMV_LOG_ERR("err to find capability from capability list");
        return false;
    }
    MMV_LOG_INFO("found capability from ZEV, index class:%u", cls);
    ret = ZEV_V_Engine_EnumCapability(&camera, index, &caps);
    if (ret != ZEV_V_OK) {
        // The chosen capability as the scan read it, not the last one read.
        MMV_LOG_ERR("err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
        caps = chosen;
    }
    if (caps.uiFrameRate > kChosenRateLimit) {
        caps.uiFrameRate = kChosenRateLimit;
    }
    MMV_LOG_INFO("[output]%u x %u @ %ufps, type:%u", caps.uiWidth, caps.uiHeight, caps.uiFrameRate,
                 caps.uiType);
    MMV_LOG_INFO("OpenCapture, ok to find video capability");
    return true;
}

uint32_t CaptureSetParams(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("pstMmv is null!");
        return 4;
    }
    const ZEV_V_CAMERA_CAPABILITY &caps = pstMmv->stCaptureCaps;
    ZEV_V_CAPTURE_PARAMS wanted;
    memset(&wanted, 0, sizeof(wanted));
    const nuvvideo::CaptureSize size =
        nuvvideo::ClampCaptureSize(caps.uiWidth, caps.uiHeight, caps.uiFrameRate);
    if (caps.uiFrameRate > nuvvideo::kCaptureRateLimit) {
        MMV_LOG_INFO("android or ios capture framerate(%ufps) limit to 20fps!", caps.uiFrameRate);
    }
    wanted.uiWidth = size.uiWidth;
    wanted.uiHeight = size.uiHeight;
    wanted.uiFrameRate = size.uiFrameRate;

    g_auiCaptureProcess[0].store(kDenoise);
    g_auiCaptureProcess[1].store(0);
    g_auiCaptureProcess[2].store(0);
    ZEV_V_CAPTURE_PROCESS_PARAMS process;
    memset(&process, 0, sizeof(process));
    process.bDenoise = kDenoise;
    process.uiFaceBeauty = g_auiCaptureProcess[3].load();
    MMV_LOG_INFO("android capture open denoise");
    int32_t ret = ZEV_V_Capture_SetProcessParams(pstMmv->hCapture, &process);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_SetProcessParams:%d", ret);
        return 1;
    }
    wanted.uiRotation = RotationAngle(pstMmv);
    wanted.uiSource = 0;

    ZEV_V_CAPTURE_PARAMS old;
    memset(&old, 0, sizeof(old));
    ret = ZEV_V_Capture_GetParams(pstMmv->hCapture, &old);
    if (ret != ZEV_V_OK && ret != ZEV_V_PARTIAL) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_GetParams:%d", ret);
    }
    MMV_LOG_INFO("old resolution is %ux%u@%ufps", old.uiWidth, old.uiHeight, old.uiFrameRate);

    bool restart = false;
    if ((MmvFlagGet(&pstMmv->ulChannelStarted) & MMV_SWITCH_CAPTURE) != 0 &&
        nuvvideo::CaptureMustGrow(wanted, old)) {
        MMV_LOG_INFO("resolution change bigger! need restart");
        ret = ZEV_V_Capture_Stop(pstMmv->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Stop:%d", ret);
            return 1;
        }
        restart = true;
    }
    ret = ZEV_V_Capture_SetParams(pstMmv->hCapture, &wanted);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_SetParams:%d", ret);
        // The capture goes on with its old format rather than staying stopped.
        if (restart) {
            Restart(pstMmv);
        }
        return 1;
    }
    ret = ZEV_V_Capture_SetChrParams(pstMmv->hCapture, kChromaParam);
    if (ret != ZEV_V_OK) {
        MMV_LOG_ERR("err>ZEV_V_Capture_SetChrParams:%d", ret);
    }
    if (restart && !Restart(pstMmv)) {
        return 1;
    }
    return 0;
}
