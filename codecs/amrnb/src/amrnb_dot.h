// Dot products of 16-bit words for the encoder's correlations and filters, in plain 32-bit
// arithmetic.
#ifndef AMRNB_DOT_H
#define AMRNB_DOT_H

#include <cstdint>

#include "zev_dot.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace amrnb {

// Sum of a[i] * b[i] for i < n. Callers use it only where a bound shows that no partial sum,
// in any order, leaves 32 bits (the sum of the products' magnitudes fits), so that it equals
// the chain of saturating multiply-adds it stands for. With SSE2 eight products go at a time
// by multiply-add, whose pair sums the same bound keeps exact; elsewhere a plain loop.
inline int32_t Dot16(const int16_t* a, const int16_t* b, int n) {
  int i = 0;
  int32_t sum = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    __m128i acc = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(x, y));
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = _mm_cvtsi128_si32(acc);
  }
#endif
  for (; i < n; i++) sum += a[i] * b[i];
  return sum;
}

// Sum of x[i]^2 for i < n, exact in 64 bits.
inline int64_t Energy16(const int16_t* x, int n) { return zev_dot::SquareSum64(x, n); }

}  // namespace amrnb

#endif  // AMRNB_DOT_H
