#ifndef MMV_SERVICE_H_
#define MMV_SERVICE_H_

/* Process-wide state of the video service and the service functions that every part of it
 * calls: the engine-error report, the engine message callback, event raising and the state of
 * the current camera. */

#include <atomic>
#include <stdint.h>

#include "mmv_api.h"
#include "mmv_log.h"
#include "nuv_os_adapter.h"
#include "zev_video.h"

/* ---- Start state (MMVInit, MMVExit) ------------------------------------------------------ */

/* 1 from a successful MMVInit to a successful MMVExit. */
extern std::atomic<uint32_t> g_bMmvInited;

/* The three recursive locks, made by MMVInit and freed by a successful MMVExit. When both are
 * held, g_hSvcHanderLock is taken before g_hSvcSendLock (the send path never takes the first).
 * A stream open writes the stream's settings with both held, so a reader holding either one
 * reads them whole. */
extern OSAK_S_Mutex *g_hSvcHanderLock; /* command-queue work, the TMMBR wait, the stream tables */
extern OSAK_S_Mutex *g_hSvcSendLock;   /* encoder packet send */
extern OSAK_S_Mutex *g_hSvcModifyMmv;  /* uiArsMaxBitRate of the instances */

/* Hardware codec facts and the camera count learnt at start. */
extern uint32_t g_bSupportH264HdEncoder;
extern uint32_t g_uiH264HdEncoderMaxCount;
extern uint32_t g_uiMaxScalePNum;
extern uint32_t g_bSupportH264HdDecoder;
extern uint32_t g_uiCameraCount;

/* ---- Engine log settings ----------------------------------------------------------------- */

#define MMV_ENGINE_LOG_PATH_SIZE 236u

/* The engine log folder as last handed to the engine ("" or ending in "/"). */
extern char g_acEngineLogPath[MMV_ENGINE_LOG_PATH_SIZE];
/* Service log level and engine log size in MB (MMVSetLog). */
extern std::atomic<uint32_t> g_uiZevLogLevel;
extern std::atomic<uint32_t> g_uiZevLogSize;
/* Dot-data collection duration (MMVSetDotdataCollectDuration); 0 when off. */
extern std::atomic<uint32_t> g_uiDotdataCollectDuration;

/* The engine start record for a service log level, a log size in MB and a folder ("" or ending
 * in "/"); the record is cleared first. */
void MmvFillEngineRecord(ZEV_V_INIT_PARAMS *pstRecord, uint32_t uiLevel, uint32_t uiSizeMB,
                         const char *pcPath, uint32_t bAutoTestLog);

/* ---- Events -------------------------------------------------------------------------------- */

/* The global event callback and its user value (MMVSetCallback), read together. */
void MmvGetGlobalCallback(MMV_PFN_CALLBACK *ppfnCallback, void **ppUserData);
/* Raises an event through a callback when there is one. No lock may be held. */
void MmvRaise(MMV_PFN_CALLBACK pfnCallback, void *hMmv, uint32_t uiEvent, void *pUserData,
              void *pData, uint32_t uiLength);

/* The external-render frame callbacks (local, remote, data) and the SVC decoded-frame callback,
 * read by the engine's frame hooks. */
struct MmvFrameCallbacks {
    std::atomic<MMV_PFN_FRAME_CALLBACK> pfnLocal{nullptr};
    std::atomic<MMV_PFN_FRAME_CALLBACK> pfnRemote{nullptr};
    std::atomic<MMV_PFN_FRAME_CALLBACK> pfnData{nullptr};
    std::atomic<MMV_PFN_SVC_FRAME_CALLBACK> pfnSvc{nullptr};
};
extern MmvFrameCallbacks g_stFrameCallbacks;

/* The instance that owns the open camera and the camera's id text, compared by message 100.
 * Clear forgets them only when they belong to that instance. */
void MmvCurrCaptureSet(void *hMmv, const char *pcCameraId);
void MmvCurrCaptureClear(const void *hMmv);

/* ---- Engine-error ring --------------------------------------------------------------------- */

#define MMV_ERR_RING_SLOTS 5u
#define MMV_ERR_SLOT_SIZE 2048u

/* Empties the ring and clears the first-failure flag. With bDeliver and a callback, each slot
 * that held text is first raised as event 40 ({0, text}, 2052 bytes), oldest first. */
void MmvErrRingDeliver(void *hMmv, MMV_PFN_CALLBACK pfnCallback, void *pUserData, bool bDeliver);
/* A copy of the ring: the slots, the slot index and the first-failure flag. */
void MmvErrRingRead(char (*pacSlots)[MMV_ERR_SLOT_SIZE], uint32_t *puiIndex, uint32_t *pbNotified);

/* Reports a failed engine call: fmt holds one %d for the engine's result. */
#define MMV_ZEV_ERR(fmt, ret) \
    MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, fmt, (int)(ret), __FUNCTION__, __LINE__)

/* ---- Functions the library exports beside its host API --------------------------------------- */

#ifdef __cplusplus
extern "C" {
#endif

/* Records a failed engine call: logs "[function:line]" and the format applied to the value on
 * the log channel, appends the line to the engine-error ring and raises event 41 for the first
 * report since the ring was last delivered. A value of 0 does nothing. */
ZEV_SVC_VIDEO_API void MMVCallZevInterfaceError(uint32_t uiLogChannel, const char *pcFormat,
                                                int iValue, const char *pcFunction, int iLine);
/* The engine message callback: the user value is the instance for per-object registrations and
 * 0 for engine-wide ones. */
ZEV_SVC_VIDEO_API void NotifyFromZev(uint64_t ullUser, uint32_t uiMsgId, void *pData);
/* Switches the engine's auto-test log: on when the value is 0, off otherwise. */
ZEV_SVC_VIDEO_API void MMVZevAutoTestLogSwitch(uint32_t uiValue);
/* Exit callback of the command-queue worker: calls the detach-thread callback. */
ZEV_SVC_VIDEO_API void VideoNotifySVCThreadExit(void);
/* Keeps in pstLastStat the larger of the two records' values of the per-stream loss and delay
 * figures; nothing else changes. */
ZEV_SVC_VIDEO_API void ReProcessDotdataStatistic(tagMMVDOTDATAREPORT *pstLastStat,
                                                 const tagMMVDOTDATAREPORT *pstSvcVideoChr);

#ifdef __cplusplus
}
#endif

#endif
