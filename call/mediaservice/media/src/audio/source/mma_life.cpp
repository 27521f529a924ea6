// Start and stop of the audio service and the audio engine's log.

#include <string.h>

#include "mma_chip.h"
#include "mma_codec_slots.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_multicast.h"
#include "mma_notify.h"
#include "mma_record.h"
#include "mma_service.h"
#include "mma_text.h"
#include "media_sock.h"
#include "mma_instance.h"
#include "rtc_media_socket.h"
#include "zev_audio.h"

std::atomic<uint32_t> g_uiMmaInitFlag{0};
std::atomic<int32_t> g_iMmaCodecNum{2};
std::atomic<uint8_t> g_bSmDeviceModel{0};

namespace {

// The log level index and file size (KB) of MMASetLog, reused by MMAInit and
// MMAUpdateLogParams.
std::atomic<uint32_t> g_uiLogLevel{0};
std::atomic<uint32_t> g_uiLogSizeKB{0};

constexpr size_t kVersionRoom = 128;
constexpr size_t kCallerPathMax = 255;  // the caller's log path buffer holds 256 bytes
constexpr const char *kSmDeviceName = "JAVASTRATEGY";

// Engine log status by level index 0..9 (1 above), engine file level by index 0..7 (3 above).
constexpr int32_t kLogStatus[] = {1, 1, 1, 1, 3, 3, 3, 2, 2, 2};
constexpr int32_t kLogFileLevel[] = {1, 1, 3, 3, 1, 3, 3, 1};
// Engine file level of the log updates by index 0..2 (3 above).
constexpr int32_t kUpdateLevel[] = {1, 1, 2};

template <size_t N>
int32_t Pick(const int32_t (&table)[N], uint32_t index, int32_t other)
{
    return index < N ? table[index] : other;
}

// Size in bytes for the engine; sizes that do not fit 32 bits are held at the largest.
uint32_t SizeBytes(uint32_t sizeKB)
{
    uint64_t bytes = static_cast<uint64_t>(sizeKB) * 1024u;
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

bool HostLogMode()
{
    return MediaLogGetMode(MEDIA_LOG_AUDIO) == MEDIA_LOG_MODE_HOST;
}

void FillInitRecord(const tagMMAINITPARAMS *pstInit, _ZEV_INITPARAMS_STRU *pstZev)
{
    memset(pstZev, 0, sizeof(*pstZev));
    pstZev->uiVersion = 6;
    if (pstInit->pszLogPath != nullptr && pstInit->pszLogPath[0] != '\0') {
        MMACopyText(pstZev->szLogPath, pstInit->pszLogPath, kCallerPathMax);
        MMACopyText(pstZev->szTracePath, pstInit->pszLogPath, kCallerPathMax);
    }
    if (pstInit->acDeviceName[0] != '\0') {
        MMACopyText(pstZev->szDeviceName, pstInit->acDeviceName, sizeof(pstInit->acDeviceName));
    } else if (g_bSmDeviceModel.load() != 0) {
        MMA_LOG_INFO("set device name for android");
        MMACopyText(pstZev->szDeviceName, kSmDeviceName, strlen(kSmDeviceName));
    }
    memcpy(pstZev->apfnCodec, g_apfnMmaCodecSlots, sizeof(pstZev->apfnCodec));
}

void SetZevLog(uint32_t uiLevel, uint32_t uiSizeKB)
{
    MMA_LOG_INFO("OnSetLog(%d,%d)", static_cast<int>(uiLevel), static_cast<int>(uiSizeKB));
    if (HostLogMode()) {
        return;
    }
    int32_t status = Pick(kLogStatus, uiLevel, 1);
    int32_t ret = ZEV_SetLogStatus(status);
    MMA_LOG_INFO("ZEV_SetLogStatus(%d) return:%d", status, ret);
    int32_t level = Pick(kLogFileLevel, uiLevel, 3);
    ret = ZEV_SetLogFile(level, SizeBytes(uiSizeKB));
    MMA_LOG_INFO("ZEV_SetLogFile(%d) return:%d", level, ret);
}

}  // namespace

extern "C" {

uint32_t MMAInit(tagMMAINITPARAMS *pstInitParams)
{
    if (pstInitParams == nullptr) {
        MMA_LOG_ERR("pstInitParams is null!");
        return MMA_ERR_PARAM;
    }
    if (MMAIsInited()) {
        return MMA_OK;
    }
    _ZEV_INITPARAMS_STRU zev;
    FillInitRecord(pstInitParams, &zev);
    MMA_LOG_INFO("---trace path(%s)", zev.szTracePath);
    int32_t ret = ZEV_Init(&zev);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_Init");
        MMA_LOG_ERR("ZEV_Init failed!");
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_Init ok");
    SetZevLog(g_uiLogLevel.load(), g_uiLogSizeKB.load());

    char version[kVersionRoom + 1] = {};
    if (ZEV_GetVersion(version, kVersionRoom) == 0) {
        MMACopyText(pstInitParams->acVersion, version, kVersionRoom);
    } else {
        MMA_LOG_ERR("ZEV_GetVersion err");
    }

    int32_t count = 0;
    ret = ZEV_GetNofCodecs(&count);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_GetNofCodecs");
        MMA_LOG_ERR("ZEV_GetNofCodecs error:%d", ret);
        ret = ZEV_Terminate();
        MMA_LOG_INFO("ZEV_Terminate(%d)", ret);
        return MMA_FAIL;
    }
    g_iMmaCodecNum.store(count);

    ret = ZEV_NotifyCallBack_Register(NotifyFromZev);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_NotifyCallBack_Register");
        MMA_LOG_ERR("err ZEV_NotifyCallBack_Register");
    }
    uint32_t flag = g_uiMmaInitFlag.fetch_or(1u) | 1u;
    MMA_LOG_INFO("MMAInit(%x, %x) success", __atomic_load_n(&g_eAudioMode, __ATOMIC_RELAXED), flag);
    return MMA_OK;
}

uint32_t MMAExit(void)
{
    if (!MMAIsInited()) {
        return MMA_OK;
    }
    // Channels left open would go on sending, and their threads on running, in a service
    // that is about to be unloaded.
    MMACloseAllChannels();
    // Before the engine stops: its stop lets go of a file that does not answer, and nobody would
    // tell the host the recording was lost.
    MMAFinishMicRecording();
    MMAMultiCastExit();
    MMAChipEncryptExit();
    int32_t ret = ZEV_Terminate();
    MMA_LOG_INFO("ZEV_Terminate(%d)", ret);
    MMACallZevInterfaceError(ret, "ZEV_Terminate");
    (void)MediaSockUnInit(MEDIA_SOCK_AUDIO);
    MMA_LOG_INFO("socket qos clear");
    // A pre-opened pair no channel took is closed too: nothing stays bound.
    RtcMediaCloseSocket(RTC_MEDIA_AUDIO_RTP);
    g_uiMmaInitFlag.fetch_and(~1u);
    MMA_LOG_INFO("MMAExit() leave");
    // The service's log file last: paused, it keeps no writer of the logging library busy after
    // the stop (the next switch on opens it again; a host log function stays).
    MediaLogPauseFile(MEDIA_LOG_AUDIO);
    return MMA_OK;
}

uint32_t MMASetLog(uint32_t uiLevel, uint32_t uiSizeKB)
{
    g_uiLogLevel.store(uiLevel);
    g_uiLogSizeKB.store(uiSizeKB);
    SetZevLog(uiLevel, uiSizeKB);
    return MMA_OK;
}

uint32_t MMAUpdateLogParams(uint32_t uiLevel, uint32_t uiSizeKB)
{
    if (HostLogMode()) {
        return MMA_OK;
    }
    if (MediaLogUpdateParams(MEDIA_LOG_AUDIO, static_cast<int>(uiLevel),
                             static_cast<int>(uiSizeKB)) != 0) {
        MMA_LOG_ERR("update audio log level fail");
    }
    if (MediaLogGetMode(MEDIA_LOG_AUDIO) == 0) {
        // The file size stays the one MMASetLog stored.
        int32_t level = Pick(kUpdateLevel, uiLevel, 3);
        int32_t ret = ZEV_SetLogFile(level, SizeBytes(g_uiLogSizeKB.load()));
        MMA_LOG_INFO("update ZEV log level to (%d) return:%d", level, ret);
    }
    return MMA_OK;
}

uint32_t MMAUpdateZevLogParams(uint32_t uiLevel, uint32_t uiSizeKB)
{
    if (MediaLogGetMode(MEDIA_LOG_AUDIO) == 0) {
        int32_t level = Pick(kUpdateLevel, uiLevel, 3);
        int32_t ret = ZEV_SetLogFile(level, SizeBytes(uiSizeKB));
        MMA_LOG_INFO("update ZEV log params :level (%d) size(%d) return:%d", level,
                     static_cast<int>(uiSizeKB), ret);
    }
    return MMA_OK;
}

uint32_t MMATraceSample(uint32_t uiEnable, uint32_t uiValue)
{
    MMA_LOG_INFO("MMATraceSamples(%d,%d)", static_cast<int>(uiEnable), static_cast<int>(uiValue));
    if (uiEnable != 0) {
        _ZEV_SAMPLE_TRACE_STRU trace;
        memset(&trace, 0, sizeof(trace));
        trace.auiPoint[2] = 1;
        trace.auiPoint[3] = 1;
        trace.auiPoint[4] = 1;
        MMACallZevInterfaceError(ZEV_SetSampleTracePoint(&trace), "ZEV_SetSampleTracePoint");
    }
    return MMA_OK;
}

uint32_t MMAConnectTC(char *, int *)
{
    return MMA_OK;
}

uint32_t MMADisConnectTC(void)
{
    return MMA_OK;
}

}  // extern "C"
