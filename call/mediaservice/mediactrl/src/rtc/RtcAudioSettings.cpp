// Device, voice-processing, volume and route settings of the RTC media layer's audio.
#include <mutex>

#include "MediaAudioCaps.h"
#include "RtcAudioMasks.h"
#include "RtcMediaLog.h"
#include "rtc_media.h"

float CRTCAudio::s_fCurrentMicScale = 1.0f;
float CRTCAudio::s_fCurrentSpkScale = 1.0f;

namespace {

constexpr size_t kDeviceNameLen = 256;
constexpr int32_t kEchoControlOn = 2;

// A global mute reads, saves and zeroes a scale; an unmute writes the saved one back. Host
// threads may change the volume at once.
std::mutex g_volumeMutex;

struct VolumeRow {
    uint32_t uiMuteBit;
    int32_t tagMEDIA_S_AUDIO_PARAMS::*piMute;
    int32_t (*pfnGet)(float *);
    const char *pszGet;
    int32_t (*pfnSet)(float);
    const char *pszSet;
    float *pfSaved;
};

const VolumeRow kVolumeRows[] = {
    {kRtcMuteMic, &tagMEDIA_S_AUDIO_PARAMS::iDvi, ZEV_GetMicVolumeScale, "ZEV_GetMicVolumeScale",
     ZEV_SetMicVolumeScale, "ZEV_SetMicVolumeScale", &CRTCAudio::s_fCurrentMicScale},
    {kRtcMuteSpeaker, &tagMEDIA_S_AUDIO_PARAMS::iDvo, ZEV_GetSpeakerVolumeScale,
     "ZEV_GetSpeakerVolumeScale", ZEV_SetSpeakerVolumeScale, "ZEV_SetSpeakerVolumeScale",
     &CRTCAudio::s_fCurrentSpkScale},
};

// Mutes (saving the scale the engine reports, unless that is 0 already) or restores one side.
// False when a setting failed.
bool MuteOrRestore(const VolumeRow &row, bool bMute)
{
    if (!bMute) {
        int32_t ret = row.pfnSet(*row.pfSaved);
        CRTCAudioCommon::ZEVApiCallError(ret, row.pszSet);
        return ret == 0;
    }
    float fScale = 0.0f;
    CRTCAudioCommon::ZEVApiCallError(row.pfnGet(&fScale), row.pszGet);
    if (fScale == 0.0f) {
        return true;
    }
    *row.pfSaved = fScale;
    int32_t ret = row.pfnSet(0.0f);
    CRTCAudioCommon::ZEVApiCallError(ret, row.pszSet);
    return ret == 0;
}

}  // namespace

void RtcAudioApplyGains(const _AudioCaps &stCaps, int32_t iChannel)
{
    const tagMEDIA_S_AUDIO_PARAMS &p = stCaps.stAudioParams;
    if ((p.uiParamMask & kRtcParamsInGain) != 0) {
        CRTCAudioCommon::ZEVApiCallError(
            ZEV_SetChannelInputVolumeScale(iChannel, static_cast<float>(p.iInGain) / 10.0f),
            "ZEV_SetChannelInputVolumeScale");
    }
    if ((p.uiParamMask & kRtcParamsOutGain) != 0) {
        CRTCAudioCommon::ZEVApiCallError(
            ZEV_SetChannelOutputVolumeScale(iChannel, static_cast<float>(p.iOutGain) / 10.0f),
            "ZEV_SetChannelOutputVolumeScale");
    }
}

int32_t CRTCAudio::RTCAudioSetGlobalAudioCaps(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return -1;
    }
    const uint32_t uiMask = pstCaps->uiParamMask;
    const uint32_t uiDeviceMask = pstCaps->stAudioDevice.uiParamMask;
    if ((uiMask & kRtcCapsDevice) != 0) {
        if ((uiDeviceMask & (kRtcDeviceCapture | kRtcDevicePlayback)) != 0) {
            (void)RTCAudioModifyDevice(pstCaps);
        }
        if ((uiDeviceMask & kRtcDeviceOptions) != 0) {
            RTCAudioModifyDeviceOption(pstCaps);
        }
    }
    if ((uiMask & kRtcCapsParams) != 0 &&
        (pstCaps->stAudioParams.uiParamMask & kRtcParamsVolume) != 0) {
        if (pstCaps->uiSessionId != 0) {
            RTCAudioSetLocalVolumeInfo(pstCaps);
        } else {
            (void)RTCAudioSetGlobalVolumeInfo(pstCaps);
        }
    }
    if ((uiMask & kRtcCapsRoute) != 0) {
        (void)RTCAudioSetAudioRoute(pstCaps->ucAudioRoute);
    }
    return 0;
}

int32_t CRTCAudio::RTCAudioModifyDevice(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "modify global device");
    const tagMEDIA_S_AUDIO_DEVICE &d = pstCaps->stAudioDevice;
    struct {
        uint32_t uiBit;
        int32_t iIndex;
        uint32_t uiType;
    } const sides[] = {{kRtcDeviceCapture, d.iCapturerIndex, kMediaAudioCapture},
                       {kRtcDevicePlayback, d.iPlaybackIndex, kMediaAudioPlayback}};
    for (const auto &side : sides) {
        if ((d.uiParamMask & side.uiBit) == 0 || side.iIndex < 0) {
            continue;
        }
        char acName[kDeviceNameLen] = {};
        if (RTCAudioGetDeviceName(side.uiType, static_cast<uint32_t>(side.iIndex), acName,
                                  sizeof(acName)) != 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "Get audio device name failed");
        }
        if (side.uiType == kMediaAudioCapture) {
            (void)RTCAudioModifyDeviceName(acName, nullptr);
        } else {
            (void)RTCAudioModifyDeviceName(nullptr, acName);
        }
    }
    return 0;
}

int32_t CRTCAudio::RTCAudioModifyDeviceName(char *, char *)
{
    return 0;
}

void CRTCAudio::RTCAudioModifyDeviceOption(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return;
    }
    const tagMEDIA_S_AUDIO_DEVICE &d = pstCaps->stAudioDevice;
    if (d.iOptionAec == 1) {
        CRTCAudioCommon::ZEVApiCallError(ZEV_SetECStatus(kEchoControlOn), "ZEV_SetECStatus");
    }
    CRTCAudioCommon::ZEVApiCallError(ZEV_SetNRStatus(d.iOptionAnc), "ZEV_SetNRStatus");
    CRTCAudioCommon::ZEVApiCallError(ZEV_SetAGCStatus(d.iOptionAgc == 1 ? 1 : 0),
                                     "ZEV_SetAGCStatus");
}

int32_t CRTCAudio::RTCAudioSetGlobalVolumeInfo(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return -1;
    }
    const tagMEDIA_S_AUDIO_PARAMS &p = pstCaps->stAudioParams;
    std::lock_guard<std::mutex> lock(g_volumeMutex);
    for (const VolumeRow &row : kVolumeRows) {
        if ((p.uiDvMask & row.uiMuteBit) != 0 && !MuteOrRestore(row, p.*row.piMute == 1)) {
            return 0;
        }
    }
    return 0;
}

void CRTCAudio::RTCAudioSetLocalVolumeInfo(const _AudioCaps *pstCaps)
{
    if (pstCaps == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstAudioCaps is null!");
        return;
    }
    // The local volume is that of channel 0.
    RtcAudioApplyGains(*pstCaps, 0);
}

int32_t CRTCAudio::RTCAudioSetAudioRoute(int32_t iRoute)
{
    int32_t ret = ZEV_SetAudioRoute(iRoute != 0 ? 1 : 0);
    if (ret != 0) {
        CRTCAudioCommon::ZEVApiCallError(ret, "ZEV_SetAudioRoute");
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV_SetAudioRoute, retCode: %d", ret);
    }
    return 0;
}
