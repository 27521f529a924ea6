#ifndef MMV_API_H_
#define MMV_API_H_

/* The exported functions of the video service libZEV_SVC_Video.
 *
 * libZEV_Media binds most of them by name at run time. Results: 0 success, 1 failure or
 * unknown instance, 2 not initialised, 3 null handle, 4 null or bad argument, 5 out of
 * memory. A stream handle (hMmv) is the opaque pointer that MMVOpenChannel hands out and
 * MMVCloseChannel takes back. */

#include <stdint.h>

#include "mmv_records.h"
#include "zev_svc_video_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Life cycle, logs, engine events ---------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVInit(tagMMVINITPARAMS *pstInitParams);
ZEV_SVC_VIDEO_API uint32_t MMVExit(void);
ZEV_SVC_VIDEO_API uint32_t MMVSetLog(uint32_t uiLevel, uint32_t uiSizeMB);
ZEV_SVC_VIDEO_API void MMVUpdateLogParams(uint32_t uiLevel, uint32_t uiSize);
ZEV_SVC_VIDEO_API void MMVUpdateZevLogParams(uint32_t uiLevel, uint32_t uiSizeMB);
/* Switches the video and video-trace log channels: switch, log folder, maximum size in KB,
 * file count, print level, logger switch, host log function, mode (1: through the host
 * function). The two channels' results ORed. */
ZEV_SVC_VIDEO_API int MMVLogSwitch(int iSwitch, const char *pszLogDir, int iMaxSizeKB,
                                   int iFileCount, int iLevel, int iPause,
                                   MMV_PFN_LOG_OUTPUT pfnLogOutput, int iMode);
ZEV_SVC_VIDEO_API uint32_t MMVDoZevNotify(void *pvNotify);
ZEV_SVC_VIDEO_API void MMVEnableNetAte(int iMode);
ZEV_SVC_VIDEO_API uint32_t MMVSetCallback(MMV_PFN_CALLBACK pfnCallback, void *pUserData);
ZEV_SVC_VIDEO_API void MMVSetExRenderCallBack(MMV_PFN_FRAME_CALLBACK pfnLocalFrame,
                                              MMV_PFN_FRAME_CALLBACK pfnRemoteFrame,
                                              MMV_PFN_FRAME_CALLBACK pfnDataFrame);
ZEV_SVC_VIDEO_API void MMVSetSVCFrameCallBack(MMV_PFN_SVC_FRAME_CALLBACK pfnSvcFrame);
ZEV_SVC_VIDEO_API void MMVSetDetachThreadCallback(MMV_PFN_DETACH_THREAD_CALLBACK pfnDetach);

/* ---- Capabilities ------------------------------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVGetCodecsCount(uint32_t *puiCodecsCount);
ZEV_SVC_VIDEO_API uint32_t MMVGetCodecCaps(uint32_t uiCodecID, tagMMVCODECCAPS *pstCodecCaps);
ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCount(uint32_t *puiCaptureCount);
ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCaps(uint32_t uiDeviceID, tagMMVCAPTURECAPS *pstDeviceCaps);
ZEV_SVC_VIDEO_API uint32_t MMVGetCaptureCapsCount(tagMMVCAPTUREINFO *pstCaptureInfo);
ZEV_SVC_VIDEO_API uint32_t MMVEnumCaptureCaps(uint32_t uiCaptureId, uint32_t uiCapsIndex,
                                              _tagMMVCAPS *pstCaps);
ZEV_SVC_VIDEO_API uint32_t MMVGetHdEncoderMaxCount(uint32_t *puiCount);
/* Writes "BP", "MP" or "HP" for profile 66, 77 or 100 into a text of at least 4 bytes. */
ZEV_SVC_VIDEO_API uint32_t MMVGetProfileStr(uint32_t uiProfile, char *pszProfile);

/* ---- Channels and streams ------------------------------------------------------------------ */
ZEV_SVC_VIDEO_API uint32_t MMVOpenChannel(void **phMmv);
ZEV_SVC_VIDEO_API uint32_t MMVCloseChannel(void *hMmv);
/* Writes the encoder's packet mode, and for a camera the encoder sizes, back into the
 * record. */
ZEV_SVC_VIDEO_API uint32_t MMVOpenStream(void *hMmv, tagMMVOPENPARAMS *pstParams);
ZEV_SVC_VIDEO_API uint32_t MMVCloseStream(void *hMmv);
ZEV_SVC_VIDEO_API uint32_t MMVModifyDevice(void *hMmv, tagMMVDEVICE *pstDevice);
/* ulFlag: 0x1 the local render, 0x2 the remote renders. */
ZEV_SVC_VIDEO_API uint32_t MMVModifyRender(void *hMmv, tagMMVRENDER *pstRender, uint32_t ulFlag);
ZEV_SVC_VIDEO_API uint32_t MMVSetModifyARSMaxBR(void *hMmv, uint32_t uiMaxBitRate);
ZEV_SVC_VIDEO_API uint32_t MMVSetRecvRtpNum(void *hMmv, unsigned long ulCount);
ZEV_SVC_VIDEO_API uint32_t MMVGetRecvRtpNum(void *hMmv, unsigned long *pulCount);
ZEV_SVC_VIDEO_API uint32_t MMVRecord(void *hMmv, tagMMVRECORDPARAMS *pstRecordParams);
ZEV_SVC_VIDEO_API uint32_t MMVRecordPause(void *hMmv, uint32_t uiPause);
ZEV_SVC_VIDEO_API uint32_t MMVRecordEx(tagMMVRECORDEXPARAMS *pstRecordParams, void *hMmv);
ZEV_SVC_VIDEO_API void MMVRecordStreamProc(void);

/* ---- Sockets, tunnels, keep-alive ---------------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVPreOpen(tagMMVPREOPENPARAMS *pstPreOpenParams);
ZEV_SVC_VIDEO_API uint32_t MMVPostClose(void);
ZEV_SVC_VIDEO_API uint32_t MMVPxtInitSubTunnel(void);
ZEV_SVC_VIDEO_API uint32_t MMVPxtUninitSubTunnel(void);
ZEV_SVC_VIDEO_API uint32_t MMVPxtBindSubTunnel(uint32_t uiStreamKind, uint32_t uiBind,
                                               uint32_t bDataConf);
ZEV_SVC_VIDEO_API uint32_t MMVInitTunnel(void);
ZEV_SVC_VIDEO_API void MMVSendEmptyPacket(uint32_t uiSsrc);
ZEV_SVC_VIDEO_API uint32_t MMVUpdateLocalAddr(void *hMmv, const char *pszLocalAddr);

/* ---- SRTP ---------------------------------------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVEnableSrtpInfo(void *hMmv, tagMMVSRTPPARAMS *pstSrtpParams,
                                             uint32_t bIsSend);
ZEV_SVC_VIDEO_API uint32_t MMVDisableSrtpSend(void *hMmv);
ZEV_SVC_VIDEO_API uint32_t MMVDisableSrtpRecv(void *hMmv);

/* ---- Multi-stream (SVC) ---------------------------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcUpStream(void *hMmv, tagMMVSVCRESOLUTIONTABLE *pstTable);
ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcBitRate(void *hMmv, tagMMVSVCTMMBRTABLE *pstTable);
ZEV_SVC_VIDEO_API uint32_t MMVSvcSendDownStreamTmmbr(void *hMmv, tagMMVSVCTMMBRTABLE *pstTable);
ZEV_SVC_VIDEO_API uint32_t MMVSetAllSvcRemoteRenders(void *hMmv, tagMMVSVCRENDER *pstRenders,
                                                     uint32_t uiCount);
ZEV_SVC_VIDEO_API uint32_t MMVAddSvcRemoteRender(void *hMmv, tagMMVSVCRENDER *pstRender);
ZEV_SVC_VIDEO_API uint32_t MMVUpdateSvcRemoteRender(void *hMmv, tagMMVSVCRENDER *pstRender);
ZEV_SVC_VIDEO_API uint32_t MMVRemoveSvcRemoteRender(void *hMmv, uint32_t uiSsrc);
ZEV_SVC_VIDEO_API uint32_t MMVSvcModifyOritation(void *hMmv);
ZEV_SVC_VIDEO_API uint32_t MMVSvcSetRmtRenderParam(void *hMmv);
ZEV_SVC_VIDEO_API uint32_t MMVSetEncoderMaxCap(void *hMmv, uint32_t uiCap1, uint32_t uiCap2,
                                               uint32_t uiCap3, uint32_t uiCap4);
ZEV_SVC_VIDEO_API void MMVCtrlVideoRmtRender(float fRate, float fTransX, float fTransY);
ZEV_SVC_VIDEO_API void MMVCtrlDataRmtRender(float fRate, float fTransX, float fTransY);

/* ---- Device-wide settings -------------------------------------------------------------------- */
ZEV_SVC_VIDEO_API uint32_t MMVSetBackgrounded(uint32_t uiBackgrounded);
ZEV_SVC_VIDEO_API uint32_t MMVEnableAutoTest(uint32_t uiEnable);
ZEV_SVC_VIDEO_API uint32_t MMVSetDotdataCollectDuration(uint32_t uiDuration);
ZEV_SVC_VIDEO_API uint32_t MMVSetEnableECPkt(uint32_t uiOption);
ZEV_SVC_VIDEO_API uint32_t MMVSetAppState(uint32_t uiState);
ZEV_SVC_VIDEO_API uint32_t MMVSetFaceBeauty(void *hMmv, uint32_t uiLevel);
ZEV_SVC_VIDEO_API uint32_t MMVSetCPULevel(uint32_t uiLevel);
ZEV_SVC_VIDEO_API uint32_t MMVSetAndroidObjectsForVideo(void *pJavaVM, void *pAppObject);

/* ---- Show-bitmap store ------------------------------------------------------------------------ */
ZEV_SVC_VIDEO_API int MDInit(void);
/* With data of at least width x height x 3 bytes stores a copy of the 24-bit image; with
 * no data only the size. */
ZEV_SVC_VIDEO_API void MDSetBitmap(const uint8_t *pucData, uint32_t uiDataLen, uint32_t uiWidth,
                                   uint32_t uiHeight);
/* Bytes copied into the buffer (0 on every failure); with a null buffer only the size. */
ZEV_SVC_VIDEO_API uint32_t MDGetData(uint8_t *pucBuffer, uint32_t *puiWidth, uint32_t *puiHeight);
ZEV_SVC_VIDEO_API int MDUninit(void);

/* ---- Camera snapshots: 1 done, 0 failed ------------------------------------------------------ */
ZEV_SVC_VIDEO_API uint32_t mmvTakePicInit(tagMMVPICTURECTX *pstCtx, const tagMMVPICTUREREQ *pstReq);
ZEV_SVC_VIDEO_API uint32_t mmvTakePic(tagMMVPICTURECTX *pstCtx);
ZEV_SVC_VIDEO_API uint32_t mmvTakePicCapReopen(tagMMVPICTURECTX *pstCtx);
ZEV_SVC_VIDEO_API uint32_t mmvSavePicture(tagMMVPICTURECTX *pstCtx, const void *pvData,
                                          uint32_t uiDataLen);
ZEV_SVC_VIDEO_API uint32_t mmvTakePicRestore(tagMMVPICTURECTX *pstCtx);
ZEV_SVC_VIDEO_API void mmvTakePicReportResult(tagMMVPICTURECTX *pstCtx, uint32_t uiResult);
ZEV_SVC_VIDEO_API void mmvTakePicSetErrInfo(tagMMVPICTURECTX *pstCtx, const char *pszErrInfo);

#ifdef __cplusplus
}
#endif

#endif
