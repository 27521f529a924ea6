// Operations that the media library binds and calls but that change nothing: each answers as
// its row of the table says, with an optional init check, entry line and closing trace.

#include "mma_log.h"
#include "mma_service.h"

namespace {

enum IdleOp {
    kRestartMicDevice,
    kRestartSpeakerDevice,
    kSetAnr,
    kSetH460Type,
    kSetMultiplexMode,
    kSetClientKeepAlive,
    kSetInputRoute,
    kGetInputRoute,
    kSetOutputRoute,
    kGetOutputRoute,
    kPlayFileConf,
    kPausePlayFileConf,
    kStopPlayFileConf,
    kSetChannelUpMix,
    kSetChannelDownMix,
    kSetOutSoundChannel,
    kSetAudioPlayDelay,
    kSetUpEqParams,
    kGetUpEqParams,
    kSetDownEqParams,
    kGetDownEqParams,
    kSetConfMute,
    kRecordEx,
    kSetAecParams,
    kSetRtpBwLimitMode,
    kSetAudioTraceDuration,
    kSetAudioTraceSwitch,
    kEnableUpDownSpeed,
    kResetOutputDevice,
    kEnableAutoTest,
    kSetSendEmptyAudioPktEnable,
    kSetMicDevMute,
    kSetWaveoutMute,
    kSetSpkDevMute,
    kGetMicDevMute,
    kGetWaveoutMute,
    kGetSpkDevMute,
    kIdleOpCount
};

struct IdleRow {
    IdleOp op;           // the row's own index, checked below
    bool bInitCheck;     // 2 and "mma is uninit!" before MMAInit
    const char *pszLog;  // entry line with the call's one value, or null
    bool bTrace;         // the closing "RETURN" line
};

constexpr IdleRow kIdleTable[] = {
    {kRestartMicDevice, false, nullptr, false},
    {kRestartSpeakerDevice, false, nullptr, false},
    {kSetAnr, false, nullptr, false},
    {kSetH460Type, false, nullptr, false},
    {kSetMultiplexMode, false, nullptr, false},
    {kSetClientKeepAlive, false, nullptr, false},
    {kSetInputRoute, false, nullptr, false},
    {kGetInputRoute, false, nullptr, true},
    {kSetOutputRoute, false, nullptr, true},
    {kGetOutputRoute, false, nullptr, true},
    {kPlayFileConf, false, nullptr, true},
    {kPausePlayFileConf, false, nullptr, true},
    {kStopPlayFileConf, false, nullptr, true},
    {kSetChannelUpMix, false, nullptr, true},
    {kSetChannelDownMix, false, nullptr, true},
    {kSetOutSoundChannel, false, nullptr, true},
    {kSetAudioPlayDelay, false, nullptr, false},
    {kSetUpEqParams, false, nullptr, true},
    {kGetUpEqParams, false, nullptr, true},
    {kSetDownEqParams, false, nullptr, true},
    {kGetDownEqParams, false, nullptr, true},
    {kSetConfMute, false, nullptr, true},
    {kRecordEx, false, nullptr, true},
    {kSetAecParams, false, nullptr, false},
    {kSetRtpBwLimitMode, false, nullptr, false},
    {kSetAudioTraceDuration, false, nullptr, false},
    {kSetAudioTraceSwitch, false, nullptr, false},
    {kEnableUpDownSpeed, false, nullptr, false},
    {kResetOutputDevice, false, nullptr, false},
    {kEnableAutoTest, false, "MMAEnableAutoTest(%d)", false},
    {kSetSendEmptyAudioPktEnable, false, "MMASetSendEmptyAudioPktEnable(%u)", false},
    {kSetMicDevMute, true, "MMASetMicDevMute(%d)", true},
    {kSetWaveoutMute, true, "MMASetWaveoutMute(%d)", true},
    {kSetSpkDevMute, true, "MMASetSpkDevMute(%d)", true},
    {kGetMicDevMute, true, nullptr, true},
    {kGetWaveoutMute, true, nullptr, true},
    {kGetSpkDevMute, true, nullptr, true},
};
static_assert(sizeof(kIdleTable) / sizeof(kIdleTable[0]) == kIdleOpCount, "one row each");

constexpr bool RowsInOrder()
{
    for (int i = 0; i < kIdleOpCount; ++i) {
        if (kIdleTable[i].op != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "rows in the order of IdleOp");

uint32_t RunIdle(IdleOp op, uint32_t uiValue = 0)
{
    const IdleRow &row = kIdleTable[op];
    if (row.bInitCheck && !MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (row.pszLog != nullptr) {
        MMA_LOG_INFO(row.pszLog, uiValue);
    }
    if (row.bTrace) {
        MMA_LOG_RETURN();
    }
    return MMA_OK;
}

}  // namespace

extern "C" {

uint32_t audioRestartMicDevice(void)
{
    return RunIdle(kRestartMicDevice);
}

uint32_t audioRestartSpeakerDevice(void)
{
    return RunIdle(kRestartSpeakerDevice);
}

uint32_t MMASetAnr(uint32_t, uint16_t, uint16_t)
{
    return RunIdle(kSetAnr);
}

uint32_t MMASetH460Type(uint8_t)
{
    return RunIdle(kSetH460Type);
}

uint32_t MMASetMultiplexMode(uint32_t)
{
    return RunIdle(kSetMultiplexMode);
}

uint32_t MMASetClientKeepAlive(void)
{
    return RunIdle(kSetClientKeepAlive);
}

uint32_t MMASetInputRoute(uint32_t)
{
    return RunIdle(kSetInputRoute);
}

uint32_t MMAGetInputRoute(uint32_t *)
{
    return RunIdle(kGetInputRoute);
}

uint32_t MMASetOutputRoute(uint32_t)
{
    return RunIdle(kSetOutputRoute);
}

uint32_t MMAGetOutputRoute(uint32_t *)
{
    return RunIdle(kGetOutputRoute);
}

uint32_t MMAPlayFileConf(tagMMAPLAYFILE *)
{
    return RunIdle(kPlayFileConf);
}

uint32_t MMAPausePlayFileConf(uint32_t)
{
    return RunIdle(kPausePlayFileConf);
}

uint32_t MMAStopPlayFileConf(void)
{
    return RunIdle(kStopPlayFileConf);
}

uint32_t MMASetChannelUpMix(void *, uint32_t)
{
    return RunIdle(kSetChannelUpMix);
}

uint32_t MMASetChannelDownMix(void *, uint32_t)
{
    return RunIdle(kSetChannelDownMix);
}

uint32_t MMASetOutSoundChannel(uint32_t)
{
    return RunIdle(kSetOutSoundChannel);
}

uint32_t MMASetAudioPlayDelay(int32_t)
{
    return RunIdle(kSetAudioPlayDelay);
}

uint32_t MMASetUpEqParams(tagAUDIOEQCONFIG *)
{
    return RunIdle(kSetUpEqParams);
}

uint32_t MMAGetUpEqParams(tagAUDIOEQCONFIG *)
{
    return RunIdle(kGetUpEqParams);
}

uint32_t MMASetDownEqParams(tagAUDIOEQCONFIG *)
{
    return RunIdle(kSetDownEqParams);
}

uint32_t MMAGetDownEqParams(tagAUDIOEQCONFIG *)
{
    return RunIdle(kGetDownEqParams);
}

uint32_t MMASetConfMute(void *, uint32_t)
{
    return RunIdle(kSetConfMute);
}

uint32_t MMARecordEx(_RECORD_PARAMS_EX *)
{
    return RunIdle(kRecordEx);
}

uint32_t MMASetAecParams(tagMMAAECPARAMS *)
{
    return RunIdle(kSetAecParams);
}

uint32_t MMASetRtpBwLimitMode(uint32_t)
{
    return RunIdle(kSetRtpBwLimitMode);
}

uint32_t MMASetAudioTraceDuration(void)
{
    return RunIdle(kSetAudioTraceDuration);
}

uint32_t MMASetAudioTraceSwitch(void)
{
    return RunIdle(kSetAudioTraceSwitch);
}

uint32_t MMAEnableUpDownSpeed(uint32_t)
{
    return RunIdle(kEnableUpDownSpeed);
}

uint32_t MMAResetOutputDevice(void *)
{
    return RunIdle(kResetOutputDevice);
}

uint32_t MMAEnableAutoTest(uint32_t uiSwitch)
{
    return RunIdle(kEnableAutoTest, uiSwitch);
}

uint32_t MMASetSendEmptyAudioPktEnable(uint32_t uiSwitch)
{
    return RunIdle(kSetSendEmptyAudioPktEnable, uiSwitch);
}

uint32_t MMASetMicDevMute(int32_t iSwitch)
{
    return RunIdle(kSetMicDevMute, static_cast<uint32_t>(iSwitch));
}

uint32_t MMASetWaveoutMute(int32_t iSwitch)
{
    return RunIdle(kSetWaveoutMute, static_cast<uint32_t>(iSwitch));
}

uint32_t MMASetSpkDevMute(int32_t iSwitch)
{
    return RunIdle(kSetSpkDevMute, static_cast<uint32_t>(iSwitch));
}

uint32_t MMAGetMicDevMute(int32_t *)
{
    return RunIdle(kGetMicDevMute);
}

uint32_t MMAGetWaveoutMute(int32_t *)
{
    return RunIdle(kGetWaveoutMute);
}

uint32_t MMAGetSpkDevMute(int32_t *)
{
    return RunIdle(kGetSpkDevMute);
}

}  // extern "C"
