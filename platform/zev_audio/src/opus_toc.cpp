// The table of contents of an Opus packet (RFC 6716 3.1): its first byte, and for code 3 the
// frame count byte after it.
//
//    0 1 2 3 4 5 6 7        0 1 2 3 4 5 6 7
//   +-+-+-+-+-+-+-+-+      +-+-+-+-+-+-+-+-+
//   | config  |s| c |      |v|p|     M     |   (code 3 only)
//   +-+-+-+-+-+-+-+-+      +-+-+-+-+-+-+-+-+
//
// config gives each frame's duration (RFC 6716 table 2): 0-11 SILK-only 10, 20, 40, 60 ms;
// 12-15 hybrid 10, 20 ms; 16-31 CELT-only 2.5, 5, 10, 20 ms. c: 0 one frame, 1 two of equal
// size, 2 two of different sizes, 3 M frames. A packet lasts at most 120 ms.
#include "opus_toc.h"

namespace zev {
namespace {

// A frame's duration in 2.5 ms units, by config.
uint32_t FrameUnits(uint8_t config)
{
    static const uint32_t kSilk[] = {4, 8, 16, 24}, kHybrid[] = {4, 8}, kCelt[] = {1, 2, 4, 8};
    return config < 12 ? kSilk[config % 4] : config < 16 ? kHybrid[config % 2] : kCelt[config % 4];
}

constexpr uint32_t kMostUnits = 48;  // 120 ms

}  // namespace

bool OpusPacketSamples(const uint8_t *payload, size_t len, int32_t rate, size_t *pSamples)
{
    *pSamples = 0;
    if (payload == nullptr || len < 1 || rate <= 0) {
        return false;
    }
    const uint8_t toc = payload[0];
    const uint32_t code = toc & 0x3;
    uint32_t frames = code == 0 ? 1 : 2;
    if (code == 1 && (len - 1) % 2 != 0) {
        return false;  // two frames of equal size
    }
    if (code == 3) {
        if (len < 2) {
            return false;
        }
        frames = payload[1] & 0x3F;
    }
    const uint32_t units = frames * FrameUnits(static_cast<uint8_t>(toc >> 3));
    if (frames == 0 || units > kMostUnits) {
        return false;
    }
    *pSamples = static_cast<size_t>(units) * static_cast<size_t>(rate) / 400;
    return true;
}

}  // namespace zev
