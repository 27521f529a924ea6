// Changes to a running stream without closing it: another capture source or camera rotation,
// another local window or local display settings, and the remote render settings applied again.
// The switch words of the instance as they were when a change began tell what was open and
// what was running, so the change restores exactly that.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"

namespace {

constexpr uint32_t kRenderDisplayBits = 0x2e;

unsigned Hex(const void *p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

void EngineRenderRemoveStream(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hLclRender == nullptr) {
        MMV_LOG_ERR("err>ZEV_V_Render_RemoveStream, but render is null");
        return;
    }
    int32_t ret = ZEV_V_Render_RemoveStream(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_RemoveStream(localrender,capture):ret(%d)", ret);
        return;
    }
    MMV_LOG_INFO("ZEV_V_Render_RemoveStream ok");
}

void EngineRenderAddStream(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hLclRender == nullptr) {
        MMV_LOG_INFO("ZEV_V_Render_AddStream, but render is null");
        return;
    }
    int32_t ret = ZEV_V_Render_AddStream(pstMmv->hLclRender, pstMmv->hCapture);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_AddStream(localrender,capture)ret:%d", ret);
        return;
    }
    MMV_LOG_INFO("ZEV_V_Render_AddStream ok ");
}

// Takes the source of the device record in place of the current one, restoring what was open
// and started (ulOpen and ulStart: the switch words when the change began).
void ChangeSource(tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice, uint32_t ulOpen,
                  uint32_t ulStart)
{
    pstMmv->ulStartSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
    uint32_t ret = StopLocalRender(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopLocalRender:ret(%d)", ret);
    }
    EngineRenderRemoveStream(pstMmv);
    pstMmv->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
    ret = StopCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopCapture:ret(%d)", ret);
    }
    pstMmv->ulOpenSwitch &= ~MMV_SWITCH_CAPTURE;
    ret = CloseCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>CloseCapture:ret(%d)", ret);
    }

    // Any record with the camera bit is a camera; other flags are taken as they stand.
    tagMMVDEVICE device = *pstDevice;
    if (device.uiFlag & MMV_DEVICE_CAMERA) {
        device.uiFlag = MMV_DEVICE_CAMERA;
        pstMmv->uiCaptureRotation = device.uiVideoOrient;
    }
    device.acFileInName[sizeof(device.acFileInName) - 1] = '\0';
    MmvTakeDevice(pstMmv, &device);
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_PICTURE) {
        MMV_LOG_INFO("pstMmv->acCaptureFile: %s", pstMmv->acCaptureFile);
    }
    MMV_LOG_INFO("new capture type:%d OpenCapture Rotation:%d", MmvCaptureType(pstMmv),
                 pstMmv->uiCaptureRotation);

    if (ulOpen & MMV_SWITCH_CAPTURE) {
        pstMmv->ulOpenSwitch |= MMV_SWITCH_CAPTURE;
        ret = OpenCapture(pstMmv);
        if (ret != 1) {
            MMV_LOG_ERR("err>OpenCapture:ret(%d)", ret);
        }
    }
    if (ulStart & MMV_SWITCH_CAPTURE) {
        pstMmv->ulStartSwitch |= MMV_SWITCH_CAPTURE;
        ret = StartCapture(pstMmv);
        if (ret != 1) {
            MMV_LOG_ERR("err>StartCapture:%d", ret);
        } else if (pstMmv->hCapture != nullptr) {
            CaptureRefreshView(pstMmv, 1);
        }
    }
    EngineRenderAddStream(pstMmv);
    if (ulStart & MMV_SWITCH_LOCAL_RENDER) {
        pstMmv->ulStartSwitch |= MMV_SWITCH_LOCAL_RENDER;
        ret = StartLocalRender(pstMmv);
        if (ret != 1) {
            MMV_LOG_ERR("err>StartLocalRender:ret(%d)", ret);
        }
    }
}

struct WindowUse {
    void *hWindow;
    tagMMVINSTANCE *pstSelf;
    tagMMVINSTANCE *pstUser;
};

bool FindWindowUser(tagMMVINSTANCE *pstMmv, void *pvCtx)
{
    auto *use = static_cast<WindowUse *>(pvCtx);
    if (pstMmv != use->pstSelf && pstMmv->hLclWindow == use->hWindow) {
        use->pstUser = pstMmv;
        return false;
    }
    return true;
}

// Takes the window away from the first other instance that draws its preview into it. The
// caller serialises every stream call, so the other instance's fields are not read meanwhile.
void DelWindowInUse(tagMMVINSTANCE *pstSelf, void *hWindow)
{
    if (hWindow == nullptr) {
        MMV_LOG_ERR("err>window is null");
        return;
    }
    WindowUse use = {hWindow, pstSelf, nullptr};
    MmvListWalk(FindWindowUser, &use);
    tagMMVINSTANCE *other = use.pstUser;
    if (other == nullptr) {
        return;
    }
    MMV_LOG_INFO("%x is using %x as local window, closing", Hex(other), Hex(hWindow));
    const uint32_t ulOpen = other->ulOpenSwitch;
    const uint32_t ulStart = other->ulStartSwitch;
    other->ulOpenSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
    uint32_t ret = CloseLocalRender(other);
    if (ret != 1) {
        MMV_LOG_ERR("err>CloseLocalRender:%d", ret);
    }
    other->ulOpenSwitch = ulOpen;
    other->ulStartSwitch = ulStart;
    other->hLclWindow = nullptr;
}

// The checks both changes start with: 0 to go on, else the call's result.
uint32_t CheckChangeArgs(const void *hMmv, const void *pvRecord, const char *pcNullRecord)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr) {
        MMV_LOG_ERR("hMmv is null!");
        return 3;
    }
    if (pvRecord == nullptr) {
        MMV_LOG_ERR("%s", pcNullRecord);
        return 4;
    }
    return 0;
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVModifyDevice(void *hMmv, tagMMVDEVICE *pstDevice)
{
    MMV_LOG_INFO("Enter(%08x,%08x)", Hex(hMmv), Hex(pstDevice));
    uint32_t bad = CheckChangeArgs(hMmv, pstDevice, "pstDevice is null!");
    if (bad != 0) {
        return bad;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    MMV_LOG_INFO("ulChannelStarted: 0x%x pstDevice->uiFlag:%d",
                 MmvFlagGet(&pstMmv->ulChannelStarted), pstDevice->uiFlag);
    const uint32_t oldRotation = pstMmv->uiCaptureRotation;
    if (pstDevice->uiVideoOrient != oldRotation) {
        MMV_LOG_INFO("uiOldRotation: %u", oldRotation);
    }
    const uint32_t ulOpen = pstMmv->ulOpenSwitch;
    const uint32_t ulStart = pstMmv->ulStartSwitch;
    bool change = false;
    if (pstDevice->uiFlag & MMV_DEVICE_CAMERA) {
        if (g_uiCameraCount == 0) {
            MMV_LOG_ERR("ZEV_V_Engine_GetCameraCount fail! ret(%d)", 0);
            return 1;
        }
        if (pstDevice->uiCaptureId >= g_uiCameraCount) {
            MMV_LOG_ERR("err>exceed max capture count: %d", g_uiCameraCount);
            return 4;
        }
        if (MmvCaptureType(pstMmv) != MMV_CAPTURE_CAMERA) {
            MMV_LOG_INFO("current type(%d) change to camera", MmvCaptureType(pstMmv));
            change = true;
        } else if (pstDevice->uiCaptureId != pstMmv->uiCaptureId ||
                   pstDevice->uiUniDeviceId != pstMmv->uiUniDeviceId) {
            MMV_LOG_INFO("uiCaptureId:%d uiDeciveID:%d uiLargeView:%d, uniDeviceId(old:%u,new:%u)",
                         pstDevice->uiCaptureId, pstMmv->uiCaptureId, 0, pstMmv->uiUniDeviceId,
                         pstDevice->uiUniDeviceId);
            change = true;
        }
    } else if (pstDevice->uiFlag & MMV_DEVICE_DATA) {
        if (MmvCaptureType(pstMmv) != MMV_CAPTURE_DATA) {
            MMV_LOG_INFO("current type(%d) change to data", MmvCaptureType(pstMmv));
            change = true;
        }
    } else if (pstDevice->uiFlag & MMV_DEVICE_PICTURE) {
        char name[sizeof(pstDevice->acFileInName)];
        memcpy(name, pstDevice->acFileInName, sizeof(name));
        name[sizeof(name) - 1] = '\0';
        MMV_LOG_INFO("pstDevice->acFileInName: %s", name);
        change = true;
    }
    if (change) {
        ChangeSource(pstMmv, pstDevice, ulOpen, ulStart);
    }
    if ((pstDevice->uiFlag & MMV_DEVICE_CAMERA) && pstDevice->uiVideoOrient != oldRotation) {
        MMV_LOG_INFO("Rotation old:%u, new:%u", oldRotation, pstDevice->uiVideoOrient);
        pstMmv->uiCaptureRotation = pstDevice->uiVideoOrient;
        uint32_t ret = CaptureSetParams(pstMmv);
        if (ret != 0) {
            MMV_LOG_ERR("err>CaptureSetParams:ret(%d)", ret);
        }
    }
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVModifyRender(void *hMmv, tagMMVRENDER *pstRender, uint32_t ulFlag)
{
    MMV_LOG_INFO("enter(%08x,%08x,%08x)", Hex(hMmv), Hex(pstRender), ulFlag);
    uint32_t bad = CheckChangeArgs(hMmv, pstRender, "pstRender is null!");
    if (bad != 0) {
        return bad;
    }
    if ((ulFlag & 0x3u) == 0) {
        MMV_LOG_ERR("ulFlag is invalid!");
        return 4;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if ((ulFlag & 0x1u) == 0) {
        return 0;
    }
    MMV_LOG_INFO("pstRender->uiFlag: %08x, pstRender->hRender:%p", pstRender->uiFlag,
                 pstRender->hRender);
    const uint32_t ulOpen = pstMmv->ulOpenSwitch;
    const uint32_t ulStart = pstMmv->ulStartSwitch;
    if (pstRender->uiFlag & MMV_RENDER_WINDOW) {
        if (pstRender->hRender == pstMmv->hLclWindow) {
            MMV_LOG_INFO("modifying local render, but window is same: do not modify");
        } else {
            MMV_LOG_INFO("modifying local render");
            DelWindowInUse(pstMmv, pstRender->hRender);
            pstMmv->ulOpenSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
            uint32_t ret = CloseLocalRender(pstMmv);
            if (ret != 1) {
                MMV_LOG_ERR("err>CloseLocalRender:ret(%d)", ret);
            }
            pstMmv->hLclWindow = pstRender->hRender;
            if (ulOpen & MMV_SWITCH_LOCAL_RENDER) {
                pstMmv->ulOpenSwitch |= MMV_SWITCH_LOCAL_RENDER;
                memcpy(pstMmv->acLclStartImage, pstRender->acStartImage,
                       sizeof(pstMmv->acLclStartImage));
                pstMmv->acLclStartImage[sizeof(pstMmv->acLclStartImage) - 1] = '\0';
                ret = OpenLocalRender(pstMmv);
                if (ret != 1) {
                    MMV_LOG_ERR("err>OpenLocalRender:ret(%d)", ret);
                }
            }
            if (ulStart & MMV_SWITCH_LOCAL_RENDER) {
                pstMmv->ulStartSwitch |= MMV_SWITCH_LOCAL_RENDER;
                ret = StartLocalRender(pstMmv);
                if (ret != 1) {
                    MMV_LOG_ERR("err>StartLocalRender:ret(%d)", ret);
                }
            }
        }
    }
    if (pstRender->uiFlag & kRenderDisplayBits) {
        pstMmv->uiLclDisplayMode = MmvDisplayMode(pstRender->uiDisplayType);
        MMV_LOG_INFO("[local]DisplayType:%u [0:NONE, 1:PAD, 2:CROP, 3:ORIG]",
                     pstMmv->uiLclDisplayMode);
        pstMmv->uiLclMirrorType = pstRender->uiMirrorType;
        pstMmv->uiLclRotateType = pstRender->uiRotateType;
        pstMmv->uiLclOrientation = pstRender->uiOrientation;
        MMV_LOG_INFO(
            "LocalRenderSetParams:display(%d), mirror(%u), rotate(%u), "
            "DevideOrientation(%u)",
            pstMmv->uiLclDisplayMode, pstMmv->uiLclMirrorType, pstMmv->uiLclRotateType,
            pstMmv->uiLclOrientation);
        uint32_t ret = LocalRenderSetParams(pstMmv);
        if (ret != 0) {
            MMV_LOG_ERR("err>LocalRenderSetParams:ret(%d)", ret);
            return 1;
        }
    }
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVSvcSetRmtRenderParam(void *hMmv)
{
    if (hMmv == nullptr) {
        MMV_LOG_ERR("MMVSvcSetRmtRenderParam hMmv is null");
        return 1;
    }
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    MmvDownStreamLocked downs(pstMmv);  // the renders stay while they are set
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        ZEV_V_HANDLE hRender = pstMmv->astSvcDownStream[i].hRmtRender;
        if (hRender == nullptr) {
            continue;
        }
        MMV_LOG_INFO("MMVSvcSetRmtRenderParam: down stream %u, render %x", i, Hex(hRender));
        (void)RemoteRenderSetParams(pstMmv, hRender);
    }
    return 0;
}

}  // extern "C"
