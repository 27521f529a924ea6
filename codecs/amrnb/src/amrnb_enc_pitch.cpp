// The encoder's pitch analysis: weighted speech, the open-loop search over three lag sections,
// the closed-loop fractional search with its lag coding, the adaptive codebook gain and its
// quantiser, and the tone stabiliser's pitch-gain limit, as TS 26.073 computes them.
#include <algorithm>
#include <cstring>

#include "amrnb_dot.h"
#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::kM;
using amrnb::kMp1;
using amrnb::kPitMax;
using amrnb::kSubfr;

namespace {

constexpr Word16 kPitMin = 20;
constexpr Word16 kPitMinMR122 = 18;
constexpr Word16 kThreshold = 27853;  // 0.85: a shorter lag wins at 85 % of the longer's peak
constexpr int kInterSrch = 4;         // half length of the correlation interpolation filter
constexpr Word16 kUpSampMax = 6;

// Per-mode closed-loop search settings.
struct PitchSearchParams {
  Word16 max_frac_lag;  // above this lag the first subframe searches integer lags only
  Word16 flag3;         // 1: 1/3 resolution, 0: 1/6
  Word16 first_frac;
  Word16 last_frac;
  Word16 delta_int_low;
  Word16 delta_int_range;
  Word16 delta_frc_low;
  Word16 delta_frc_range;
  Word16 pit_min;
};
const PitchSearchParams kPitchParams[8] = {
    {84, 1, -2, 2, 5, 10, 5, 9, kPitMin}, {84, 1, -2, 2, 5, 10, 5, 9, kPitMin},
    {84, 1, -2, 2, 3, 6, 5, 9, kPitMin},  {84, 1, -2, 2, 3, 6, 5, 9, kPitMin},
    {84, 1, -2, 2, 3, 6, 5, 9, kPitMin},  {84, 1, -2, 2, 3, 6, 10, 19, kPitMin},
    {84, 1, -2, 2, 3, 6, 5, 9, kPitMin},  {94, 0, -3, 3, 3, 6, 5, 9, kPitMinMR122},
};

// The largest correlation of a lag section (the smallest lag among equal maxima, the section
// is scanned downwards with >=) and its normalised value; also the raw maximum and the energy
// at its lag, which the voice activity detector reads.
Word16 QZ_BRV_AMREFR_amr_Lag_max(const Word32 corr[], const Word16 scal_sig[], Word16 scal_fac,
                                 Word16 scal_flag, Word16 L_frame, Word16 lag_max, Word16 lag_min,
                                 Word16* cor_max, Word32* rmax, Word32* r0) {
  Word32 max = kMin32;
  Word16 p_max = lag_max;
  for (Word16 i = lag_max; i >= lag_min; i--) {
    if (corr[-i] >= max) {
      max = corr[-i];
      p_max = i;
    }
  }
  Word32 t0 = 0;
  const Word16* p = &scal_sig[-p_max];
  for (int i = 0; i < L_frame; i++) t0 = L_mac(t0, p[i], p[i]);
  *rmax = max;
  *r0 = t0;
  t0 = Inv_sqrt(t0);
  if (scal_flag) t0 = L_shl(t0, 1);
  t0 = Mpy_31(max, t0);
  if (scal_flag) {
    t0 = L_shr(t0, scal_fac);
    *cor_max = extract_h(L_shl(t0, 15));
  } else {
    *cor_max = extract_l(t0);
  }
  return p_max;
}

Word16 Interpol(const Word16* x, Word16 frac, Word16 flag3) {
  if (flag3 != 0) frac = shl(frac, 1);
  if (frac < 0) {
    frac = add(frac, kUpSampMax);
    x--;
  }
  const Word16* x1 = x;
  const Word16* x2 = x + 1;
  const Word16* c1 = &QZ_BRV_AMREFR_amr_inter_36[frac];
  const Word16* c2 = &QZ_BRV_AMREFR_amr_inter_36[sub(kUpSampMax, frac)];
  Word32 s = 0;
  for (int i = 0, k = 0; i < kInterSrch; i++, k += kUpSampMax) {
    s = L_mac(s, x1[-i], c1[k]);
    s = L_mac(s, x2[i], c2[k]);
  }
  return round_h(s);
}

// Normalised correlation of the target with the filtered past excitation of every lag from
// t_min to t_max (corr_norm[0] for t_min); the filtered excitation of each lag is updated from
// the previous one.
namespace {

// The filtered excitation of the next lag from the previous one: next[j] =
// add(sat16((e * h[j]) >> down), prev[j - 1]) for j = 1 .. 39 (next[0] is the caller's). With
// SSE2 eight at a time: the products from their halves, shifted as 32-bit words, held to 16 bits
// by the saturating pack and added with saturation.
void NextFilteredLag(Word16 e, const Word16 h[], int down, const Word16 prev[], Word16 next[]) {
  int j = 1;
#if defined(__SSE2__)
  const __m128i ev = _mm_set1_epi16(e);
  const __m128i count = _mm_cvtsi32_si128(down);
  for (; j + 8 <= kSubfr; j += 8) {
    const __m128i hv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + j));
    const __m128i lo = _mm_mullo_epi16(ev, hv), hi = _mm_mulhi_epi16(ev, hv);
    const __m128i p0 = _mm_sra_epi32(_mm_unpacklo_epi16(lo, hi), count);
    const __m128i p1 = _mm_sra_epi32(_mm_unpackhi_epi16(lo, hi), count);
    const __m128i t = _mm_packs_epi32(p0, p1);
    const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + j), _mm_adds_epi16(t, pv));
  }
#endif
  for (; j < kSubfr; j++) {
    const int32_t t = std::clamp<int32_t>((e * h[j]) >> down, kMin16, kMax16);
    next[j] = static_cast<Word16>(std::clamp<int32_t>(t + prev[j - 1], kMin16, kMax16));
  }
}

}  // namespace

void QZ_BRV_AMREFR_amr_Norm_Corr(const Word16 exc[], const Word16 xn[], const Word16 h[],
                                 Word16 t_min, Word16 t_max, Word16 corr_norm[]) {
  Word16 excf[kSubfr], scaled_excf[kSubfr];
  int k = -t_min;
  QZ_BRV_AMREFR_amr_Convolve(&exc[k], h, excf, kSubfr);
  Word32 s = 0;
  for (int j = 0; j < kSubfr; j++) {
    scaled_excf[j] = shr(excf[j], 2);
    s = L_mac(s, excf[j], excf[j]);
  }
  Word16* s_excf;
  Word16 h_fac, scaling;
  if (s <= 67108864L) {
    s_excf = excf;
    h_fac = 15 - 12;
    scaling = 0;
  } else {
    s_excf = scaled_excf;
    h_fac = 15 - 12 - 2;
    scaling = 2;
  }
  // The saturating sums in wide arithmetic: an energy (terms >= 0) saturates exactly when its
  // total does, and every partial correlation 2*sum(x*e) is bounded by (E_x + E_e) / 2.
  int64_t xnEnergy = 0;
  for (int j = 0; j < kSubfr; j++) xnEnergy += 2 * static_cast<int64_t>(xn[j]) * xn[j];
  // extract_h(L_shl(L_mult(e, h), h_fac)) is the product shifted down by 15 - h_fac, held to
  // 16 bits (the saturations of L_mult and L_shl fall on the same side).
  const int down = 15 - h_fac;
  for (Word16 i = t_min; i <= t_max; i++) {
    const int64_t energy = 2 * amrnb::Energy16(s_excf, kSubfr);
    s = Inv_sqrt(energy > kMax32 ? kMax32 : static_cast<Word32>(energy));
    Word16 norm_h, norm_l;
    L_Extract(s, &norm_h, &norm_l);
    if ((xnEnergy + energy) / 2 <= kMax32) {
      s = 2 * amrnb::Dot16(xn, s_excf, kSubfr);
    } else {
      s = 0;
      for (int j = 0; j < kSubfr; j++) s = L_mac(s, xn[j], s_excf[j]);
    }
    Word16 corr_h, corr_l;
    L_Extract(s, &corr_h, &corr_l);
    s = Mpy_32(corr_h, corr_l, norm_h, norm_l);
    corr_norm[i - t_min] = extract_h(L_shl(s, 16));
    if (i != t_max) {
      k--;
      Word16 next[kSubfr];
      NextFilteredLag(exc[k], h, down, s_excf, next);
      next[0] = shr(exc[k], scaling);
      std::memcpy(s_excf, next, sizeof(next));
    }
  }
}

// corr[0] belongs to lag t_min.
void QZ_BRV_AMREFR_amr_searchFrac(Word16* lag, Word16* frac, Word16 last_frac, const Word16 corr[],
                                  Word16 t_min, Word16 flag3) {
  Word16 max = Interpol(&corr[*lag - t_min], *frac, flag3);
  for (Word16 i = add(*frac, 1); i <= last_frac; i++) {
    const Word16 corr_int = Interpol(&corr[*lag - t_min], i, flag3);
    if (corr_int > max) {
      max = corr_int;
      *frac = i;
    }
  }
  if (flag3 == 0) {
    if (*frac == -3) {
      *frac = 3;
      *lag = sub(*lag, 1);
    }
  } else {
    if (*frac == -2) {
      *frac = 1;
      *lag = sub(*lag, 1);
    }
    if (*frac == 2) {
      *frac = -1;
      *lag = add(*lag, 1);
    }
  }
}

// Correlations of the scaled signal with its past at every lag from lag_min to lag_max
// (corr[-lag]), as saturating L_mac sums. Every partial sum 2*sum(a*b) is bounded by the
// doubled energy of the lag window (Cauchy-Schwarz), so below 2^31 plain sums are exact.
void QZ_BRV_AMREFR_amr_comp_corr(const Word16 scal_sig[], Word16 L_frame, Word16 lag_max,
                                 Word16 lag_min, Word32 corr[]) {
  int64_t energy = 0;
  for (int j = -lag_max; j < L_frame; j++)
    energy += 2 * static_cast<int64_t>(scal_sig[j]) * scal_sig[j];
  const bool exact = energy <= kMax32;
  for (Word16 i = lag_max; i >= lag_min; i--) {
    const Word16* past = scal_sig - i;
    if (exact) {
      int32_t s = 0;
      for (int j = 0; j < L_frame; j++) s += scal_sig[j] * past[j];
      corr[-i] = 2 * s;
    } else {
      Word32 s = 0;
      for (int j = 0; j < L_frame; j++) s = L_mac(s, scal_sig[j], past[j]);
      corr[-i] = s;
    }
  }
}

// The weighted speech from -pit_max to L_frame scaled for the correlations: down by 8 when
// its energy saturates, up by 8 when it is below 2^20. Returns the scaling exponent.
Word16 ScaleSignal(const Word16 signal[], Word16 pit_max, Word16 L_frame, Word16 scal_sig[]) {
  Word32 t0 = 0;
  for (int i = -pit_max; i < L_frame; i++) t0 = L_mac(t0, signal[i], signal[i]);
  const Word16 scal_fac = t0 == kMax32 ? 3 : (t0 < 1048576L ? -3 : 0);
  for (int i = -pit_max; i < L_frame; i++) scal_sig[i] = shr(signal[i], scal_fac);
  return scal_fac;
}

// L_mac that raises *ov when the sum saturates.
inline Word32 MacOv(Word32 acc, Word16 a, Word16 b, Word16* ov) {
  return L_add_overflow(acc, L_mult(a, b), ov);
}

void QZ_BRV_AMREFR_amr_getRange(Word16 T0, Word16 delta_low, Word16 delta_range, Word16 pitmin,
                                Word16 pitmax, Word16* t0_min, Word16* t0_max) {
  *t0_min = sub(T0, delta_low);
  if (*t0_min < pitmin) *t0_min = pitmin;
  *t0_max = add(*t0_min, delta_range);
  if (*t0_max > pitmax) {
    *t0_max = pitmax;
    *t0_min = sub(*t0_max, delta_range);
  }
}

}  // namespace

void QZ_BRV_AMREFR_amr_Convolve(const Word16 x[], const Word16 h[], Word16 y[], Word16 L) {
  // Every partial sum 2 * sum(x * h) is bounded by sum(x^2) + sum(h^2): when that fits, no
  // L_mac can saturate and plain sums give the same result.
  int64_t bound = 0;
  for (int i = 0; i < L; i++) bound += x[i] * x[i] + h[i] * h[i];
  if (bound <= kMax32 && L <= amrnb::kFrame) {
    // h reversed, so that each output is a forward dot product.
    Word16 hr[amrnb::kFrame];
    for (int i = 0; i < L; i++) hr[i] = h[L - 1 - i];
    for (int n = 0; n < L; n++) {
      const Word16* hn = &hr[L - 1 - n];
      const int32_t s = amrnb::Dot16(x, hn, n + 1);
      y[n] = extract_h(L_shl(2 * s, 3));
    }
    return;
  }
  for (int n = 0; n < L; n++) {
    Word32 s = 0;
    for (int i = 0; i <= n; i++) s = L_mac(s, x[i], h[n - i]);
    s = L_shl(s, 3);
    y[n] = extract_h(s);
  }
}

void QZ_BRV_AMREFR_amr_pre_big(Word16 mode, const Word16 gamma1[], const Word16 gamma1_12k2[],
                               const Word16 gamma2[], const Word16 A_t[], Word16 frameOffset,
                               const Word16 speech[], Word16 mem_w[], Word16 wsp[]) {
  const Word16* g1 = mode <= amrnb::MR795 ? gamma1 : gamma1_12k2;
  int aOffset = frameOffset > 0 ? 2 * kMp1 : 0;
  for (int i = 0; i < 2; i++) {
    Word16 Ap1[kMp1], Ap2[kMp1];
    QZ_BRV_AMREFR_amr_Weight_Ai(&A_t[aOffset], g1, Ap1);
    QZ_BRV_AMREFR_amr_Weight_Ai(&A_t[aOffset], gamma2, Ap2);
    QZ_BRV_AMREFR_amr_Residu(Ap1, &speech[frameOffset], &wsp[frameOffset]);
    QZ_BRV_AMREFR_amr_Syn_filt(Ap2, &wsp[frameOffset], &wsp[frameOffset], mem_w);
    std::memcpy(mem_w, &wsp[frameOffset + kSubfr - kM], kM * sizeof(Word16));
    aOffset += kMp1;
    frameOffset = static_cast<Word16>(frameOffset + kSubfr);
  }
}

Word16 QZ_BRV_AMREFR_amr_Pitch_ol(amrnb::EncoderState* st, Word16 modeEfr, const Word16 signal[],
                                  Word16 pit_min, Word16 pit_max, Word16 L_frame, Word16 idx,
                                  Word16 dtx) {
  const Word16 mode = static_cast<Word16>(modeEfr & 15);
  // The EFR detector of VAD type 1 has its own periodicity test and takes nothing from here.
  if ((modeEfr & 16) != 0 && (st->vad[0] & 0xFF) == 1) dtx = 0;
  if (dtx) amrnb::OlVadToneUpdate(st, mode == amrnb::MR475 || mode == amrnb::MR515);
  Word16 scaled_signal[amrnb::kFrame + kPitMax];
  Word32 corr_v[kPitMax + 1];
  Word32* corr = &corr_v[pit_max];
  Word16* scal_sig = &scaled_signal[pit_max];

  const Word16 scal_fac = ScaleSignal(signal, pit_max, L_frame, scal_sig);
  QZ_BRV_AMREFR_amr_comp_corr(scal_sig, L_frame, pit_max, pit_min, corr);
  const Word16 scal_flag = mode == amrnb::MR122 ? 1 : 0;
  Word16 max1, max2, max3;
  Word32 rmax[3], r0[3];
  Word16 j = shl(pit_min, 2);
  Word16 p_max1 = QZ_BRV_AMREFR_amr_Lag_max(corr, scal_sig, scal_fac, scal_flag, L_frame, pit_max,
                                            j, &max1, &rmax[0], &r0[0]);
  Word16 i = sub(j, 1);
  j = shl(pit_min, 1);
  const Word16 p_max2 = QZ_BRV_AMREFR_amr_Lag_max(corr, scal_sig, scal_fac, scal_flag, L_frame, i,
                                                  j, &max2, &rmax[1], &r0[1]);
  i = sub(j, 1);
  const Word16 p_max3 = QZ_BRV_AMREFR_amr_Lag_max(corr, scal_sig, scal_fac, scal_flag, L_frame, i,
                                                  pit_min, &max3, &rmax[2], &r0[2]);
  if (dtx) {
    for (int k = 0; k < 3; k++) amrnb::OlVadTone(st, rmax[k], r0[k]);
    if (idx == 1) {
      amrnb::OlVadComplex(st, QZ_BRV_AMREFR_amr_hp_max(corr, scal_sig, L_frame, pit_max, pit_min));
    }
  }
  if (mult(max1, kThreshold) < max2) {
    max1 = max2;
    p_max1 = p_max2;
  }
  if (mult(max1, kThreshold) < max3) p_max1 = p_max3;
  return p_max1;
}

Word16 QZ_BRV_AMREFR_amr_Lag_max_ol_wgh(amrnb::EncoderState* st, const Word32 corr[],
                                        const Word16 scal_sig[], Word16 L_frame, Word16 pit_max,
                                        Word16 pit_min, Word16 old_T0_med, Word16 wght_flg,
                                        Word16* gain_flg, Word16 dtx) {
  // Largest weighted correlation: a lag weighting, and with the weighting flag a weighting
  // around the median lag.
  const Word16* ww = &QZ_BRV_AMREFR_amr_corrweight[250];
  const Word16* we = &QZ_BRV_AMREFR_amr_corrweight[123 + pit_max - old_T0_med];
  Word32 max = kMin32;
  Word16 p_max = pit_max;
  Word32 t0;
  for (Word16 i = pit_max; i >= pit_min; i--, ww--, we--) {
    Word16 t0_h, t0_l;
    L_Extract(corr[-i], &t0_h, &t0_l);
    t0 = Mpy_32_16(t0_h, t0_l, *ww);
    if (wght_flg > 0) {
      L_Extract(t0, &t0_h, &t0_l);
      t0 = Mpy_32_16(t0_h, t0_l, *we);
    }
    if (t0 >= max) {
      max = t0;
      p_max = i;
    }
  }
  // Open-loop gain flag: correlation minus 0.4 times the energy at the lag.
  t0 = 0;
  Word32 t1 = 0;
  for (int j = 0; j < L_frame; j++) {
    t0 = L_mac(t0, scal_sig[j], scal_sig[j - p_max]);
    t1 = L_mac(t1, scal_sig[j - p_max], scal_sig[j - p_max]);
  }
  if (dtx) {
    amrnb::OlVadToneUpdate(st, 0);
    amrnb::OlVadTone(st, t0, t1);
  }
  t1 = L_msu(t0, round_h(t1), 13107);
  *gain_flg = round_h(t1);
  return p_max;
}

Word16 QZ_BRV_AMREFR_amr_pitch_ol_wgh(amrnb::EncoderState* st, const Word16 signal[],
                                      Word16 pit_min, Word16 pit_max, Word16 L_frame, Word16 idx,
                                      Word16 dtx) {
  Word16 scaled_signal[amrnb::kFrame + kPitMax];
  Word32 corr_v[kPitMax + 1];
  Word32* corr = &corr_v[pit_max];
  Word16* scal_sig = &scaled_signal[pit_max];
  ScaleSignal(signal, pit_max, L_frame, scal_sig);
  QZ_BRV_AMREFR_amr_comp_corr(scal_sig, L_frame, pit_max, pit_min, corr);
  const Word16 p_max =
      QZ_BRV_AMREFR_amr_Lag_max_ol_wgh(st, corr, scal_sig, L_frame, pit_max, pit_min,
                                       st->old_T0_med, st->wght_flg, &st->ol_gain_flg[idx], dtx);
  if (st->ol_gain_flg[idx] > 0) {
    for (int i = 4; i > 0; i--) st->old_lags[i] = st->old_lags[i - 1];
    st->old_lags[0] = p_max;
    st->old_T0_med = QZ_BRV_AMREFR_amr_gmed_n(st->old_lags, 5);
    st->ada_w = 32767;
  } else {
    st->old_T0_med = p_max;
    st->ada_w = mult(st->ada_w, 29491);
  }
  st->wght_flg = st->ada_w < 9830 ? 0 : 1;
  if (dtx && idx == 1) {
    amrnb::OlVadComplex(st, QZ_BRV_AMREFR_amr_hp_max(corr, scal_sig, L_frame, pit_max, pit_min));
  }
  return p_max;
}

Word16 QZ_BRV_AMREFR_amr_ol_ltp(amrnb::EncoderState* st, Word16 modeEfr, const Word16 wsp[],
                                Word16 idx, Word16 dtx) {
  const Word16 mode = static_cast<Word16>(modeEfr & 15);
  if (mode == amrnb::MR102) {
    return QZ_BRV_AMREFR_amr_pitch_ol_wgh(st, wsp, kPitMin, kPitMax, amrnb::kFrame / 2, idx, dtx);
  }
  st->ol_gain_flg[0] = st->ol_gain_flg[1] = 0;
  // MR475 and MR515 search once over the whole frame.
  if (mode == amrnb::MR475 || mode == amrnb::MR515) {
    return QZ_BRV_AMREFR_amr_Pitch_ol(st, mode, wsp, kPitMin, kPitMax, amrnb::kFrame, idx, dtx);
  }
  return QZ_BRV_AMREFR_amr_Pitch_ol(st, modeEfr, wsp, mode == amrnb::MR122 ? kPitMinMR122 : kPitMin,
                                    kPitMax, amrnb::kFrame / 2, idx, dtx);
}

Word16 QZ_BRV_AMREFR_amr_Interpol_3or6(const Word16* x, Word16 frac, Word16 flag3) {
  return Interpol(x, frac, flag3);
}

Word16 QZ_BRV_AMREFR_amr_Enc_lag6(Word16 T0, Word16 T0_frac, Word16 T0_min, Word16 delta_flag) {
  if (delta_flag == 0) {
    if (T0 <= 94) return add(sub(i_mult(T0, 6), 105), T0_frac);
    return add(T0, 368);
  }
  return add(add(i_mult(sub(T0, T0_min), 6), 3), T0_frac);
}

Word16 QZ_BRV_AMREFR_amr_Enc_lag3(Word16 T0, Word16 T0_frac, Word16 T0_prev, Word16 T0_min,
                                  Word16 T0_max, Word16 delta_flag, Word16 flag4) {
  if (delta_flag == 0) {
    // First and third subframes: 1/3 resolution up to 85, integers above.
    if (T0 <= 85) return add(sub(i_mult(T0, 3), 58), T0_frac);
    return add(T0, 112);
  }
  if (flag4 == 0) return add(add(i_mult(sub(T0, T0_min), 3), 2), T0_frac);
  // Four-bit coding around the previous lag.
  Word16 tmp_lag = T0_prev;
  if (sub(sub(tmp_lag, T0_min), 5) > 0) tmp_lag = add(T0_min, 5);
  if (sub(sub(T0_max, tmp_lag), 4) > 0) tmp_lag = sub(T0_max, 4);
  const Word16 uplag = add(i_mult(T0, 3), T0_frac);
  const Word16 tmp_ind = i_mult(sub(tmp_lag, 2), 3);
  if (tmp_ind >= uplag) return add(sub(T0, tmp_lag), 5);
  if (i_mult(add(tmp_lag, 1), 3) > uplag) return add(sub(uplag, tmp_ind), 3);
  return add(sub(T0, tmp_lag), 11);
}

Word16 QZ_BRV_AMREFR_amr_Pitch_fr(Word16* T0_prev_subframe, Word16 mode, const Word16 T_op[],
                                  const Word16 exc[], const Word16 xn[], const Word16 h[],
                                  Word16 i_subfr, Word16* pit_frac, Word16* resu3,
                                  Word16* ana_index) {
  const PitchSearchParams& p = kPitchParams[mode];
  Word16 frac = p.first_frac;
  Word16 last_frac = p.last_frac;
  Word16 t0_min, t0_max;
  Word16 delta_search = 1;
  if (i_subfr == 0 || i_subfr == amrnb::kFrame / 2) {
    if ((mode != amrnb::MR475 && mode != amrnb::MR515) || i_subfr != amrnb::kFrame / 2) {
      delta_search = 0;
      QZ_BRV_AMREFR_amr_getRange(T_op[i_subfr == 0 ? 0 : 1], p.delta_int_low, p.delta_int_range,
                                 p.pit_min, kPitMax, &t0_min, &t0_max);
    } else {
      QZ_BRV_AMREFR_amr_getRange(*T0_prev_subframe, p.delta_frc_low, p.delta_frc_range, p.pit_min,
                                 kPitMax, &t0_min, &t0_max);
    }
  } else {
    QZ_BRV_AMREFR_amr_getRange(*T0_prev_subframe, p.delta_frc_low, p.delta_frc_range, p.pit_min,
                               kPitMax, &t0_min, &t0_max);
  }
  const Word16 t_min = sub(t0_min, kInterSrch);
  const Word16 t_max = add(t0_max, kInterSrch);
  Word16 corr[40];
  QZ_BRV_AMREFR_amr_Norm_Corr(exc, xn, h, t_min, t_max, corr);

  // Integer lag: the largest lag among equal maxima.
  Word16 max = corr[t0_min - t_min];
  Word16 lag = t0_min;
  for (Word16 i = add(t0_min, 1); i <= t0_max; i++) {
    if (corr[i - t_min] >= max) {
      max = corr[i - t_min];
      lag = i;
    }
  }
  if (delta_search == 0 && lag > p.max_frac_lag) {
    frac = 0;
  } else if (delta_search != 0 && mode <= amrnb::MR67) {
    // Low modes code only the lags near the previous one with a fraction.
    Word16 tmp_lag = *T0_prev_subframe;
    if (sub(tmp_lag, t0_min) > 5) tmp_lag = add(t0_min, 5);
    if (sub(t0_max, tmp_lag) > 4) tmp_lag = sub(t0_max, 4);
    if (lag == tmp_lag || lag == sub(tmp_lag, 1)) {
      QZ_BRV_AMREFR_amr_searchFrac(&lag, &frac, last_frac, corr, t_min, p.flag3);
    } else if (lag == sub(tmp_lag, 2)) {
      frac = 0;
      QZ_BRV_AMREFR_amr_searchFrac(&lag, &frac, last_frac, corr, t_min, p.flag3);
    } else if (lag == add(tmp_lag, 1)) {
      last_frac = 0;
      QZ_BRV_AMREFR_amr_searchFrac(&lag, &frac, last_frac, corr, t_min, p.flag3);
    } else {
      frac = 0;
    }
  } else {
    QZ_BRV_AMREFR_amr_searchFrac(&lag, &frac, last_frac, corr, t_min, p.flag3);
  }
  if (p.flag3 != 0) {
    const Word16 flag4 = mode <= amrnb::MR67 ? 1 : 0;
    *ana_index = QZ_BRV_AMREFR_amr_Enc_lag3(lag, frac, *T0_prev_subframe, t0_min, t0_max,
                                            delta_search, flag4);
  } else {
    *ana_index = QZ_BRV_AMREFR_amr_Enc_lag6(lag, frac, t0_min, delta_search);
  }
  *T0_prev_subframe = lag;
  *resu3 = p.flag3;
  *pit_frac = frac;
  return lag;
}

Word16 QZ_BRV_AMREFR_amr_G_pitch(Word16 mode, const Word16 xn[], const Word16 y1[],
                                 Word16 g_coeff[]) {
  Word16 scaled_y1[kSubfr];
  for (int i = 0; i < kSubfr; i++) scaled_y1[i] = shr(y1[i], 2);

  // <y1, y1>, with y1 / 4 when the sum saturates (two factors of 1/4).
  Word16 ov = 0;
  Word32 s = 1;
  for (int i = 0; i < kSubfr; i++) s = MacOv(s, y1[i], y1[i], &ov);
  Word16 exp_yy, yy;
  if (ov == 0) {
    exp_yy = norm_l(s);
    yy = round_h(L_shl(s, exp_yy));
  } else {
    s = 1;
    for (int i = 0; i < kSubfr; i++) s = L_mac(s, scaled_y1[i], scaled_y1[i]);
    exp_yy = norm_l(s);
    yy = round_h(L_shl(s, exp_yy));
    exp_yy = sub(exp_yy, 4);
  }
  // <xn, y1>, likewise.
  ov = 0;
  s = 1;
  for (int i = 0; i < kSubfr; i++) s = MacOv(s, xn[i], y1[i], &ov);
  Word16 exp_xy, xy;
  if (ov == 0) {
    exp_xy = norm_l(s);
    xy = round_h(L_shl(s, exp_xy));
  } else {
    s = 1;
    for (int i = 0; i < kSubfr; i++) s = L_mac(s, xn[i], scaled_y1[i]);
    exp_xy = norm_l(s);
    xy = round_h(L_shl(s, exp_xy));
    exp_xy = sub(exp_xy, 2);  // one factor of y1 / 4
  }
  g_coeff[0] = yy;
  g_coeff[1] = sub(15, exp_yy);
  g_coeff[2] = xy;
  g_coeff[3] = sub(15, exp_xy);
  if (xy < 4) return 0;
  xy = shr(xy, 1);
  Word16 gain = div_s(xy, yy);
  gain = shr(gain, sub(exp_xy, exp_yy));
  if (gain > 19661) gain = 19661;
  if (mode == amrnb::MR122) gain = static_cast<Word16>(gain & 0xFFFC);
  return gain;
}

Word16 QZ_BRV_AMREFR_amr_q_gain_pitch(Word16 mode, Word16 gp_limit, Word16* gain) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_pitch;
  Word16 err_min = abs_s(sub(*gain, table[0]));
  Word16 index = 0;
  for (Word16 i = 1; i < 16; i++) {
    if (table[i] <= gp_limit) {
      const Word16 err = abs_s(sub(*gain, table[i]));
      if (err < err_min) {
        err_min = err;
        index = i;
      }
    }
  }
  *gain = mode == amrnb::MR122 ? static_cast<Word16>(table[index] & 0xFFFC) : table[index];
  return index;
}

Word16 QZ_BRV_AMREFR_amr_check_gp_clipping(const amrnb::EncoderState* st, Word16 g_pitch) {
  Word16 sum = shr(g_pitch, 3);
  for (int i = 0; i < 7; i++) sum = add(sum, st->gp[i]);
  return sum > amrnb::kGpClip ? 1 : 0;
}

void QZ_BRV_AMREFR_amr_update_gp_clipping(amrnb::EncoderState* st, Word16 g_pitch) {
  for (int i = 0; i < 6; i++) st->gp[i] = st->gp[i + 1];
  st->gp[6] = shr(g_pitch, 3);
}

Word16 QZ_BRV_AMREFR_amr_cl_ltp(amrnb::EncoderState* st, Word16 mode, Word16 frameOffset,
                                const Word16 T_op[], const Word16* h1, Word16* exc, Word16 res2[],
                                const Word16 xn[], Word16 lsp_flag, Word16 xn2[], Word16 y1[],
                                Word16* T0, Word16* T0_frac, Word16* gain_pit, Word16 g_coeff[],
                                Word16* prm, Word16* gp_limit) {
  Word16 resu3, index;
  Word16 n = 0;
  *T0 = QZ_BRV_AMREFR_amr_Pitch_fr(&st->T0_prev_subframe, mode, T_op, exc, xn, h1, frameOffset,
                                   T0_frac, &resu3, &index);
  prm[n++] = index;
  QZ_BRV_AMREFR_amr_Pred_lt_3or6(exc, *T0, *T0_frac, kSubfr, resu3);
  QZ_BRV_AMREFR_amr_Convolve(exc, h1, y1, kSubfr);
  *gain_pit = QZ_BRV_AMREFR_amr_G_pitch(mode, xn, y1, g_coeff);

  Word16 gpc_flag = 0;
  *gp_limit = kMax16;
  if (lsp_flag != 0 && *gain_pit > amrnb::kGpClip) {
    gpc_flag = QZ_BRV_AMREFR_amr_check_gp_clipping(st, *gain_pit);
  }
  if (mode == amrnb::MR475 || mode == amrnb::MR515) {
    if (*gain_pit > 13926) *gain_pit = 13926;  // 0.85 in Q14
    if (gpc_flag != 0) *gp_limit = amrnb::kGpClip;
  } else {
    if (gpc_flag != 0) {
      *gp_limit = amrnb::kGpClip;
      *gain_pit = amrnb::kGpClip;
    }
    if (mode == amrnb::MR122) prm[n++] = QZ_BRV_AMREFR_amr_q_gain_pitch(mode, *gp_limit, gain_pit);
  }
  // Targets without the adaptive contribution.
  for (int i = 0; i < kSubfr; i++) {
    Word32 L_temp = L_mult(y1[i], *gain_pit);
    L_temp = L_shl(L_temp, 1);
    xn2[i] = sub(xn[i], extract_h(L_temp));
    L_temp = L_mult(exc[i], *gain_pit);
    L_temp = L_shl(L_temp, 1);
    res2[i] = sub(res2[i], extract_h(L_temp));
  }
  return n;
}
