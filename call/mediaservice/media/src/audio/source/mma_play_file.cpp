// Files played on the local device, through the engine directly or through a file-play channel
// of its own with a send codec; and DTMF digits sent on a channel.

#include "mma_play_file.h"

#include <string.h>

#include <atomic>

#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "zev_audio.h"

namespace {

constexpr uint32_t kMaxFileFormat = 2;
constexpr uint32_t kWavFormat = 1;
constexpr uint32_t kMediaTypeEx = 1;
constexpr uint32_t kDefaultPlayRate = 8000;

// The engine channel of the file-play channel; -1 when there is none.
std::atomic<int32_t> g_iPlayFileChannel{-1};

bool CheckInit()
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return false;
    }
    return true;
}

uint32_t StopPlayFile(uint32_t *puiPlayHandle)
{
    int32_t ret = ZEV_StopPlayingFile(static_cast<int32_t>(*puiPlayHandle));
    MMA_LOG_INFO("ZEV_StopPlayingFile():%d, channel:%d", static_cast<int>(ret),
                 static_cast<int>(*puiPlayHandle));
    *puiPlayHandle = 0;
    return MMA_OK;
}

// Deletes the file-play channel: after a failed start step, and at the stop.
void DropPlayFileChannel()
{
    int32_t channel = g_iPlayFileChannel.load();
    int32_t ret = ZEV_DeleteChannel(channel);
    MMACallZevInterfaceError(ret, "ZEV_DeleteChannel");
    MMA_LOG_INFO("ZEV_DeleteChannel(ret:%d, channel:%d)", static_cast<int>(ret),
                 static_cast<int>(channel));
    g_iPlayFileChannel.store(-1);
}

uint32_t StopPlayFileEx(const uint32_t *puiPlayHandle)
{
    int32_t channel = g_iPlayFileChannel.load();
    if (channel < 0) {
        MMA_LOG_ERR("err>MMAPlayFileEx already stopped");
        return MMA_ERR_PARAM;
    }
    int32_t ret = ZEV_StopPlayingFile(static_cast<int32_t>(*puiPlayHandle));
    MMA_LOG_INFO("ZEV_StopPlayingFile(%d)", static_cast<int>(ret));
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StopPlayingFile");
        MMA_LOG_ERR("err>ZEV_StopPlayingFile fail");
    }
    DropPlayFileChannel();
    MMA_LOG_INFO("MMAPlayFileEx()");
    return MMA_OK;
}

// Sets the file-play channel's send codec from the engine's defaults of the named codec.
uint32_t SetPlayFileCodec(const tagMMAPLAYFILE *pstPlayFile, int32_t channel)
{
    char name[sizeof(pstPlayFile->acCodecName)];
    MMACopyText(name, pstPlayFile->acCodecName, sizeof(pstPlayFile->acCodecName));
    if (name[0] == '\0') {
        memcpy(name, "opus", sizeof("opus"));
    }
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    memset(&codec, 0, sizeof(codec));
    memset(&mode, 0, sizeof(mode));
    if (GetDefaultCodecInfo(name, &codec, &mode) != 0) {
        MMA_LOG_ERR("err>MMAPlayFileEx: codecName[%s] Get Info failed!", name);
        DropPlayFileChannel();
        return MMA_ERR_PARAM;
    }
    MMAPlayFileOpusRule(pstPlayFile->uiPlayParam, &codec);
    MMA_LOG_INFO(
        "GetDefaultCodecInfo stEncodec: cCodecName:%s iPayloadType:%d iSampleFreq :%d "
        "iChannels:%d iRate:%d iPacketSize:%d eComplexity:%d",
        codec.cCodecName, codec.iPayloadType, codec.iSampleFreq, codec.iChannels, codec.iRate,
        codec.iPacketSize, codec.eComplexity);
    MMA_LOG_INFO("GetDefaultCodecInfo stEncodeMode: iVadFlag:%d iHpfFlag:%d", mode.iVadFlag,
                 mode.iHpfFlag);
    int32_t ret = ZEV_SetSendCodec(channel, &codec, &mode);
    MMA_LOG_INFO("ZEV_SetSendCodec g_iPlayFileChannel(%d) ret(%d)", static_cast<int>(channel),
                 static_cast<int>(ret));
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetSendCodec");
        MMA_LOG_ERR("err>ZEV_SetSendCodec(channel:%d,iPacketSize:%d) ret(%d)",
                    static_cast<int>(channel), codec.iPacketSize, static_cast<int>(ret));
        DropPlayFileChannel();
        return MMA_FAIL;
    }
    return MMA_OK;
}

}  // namespace

int32_t MMAPlayLoopValue(int32_t iLoop)
{
    if (iLoop >= 0) {
        return iLoop - 1;
    }
    return iLoop == -1 ? -1 : 0;
}

void MMAPlayFileOpusRule(uint32_t uiSampleRate, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (strncmp(pstCodec->cCodecName, "opus", sizeof(pstCodec->cCodecName)) != 0) {
        return;
    }
    pstCodec->iPacketSize = MMAOpus20MsSamples(uiSampleRate);
    pstCodec->iRate = MMAOpusBitRate(uiSampleRate);
    pstCodec->iSampleFreq = static_cast<int32_t>(uiSampleRate);
}

uint32_t MMAPlayFile(uint32_t *puiPlayHandle, tagMMAPLAYFILE *pstPlayFile)
{
    MMA_LOG_INFO("MMAPlayFile(%p,%p)", static_cast<void *>(puiPlayHandle),
                 static_cast<void *>(pstPlayFile));
    if (!CheckInit()) {
        return MMA_ERR_UNINIT;
    }
    if (puiPlayHandle == nullptr) {
        MMA_LOG_ERR("file handle is null");
        return MMA_ERR_NULL_HANDLE;
    }
    if (pstPlayFile == nullptr) {
        return StopPlayFile(puiPlayHandle);
    }
    char name[sizeof(pstPlayFile->acFileName)];
    MMACopyText(name, pstPlayFile->acFileName, sizeof(pstPlayFile->acFileName));
    if (name[0] == '\0') {
        MMA_LOG_ERR("pszFileName is null!");
        return MMA_ERR_PARAM;
    }
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, name, 0};
    int32_t loop = MMAPlayLoopValue(pstPlayFile->iLoop);
    MMA_LOG_INFO("loop:%d, type:%u, filename:%s", static_cast<int>(loop), pstPlayFile->uiPlayMode,
                 name);
    if (pstPlayFile->uiFormat > kMaxFileFormat) {
        pstPlayFile->uiFormat = kWavFormat;
    }
    int32_t format = static_cast<int32_t>(pstPlayFile->uiFormat);
    MMA_LOG_INFO("ZEV_PlayPCM(index %d, format %d, mediatype %d, volume %f)",
                 static_cast<int>(*puiPlayHandle), static_cast<int>(format),
                 static_cast<int>(pstPlayFile->uiPlayMode),
                 static_cast<double>(pstPlayFile->fVolume));
    // The device plays these files at its own volume: the record's scale is not applied.
    int32_t index = -1;
    int32_t ret;
    const char *called;
    if (pstPlayFile->uiPlayMode == kMediaTypeEx) {
        called = "ZEV_PlayPCM_EX";
        ret = ZEV_PlayPCM_EX(&index, &file, loop, format, 1, 1.0f);
    } else {
        called = "ZEV_PlayPCM";
        ret = ZEV_PlayPCM(&index, &file, loop, format, 1.0f);
    }
    if (ret != 0) {
        MMACallZevInterfaceError(ret, called);
        MMA_LOG_ERR("err>ZEV_PlayPCM() or ZEV_PlayPCM_CreateIndex():%d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_PlayPCM() or ZEV_PlayPCM_CreateIndex():%d, channel:%d", 0,
                 static_cast<int>(index));
    *puiPlayHandle = static_cast<uint32_t>(index);
    return MMA_OK;
}

uint32_t MMAPlayFileEx(uint32_t *puiPlayHandle, tagMMAPLAYFILE *pstPlayFile)
{
    MMA_LOG_INFO("MMAPlayFileEx(%p,%p)", static_cast<void *>(puiPlayHandle),
                 static_cast<void *>(pstPlayFile));
    if (!CheckInit()) {
        return MMA_ERR_UNINIT;
    }
    if (puiPlayHandle == nullptr) {
        MMA_LOG_ERR("err>MMAPlayFileEx play handle is null");
        return MMA_ERR_PARAM;
    }
    if (pstPlayFile == nullptr) {
        return StopPlayFileEx(puiPlayHandle);
    }
    char name[sizeof(pstPlayFile->acFileName)];
    MMACopyText(name, pstPlayFile->acFileName, sizeof(pstPlayFile->acFileName));
    if (name[0] == '\0') {
        MMA_LOG_ERR("err>MMAPlayFileEx pszFileName is null");
        return MMA_ERR_PARAM;
    }
    int32_t channel = g_iPlayFileChannel.load();
    if (channel >= 0) {
        // A running play is never replaced.
        MMA_LOG_ERR("MMAPlayFileEx already playing, channel:%d", static_cast<int>(channel));
        return MMA_ERR_PARAM;
    }
    if (pstPlayFile->uiPlayParam == 0) {
        pstPlayFile->uiPlayParam = kDefaultPlayRate;
    }
    int32_t ret = ZEV_CreateChannel(&channel);
    MMA_LOG_INFO("ZEV_CreateChannel(ret:%d, g_iPlayFileChannel:%d)", static_cast<int>(ret),
                 static_cast<int>(ret == 0 ? channel : -1));
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_CreateChannel");
        return MMA_FAIL;
    }
    g_iPlayFileChannel.store(channel);
    uint32_t result = SetPlayFileCodec(pstPlayFile, channel);
    if (result != 0) {
        return result;
    }
    _ZEV_FILE_PARAMS_STRU file = {ZEV_FILE_BY_NAME, name, 0};
    MMA_LOG_INFO("Params(%s, %d, %d, %f)", name, static_cast<int>(pstPlayFile->iLoop),
                 static_cast<int>(pstPlayFile->uiFormat),
                 static_cast<double>(pstPlayFile->fVolume));
    int32_t index = -1;
    ret = ZEV_PlayPCM(&index, &file, MMAPlayLoopValue(pstPlayFile->iLoop),
                      static_cast<int32_t>(pstPlayFile->uiFormat), pstPlayFile->fVolume);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_PlayPCM");
        MMA_LOG_ERR("err>ZEV_PlayPCM fail(%d)", static_cast<int>(ret));
        DropPlayFileChannel();
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_PlayPCM ok(%d)", static_cast<int>(index));
    *puiPlayHandle = static_cast<uint32_t>(index);
    MMA_LOG_INFO("MMAPlayFileEx()");
    return MMA_OK;
}

uint32_t MMATriggerDTMF(void *hMma, uint32_t uiDigit, uint32_t uiMode)
{
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_NULL_HANDLE, "hMma is null!");
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    MMA_LOG_INFO("ZEV_SendDTMF(mode:%d)", static_cast<int>(uiMode));
    // Mode 1 sends telephone events out of band; every other mode sends the tones in band.
    int32_t ret =
        ZEV_SendDTMF(pstMma->iChannel.load(), static_cast<int32_t>(uiDigit), uiMode == 1 ? 1 : 0);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SendDTMF");
        MMA_LOG_ERR("err>ZEV_SendDTMF err");
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_SendDTMF ok");
    return MMA_OK;
}

uint32_t MMAStartDevicetoPlayPCM(void)
{
    MMA_LOG_INFO("MMAStartDevicetoPlayPCM()");
    return MMA_OK;
}
