// Dot products of 16-bit vectors, the inner loops of the filters and the analysis.
#ifndef G722_DOT_H
#define G722_DOT_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g722_basic_op.h"
#include "zev_dot.h"

// Sum of a[i] * b[i] modulo 2^32. With SSE2, eight products at a time by multiply-add: each
// lane adds two exact products, and only four times -32768 passes 31 bits there (2^31), which
// modulo 2^32 is still the exact value. Elsewhere a plain loop for the compiler to vectorise.
inline uint32_t QZ_BRV_G722_dot_mod32(const Word16* a, const Word16* b, int n) {
  uint32_t sum = 0;
  int i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(x, y));
  }
  if (i + 4 <= n) {
    __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
    __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(x, y));
    i += 4;
  }
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4e));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xb1));
  sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
#endif
  for (; i < n; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(a[i]) * b[i]);
  return sum;
}

// Sum of x[i]^2, exact in 64 bits.
inline int64_t QZ_BRV_G722_energy64(const Word16* x, int n) { return zev_dot::SquareSum64(x, n); }

// Sum of a[i] * b[i] in wrapping 32-bit arithmetic, for sums known to stay within 32 bits as
// a whole (the caller states the bound): exact then, even where partial sums pass 32 bits and
// come back. Where every partial sum stays within them too, it equals a chain of L_mac0.
inline Word32 QZ_BRV_G722_dot_bounded(const Word16* a, const Word16* b, int n) {
  return static_cast<Word32>(QZ_BRV_G722_dot_mod32(a, b, n));
}

// Sum of |x[i]| with the magnitudes as abs_s gives them (-32768 counts 32767). For vectors of
// up to 65535 samples no partial sum reaches 2^31, so the saturating chain of L_add is this
// plain sum, which compilers vectorise.
inline Word32 QZ_BRV_G722_abs_sum(const Word16* x, int n) {
  Word32 sum = 0, min16 = 0;
  for (int i = 0; i < n; ++i) {
    int32_t v = x[i];
    sum += v < 0 ? -v : v;
    min16 += v == -32768;
  }
  return sum - min16;
}

// Right shift (0..3) that keeps sums of squares of x[0..n) within 31 bits, judged from the
// L_mac0 chain of the squares of x >> 3. Those squares are non-negative and below 2^24, so for
// n up to 256 the chain is their sum in 32 unsigned bits, limited to 2^31 - 1.
inline Word16 QZ_BRV_G722_energy_shift(const Word16* x, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    int v = x[i] >> 3;
    sum += static_cast<uint32_t>(v * v);
  }
  Word32 e = sum > 0x7fffffffu ? 0x7fffffff : static_cast<Word32>(sum);
  Word16 s = QZ_BRV_G722_sub(6, QZ_BRV_G722_norm_l(e));
  return s > 0 ? QZ_BRV_G722_shr(QZ_BRV_G722_add(s, 1), 1) : 0;
}

// Sum of a[i] * b[i] formed exactly and saturated to 32 bits once. For sums of squares this
// equals a chain of L_mac0; for mixed signs it is the more accurate of the two.
inline Word32 QZ_BRV_G722_dot_sat(const Word16* a, const Word16* b, int n) {
  int64_t acc = 0;
  for (int i = 0; i < n; ++i) acc += static_cast<int32_t>(a[i]) * b[i];
  return zev_bop::L_saturate(acc);
}

#endif  // G722_DOT_H
