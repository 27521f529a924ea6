// The table-of-contents byte that starts every Opus packet (RFC 6716 section 3.1):
//
//    0 1 2 3 4 5 6 7
//   +-+-+-+-+-+-+-+-+
//   | config  |s| c |
//   +-+-+-+-+-+-+-+-+
//
// config 0..11 SILK-only, 12..15 hybrid, 16..31 CELT-only; s stereo; c frame count code.
#include "opus_ext.h"

int QZ_BRV_OPUS_toc_mode(uint8_t toc) {
  const int config = toc >> 3;
  if (config < 12) return QZ_BRV_OPUS_MODE_SILK;
  if (config < 16) return QZ_BRV_OPUS_MODE_HYBRID;
  return QZ_BRV_OPUS_MODE_CELT;
}
