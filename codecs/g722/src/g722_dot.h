// Dot products of 16-bit vectors, the inner loops of the filters and the analysis.
#ifndef G722_DOT_H
#define G722_DOT_H

#include <cstdint>

#include "g722_basic_op.h"

// Sum of a[i] * b[i] for sums whose every partial sum is known to stay within 32 bits (the
// caller states the bound): then this equals a chain of L_mac0 exactly, and the compiler can
// vectorise it.
inline Word32 QZ_BRV_G722_dot_bounded(const Word16* a, const Word16* b, int n) {
  Word32 acc = 0;
  for (int i = 0; i < n; ++i) acc += static_cast<Word32>(a[i]) * b[i];
  return acc;
}

// Sum of a[i] * b[i] formed exactly and saturated to 32 bits once. For sums of squares this
// equals a chain of L_mac0; for mixed signs it is the more accurate of the two.
inline Word32 QZ_BRV_G722_dot_sat(const Word16* a, const Word16* b, int n) {
  int64_t acc = 0;
  for (int i = 0; i < n; ++i) acc += static_cast<int32_t>(a[i]) * b[i];
  return zev_bop::L_saturate(acc);
}

// Sum of a[i] * b[i] in wrapping 32-bit arithmetic, for sums known to stay within 32 bits as
// a whole (the partial sums may pass them and come back): exact then, and vectorised.
inline Word32 QZ_BRV_G722_dot_wrapping(const Word16* a, const Word16* b, int n) {
  uint32_t acc = 0;
  for (int i = 0; i < n; ++i) acc += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return static_cast<Word32>(acc);
}

#endif  // G722_DOT_H
