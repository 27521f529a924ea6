// Received Opus packets of any length and content, and losses, through our decoder with the
// FEC delay and the WSOLA stage on: no call may read or write out of bounds or misbehave, and
// every result is a sample count within the buffer or an error code.
//
// Input layout: byte 0 = sample rate (low 3 bits, one of the five) and WSOLA value (bit 3:
// 255 instead of 1); then records of a flags byte (bit 0 lost, bit 1 FEC delay off for this
// call, bits 2-3 buffer of 1, 2 or 3 frames), a two-byte length (big-endian, up to 1600) and
// that many packet bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "opus_ext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kRates[5] = {8000, 12000, 16000, 24000, 48000};
  const int32_t rate = kRates[(data[0] & 7) % 5];
  QZ_BRV_OPUS_DECODER* dec = QZ_BRV_OPUS_decoder_create(1, nullptr);
  if (dec == nullptr || QZ_BRV_OPUS_decoder_init(dec, rate, 1) != 0) std::abort();
  QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_SET_WSOLA, (data[0] & 8) ? 255 : 1);
  QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_SET_FEC_DELAY, 1);

  const int frame = rate / 50;
  size_t at = 1;
  while (at + 3 <= size) {
    const uint8_t flags = data[at];
    size_t len = ((data[at + 1] << 8) | data[at + 2]) % 1601;
    at += 3;
    if (len > size - at) len = size - at;
    const int frames = 1 + ((flags >> 2) & 3) % 3;
    QZ_BRV_OPUS_decoder_ctl(dec, QZ_BRV_OPUS_SET_FEC_DELAY, (flags & 2) ? 0 : 1);
    // The packet in a buffer of its own size, so that the sanitizer sees any over-read.
    std::vector<uint8_t> packet(data + at, data + at + len);
    std::vector<int16_t> pcm(frames * frame + 1, 0x5a5a);
    const bool lost = flags & 1;
    const int n = QZ_BRV_OPUS_decode(dec, lost ? nullptr : packet.data(),
                                     lost ? 0 : static_cast<int32_t>(len), pcm.data(),
                                     frames * frame, lost ? 1 : 0);
    if (n > frames * frame || pcm[frames * frame] != 0x5a5a) std::abort();
    at += len;
  }
  QZ_BRV_OPUS_decoder_destroy(dec);
  return 0;
}
