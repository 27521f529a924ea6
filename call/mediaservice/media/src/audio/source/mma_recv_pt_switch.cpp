// The receive payload-type switch: when the engine reports RTP of another payload type on a
// channel (notification 29), the channel's decoder list names the codec to decode it with.
//
// The list is looked up, and copied, under the list lock and the channel's mutex, which
// MMASetAllDecParams takes to replace it; the engine is called with the channel number only,
// after both are released.

#include <string.h>

#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_notify.h"
#include "mma_service.h"
#include "zev_codec_rate.h"

namespace {

struct SwitchContext {
    uint32_t uiCurPt = 0;
    char szCurName[33] = {};
    uint32_t uiCallId = 0;
    uint32_t uiCapsNum = 0;
    const void *pList = nullptr;  // for the log line only
    bool bFound = false;
    tagMMADECCAP stEntry;
    uint8_t ucFec = kMmaFecOff;  // the channel's FEC (mma_instance.h)
};

bool IsOpus(const tagMMADECCAP &cap)
{
    return strncmp(cap.acCodecName, "opus", sizeof(cap.acCodecName)) == 0;
}

// The first entry with the payload type; an "opus" entry takes the rates of the first other
// "opus" entry with a different payload type.
bool FindEntry(const tagMMADECCAP *list, uint32_t count, uint32_t pt, tagMMADECCAP *out)
{
    const tagMMADECCAP *hit = nullptr;
    for (uint32_t i = 0; i < count && hit == nullptr; ++i) {
        if (list[i].uiPayloadType == pt) {
            hit = &list[i];
        }
    }
    if (hit == nullptr) {
        return false;
    }
    *out = *hit;
    if (IsOpus(*hit)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (IsOpus(list[i]) && list[i].uiPayloadType != pt) {
                out->uiSampleRate = list[i].uiSampleRate;
                out->uiBandWidth = list[i].uiBandWidth;
                break;
            }
        }
    }
    return true;
}

// The engine record of a decoder entry: the engine's defaults, the entry's values, the codec
// rule. 0, or the failing step's result.
uint32_t ConvertToCodec(const tagMMADECCAP &entry, int32_t channel, _ZEV_CODEC_PARAMS_STRU *codec)
{
    tagMMACODEC lookup;
    memset(&lookup, 0, sizeof(lookup));
    memcpy(lookup.acCodecName, entry.acCodecName, sizeof(lookup.acCodecName));
    lookup.uiPayloadType = entry.uiPayloadType;
    MmaCodecNumbers numbers = {kMmaCodecNone, kMmaCodecNone, 1};
    uint32_t ret = AudioGetCodec(&lookup, &numbers, MMA_SWITCH_RECV);
    if (ret != 0) {
        MMA_LOG_ERR("find decodercodec fail!");
        MMA_LOG_ERR("AudioGetCodecDecNo error, iRet:%d", static_cast<int>(ret));
        return ret;
    }
    char name[sizeof(entry.acCodecName) + 1] = {};
    memcpy(name, entry.acCodecName, sizeof(entry.acCodecName));
    _ZEV_ENCODE_MODE_STRU mode;
    memset(codec, 0, sizeof(*codec));
    ret = GetDefaultCodecInfo(name, codec, &mode);
    if (ret != 0) {
        MMA_LOG_ERR("GetDefaultCodecInfo[%s] Get Info failed!", name);
        return ret;
    }
    memset(codec->cCodecName, 0, sizeof(codec->cCodecName));
    memcpy(codec->cCodecName, name, strnlen(name, 30));
    codec->iPayloadType = static_cast<int32_t>(entry.uiPayloadType);
    uint32_t rateHz = entry.uiSampleRate * 1000u;
    codec->iSampleFreq = static_cast<int32_t>(rateHz);
    codec->iChannels = 1;
    codec->iRate = static_cast<int32_t>(ZevBandwidthBitRate(entry.uiBandWidth));
    codec->eComplexity = 0;
    ConfigAMRFormat(numbers.iDecNo, entry.uiPacketTime, rateHz, channel, codec);
    return MMA_OK;
}

}  // namespace

void MMASwitchRecvPayloadType(uint32_t uiWord)
{
    int32_t channel = static_cast<int32_t>(uiWord >> 16);
    uint32_t pt = uiWord & 0xFFFFu;
    SwitchContext ctx;
    bool same = false;
    bool listed = MMAWithChannelInstance(channel, [&](tagMMAINSTANCE *pstMma) {
        ctx.uiCurPt = pstMma->uiCurRecvPt.load();
        if (pt == ctx.uiCurPt) {
            pstMma->uiCurRecvPt.store(pt);
            same = true;
            return;
        }
        std::lock_guard<std::mutex> lock(pstMma->mu);
        memcpy(ctx.szCurName, pstMma->szDecCodecName, sizeof(pstMma->szDecCodecName));
        ctx.uiCallId = pstMma->uiCallId;
        ctx.ucFec = pstMma->cFecFlag.load();
        ctx.uiCapsNum = pstMma->uiDecCapsNum;
        ctx.pList = pstMma->pstDecCaps;
        if (pstMma->pstDecCaps != nullptr) {
            ctx.bFound = FindEntry(pstMma->pstDecCaps, pstMma->uiDecCapsNum, pt, &ctx.stEntry);
        }
    });
    if (!listed || same) {
        return;
    }
    MMA_LOG_WARN(
        "trying other PT for decoding, total available caps num:%u, current pt:%u, current "
        "codecName:%s, channel:%d, callId:%u, Parse iChannel:%d, iPTValue:%d",
        ctx.uiCapsNum, ctx.uiCurPt, ctx.szCurName, channel, ctx.uiCallId, channel,
        static_cast<int>(pt));
    if (ctx.pList == nullptr) {
        MMA_LOG_ERR("MMA_GetCorrespondingAudioCap input param invalid, pstMma:%p, pstNewDecCap:%p",
                    ctx.pList, static_cast<void *>(&ctx.stEntry));
    }
    if (!ctx.bFound) {
        MMA_LOG_ERR("unable to find corresponding pt for:%d, uiRet:%u", static_cast<int>(pt), 1u);
        return;
    }
    char name[sizeof(ctx.stEntry.acCodecName) + 1] = {};
    memcpy(name, ctx.stEntry.acCodecName, sizeof(ctx.stEntry.acCodecName));
    MMA_LOG_INFO("using new pt payloadType:%u, codecName:%s, protocolType:%u",
                 ctx.stEntry.uiPayloadType, name, ctx.stEntry.uiProtocolType);
    _ZEV_CODEC_PARAMS_STRU codec;
    uint32_t ret = ConvertToCodec(ctx.stEntry, channel, &codec);
    if (ret != 0) {
        MMA_LOG_ERR("MMA_ConvertToNewAudioCap error:%d", static_cast<int>(ret));
        return;
    }
    // An Opus decoder switched to keeps the channel's FEC delay, as its open would give it.
    codec.cFecFlag = IsOpus(ctx.stEntry) && ctx.ucFec != kMmaFecOff;
    MMA_LOG_INFO(
        "new Decoder info CodecName:%s,PayloadType:%d,SampleFreq:%d,Channels:%d,Rate:%d,"
        "PacketSize:%d,Complexity:%d",
        codec.cCodecName, codec.iPayloadType, codec.iSampleFreq, codec.iChannels, codec.iRate,
        codec.iPacketSize, codec.eComplexity);
    int32_t zret = ZEV_SetRecvPayloadType(channel, &codec);
    if (zret == 0) {
        MMAWithChannelInstance(channel,
                               [pt](tagMMAINSTANCE *pstMma) { pstMma->uiCurRecvPt.store(pt); });
    }
    MMACallZevInterfaceError(zret, "ZEV_SetRecvPayloadType");
    MMA_LOG_INFO("ZEV_SetRecvPayloadType channel(%d) ret(%d)", channel, zret);
}
