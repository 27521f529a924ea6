// The service's codec numbers and the codec rule that sets a codec record's bit rate and
// packet size from the packet time, the sample rate and the channel's bandwidth.

#include <string.h>

#include <algorithm>

#include "mma_codec.h"
#include "mma_codec_slots.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"
#include "zev_codec_rate.h"

namespace {

// Codec names by number; the number is the index.
constexpr const char *kCodecNames[] = {
    "PCMU", "PCMA",   "iLBC",  "opus", "AMR",    "AMR-WB", "G722",
    "G729", "AAC_LD", "G7231", "G728", "QZA_LD", "G722_1", "G722_2",
};
constexpr int32_t kCodecCount = sizeof(kCodecNames) / sizeof(kCodecNames[0]);

enum class Rate {
    kKeep,   // unchanged
    kFixed,  // the row's value
    kIlbc,   // 15200 for 20 ms, 13333 for 30 ms, else unchanged
    kModes,  // the codec's mode at or below the bandwidth (MMACodecBitRate)
    kSpan,   // the bandwidth within the codec's range at the sample rate (MMACodecBitRate)
};

enum class Size {
    kKeep,
    k160,
    kTimes8By10,   // packet time * 8 for a non-zero multiple of 10 ms, else 160
    kTimes16By10,  // packet time * 16 for a non-zero multiple of 10 ms, else 160
    kTimes8By20,   // packet time * 8 for a non-zero multiple of 20 ms, else 160
    kIlbc,         // 160 for 20 ms, 240 for 30 ms, else unchanged
    kOpus,         // rate * packet time / 1000; rate * 20 / 1000 for a rate of 0 or not / 20
};

struct CodecRule {
    Rate rate;
    int32_t iFixedRate;
    Size size;
    bool bAmrFormat;  // payload formats of the channel set to 0 (bandwidth-efficient)
};

// The rule of each codec number; numbers beyond the table take the last row. G.722 runs at
// its one rate whatever the bandwidth (its plug-in codes 64 kbit/s only), and AMR packs the
// frames of its packet time as AMR-WB does.
constexpr CodecRule kRules[] = {
    {Rate::kFixed, 64000, Size::kTimes8By10, false},   // 0 PCMU
    {Rate::kFixed, 64000, Size::kTimes8By10, false},   // 1 PCMA
    {Rate::kIlbc, 0, Size::kIlbc, false},              // 2 iLBC
    {Rate::kSpan, 0, Size::kOpus, false},              // 3 opus
    {Rate::kModes, 0, Size::kTimes8By20, true},        // 4 AMR
    {Rate::kModes, 0, Size::kTimes8By20, false},       // 5 AMR-WB
    {Rate::kFixed, 64000, Size::kTimes16By10, false},  // 6 G722
    {Rate::kFixed, 8000, Size::kTimes8By10, false},    // 7 G729
    {Rate::kKeep, 0, Size::k160, false},               // 8 AAC_LD
    {Rate::kKeep, 0, Size::kKeep, false},              // 9 G7231
    {Rate::kFixed, 16000, Size::k160, false},          // 10 G728
    {Rate::kKeep, 0, Size::k160, false},               // 11 QZA_LD
    {Rate::kKeep, 0, Size::k160, false},               // 12 G722_1
    {Rate::kFixed, 32000, Size::k160, false},          // 13 G722_2
    {Rate::kKeep, 0, Size::kTimes8By20, false},        // any other
};
constexpr int32_t kOtherRule = sizeof(kRules) / sizeof(kRules[0]) - 1;

// current is the bit rate the channel asks for: its bandwidth in bit/s, 0 for none.
int32_t RateOf(int32_t codecNo, const CodecRule &rule, uint32_t packetTime, uint32_t sampleRate,
               int32_t current)
{
    switch (rule.rate) {
    case Rate::kFixed:
        return rule.iFixedRate;
    case Rate::kIlbc:
        return packetTime == 20 ? 15200 : packetTime == 30 ? 13333 : current;
    case Rate::kModes:
    case Rate::kSpan:
        return MMACodecBitRate(codecNo, sampleRate, current);
    case Rate::kKeep:
        break;
    }
    return current;
}

int32_t TimesIfMultiple(uint32_t packetTime, uint32_t factor, uint32_t multiple)
{
    if (packetTime != 0 && packetTime % multiple == 0) {
        return static_cast<int32_t>(static_cast<uint64_t>(packetTime) * factor);
    }
    return 160;
}

int32_t SizeOf(const CodecRule &rule, uint32_t packetTime, uint32_t sampleRate, int32_t current)
{
    switch (rule.size) {
    case Size::k160:
        return 160;
    case Size::kTimes8By10:
        return TimesIfMultiple(packetTime, 8, 10);
    case Size::kTimes16By10:
        return TimesIfMultiple(packetTime, 16, 10);
    case Size::kTimes8By20:
        return TimesIfMultiple(packetTime, 8, 20);
    case Size::kIlbc:
        return packetTime == 20 ? 160 : packetTime == 30 ? 240 : current;
    case Size::kOpus: {
        // In 64 bits: a 32-bit product of a large rate and time would wrap.
        uint64_t ms = (sampleRate == 0 || sampleRate % 20 != 0) ? 20 : packetTime;
        return static_cast<int32_t>(static_cast<uint64_t>(sampleRate) * ms / 1000);
    }
    case Size::kKeep:
        break;
    }
    return current;
}

}  // namespace

int32_t MMACodecBitRate(int32_t iCodecNo, uint32_t uiSampleRate, int32_t iBitRate)
{
    const _ZEV_CODEC_FUNCS_STRU *table = MMACodecTable(iCodecNo);
    if (table == nullptr || table->pfnGetCodecInfo == nullptr) {
        return iBitRate;
    }
    const _ZEV_CODEC_RATES_ENUM rates =
        iCodecNo == kMmaCodecOpus ? ZEV_CODEC_RATES_SPAN : ZEV_CODEC_RATES_MODES;
    return static_cast<int32_t>(
        ZevCodecRateAt(table, uiSampleRate, static_cast<uint32_t>(std::max(iBitRate, 0)), rates));
}

int32_t MMAOpusBitRate(uint32_t uiSampleRate)
{
    return MMACodecBitRate(kMmaCodecOpus, uiSampleRate, 0);
}

int32_t MMAOpus20MsSamples(uint32_t uiSampleRate)
{
    // In 64 bits: a rate from the caller's record may be any u32.
    return static_cast<int32_t>(static_cast<uint64_t>(uiSampleRate) * 20 / 1000);
}

int32_t MMACodecNumber(const char *pszName)
{
    if (pszName == nullptr) {
        return kMmaCodecNone;
    }
    for (int32_t i = 0; i < kCodecCount; ++i) {
        if (strcmp(pszName, kCodecNames[i]) == 0) {
            return i;
        }
    }
    return kMmaCodecNone;
}

uint32_t AudioGetCodec(const tagMMACODEC *pstCodec, MmaCodecNumbers *pstNumbers,
                       unsigned long ulSwitch)
{
    if (pstCodec == nullptr || pstNumbers == nullptr) {
        MMA_LOG_ERR("input param error");
        return MMA_ERR_PARAM;
    }
    char name[sizeof(pstCodec->acCodecName) + 1] = {};
    memcpy(name, pstCodec->acCodecName, sizeof(pstCodec->acCodecName));
    int32_t number = MMACodecNumber(name);
    if (number == kMmaCodecNone) {
        MMA_LOG_ERR("Failed to find codec(%s,%d)", name, static_cast<int>(pstCodec->uiPayloadType));
        return MMA_FAIL;
    }
    if (ulSwitch == MMA_SWITCH_SEND) {
        pstNumbers->iEncNo = number;
    } else {
        pstNumbers->iDecNo = number;
    }
    if (number == kMmaCodecG729) {
        pstNumbers->iVad = static_cast<int32_t>(pstCodec->bVad);
    }
    return MMA_OK;
}

void ConfigAMRFormat(int32_t iCodecNo, uint32_t uiPacketTime, uint32_t uiSampleRate,
                     int32_t iChannel, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    const CodecRule &rule =
        kRules[(iCodecNo >= 0 && iCodecNo < kCodecCount) ? iCodecNo : kOtherRule];
    pstCodec->iRate = RateOf(iCodecNo, rule, uiPacketTime, uiSampleRate, pstCodec->iRate);
    pstCodec->iPacketSize = SizeOf(rule, uiPacketTime, uiSampleRate, pstCodec->iPacketSize);
    if (rule.bAmrFormat) {
        MMACallZevInterfaceError(ZEV_SetAMR_enc_format(iChannel, 0), "ZEV_SetAMR_enc_format");
        MMACallZevInterfaceError(ZEV_SetAMR_dec_format(iChannel, 0), "ZEV_SetAMR_dec_format");
    }
}
