// Channel recording in the engine.

#include "mma_record.h"

#include <string.h>

#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "zev_audio.h"

namespace {

constexpr size_t kRecordCodecNameMax = 29;
constexpr int32_t kDefaultRecordRate = 8000;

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

uint32_t RecordWavfileStop(tagMMAINSTANCE *pstMma)
{
    MMA_LOG_INFO("RecordWavfileStop(%p)", static_cast<void *>(pstMma));
    uint32_t check = CheckRecordArgs(pstMma);
    if (check != 0) {
        return check;
    }
    int32_t channel = pstMma->iChannel.load();
    int32_t ret = ZEV_StopRecording(channel);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StopRecording");
        MMA_LOG_ERR("err>ZEV_StopRecording error! channel:%d", static_cast<int>(channel));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("RecordWavfileStop()");
    return MMA_OK;
}
