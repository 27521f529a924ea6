// Recording in the engine: a channel's sent side, received side or both, into a file or the
// record callback; and the microphone alone into a file.

#include "mma_record.h"

#include <string.h>

#include <mutex>

#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "mma_text.h"
#include "zev_audio.h"

namespace {

constexpr size_t kRecordCodecNameMax = 29;
constexpr int32_t kDefaultRecordRate = 8000;
constexpr uint32_t kRecordNameBytes = 256;

// Whether the microphone recording of MMARecordFileEx runs: its stop reports a refusal only
// for a recording that was started. The engine call and the flag change together under the
// mutex: host threads starting and stopping at once would otherwise see a stop in between
// (the flag set after the other thread's stop), and a later stop with nothing running would
// answer a failure. Each call waits at most the engine's bound on its file (half a second).
std::mutex g_micRecordMutex;
bool g_bMicRecording = false;

uint32_t CheckRecordArgs(const tagMMAINSTANCE *pstMma)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstMma == nullptr) {
        MMA_LOG_ERR("hMma is null!");
        return MMA_ERR_PARAM;
    }
    return MMA_OK;
}

// RecordWavfileStop, and a file the engine could not finish (ZEV_ERR_FILE: its storage did not
// answer in time, or it took no more) told on the channel's callback: the media library posts
// its stops, so their caller has had its answer, and a close or the layer's stop asks none.
uint32_t StopChannelRecording(tagMMAINSTANCE *pstMma)
{
    int32_t engine = 0;
    uint32_t ret = RecordWavfileStop(pstMma, &engine);
    if (ret != 0 && engine == ZEV_ERR_FILE) {
        tagMMARECORDFAILURE failure = {pstMma->iChannel.load(), MMA_RECORD_FAILED_WRITE};
        MMARaiseChannelEvent(pstMma, MMA_AUDIO_MEDIA_TRACE_ERROR, &failure, sizeof(failure));
    }
    return ret;
}

}  // namespace

int32_t MMARecordMode(uint32_t uiSwitch)
{
    if ((uiSwitch & MMA_SWITCH_RECV) == MMA_SWITCH_RECV) {
        return (uiSwitch & MMA_SWITCH_BOTH) == MMA_SWITCH_BOTH ? 2 : 1;
    }
    if ((uiSwitch & MMA_SWITCH_SEND) == MMA_SWITCH_SEND) {
        return 0;
    }
    return 2;
}

uint32_t RecordWavfileStart(tagMMAINSTANCE *pstMma, const char *pszFileName, uint32_t uiSwitch,
                            const char *pszCodecName, uint32_t uiSampleRate)
{
    // The callback is copied: the engine is given the copy's address.
    uintptr_t callback = g_pfnRecordCallBack.load();
    MMA_LOG_INFO("RecordWavfileStart(%p,%p,%d,%lx,%s,%u)", static_cast<void *>(pstMma),
                 static_cast<const void *>(pszFileName), static_cast<int>(uiSwitch),
                 static_cast<unsigned long>(callback),
                 pszCodecName != nullptr ? pszCodecName : "(null)", uiSampleRate);
    uint32_t check = CheckRecordArgs(pstMma);
    if (check != 0) {
        return check;
    }
    _ZEV_FILE_PARAMS_STRU file;
    memset(&file, 0, sizeof(file));
    bool named = pszFileName != nullptr && pszFileName[0] != '\0';
    if (named) {
        file.uiKind = ZEV_FILE_BY_NAME;
        file.pData = pszFileName;
    } else {
        // Without a callback the engine would be handed a null sink.
        if (callback == 0) {
            MMA_LOG_ERR("err>RecordWavfileStart: no file name and no record callback");
            return MMA_ERR_PARAM;
        }
        file.uiKind = ZEV_FILE_CALLBACK;
        file.pData = &callback;
    }
    _ZEV_CODEC_PARAMS_STRU codec;
    memset(&codec, 0, sizeof(codec));
    if (uiSampleRate != 0 && pszCodecName != nullptr && pszCodecName[0] != '\0') {
        memcpy(codec.cCodecName, pszCodecName, strnlen(pszCodecName, kRecordCodecNameMax));
        codec.iSampleFreq = static_cast<int32_t>(uiSampleRate);
    } else {
        memcpy(codec.cCodecName, "L8", 2);
        codec.iSampleFreq = kDefaultRecordRate;
    }
    codec.iChannels = 1;
    const char *shownName = named ? pszFileName : "";
    MMA_LOG_INFO("Params(pszFileName:%s,cCodecName:%s,iSampleFreq:%d,iChannels:%d)", shownName,
                 codec.cCodecName, codec.iSampleFreq, codec.iChannels);
    int32_t channel = pstMma->iChannel.load();
    int32_t ret = ZEV_StartRecording(channel, &file, &codec, MMARecordMode(uiSwitch));
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StartRecording");
        MMA_LOG_ERR("err>ZEV_StartRecording(%s)", shownName);
        return MMA_FAIL;
    }
    MMA_LOG_INFO("RecordWavfileStart(channel:%d,FileName:%s)", static_cast<int>(channel),
                 shownName);
    return MMA_OK;
}

uint32_t RecordWavfileStop(tagMMAINSTANCE *pstMma, int32_t *piEngineResult)
{
    MMA_LOG_INFO("RecordWavfileStop(%p)", static_cast<void *>(pstMma));
    uint32_t check = CheckRecordArgs(pstMma);
    if (check != 0) {
        return check;
    }
    int32_t channel = pstMma->iChannel.load();
    int32_t ret = ZEV_StopRecording(channel);
    if (piEngineResult != nullptr) {
        *piEngineResult = ret;
    }
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StopRecording");
        MMA_LOG_ERR("err>ZEV_StopRecording error! channel:%d", static_cast<int>(channel));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("RecordWavfileStop()");
    return MMA_OK;
}

uint32_t MMARecordStart(void *hMma, tagMMARECORDPARAMS *pstRecordParams)
{
    MMA_LOG_INFO("MMARecordStart(%p,%p)", hMma, static_cast<void *>(pstRecordParams));
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_PARAM, "hMma or pstRecordParams is null!",
                                     pstRecordParams);
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    // The record comes from outside: its texts are read within their fields.
    char name[sizeof(pstRecordParams->acFileName)];
    char codec[sizeof(pstRecordParams->acCodecName)];
    MMACopyText(name, pstRecordParams->acFileName, sizeof(pstRecordParams->acFileName));
    MMACopyText(codec, pstRecordParams->acCodecName, sizeof(pstRecordParams->acCodecName));
    uint32_t ret = RecordWavfileStart(pstMma, name, pstRecordParams->uiSwitch, codec,
                                      pstRecordParams->uiSampleRate);
    if (ret != 0) {
        MMA_LOG_ERR("err>RecordWavfileStart failed");
        // The media library posts the start and its caller has had its answer: the channel's
        // callback tells the host that the recording did not start.
        tagMMARECORDFAILURE failure = {pstMma->iChannel.load(), MMA_RECORD_FAILED_START};
        MMARaiseChannelEvent(pstMma, MMA_AUDIO_MEDIA_TRACE_ERROR, &failure, sizeof(failure));
        return ret == MMA_ERR_PARAM ? MMA_ERR_PARAM : MMA_FAIL;
    }
    MMARaiseChannelEvent(pstMma, MMA_RECORD_START, pstRecordParams, kRecordNameBytes);
    MMA_LOG_INFO("MMARecordStart()");
    pstMma->bRecording = 1;
    return MMA_OK;
}

uint32_t MMARecordStop(void *hMma)
{
    MMA_LOG_INFO("MMARecordStop(%p)", hMma);
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_NULL_HANDLE, "hMma is null!");
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    if (pstMma->bRecording == 0) {
        return MMA_OK;
    }
    uint32_t ret = StopChannelRecording(pstMma);
    if (ret != 0) {
        // Still recording: a later stop tries again.
        MMA_LOG_ERR("RecordWavfileStop fail!");
        return ret;
    }
    pstMma->bRecording = 0;
    MMA_LOG_INFO("MMARecordStop(%p)", hMma);
    return MMA_OK;
}

void MMAStopRecordingAtClose(tagMMAINSTANCE *pstMma)
{
    if (pstMma->bRecording == 0) {
        return;
    }
    MMA_LOG_INFO("channel %p closes while it records: the recording stops first",
                 static_cast<void *>(pstMma));
    (void)StopChannelRecording(pstMma);
    pstMma->bRecording = 0;  // the channel goes, and its recording with it
}

uint32_t RecordWavfilePause(tagMMAINSTANCE *pstMma, uint32_t uiPause)
{
    MMA_LOG_INFO("RecordWavfilePause(%p,%d)", static_cast<void *>(pstMma),
                 static_cast<int>(uiPause));
    uint32_t check = CheckRecordArgs(pstMma);
    if (check != 0) {
        return check;
    }
    int32_t ret = ZEV_PauseRecording(pstMma->iChannel.load(), uiPause);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_PauseRecording");
        MMA_LOG_ERR("err>ZEV_PauseRecording error");
        return MMA_FAIL;
    }
    MMA_LOG_INFO("RecordWavfilePause()");
    return MMA_OK;
}

uint32_t MMARecordPause(void *hMma, uint32_t uiPause)
{
    MMA_LOG_INFO("MMARecordPause(%p,%d)", hMma, static_cast<int>(uiPause));
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_PARAM, "hMma is null!");
    if (check != 0) {
        return check;
    }
    uint32_t ret = RecordWavfilePause(static_cast<tagMMAINSTANCE *>(hMma), uiPause);
    if (ret != 0) {
        MMA_LOG_ERR("RecordWavfilePause fail!");
        return ret;
    }
    MMA_LOG_INFO("MMARecordPause()");
    return MMA_OK;
}

uint32_t MMARecordFileEx(uint16_t usId, const char *pszFileName, const char *pszCodecName,
                         uint32_t uiSampleRate, int32_t iBitRate, void *pvParam1, void *pvParam2)
{
    MMA_LOG_INFO("MMARecordFile(%d,%p,%p,%d,%p,%p)", static_cast<int>(usId),
                 static_cast<const void *>(pszFileName), static_cast<const void *>(pszCodecName),
                 static_cast<int>(uiSampleRate), pvParam1, pvParam2);
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pszFileName == nullptr) {
        // A stop answers 0 only for a recording this service started and the engine finished:
        // the engine refuses one whose file did not take everything (a full disk), and a stop
        // with no recording running (its start was refused, or it was stopped already) stopped
        // nothing. The host must take neither for a whole recording.
        std::lock_guard<std::mutex> lock(g_micRecordMutex);
        const bool wasRecording = g_bMicRecording;
        g_bMicRecording = false;
        int32_t ret = ZEV_StopRecordingMicrophone();
        MMA_LOG_INFO("ZEV_StopRecordingMicrophone(%d)", static_cast<int>(ret));
        if (ret != 0) {
            MMACallZevInterfaceError(ret, "ZEV_StopRecordingMicrophone");
            MMA_LOG_ERR("err>ZEV_StopRecordingMicrophone fail");
        }
        if (!wasRecording) {
            MMA_LOG_ERR("no microphone recording running: nothing stopped");
            return MMA_FAIL;
        }
        return ret != 0 ? MMA_FAIL : MMA_OK;
    }
    char name[kRecordNameBytes];
    MMACopyText(name, pszFileName, sizeof(name));
    MMA_LOG_INFO("Params(%s)", name);
    if (pszCodecName == nullptr) {
        MMA_LOG_ERR("MMARecordFileEx pszRecordCodecName is null");
        return MMA_ERR_PARAM;
    }
    MMA_LOG_INFO("pszRecordCodecName is %s", pszCodecName);
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, name, 0};
    _ZEV_CODEC_PARAMS_STRU codec;
    memset(&codec, 0, sizeof(codec));
    const char *codecName = pszCodecName[0] != '\0' ? pszCodecName : "G729";
    memcpy(codec.cCodecName, codecName, strnlen(codecName, kRecordCodecNameMax));
    codec.iSampleFreq = uiSampleRate != 0 ? static_cast<int32_t>(uiSampleRate) : kDefaultRecordRate;
    codec.iRate = iBitRate;
    MMA_LOG_INFO("filename:%s cCodecName:%s iSampleFreq:%d iRate:%d", name, codec.cCodecName,
                 codec.iSampleFreq, codec.iRate);
    std::lock_guard<std::mutex> lock(g_micRecordMutex);
    int32_t ret = ZEV_StartRecordingMicrophone(&file, &codec);
    if (ret != 0) {
        // A recording already running goes on (the engine keeps it): the flag stays.
        MMACallZevInterfaceError(ret, "ZEV_StartRecordingMicrophone");
        MMA_LOG_ERR("err>ZEV_StartRecordingMicrophone fail(%d)", static_cast<int>(ret));
        return MMA_FAIL;
    }
    g_bMicRecording = true;
    MMA_LOG_INFO("ZEV_StartRecordingMicrophone ok");
    return MMA_OK;
}

void MMAFinishMicRecording()
{
    std::lock_guard<std::mutex> lock(g_micRecordMutex);
    if (!g_bMicRecording) {
        return;
    }
    g_bMicRecording = false;
    int32_t ret = ZEV_StopRecordingMicrophone();
    MMA_LOG_INFO("ZEV_StopRecordingMicrophone(%d) at the stop", static_cast<int>(ret));
    if (ret == 0) {
        return;
    }
    // The file did not take the rest of the recording in time (its storage does not answer,
    // or it is full): the host hears of it before the service is gone. The engine still
    // finishes the file if its storage answers later.
    MMACallZevInterfaceError(ret, "ZEV_StopRecordingMicrophone");
    MMA_LOG_ERR("err>the microphone's recording was not finished at the stop");
    tagMMARECORDFAILURE failure = {-1, MMA_RECORD_FAILED_WRITE};
    MMARaiseGlobalEvent(MMA_AUDIO_MEDIA_TRACE_ERROR, &failure, sizeof(failure));
}
