// Codec capabilities of the engine, the change of an open channel's codec settings and the
// channel's engine channel id.

#include <string.h>

#include "mma_channel.h"
#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "zev_audio.h"

namespace {

constexpr size_t kEngineNameMax = 31;

// What the media library is told of an engine codec, by exact engine name.
constexpr MmaCodecCapsRow kCapsRows[] = {
    {"OPUS16K", "opus", 1, 20},
    {"iLBC", nullptr, 2, 30},
    {"AMR", nullptr, 8, 20},
};
constexpr MmaCodecCapsRow kCapsDefault = {nullptr, nullptr, 1, 20};

// The fields of one side that the update record's mask names.
struct SideFields {
    char (&name)[32];
    uint32_t &payloadType;
    uint32_t &packetTime;
    uint32_t &sampleRate;
    int32_t &vad;
    int32_t &dtmfPt;
};

void ApplyChanParams(tagMMAINSTANCE *pstMma, const tagMMACHANPARAMS &p, const SideFields &side)
{
    uint32_t mask = static_cast<uint32_t>(p.ulFieldMask);
    std::lock_guard<std::mutex> lock(pstMma->mu);
    if ((mask & MMA_CHAN_MASK_CODEC) != 0) {
        MMACopyText(side.name, p.acCodecName, sizeof(p.acCodecName));
        side.payloadType = p.uiPayloadType;
    }
    if ((mask & MMA_CHAN_MASK_PACKET_TIME) != 0) {
        side.packetTime = p.uiPacketTime;
    }
    if ((mask & MMA_CHAN_MASK_SAMPLE_RATE) != 0) {
        side.sampleRate = p.uiSampleRate;
    }
    if ((mask & MMA_CHAN_MASK_VAD) != 0) {
        side.vad = p.iVadFlag;
    }
    if ((mask & MMA_CHAN_MASK_2833PT) != 0) {
        side.dtmfPt = static_cast<int32_t>(p.ui2833Pt);
    }
}

}  // namespace

const MmaCodecCapsRow &MMACodecCapsOf(const char *pszEngineName)
{
    for (const MmaCodecCapsRow &row : kCapsRows) {
        if (strcmp(row.pszEngineName, pszEngineName) == 0) {
            return row;
        }
    }
    return kCapsDefault;
}

extern "C" {

uint32_t MMAGetNumCodecs(uint32_t *puiNumCodecs)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (puiNumCodecs == nullptr) {
        MMA_LOG_ERR("puiNumCodecs is null!");
        return MMA_ERR_PARAM;
    }
    *puiNumCodecs = static_cast<uint32_t>(g_iMmaCodecNum.load());
    MMA_LOG_INFO("codec num:%d", static_cast<int>(*puiNumCodecs));
    return MMA_OK;
}

uint32_t MMAGetCodecCaps(uint32_t uiCodecId, tagMMACODECCAPS *pstCodecCaps)
{
    if (pstCodecCaps == nullptr) {
        MMA_LOG_ERR("pstCodecCaps is null!");
        return MMA_ERR_PARAM;
    }
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    memset(&codec, 0, sizeof(codec));
    memset(&mode, 0, sizeof(mode));
    int32_t count = g_iMmaCodecNum.load();
    // Unsigned: an index above 0x7FFFFFFF is no small negative index to the engine.
    if (count < 0 || uiCodecId >= static_cast<uint32_t>(count)) {
        MMA_LOG_ERR("uiCodecID is invalid!");
        return MMA_FAIL;
    }
    int32_t ret = ZEV_GetCodecInfor(static_cast<int32_t>(uiCodecId), &codec, &mode);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_GetCodecInfor");
        MMA_LOG_ERR("err>ZEV_GetCodecInfor error");
        return MMA_FAIL;
    }
    char engineName[kEngineNameMax + 1] = {};
    memcpy(engineName, codec.cCodecName, strnlen(codec.cCodecName, kEngineNameMax));
    const MmaCodecCapsRow &row = MMACodecCapsOf(engineName);
    tagMMACODECCAPS &caps = *pstCodecCaps;
    caps.ucByte0 = 3;
    caps.ucByte1 = 1;
    caps.usWord2 = 4096;
    MMACopyText(caps.acMediaType, "audio", sizeof("audio"));
    MMACopyText(caps.acDescription, "", 1);
    MMACopyText(caps.acCodecName, row.pszName != nullptr ? row.pszName : engineName,
                sizeof(engineName));
    caps.uiPayloadType = static_cast<uint32_t>(codec.iPayloadType);
    caps.uiFramesPerPacket = row.uiFrames;
    caps.uiPacketTime = row.uiPacketTime;
    caps.uiPacketTime2 = row.uiPacketTime;
    caps.ulValue = 120;
    caps.uiLastWord = 3;
    MMA_LOG_INFO("index:%-2d, payload:%-3d, name:%s", static_cast<int>(uiCodecId),
                 static_cast<int>(caps.uiPayloadType), caps.acCodecName);
    return MMA_OK;
}

uint32_t MMAUpdateChanParams(void *hMma, tagMMACHANPARAMS *pstChanParams, unsigned long ulSwitch)
{
    MMA_LOG_INFO("MMAUpdateChanParams(%p,%p)", hMma, static_cast<void *>(pstChanParams));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr) {
        MMA_LOG_ERR("hMma is null!");
        return MMA_ERR_NULL_HANDLE;
    }
    if (pstChanParams == nullptr) {
        MMA_LOG_ERR("pstChanParams is null!");
        return MMA_ERR_PARAM;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    const tagMMACHANPARAMS &p = *pstChanParams;
    bool send = (ulSwitch & MMA_SWITCH_SEND) == MMA_SWITCH_SEND;
    bool recv = (ulSwitch & MMA_SWITCH_RECV) == MMA_SWITCH_RECV;
    // A new codec name brings its own codec number, whose rule sizes the packets.
    int32_t codecNo = kMmaCodecNone;
    if ((send || recv) && (p.ulFieldMask & MMA_CHAN_MASK_CODEC) != 0) {
        char name[sizeof(p.acCodecName) + 1];
        MMACopyText(name, p.acCodecName, sizeof(p.acCodecName));
        codecNo = MMACodecNumber(name);
        if (codecNo == kMmaCodecNone) {
            MMA_LOG_ERR("Failed to find codec(%s,%lu)", name, ulSwitch);
            return MMA_FAIL;
        }
    }
    if (send) {
        ApplyChanParams(pstMma, p,
                        {pstMma->szEncCodecName, pstMma->uiEncPayloadType, pstMma->uiEncPacketTime,
                         pstMma->uiEncSampleRate, pstMma->iVadFlag, pstMma->ui2833Pt});
        if (codecNo != kMmaCodecNone) {
            pstMma->iEncNo.store(codecNo);
        }
        if (ConfigEncoderCodec(pstMma) != 1) {
            MMA_LOG_ERR("err>ConfigEncoderCodec()");
            MMA_LOG_ERR("err>UpdateChnEncoderParams:%d", 1);
            return MMA_FAIL;
        }
    }
    if (recv) {
        ApplyChanParams(pstMma, p,
                        {pstMma->szDecCodecName, pstMma->uiDecPayloadType, pstMma->uiDecPacketTime,
                         pstMma->uiDecSampleRate, pstMma->iDecVadFlag, pstMma->uiDec2833Pt});
        if (codecNo != kMmaCodecNone) {
            pstMma->iDecNo = codecNo;
        }
        if (ConfigDecoderCodec(pstMma) != 1) {
            MMA_LOG_ERR("err>ConfigDecoderCodec()");
            MMA_LOG_ERR("err>UpdateChnDecoderParams:%d", 1);
            return MMA_FAIL;
        }
    }
    return MMA_OK;
}

uint32_t MMAGetChannel(void *hMma, int32_t *piChannel)
{
    MMA_LOG_INFO("MMAGetChannel(%p,%p)", hMma, static_cast<void *>(piChannel));
    if (hMma == nullptr) {
        MMA_LOG_ERR("hMma is null!");
        return MMA_ERR_NULL_HANDLE;
    }
    if (piChannel == nullptr) {
        MMA_LOG_ERR("puiChannel is null!");
        return MMA_ERR_PARAM;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    *piChannel = static_cast<tagMMAINSTANCE *>(hMma)->iChannel.load();
    MMA_LOG_INFO("MMAGetChannel(%d)", static_cast<int>(*piChannel));
    return MMA_OK;
}

}  // extern "C"
