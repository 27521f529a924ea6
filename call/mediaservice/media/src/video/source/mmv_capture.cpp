// The capture of a video instance: which source the device record names, the engine capture
// made for it, its start and stop (with the feeder of the non-camera sources), its connection to
// the up-stream encoders, and the frame hooks that pass pictures to the host.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "mmv_stream.h"

std::atomic<uint32_t> g_stCBFrameCount[4];

namespace {

constexpr uint32_t kCameraRate = 15;  // frames per second of a camera on a mobile device
constexpr uint32_t kCameraCodecType = 100;
constexpr uint32_t kFrameLogEvery = 300;
constexpr char kEmptyFile[] = "empty";

enum FrameCounter { kCountSvc = 0, kCountData = 1, kCountLocal = 2 };

void RaiseStartError(tagMMVINSTANCE *pstMmv)
{
    MmvRaise(pstMmv->pfnCallBack, pstMmv, MMV_ERROR_START_SEND_ERROR, pstMmv->pUserData, nullptr,
             0);
}

// The source of a device record. The zenta aux rule applies to a first open only.
void TakeDevice(tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice, bool bFirstOpen)
{
    if (bFirstOpen && pstDevice->uiDataParam != 0) {
        MMV_LOG_INFO("ZentaAuxSendFunc:%u", pstDevice->uiDataParam);
        MmvSetCaptureType(pstMmv, MMV_CAPTURE_ZENTA_AUX);
        pstMmv->pfnAuxSourceFunc = MDGetData;
        return;
    }
    switch (pstDevice->uiFlag) {
    case MMV_DEVICE_CAMERA:
        MmvSetCaptureType(pstMmv, MMV_CAPTURE_CAMERA);
        pstMmv->uiCaptureId = pstDevice->uiCaptureId;
        pstMmv->uiUniDeviceId = pstDevice->uiUniDeviceId;
        pstMmv->stCaptureCaps.uiWidth = 0;
        pstMmv->stCaptureCaps.uiHeight = 0;
        pstMmv->stCaptureCaps.uiFrameRate = 0;
        break;
    case MMV_DEVICE_PICTURE:
        if (strncmp(pstDevice->acFileInName, kEmptyFile, sizeof(pstDevice->acFileInName)) == 0) {
            MmvSetCaptureType(pstMmv, MMV_CAPTURE_EMPTY);
        } else if (pstDevice->acFileInName[0] != '\0') {
            MmvSetCaptureType(pstMmv, MMV_CAPTURE_PICTURE);
            nuv_strncpy_s(pstMmv->acCaptureFile, sizeof(pstMmv->acCaptureFile),
                          pstDevice->acFileInName, sizeof(pstMmv->acCaptureFile) - 1);
        } else {
            MmvSetCaptureType(pstMmv, MMV_CAPTURE_DEFAULT);
        }
        break;
    case MMV_DEVICE_DATA:
        MmvSetCaptureType(pstMmv, MMV_CAPTURE_DATA);
        pstMmv->pfnDataSourceFunc = pstDevice->pfnDataCallBack;
        pstMmv->pfnAuxSourceFunc = MDGetData;
        break;
    default:
        MmvSetCaptureType(pstMmv, MMV_CAPTURE_DEFAULT);
        break;
    }
}

// Whether the device is the source already in use.
bool SameSource(const tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice)
{
    switch (MmvCaptureType(pstMmv)) {
    case MMV_CAPTURE_PICTURE:
        if (pstDevice->uiFlag == MMV_DEVICE_PICTURE &&
            strncmp(pstDevice->acFileInName, pstMmv->acCaptureFile,
                    sizeof(pstMmv->acCaptureFile)) == 0) {
            MMV_LOG_INFO("same picture");
            return true;
        }
        return false;
    case MMV_CAPTURE_DATA:
        return pstDevice->uiFlag == MMV_DEVICE_DATA;
    case MMV_CAPTURE_CAMERA:
        return pstDevice->uiFlag == MMV_DEVICE_CAMERA &&
               pstDevice->uiCaptureId == pstMmv->uiCaptureId;
    default:
        return false;
    }
}

void UpdateCaptureDevices(tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice)
{
    if (pstDevice->szCameraName[0] == '\0') {
        return;
    }
    nuv_strncpy_s(pstMmv->acCameraName, sizeof(pstMmv->acCameraName), pstDevice->szCameraName,
                  sizeof(pstDevice->szCameraName) - 1);
    nuv_strncpy_s(pstMmv->acCameraId, sizeof(pstMmv->acCameraId), pstDevice->szCameraID,
                  sizeof(pstDevice->szCameraID) - 1);
    MMV_LOG_INFO("CameraName:%s CameraId:%s", pstMmv->acCameraName, pstMmv->acCameraId);
}

// Makes the engine capture. Its handle is published under g_hSvcHanderLock, under which the
// command-queue worker reads it; null when the engine fails.
int32_t EngineCaptureCreate(tagMMVINSTANCE *pstMmv, ZEV_V_CAMERA_INFO *pstCamera, uint32_t uiKind)
{
    ZEV_V_HANDLE hCapture = nullptr;
    int32_t ret = ZEV_V_Capture_Create(&hCapture, pstCamera, uiKind);
    MmvLockHeld held(g_hSvcHanderLock);
    pstMmv->hCapture = ret == ZEV_V_OK ? hCapture : nullptr;
    return ret;
}

// The camera capture: by the name the host gave (kind 201) or by index (kind 102). False when
// the camera cannot be found or created; the caller falls back to the default source.
bool CreateCamera(tagMMVINSTANCE *pstMmv)
{
    MMV_LOG_INFO("ZEV_V_Engine_EnumCamera:uiCaptureId(%d)", pstMmv->uiCaptureId);
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    const bool named = pstMmv->acCameraName[0] != '\0';
    if (named) {
        nuv_strcpy_s(camera.szCameraName, sizeof(camera.szCameraName), pstMmv->acCameraName);
        nuv_strcpy_s(camera.szCameraID, sizeof(camera.szCameraID), pstMmv->acCameraId);
    } else {
        int32_t ret = ZEV_V_Engine_EnumCamera(pstMmv->uiCaptureId, &camera);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
            return false;
        }
    }
    MMV_LOG_INFO("stCaptureName:%s, ID:%s", camera.szCameraName, camera.szCameraID);
    const uint32_t kind = named ? ZEV_V_CAMERA_NAMED : ZEV_V_CAMERA1_SURFACETEXTURE;
    MMV_LOG_INFO("ZEV_V_Capture_Create with type:%u name:%s id:%s", kind, camera.szCameraName,
                 camera.szCameraID);
    int32_t ret = EngineCaptureCreate(pstMmv, &camera, kind);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Capture_Create:ret(%d)", ret);
        MMV_LOG_ERR("err>ZEV_V_Capture_Create:ret(%d)", ret);
        RaiseStartError(pstMmv);
        return false;
    }
    // The camera this instance now owns: message 100 tells the host when it goes.
    MmvCurrCaptureSet(pstMmv, camera.szCameraID);
    MMV_LOG_INFO("ZEV_V_Capture_Create ok! pstMmv->hCapture:%x",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(pstMmv->hCapture)));
    return true;
}

bool CreateCapture(tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA && !CreateCamera(pstMmv)) {
        // The instance keeps the default source until another device is given.
        MMV_LOG_ERR("err>capture change:from %d to %d", MMV_CAPTURE_CAMERA, MMV_CAPTURE_DEFAULT);
        MmvSetCaptureType(pstMmv, MMV_CAPTURE_DEFAULT);
    }
    if (MmvCaptureType(pstMmv) != MMV_CAPTURE_CAMERA) {
        MMV_LOG_INFO("ZEV_V_Capture_Create with ZEV_V_CAMERA1_SURFACETEXTURE:");
        int32_t ret = EngineCaptureCreate(pstMmv, nullptr, ZEV_V_CAMERA1_SURFACETEXTURE);
        if (ret != ZEV_V_OK) {
            RaiseStartError(pstMmv);
            MMV_ZEV_ERR("err>ZEV_V_Capture_Create:ret(%d)", ret);
            return false;
        }
        if (MmvCaptureType(pstMmv) == MMV_CAPTURE_DATA) {
            MDInit();
        }
    }
    MmvBitsSet(&pstMmv->ulChannelOpened, MMV_SWITCH_CAPTURE);
    return true;
}

// The capture size by source. False when no camera capability fits; the capture is then gone.
bool SizeCapture(tagMMVINSTANCE *pstMmv)
{
    ZEV_V_CAMERA_CAPABILITY &caps = pstMmv->stCaptureCaps;
    switch (MmvCaptureType(pstMmv)) {
    case MMV_CAPTURE_EMPTY:
        return true;
    case MMV_CAPTURE_CAMERA: {
        const uint32_t w = pstMmv->stLclShowRect.uiWidth;
        const uint32_t h = pstMmv->stLclShowRect.uiHeight;
        MMV_LOG_INFO("capture size:%dx%d, framerate:%u", w, h, kCameraRate);
        if (!GetCaptureCapability(pstMmv, pstMmv->uiCaptureId, w, h, kCameraRate)) {
            MMV_LOG_ERR("err>OpenCapture, err to find video capability");
            // An open capture may be running and asked for statistics meanwhile: no longer
            // started first, then deleted under the lock.
            MmvCaptureMarkStarted(pstMmv, false);
            EngineCaptureClose(pstMmv);
            // Nothing is open any more: a later open creates a capture again.
            MmvBitsClear(&pstMmv->ulChannelOpened, MMV_SWITCH_CAPTURE);
            return false;
        }
        caps.uiType = kCameraCodecType;
        if (caps.uiFrameRate > kCameraRate) {
            MMV_LOG_INFO("mobile device:reduce framerate from %d to %d", caps.uiFrameRate,
                         kCameraRate);
            caps.uiFrameRate = kCameraRate;
        }
        return true;
    }
    case MMV_CAPTURE_DATA:
    case MMV_CAPTURE_ZENTA_AUX: {
        uint32_t w = 0;
        uint32_t h = 0;
        if (pstMmv->pfnDataSourceFunc != nullptr) {
            pstMmv->pfnDataSourceFunc(&w, &h);
        } else if (pstMmv->pfnAuxSourceFunc != nullptr) {
            pstMmv->pfnAuxSourceFunc(nullptr, &w, &h);
        }
        caps.uiWidth = w;
        caps.uiHeight = h;
        caps.uiFrameRate = 0;
        MMV_LOG_INFO("data size:%d x %d", w, h);
        return true;
    }
    default:
        caps.uiWidth = pstMmv->stLclShowRect.uiWidth;
        caps.uiHeight = pstMmv->stLclShowRect.uiHeight;
        caps.uiFrameRate = kCameraRate;
        MMV_LOG_INFO("capture is using LCLRENDER size:%dx%d", caps.uiWidth, caps.uiHeight);
        return true;
    }
}

// The up streams belong to the command-queue worker, which adds and removes them under
// g_hSvcHanderLock: the capture steps take it too, or they could hand the engine an encoder the
// worker is deleting.
void ConnectUpStreams(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM && pstMmv->hCapture != nullptr; i++) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        if (up.hEncChannel == nullptr || up.bCaptureConnected != 0) {
            continue;
        }
        MMV_LOG_INFO("cap(%p) index(%d) ssrc(%d)", pstMmv->hCapture, i, up.uiSsrc);
        int32_t ret = ZEV_V_Capture_Connect(pstMmv->hCapture, up.hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Connect(capture,encoder):ret(%d)", ret);
            continue;
        }
        up.bCaptureConnected = 1;
    }
}

void DisconnectUpStreams(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM && pstMmv->hCapture != nullptr; i++) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        if (up.hEncChannel == nullptr || up.bCaptureConnected != 1) {
            continue;
        }
        MMV_LOG_INFO("ZEV_V_Capture_Disconnect index(%d) cap(%p) ssrc(%d)", i, pstMmv->hCapture,
                     up.uiSsrc);
        int32_t ret = ZEV_V_Capture_Disconnect(pstMmv->hCapture, up.hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Disconnect(capture,encoder):ret(%d)", ret);
            continue;
        }
        up.bCaptureConnected = 0;
    }
}

// Without a local window, the host's local frame callback gets the camera's or the picture's
// frames through the capture's output hook.
void RegisterLocalFrameCallback(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hLclWindow != nullptr || g_stFrameCallbacks.pfnLocal.load() == nullptr ||
        (MmvCaptureType(pstMmv) != MMV_CAPTURE_CAMERA &&
         MmvCaptureType(pstMmv) != MMV_CAPTURE_PICTURE)) {
        return;
    }
    int32_t ret = ZEV_V_DFX_SetHookCallback(pstMmv->hCapture, CallbackLocalFrame,
                                            reinterpret_cast<uintptr_t>(pstMmv),
                                            ZEV_V_HOOK_CAPTURE_OUTPUT, CallbackLocalFrame);
    if (ret != ZEV_V_OK) {
        MMV_LOG_ERR("err>>reg ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_CAPTURE_OUTPUT):ret(%d)", ret);
        return;
    }
    MMV_LOG_INFO("%p OK", pstMmv->hCapture);
}

void StopFeeder(tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA || pstMmv->hCaptureThread == 0) {
        return;
    }
    MmvFlagSet(&pstMmv->bCaptureThreadExit, 1);
    OSAK_PthreadJoin(pstMmv->hCaptureThread, nullptr);
    pstMmv->hCaptureThread = 0;
}

// Forwards one hooked frame to a host callback, logging the first and every 300th frame.
bool CountFrame(FrameCounter counter)
{
    return g_stCBFrameCount[counter].fetch_add(1) % kFrameLogEvery == 0;
}

}  // namespace

const char *MmvCaptureTypeLine(uint32_t enCaptureType)
{
    static const char *const kLines[] = {
        "capture type:unknown",  "capture type:default", "capture type:empty",
        "capture type:camera",   "capture type:picture", "capture type:data",
        "capture type:zentaaux",
    };
    return enCaptureType < sizeof(kLines) / sizeof(kLines[0]) ? kLines[enCaptureType] : kLines[0];
}

MmvSwitchCase MmvSwitchCaseGet(uint32_t ulWanted, uint32_t ulState, uint32_t uiBit)
{
    const bool wanted = (ulWanted & uiBit) != 0;
    const bool state = (ulState & uiBit) != 0;
    if (wanted == state) {
        return wanted ? MmvSwitchCase::kBoth : MmvSwitchCase::kNeither;
    }
    return state ? MmvSwitchCase::kOnlyState : MmvSwitchCase::kOnlyWanted;
}

MmvSwitchCase MmvSwitchCaseOf(uint32_t ulWanted, uint32_t ulState, uint32_t uiBit,
                              const MmvSwitchLines &stLines)
{
    MmvSwitchCase c = MmvSwitchCaseGet(ulWanted, ulState, uiBit);
    const char *const lines[] = {stLines.pcBoth, stLines.pcNeither, stLines.pcOnlyState,
                                 stLines.pcOnlyWanted};
    MMV_LOG_INFO("%s", lines[static_cast<int>(c)]);
    return c;
}

const MmvSwitchLines kMmvOpenLines = {"Opened, Opening", "not Opened, not Opening",
                                      "Opened, not Opening", "not Opened, Opening"};
const MmvSwitchLines kMmvStartLines = {"Started, Starting", "not Started, not Starting",
                                       "Started, not Starting", "not Started, Starting"};
const MmvSwitchLines kMmvStopLines = {"not Stoped, not Stoping", "Stoped, Stoping",
                                      "not Stoped, Stoping", "Stoped, not Stoping"};
const MmvSwitchLines kMmvCloseLines = {"not Closed, not Closing", "Closed, Closing",
                                       "not Closed, Closing", "Closed, not Closing"};

uint32_t VideoOpenDevice(tagMMVINSTANCE *pstMmv, tagMMVDEVICE *pstDevice)
{
    if (pstDevice->uiFlag == MMV_DEVICE_CAMERA && pstDevice->uiCaptureId >= g_uiCameraCount) {
        pstDevice->uiCaptureId = 0;
    }
    UpdateCaptureDevices(pstMmv, pstDevice);
    const bool first = MmvCaptureType(pstMmv) == MMV_CAPTURE_NONE;
    MMV_LOG_INFO("pstDevice->uiFlag(%d), pstMmv->enCaptureType(%d) bFirstOpen (%d)",
                 pstDevice->uiFlag, MmvCaptureType(pstMmv), first ? 1 : 0);
    if (first) {
        pstMmv->hCapture = nullptr;
        TakeDevice(pstMmv, pstDevice, true);
        MmvFlagSet(&pstMmv->ulChannelOpened, 0);
        MmvFlagSet(&pstMmv->ulChannelStarted, 0);
        return 0;
    }
    if (SameSource(pstMmv, pstDevice)) {
        return 0;
    }
    pstMmv->ulOpenSwitch &= ~MMV_SWITCH_CAPTURE;
    CloseCapture(pstMmv);
    const uint32_t oldType = MmvCaptureType(pstMmv);
    const uint32_t oldId = pstMmv->uiCaptureId;
    TakeDevice(pstMmv, pstDevice, false);
    if (oldType == MMV_CAPTURE_CAMERA && MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA) {
        MMV_LOG_INFO("capture ID change:from %d to %d", oldId, pstMmv->uiCaptureId);
    } else {
        MMV_LOG_INFO("capture change:from %d to %d", oldType, MmvCaptureType(pstMmv));
    }
    return 0;
}

void MmvTakeDevice(tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice)
{
    TakeDevice(pstMmv, pstDevice, false);
}

uint32_t OpenCapture(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    MmvSwitchCase c = MmvSwitchCaseOf(pstMmv->ulOpenSwitch, MmvFlagGet(&pstMmv->ulChannelOpened),
                                      MMV_SWITCH_CAPTURE, kMmvOpenLines);
    if (c == MmvSwitchCase::kNeither) {
        return 1;
    }
    if (c == MmvSwitchCase::kOnlyWanted && !CreateCapture(pstMmv)) {
        return 0;
    }
    if (!SizeCapture(pstMmv)) {
        return 0;
    }
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA) {
        uint32_t ret = CaptureSetParams(pstMmv);
        if (ret != 0) {
            MMV_LOG_ERR("err>CaptureSetParams:ret(%d)", ret);
        }
    }
    ConnectUpStreams(pstMmv);
    RegisterLocalFrameCallback(pstMmv);
    return 1;
}

uint32_t StartCapture(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if (MmvSwitchCaseOf(pstMmv->ulStartSwitch, MmvFlagGet(&pstMmv->ulChannelStarted),
                        MMV_SWITCH_CAPTURE, kMmvStartLines) != MmvSwitchCase::kOnlyWanted) {
        return 1;
    }
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA) {
        uint32_t ret = CaptureSetParams(pstMmv);
        if (ret != 0) {
            MMV_LOG_ERR("err>CaptureSetParams:ret(%d)", ret);
        }
    }
    if (pstMmv->hCapture == nullptr) {
        return 1;
    }
    if (MmvCaptureType(pstMmv) != MMV_CAPTURE_EMPTY) {
        MMV_LOG_INFO("ZEV_V_Capture_Start hCapture:%x",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(pstMmv->hCapture)));
        int32_t ret = ZEV_V_Capture_Start(pstMmv->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Start:ret(%d)", ret);
            RaiseStartError(pstMmv);
            return 0;
        }
    }
    if (MmvCaptureType(pstMmv) != MMV_CAPTURE_CAMERA) {
        MmvFlagSet(&pstMmv->bCaptureThreadExit, 0);
        if (OSAK_PthreadCreate(&pstMmv->hCaptureThread, nullptr, MMVActiveCapture, pstMmv) != 0) {
            pstMmv->hCaptureThread = 0;
        }
        MMV_LOG_INFO("pstMmv->hCaptureThread:0x%x", static_cast<unsigned>(pstMmv->hCaptureThread));
    }
    MmvCaptureMarkStarted(pstMmv, true);
    return 1;
}

uint32_t StopCapture(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if (MmvSwitchCaseOf(pstMmv->ulStartSwitch, MmvFlagGet(&pstMmv->ulChannelStarted),
                        MMV_SWITCH_CAPTURE, kMmvStopLines) != MmvSwitchCase::kOnlyState) {
        return 1;
    }
    MmvCaptureMarkStarted(pstMmv, false);
    if (pstMmv->hCapture != nullptr && MmvCaptureType(pstMmv) != MMV_CAPTURE_EMPTY) {
        MMV_LOG_INFO("ZEV_V_Capture_Stop:");
        int32_t ret = ZEV_V_Capture_Stop(pstMmv->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Stop:ret(%d)", ret);
        }
    }
    MMV_LOG_INFO("hCaptureThread is %x, enCaptureType is %d",
                 static_cast<unsigned>(pstMmv->hCaptureThread), MmvCaptureType(pstMmv));
    StopFeeder(pstMmv);
    if (pstMmv->hCapture != nullptr) {
        CaptureRefreshView(pstMmv, 0);
    }
    return 1;
}

void MmvCaptureMarkStarted(tagMMVINSTANCE *pstMmv, bool bStarted)
{
    MmvLockHeld held(g_hSvcHanderLock);
    if (bStarted) {
        MmvBitsSet(&pstMmv->ulChannelStarted, MMV_SWITCH_CAPTURE);
    } else {
        MmvBitsClear(&pstMmv->ulChannelStarted, MMV_SWITCH_CAPTURE);
    }
}

uint32_t CloseCapture(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if (MmvSwitchCaseOf(pstMmv->ulOpenSwitch, MmvFlagGet(&pstMmv->ulChannelOpened),
                        MMV_SWITCH_CAPTURE, kMmvCloseLines) != MmvSwitchCase::kOnlyState) {
        return 1;
    }
    DeRegisterLocalFrameCallback(pstMmv);
    pstMmv->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
    uint32_t ret = StopCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopCapture:ret(%d)", ret);
    }
    EngineCaptureClose(pstMmv);
    MmvBitsClear(&pstMmv->ulChannelOpened, MMV_SWITCH_CAPTURE);
    return 1;
}

uint32_t EngineCaptureClose(tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_DATA) {
        MDUninit();
    }
    {
        // The command-queue worker reads the capture handle under this lock to disconnect the
        // up streams of a table posted just before the close: it sees the capture either
        // still there or gone, never a deleted one.
        MmvLockHeld held(g_hSvcHanderLock);
        DisconnectUpStreams(pstMmv);
        if (pstMmv->hCapture == nullptr) {
            return 0;
        }
        MMV_LOG_INFO("ZEV_V_Capture_Delete &pstMmv->hCapture:(%x), pstMmv->hCapture:(%x)",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(&pstMmv->hCapture)),
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(pstMmv->hCapture)));
        int32_t ret = ZEV_V_Capture_Delete(pstMmv->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Delete:ret(%d)", ret);
            return 0;
        }
        pstMmv->hCapture = nullptr;
    }
    // Only this instance's camera is forgotten; another instance's capture stays current.
    MmvCurrCaptureClear(pstMmv);
    return 0;
}

uint32_t DeRegisterLocalFrameCallback(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hCapture == nullptr) {
        return 0;  // nothing can be hooked on no capture
    }
    int32_t ret =
        ZEV_V_DFX_SetHookCallback(pstMmv->hCapture, nullptr, reinterpret_cast<uintptr_t>(pstMmv),
                                  ZEV_V_HOOK_CAPTURE_OUTPUT, nullptr);
    if (ret != ZEV_V_OK) {
        MMV_LOG_ERR("err>>dereg ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_CAPTURE_OUTPUT):ret(%d)", ret);
        return 1;
    }
    MMV_LOG_INFO("%p OK", pstMmv->hCapture);
    return 0;
}

void CaptureRefreshView(tagMMVINSTANCE *pstMmv, uint32_t bAddView)
{
    MMV_LOG_INFO("pstMmv:%u, bAddView:%u",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(pstMmv)), bAddView);
    if (pstMmv->pfnCallBack == nullptr) {
        return;
    }
    uint32_t event = MMV_NEED_REFRESH_CAMERA_VIEW;
    if (pstMmv->bPreview != 0) {
        MMV_LOG_INFO("MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW, addview:%d, Preview:%d", bAddView,
                     pstMmv->bPreview);
        event = MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW;
    } else {
        MMV_LOG_INFO("MMV_NEED_REFRESH_CAMERA_VIEW, addview:%d", bAddView);
    }
    MmvRaise(pstMmv->pfnCallBack, pstMmv, event, pstMmv->pUserData, &bAddView, sizeof(bAddView));
}

void CallbackLocalFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame)
{
    (void)ullUser;
    (void)uiHookId;
    if (pstFrame == nullptr) {
        return;
    }
    if (CountFrame(kCountLocal)) {
        MMV_TRACE_DBG("CallbackLocalFrame %d*%d ", pstFrame->uiWidth, pstFrame->uiHeight);
    }
    MMV_PFN_FRAME_CALLBACK pfnLocal = g_stFrameCallbacks.pfnLocal.load();
    if (pfnLocal != nullptr) {
        pfnLocal(pstFrame->uiWidth, pstFrame->uiHeight,
                 reinterpret_cast<char *>(const_cast<uint8_t *>(pstFrame->pucData)),
                 pstFrame->uiLength);
    }
}

void CallbackSVCFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame)
{
    (void)uiHookId;
    if (pstFrame == nullptr) {
        return;
    }
    const uint32_t ssrc = static_cast<uint32_t>(ullUser);
    if (CountFrame(kCountSvc)) {
        MMV_TRACE_DBG("CallbackSVCFrame ssrc(%d) %d*%d ", ssrc, pstFrame->uiWidth,
                      pstFrame->uiHeight);
    }
    MMV_PFN_SVC_FRAME_CALLBACK pfnSvc = g_stFrameCallbacks.pfnSvc.load();
    if (pfnSvc != nullptr) {
        pfnSvc(reinterpret_cast<void *>(static_cast<uintptr_t>(ssrc)), pstFrame->uiWidth,
               pstFrame->uiHeight,
               reinterpret_cast<char *>(const_cast<uint8_t *>(pstFrame->pucData)),
               pstFrame->uiLength);
    }
}
