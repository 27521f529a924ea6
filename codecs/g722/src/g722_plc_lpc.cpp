// LPC analysis of the concealment (autocorrelation, lag window, Levinson-Durbin in the
// double precision of G.729) and the FIR/all-pole filters over A(z) in Q12. Filter sums are
// formed exactly and saturated once.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g722_dot.h"
#include "g722_plc.h"
#include "g722_plc_tables.h"

enum { kN = QZ_BRV_G722_FRAME, kM = QZ_BRV_G722_LPC_ORDER };
static_assert(QZ_BRV_G722_FRAME % 8 == 0 && QZ_BRV_G722_LPC_ORDER == 8,
              "the vector filter's shape");

// sum[k] = sum over n of w[n + k] w[n], k = 1..8, modulo 2^32. With SSE2 the eight lags in one
// pass: each block of eight samples is loaded once and meets the eight blocks after it; the
// samples past the frame count as zeros.
static void lag_products(const Word16* w, uint32_t* sum) {
#if defined(__SSE2__)
  alignas(16) Word16 padded[kN + 16] = {};
  QZ_BRV_G722_W16copy(padded, w, kN);
  __m128i acc[kM];
  for (int k = 0; k < kM; ++k) acc[k] = _mm_setzero_si128();
  for (int n = 0; n < kN; n += 8) {
    __m128i now = _mm_load_si128(reinterpret_cast<const __m128i*>(padded + n));
    for (int k = 0; k < kM; ++k) {
      __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + n + k + 1));
      acc[k] = _mm_add_epi32(acc[k], _mm_madd_epi16(now, later));
    }
  }
  for (int k = 0; k < kM; ++k) {
    __m128i v = _mm_add_epi32(acc[k], _mm_shuffle_epi32(acc[k], 0x4e));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xb1));
    sum[k + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  }
#else
  for (int k = 1; k <= kM; ++k) sum[k] = QZ_BRV_G722_dot_mod32(w + k, w, kN - k);
#endif
}

// Autocorrelation r[0..8] of the windowed frame, normalised, as (hi, lo) pairs. r[0] gets a
// floor of 1; the window output is scaled down by 2 bits until the energy fits.
void QZ_BRV_G722_Autocorr(const Word16* x, Word16* r_hi, Word16* r_lo) {
  Word16 w[kN];
  // mult_r by a window value in 0..32767 cannot saturate: plain rounded products.
  for (int n = 0; n < kN; ++n)
    w[n] = static_cast<Word16>((static_cast<Word32>(x[n]) * TWLD_G722_win[n] + 16384) >> 15);
  // The energy (from 1) must fit 31 bits; the sum of squares only grows, so checking the
  // exact total is the same as watching every partial sum.
  int64_t r0 = 1 + QZ_BRV_G722_energy64(w, kN);
  while (r0 > 0x7fffffff) {
    for (int n = 0; n < kN; ++n) w[n] = QZ_BRV_G722_shr(w[n], 2);
    r0 = 1 + QZ_BRV_G722_energy64(w, kN);
  }
  Word16 norm = QZ_BRV_G722_norm_l(static_cast<Word32>(r0));
  QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shl(static_cast<Word32>(r0), norm), &r_hi[0], &r_lo[0]);
  // Every partial sum is at most r[0] < 2^31 in magnitude (Cauchy-Schwarz): no saturation,
  // and the sums modulo 2^32 are the sums.
  uint32_t lags[kM + 1];
  lag_products(w, lags);
  for (int k = 1; k <= kM; ++k) {
    QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shl(static_cast<Word32>(lags[k]), norm), &r_hi[k],
                          &r_lo[k]);
  }
}

// Lag window on r[1..8]: a Gaussian window that widens the formant peaks of the model.
void QZ_BRV_G722_Spectral_Smoothing(Word16* r_hi, Word16* r_lo) {
  for (int k = 1; k <= kM; ++k) {
    Word32 v =
        QZ_BRV_G722_Mpy_32(r_hi[k], r_lo[k], TWLD_G722_sstwin_h[k - 1], TWLD_G722_sstwin_l[k - 1]);
    QZ_BRV_G722_L_Extract(v, &r_hi[k], &r_lo[k]);
  }
}

// K = -num / alpha, num a 32-bit value, alpha normalised (hi, lo) with its exponent.
static Word32 reflection(Word32 num, Word16 alp_h, Word16 alp_l, Word16 alp_exp) {
  Word32 k = QZ_BRV_G722_Div_32(QZ_BRV_G722_L_abs(num), alp_h, alp_l);
  if (num > 0) k = QZ_BRV_G722_L_negate(k);
  return QZ_BRV_G722_L_shl(k, alp_exp);
}

// alpha * (1 - K^2), renormalised.
static void shrink_alpha(Word16 k_h, Word16 k_l, Word16* alp_h, Word16* alp_l, Word16* alp_exp) {
  Word32 t = QZ_BRV_G722_L_abs(QZ_BRV_G722_Mpy_32(k_h, k_l, k_h, k_l));
  t = QZ_BRV_G722_L_sub(0x7fffffff, t);
  Word16 hi, lo;
  QZ_BRV_G722_L_Extract(t, &hi, &lo);
  t = QZ_BRV_G722_Mpy_32(*alp_h, *alp_l, hi, lo);
  Word16 j = QZ_BRV_G722_norm_l(t);
  QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shl(t, j), alp_h, alp_l);
  *alp_exp = QZ_BRV_G722_add(*alp_exp, j);
}

// Order-8 Levinson-Durbin recursion; coefficients kept in Q27 as (hi, lo) pairs.
int QZ_BRV_G722_Levinson(const Word16* r_hi, const Word16* r_lo, Word16* a) {
  Word16 a_h[kM + 1] = {0}, a_l[kM + 1] = {0};
  Word16 an_h[kM + 1] = {0}, an_l[kM + 1] = {0};
  Word16 alp_h, alp_l, alp_exp = 0;
  Word16 k_h, k_l;

  Word32 r1 = QZ_BRV_G722_L_Comp(r_hi[1], r_lo[1]);
  Word32 k = QZ_BRV_G722_Div_32(QZ_BRV_G722_L_abs(r1), r_hi[0], r_lo[0]);
  if (r1 > 0) k = QZ_BRV_G722_L_negate(k);
  QZ_BRV_G722_L_Extract(k, &k_h, &k_l);
  QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shr(k, 4), &a_h[1], &a_l[1]);
  alp_h = r_hi[0];
  alp_l = r_lo[0];
  shrink_alpha(k_h, k_l, &alp_h, &alp_l, &alp_exp);

  for (int i = 2; i <= kM; ++i) {
    Word32 t = 0;
    for (int j = 1; j < i; ++j)
      t = QZ_BRV_G722_L_add(t, QZ_BRV_G722_Mpy_32(r_hi[j], r_lo[j], a_h[i - j], a_l[i - j]));
    t = QZ_BRV_G722_L_shl(t, 4);
    t = QZ_BRV_G722_L_add(t, QZ_BRV_G722_L_Comp(r_hi[i], r_lo[i]));
    k = reflection(t, alp_h, alp_l, alp_exp);
    QZ_BRV_G722_L_Extract(k, &k_h, &k_l);
    if (QZ_BRV_G722_abs_s(k_h) > 32750) return 1;  // unstable: keep the previous set
    for (int j = 1; j < i; ++j) {
      Word32 v = QZ_BRV_G722_Mpy_32(k_h, k_l, a_h[i - j], a_l[i - j]);
      v = QZ_BRV_G722_L_add(v, QZ_BRV_G722_L_Comp(a_h[j], a_l[j]));
      QZ_BRV_G722_L_Extract(v, &an_h[j], &an_l[j]);
    }
    QZ_BRV_G722_L_Extract(QZ_BRV_G722_L_shr(k, 4), &an_h[i], &an_l[i]);
    shrink_alpha(k_h, k_l, &alp_h, &alp_l, &alp_exp);
    for (int j = 1; j <= i; ++j) {
      a_h[j] = an_h[j];
      a_l[j] = an_l[j];
    }
  }
  a[0] = 4096;
  for (int j = 1; j <= kM; ++j) {
    a[j] = QZ_BRV_G722_round(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_Comp(a_h[j], a_l[j]), 1));
  }
  return 0;
}

// round(L_shl(L_saturate(acc), shift)) for an exact sum acc: the sum shifted right by
// 16 - shift with rounding, limited to 16 bits.
template <int kShift>
static inline Word16 round_shifted(int64_t acc) {
  int64_t v = (acc + (int64_t{1} << (15 - kShift))) >> (16 - kShift);
  return static_cast<Word16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Sum of |a[j]|, j = from..8: with 16-bit inputs every partial sum of the filters stays below
// this times 32768.
static int32_t coefficient_mass(const Word16* a, int from) {
  int32_t m = 0;
  for (int j = from; j <= kM; ++j) m += a[j] < 0 ? -a[j] : a[j];
  return m;
}

// Residual e = A(z) x: input Q0, output Q1.
#if defined(__SSE2__)
// The 32-bit form below, eight outputs at a time: out[i] = sum over m of a[8-m] x[i-8+m]. The
// samples at offsets m and m+1, interleaved, meet the coefficient pair of m and m+1 in one
// multiply-add (four outputs' share of two taps; each pair of products stays below
// 65535 * 32768 like the whole sum); the ninth tap meets the samples interleaved with zeros.
// Adding the rounding cannot overflow either, and packing with saturation is the limit.
static void azfilter_sse2(const Word16* a, const Word16* x, Word16* y) {
  __m128i pairs[5];
  for (int m = 0; m < 10; m += 2) {
    uint32_t lo = static_cast<uint16_t>(a[8 - m]);
    uint32_t hi = m + 1 <= 8 ? static_cast<uint16_t>(a[7 - m]) : 0u;
    pairs[m / 2] = _mm_set1_epi32(static_cast<int>(lo | hi << 16));
  }
  const __m128i round = _mm_set1_epi32(1 << 10);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < kN; i += 8) {
    const Word16* line = x + i - kM;
    __m128i lo = round, hi = round;
    for (int m = 0; m < kM; m += 2) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + m));
      __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + m + 1));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(p, q), pairs[m / 2]));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(p, q), pairs[m / 2]));
    }
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + kM));
    lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(p, zero), pairs[kM / 2]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(p, zero), pairs[kM / 2]));
    __m128i out = _mm_packs_epi32(_mm_srai_epi32(lo, 11), _mm_srai_epi32(hi, 11));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), out);
  }
}
#endif

void QZ_BRV_G722_azfilterQ0_Q1(const Word16* a, const Word16* x, Word16* y, int n) {
  if (n == kN && coefficient_mass(a, 0) <= 65535) {
#if defined(__SSE2__)
    azfilter_sse2(a, x, y);
#else
    // Every partial sum stays below 65535 * 32768 < 2^31: 32-bit sums, one pass per
    // coefficient over the whole frame, which compilers vectorise.
    Word32 acc[kN];
    for (int i = 0; i < kN; ++i) acc[i] = static_cast<Word32>(a[0]) * x[i];
    for (int j = 1; j <= kM; ++j) {
      for (int i = 0; i < kN; ++i) acc[i] += static_cast<Word32>(a[j]) * x[i - j];
    }
    for (int i = 0; i < kN; ++i) y[i] = round_shifted<5>(acc[i]);
#endif
    return;
  }
  for (int i = 0; i < n; ++i) {
    int64_t acc = 0;
    for (int j = 0; j <= kM; ++j) acc += static_cast<int32_t>(a[j]) * x[i - j];
    y[i] = round_shifted<5>(acc);
  }
}

// All-pole 1/A(z); the input enters at scale `in_scale` of Q12 (2048 for Q1, 4096 for Q0).
// mem holds the last 8 outputs, oldest first, and is updated. y may alias x. The last eight
// outputs are kept in variables so that the recursion through the newest one is short.
static void apfilter_scalar(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem,
                            Word16 in_scale) {
  int64_t y1 = mem[7], y2 = mem[6], y3 = mem[5], y4 = mem[4], y5 = mem[3], y6 = mem[2], y7 = mem[1],
          y8 = mem[0];
  const int64_t a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7],
                a8 = a[8];
  for (int i = 0; i < n; ++i) {
    // Everything but the newest output first, so that the recursion runs through one product,
    // one shift and a limit that is hardly ever taken.
    int64_t part = static_cast<int64_t>(x[i]) * in_scale - a2 * y2 - a3 * y3 - a4 * y4 - a5 * y5 -
                   a6 * y6 - a7 * y7 - a8 * y8 + 2048;
    int64_t v = (part - a1 * y1) >> 12;
    if (__builtin_expect(v > 32767 || v < -32768, 0)) v = v > 32767 ? 32767 : -32768;
    Word16 out = static_cast<Word16>(v);
    y8 = y7;
    y7 = y6;
    y6 = y5;
    y5 = y4;
    y4 = y3;
    y3 = y2;
    y2 = y1;
    y1 = out;
    y[i] = out;
  }
  const int64_t last[kM] = {y8, y7, y6, y5, y4, y3, y2, y1};
  for (int j = 0; j < kM; ++j) mem[j] = static_cast<Word16>(last[j]);
}

#if defined(__SSE2__)
// The same where the whole sum fits 32 bits (see apfilter): the products of the outputs three
// to eight samples back come from one vector multiply-add over a register that takes each
// output two samples after it is made, off the path of the recursion; the two newest are
// scalar.
static void apfilter_sse2(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem,
                          Word16 in_scale) {
  const __m128i coef = _mm_setr_epi16(a[3], a[4], a[5], a[6], a[7], a[8], 0, 0);
  // Lanes 0..5: the outputs 3..8 samples before the current one, newest first.
  __m128i older = _mm_setr_epi16(mem[5], mem[4], mem[3], mem[2], mem[1], mem[0], 0, 0);
  const int32_t a1 = a[1], a2 = a[2];
  int32_t y1 = mem[7], y2 = mem[6];
  for (int i = 0; i < n; ++i) {
    __m128i pairs = _mm_madd_epi16(older, coef);
    pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x4e));
    pairs = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0xb1));
    int32_t part =
        static_cast<int32_t>(x[i]) * in_scale + 2048 - _mm_cvtsi128_si32(pairs) - a2 * y2;
    older = _mm_insert_epi16(_mm_slli_si128(older, 2), y2, 0);
    int32_t v = (part - a1 * y1) >> 12;
    if (__builtin_expect(v > 32767 || v < -32768, 0)) v = v > 32767 ? 32767 : -32768;
    y2 = y1;
    y1 = v;
    y[i] = static_cast<Word16>(v);
  }
  alignas(16) Word16 back[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(back), older);
  for (int j = 0; j < 6; ++j) mem[5 - j] = back[j];
  mem[6] = static_cast<Word16>(y2);
  mem[7] = static_cast<Word16>(y1);
}
#endif

static void apfilter(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem,
                     Word16 in_scale) {
#if defined(__SSE2__)
  // With 16-bit inputs and outputs every partial sum stays below 32768 * 4096 + 2048 plus
  // the coefficients' magnitudes times 32768: within 31 bits while those add up to at most
  // 61439. No coefficient is -32768, so no pair of products saturates the multiply-add.
  if (coefficient_mass(a, 1) <= 61439) {
    apfilter_sse2(a, x, y, n, mem, in_scale);
    return;
  }
#endif
  apfilter_scalar(a, x, y, n, mem, in_scale);
}

void QZ_BRV_G722_apfilterQ1_Q0(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem) {
  apfilter(a, x, y, n, mem, 2048);
}

void QZ_BRV_G722_apfilterQ0_Q0(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem) {
  apfilter(a, x, y, n, mem, 4096);
}
