#ifndef G722_QMF_H
#define G722_QMF_H

#include "g722_predictor.h"
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g722_dot.h"
#include "g722_tables.h"

// Transmit (analysis) and receive (synthesis) quadrature mirror filters of G.722.
//
// Each 24-sample delay line is kept as two halves of 12, newest first: the transmit line holds
// the later input sample of each pair in [0..11] and the earlier one in [12..23]; the receive
// line holds the sub-band difference (low - high) in [0..11] and the sum in [12..23]. The
// first half meets the even-indexed coefficients h(2i), the second the odd-indexed h(2i+1).

inline void QZ_BRV_G722_push_pair(Word16* delay, Word16 first, Word16 second) {
  std::memmove(delay + 1, delay, 11 * sizeof(Word16));
  std::memmove(delay + 13, delay + 12, 11 * sizeof(Word16));
  delay[0] = first;
  delay[12] = second;
}

// The two sums of integer products. The coefficients' magnitudes add up to 12964 per half, so
// with 16-bit samples neither sum can leave 31 bits: the plain sum is the L_mac0 chain.
inline void QZ_BRV_G722_qmf_sums(const Word16* delay, Word32* a, Word32* b) {
  *a = QZ_BRV_G722_dot_bounded(QZ_BRV_G722_qmf_coef_even, delay, 12);
  *b = QZ_BRV_G722_dot_bounded(QZ_BRV_G722_qmf_coef_odd, delay + 12, 12);
}

// Splits the pair (x0 earlier, x1 later) into one lower and one higher sub-band sample: the
// upper halves of twice the sum and twice the difference of the two sums, limited.
inline void QZ_BRV_G722_qmf_tx(Word16 x0, Word16 x1, Word16* xl, Word16* xh, QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_push_pair(s->qmf_tx_delay, x1, x0);
  Word32 a, b;
  QZ_BRV_G722_qmf_sums(s->qmf_tx_delay, &a, &b);
  Word32 low = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_add(a, b), 1);
  Word32 high = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_sub(a, b), 1);
  *xl = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(low));
  *xh = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(high));
}

// Joins one lower and one higher sub-band sample into two output samples, in order: each sum
// shifted left by 4 with saturation, upper half.
inline void QZ_BRV_G722_qmf_rx(Word16 rl, Word16 rh, Word16* y0, Word16* y1, QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_push_pair(s->qmf_rx_delay, QZ_BRV_G722_sub(rl, rh), QZ_BRV_G722_add(rl, rh));
  Word32 a, b;
  QZ_BRV_G722_qmf_sums(s->qmf_rx_delay, &a, &b);
  *y0 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(a, 4));
  *y1 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(b, 4));
}

// The 12-tap half of the receive filter at every position of a line kept oldest first: out[j]
// from line[j..j+11], the newest sample at line[j+11] meeting coef[0]. The sum shifted left by
// 4 with saturation and its upper half taken is the sum shifted right by 12, limited to 16
// bits. Separate loops over the outputs, so that compilers vectorise them.
inline void QZ_BRV_G722_qmf_rx_half(const Word16* coef, const Word16* line, int n, Word16* out) {
  for (int j = 0; j < n; ++j) {
    Word32 acc = 0;
    for (int i = 0; i < 12; ++i) acc += static_cast<Word32>(coef[i]) * line[j + 11 - i];
    acc >>= 12;
    out[j] = static_cast<Word16>(acc > 32767 ? 32767 : (acc < -32768 ? -32768 : acc));
  }
}

#if defined(__SSE2__)
// Eight outputs of one half from line[j..j+18]: out[j+t] = sum over m of coef[11-m] line[j+t+m].
// The lines at offsets m and m+1, interleaved, meet the coefficient pair of m and m+1 in one
// multiply-add, which gives four outputs' share of two taps. The sums are those of the scalar
// form (they fit 31 bits, see above); shifting right by 12 and packing with saturation is its
// limit to 16 bits.
inline __m128i QZ_BRV_G722_qmf_rx_eight(const __m128i* pairs, const Word16* line) {
  __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
  for (int m = 0; m < 12; m += 2) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + m));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + m + 1));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pairs[m / 2]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pairs[m / 2]));
  }
  return _mm_packs_epi32(_mm_srai_epi32(lo, 12), _mm_srai_epi32(hi, 12));
}

// The coefficient pairs (coef[11-m], coef[10-m]) for m = 0, 2, .. 10, each in all four lanes.
inline void QZ_BRV_G722_qmf_rx_pairs(const Word16* coef, __m128i* pairs) {
  for (int m = 0; m < 12; m += 2) {
    uint32_t pair = static_cast<uint16_t>(coef[11 - m]) |
                    static_cast<uint32_t>(static_cast<uint16_t>(coef[10 - m])) << 16;
    pairs[m / 2] = _mm_set1_epi32(static_cast<int>(pair));
  }
}
#endif

// The receive QMF over n (at most 80) pairs of sub-band samples at once: the same result as
// n calls of QZ_BRV_G722_qmf_rx. The output does not feed back into the sub-band decoders, so
// it can follow them a block later.
inline void QZ_BRV_G722_qmf_rx_block(const Word16* rl, const Word16* rh, int n, Word16* pcm,
                                     QZ_BRV_G722_STATE* s) {
  enum { kMax = 80, kOld = 11 };
  Word16 dif[kOld + kMax], sum[kOld + kMax];  // oldest first
  for (int k = 0; k < kOld; ++k) {
    dif[kOld - 1 - k] = s->qmf_rx_delay[k];
    sum[kOld - 1 - k] = s->qmf_rx_delay[12 + k];
  }
  for (int j = 0; j < n; ++j) {
    dif[kOld + j] = QZ_BRV_G722_sub(rl[j], rh[j]);
    sum[kOld + j] = QZ_BRV_G722_add(rl[j], rh[j]);
  }
  int done = 0;
#if defined(__SSE2__)
  // Whole groups of eight outputs, written interleaved at once; the last one reads up to
  // line[n + 10], the newest sample.
  __m128i evenPairs[6], oddPairs[6];
  QZ_BRV_G722_qmf_rx_pairs(QZ_BRV_G722_qmf_coef_even, evenPairs);
  QZ_BRV_G722_qmf_rx_pairs(QZ_BRV_G722_qmf_coef_odd, oddPairs);
  for (; done + 8 <= n; done += 8) {
    __m128i even = QZ_BRV_G722_qmf_rx_eight(evenPairs, dif + done);
    __m128i odd = QZ_BRV_G722_qmf_rx_eight(oddPairs, sum + done);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * done), _mm_unpacklo_epi16(even, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * done + 8), _mm_unpackhi_epi16(even, odd));
  }
#endif
  Word16 even[kMax], odd[kMax];
  QZ_BRV_G722_qmf_rx_half(QZ_BRV_G722_qmf_coef_even, dif + done, n - done, even);
  QZ_BRV_G722_qmf_rx_half(QZ_BRV_G722_qmf_coef_odd, sum + done, n - done, odd);
  for (int j = 0; j < n - done; ++j) {
    pcm[2 * (done + j)] = even[j];
    pcm[2 * (done + j) + 1] = odd[j];
  }
  for (int k = 0; k < 12; ++k) {
    s->qmf_rx_delay[k] = dif[kOld - 1 + n - k];
    s->qmf_rx_delay[12 + k] = sum[kOld - 1 + n - k];
  }
}

#endif  // G722_QMF_H
