// Vector sums of 16-bit words that the speech codecs share, exact in the width they return.
#ifndef ZEV_DOT_H
#define ZEV_DOT_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zev_dot {

// Sum of x[i]^2 for i < n, exact in 64 bits. With SSE2 eight squares at a time by
// multiply-add: a lane's pair of squares adds up to at most 2^31, which its 32 bits hold when
// read as unsigned. Elsewhere a plain loop.
inline int64_t SquareSum64(const int16_t* x, int n) {
  int i = 0;
  int64_t sum = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;  // two 64-bit lanes
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
      const __m128i sq = _mm_madd_epi16(v, v);
      acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(sq, zero));
      acc = _mm_add_epi64(acc, _mm_unpackhi_epi32(sq, zero));
    }
    alignas(16) int64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    sum = lanes[0] + lanes[1];
  }
#endif
  for (; i < n; i++) sum += static_cast<int32_t>(x[i]) * x[i];
  return sum;
}

}  // namespace zev_dot

#endif  // ZEV_DOT_H
