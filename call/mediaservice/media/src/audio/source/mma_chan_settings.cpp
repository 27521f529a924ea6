// Per-channel settings and queries: the sent-audio mute, the FEC switch, the decoder list that
// the receive payload-type switch reads, the received-RTP counter, the statistics snapshot and
// the two loop switches.

#include <string.h>

#include "mma_channel.h"
#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_inspect.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "osak_mem.h"
#include "zev_audio.h"

extern "C" {

uint32_t MMAMutePacket(void *hMma, uint32_t uiMute)
{
    MMA_LOG_INFO("MMAMutePacket(%p, %d)", hMma, static_cast<int>(uiMute));
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_PARAM, "err>phMma is NULL.");
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    int32_t mute = uiMute != 0 ? 1 : 0;
    if (mute == 0 && (pstMma->ulVolumeOption.load() & kMmaMicMuted) != 0) {
        MMA_LOG_INFO("mic is mute.");
        mute = 1;  // the volume option's microphone mute stays in force
    }
    int32_t channel = pstMma->iChannel.load();
    int32_t ret = ZEV_SetChannelMute(channel, mute);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetChannelMute");
        MMA_LOG_ERR("ZEV_SetChannelMute(iChannel:%d),iMute:%d fail ret:%d",
                    static_cast<int>(channel), static_cast<int>(mute), static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_SetChannelMute(iChannel:%d),iMute:%d ok", static_cast<int>(channel),
                 static_cast<int>(mute));
    return MMA_OK;
}

uint32_t MMASetAudioFec(void *hMma, int32_t iSwitch)
{
    uint32_t check = MMACheckChannel(hMma, true, MMA_ERR_PARAM, "err>phMma is NULL.");
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    pstMma->cFecFlag.store(iSwitch != 0 ? kMmaFecOn : kMmaFecOff);
    // A running Opus call takes it at once: the Opus sides its open configured get their codecs
    // again (the engine applies a change of FEC alone to the running coder). Other codecs code
    // no FEC; they take the flag with their next configuration.
    if (pstMma->iChannel.load() == -1) {
        return MMA_OK;
    }
    if (pstMma->iEncNo.load() == kMmaCodecOpus) {
        (void)ConfigEncoderCodec(pstMma);
    }
    if (pstMma->iDecNo == kMmaCodecOpus) {
        (void)ConfigDecoderCodec(pstMma);
    }
    return MMA_OK;
}

uint32_t MMASetAllDecParams(void *hMma, uint32_t uiCount, tagMMADECCAP *pstDecCaps)
{
    MMA_LOG_INFO("MMASetAllDecParams(%p,%x)", hMma, uiCount);
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr || pstDecCaps == nullptr) {
        MMA_LOG_ERR("err>phMma or pstChanParam is NULL.");
        return MMA_ERR_PARAM;
    }
    uint64_t bytes = static_cast<uint64_t>(uiCount) * sizeof(tagMMADECCAP);
    if (bytes > UINT32_MAX) {
        MMA_LOG_ERR("err>decoder count %u too large", uiCount);
        return MMA_ERR_PARAM;
    }
    // The new list is built first and swapped in under the channel's lock, which the engine
    // thread's payload-type switch holds while it looks an entry up.
    tagMMADECCAP *list = nullptr;
    if (bytes != 0) {
        list = static_cast<tagMMADECCAP *>(
            OSAK_MemMallocD(static_cast<uint32_t>(bytes), __LINE__, __FILE__));
        if (list != nullptr) {
            memcpy(list, pstDecCaps, static_cast<size_t>(bytes));
        }
    }
    tagMMADECCAP *old = nullptr;
    bool listed = MMAWithListedInstance(hMma, [&](tagMMAINSTANCE *pstMma) {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        old = pstMma->pstDecCaps;
        pstMma->pstDecCaps = list;
        pstMma->uiDecCapsNum = list != nullptr ? uiCount : 0;
    });
    if (!listed) {
        MMA_LOG_ERR("can not find the instance!");
        old = list;
    }
    if (old != nullptr) {
        OSAK_MemFreeD(old, __LINE__, __FILE__);
    }
    if (!listed) {
        return MMA_FAIL;
    }
    if (list == nullptr) {
        MMA_LOG_ERR("err>pstAllDecParams malloc fail");
        return MMA_FAIL;
    }
    return MMA_OK;
}

uint32_t MMASetLocalAudioLoop(void *hMma)
{
    return MMACheckChannel(hMma, true, MMA_ERR_PARAM, "err>phMma is NULL.");
}

uint32_t MMASetRmtAudioLoop(void *hMma, uint32_t uiSwitch)
{
    MMA_LOG_INFO("MMASetRmtAudioLoop(%p,%d)", hMma, static_cast<int>(uiSwitch));
    return MMACheckChannel(hMma, true, MMA_ERR_PARAM, "phMma is NULL.");
}

uint32_t MMASetRecvRtpNum(void *hMma, unsigned long ulCount)
{
    if (hMma == nullptr) {
        MMA_LOG_ERR("hMma is null!");
        return MMA_ERR_PARAM;
    }
    if (!MMAWithListedInstance(
            hMma, [ulCount](tagMMAINSTANCE *pstMma) { pstMma->ulRecvRtpCount.store(ulCount); })) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    return MMA_OK;
}

uint32_t MMAGetRecvRtpNum(void *hMma, unsigned long *pulCount)
{
    if (hMma == nullptr || pulCount == nullptr) {
        MMA_LOG_ERR("hMma or pulCount is null!");
        return MMA_ERR_PARAM;
    }
    uint64_t count = 0;
    if (!MMAWithListedInstance(
            hMma, [&count](tagMMAINSTANCE *pstMma) { count = pstMma->ulRecvRtpCount.load(); })) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    // The caller's word: 32 bits on the 32-bit targets.
    *pulCount = static_cast<unsigned long>(count);
    return MMA_OK;
}

uint32_t MMAGetChannelStatis(void *hMma, tagMMASTATISTIC *pstStatistic)
{
    MMA_LOG_INFO("MMAGetChannelStatis(%p,%p)", hMma, static_cast<void *>(pstStatistic));
    uint32_t check =
        MMACheckChannel(hMma, true, MMA_ERR_PARAM, "hMma or pstStatistic is null!", pstStatistic);
    if (check != 0) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    int32_t channel = pstMma->iChannel.load();
    _ZEV_CHANNEL_STATISTICS_STRU stats;
    memset(&stats, 0, sizeof(stats));
    int32_t ret = ZEV_GetChannelStatistics(channel, &stats);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_GetChannelStatistics failed, iRet: %d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    MMAStatisticFromEngine(pstStatistic, stats);
    float mos = 0.0f;
    ret = ZEV_GetVQMResult(channel, &mos);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_GetVQMResult failed, iRet: %d", static_cast<int>(ret));
        return MMA_FAIL;
    }
    pstStatistic->fMos = mos;
    _ZEV_CODEC_PARAMS_STRU codec;
    memset(&codec, 0, sizeof(codec));
    ret = ZEV_GetRecvCodec(channel, &codec);
    if (ret != 0) {
        MMA_LOG_ERR("err>ZEV_GetRecvCodec failed, iRet: %d", static_cast<int>(ret));
        memset(&codec, 0, sizeof(codec));
    }
    pstStatistic->uiRecvRate = static_cast<uint32_t>(codec.iRate);
    std::lock_guard<std::mutex> lock(pstMma->mu);
    pstStatistic->uiSendSampleRate = pstMma->uiEncSampleRate;
    MMACopyText(pstStatistic->acCodecName, pstMma->szEncCodecName, sizeof(pstMma->szEncCodecName));
    MMACopyText(pstStatistic->acCodecName2, pstMma->szEncCodecName, sizeof(pstMma->szEncCodecName));
    return MMA_OK;
}

}  // extern "C"
