// Engine functions that this engine does not offer yet: each refuses with ZEV_ERR_NOT_SUPPORTED.
#include "engine.h"
#include "zev_audio_sim.h"

using namespace zev;

extern "C" {

int32_t ZEV_GetChannelOutputVolumeScale(int32_t iChannel, float *pfScale)
{
    (void)iChannel;
    (void)pfScale;
    ZEV_SIM_CHECK("ZEV_GetChannelOutputVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetChannelOutputVolumeScale(int32_t iChannel, float fScale)
{
    (void)iChannel;
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_SetChannelOutputVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetChannelInputVolumeScale(int32_t iChannel, float fScale)
{
    (void)iChannel;
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_SetChannelInputVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetChannelMute(int32_t iChannel, int32_t iMute)
{
    (void)iChannel;
    (void)iMute;
    ZEV_SIM_CHECK("ZEV_SetChannelMute");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetNRStatus(int32_t iMode)
{
    (void)iMode;
    ZEV_SIM_CHECK("ZEV_SetNRStatus");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetECStatus(int32_t iMode)
{
    (void)iMode;
    ZEV_SIM_CHECK("ZEV_SetECStatus");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetAGCStatus(int32_t iMode)
{
    (void)iMode;
    ZEV_SIM_CHECK("ZEV_SetAGCStatus");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetMicVolumeScale(float *pfScale)
{
    (void)pfScale;
    ZEV_SIM_CHECK("ZEV_GetMicVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetMicVolumeScale(float fScale)
{
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_SetMicVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetSpeakerVolumeScale(float *pfScale)
{
    (void)pfScale;
    ZEV_SIM_CHECK("ZEV_GetSpeakerVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetSpeakerVolumeScale(float fScale)
{
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_SetSpeakerVolumeScale");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetSpeakerVolume(uint32_t uiVolume)
{
    (void)uiVolume;
    ZEV_SIM_CHECK("ZEV_SetSpeakerVolume");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetSpeakerVolume(uint8_t *pucVolume)
{
    (void)pucVolume;
    ZEV_SIM_CHECK("ZEV_GetSpeakerVolume");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_EnableHowlingCheck(int32_t iType, int32_t iEnable)
{
    (void)iType;
    (void)iEnable;
    ZEV_SIM_CHECK("ZEV_EnableHowlingCheck");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetDownNRStatus(int32_t iEnable)
{
    (void)iEnable;
    ZEV_SIM_CHECK("ZEV_SetDownNRStatus");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetConferenceStatus(int32_t iChannel, uint32_t uiStatus)
{
    (void)iChannel;
    (void)uiStatus;
    ZEV_SIM_CHECK("ZEV_SetConferenceStatus");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetAudioRoute(int32_t iRoute)
{
    (void)iRoute;
    ZEV_SIM_CHECK("ZEV_SetAudioRoute");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetAudioRoute(int32_t *piRoute)
{
    (void)piRoute;
    ZEV_SIM_CHECK("ZEV_GetAudioRoute");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetEnableAudioRouteManager(int32_t iEnable)
{
    (void)iEnable;
    ZEV_SIM_CHECK("ZEV_SetEnableAudioRouteManager");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetInputLevel(uint32_t *puiLevel)
{
    (void)puiLevel;
    ZEV_SIM_CHECK("ZEV_GetInputLevel");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetOutputLevel(uint32_t *puiLevel)
{
    (void)puiLevel;
    ZEV_SIM_CHECK("ZEV_GetOutputLevel");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_GetConnectDevType(uint32_t *puiType)
{
    (void)puiType;
    ZEV_SIM_CHECK("ZEV_GetConnectDevType");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SetOpenSLESMode(uint32_t uiMode)
{
    (void)uiMode;
    ZEV_SIM_CHECK("ZEV_SetOpenSLESMode");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_EnableSRTPSend(int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting)
{
    (void)iChannel;
    (void)pstSetting;
    ZEV_SIM_CHECK("ZEV_EnableSRTPSend");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_EnableSRTPReceive(int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting)
{
    (void)iChannel;
    (void)pstSetting;
    ZEV_SIM_CHECK("ZEV_EnableSRTPReceive");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_EnableSRTPSendMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki)
{
    (void)iChannel;
    (void)pstMki;
    ZEV_SIM_CHECK("ZEV_EnableSRTPSendMKI");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_EnableSRTPRecvMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki)
{
    (void)iChannel;
    (void)pstMki;
    ZEV_SIM_CHECK("ZEV_EnableSRTPRecvMKI");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_DisableSRTPSend(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_DisableSRTPSend");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_DisableSRTPReceive(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_DisableSRTPReceive");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_DisableSRTPSendMKI(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_DisableSRTPSendMKI");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_DisableSRTPRecvMKI(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_DisableSRTPRecvMKI");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StartRecording(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile,
                           const _ZEV_CODEC_PARAMS_STRU *pstCodec, int32_t iMode)
{
    (void)iChannel;
    (void)pstFile;
    (void)pstCodec;
    (void)iMode;
    ZEV_SIM_CHECK("ZEV_StartRecording");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StopRecording(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_StopRecording");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_PauseRecording(int32_t iChannel, uint32_t uiPause)
{
    (void)iChannel;
    (void)uiPause;
    ZEV_SIM_CHECK("ZEV_PauseRecording");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StartRecordingMicrophone(const _ZEV_FILE_PARAMS_STRU *pstFile,
                                     const _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    (void)pstFile;
    (void)pstCodec;
    ZEV_SIM_CHECK("ZEV_StartRecordingMicrophone");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StopRecordingMicrophone(void)
{
    ZEV_SIM_CHECK("ZEV_StopRecordingMicrophone");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_PlayPCM(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                    int32_t iFormat, float fScale)
{
    (void)piPlayIndex;
    (void)pstFile;
    (void)iLoop;
    (void)iFormat;
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_PlayPCM");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_PlayPCM_EX(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                       int32_t iFormat, int32_t iReserved, float fScale)
{
    (void)piPlayIndex;
    (void)pstFile;
    (void)iLoop;
    (void)iFormat;
    (void)iReserved;
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_PlayPCM_EX");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_PlayPCMToRemote(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                            int32_t iReserved, int32_t iFormat, float fScale)
{
    (void)iChannel;
    (void)pstFile;
    (void)iLoop;
    (void)iReserved;
    (void)iFormat;
    (void)fScale;
    ZEV_SIM_CHECK("ZEV_PlayPCMToRemote");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StopPlayingFile(int32_t iPlayIndex)
{
    (void)iPlayIndex;
    ZEV_SIM_CHECK("ZEV_StopPlayingFile");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_StopPlayingFileToRemote(int32_t iChannel)
{
    (void)iChannel;
    ZEV_SIM_CHECK("ZEV_StopPlayingFileToRemote");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_SendDTMF(int32_t iChannel, int32_t iDigit, int32_t iOutBand)
{
    (void)iChannel;
    (void)iDigit;
    (void)iOutBand;
    ZEV_SIM_CHECK("ZEV_SendDTMF");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_RegDateEncrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook)
{
    (void)iReserved;
    (void)pfnHook;
    ZEV_SIM_CHECK("ZEV_RegDateEncrypt");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_RegDateDecrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook)
{
    (void)iReserved;
    (void)pfnHook;
    ZEV_SIM_CHECK("ZEV_RegDateDecrypt");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_UnRegDateEncrypt(void)
{
    ZEV_SIM_CHECK("ZEV_UnRegDateEncrypt");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZEV_UnRegDateDecrypt(void)
{
    ZEV_SIM_CHECK("ZEV_UnRegDateDecrypt");
    return Fail(ZEV_ERR_NOT_SUPPORTED);
}

int32_t ZevAudioSim_SetLevels(int32_t iInput, int32_t iOutput)
{
    (void)iInput;
    (void)iOutput;
    return ZEV_ERR_NOT_SUPPORTED;
}

}  // extern "C"

namespace zev {

void FillSimEngineState(Engine &e, ZEV_SIM_ENGINE_STATE *s)
{
    (void)e;
    (void)s;
}

void FillSimChannelState(Engine &e, Channel &ch, ZEV_SIM_CHANNEL_STATE *s)
{
    (void)e;
    (void)ch;
    (void)s;
}

}  // namespace zev
