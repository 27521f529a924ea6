// Volume scales, mute, voice processing, route and levels. The processing modes are stored and
// reported (tap log, test control); the scales and the speaker volume act on the samples.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "api_call.h"

namespace zev {
namespace {

bool ValidScale(float s)
{
    return s >= 0.0f && s <= 10.0f;  // also false for NaN
}

// Reported in every channel's tap log.
void Report(Engine &e, const std::string &what)
{
    for (auto &kv : e.channels) {
        TapEvent(e, *kv.second, "setting", what);
    }
}

uint32_t Recent(const uint32_t (&levels)[10])
{
    return *std::max_element(std::begin(levels), std::end(levels));
}

}  // namespace

void FillSimEngineState(Engine &e, ZEV_SIM_ENGINE_STATE *s)
{
    s->iNrMode = e.iNrMode;
    s->iEcMode = e.iEcMode;
    s->iAgcMode = e.iAgcMode;
    s->iHowlingType = e.iHowlingType;
    s->iHowlingCheck = e.iHowlingCheck;
    s->iDownNr = e.iDownNr;
    s->iRoute = e.iRoute;
    s->iRouteManager = e.iRouteManager;
    s->uiOpenSlesMode = e.uiOpenSlesMode;
    s->fMicScale = e.fMicScale;
    s->fSpeakerScale = e.fSpeakerScale;
    s->uiSpeakerVolume = e.uiSpeakerVolume;
    s->iMicRecording = e.micRecorder ? 1 : 0;
    s->uiPlaysActive = static_cast<uint32_t>(e.plays.size());
    s->uiHookCalls = HookCalls();
    s->iEncryptHooked = HookRegistered(true) ? 1 : 0;
    s->iDecryptHooked = HookRegistered(false) ? 1 : 0;
    s->uiHookRefused = HookRefused();
}

void FillSimChannelState(Engine &e, Channel &ch, ZEV_SIM_CHANNEL_STATE *s)
{
    (void)e;
    s->fInputScale = ch.fInputScale;
    s->fOutputScale = ch.fOutputScale;
    s->iMuted = ch.bMuted ? 1 : 0;
    s->uiConferenceStatus = ch.uiConference;
    s->iSrtpSend = ch.srtpSend.On() ? 1 : 0;
    s->iSrtpRecv = ch.srtpRecv.On() ? 1 : 0;
    s->iSendMkiLen = static_cast<int32_t>(ch.srtpSend.MkiLen());
    s->iRecvMkiLen = static_cast<int32_t>(ch.srtpRecv.MkiLen());
    s->uiSrtpSendBlocked = ch.srtpSend.BlockedPackets();
    s->uiSrtpRecvBlocked = ch.srtpRecv.BlockedPackets();
    s->iRecording = ch.recorder ? 1 : 0;
    s->iRecordPaused = ch.recorder && ch.recorder->bPaused ? 1 : 0;
    s->iRemotePlay = ch.remotePlay ? 1 : 0;
    s->iRecordMode = ch.recorder ? ch.recorder->iMode : -1;
}

}  // namespace zev

using namespace zev;

extern "C" {

int32_t ZEV_GetChannelOutputVolumeScale(int32_t iChannel, float *pfScale)
{
    if (pfScale == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_GetChannelOutputVolumeScale", iChannel,
                       [&](Engine &, Channel &ch) -> int32_t {
                           *pfScale = ch.fOutputScale;
                           return ZEV_OK;
                       });
}

int32_t ZEV_SetChannelOutputVolumeScale(int32_t iChannel, float fScale)
{
    return ChannelCall("ZEV_SetChannelOutputVolumeScale", iChannel,
                       [&](Engine &e, Channel &ch) -> int32_t {
                           if (!ValidScale(fScale)) {
                               return ZEV_ERR_BAD_VALUE;
                           }
                           ch.fOutputScale = fScale;
                           TapEvent(e, ch, "output_scale", "\"scale\":" + std::to_string(fScale));
                           return ZEV_OK;
                       });
}

int32_t ZEV_SetChannelInputVolumeScale(int32_t iChannel, float fScale)
{
    return ChannelCall("ZEV_SetChannelInputVolumeScale", iChannel,
                       [&](Engine &e, Channel &ch) -> int32_t {
                           if (!ValidScale(fScale)) {
                               return ZEV_ERR_BAD_VALUE;
                           }
                           ch.fInputScale = fScale;
                           TapEvent(e, ch, "input_scale", "\"scale\":" + std::to_string(fScale));
                           return ZEV_OK;
                       });
}

int32_t ZEV_SetChannelMute(int32_t iChannel, int32_t iMute)
{
    return ChannelCall("ZEV_SetChannelMute", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        ch.bMuted = iMute != 0;
        TapEvent(e, ch, "mute", std::string("\"on\":") + (ch.bMuted ? "1" : "0"));
        return ZEV_OK;
    });
}

int32_t ZEV_SetNRStatus(int32_t iMode)
{
    return EngineCall("ZEV_SetNRStatus", [&](Engine &e) -> int32_t {
        if (iMode < 0 || iMode > 4) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.iNrMode = iMode;
        Report(e, "\"nr\":" + std::to_string(iMode));
        return ZEV_OK;
    });
}

int32_t ZEV_SetECStatus(int32_t iMode)
{
    return EngineCall("ZEV_SetECStatus", [&](Engine &e) -> int32_t {
        if (iMode < 0 || iMode > 4) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.iEcMode = iMode;
        Report(e, "\"ec\":" + std::to_string(iMode));
        return ZEV_OK;
    });
}

int32_t ZEV_SetAGCStatus(int32_t iMode)
{
    return EngineCall("ZEV_SetAGCStatus", [&](Engine &e) -> int32_t {
        if (iMode != 0 && iMode != 1) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.iAgcMode = iMode;
        Report(e, "\"agc\":" + std::to_string(iMode));
        return ZEV_OK;
    });
}

int32_t ZEV_GetMicVolumeScale(float *pfScale)
{
    if (pfScale == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetMicVolumeScale", [&](Engine &e) -> int32_t {
        *pfScale = e.fMicScale;
        return ZEV_OK;
    });
}

int32_t ZEV_SetMicVolumeScale(float fScale)
{
    return EngineCall("ZEV_SetMicVolumeScale", [&](Engine &e) -> int32_t {
        if (!ValidScale(fScale)) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.fMicScale = fScale;
        return ZEV_OK;
    });
}

int32_t ZEV_GetSpeakerVolumeScale(float *pfScale)
{
    if (pfScale == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetSpeakerVolumeScale", [&](Engine &e) -> int32_t {
        *pfScale = e.fSpeakerScale;
        return ZEV_OK;
    });
}

int32_t ZEV_SetSpeakerVolumeScale(float fScale)
{
    return EngineCall("ZEV_SetSpeakerVolumeScale", [&](Engine &e) -> int32_t {
        if (!ValidScale(fScale)) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.fSpeakerScale = fScale;
        return ZEV_OK;
    });
}

int32_t ZEV_SetSpeakerVolume(uint32_t uiVolume)
{
    return EngineCall("ZEV_SetSpeakerVolume", [&](Engine &e) -> int32_t {
        if (uiVolume > 100) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.uiSpeakerVolume = uiVolume;
        return ZEV_OK;
    });
}

int32_t ZEV_GetSpeakerVolume(uint8_t *pucVolume)
{
    if (pucVolume == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetSpeakerVolume", [&](Engine &e) -> int32_t {
        *pucVolume = static_cast<uint8_t>(e.uiSpeakerVolume);
        return ZEV_OK;
    });
}

int32_t ZEV_EnableHowlingCheck(int32_t iType, int32_t iEnable)
{
    return EngineCall("ZEV_EnableHowlingCheck", [&](Engine &e) -> int32_t {
        e.iHowlingType = iType;
        e.iHowlingCheck = iEnable != 0 ? 1 : 0;
        Report(e, "\"howling\":" + std::to_string(e.iHowlingCheck));
        return ZEV_OK;
    });
}

int32_t ZEV_SetDownNRStatus(int32_t iEnable)
{
    return EngineCall("ZEV_SetDownNRStatus", [&](Engine &e) -> int32_t {
        e.iDownNr = iEnable != 0 ? 1 : 0;
        Report(e, "\"down_nr\":" + std::to_string(e.iDownNr));
        return ZEV_OK;
    });
}

int32_t ZEV_SetConferenceStatus(int32_t iChannel, uint32_t uiStatus)
{
    return ChannelCall("ZEV_SetConferenceStatus", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        ch.uiConference = uiStatus;
        TapEvent(e, ch, "conference", "\"status\":" + std::to_string(uiStatus));
        return ZEV_OK;
    });
}

int32_t ZEV_SetAudioRoute(int32_t iRoute)
{
    return EngineCall("ZEV_SetAudioRoute", [&](Engine &e) -> int32_t {
        if (iRoute < 0) {
            return ZEV_ERR_BAD_VALUE;
        }
        e.iRoute = iRoute;
        QueueNotify(e, ZEV_AUDIO_ROUTE_NOTIFY, &iRoute, sizeof(iRoute));
        Report(e, "\"route\":" + std::to_string(iRoute));
        return ZEV_OK;
    });
}

int32_t ZEV_GetAudioRoute(int32_t *piRoute)
{
    if (piRoute == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetAudioRoute", [&](Engine &e) -> int32_t {
        *piRoute = e.iRoute;
        return ZEV_OK;
    });
}

int32_t ZEV_SetEnableAudioRouteManager(int32_t iEnable)
{
    return EngineCall("ZEV_SetEnableAudioRouteManager", [&](Engine &e) -> int32_t {
        e.iRouteManager = iEnable != 0 ? 1 : 0;
        Report(e, "\"route_manager\":" + std::to_string(e.iRouteManager));
        return ZEV_OK;
    });
}

int32_t ZEV_GetInputLevel(uint32_t *puiLevel)
{
    if (puiLevel == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetInputLevel", [&](Engine &e) -> int32_t {
        *puiLevel = e.iInputLevelOverride >= 0 ? static_cast<uint32_t>(e.iInputLevelOverride)
                                               : Recent(e.auiInputLevels);
        return ZEV_OK;
    });
}

int32_t ZEV_GetOutputLevel(uint32_t *puiLevel)
{
    if (puiLevel == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetOutputLevel", [&](Engine &e) -> int32_t {
        *puiLevel = e.iOutputLevelOverride >= 0 ? static_cast<uint32_t>(e.iOutputLevelOverride)
                                                : Recent(e.auiOutputLevels);
        return ZEV_OK;
    });
}

int32_t ZEV_GetConnectDevType(uint32_t *puiType)
{
    if (puiType == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return EngineCall("ZEV_GetConnectDevType", [&](Engine &e) -> int32_t {
        *puiType = e.uiDeviceType;
        return ZEV_OK;
    });
}

int32_t ZEV_SetOpenSLESMode(uint32_t uiMode)
{
    return EngineCall("ZEV_SetOpenSLESMode", [&](Engine &e) -> int32_t {
        e.uiOpenSlesMode = uiMode;
        Report(e, "\"opensles\":" + std::to_string(uiMode));
        return ZEV_OK;
    });
}

int32_t ZevAudioSim_SetLevels(int32_t iInput, int32_t iOutput)
{
    if (iInput < -1 || iInput > 100 || iOutput < -1 || iOutput > 100) {
        return ZEV_ERR_BAD_VALUE;
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    e.iInputLevelOverride = iInput;
    e.iOutputLevelOverride = iOutput;
    return ZEV_OK;
}

}  // extern "C"
