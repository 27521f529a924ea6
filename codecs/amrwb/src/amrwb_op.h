// The basic operators and the math routines of the shared AMR arithmetic, brought into the
// wideband codec's sources under their standard names (round is round_h).
#ifndef AMRWB_OP_H
#define AMRWB_OP_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "zev_basic_op.h"
#include "zev_math_op.h"

namespace amrwb {
using namespace zev_bop;  // NOLINT: the routines read as the standard's operator sequences

// Splits a double-precision word (hi x 65536 + lo x 2) into its two halves.
inline Word16 Hi(Word32 x) { return static_cast<Word16>(x >> 16); }
inline Word16 Lo(Word32 x) { return extract_l(L_msu(L_shr(x, 1), Hi(x), 16384)); }
// The double-precision word of a 32-bit value: bit 0 cleared.
inline Word32 Dpw(Word32 x) { return x & ~1; }
// The codec's noise generator: seed = seed x 31821 + 13849 in 16 bits; returns the new seed.
inline Word16 Random(Word16* seed) {
  *seed = extract_l(L_add(L_shr(L_mult(*seed, 31821), 1), 13849));
  return *seed;
}

// The largest magnitude of n samples, and the sum of the tap magnitudes of a filter (every
// step-th of n taps): when 2 x taps x samples (with any later doubling and the rounding term)
// stays below kNoSaturation, no sum of products saturates in any order, and the plain sums
// equal the saturating ones.
inline int MaxAbs(const Word16* x, int n) {
  int m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::abs(static_cast<int>(x[i])));
  return m;
}
inline int64_t TapSum(const Word16* h, int n, int step) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += std::abs(static_cast<int>(h[i * step]));
  return s;
}
constexpr int64_t kNoSaturation = (int64_t{1} << 31) - 0x8000;
}  // namespace amrwb

#endif  // AMRWB_OP_H
