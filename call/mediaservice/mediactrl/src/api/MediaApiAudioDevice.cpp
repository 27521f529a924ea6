// The media API's audio device calls: volumes and levels, the volume scale, routes, the
// device status, mutes, the output channel, the engine switch and the OpenSL ES mode.
#include <stdint.h>

#include <algorithm>

#include "MediaApiCalls.h"
#include "MediaRequestAudio.h"

namespace {

using VolumeGetter = int (CMediaService::*)(CMediaParserVolume *) const;
using VolumeSetter = int (CMediaService::*)(const CMediaParserVolume *);
using LevelGetter = int (CAudio::*)(uint32_t, uint32_t *) const;
using MuteGetter = int (CAudio::*)(int *) const;
using RouteGetter = int (CAudio::*)(uint32_t &) const;

/* The volume is written back whatever the service answered. */
int GetVolume(tagMEDIA_S_VOLUME *pstVolume, VolumeGetter pfnGet, const char *pszFail)
{
    CMediaParserVolume request;
    request.m_uiDeviceIndex = pstVolume->ucIndex;
    request.m_uiGetVolume = 1;
    int iResult = MediaApiResult((MediaApiService()->*pfnGet)(&request), pszFail);
    pstVolume->usVolume = static_cast<uint16_t>(request.m_uiVolume);
    return iResult;
}

int SetVolume(const tagMEDIA_S_VOLUME *pstVolume, VolumeSetter pfnSet, const char *pszFail)
{
    CMediaParserVolume request;
    request.m_uiDeviceIndex = pstVolume->ucIndex;
    request.m_uiVolume = pstVolume->usVolume;
    return MediaApiResult((MediaApiService()->*pfnSet)(&request), pszFail);
}

/* The level saturates at the record's 16 bits. */
int GetLevel(tagMEDIA_S_VOLUME *pstLevel, LevelGetter pfnGet, const char *pszFail)
{
    uint32_t uiLevel = 0;
    int iResult = MediaApiAudioCall(kMediaAudioNullArg, pszFail, [&](CAudio &rAudio) {
        return (rAudio.*pfnGet)(pstLevel->ucIndex, &uiLevel);
    });
    if (iResult == MEDIA_RET_OK) {
        pstLevel->usVolume = static_cast<uint16_t>(std::min<uint32_t>(uiLevel, UINT16_MAX));
    }
    return iResult;
}

/* The controller writes the caller's word itself. */
int GetMute(int32_t *piMute, MuteGetter pfnGet, const char *pszFail)
{
    return MediaApiAudioCall(kMediaAudioNull, pszFail,
                             [&](CAudio &rAudio) { return (rAudio.*pfnGet)(piMute); });
}

int GetRouteWord(uint32_t *puiRoute, RouteGetter pfnGet, const char *pszFail)
{
    uint32_t uiRoute = 0;
    int iResult = MediaApiAudioCall(kMediaAudioNull, pszFail,
                                    [&](CAudio &rAudio) { return (rAudio.*pfnGet)(uiRoute); });
    if (iResult == MEDIA_RET_OK) {
        *puiRoute = uiRoute;
    }
    return iResult;
}

}  // namespace

// Frame: checked.
int MEDIA_GetSpeakVolume(tagMEDIA_S_VOLUME *pstVolume)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstVolume, "pstVolume is null!");
    int iResult = GetVolume(pstVolume, &CMediaService::GetSpeakerVolume, "GetSpeakerVolume fail");
    MEDIAAPI_LOG(E_LOG_INFO, "GetSpeakVolume index: %d, volume: %d", pstVolume->ucIndex,
                 pstVolume->usVolume);
    return iResult;
}

// Frame: checked.
int MEDIA_SetSpeakerVolume(const tagMEDIA_S_VOLUME *pstVolume)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstVolume, "pstVolume is null!");
    MEDIAAPI_LOG(E_LOG_INFO, "SetSpeakerVolume index: %d, volume: %d", pstVolume->ucIndex,
                 pstVolume->usVolume);
    return SetVolume(pstVolume, &CMediaService::SetSpeakerVolume, "SetSpeakerVolume fail");
}

// Frame: checked.
int MEDIA_GetMicVolume(tagMEDIA_S_VOLUME *pstVolume)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstVolume, "pstVolume is null!");
    int iResult =
        GetVolume(pstVolume, &CMediaService::GetMicroPhoneVolume, "GetMicroPhoneVolume fail");
    MEDIAAPI_LOG(E_LOG_INFO, "GetMicroPhoneVolume index: %d, volume: %d", pstVolume->ucIndex,
                 pstVolume->usVolume);
    return iResult;
}

// Frame: checked.
int MEDIA_SetMicVolume(const tagMEDIA_S_VOLUME *pstVolume)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstVolume, "pstVolume is null!");
    MEDIAAPI_LOG(E_LOG_INFO, "SetMicroPhoneVolume index: %d, volume: %d", pstVolume->ucIndex,
                 pstVolume->usVolume);
    return SetVolume(pstVolume, &CMediaService::SetMicroPhoneVolume, "SetMicroPhoneVolume fail");
}

// Frame: checked.
int MEDIA_GetMicInputLevel(tagMEDIA_S_VOLUME *pstLevel)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstLevel, "pstLevel is null!");
    int iResult = GetLevel(pstLevel, &CAudio::GetMicroInputLevel, "GetMicroInputLevel fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetMicroInputLevel index: %d, level: %d", pstLevel->ucIndex,
                     pstLevel->usVolume);
    }
    return iResult;
}

// Frame: checked.
int MEDIA_GetSpeakOutputLevel(tagMEDIA_S_VOLUME *pstLevel)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(pstLevel, "pstLevel is null!");
    int iResult = GetLevel(pstLevel, &CAudio::GetSpeakOutputLevel, "GetSpeakOutputLevel fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetSpeakOutputLevel index: %d, level: %d", pstLevel->ucIndex,
                     pstLevel->usVolume);
    }
    return iResult;
}

// Frame: checked, silent. The controller's answer unchanged.
int MEDIA_SetAudioVolumeScale(uint32_t uiDevice, float fScale)
{
    MEDIA_API_CHECKED(kMediaSilent);
    const CAudio *pAudio = MediaApiAudio(kMediaAudioNullArg);
    return pAudio != nullptr ? pAudio->SetDeviceVolumeScale(uiDevice, fScale)
                             : kMediaAudioNullArg.iResult;
}

// Frame: checked, silent. The controller's answer unchanged.
int MEDIA_GetAudioVolumeScale(uint32_t uiDevice, float *pfScale)
{
    MEDIA_API_CHECKED(kMediaSilent);
    if (pfScale == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = MediaApiAudio(kMediaAudioNullArg);
    return pAudio != nullptr ? pAudio->GetDeviceVolumeScale(uiDevice, pfScale)
                             : kMediaAudioNullArg.iResult;
}

// Frame: checked.
int MEDIA_SetAudioRoute(uint32_t uiAudioRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "Set AudioRoute: %d", uiAudioRoute);
    CSetAudioRoute request;
    request.m_uiRoute = uiAudioRoute;
    return MediaApiResult(MediaApiService()->SetAudioRoute(&request), "CSetAudioRoute fail");
}

// Frame: checked. The controller lives as long as the service: not asked for.
int MEDIA_GetAudioRoute(uint8_t *puiAudioRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(puiAudioRoute, "puiAudioRoute is null!");
    int iRoute = 0;
    if (MediaApiResult(MediaApiService()->GetAudioPtr()->GetRoute(&iRoute), "GetAudioRoute fail") !=
        MEDIA_RET_OK) {
        return MEDIA_RET_FAIL;
    }
    *puiAudioRoute = static_cast<uint8_t>(iRoute);
    MEDIAAPI_LOG(E_LOG_INFO, "Get AudioRoute: %d", *puiAudioRoute);
    return MEDIA_RET_OK;
}

// Frame: checked.
int MEDIA_SetEnableAudioRoute(uint32_t uiSwitch)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "SetEnableAudioRoute: %u", uiSwitch);
    return MediaApiResult(MediaApiService()->SetEnableAudioRoute(uiSwitch),
                          "SetEnableAudioRoute fail");
}

// Frame: checked.
int MEDIA_GetDeviceStatus(uint8_t *puiStatus)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(puiStatus, "puiStatus is null!");
    CGetDeviceStatus request;
    if (MediaApiResult(MediaApiService()->GetDeviceStatus(&request), "GetDeviceStatus fail") !=
        MEDIA_RET_OK) {
        return MEDIA_RET_FAIL;
    }
    *puiStatus = static_cast<uint8_t>(request.m_uiStatus);
    MEDIAAPI_LOG(E_LOG_ERROR, "GetDeviceStatus status: %d", *puiStatus);
    return MEDIA_RET_OK;
}

// Frame: checked. Posted to the audio media thread.
int MEDIA_SetInputRoute(uint32_t uiRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiAudioCall(kMediaAudioNull, "SetInputRoute fail", [&](CAudio &rAudio) {
        MEDIAAPI_LOG(E_LOG_INFO, "SetInputRoute route:%x", uiRoute);
        return rAudio.SetInputRoute(uiRoute);
    });
}

// Frame: checked.
int MEDIA_GetInputRoute(uint32_t *puiInputRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(puiInputRoute, "puiInputRoute is NULL");
    int iResult = GetRouteWord(puiInputRoute, &CAudio::GetInputRoute, "GetInputRoute fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetInputRoute route:%x", *puiInputRoute);
    }
    return iResult;
}

// Frame: checked. Posted to the audio media thread.
int MEDIA_SetOutputRoute(uint32_t uiRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiAudioCall(kMediaAudioNull, "SetOutputRoute fail", [&](CAudio &rAudio) {
        MEDIAAPI_LOG(E_LOG_INFO, "SetOutputRoute route:%x", uiRoute);
        return rAudio.SetOutputRoute(uiRoute);
    });
}

// Frame: checked.
int MEDIA_GetOutputRoute(uint32_t *puiOutputRoute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(puiOutputRoute, "puiOutputRoute is NULL");
    int iResult = GetRouteWord(puiOutputRoute, &CAudio::GetOutputRoute, "GetOutputRoute fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetOutputRoute route:%x", *puiOutputRoute);
    }
    return iResult;
}

// Frame: checked. Posted to the audio media thread.
int MEDIA_SetOutSoundChannel(uint32_t uiChannel)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIAAPI_LOG(E_LOG_INFO, "SetOutSoundChannel channel: %d", uiChannel);
    return MediaApiAudioCall(kMediaAudioNull, "SetOutSoundChannel fail",
                             [&](CAudio &rAudio) { return rAudio.SetOutSoundChannel(uiChannel); });
}

// Frame: checked.
int MEDIA_ResetOutputDevice(uint32_t uiSessionId)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    return MediaApiResult(MediaApiService()->ResetOutputDevice(uiSessionId),
                          "ResetOutputDevice fail");
}

// Frame: checked.
int MEDIA_ExeCmdOperation(uint32_t uiCmd, const tagMEDIA_S_CMD_PARAMS *pstParams)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    if (pstParams == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "MEDIA_ExeCmdOperation cmd %u, params %p", uiCmd,
                 static_cast<const void *>(pstParams));
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    const int iValue = static_cast<int>(pstParams->uiValue);
    int iResult = 0;
    switch (uiCmd) {
    case MEDIA_CMD_AUDIO_ANR:
        iResult = pAudio->SetAudioAnr(pstParams->uiValue, pstParams->usValue2, pstParams->usValue3);
        if (iResult != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "SetAudioAnr fail, iRet %d", iResult);
        }
        break;
    case MEDIA_CMD_MIC_DEV_MUTE:
        iResult = pAudio->SetMicDevMute(iValue);
        if (iResult != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "SetMicDevMute fail, iRet %d", iResult);
        }
        break;
    case MEDIA_CMD_SPK_DEV_MUTE:
        iResult = pAudio->SetSpkDevMute(iValue);
        if (iResult != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "SetSpkDevMute fail, iRet %d", iResult);
        }
        break;
    case MEDIA_CMD_WAVEOUT_MUTE:
        iResult = pAudio->SetWaveoutMute(iValue);
        if (iResult != 0) {
            MEDIAAPI_LOG(E_LOG_ERROR, "SetWaveoutMute fail, iRet %d", iResult);
        }
        break;
    default:
        return MEDIA_RET_UNKNOWN_CMD;
    }
    return iResult != 0 ? MEDIA_RET_FAIL : MEDIA_RET_OK;
}

// Frame: checked.
int MEDIA_GetMicDevMute(int32_t *piMute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    MEDIA_API_RETURN_IF_NULL(piMute, "piMute is NULL");
    int iResult = GetMute(piMute, &CAudio::GetMicDevMute, "GetMicDevMute fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetMicDevMute(%d) success", *piMute);
    }
    return iResult;
}

// Frame: checked.
int MEDIA_GetSpkDevMute(int32_t *piMute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    if (piMute == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    int iResult = GetMute(piMute, &CAudio::GetSpkDevMute, "GetSpkDevMute fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetSpkDevMute(%d) success", *piMute);
    }
    return iResult;
}

// Frame: checked.
int MEDIA_GetWaveoutMute(int32_t *piMute)
{
    MEDIA_API_CHECKED(kMediaNotInit);
    if (piMute == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    int iResult = GetMute(piMute, &CAudio::GetWaveoutMute, "GetWaveoutMute fail");
    if (iResult == MEDIA_RET_OK) {
        MEDIAAPI_LOG(E_LOG_INFO, "GetWaveoutMute(%d) success", *piMute);
    }
    return iResult;
}

// Frame: checked, silent.
int MEDIA_MediaEnableAudioEngine(uint32_t uiSwitch)
{
    MEDIA_API_CHECKED(kMediaSilent);
    return MediaApiAudioCall(kMediaAudioNullArg, "SetEnableAudioEngine fail",
                             [&](CAudio &rAudio) { return rAudio.SetEnableAudioEngine(uiSwitch); });
}

// Frame: checked, silent.
int MEDIA_SetOpenSLESMode(int32_t iOpenSLESMode)
{
    MEDIA_API_CHECKED(kMediaSilent);
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    int iResult = pAudio->SetOpenSLESMode(iOpenSLESMode);
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "SetOpenSLESMode fail! iRet:%d, iOpenSLESMode %d", iResult,
                     iOpenSLESMode);
        return MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetOpenSLESMode success! iRet:%d", iResult);
    return MEDIA_RET_OK;
}
