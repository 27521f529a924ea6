#ifndef MMA_API_H_
#define MMA_API_H_

/* The exported functions and variables of the audio service libZEV_SVC_Audio.
 *
 * libZEV_Media binds most of the functions by name at run time; each takes the service's
 * result convention: 0 success, 1 failure or no such channel, 2 not initialised, 3 null
 * channel handle, 4 null or bad parameter, 5 out of memory. A channel handle (hMma) is the
 * opaque pointer that MMAOpenChannel hands out and MMACloseChannel takes back. */

#include <stdint.h>

#include "mma_records.h"
#include "zev_svc_audio_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Life cycle, logs, engine events ---------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAInit(tagMMAINITPARAMS *pstInitParams);
ZEV_SVC_AUDIO_API uint32_t MMAExit(void);
ZEV_SVC_AUDIO_API uint32_t MMASetLog(uint32_t uiLevel, uint32_t uiSizeKB);
ZEV_SVC_AUDIO_API uint32_t MMAUpdateLogParams(uint32_t uiLevel, uint32_t uiSizeKB);
ZEV_SVC_AUDIO_API uint32_t MMAUpdateZevLogParams(uint32_t uiLevel, uint32_t uiSizeKB);
ZEV_SVC_AUDIO_API uint32_t MMATraceSample(uint32_t uiEnable, uint32_t uiValue);
ZEV_SVC_AUDIO_API uint32_t MMADoZevNotify(tagMMAZEVNOTIFY *pstNotify);
ZEV_SVC_AUDIO_API uint32_t MMAConnectTC(char *pszText, int *piNumber);
ZEV_SVC_AUDIO_API uint32_t MMADisConnectTC(void);
/* Switches the audio log channel: switch, log folder, maximum size in KB, file count, print
 * level, logger switch, host log function, mode (1: through the host function). 0 or -1. */
ZEV_SVC_AUDIO_API int MMALogSwitch(int iSwitch, const char *pszLogDir, int iMaxSizeKB,
                                   int iFileCount, int iLevel, int iPause,
                                   MMA_PFN_LOG_OUTPUT pfnLogOutput, int iMode);

/* ---- Channels -------------------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAOpenChannel(void **phMma);
ZEV_SVC_AUDIO_API uint32_t MMACloseChannel(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMAReleaseIndex(void);
ZEV_SVC_AUDIO_API uint32_t MMAGetIndex(void);
ZEV_SVC_AUDIO_API uint32_t MMAOpen(void *hMma, tagMMAOPENPARAMS *pstParams, unsigned long ulSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAStart(void *hMma, unsigned long ulSwitch,
                                    tagMMASTREAMINFO *pstStreamInfo);
ZEV_SVC_AUDIO_API uint32_t MMAStop(void *hMma, unsigned long ulSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAClose(void *hMma, unsigned long ulSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAGetChannel(void *hMma, int32_t *piChannel);
ZEV_SVC_AUDIO_API uint32_t MMAUpdateChanParams(void *hMma, tagMMACHANPARAMS *pstChanParams,
                                               unsigned long ulSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAModifyTrans(void *hMma, tagMMATRANS *pstTrans);
ZEV_SVC_AUDIO_API uint32_t MMAMutePacket(void *hMma, uint32_t uiMute);
ZEV_SVC_AUDIO_API uint32_t MMASetAudioFec(void *hMma, int32_t iSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetAllDecParams(void *hMma, uint32_t uiCount,
                                              tagMMADECCAP *pstDecCaps);
ZEV_SVC_AUDIO_API uint32_t MMASetLocalAudioLoop(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMASetRmtAudioLoop(void *hMma, uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetRecvRtpNum(void *hMma, unsigned long ulCount);
ZEV_SVC_AUDIO_API uint32_t MMAGetRecvRtpNum(void *hMma, unsigned long *pulCount);
ZEV_SVC_AUDIO_API uint32_t MMAGetChannelStatis(void *hMma, tagMMASTATISTIC *pstStatistic);
ZEV_SVC_AUDIO_API uint32_t MMASetMixing(void *hMma, uint32_t uiMixing);
ZEV_SVC_AUDIO_API uint32_t MMASetConfMute(void *hMma, uint32_t uiValue);
ZEV_SVC_AUDIO_API uint32_t MMASetChannelUpMix(void *hMma, uint32_t uiValue);
ZEV_SVC_AUDIO_API uint32_t MMASetChannelDownMix(void *hMma, uint32_t uiValue);
ZEV_SVC_AUDIO_API uint32_t MMASetDownAudioANR(void *hMma, uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAResetOutputDevice(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMAShareBGM(void);
ZEV_SVC_AUDIO_API uint32_t MMATriggerDTMF(void *hMma, uint32_t uiDigit, uint32_t uiMode);
/* The number of copies in which the channel's packets go through a tunnel, 1 to 5. */
ZEV_SVC_AUDIO_API uint32_t MMAGetAudioPktRedNumInPxt(void *hMma);

/* ---- Transport, tunnels, callback --------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAPreOpen(void **phMma, tagMMAPREOPENPARAMS *pstOpenParams);
ZEV_SVC_AUDIO_API uint32_t MMAPostClose(void);
ZEV_SVC_AUDIO_API uint32_t MMAPxtInitSubTunnel(void);
ZEV_SVC_AUDIO_API uint32_t MMAPxtUninitSubTunnel(void);
ZEV_SVC_AUDIO_API uint32_t MMAPxtBindSubTunnel(uint32_t uiTunnelCount);
ZEV_SVC_AUDIO_API uint32_t MMAInitTunnel(void);
ZEV_SVC_AUDIO_API uint32_t MMASetNetworkType(uint32_t uiType);
ZEV_SVC_AUDIO_API uint32_t MMASetCallback(MMA_PFN_CALLBACK pfnCallback, void *pUserData);
ZEV_SVC_AUDIO_API uint32_t MMASetRemoteAddr(void *hMma, tagMMATRANS *pstTrans);
ZEV_SVC_AUDIO_API uint32_t MMAUpdateLocalAddr(const char *pszLocalAddr);

/* ---- SRTP ------------------------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAEnableSrtpInfo(void *hMma, tagMMASRTPPARAMS *pstSrtpParams,
                                             uint32_t bIsSend);
ZEV_SVC_AUDIO_API uint32_t MMADisableSrtpSend(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMADisableSrtpRecv(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMAEnableSecsInfo(void *hMma, uint8_t ucActualPT, void *pstSecsParams,
                                             uint32_t bIsSend);

/* ---- Devices, volume, routes ---------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAGetNumDevices(uint32_t uiDeviceType, uint32_t *puiNumDevices);
ZEV_SVC_AUDIO_API uint32_t MMAGetDeviceCaps(uint32_t uiDeviceType, uint32_t uiIndex,
                                            tagMMADEVICECAPS *pstDeviceCaps);
ZEV_SVC_AUDIO_API uint32_t MMAModifyDevice(void *hMma, tagMMADEVICE *pstDevice);
ZEV_SVC_AUDIO_API uint32_t MMAModifyVolume(void *hMma, tagMMAVOLUME *pstVolume);
ZEV_SVC_AUDIO_API uint32_t MMASetGlobalMute(uint32_t iDviVolume, uint32_t iDvoVolume,
                                            uint32_t iDeviceOption);
ZEV_SVC_AUDIO_API uint32_t MMASetDeviceVolumeScale(uint32_t uiDevice, float fScale);
ZEV_SVC_AUDIO_API uint32_t MMAGetDeviceVolumeScale(uint32_t uiDevice, float *pfScale);
ZEV_SVC_AUDIO_API uint32_t MMASetSpeakerVolume(uint32_t uiIndex, uint32_t uiVolume);
ZEV_SVC_AUDIO_API uint32_t MMAGetSpeakerVolume(uint32_t uiIndex, uint32_t *puiVolume);
ZEV_SVC_AUDIO_API uint32_t MMASetMicrophoneVolume(uint32_t uiIndex, uint32_t uiVolume);
ZEV_SVC_AUDIO_API uint32_t MMAGetMicrophoneVolume(uint32_t uiIndex, uint32_t *puiVolume);
ZEV_SVC_AUDIO_API uint32_t MMASetTouseRedPtValueSwitch(uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetEnabeAudioEngine(void);
ZEV_SVC_AUDIO_API uint32_t MMASetRouting(uint32_t uiRoute);
ZEV_SVC_AUDIO_API uint32_t MMAGetRouting(uint32_t *puiRoute);
ZEV_SVC_AUDIO_API uint32_t MMASetEnableAudioRoute(uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetInputRoute(uint32_t uiRoute);
ZEV_SVC_AUDIO_API uint32_t MMAGetInputRoute(uint32_t *puiRoute);
ZEV_SVC_AUDIO_API uint32_t MMASetOutputRoute(uint32_t uiRoute);
ZEV_SVC_AUDIO_API uint32_t MMAGetOutputRoute(uint32_t *puiRoute);
ZEV_SVC_AUDIO_API uint32_t MMASetOutSoundChannel(uint32_t uiChannel);
ZEV_SVC_AUDIO_API uint32_t MMASetMicDevMute(int32_t iSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetSpkDevMute(int32_t iSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetWaveoutMute(int32_t iSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAGetMicDevMute(int32_t *piSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAGetSpkDevMute(int32_t *piSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAGetWaveoutMute(int32_t *piSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAGetDeviveStatus(uint32_t *puiStatus);
ZEV_SVC_AUDIO_API uint32_t MMAGetMicInputLevel(uint32_t *puiLevel);
ZEV_SVC_AUDIO_API uint32_t MMAGetSpeakerOutLevel(uint32_t *puiLevel);
ZEV_SVC_AUDIO_API uint32_t MMASetOpenSLESMode(uint32_t uiMode);
ZEV_SVC_AUDIO_API uint32_t audioRestartMicDevice(void);
ZEV_SVC_AUDIO_API uint32_t audioRestartSpeakerDevice(void);

/* ---- Codecs ------------------------------------------------------------------------------ */
ZEV_SVC_AUDIO_API uint32_t MMAGetNumCodecs(uint32_t *puiNumCodecs);
ZEV_SVC_AUDIO_API uint32_t MMAGetCodecCaps(uint32_t uiCodecId, tagMMACODECCAPS *pstCodecCaps);
/* The sample rate in Hz of a codec of the engine (8000 when unknown, 2 when not
 * initialised). */
ZEV_SVC_AUDIO_API uint32_t MMAGetClockRate(const char *pszCodecName);

/* ---- Recording and file play -------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMARecordStart(void *hMma, tagMMARECORDPARAMS *pstRecordParams);
ZEV_SVC_AUDIO_API uint32_t MMARecordStop(void *hMma);
ZEV_SVC_AUDIO_API uint32_t MMARecordPause(void *hMma, uint32_t uiPause);
/* Microphone recording: with a file name starts it, with null texts stops it. */
ZEV_SVC_AUDIO_API uint32_t MMARecordFileEx(uint16_t usId, const char *pszFileName,
                                           const char *pszCodecName, uint32_t uiSampleRate,
                                           int32_t iBitRate, void *pvParam1, void *pvParam2);
ZEV_SVC_AUDIO_API uint32_t MMARecordEx(_RECORD_PARAMS_EX *pstRecordParams);
/* The record callback is kept at pointer width. */
ZEV_SVC_AUDIO_API uint32_t MMASetRecordCallBack(uintptr_t ulRecordCallBack);
/* A record starts playing and writes the play handle; a null record stops the playing whose
 * handle *puiPlayHandle holds. */
ZEV_SVC_AUDIO_API uint32_t MMAPlayFile(uint32_t *puiPlayHandle, tagMMAPLAYFILE *pstPlayFile);
ZEV_SVC_AUDIO_API uint32_t MMAPlayFileEx(uint32_t *puiPlayHandle, tagMMAPLAYFILE *pstPlayFile);
ZEV_SVC_AUDIO_API uint32_t MMAPlayFileConf(tagMMAPLAYFILE *pstPlayFile);
ZEV_SVC_AUDIO_API uint32_t MMAPausePlayFileConf(uint32_t uiValue);
ZEV_SVC_AUDIO_API uint32_t MMAStopPlayFileConf(void);
ZEV_SVC_AUDIO_API uint32_t MMAStartDevicetoPlayPCM(void);

/* ---- Service-wide settings ----------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMASetRedunLevel(uint32_t uiLevel);
ZEV_SVC_AUDIO_API uint32_t MMASetNetAte(uint32_t uiMode);
ZEV_SVC_AUDIO_API uint32_t MMASetNetInterval(uint32_t uiSeconds);
ZEV_SVC_AUDIO_API uint32_t MMASetCloseWait(uint32_t uiMilliseconds);
ZEV_SVC_AUDIO_API uint32_t MMASetDotdataCollectDuration(uint32_t uiSeconds);
/* Copies the three words by name into g_stAudioJitBufParams. */
ZEV_SVC_AUDIO_API uint32_t MMASetJitBufParams(tagMEDIA_S_JITBUF_PARAMS *pstJitBufParams);
ZEV_SVC_AUDIO_API uint32_t MMASetAudioPktRedNumInPxt(tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum);
ZEV_SVC_AUDIO_API uint32_t MMASetQosInfo(_SET_QOS_INFO *pstSetQosInfo);
ZEV_SVC_AUDIO_API uint32_t MMASetEnableECPkt(uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMASetLinkType(uint32_t uiLinkType);
ZEV_SVC_AUDIO_API uint32_t MMAGetAudioMode(uint32_t *puiAudioMode);
ZEV_SVC_AUDIO_API uint32_t MMASetSendEmptyAudioPktEnable(uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAEnableChipEncrypt(uint32_t uiEnable);
ZEV_SVC_AUDIO_API uint32_t MMASetAndroidDeviceModel(const char *pszModel);

/* ---- Multicast listening ------------------------------------------------------------------ */
ZEV_SVC_AUDIO_API uint32_t MMAOpenMutiCast(tagMMAMUTICASTINFO *pstInfo);
ZEV_SVC_AUDIO_API uint32_t MMAAddMutiCast(tagMMATRANS *pstTrans);
ZEV_SVC_AUDIO_API uint32_t MMARemoveMutiCast(tagMMATRANS *pstTrans);
ZEV_SVC_AUDIO_API uint32_t MMASelectMutiCast(tagMMATRANS *pstTrans, uint32_t uiSelect);
ZEV_SVC_AUDIO_API uint32_t MMACloseMutiCast(void);
ZEV_SVC_AUDIO_API uint32_t MMASetMutiCastTimeout(tagMMATRANS *pstTrans, uint32_t uiSeconds);
ZEV_SVC_AUDIO_API uint32_t MMASetMutiCastCodec(tagMMAMUTICASTINFO *pstCodec);

/* ---- Queries ------------------------------------------------------------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMAGetVersion(char *pszVersion, uint32_t uiVersionLen,
                                         char *pszTCVersion, uint32_t uiTCVersionLen);
ZEV_SVC_AUDIO_API uint32_t MMAGetIPAddr(char *pszIp, uint16_t *pusPort);
ZEV_SVC_AUDIO_API uint32_t MMAGetTCLog(void);

/* ---- Operations that accept their arguments and change nothing -------------------------- */
ZEV_SVC_AUDIO_API uint32_t MMASetAnr(uint32_t uiValue1, uint16_t usValue2, uint16_t usValue3);
ZEV_SVC_AUDIO_API uint32_t MMASetH460Type(uint8_t ucType);
ZEV_SVC_AUDIO_API uint32_t MMASetMultiplexMode(uint32_t uiMode);
ZEV_SVC_AUDIO_API uint32_t MMASetClientKeepAlive(void);
ZEV_SVC_AUDIO_API uint32_t MMASetAudioPlayDelay(int32_t iDelay);
ZEV_SVC_AUDIO_API uint32_t MMASetUpEqParams(tagAUDIOEQCONFIG *pstEqConfig);
ZEV_SVC_AUDIO_API uint32_t MMAGetUpEqParams(tagAUDIOEQCONFIG *pstEqConfig);
ZEV_SVC_AUDIO_API uint32_t MMASetDownEqParams(tagAUDIOEQCONFIG *pstEqConfig);
ZEV_SVC_AUDIO_API uint32_t MMAGetDownEqParams(tagAUDIOEQCONFIG *pstEqConfig);
ZEV_SVC_AUDIO_API uint32_t MMASetAecParams(tagMMAAECPARAMS *pstAecParams);
ZEV_SVC_AUDIO_API uint32_t MMASetRtpBwLimitMode(uint32_t uiMode);
ZEV_SVC_AUDIO_API uint32_t MMASetAudioTraceDuration(void);
ZEV_SVC_AUDIO_API uint32_t MMASetAudioTraceSwitch(void);
ZEV_SVC_AUDIO_API uint32_t MMAEnableUpDownSpeed(uint32_t uiSwitch);
ZEV_SVC_AUDIO_API uint32_t MMAEnableAutoTest(uint32_t uiSwitch);

/* ---- Exported variables ------------------------------------------------------------------ */
ZEV_SVC_AUDIO_API extern uint32_t g_eAudioMode;       /* 1 at load */
ZEV_SVC_AUDIO_API extern int32_t g_iNetAte;           /* 0..2; 2 at load */
ZEV_SVC_AUDIO_API extern uint32_t g_uiRedundantLevel; /* 0..3 */
ZEV_SVC_AUDIO_API extern tagMMAJITBUFPARAMS g_stAudioJitBufParams;
ZEV_SVC_AUDIO_API extern tagMedia_S_AUDIO_PKT_RED_NUM_PXT g_stAudioPktRedNumInPxt;
ZEV_SVC_AUDIO_API extern uint32_t g_TCAudioTraceSecond;

#ifdef __cplusplus
}
#endif

#endif
