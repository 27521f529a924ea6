// Camera snapshots: the host prepares a context, the capture is switched (or a private one
// created) to the camera capability that best fits the wanted size, one BMP picture is taken
// into a large buffer and written to the host's file, and the capture is put back.
//
// The steps run on the caller's thread without a lock of their own, as the host drives them.
// The context names an instance by pointer; it is checked against the instance list at init
// and again whenever the instance's capture is read or written, and the list lock is never held
// across an engine call.

#include <cstring>

#include "mmv_instance.h"
#include "mmv_service.h"
#include "osak_host_file.h"

namespace {

constexpr uint32_t kMaxCaps = 60;
constexpr uint32_t kMinCapRate = 4;  // this rate or less is skipped
constexpr uint32_t kMaxCapRate = 30;
constexpr uint32_t kMaxCapWidth = 1920;
constexpr uint32_t kMaxCapHeight = 1200;
// Large enough for a 24-bit BMP file of the largest capability (1920 x 1200).
constexpr uint32_t kSnapshotBufferSize = 7372800;
constexpr uint32_t kPathBufferSize = 260;

const char kErrParam[] = "param error!";
const char kErrReopen[] = "Fail to create or reopen capture, invalid device index or params!";
const char kErrAlloc[] = "MemAlloc Error!";
const char kErrSnapshot[] = "Fail to snapshot!";
const char kErrSave[] = "Fail to save picture! Please check your path carefully.";

struct CapChoice {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    int32_t iIndex;
};

// The instance's capture as it stands, read under the list lock.
struct InstanceCapture {
    bool bListed = false;
    ZEV_V_HANDLE hCapture = nullptr;
    uint32_t uiCaptureId = 0;
};

InstanceCapture ReadInstanceCapture(const void *pstMmv)
{
    InstanceCapture cap;
    MmvListed listed(pstMmv);
    if (listed.Get() != nullptr) {
        cap.bListed = true;
        cap.hCapture = listed.Get()->hCapture;
        cap.uiCaptureId = listed.Get()->uiCaptureId;
    }
    return cap;
}

// True when the context's capture is the instance's own: the instance is still listed, runs its
// capture on the context's camera, and (once chosen) that capture is the context's.
bool OwnCapture(const tagMMVPICTURECTX *pstCtx, const InstanceCapture &cap)
{
    return cap.bListed && cap.hCapture != nullptr && cap.uiCaptureId == pstCtx->uiCaptureId;
}

// Writes the capability into the instance's stCaptureCaps when it still runs hCapture.
void SetInstanceCaps(const void *pstMmv, ZEV_V_HANDLE hCapture, uint32_t uiWidth, uint32_t uiHeight,
                     uint32_t uiFrameRate)
{
    MmvListed listed(pstMmv);
    tagMMVINSTANCE *mmv = listed.Get();
    if (mmv == nullptr || mmv->hCapture != hCapture) {
        return;
    }
    mmv->stCaptureCaps.uiWidth = uiWidth;
    mmv->stCaptureCaps.uiHeight = uiHeight;
    mmv->stCaptureCaps.uiFrameRate = uiFrameRate;
}

// Goes through the camera's capabilities: the smallest one at least the wanted size (A, the
// lower rate on equal size), else the largest one (B). False with the reason logged.
bool ChooseCapability(tagMMVPICTURECTX *pstCtx, const ZEV_V_CAMERA_INFO *pstCamera,
                      uint32_t uiCount, CapChoice *pstChoice)
{
    CapChoice a{UINT32_MAX, UINT32_MAX, UINT32_MAX, -1};
    CapChoice b{0, 0, 0, -1};
    for (uint32_t i = 0; i < uiCount; i++) {
        ZEV_V_CAMERA_CAPABILITY cap;
        memset(&cap, 0, sizeof(cap));
        int32_t ret = ZEV_V_Engine_EnumCapability(pstCamera, i, &cap);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCapability:ret(%d)", ret);
            continue;
        }
        if (cap.uiFrameRate <= kMinCapRate || cap.uiWidth > kMaxCapWidth ||
            cap.uiHeight > kMaxCapHeight) {
            MMV_LOG_ERR("err>wrong params: caps[%u] (%u*%u), fps(%u)", i, cap.uiWidth, cap.uiHeight,
                        cap.uiFrameRate);
            continue;
        }
        const uint32_t fps = cap.uiFrameRate > kMaxCapRate ? kMaxCapRate : cap.uiFrameRate;
        if (cap.uiWidth >= pstCtx->uiWidth && cap.uiHeight >= pstCtx->uiHeight) {
            bool smaller = cap.uiWidth < a.uiWidth || cap.uiHeight < a.uiHeight;
            bool slower =
                cap.uiWidth == a.uiWidth && cap.uiHeight == a.uiHeight && fps < a.uiFrameRate;
            if (smaller || slower) {
                a = {cap.uiWidth, cap.uiHeight, fps, static_cast<int32_t>(i)};
            }
        }
        if (cap.uiWidth >= b.uiWidth && cap.uiHeight >= b.uiHeight) {
            b = {cap.uiWidth, cap.uiHeight, fps, static_cast<int32_t>(i)};
        }
    }
    if (a.iIndex >= 0) {
        *pstChoice = a;
        return true;
    }
    if (b.uiWidth != 0 && b.uiHeight != 0 && b.uiFrameRate != 0 && b.iIndex >= 0) {
        MMV_LOG_INFO("use max capability!");
        *pstChoice = b;
        return true;
    }
    MMV_LOG_ERR("No capability found!");
    return false;
}

// Sets a size and rate on the context's capture (keeping the record's other words) and starts
// it, logging pcStarted; the instance's own capture records them in its stCaptureCaps too.
uint32_t SetAndStart(tagMMVPICTURECTX *pstCtx, ZEV_V_CAPTURE_PARAMS *pstParams, uint32_t uiWidth,
                     uint32_t uiHeight, uint32_t uiFrameRate, bool bOwn, const char *pcStarted)
{
    pstParams->uiWidth = uiWidth;
    pstParams->uiHeight = uiHeight;
    pstParams->uiFrameRate = uiFrameRate;
    int32_t ret = ZEV_V_Capture_SetParams(pstCtx->hCapture, pstParams);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_SetParams:ret(%d)", ret);
        return 0;
    }
    if (bOwn) {
        SetInstanceCaps(pstCtx->pstMmv, pstCtx->hCapture, uiWidth, uiHeight, uiFrameRate);
    }
    MMV_LOG_INFO("ZEV_V_Capture_SetParams ok");
    ret = ZEV_V_Capture_Start(pstCtx->hCapture);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_Start:ret(%d)", ret);
        return 0;
    }
    MMV_LOG_INFO("%s", pcStarted);
    return 1;
}

bool SameAsOld(const tagMMVPICTURECTX *pstCtx)
{
    return pstCtx->uiCapWidth == pstCtx->uiOldWidth && pstCtx->uiCapHeight == pstCtx->uiOldHeight &&
           pstCtx->uiCapFrameRate == pstCtx->uiOldFrameRate;
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API void mmvTakePicSetErrInfo(tagMMVPICTURECTX *pstCtx, const char *pszErrInfo)
{
    if (pstCtx == nullptr || pszErrInfo == nullptr) {
        return;
    }
    nuv_strncpy_s(pstCtx->acErrInfo, sizeof(pstCtx->acErrInfo), pszErrInfo,
                  sizeof(pstCtx->acErrInfo) - 1);
}

ZEV_SVC_VIDEO_API uint32_t mmvTakePicInit(tagMMVPICTURECTX *pstCtx, const tagMMVPICTUREREQ *pstReq)
{
    if (pstCtx == nullptr) {
        MMV_LOG_ERR("param error");
        return 0;
    }
    // A path that fills its whole field has no terminator: refused rather than cut.
    if (pstReq == nullptr || pstReq->uiWidth == 0 || pstReq->uiHeight == 0 ||
        pstReq->acPath[0] == '\0' ||
        strnlen(pstReq->acPath, sizeof(pstReq->acPath)) == sizeof(pstReq->acPath) ||
        (pstReq->hMmv != nullptr && !ReadInstanceCapture(pstReq->hMmv).bListed)) {
        mmvTakePicSetErrInfo(pstCtx, kErrParam);
        MMV_LOG_ERR("param error");
        return 0;
    }
    memset(pstCtx, 0, sizeof(*pstCtx));
    pstCtx->pstMmv = pstReq->hMmv;
    pstCtx->uiCaptureId = pstReq->uiCaptureId;
    pstCtx->uiWidth = pstReq->uiWidth;
    pstCtx->uiHeight = pstReq->uiHeight;
    memcpy(pstCtx->acPath, pstReq->acPath, strlen(pstReq->acPath) + 1);
    return 1;
}

ZEV_SVC_VIDEO_API uint32_t mmvTakePicCapReopen(tagMMVPICTURECTX *pstCtx)
{
    if (pstCtx == nullptr) {
        return 0;
    }
    if (g_uiCameraCount == 0) {
        MMV_LOG_ERR("ZEV_V_Engine_GetCameraCount fail! ret(%d)", 0);
        return 0;
    }
    if (pstCtx->uiCaptureId >= g_uiCameraCount) {
        MMV_LOG_ERR("err>input param error, capture ID:%d", static_cast<int>(pstCtx->uiCaptureId));
        return 0;
    }
    ZEV_V_CAMERA_INFO camera;
    memset(&camera, 0, sizeof(camera));
    int32_t ret = ZEV_V_Engine_EnumCamera(pstCtx->uiCaptureId, &camera);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCamera:ret(%d)", ret);
        return 0;
    }
    uint32_t count = 0;
    ret = ZEV_V_Engine_GetCapabilityCount(&camera, &count);
    if (ret != ZEV_V_OK || count == 0) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetCapabilityCount:ret(%d)", ret);
        MMV_LOG_ERR("err>ZEV_V_Engine_GetCapabilityCount:ret(%d), count(%u)", ret, count);
        return 0;
    }
    if (count > kMaxCaps) {
        MMV_LOG_ERR("err>camera caps num change:%d to %d", static_cast<int>(count),
                    static_cast<int>(kMaxCaps));
        count = kMaxCaps;
    }
    CapChoice choice{};
    if (!ChooseCapability(pstCtx, &camera, count, &choice)) {
        return 0;
    }
    pstCtx->uiCapWidth = choice.uiWidth;
    pstCtx->uiCapHeight = choice.uiHeight;
    pstCtx->uiCapFrameRate = choice.uiFrameRate;
    MMV_LOG_INFO("Find capture capability: resolution(%u*%u), fps(%u)", choice.uiWidth,
                 choice.uiHeight, choice.uiFrameRate);

    ZEV_V_CAPTURE_PARAMS params;
    memset(&params, 0, sizeof(params));
    const InstanceCapture inst =
        pstCtx->pstMmv != nullptr ? ReadInstanceCapture(pstCtx->pstMmv) : InstanceCapture();
    if (pstCtx->pstMmv != nullptr && !inst.bListed) {
        mmvTakePicSetErrInfo(pstCtx, kErrParam);
        MMV_LOG_ERR("param error");
        return 0;
    }
    const bool own = OwnCapture(pstCtx, inst);
    if (own) {
        pstCtx->hCapture = inst.hCapture;
        ret = ZEV_V_Capture_GetParams(pstCtx->hCapture, &params);
        if (ret != ZEV_V_OK && ret != ZEV_V_PARTIAL) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_GetParams:ret(%d)", ret);
        }
        pstCtx->uiOldWidth = params.uiWidth;
        pstCtx->uiOldHeight = params.uiHeight;
        pstCtx->uiOldFrameRate = params.uiFrameRate;
        MMV_LOG_INFO("use current capture, capture's old params: (%u*%u), fps(%u)", params.uiWidth,
                     params.uiHeight, params.uiFrameRate);
        if (SameAsOld(pstCtx)) {
            MMV_LOG_INFO("resolution not change,not restart capture.");
            return 1;
        }
        ret = ZEV_V_Capture_Stop(pstCtx->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Stop:ret(%d)", ret);
            return 0;
        }
        MMV_LOG_INFO("ZEV_V_Capture_Stop ok");
    } else {
        ret = ZEV_V_Capture_Create(&pstCtx->hCapture, &camera, 0);
        if (ret != ZEV_V_OK) {
            pstCtx->hCapture = nullptr;
            MMV_ZEV_ERR("err>ZEV_V_Capture_Create:ret(%d)", ret);
            return 0;
        }
    }
    return SetAndStart(pstCtx, &params, pstCtx->uiCapWidth, pstCtx->uiCapHeight,
                       pstCtx->uiCapFrameRate, own, "ZEV_V_Capture_Start ok");
}

ZEV_SVC_VIDEO_API uint32_t mmvSavePicture(tagMMVPICTURECTX *pstCtx, const void *pvData,
                                          uint32_t uiDataLen)
{
    if (pstCtx == nullptr || pvData == nullptr || uiDataLen == 0) {
        return 0;
    }
    char *local = NUV_Utf8ToLocale(pstCtx->acPath);
    if (local == nullptr) {
        MMV_LOG_ERR("err NUV_Utf8ToLocale");
        return 0;
    }
    char full[kPathBufferSize];
    if (OSAK_RelPath(local, full, sizeof(full)) != 0) {
        MMV_LOG_ERR("fail to PathCchCanonicalize: \"%s\".", pstCtx->acPath);
        NUV_StrMemFree(local);
        return 0;
    }
    NUV_StrMemFree(local);
    // The host names the file: only a regular file is made or replaced, and a file that does
    // not answer (a pipe, a device, storage that hangs) holds the caller no longer than the
    // writer's bound.
    uint32_t uiNotKept = 0;
    const int iResult =
        OSAK_HostFileWriteEx(full, pvData, uiDataLen, OSAK_HOST_FILE_WRITE_WAIT_MS, &uiNotKept);
    if (iResult == OSAK_HOST_FILE_OK && uiNotKept != 0) {
        // Saved, but a picture that replaced another is now the saver's own where it could not
        // give it the old owner or group: those who could read the old one may not any more.
        const bool bOwner = (uiNotKept & OSAK_HOST_FILE_OWNER_NOT_KEPT) != 0;
        const bool bGroup = (uiNotKept & OSAK_HOST_FILE_GROUP_NOT_KEPT) != 0;
        const bool bMode = (uiNotKept & OSAK_HOST_FILE_MODE_NOT_KEPT) != 0;
        MMV_LOG_WARN("the picture file: saved without its old %s%s%s%s%s: \"%s\".",
                     bOwner ? "owner" : "", bOwner && bGroup ? (bMode ? ", " : " and ") : "",
                     bGroup ? "group" : "", (bOwner || bGroup) && bMode ? " and " : "",
                     bMode ? "mode" : "", pstCtx->acPath);
    }
    if (iResult == OSAK_HOST_FILE_WRITE_FAIL) {
        MMV_LOG_ERR("fail to write file: \"%s\".", pstCtx->acPath);
        return 0;
    }
    if (iResult != OSAK_HOST_FILE_OK) {
        MMV_LOG_ERR("fail to create file: \"%s\".", pstCtx->acPath);
        MMV_LOG_ERR("the picture file: %s", OSAK_HostFileResultText(iResult));
        return 0;
    }
    return 1;
}

ZEV_SVC_VIDEO_API uint32_t mmvTakePic(tagMMVPICTURECTX *pstCtx)
{
    if (pstCtx == nullptr) {
        return 0;
    }
    if (mmvTakePicCapReopen(pstCtx) == 0) {
        mmvTakePicSetErrInfo(pstCtx, kErrReopen);
        return 0;
    }
    auto *buffer = static_cast<uint8_t *>(OSAK_MemMallocD(kSnapshotBufferSize, __LINE__, __FILE__));
    if (buffer == nullptr) {
        mmvTakePicSetErrInfo(pstCtx, kErrAlloc);
        MMV_LOG_ERR("alloc mem error!");
        return 0;
    }
    ZEV_V_SNAPSHOT snapshot;
    memset(&snapshot, 0, sizeof(snapshot));
    snapshot.uiFormat = ZEV_V_FORMAT_BMP;
    snapshot.pucBuffer = buffer;
    snapshot.uiLength = kSnapshotBufferSize;
    int32_t ret = ZEV_V_Capture_GetSnapshot(pstCtx->hCapture, &snapshot);
    if (ret != ZEV_V_OK) {
        mmvTakePicSetErrInfo(pstCtx, kErrSnapshot);
        MMV_ZEV_ERR("err>ZEV_V_Capture_GetSnapshot:ret(%d)", ret);
        OSAK_MemFreeD(buffer, __LINE__, __FILE__);
        return 0;
    }
    pstCtx->uiPicWidth = snapshot.uiWidth;
    pstCtx->uiPicHeight = snapshot.uiHeight;
    // The engine reports the bytes it wrote; never more than the buffer holds.
    const uint32_t length =
        snapshot.uiLength > kSnapshotBufferSize ? kSnapshotBufferSize : snapshot.uiLength;
    uint32_t saved = mmvSavePicture(pstCtx, buffer, length);
    if (saved == 0) {
        mmvTakePicSetErrInfo(pstCtx, kErrSave);
    }
    OSAK_MemFreeD(buffer, __LINE__, __FILE__);
    return saved;
}

ZEV_SVC_VIDEO_API uint32_t mmvTakePicRestore(tagMMVPICTURECTX *pstCtx)
{
    if (pstCtx == nullptr) {
        return 0;
    }
    const InstanceCapture inst =
        pstCtx->pstMmv != nullptr ? ReadInstanceCapture(pstCtx->pstMmv) : InstanceCapture();
    // The channel closed meanwhile: a capture it lent (old values kept) went with it and is not
    // touched; a private one (no old values) is still ours to delete.
    const bool gone = pstCtx->pstMmv != nullptr && !inst.bListed;
    if (gone &&
        (pstCtx->uiOldWidth != 0 || pstCtx->uiOldHeight != 0 || pstCtx->uiOldFrameRate != 0)) {
        mmvTakePicSetErrInfo(pstCtx, kErrParam);
        MMV_LOG_ERR("param error");
        return 0;
    }
    const bool own = OwnCapture(pstCtx, inst) && inst.hCapture == pstCtx->hCapture;
    if (!own && pstCtx->hCapture == nullptr) {
        return 1;  // no capture was made
    }
    if (own) {
        if (SameAsOld(pstCtx)) {
            MMV_LOG_INFO("resolution does not change, don't restart capture.");
            return 1;
        }
        if (pstCtx->uiOldWidth == 0 || pstCtx->uiOldHeight == 0 || pstCtx->uiOldFrameRate == 0) {
            return 1;
        }
    }
    int32_t ret = ZEV_V_Capture_Stop(pstCtx->hCapture);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_Stop:ret(%d)", ret);
        // A private capture that a failed reopen left unstarted is deleted all the same.
        if (own) {
            return 0;
        }
    } else {
        MMV_LOG_INFO("ZEV_V_Capture_Stop ok");
    }
    if (!own) {
        ret = ZEV_V_Capture_Delete(pstCtx->hCapture);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Capture_Delete:%d", ret);
        }
        pstCtx->hCapture = nullptr;
        MMV_LOG_INFO("not current capture, delete the capture!");
        return 1;
    }
    ZEV_V_CAPTURE_PARAMS params;
    memset(&params, 0, sizeof(params));
    ret = ZEV_V_Capture_GetParams(pstCtx->hCapture, &params);
    if (ret != ZEV_V_OK && ret != ZEV_V_PARTIAL) {
        MMV_ZEV_ERR("err>ZEV_V_Capture_GetParams:ret(%d)", ret);
    }
    return SetAndStart(pstCtx, &params, pstCtx->uiOldWidth, pstCtx->uiOldHeight,
                       pstCtx->uiOldFrameRate, true, "restore capture ok");
}

ZEV_SVC_VIDEO_API void mmvTakePicReportResult(tagMMVPICTURECTX *pstCtx, uint32_t uiResult)
{
    if (pstCtx == nullptr) {
        return;
    }
    MMV_LOG_INFO("Take picture result: result(%u), width(%u), height(%u), path(%s)", uiResult,
                 pstCtx->uiPicWidth, pstCtx->uiPicHeight,
                 uiResult == 0 ? pstCtx->acPath : pstCtx->acErrInfo);
}

}  // extern "C"
