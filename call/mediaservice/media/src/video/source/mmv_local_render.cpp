// The local render of a video instance (its own capture in the host's local window, with a start
// image before the first frame), the local preview start that brings capture and render up
// together, and the render parameters of the local render and of the SVC remote renders.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "nuv_bmp_file.h"
#include "osak_host_file.h"

namespace {

// Stored display type by requested type 0..6; anything above 6 is stored as pad.
constexpr uint32_t kDisplayModes[] = {0, 1, 2, 1, 1, 1, 6};
constexpr uint32_t kDisplayPad = 1;
constexpr uint32_t kDisplayAdapt = 6;
constexpr uint32_t kRotateAngles[] = {0, 90, 180, 270};
constexpr uint32_t kMirrorY = 2;
constexpr uint32_t kLocalFrameRate = 15;
constexpr uint32_t kRemoteFrameRate = 30;
constexpr uint32_t kStartImageFormat = ZEV_V_FORMAT_BMP;
constexpr uint32_t kMaxFrameSide = 65535;
constexpr size_t kFrameSizeText = 32;

uint32_t RotateAngle(uint32_t uiRotateType)
{
    return uiRotateType < sizeof(kRotateAngles) / sizeof(kRotateAngles[0])
               ? kRotateAngles[uiRotateType]
               : 0;
}

ZEV_V_RENDER_PARAMS RenderRecord(uint32_t uiMode, uint32_t uiRotateType, uint32_t uiMirrorType,
                                 uint32_t uiFrameRate)
{
    ZEV_V_RENDER_PARAMS record;
    memset(&record, 0, sizeof(record));
    record.eDisplayMode = uiMode;
    record.eRotateAngle = RotateAngle(uiRotateType);
    record.bMirror = uiMirrorType == kMirrorY ? 1 : 0;  // an x mirror is not passed on
    record.uiFrameRate = uiFrameRate;
    return record;
}

unsigned Hex(const void *p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Hands the whole start-image file to the render. 0 done, 4 no image, 1 any failure. The file is
// the host's: read through OSAK_HostFileRead (a regular file of at most kMaxFileBytes, on a
// reader thread waited for at most OSAK_HOST_FILE_WAIT_MS), so that a pipe, a device or a mount
// that hangs never holds the video thread, and with it the stream's close and the stop, for
// longer.
uint32_t RenderSetStartImg(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->acLclStartImage[0] == '\0') {
        MMV_LOG_INFO("pcStartImg is null!");
        return 4;
    }
    MMV_LOG_INFO("image file:%s", pstMmv->acLclStartImage);
    OSAK_S_HostFile file;
    const int read = OSAK_HostFileRead(pstMmv->acLclStartImage, nuvbmp::kMaxFileBytes, 0,
                                       OSAK_HOST_FILE_WAIT_MS, &file);
    switch (read) {
    case OSAK_HOST_FILE_OK:
        break;
    case OSAK_HOST_FILE_NO_FILE:
        MMV_LOG_ERR("err>open file err");
        return 1;
    case OSAK_HOST_FILE_TOO_LARGE:
        MMV_LOG_ERR("err>start image too large:%llu > %u",
                    static_cast<unsigned long long>(file.ullFileSize), nuvbmp::kMaxFileBytes);
        return 1;
    default:
        MMV_LOG_ERR("err>start image not read: %s", OSAK_HostFileResultText(read));
        return 1;
    }
    if (file.uiLength == 0) {
        return 1;
    }
    MMV_LOG_INFO("file length:%d", static_cast<int>(file.uiLength));
    MMV_LOG_INFO("ZEV_V_Render_SetStartImage hRender:%x", Hex(pstMmv->hLclRender));
    ZEV_V_START_IMAGE image;
    memset(&image, 0, sizeof(image));
    image.uiFormat = kStartImageFormat;
    image.pucData = file.pucData;
    image.uiLength = file.uiLength;
    // The engine copies the bytes during the call.
    int32_t ret = ZEV_V_Render_SetStartImage(pstMmv->hLclRender, &image);
    OSAK_HostFileFree(&file);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_SetStartImage:%d", ret);
        return 1;
    }
    MMV_LOG_INFO("ZEV_V_Render_SetStartImage ok");
    return 0;
}

// Removes the capture from the local render and deletes it; the handle is cleared.
void DropLocalRender(tagMMVINSTANCE *pstMmv)
{
    int32_t ret = ZEV_V_Render_RemoveStream(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_RemoveStream(localrender,capture):ret(%d)", ret);
    }
    ret = ZEV_V_Render_Delete(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Delete(local render):ret(%d)", ret);
    }
    pstMmv->hLclRender = nullptr;
}

// A render that exists is stopped, emptied and deleted before a new one is made.
void TearDownForReopen(tagMMVINSTANCE *pstMmv)
{
    MMV_LOG_INFO("ZEV_V_Render_RemoveStream:render=%x, local render", Hex(pstMmv->hLclRender));
    int32_t ret = ZEV_V_Render_Stop(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Render_Stop: ret(%d)", ret);
    }
    ret = ZEV_V_Render_RemoveStream(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Render_RemoveStream: ret(%d)", ret);
    }
    MmvBitsClear(&pstMmv->ulChannelStarted, MMV_SWITCH_LOCAL_RENDER);
    MMV_LOG_INFO("ZEV_V_Render_Delete:render=%x, reopen local render", Hex(pstMmv->hLclRender));
    ret = ZEV_V_Render_Delete(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Render_Delete: ret(%d)", ret);
    }
    pstMmv->hLclRender = nullptr;
    MmvBitsClear(&pstMmv->ulChannelOpened, MMV_SWITCH_LOCAL_RENDER);
}

}  // namespace

uint32_t MmvDisplayMode(uint32_t uiDisplayType)
{
    return uiDisplayType < sizeof(kDisplayModes) / sizeof(kDisplayModes[0])
               ? kDisplayModes[uiDisplayType]
               : kDisplayPad;
}

uint32_t StartLocalPreview(tagMMVINSTANCE *pstMmv)
{
    pstMmv->ulOpenSwitch |= MMV_SWITCH_CAPTURE | MMV_SWITCH_LOCAL_RENDER;
    MMV_LOG_INFO("[DEBUG]open switch:%x", pstMmv->ulOpenSwitch);
    uint32_t ret = OpenCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>OpenSvcLocalVideo-OpenCapture:%d", ret);
    }
    ret = OpenLocalRender(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>OpenLocalVideo-OpenLocalRender:%d", ret);
    }
    pstMmv->ulStartSwitch |= MMV_SWITCH_CAPTURE | MMV_SWITCH_LOCAL_RENDER;
    MMV_LOG_INFO("[DEBUG]start switch:%x", pstMmv->ulStartSwitch);
    ret = StartLocalRender(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StartLocalRender error ret(%d)", ret);
    }
    ret = StartCapture(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StartCapture error ret(%d)", ret);
    } else if (pstMmv->hCapture != nullptr) {
        CaptureRefreshView(pstMmv, 1);
    }
    return 1;
}

uint32_t OpenLocalRender(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    // Only the wanted bit counts: an open always makes the render afresh.
    if ((pstMmv->ulOpenSwitch & MMV_SWITCH_LOCAL_RENDER) == 0) {
        MMV_LOG_INFO("%s", kMmvOpenLines.pcNeither);
        return 1;
    }
    MMV_LOG_INFO("%s", kMmvOpenLines.pcOnlyWanted);
    if (pstMmv->hLclWindow == nullptr) {
        MMV_LOG_ERR("err>>but the window is null");
        return 1;
    }
    if (pstMmv->hLclRender != nullptr) {
        TearDownForReopen(pstMmv);
    }
    int32_t ret = ZEV_V_Render_Create(&pstMmv->hLclRender, pstMmv->hLclWindow, 0);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Create(local render):ret(%d)", ret);
        pstMmv->hLclRender = nullptr;
        return 0;
    }
    MMV_LOG_INFO("ZEV_V_Render_Create(local render) ok, hLclRender:%x hLclWindow:%x",
                 Hex(pstMmv->hLclRender), Hex(pstMmv->hLclWindow));
    if (pstMmv->hCapture == nullptr) {
        MMV_LOG_ERR("err>capture handle is null!");
        return 1;
    }
    uint32_t img = RenderSetStartImg(pstMmv);
    if (img != 0) {
        MMV_LOG_DBG("err>RenderSetStartImg:ret(%d)", img);
    }
    MMV_LOG_INFO("ZEV_V_Render_AddStream:local render(%x), capture(%x)", Hex(pstMmv->hLclRender),
                 Hex(pstMmv->hCapture));
    ret = ZEV_V_Render_AddStream(pstMmv->hLclRender, pstMmv->hCapture);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_AddStream(render,capture), ret(%d)", ret);
        ret = ZEV_V_Render_Delete(pstMmv->hLclRender);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_Delete(local render):ret(%d)", ret);
        }
        pstMmv->hLclRender = nullptr;
        return 0;
    }
    uint32_t params = LocalRenderSetParams(pstMmv);
    if (params != 0) {
        MMV_LOG_ERR("err>LocalRenderSetParams:ret(%d)", params);
        DropLocalRender(pstMmv);
        return 0;
    }
    MmvBitsSet(&pstMmv->ulChannelOpened, MMV_SWITCH_LOCAL_RENDER);
    return 1;
}

uint32_t StartLocalRender(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if (MmvSwitchCaseOf(pstMmv->ulStartSwitch, MmvFlagGet(&pstMmv->ulChannelStarted),
                        MMV_SWITCH_LOCAL_RENDER, kMmvStartLines) != MmvSwitchCase::kOnlyWanted) {
        return 1;
    }
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_EMPTY) {
        MMV_LOG_ERR("err>capture is empty, do not start");
        return 1;
    }
    if (pstMmv->hLclRender == nullptr) {
        return 1;
    }
    MMV_LOG_INFO("zev_V_StartRender local:render(%x), hCapture: (%x)", Hex(pstMmv->hLclRender),
                 Hex(pstMmv->hCapture));
    int32_t ret = ZEV_V_Render_Start(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Start(render,capture):ret(%d)", ret);
        return 0;
    }
    MMV_LOG_INFO("ZEV_V_Render_Start ok");
    MmvBitsSet(&pstMmv->ulChannelStarted, MMV_SWITCH_LOCAL_RENDER);
    return 1;
}

uint32_t StopLocalRender(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    MmvSwitchCase c = MmvSwitchCaseGet(pstMmv->ulStartSwitch, MmvFlagGet(&pstMmv->ulChannelStarted),
                                       MMV_SWITCH_LOCAL_RENDER);
    if (c != MmvSwitchCase::kOnlyState) {
        MmvSwitchCaseOf(pstMmv->ulStartSwitch, MmvFlagGet(&pstMmv->ulChannelStarted),
                        MMV_SWITCH_LOCAL_RENDER, kMmvStopLines);
        return 1;
    }
    MMV_LOG_INFO("not Stoped, Stoping pstMmv->hLclRender is %x", Hex(pstMmv->hLclRender));
    if (pstMmv->hLclRender != nullptr) {
        MMV_LOG_INFO("zev_V_StopRender Local :render(%x), hCapture: (%x)", Hex(pstMmv->hLclRender),
                     Hex(pstMmv->hCapture));
        int32_t ret = ZEV_V_Render_Stop(pstMmv->hLclRender);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_Stop:ret(%d)", ret);
        }
    }
    MmvBitsClear(&pstMmv->ulChannelStarted, MMV_SWITCH_LOCAL_RENDER);
    return 1;
}

uint32_t CloseLocalRender(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>pstMmv is null");
        return 0;
    }
    MMV_LOG_INFO("%s", MmvCaptureTypeLine(MmvCaptureType(pstMmv)));
    if (MmvSwitchCaseOf(pstMmv->ulOpenSwitch, MmvFlagGet(&pstMmv->ulChannelOpened),
                        MMV_SWITCH_LOCAL_RENDER, kMmvCloseLines) != MmvSwitchCase::kOnlyState) {
        return 1;
    }
    pstMmv->ulStartSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
    uint32_t ret = StopLocalRender(pstMmv);
    if (ret != 1) {
        MMV_LOG_ERR("err>StopLocalRender:%d", ret);
    }
    EngineCloseLocalRender(pstMmv);
    MmvBitsClear(&pstMmv->ulChannelOpened, MMV_SWITCH_LOCAL_RENDER);
    return 1;
}

void EngineCloseLocalRender(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hLclRender == nullptr) {
        return;
    }
    int32_t ret = ZEV_V_Render_RemoveStream(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_RemoveStream(localrender,capture):ret(%d)", ret);
    }
    MMV_LOG_INFO("ZEV_V_Render_Delete &pstMmv->hLclRender:(%x), pstMmv->hLclRender:(%x)",
                 Hex(&pstMmv->hLclRender), Hex(pstMmv->hLclRender));
    ret = ZEV_V_Render_Delete(pstMmv->hLclRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Delete(local render):ret(%d)", ret);
    }
    MMV_LOG_INFO("pstMmv->hLclWindow:%x", Hex(pstMmv->hLclWindow));
    pstMmv->hLclRender = nullptr;
}

void SetLocalRenderParams(tagMMVINSTANCE *pstMmv, const tagMMVOPENPARAMS *pstParams)
{
    const tagMMVRENDER &render = pstParams->stLocalRender;
    pstMmv->hLclWindow = render.hRender;
    MMV_LOG_INFO(
        "[local]DisplayType:%u [0:NONE, 1:PAD, 2:CROP, 3:ORIG, 4:ENCPAD, 5:ENCCROP, 6: "
        "ADAPT]",
        render.uiDisplayType);
    pstMmv->uiLclDisplayMode = MmvDisplayMode(render.uiDisplayType);
    pstMmv->uiLclMirrorType = render.uiMirrorType;
    pstMmv->uiLclRotateType = render.uiRotateType;
    pstMmv->uiLclOrientation = render.uiOrientation;
    pstMmv->stLclShowRect = render.stShowRect;
    MMV_LOG_INFO("pstMmv->stLclShowRect.uiWidth(%u), pstMmv->stLclShowRect.uiHeight(%u)",
                 pstMmv->stLclShowRect.uiWidth, pstMmv->stLclShowRect.uiHeight);
    nuv_strncpy_s(pstMmv->acLclStartImage, sizeof(pstMmv->acLclStartImage), render.acStartImage,
                  sizeof(pstMmv->acLclStartImage) - 1);
}

uint32_t LocalRenderSetParams(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("pstMmv is null!");
        return 4;
    }
    ZEV_V_RENDER_PARAMS record = RenderRecord(pstMmv->uiLclDisplayMode, pstMmv->uiLclRotateType,
                                              pstMmv->uiLclMirrorType, kLocalFrameRate);
    MMV_LOG_INFO("local mirror type:%d [0:no, 1:x mirror, 2:y mirror]", pstMmv->uiLclMirrorType);
    MMV_LOG_INFO("MOBILE ZEV_V_Render_SetParams uiFrameRate(%ufps)", record.uiFrameRate);
    MMV_LOG_INFO("ZEV_V_Render_SetParams hLclRender:%x", Hex(pstMmv->hLclRender));
    if (pstMmv->hLclRender == nullptr) {
        MMV_LOG_DBG("ZEV_V_Render_SetParams, but render is null");
    } else {
        int32_t ret = ZEV_V_Render_SetParams(pstMmv->hLclRender, &record);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_SetParams:ret(%d)", ret);
            return 1;
        }
        MMV_LOG_INFO("ZEV_V_Render_SetParams ok");
    }
    if (pstMmv->uiLclDisplayMode == kDisplayAdapt) {
        MMV_LOG_INFO(
            "ZEV_V_Render_SetHighExtAttribute remote RENDER_DEV_ORITATION  "
            "DevideOrientation(%u)",
            pstMmv->uiLclOrientation);
        int32_t ret =
            ZEV_V_Render_SetHighExtAttribute(pstMmv->hLclRender, ZEV_V_RENDER_DEV_ORITATION,
                                             &pstMmv->uiLclOrientation, sizeof(uint32_t));
        if (ret != ZEV_V_OK) {
            MMV_LOG_ERR("err>ZEV_V_Render_SetHighExtAttribute ZEV_V_RENDER_DEV_ORITATION:ret(%d)",
                        ret);
        }
    }
    return 0;
}

uint32_t RemoteRenderSetParams(tagMMVINSTANCE *pstMmv, ZEV_V_HANDLE hRender)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("pstMmv is null!");
        return 4;
    }
    ZEV_V_RENDER_PARAMS record = RenderRecord(kDisplayAdapt, pstMmv->uiRmtRotateType,
                                              pstMmv->uiRmtMirrorType, kRemoteFrameRate);
    MMV_LOG_INFO("remote mirror type:%d [0:no, 1:x mirror, 2:y mirror]", pstMmv->uiRmtMirrorType);
    MMV_LOG_INFO("ZEV_V_Render_SetParams uiFrameRate(%ufps)", record.uiFrameRate);
    MMV_LOG_INFO(
        "ZEV_V_Render_SetParams hRender:%x, stRenderParam.eDisplayMode:%d, "
        "stRenderParam.eRotateAngle:%d",
        Hex(hRender), record.eDisplayMode, record.eRotateAngle);
    if (hRender == nullptr) {
        MMV_LOG_DBG("err>ZEV_V_Render_SetParams, but render is null");
        return 0;
    }
    int32_t ret = ZEV_V_Render_SetParams(hRender, &record);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_SetParams:ret(%d)", ret);
        return 1;
    }
    MMV_LOG_INFO("ZEV_V_Render_SetParams ok");
    return 0;
}

uint32_t VideoGetFrameSize(uint32_t uiWidth, uint32_t uiHeight, char *pcText)
{
    if (pcText == nullptr || uiWidth > kMaxFrameSide || uiHeight > kMaxFrameSide) {
        MMV_LOG_ERR("err>input error");
        return 0;
    }
    nuv_sprintf_s(pcText, kFrameSizeText, "%d*%d", uiWidth, uiHeight);
    return 1;
}

extern "C" {

ZEV_SVC_VIDEO_API void MMVCtrlVideoRmtRender(float fRate, float fTransX, float fTransY)
{
    (void)fRate;
    (void)fTransX;
    (void)fTransY;
    MMV_LOG_INFO("ZEV_VideoRender_SetScaleRate input is null");
}

ZEV_SVC_VIDEO_API void MMVCtrlDataRmtRender(float fRate, float fTransX, float fTransY)
{
    (void)fRate;
    (void)fTransX;
    (void)fTransY;
    MMV_LOG_INFO("ZEV_VideoRender_SetScaleRate input is null");
}

}  // extern "C"
