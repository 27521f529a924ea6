// What an Opus payload lasts, read from its table of contents (RFC 6716 3.1), without decoding
// it: playout counts a packet's length before its decoder has seen it.
#ifndef ZEV_AUDIO_OPUS_TOC_H
#define ZEV_AUDIO_OPUS_TOC_H

#include <cstddef>
#include <cstdint>

namespace zev {

// The samples at `rate` the len bytes of an Opus packet stand for; false for a packet RFC 6716
// calls malformed in its count of frames (none, a code 1 packet of an odd length, a code 3
// packet without its count, more than 120 ms).
bool OpusPacketSamples(const uint8_t *payload, size_t len, int32_t rate, size_t *pSamples);

}  // namespace zev

#endif
