// Speech parameters as packed bytes in parameter order and in the serial form of one word per
// bit. Both forms carry each parameter most significant bit first.
#include <cstdint>

#include "zev_amrnb.h"

namespace {

bool RowIsValid(int32_t row) { return row >= 0 && row < QZ_BRV_AMR_ROWS; }

}  // namespace

extern "C" {

// Bit k of the frame's bit string goes to byte k / 8 at bit 7 - k % 8; the bits of each
// parameter beyond its width are dropped.
void QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(const int16_t* prm, uint8_t* bits, int32_t row) {
  if (!RowIsValid(row)) return;
  const int16_t* width = QZ_BRV_AMREFR_amr_bitno[row];
  QZ_BRV_AMREFR_memset(bits, 0, (QZ_BRV_AMREFR_amr_order_bits[row] + 7) / 8);
  // The parameters' bits, most significant first, go through an accumulator that is written
  // out a whole byte at a time (widths are at most 16 bits, so 8 + 16 bits never overflow it).
  uint32_t acc = 0;
  int held = 0, at = 0;
  for (int p = 0; p < QZ_BRV_AMREFR_amr_prmno[row]; ++p) {
    const int w = width[p];
    acc = (acc << w) | (static_cast<uint16_t>(prm[p]) & ((1u << w) - 1));
    held += w;
    while (held >= 8) {
      held -= 8;
      bits[at++] = static_cast<uint8_t>(acc >> held);
    }
  }
  if (held > 0) bits[at] = static_cast<uint8_t>(acc << (8 - held));
}

void QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(const uint8_t* bits, int16_t* prm, int32_t row) {
  if (!RowIsValid(row)) return;
  const int16_t* width = QZ_BRV_AMREFR_amr_bitno[row];
  int k = 0;
  for (int p = 0; p < QZ_BRV_AMREFR_amr_prmno[row]; ++p) {
    int value = 0;
    for (int b = 0; b < width[p]; ++b, ++k)
      value = (value << 1) | ((bits[k >> 3] >> (7 - (k & 7))) & 1);
    prm[p] = static_cast<int16_t>(value);
  }
}

void QZ_BRV_AMREFR_Int2bin_amr(int16_t value, int16_t count, int16_t* serial) {
  // The last word first: word count-1 takes bit 0, the value shifting right (with its sign)
  // after each bit.
  for (int i = count - 1; i >= 0; --i) {
    serial[i] = static_cast<int16_t>(value & 1);
    value = static_cast<int16_t>(value >> 1);
  }
}

void QZ_BRV_AMREFR_Prm2bits_amr(int32_t row, const int16_t* prm, int16_t* serial) {
  if (!RowIsValid(row)) return;
  for (int p = 0; p < QZ_BRV_AMREFR_amr_prmno[row]; ++p) {
    QZ_BRV_AMREFR_Int2bin_amr(prm[p], QZ_BRV_AMREFR_amr_bitno[row][p], serial);
    serial += QZ_BRV_AMREFR_amr_bitno[row][p];
  }
}

int32_t QZ_BRV_AMREFR_Getbits(int32_t value) {
  if (value < 0) return 32;
  if (value == 0) return 0;
  return 32 - __builtin_clz(static_cast<uint32_t>(value));
}

}  // extern "C"
