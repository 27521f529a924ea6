// The decoder's modules: pitch lag decoding and prediction, the algebraic codebook decoders,
// LSF/LSP conversions and LP interpolation, synthesis and residual filters, gain prediction,
// the comfort-noise generators and the homing-frame test. Each computes what the TS 26.073
// fixed-point routine of the same name computes, with its saturation and rounding.
#include "amrnb_dec.h"
#include "amrnb_dot.h"
#include "amrnb_tables.h"

using namespace zev_bop;

namespace {
constexpr Word16 kUpSampMax = 6;
constexpr Word16 kInter10 = 10;
}  // namespace

void QZ_BRV_AMREFR_amr_Dec_lag3(Word16 index, Word16 t0_min, Word16 t0_max, Word16 i_subfr,
                                Word16 T0_prev, Word16* T0, Word16* T0_frac, Word16 flag4) {
  Word16 i;
  if (i_subfr == 0) {  // absolute lag
    if (index < 197) {
      *T0 = add(mult(add(index, 2), 10923), 19);
      i = add(add(*T0, *T0), *T0);
      *T0_frac = add(sub(index, i), 58);
    } else {
      *T0 = sub(index, 112);
      *T0_frac = 0;
    }
    return;
  }
  if (flag4 == 0) {  // relative lag, 5 bits
    i = sub(mult(add(index, 2), 10923), 1);
    *T0 = add(i, t0_min);
    i = add(add(i, i), i);
    *T0_frac = sub(sub(index, 2), i);
    return;
  }
  // Relative lag, 4 bits: a window around the previous lag kept inside [t0_min, t0_max].
  Word16 lag = T0_prev;
  if (sub(sub(lag, t0_min), 5) > 0) lag = add(t0_min, 5);
  if (sub(sub(t0_max, lag), 4) > 0) lag = sub(t0_max, 4);
  if (index < 4) {
    *T0 = add(sub(lag, 5), index);
    *T0_frac = 0;
  } else if (index < 12) {
    i = sub(mult(sub(index, 5), 10923), 1);
    *T0 = add(i, lag);
    i = add(add(i, i), i);
    *T0_frac = sub(sub(index, 9), i);
  } else {
    *T0 = add(add(sub(index, 12), lag), 1);
    *T0_frac = 0;
  }
}

void QZ_BRV_AMREFR_amr_Dec_lag6(Word16 index, Word16 pit_min, Word16 pit_max, Word16 i_subfr,
                                Word16* T0, Word16* T0_frac) {
  Word16 i;
  if (i_subfr == 0) {
    if (index < 463) {
      *T0 = add(mult(add(index, 5), 5462), 17);
      i = add(add(*T0, *T0), *T0);
      i = add(i, i);
      *T0_frac = add(sub(index, i), 105);
    } else {
      *T0 = sub(index, 368);
      *T0_frac = 0;
    }
    return;
  }
  Word16 t0_min = sub(*T0, 5);
  if (t0_min < pit_min) t0_min = pit_min;
  Word16 t0_max = add(t0_min, 9);
  if (t0_max > pit_max) {
    t0_max = pit_max;
    t0_min = sub(t0_max, 9);
  }
  i = sub(mult(add(index, 5), 5462), 1);
  *T0 = add(i, t0_min);
  i = add(add(i, i), i);
  i = add(i, i);
  *T0_frac = sub(sub(index, 3), i);
}

void QZ_BRV_AMREFR_amr_Pred_lt_3or6(Word16 exc[], Word16 T0, Word16 frac, Word16 L_subfr,
                                    Word16 flag3) {
  const Word16* x0 = &exc[-T0];
  frac = negate(frac);
  if (flag3 != 0) frac = shl(frac, 1);  // the 1/3 filter is every second tap of the 1/6 one
  if (frac < 0) {
    frac = add(frac, kUpSampMax);
    x0--;
  }
  const Word16* c1 = &QZ_BRV_AMREFR_amr_inter_6[frac];
  const Word16* c2 = &QZ_BRV_AMREFR_amr_inter_6[sub(kUpSampMax, frac)];
  // Every running sum of a sample is at most 2 max|x| (the taps' magnitudes summed): while that
  // and the rounding stay in 32 bits, plain sums give the same results. The samples read lie
  // from x0 - 9 to x0 + L_subfr + 9; those from exc[0] on (short lags) are read only after this
  // loop wrote them, and join the bound as they are written.
  int32_t sumC = 0;
  for (int i = 0, k = 0; i < kInter10; i++, k += kUpSampMax) {
    sumC += (c1[k] < 0 ? -c1[k] : c1[k]) + (c2[k] < 0 ? -c2[k] : c2[k]);
  }
  int32_t maxX = 0;
  const Word16* last = x0 + L_subfr + kInter10 - 1;
  if (last >= exc) last = exc - 1;
  for (const Word16* p = x0 - (kInter10 - 1); p <= last; p++) {
    const int32_t a = *p < 0 ? -*p : *p;
    maxX = a > maxX ? a : maxX;
  }
  const int64_t limit = kMax32 - 0x8000;
  for (Word16 j = 0; j < L_subfr; j++) {
    const Word16* x1 = x0++;
    const Word16* x2 = x0;
    Word32 s = 0;
    if (2 * static_cast<int64_t>(maxX) * sumC <= limit) {
      int32_t p = 0;
      for (int i = 0, k = 0; i < kInter10; i++, k += kUpSampMax)
        p += x1[-i] * c1[k] + x2[i] * c2[k];
      s = 2 * p;
    } else {
      for (Word16 i = 0, k = 0; i < kInter10; i++, k += kUpSampMax) {
        s = L_mac(s, x1[-i], c1[k]);
        s = L_mac(s, x2[i], c2[k]);
      }
    }
    exc[j] = round_h(s);
    const int32_t a = exc[j] < 0 ? -exc[j] : exc[j];
    maxX = a > maxX ? a : maxX;
  }
}

namespace {
// A pulse of the 2..4-pulse codebooks: +8191 for a set sign bit, -8192 otherwise.
inline Word16 PulseValue(Word16 bit) { return bit ? 8191 : -8192; }

void PlacePulses(const Word16* pos, int n, Word16 sign, Word16 cod[]) {
  for (int i = 0; i < amrnb::kSubfr; i++) cod[i] = 0;
  for (int j = 0; j < n; j++) {
    cod[pos[j]] = PulseValue(sign & 1);
    sign = static_cast<Word16>(sign >> 1);
  }
}
}  // namespace

void QZ_BRV_AMREFR_amr_decode_2i40_9bits(Word16 subNr, Word16 sign, Word16 index, Word16 cod[]) {
  Word16 pos[2];
  Word16 j = static_cast<Word16>((index & 64) >> 3);
  Word16 k = add(shl(subNr, 1), j);
  Word16 i = static_cast<Word16>(index & 7);
  pos[0] = add(add(i, shl(i, 2)), QZ_BRV_AMREFR_amr_startPos[k & 15]);
  index = shr(index, 3);
  i = static_cast<Word16>(index & 7);
  pos[1] = add(add(i, shl(i, 2)), QZ_BRV_AMREFR_amr_startPos[(k + 1) & 15]);
  PlacePulses(pos, 2, sign, cod);
}

void QZ_BRV_AMREFR_amr_decode_2i40_11bits(Word16 sign, Word16 index, Word16 cod[]) {
  Word16 pos[2];
  Word16 j = static_cast<Word16>(index & 1);
  index = shr(index, 1);
  Word16 i = static_cast<Word16>(index & 7);
  pos[0] = static_cast<Word16>(i * 5 + j * 2 + 1);
  index = shr(index, 3);
  j = static_cast<Word16>(index & 3);
  index = shr(index, 2);
  i = static_cast<Word16>(index & 7);
  pos[1] = static_cast<Word16>(j == 3 ? i * 5 + 4 : i * 5 + j);
  PlacePulses(pos, 2, sign, cod);
}

void QZ_BRV_AMREFR_amr_decode_3i40_14bits(Word16 sign, Word16 index, Word16 cod[]) {
  Word16 pos[3];
  Word16 i = static_cast<Word16>(index & 7);
  pos[0] = static_cast<Word16>(i * 5);
  index = shr(index, 3);
  Word16 j = static_cast<Word16>(index & 1);
  index = shr(index, 1);
  i = static_cast<Word16>(index & 7);
  pos[1] = static_cast<Word16>(i * 5 + j * 2 + 1);
  index = shr(index, 3);
  j = static_cast<Word16>(index & 1);
  index = shr(index, 1);
  i = static_cast<Word16>(index & 7);
  pos[2] = static_cast<Word16>(i * 5 + j * 2 + 2);
  PlacePulses(pos, 3, sign, cod);
}

void QZ_BRV_AMREFR_amr_decode_4i40_17bits(Word16 sign, Word16 index, Word16 cod[]) {
  const Word16* dgray = QZ_BRV_AMREFR_amr_dgray;
  Word16 pos[4];
  pos[0] = static_cast<Word16>(dgray[index & 7] * 5);
  index = shr(index, 3);
  pos[1] = static_cast<Word16>(dgray[index & 7] * 5 + 1);
  index = shr(index, 3);
  pos[2] = static_cast<Word16>(dgray[index & 7] * 5 + 2);
  index = shr(index, 3);
  Word16 j = static_cast<Word16>(index & 1);
  index = shr(index, 1);
  pos[3] = static_cast<Word16>(dgray[index & 7] * 5 + 3 + j);
  PlacePulses(pos, 4, sign, cod);
}

namespace {
// Three pulse positions from 7 bits (10 bits of positions compressed).
void QZ_BRV_AMREFR_amr_decompress10(Word16 MSBs, Word16 LSBs, int index1, int index2, int index3,
                                    Word16 pos[]) {
  if (MSBs > 124) MSBs = 124;
  Word16 ia = mult(MSBs, 1311);
  ia = sub(MSBs, extract_l(L_shr(L_mult(ia, 25), 1)));  // MSBs mod 25
  Word16 ib = shl(sub(ia, extract_l(L_shr(L_mult(mult(ia, 6554), 5), 1))), 1);
  Word16 ic = static_cast<Word16>(LSBs & 3);
  pos[index1] = add(ib, static_cast<Word16>(ic & 1));
  ib = shl(mult(ia, 6554), 1);
  pos[index2] = add(ib, shr(ic, 1));
  pos[index3] = add(shr(LSBs, 2), shl(mult(MSBs, 1311), 1));
}
}  // namespace

void QZ_BRV_AMREFR_amr_decompress_code(const Word16 indx[], Word16 sign_indx[], Word16 pos[]) {
  for (int i = 0; i < 4; i++) sign_indx[i] = indx[i];
  QZ_BRV_AMREFR_amr_decompress10(shr(indx[4], 3), static_cast<Word16>(indx[4] & 7), 0, 4, 1, pos);
  QZ_BRV_AMREFR_amr_decompress10(shr(indx[5], 3), static_cast<Word16>(indx[5] & 7), 2, 6, 5, pos);
  Word16 MSBs = shr(indx[6], 2);
  Word16 LSBs = static_cast<Word16>(indx[6] & 3);
  Word16 ia = add(extract_l(L_shr(L_mult(MSBs, 25), 1)), 12);
  Word16 m24 = shr(ia, 5);
  ia = static_cast<Word16>(mult(m24, 6554) & 1);
  Word16 ib = sub(m24, extract_l(L_shr(L_mult(mult(m24, 6554), 5), 1)));
  if (ia == 1) ib = sub(4, ib);
  pos[3] = add(shl(ib, 1), static_cast<Word16>(LSBs & 1));
  pos[7] = add(shl(mult(m24, 6554), 1), shr(LSBs, 1));
}

void QZ_BRV_AMREFR_amr_dec_8i40_31bits(const Word16 index[], Word16 cod[]) {
  Word16 signs[4], pos[8];
  for (int i = 0; i < amrnb::kSubfr; i++) cod[i] = 0;
  QZ_BRV_AMREFR_amr_decompress_code(index, signs, pos);
  for (int j = 0; j < 4; j++) {
    Word16 pos1 = add(shl(pos[j], 2), static_cast<Word16>(j));
    Word16 sign = signs[j] == 0 ? 8191 : -8191;
    if (pos1 >= 0 && pos1 < amrnb::kSubfr) cod[pos1] = sign;
    Word16 pos2 = add(shl(pos[j + 4], 2), static_cast<Word16>(j));
    if (pos2 < pos1) sign = negate(sign);
    if (pos2 >= 0 && pos2 < amrnb::kSubfr) cod[pos2] = add(cod[pos2], sign);
  }
}

void QZ_BRV_AMREFR_amr_dec_10i40_35bits(const Word16 index[], Word16 cod[]) {
  const Word16* dgray = QZ_BRV_AMREFR_amr_dgray;
  for (int i = 0; i < amrnb::kSubfr; i++) cod[i] = 0;
  for (Word16 j = 0; j < 5; j++) {
    Word16 tmp = index[j];
    Word16 pos1 = add(static_cast<Word16>(dgray[tmp & 7] * 5), j);
    Word16 sign = (tmp >> 3) & 1 ? -4096 : 4096;
    cod[pos1] = sign;
    Word16 pos2 = add(static_cast<Word16>(dgray[index[j + 5] & 7] * 5), j);
    if (pos2 < pos1) sign = negate(sign);
    cod[pos2] = add(cod[pos2], sign);
  }
}

Word16 QZ_BRV_AMREFR_amr_gmed_n(const Word16 ind[], Word16 n) {
  Word16 order[9], work[9];
  if (n > 9) n = 9;
  for (int i = 0; i < n; i++) work[i] = ind[i];
  for (int i = 0; i < n; i++) {
    Word16 max = -32767, ix = 0;
    for (int j = 0; j < n; j++) {
      if (work[j] >= max) {
        max = work[j];
        ix = static_cast<Word16>(j);
      }
    }
    work[ix] = -32768;
    order[i] = ix;
  }
  return ind[order[n >> 1]];
}

void QZ_BRV_AMREFR_amr_Reorder_lsf(Word16* lsf, Word16 min_dist, Word16 n) {
  Word16 lsf_min = min_dist;
  for (int i = 0; i < n; i++) {
    if (lsf[i] < lsf_min) lsf[i] = lsf_min;
    lsf_min = add(lsf[i], min_dist);
  }
}

void QZ_BRV_AMREFR_amr_Lsf_lsp(const Word16 lsf[], Word16 lsp[]) {
  for (int i = 0; i < amrnb::kM; i++) {
    Word16 ind = shr(lsf[i], 8);
    Word16 offset = static_cast<Word16>(lsf[i] & 0xff);
    if (ind < 0 || ind > 63) ind = ind < 0 ? 0 : 63;  // LSFs lie in 0..16383 after reordering
    Word32 L_tmp =
        L_mult(sub(QZ_BRV_AMREFR_amr_table[ind + 1], QZ_BRV_AMREFR_amr_table[ind]), offset);
    lsp[i] = add(QZ_BRV_AMREFR_amr_table[ind], extract_l(L_shr(L_tmp, 9)));
  }
}

void QZ_BRV_AMREFR_amr_Lsp_lsf(const Word16 lsp[], Word16 lsf[]) {
  Word16 ind = 63;
  for (int i = amrnb::kM - 1; i >= 0; i--) {
    while (sub(QZ_BRV_AMREFR_amr_table[ind], lsp[i]) < 0) ind--;
    Word32 L_tmp = L_mult(sub(lsp[i], QZ_BRV_AMREFR_amr_table[ind]), QZ_BRV_AMREFR_amr_slope[ind]);
    Word16 tmp = round_h(L_shl(L_tmp, 3));
    lsf[i] = add(tmp, shl(ind, 8));
  }
}

void QZ_BRV_AMREFR_amr_Get_lsp_pol(const Word16* lsp, Word32* f) {
  f[0] = L_mult(4096, 2048);
  f[1] = L_msu(0, lsp[0], 512);
  f += 2;
  lsp += 2;
  for (int i = 2; i <= 5; i++) {
    *f = f[-2];
    for (int j = 1; j < i; j++, f--) {
      Word16 hi, lo;
      L_Extract(f[-1], &hi, &lo);
      Word32 t0 = L_shl(Mpy_32_16(hi, lo, *lsp), 1);
      *f = L_add(*f, f[-2]);
      *f = L_sub(*f, t0);
    }
    *f = L_msu(*f, *lsp, 512);
    f += i;
    lsp += 2;
  }
}

void QZ_BRV_AMREFR_amr_Lsp_Az(const Word16 lsp[], Word16 a[]) {
  Word32 f1[6], f2[6];
  QZ_BRV_AMREFR_amr_Get_lsp_pol(&lsp[0], f1);
  QZ_BRV_AMREFR_amr_Get_lsp_pol(&lsp[1], f2);
  for (int i = 5; i > 0; i--) {
    f1[i] = L_add(f1[i], f1[i - 1]);
    f2[i] = L_sub(f2[i], f2[i - 1]);
  }
  a[0] = 4096;
  for (int i = 1, j = 10; i <= 5; i++, j--) {
    a[i] = extract_l(L_shr_r(L_add(f1[i], f2[i]), 13));
    a[j] = extract_l(L_shr_r(L_sub(f1[i], f2[i]), 13));
  }
}

void QZ_BRV_AMREFR_amr_A_Refl(const Word16 a[], Word16 refl[]) {
  Word16 aState[amrnb::kM], bState[amrnb::kM];
  for (int i = 0; i < amrnb::kM; i++) aState[i] = a[i];
  for (int i = amrnb::kM - 1; i >= 0; i--) {
    if (abs_s(aState[i]) >= 4096) goto unstable;
    refl[i] = shl(aState[i], 3);
    {
      Word32 L_acc = L_sub(kMax32, L_mult(refl[i], refl[i]));
      Word16 normShift = norm_l(L_acc);
      Word16 scale = sub(15, normShift);
      Word16 normProd = round_h(L_shl(L_acc, normShift));
      Word16 mul = div_s(16384, normProd);
      for (int j = 0; j < i; j++) {
        L_acc = L_deposit_h(aState[j]);
        L_acc = L_msu(L_acc, refl[i], aState[i - j - 1]);
        Word16 temp = round_h(L_acc);
        Word32 L_temp = L_shr_r(L_mult(mul, temp), scale);
        if (L_abs(L_temp) > 32767) goto unstable;
        bState[j] = extract_l(L_temp);
      }
    }
    for (int j = 0; j < i; j++) aState[j] = bState[j];
  }
  return;
unstable:
  for (int i = 0; i < amrnb::kM; i++) refl[i] = 0;
}

namespace {
// acc - a * b * 2 as L_msu computes it, raising *ov when the product or the difference saturates.
inline Word32 MsuOv(Word32 acc, Word16 a, Word16 b, Word16* ov) {
  if (a == kMin16 && b == kMin16) *ov = 1;
  int64_t r = static_cast<int64_t>(acc) - L_mult(a, b);
  if (r > kMax32 || r < kMin32) *ov = 1;
  return L_saturate(r);
}

// Whether no sum of products of the 11 coefficients with 16-bit samples can saturate: each
// L_mac or L_msu term is at most 2 * 32768 * |a[j]|, so the partial sums stay within 32 bits
// when the magnitudes add up to less than 32768.
bool SumsCannotSaturate(const Word16 a[]) {
  int32_t total = 0;
  for (int j = 0; j <= amrnb::kM; j++) total += a[j] < 0 ? -a[j] : a[j];
  return total < 32768;
}

// The synthesis filter 1/A(z) over one subframe; counts saturations when ov is given.
void SynFilt(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg, const Word16 mem[],
             Word16* ov) {
  Word16 tmp[amrnb::kM + 80];
  Word16* yy = tmp;
  for (int i = 0; i < amrnb::kM; i++) *yy++ = mem[i];
  const bool plain = SumsCannotSaturate(a);
#if defined(__SSE2__)
  if (plain && ov == nullptr) {
    // The eight older taps (a[10] .. a[3] against y[n-10] .. y[n-3]) by one multiply-add, the
    // two newest outputs after them; the bound keeps every order of the sums exact.
    Word16 ar[8];
    for (int k = 0; k < 8; k++) ar[k] = a[amrnb::kM - k];
    const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ar));
    for (int i = 0; i < lg; i++) {
      __m128i s4 = _mm_madd_epi16(av, _mm_loadu_si128(reinterpret_cast<const __m128i*>(yy - 10)));
      s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(1, 0, 3, 2)));
      s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, _MM_SHUFFLE(2, 3, 0, 1)));
      int32_t p = x[i] * a[0] - _mm_cvtsi128_si32(s4) - a[2] * yy[-2];
      p -= a[1] * yy[-1];
      *yy++ = round_h(L_shl(2 * p, 3));
    }
    for (int i = 0; i < lg; i++) y[i] = tmp[i + amrnb::kM];
    return;
  }
#endif
  for (int i = 0; i < lg; i++) {
    Word32 s;
    if (ov) {
      if (x[i] == kMin16 && a[0] == kMin16) *ov = 1;
      s = L_mult(x[i], a[0]);
      for (int j = 1; j <= amrnb::kM; j++) s = MsuOv(s, a[j], yy[-j], ov);
      Word32 shifted = L_shl(s, 3);
      if ((shifted >> 3) != s) *ov = 1;        // the shift saturated
      if (shifted > kMax32 - 0x8000) *ov = 1;  // the rounding saturates
      s = shifted;
    } else if (plain) {
      // No partial sum can leave 32 bits, so the order is free: the newest output comes in
      // last, which keeps the other terms off the chain from one output to the next.
      int32_t p = x[i] * a[0];
      for (int j = amrnb::kM; j >= 2; j--) p -= a[j] * yy[-j];
      p -= a[1] * yy[-1];
      s = L_shl(2 * p, 3);
    } else {
      s = L_mult(x[i], a[0]);
      for (int j = 1; j <= amrnb::kM; j++) s = L_msu(s, a[j], yy[-j]);
      s = L_shl(s, 3);
    }
    *yy++ = round_h(s);
  }
  for (int i = 0; i < lg; i++) y[i] = tmp[i + amrnb::kM];
}
}  // namespace

void QZ_BRV_AMREFR_amr_Syn_filt(const Word16 a[], const Word16 x[], Word16 y[],
                                const Word16 mem[]) {
  SynFilt(a, x, y, amrnb::kSubfr, mem, nullptr);
}

Word16 QZ_BRV_AMREFR_amr_Syn_filt_ov(const Word16 a[], const Word16 x[], Word16 y[],
                                     const Word16 mem[]) {
  Word16 ov = 0;
  SynFilt(a, x, y, amrnb::kSubfr, mem, &ov);
  return ov;
}

// The same filter over any length up to 80, used by the post-filter's impulse response.
void AmrnbSynFiltN(const Word16 a[], const Word16 x[], Word16 y[], Word16 lg, const Word16 mem[]) {
  SynFilt(a, x, y, lg, mem, nullptr);
}

void QZ_BRV_AMREFR_amr_Residu(const Word16 a[], const Word16 x[], Word16 y[]) {
  if (SumsCannotSaturate(a)) {
    // The coefficients reversed, so that each output is a forward dot product.
    Word16 ar[amrnb::kMp1];
    for (int j = 0; j <= amrnb::kM; j++) ar[j] = a[amrnb::kM - j];
    for (int i = 0; i < amrnb::kSubfr; i++) {
      const int32_t p = amrnb::Dot16(ar, &x[i - amrnb::kM], amrnb::kMp1);
      y[i] = round_h(L_shl(2 * p, 3));
    }
    return;
  }
  for (int i = 0; i < amrnb::kSubfr; i++) {
    Word32 s = L_mult(x[i], a[0]);
    for (int j = 1; j <= amrnb::kM; j++) s = L_mac(s, a[j], x[i - j]);
    y[i] = round_h(L_shl(s, 3));
  }
}

void QZ_BRV_AMREFR_amr_Weight_Ai(const Word16 a[], const Word16 fac[], Word16 a_exp[]) {
  a_exp[0] = a[0];
  for (int i = 1; i <= amrnb::kM; i++) a_exp[i] = round_h(L_mult(a[i], fac[i - 1]));
}

Word32 QZ_BRV_AMREFR_amr_energy_new(const Word16 in[]) {
  Word32 s = 0;
  bool saturated = false;
  for (int i = 0; i < amrnb::kSubfr; i++) {
    Word32 p = L_mult(in[i], in[i]);
    Word32 r = L_add(s, p);
    if (r == kMax32 && static_cast<int64_t>(s) + p != kMax32) saturated = true;
    s = r;
  }
  if (!saturated && s != kMax32) return s >> 4;
  // Too loud for the plain sum: the sum of squares of the samples scaled down by 4.
  s = 0;
  for (int i = 0; i < amrnb::kSubfr; i++) {
    Word16 t = shr(in[i], 2);
    s = L_mac(s, t, t);
  }
  return s;
}

void QZ_BRV_AMREFR_amr_preemphasis(Word16* mem, Word16* signal, Word16 g, Word16 L) {
  Word16* p1 = signal + L - 1;
  Word16* p2 = p1 - 1;
  Word16 temp = *p1;
  for (int i = 0; i <= L - 2; i++) {
    *p1 = sub(*p1, mult(g, *p2--));
    p1--;
  }
  *p1 = sub(*p1, mult(g, *mem));
  *mem = temp;
}

Word16 QZ_BRV_AMREFR_amr_pseudonoise(Word32* shift_reg, Word16 no_bits) {
  Word16 noise_bits = 0;
  for (int i = 0; i < no_bits; i++) {
    Word16 Sn = static_cast<Word16>((*shift_reg & 1) ^ ((*shift_reg >> 28) & 1));
    noise_bits = static_cast<Word16>((noise_bits << 1) | (*shift_reg & 1));
    *shift_reg = static_cast<Word32>(static_cast<uint32_t>(*shift_reg) >> 1);
    if (Sn & 1) *shift_reg |= 0x40000000;
  }
  return noise_bits;
}

void QZ_BRV_AMREFR_amr_build_CN_code(Word32* seed, Word16 cod[]) {
  for (int i = 0; i < amrnb::kSubfr; i++) cod[i] = 0;
  for (Word16 k = 0; k < 10; k++) {
    Word16 i = QZ_BRV_AMREFR_amr_pseudonoise(seed, 2);
    i = add(shr(extract_l(L_mult(i, 10)), 1), k);
    Word16 j = QZ_BRV_AMREFR_amr_pseudonoise(seed, 1);
    cod[i] = j > 0 ? 4096 : -4096;
  }
}

void QZ_BRV_AMREFR_amr_build_CN_param(Word16* seed, Word16 n_param, const Word16 bitno[],
                                      Word16 parm[]) {
  *seed = extract_l(L_add(L_shr(L_mult(*seed, 31821), 1), 13849));
  const Word16* p = &QZ_BRV_AMREFR_amr_window_200_40[*seed & 0x7F];
  for (int i = 0; i < n_param; i++) {
    parm[i] = static_cast<Word16>(p[i] & ~(0xFFFF << bitno[i]));
  }
}

void QZ_BRV_AMREFR_amr_gc_pred(Word16* past_qua_en, Word16 mode, const Word16* code,
                               Word16* exp_gcode0, Word16* frac_gcode0, Word16* exp_en,
                               Word16* frac_en) {
  static const Word16 kPred[4] = {5571, 4751, 2785, 1556};
  static const Word16 kPredMR122[4] = {44, 37, 22, 12};
  const Word16* past_qua_en_MR122 = past_qua_en + 4;
  Word32 ener_code = 0;
  for (int i = 0; i < amrnb::kSubfr; i++) ener_code = L_mac(ener_code, code[i], code[i]);
  Word16 exp, frac;
  if (mode == amrnb::MR122) {
    ener_code = L_mult(round_h(ener_code), 26214);  // energy / 40
    Log2(ener_code, &exp, &frac);
    ener_code = L_Comp(sub(exp, 30), frac);
    Word32 ener = 783741;  // mean energy, Q17 of log2
    for (int i = 0; i < 4; i++) ener = L_mac(ener, past_qua_en_MR122[i], kPredMR122[i]);
    ener = L_shr(L_sub(ener, ener_code), 1);
    L_Extract(ener, exp_gcode0, frac_gcode0);
    return;
  }
  Word16 exp_code = norm_l(ener_code);
  ener_code = L_shl(ener_code, exp_code);
  Log2_norm(ener_code, exp_code, &exp, &frac);
  Word32 L_tmp = Mpy_32_16(exp, frac, -24660);
  if (mode == amrnb::MR102) {
    L_tmp = L_mac(L_tmp, 16678, 64);
  } else if (mode == amrnb::MR795) {
    *frac_en = extract_h(ener_code);
    *exp_en = sub(-11, exp_code);
    L_tmp = L_mac(L_tmp, 17062, 64);
  } else if (mode == amrnb::MR74) {
    L_tmp = L_mac(L_tmp, 32588, 32);
  } else if (mode == amrnb::MR67) {
    L_tmp = L_mac(L_tmp, 32268, 32);
  } else {
    L_tmp = L_mac(L_tmp, 16678, 64);
  }
  L_tmp = L_shl(L_tmp, 10);
  for (int i = 0; i < 4; i++) L_tmp = L_mac(L_tmp, kPred[i], past_qua_en[i]);
  Word16 gcode0 = extract_h(L_tmp);
  L_tmp = L_mult(gcode0, mode == amrnb::MR74 ? 5439 : 5443);
  L_tmp = L_shr(L_tmp, 8);
  L_Extract(L_tmp, exp_gcode0, frac_gcode0);
}

Word16 QZ_BRV_AMREFR_amr_dhf_test(const Word16* prm, const Word16* dhf, Word16 count) {
  for (int i = 0; i < count; i++) {
    if (prm[i] != dhf[i]) return 0;
  }
  return 1;
}
