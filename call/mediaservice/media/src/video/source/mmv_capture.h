#ifndef MMV_CAPTURE_H_
#define MMV_CAPTURE_H_

/* The capture and local-render steps of a video instance, run on the video media thread by the
 * stream operations: the capture source and its engine capture, the camera capability choice
 * and capture parameters, the feeder of every source but the camera, the local render and
 * preview, and the render parameters.
 *
 * Steps that take an instance give 1 for done (also when there is nothing to do) and 0 for a
 * failure unless stated otherwise. */

#include <stdint.h>

#include <atomic>

#include "mmv_instance.h"
#include "nuv_video_capture.h"

/* ---- Wanted and actual state of the capture and the local render --------------------------- */

/* A wanted bit (open or start switch) against the state bit (opened or started). */
enum class MmvSwitchCase {
    kBoth,        // wanted and in that state
    kNeither,     // neither wanted nor in that state
    kOnlyState,   // in that state, no longer wanted
    kOnlyWanted,  // wanted, not yet in that state
};

/* The line each operation logs for the four cases. */
struct MmvSwitchLines {
    const char *pcBoth;
    const char *pcNeither;
    const char *pcOnlyState;
    const char *pcOnlyWanted;
};

extern const MmvSwitchLines kMmvOpenLines;
extern const MmvSwitchLines kMmvStartLines;
extern const MmvSwitchLines kMmvStopLines;
extern const MmvSwitchLines kMmvCloseLines;

MmvSwitchCase MmvSwitchCaseGet(uint32_t ulWanted, uint32_t ulState, uint32_t uiBit);
/* The case, with its line logged. */
MmvSwitchCase MmvSwitchCaseOf(uint32_t ulWanted, uint32_t ulState, uint32_t uiBit,
                              const MmvSwitchLines &stLines);

/* "capture type:default" and the others, "capture type:unknown" for 0 and values above 6. */
const char *MmvCaptureTypeLine(uint32_t enCaptureType);

/* The picture sizes a capture takes: 96 to 1920 wide, 96 to 1200 high. */
constexpr uint32_t kMmvMinSide = nuvvideo::kMinSide;
constexpr uint32_t kMmvMaxWidth = nuvvideo::kMaxWidth;
constexpr uint32_t kMmvMaxHeight = nuvvideo::kMaxHeight;

/* ---- Capture (mmv_capture.cpp) --------------------------------------------------------------- */

/* Records the wanted device; a device that no longer fits the capture closes it. Writes 0 back
 * into a camera index that is not below the camera count. Always 0. */
uint32_t VideoOpenDevice(tagMMVINSTANCE *pstMmv, tagMMVDEVICE *pstDevice);
/* Takes the source of a device record in place of the current one, as a change of a running
 * stream does: the engine capture is not touched. */
void MmvTakeDevice(tagMMVINSTANCE *pstMmv, const tagMMVDEVICE *pstDevice);
uint32_t OpenCapture(tagMMVINSTANCE *pstMmv);
uint32_t StartCapture(tagMMVINSTANCE *pstMmv);
uint32_t StopCapture(tagMMVINSTANCE *pstMmv);
uint32_t CloseCapture(tagMMVINSTANCE *pstMmv);
/* Sets or clears the capture bit of ulChannelStarted under g_hSvcHanderLock, which the statistics
 * thread holds while it asks the capture for its statistics: the bit is set once the capture
 * runs and cleared before StopCapture stops it or the capture is deleted, so that thread never
 * meets a capture being stopped or a deleted handle. */
void MmvCaptureMarkStarted(tagMMVINSTANCE *pstMmv, bool bStarted);
/* Releases the engine capture whatever the state words say (they are left alone). Always 0. */
uint32_t EngineCaptureClose(tagMMVINSTANCE *pstMmv);
/* 0 done, 1 engine failure. */
uint32_t DeRegisterLocalFrameCallback(tagMMVINSTANCE *pstMmv);
/* Event 18, or 21 for a preview stream, with bAddView as payload; nothing without a callback. */
void CaptureRefreshView(tagMMVINSTANCE *pstMmv, uint32_t bAddView);

/* Engine frame hooks: the local capture (user value the instance) and a down stream's decoder
 * (low word of the user value its SSRC). */
void CallbackLocalFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame);
void CallbackSVCFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame);

/* Frame counters of the hooks, which pace their log lines: 0 the SVC hook, 1 the data hook,
 * 2 the local hook, 3 the received key-frame requests. */
extern std::atomic<uint32_t> g_stCBFrameCount[4];

/* ---- Camera capability choice and capture parameters (mmv_capture_caps.cpp) ------------------ */

/* Chooses the capability of the camera for the wanted size at 15 fps into pstMmv->stCaptureCaps:
 * true when one was found. */
bool GetCaptureCapability(tagMMVINSTANCE *pstMmv, uint32_t uiCaptureId, uint32_t uiWidth,
                          uint32_t uiHeight, uint32_t uiFrameRate);
/* Applies the capture size, rate, rotation and processing to the capture: 0, 1 engine failure,
 * 4 null instance. */
uint32_t CaptureSetParams(tagMMVINSTANCE *pstMmv);
/* The capture processing words {denoise, 0, 0, face-beauty level} kept by the last capture
 * parameter change. */
void MmvGetCaptureProcess(uint32_t auiWords[4]);
void MmvSetFaceBeautyLevel(uint32_t uiLevel);

/* ---- Feeder of the non-camera sources (mmv_feeder.cpp) ---------------------------------------- */

/* The feeding interval in ms of a capture type at a frame rate (at least 1). */
void VideoGetCaptureInterval(uint32_t enCaptureType, const uint32_t *puiFrameRate,
                             uint32_t *puiInterval);
/* Thread entry: feeds the instance's capture until bCaptureThreadExit is set. */
void *MMVActiveCapture(void *pvMmv);

/* ---- 24-bit BMP files (video_bmp.cpp) ---------------------------------------------------------- */

typedef struct tagVIDEOBMPINFO {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiBitCount;
} tagVIDEOBMPINFO;

/* Reads the header of a bottom-up 24-bit BMP file (width 1..1920, height 1..1200) into pstInfo
 * and, with an output buffer of at least width x height x 3 bytes, its pixels top-down without
 * row padding: 0, or -1 for a file it cannot read. */
int VideoBmpReader(const char *pcPath, uint8_t *pucOut, uint32_t uiOutSize,
                   tagVIDEOBMPINFO *pstInfo);

/* ---- The show-bitmap store (md_bitmap.cpp) ----------------------------------------------------- */

/* Holds the store's lock for its life: the stored image cannot change or go meanwhile. */
class MdStoreView {
public:
    MdStoreView();
    ~MdStoreView();
    MdStoreView(const MdStoreView &) = delete;
    MdStoreView &operator=(const MdStoreView &) = delete;

    const uint8_t *Data() const;  // null without an image
    uint32_t Size() const;        // width x height x 3, 0 without an image
    uint32_t Width() const;
    uint32_t Height() const;
};

/* ---- Local render (mmv_local_render.cpp) ------------------------------------------------------- */

/* Opens capture and local render, starts render and capture and asks for a view refresh. Always
 * 1; every step runs whatever the earlier ones gave. */
uint32_t StartLocalPreview(tagMMVINSTANCE *pstMmv);
uint32_t OpenLocalRender(tagMMVINSTANCE *pstMmv);
uint32_t StartLocalRender(tagMMVINSTANCE *pstMmv);
uint32_t StopLocalRender(tagMMVINSTANCE *pstMmv);
uint32_t CloseLocalRender(tagMMVINSTANCE *pstMmv);
/* Removes and deletes the local render whatever the state words say; the window stays. */
void EngineCloseLocalRender(tagMMVINSTANCE *pstMmv);
/* Stores the local render settings of the open parameters; nothing goes to the engine. */
void SetLocalRenderParams(tagMMVINSTANCE *pstMmv, const tagMMVOPENPARAMS *pstParams);
/* Applies the local render settings: 0, 1 engine failure, 4 null instance. */
uint32_t LocalRenderSetParams(tagMMVINSTANCE *pstMmv);
/* Applies the remote render settings to a render: 0 (also for a null render), 1 engine failure,
 * 4 null instance. */
uint32_t RemoteRenderSetParams(tagMMVINSTANCE *pstMmv, ZEV_V_HANDLE hRender);
/* The stored display type of a requested one. */
uint32_t MmvDisplayMode(uint32_t uiDisplayType);
/* "width*height" into a text of at least 32 characters: 1, or 0 for a null text or a side above
 * 65535. */
uint32_t VideoGetFrameSize(uint32_t uiWidth, uint32_t uiHeight, char *pcText);

#endif
