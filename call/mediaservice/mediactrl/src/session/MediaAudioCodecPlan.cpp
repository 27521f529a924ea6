// What the audio codecs of the host's records can run at (MediaAudioCodecPlan.h).
#include "MediaAudioCodecPlan.h"

#include "media_service_types.h"

namespace {

constexpr uint32_t kHzFrom = 8000;
constexpr uint32_t kMaxPayloadType = 127;
// 0: the engine's own rate for Opus, 16 kHz.
constexpr uint32_t kOpusRatesKhz[] = {0, 8, 12, 16, 24, 48};
// The Opus plug-in codes 20 ms frames and joins at most three into a payload.
constexpr uint32_t kOpusPacketTimes[] = {0, 20, 40, 60};

template <size_t N>
bool OneOf(uint32_t uiValue, const uint32_t (&auiList)[N])
{
    for (uint32_t v : auiList) {
        if (v == uiValue) {
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t MediaAudioRateKhz(uint32_t uiRate)
{
    return uiRate >= kHzFrom ? uiRate / 1000u : uiRate;
}

const char *MediaAudioCodecRefusal(uint32_t enType, uint32_t uiRateKhz, uint32_t uiPacketTime,
                                   uint32_t uiPayloadType)
{
    if (enType >= AUDIO_PROTOCOL_UNKNOWN) {
        return "no codec has this type";
    }
    if (uiPayloadType > kMaxPayloadType) {
        return "a payload type is 0 to 127";
    }
    if (enType == AUDIO_PROTOCOL_OPUS && !OneOf(uiRateKhz, kOpusRatesKhz)) {
        return "Opus codes 8, 12, 16, 24 or 48 kHz";
    }
    if (enType == AUDIO_PROTOCOL_OPUS && !OneOf(uiPacketTime, kOpusPacketTimes)) {
        return "Opus packets are 20, 40 or 60 ms";
    }
    return nullptr;
}
