// Steady-state decoding of the two G.722 sub-bands: the arithmetic of QZ_BRV_G722_lsbdec and
// QZ_BRV_G722_hsbdec with the pole bound 15360, the identity log-scale filter and the
// pass-through DC function (that is, G.722 itself), rewritten for speed.
//
// Every frame but the first eight after a loss is decoded here, so this is where the decoder
// spends its time. The differences from the per-step routines are of form only:
// - one band's variables live in a working copy (QZ_BRV_G722_BAND) for a block of code words;
// - saturations that cannot occur for any 16-bit state are left out, each with its reason;
// - the six zero-predictor coefficients and differences are updated and summed as one
//   vector of 16-bit lanes where the processor has one (SSE2), else in a plain loop.
// g722_band_test.cpp holds both forms against the per-step routines.
#ifndef G722_BAND_H
#define G722_BAND_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g722_state.h"
#include "g722_tables.h"

// Scale factors of every log scale factor the decoders can reach, indexed by nb >> 6 (the
// scale factor depends on nothing finer): QZ_BRV_G722_scalel for 0..18432 and
// QZ_BRV_G722_scaleh for 0..22528.
struct QZ_BRV_G722_SCALES {
  Word16 low[18432 / 64 + 1];
  Word16 high[22528 / 64 + 1];
};
const QZ_BRV_G722_SCALES& QZ_BRV_G722_scale_tables();

// Saturation to 16 bits as a branch that is hardly ever taken in decoding, which costs less
// than computing both limits for every value.
inline int QZ_BRV_G722_sat16(int x) {
  if (__builtin_expect(static_cast<unsigned>(x + 32768) > 65535u, 0)) return x > 0 ? 32767 : -32768;
  return x;
}
inline int QZ_BRV_G722_clampi(int x, int lo, int hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The zero predictor of one band: coefficients b1..b6 and past differences d1..d6.
struct QZ_BRV_G722_ZERO_SCALAR {
  int b[6];
  int d[6];
};

inline void QZ_BRV_G722_zero_load(QZ_BRV_G722_ZERO_SCALAR* z, const Word16* b, const Word16* d) {
  for (int k = 0; k < 6; ++k) {
    z->b[k] = b[k + 1];
    z->d[k] = d[k + 1];
  }
}

inline void QZ_BRV_G722_zero_store(const QZ_BRV_G722_ZERO_SCALAR& z, Word16* b, Word16* d) {
  for (int k = 0; k < 6; ++k) {
    b[k + 1] = static_cast<Word16>(z.b[k]);
    d[k + 1] = static_cast<Word16>(z.d[k]);
  }
}

// upzero, then filtez on the result. mult(b, 32640) is b - ceil(b / 256), and adding the step
// of +-128 to it cannot leave 16 bits for any b, so that add needs no saturation. In filtez
// only -32768 * -32768 saturates.
inline int QZ_BRV_G722_zero_step(QZ_BRV_G722_ZERO_SCALAR* z, int d0) {
  int step = d0 == 0 ? 0 : 128;
  for (int k = 0; k < 6; ++k) {
    int differ = (d0 ^ z->d[k]) >> 31;  // -1 where the signs differ
    int g = (step ^ differ) - differ;
    z->b[k] = z->b[k] - ((z->b[k] + 255) >> 8) + g;
  }
  for (int k = 5; k > 0; --k) z->d[k] = z->d[k - 1];
  z->d[0] = d0;
  int sum = 0;
  for (int k = 0; k < 6; ++k) {
    int p = (QZ_BRV_G722_sat16(2 * z->d[k]) * z->b[k]) >> 15;
    sum += p == 32768 ? 32767 : p;
  }
  return QZ_BRV_G722_sat16(sum);
}

#if defined(__SSE2__)
// The same on lanes 0..5 of two vectors; lanes 6 and 7 are kept at zero.
struct QZ_BRV_G722_ZERO_SSE2 {
  __m128i b;
  __m128i d;
};

inline void QZ_BRV_G722_zero_load(QZ_BRV_G722_ZERO_SSE2* z, const Word16* b, const Word16* d) {
  z->b = _mm_setr_epi16(b[1], b[2], b[3], b[4], b[5], b[6], 0, 0);
  z->d = _mm_setr_epi16(d[1], d[2], d[3], d[4], d[5], d[6], 0, 0);
}

inline void QZ_BRV_G722_zero_store(const QZ_BRV_G722_ZERO_SSE2& z, Word16* b, Word16* d) {
  alignas(16) Word16 bv[8], dv[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(bv), z.b);
  _mm_store_si128(reinterpret_cast<__m128i*>(dv), z.d);
  for (int k = 0; k < 6; ++k) {
    b[k + 1] = bv[k];
    d[k + 1] = dv[k];
  }
}

inline int QZ_BRV_G722_zero_step(QZ_BRV_G722_ZERO_SSE2* z, int d0) {
  const __m128i six = _mm_setr_epi16(-1, -1, -1, -1, -1, -1, 0, 0);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i min16 = _mm_set1_epi16(-32768);
  // b - ceil(b / 256) + g: ceil(b / 256) = (b >> 8) + 1 unless b is a multiple of 256, where
  // the comparison below gives -1.
  __m128i differ = _mm_srai_epi16(_mm_xor_si128(z->d, _mm_set1_epi16(static_cast<short>(d0))), 15);
  __m128i step = _mm_set1_epi16(d0 == 0 ? 0 : 128);
  __m128i g = _mm_sub_epi16(_mm_xor_si128(step, differ), differ);  // -step where the signs differ
  __m128i whole = _mm_cmpeq_epi16(_mm_and_si128(z->b, _mm_set1_epi16(255)), _mm_setzero_si128());
  __m128i ceil = _mm_add_epi16(_mm_srai_epi16(z->b, 8), _mm_add_epi16(one, whole));
  __m128i b = _mm_and_si128(_mm_add_epi16(_mm_sub_epi16(z->b, ceil), g), six);
  __m128i d = _mm_and_si128(_mm_insert_epi16(_mm_slli_si128(z->d, 2), d0, 0), six);
  z->b = b;
  z->d = d;
  // mult(add(d, d), b): the saturating doubling, then bits 15..30 of the 32-bit product from
  // its two halves; -32768 * -32768 gives 32767.
  __m128i dd = _mm_adds_epi16(d, d);
  __m128i prod = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(dd, b), 1),
                              _mm_srli_epi16(_mm_mullo_epi16(dd, b), 15));
  prod = _mm_xor_si128(prod, _mm_and_si128(_mm_cmpeq_epi16(dd, min16), _mm_cmpeq_epi16(b, min16)));
  __m128i sum = _mm_madd_epi16(prod, one);
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4e));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xb1));
  return QZ_BRV_G722_sat16(_mm_cvtsi128_si32(sum));
}
#endif

// One band's decoder variables during a block: the zero predictor, the pole coefficients,
// the two newest partially reconstructed and reconstructed values, the estimates and the
// scale factors.
template <typename Zero>
struct QZ_BRV_G722_BAND {
  Zero z;
  int d0;
  int a1, a2, p1, p2, r1, r2;
  int twiceR1, twiceR2;  // 2 r1 and 2 r2, saturated, as filtep multiplies them
  int s, sp, sz;
  int nb, det;
};

// uppol2, uppol1 with the bound 15360, filtep and the signal estimate, once the zero section
// has given sz. The pole coefficients stay within +-27648 and +-12288, so their products are
// plain Q15 products; the sums that can leave 16 bits saturate as in the routines.
template <typename Zero>
inline void QZ_BRV_G722_pole_step(QZ_BRV_G722_BAND<Zero>* x, int p0, int r0, int sz) {
  // The signs of successive partially reconstructed values agree about half of the time and
  // in no pattern a branch predictor could follow, so the sign choices are made with masks:
  // m is -1 where the signs differ, and (v ^ m) - m is v there negated.
  int differ1 = (p0 ^ x->p1) >> 31;
  int differ2 = (p0 ^ x->p2) >> 31;
  int v = QZ_BRV_G722_clampi(4 * x->a1, -32768, 32767);
  v = -((v ^ differ1) - differ1);  // negated where the signs agree: -(-32768) gives 32767
  v = v > 32767 ? 32767 : v;
  int a2 = (v >> 7) + ((128 ^ differ2) - differ2) + ((x->a2 * 32512) >> 15);
  a2 = QZ_BRV_G722_clampi(a2, -12288, 12288);
  int lim = 15360 - a2;
  int a1 = QZ_BRV_G722_clampi(((192 ^ differ1) - differ1) + ((x->a1 * 32640) >> 15), -lim, lim);
  x->a1 = a1;
  x->a2 = a2;
  x->p2 = x->p1;
  x->p1 = p0;
  x->sz = sz;
  x->r2 = x->r1;
  x->r1 = r0;
  x->twiceR2 = x->twiceR1;
  x->twiceR1 = QZ_BRV_G722_sat16(2 * r0);
  x->sp = QZ_BRV_G722_sat16(((a1 * x->twiceR1) >> 15) + ((a2 * x->twiceR2) >> 15));
  x->s = QZ_BRV_G722_sat16(x->sp + sz);
}

// Loading and storing one band of the codec state: the lower band (low = true) or the higher.
template <typename Zero>
inline void QZ_BRV_G722_band_load(QZ_BRV_G722_BAND<Zero>* x, const QZ_BRV_G722_STATE& s, bool low) {
  QZ_BRV_G722_zero_load(&x->z, low ? s.bl : s.bh, low ? s.dlt : s.dh);
  const Word16* a = low ? s.al : s.ah;
  const Word16* p = low ? s.plt : s.ph;
  const Word16* r = low ? s.rlt : s.rh;
  x->d0 = low ? s.dlt[0] : s.dh[0];
  x->a1 = a[1];
  x->a2 = a[2];
  x->p1 = p[1];
  x->p2 = p[2];
  x->r1 = r[1];
  x->r2 = r[2];
  x->twiceR1 = QZ_BRV_G722_sat16(2 * x->r1);
  x->twiceR2 = QZ_BRV_G722_sat16(2 * x->r2);
  x->s = low ? s.sl : s.sh;
  x->sp = low ? s.spl : s.sph;
  x->sz = low ? s.szl : s.szh;
  x->nb = low ? s.nbl : s.nbh;
  x->det = low ? s.detl : s.deth;
}

// After a step the newest values sit in both places of the shifted arrays (dlt[0] = dlt[1],
// plt[0] = plt[1], rlt[0] = rlt[1]), as the routines leave them.
template <typename Zero>
inline void QZ_BRV_G722_band_store(const QZ_BRV_G722_BAND<Zero>& x, QZ_BRV_G722_STATE* s,
                                   bool low) {
  Word16* d = low ? s->dlt : s->dh;
  Word16* a = low ? s->al : s->ah;
  Word16* p = low ? s->plt : s->ph;
  Word16* r = low ? s->rlt : s->rh;
  QZ_BRV_G722_zero_store(x.z, low ? s->bl : s->bh, d);
  d[0] = static_cast<Word16>(x.d0);
  a[1] = static_cast<Word16>(x.a1);
  a[2] = static_cast<Word16>(x.a2);
  p[0] = p[1] = static_cast<Word16>(x.p1);
  p[2] = static_cast<Word16>(x.p2);
  r[0] = r[1] = static_cast<Word16>(x.r1);
  r[2] = static_cast<Word16>(x.r2);
  (low ? s->sl : s->sh) = static_cast<Word16>(x.s);
  (low ? s->spl : s->sph) = static_cast<Word16>(x.sp);
  (low ? s->szl : s->szh) = static_cast<Word16>(x.sz);
  (low ? s->nbl : s->nbh) = static_cast<Word16>(x.nb);
  (low ? s->detl : s->deth) = static_cast<Word16>(x.det);
}

// The lower band decoder for the 6-bit code ilr; returns the reconstructed sample. The
// inverse quantiser tables hold no -32768, so mult by them is a plain Q15 product; the log
// scale factor sum can pass 32767 only on its way to the limit 18432.
template <typename Zero>
inline int QZ_BRV_G722_low_step(QZ_BRV_G722_BAND<Zero>* x, int ilr,
                                const QZ_BRV_G722_SCALES& scales) {
  int dl = (x->det * QZ_BRV_G722_qm6[ilr]) >> 15;
  int rl = QZ_BRV_G722_clampi(x->s + dl, -16384, 16383);
  int d0 = (x->det * QZ_BRV_G722_qm4[ilr >> 2]) >> 15;
  x->nb = QZ_BRV_G722_clampi(((x->nb * 32512) >> 15) + QZ_BRV_G722_wl[QZ_BRV_G722_rl42[ilr >> 2]],
                             0, 18432);
  x->det = scales.low[x->nb >> 6];
  int p0 = QZ_BRV_G722_sat16(d0 + x->sz);
  int r0 = QZ_BRV_G722_sat16(x->s + d0);
  x->d0 = d0;
  QZ_BRV_G722_pole_step(x, p0, r0, QZ_BRV_G722_zero_step(&x->z, d0));
  return rl;
}

// The higher band decoder for the 2-bit code ih; returns the limited reconstructed sample and
// gives the inputs of the two DC functions (partially reconstructed and reconstructed).
template <typename Zero>
inline int QZ_BRV_G722_high_step(QZ_BRV_G722_BAND<Zero>* x, int ih,
                                 const QZ_BRV_G722_SCALES& scales, int* p0, int* r0) {
  int dh = (x->det * QZ_BRV_G722_qm2[ih]) >> 15;
  x->nb =
      QZ_BRV_G722_clampi(((x->nb * 32512) >> 15) + QZ_BRV_G722_wh[QZ_BRV_G722_rh2[ih]], 0, 22528);
  x->det = scales.high[x->nb >> 6];
  *p0 = QZ_BRV_G722_sat16(dh + x->sz);
  *r0 = QZ_BRV_G722_sat16(x->s + dh);
  x->d0 = dh;
  QZ_BRV_G722_pole_step(x, *p0, *r0, QZ_BRV_G722_zero_step(&x->z, dh));
  return QZ_BRV_G722_clampi(*r0, -16384, 16383);
}

// The zero predictor form of this build.
#if defined(__SSE2__)
using QZ_BRV_G722_ZERO = QZ_BRV_G722_ZERO_SSE2;
#else
using QZ_BRV_G722_ZERO = QZ_BRV_G722_ZERO_SCALAR;
#endif

#endif  // G722_BAND_H
