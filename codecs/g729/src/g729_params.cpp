// The parameter words of a frame: the parameters' bits, most significant first, filling
// 16-bit words from their most significant bit.
#include "g729_common.h"

const Word16 G729_SPEECH_BITS[G729_PRM_SIZE] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
const Word16 G729_SID_BITS[G729_SID_PRM] = {1, 5, 4, 5};

void G729_pack_params(const Word16* prm, const Word16* bits, int count, Word16* words) {
  uint32_t acc = 0;  // bits not yet written, right-aligned
  int held = 0;
  int out = 0;
  for (int p = 0; p < count; ++p) {
    acc = (acc << bits[p]) | (static_cast<uint32_t>(prm[p]) & ((1u << bits[p]) - 1));
    held += bits[p];
    while (held >= 16) {
      held -= 16;
      words[out++] = static_cast<Word16>((acc >> held) & 0xffff);
    }
  }
  if (held > 0) words[out] = static_cast<Word16>((acc << (16 - held)) & 0xffff);
}

void G729_unpack_params(const Word16* words, const Word16* bits, int count, Word16* prm) {
  int pos = 0;  // bit position from the first word's most significant bit
  for (int p = 0; p < count; ++p) {
    Word16 v = 0;
    for (int b = 0; b < bits[p]; ++b, ++pos) {
      uint16_t w = static_cast<uint16_t>(words[pos >> 4]);
      v = static_cast<Word16>((v << 1) | ((w >> (15 - (pos & 15))) & 1));
    }
    prm[p] = v;
  }
}
