// What the audio codecs of the host's records can run at (MediaAudioCodecPlan.h).
#include "MediaAudioCodecPlan.h"

#include "media_service_types.h"

namespace {

constexpr uint32_t kHzFrom = 8000;
constexpr uint32_t kMaxPayloadType = 127;
constexpr uint32_t kDefaultPacketTime = 20;
// 0: the header's default for Opus, 16 kHz.
constexpr uint32_t kOpusRatesKhz[] = {0, 8, 12, 16, 24, 48};

// The packet times (ms) a codec carries: whole frames, from uiMin to uiMax in steps of uiStep.
// G.711 and G.722 stop where a packet still fits the 1500 bytes a receiver reads; G.729 at the
// same length; AMR and AMR-WB at the 12 frames a payload holds (RFC 4867); Opus at the three
// 20 ms frames its plug-in joins; iLBC at its two modes.
struct PacketTimes {
    uint32_t enType;
    uint32_t uiMin, uiMax, uiStep;
    const char *pszWhy;
};
const PacketTimes kPacketTimes[] = {
    {AUDIO_PROTOCOL_PCMU, 10, 180, 10, "PCMU packets are 10 to 180 ms in steps of 10"},
    {AUDIO_PROTOCOL_PCMA, 10, 180, 10, "PCMA packets are 10 to 180 ms in steps of 10"},
    {AUDIO_PROTOCOL_G722, 10, 180, 10, "G.722 packets are 10 to 180 ms in steps of 10"},
    {AUDIO_PROTOCOL_G729, 10, 180, 10, "G.729 packets are 10 to 180 ms in steps of 10"},
    {AUDIO_PROTOCOL_G729A, 10, 180, 10, "G.729 packets are 10 to 180 ms in steps of 10"},
    {AUDIO_PROTOCOL_AMR, 20, 240, 20, "AMR packets are 20 to 240 ms in steps of 20"},
    {AUDIO_PROTOCOL_AMR_WB, 20, 240, 20, "AMR-WB packets are 20 to 240 ms in steps of 20"},
    {AUDIO_PROTOCOL_OPUS, 20, 60, 20, "Opus packets are 20, 40 or 60 ms"},
    {AUDIO_PROTOCOL_ILBC, 20, 30, 10, "iLBC packets are 20 or 30 ms"},
};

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

const char *PacketTimeRefusal(uint32_t enType, uint32_t uiPacketTime)
{
    const uint32_t ms = uiPacketTime != 0 ? uiPacketTime : kDefaultPacketTime;
    for (const PacketTimes &row : kPacketTimes) {
        if (row.enType != enType) {
            continue;
        }
        const bool bCarried = ms >= row.uiMin && ms <= row.uiMax && ms % row.uiStep == 0;
        return bCarried ? nullptr : row.pszWhy;
    }
    return nullptr;
}

}  // namespace

uint32_t MediaAudioRateKhz(uint32_t uiRate)
{
    return uiRate >= kHzFrom ? uiRate / 1000u : uiRate;
}

uint32_t MediaAudioCodecRateKhz(uint32_t enType, uint32_t uiRateKhz)
{
    return enType == AUDIO_PROTOCOL_OPUS && uiRateKhz == 0 ? kMediaOpusDefaultRateKhz : uiRateKhz;
}

const char *MediaAudioCodecRefusal(uint32_t enType, uint32_t uiRateKhz, uint32_t uiPacketTime,
                                   uint32_t uiPayloadType)
{
    if (enType >= AUDIO_PROTOCOL_UNKNOWN) {
        return "no codec has this type";
    }
    // One rule for every codec, those with a payload type of their own too: RTP carries 7 bits.
    if (uiPayloadType > kMaxPayloadType) {
        return "a payload type is 0 to 127";
    }
    if (enType == AUDIO_PROTOCOL_OPUS && !OneOf(uiRateKhz, kOpusRatesKhz)) {
        return "Opus codes 8, 12, 16, 24 or 48 kHz";
    }
    return PacketTimeRefusal(enType, uiPacketTime);
}
