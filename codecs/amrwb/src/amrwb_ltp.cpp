// Long-term prediction of one subframe (64 samples): the interpolated adaptive-codebook
// vector, the pitch gain with its clipping tests, the target update, the pitch sharpening of
// the algebraic code and the voicing factor.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kSubfr = 64;
constexpr int kInterpol2 = 16;  // half length of the excitation interpolation filter

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_Pred_lt4(int16_t* exc, int16_t T0, int16_t frac) {
  const Word16* x = exc - T0;
  frac = negate(frac);
  if (frac < 0) {
    frac = static_cast<Word16>(frac + 4);
    --x;
  }
  const Word16* taps = QZ_BRV_AMRWB_inter4_2 + (3 - frac);  // tap i at taps[4 i]
  // A lag long enough that no output is read back, with inputs small enough that no sum can
  // saturate: plain sums give the same samples.
  if (x + kSubfr + 2 * kInterpol2 - 15 <= exc) {
    if (4 * TapSum(taps, 2 * kInterpol2, 4) * MaxAbs(x - 15, kSubfr + 2 * kInterpol2) <
        kNoSaturation) {
      for (int j = 0; j <= kSubfr; ++j) {
        int32_t L = 0;
        for (int i = 0; i < 2 * kInterpol2; ++i) L += x[j - 15 + i] * taps[4 * i];
        exc[j] = static_cast<Word16>((4 * int64_t{L} + 0x8000) >> 16);
      }
      return;
    }
  }
  // Sample by sample: each output is written before the next reads the buffer, so every lag
  // gives the definition's result.
  for (int j = 0; j < kSubfr; ++j) {
    Word32 L = 0;
    for (int i = 0; i < 2 * kInterpol2; ++i) L = L_mac(L, x[j - 15 + i], taps[4 * i]);
    exc[j] = round_h(L_shl(L, 1));
  }
  // The extra sample read by the low-pass filtering of the adaptive vector: four partial sums
  // (tap i to sum i mod 4) added in order.
  Word32 s[4] = {0, 0, 0, 0};
  for (int i = 0; i < 2 * kInterpol2; ++i) {
    s[i & 3] = L_mac(s[i & 3], x[kSubfr - 15 + i], taps[4 * i]);
  }
  exc[kSubfr] = round_h(L_shl(L_add(L_add(L_add(s[0], s[1]), s[2]), s[3]), 1));
}

int16_t QZ_BRV_AMRWB_G_pitch(const int16_t* xn, const int16_t* y1, int16_t* g_coeff) {
  Word16 exp_yy, exp_xy;
  const Word16 yy = extract_h(QZ_BRV_AMRWB_Dot_product12(y1, y1, kSubfr, &exp_yy));
  const Word16 xy = extract_h(QZ_BRV_AMRWB_Dot_product12(xn, y1, kSubfr, &exp_xy));
  g_coeff[0] = yy;
  g_coeff[1] = exp_yy;
  g_coeff[2] = xy;
  g_coeff[3] = exp_xy;
  if (xy < 0) return 0;
  Word16 gain = div_s(shr(xy, 1), yy);
  gain = shl(gain, sub(exp_xy, exp_yy));  // a right shift when negative
  return gain > 19661 ? 19661 : gain;     // at most 1.2 in Q14
}

int16_t QZ_BRV_AMRWB_Gp_clip(const int16_t* gp_clip) {
  // ISFs closer than about 60 Hz and a pitch gain above 0.9.
  return (sub(gp_clip[0], 154) < 0 && sub(gp_clip[1], 14746) > 0) ? 1 : 0;
}

void QZ_BRV_AMRWB_Gp_clip_test_isf(const int16_t* isf, int16_t* gp_clip) {
  Word16 dist_min = sub(isf[1], isf[0]);
  for (int i = 2; i < 15; ++i) {
    const Word16 d = sub(isf[i], isf[i - 1]);
    if (d < dist_min) dist_min = d;
  }
  const Word16 d = extract_h(L_mac(L_mult(26214, gp_clip[0]), 6554, dist_min));
  gp_clip[0] = d > 307 ? 307 : d;
}

void QZ_BRV_AMRWB_Gp_clip_test_gain_pit(int16_t gain_pit, int16_t* gp_clip) {
  const Word16 g = extract_h(L_mac(L_mult(29491, gp_clip[1]), 3277, gain_pit));
  gp_clip[1] = g < 9830 ? 9830 : g;
}

void QZ_BRV_AMRWB_Updt_tar(const int16_t* x, int16_t* x2, const int16_t* y, int16_t gain) {
  // Element by element, so that x2 may be x.
  for (int i = 0; i < kSubfr; ++i) {
    x2[i] = extract_h(L_shl(L_msu(L_mult(x[i], 16384), y[i], gain), 1));
  }
}

void QZ_BRV_AMRWB_Pit_shrp(int16_t* x, int16_t pit_lag) {
  // In increasing order: below a lag of 64 - pit_lag a sharpened sample feeds a later one.
  for (int i = pit_lag; i < kSubfr; ++i) {
    x[i] = round_h(L_mac(L_deposit_h(x[i]), x[i - pit_lag], 27853));  // 0.85
  }
}

int16_t QZ_BRV_AMRWB_voice_factor(const int16_t* exc, int16_t Q_exc, int16_t gain_pit,
                                  const int16_t* code, int16_t gain_code) {
  // Energy of the adaptive part, gain_pit^2 <exc exc>.
  Word16 exp1;
  Word16 ener1 = extract_h(QZ_BRV_AMRWB_Dot_product12(exc, exc, kSubfr, &exp1));
  exp1 = sub(exp1, add(Q_exc, Q_exc));
  Word32 L = L_mult(gain_pit, gain_pit);
  Word16 e = norm_l(L);
  ener1 = mult(ener1, extract_h(L_shl(L, e)));
  exp1 = sub(sub(exp1, e), 10);

  // Energy of the algebraic part, gain_code^2 <code code>.
  Word16 exp2;
  Word16 ener2 = extract_h(QZ_BRV_AMRWB_Dot_product12(code, code, kSubfr, &exp2));
  e = norm_s(gain_code);
  const Word16 t = shl(gain_code, e);
  ener2 = mult(ener2, mult(t, t));
  exp2 = sub(exp2, add(e, e));

  const Word16 i = sub(exp1, exp2);
#if defined(AMRWB_OPENCORE_VOICE_FACTOR_SHIFT) && !defined(__arm__)
  // Test builds only: opencore-amrwb shifts with plain C shifts, which x86 and AArch64 take
  // modulo 32 (32-bit ARM gives 0 from 32 on, as the standard does), so an energy 32 or more
  // binary orders below the other keeps a value where the standard's goes to 0; met when a
  // long concealment has left the adaptive excitation all zero.
  if (i >= 0) {
    ener1 = static_cast<Word16>(ener1 >> 1);
    ener2 = static_cast<Word16>(ener2 >> ((i + 1) & 31));
  } else {
    ener1 = static_cast<Word16>(ener1 >> ((1 - i) & 31));
    ener2 = static_cast<Word16>(ener2 >> 1);
  }
#else
  if (i >= 0) {
    ener1 = shr(ener1, 1);
    ener2 = shr(ener2, add(i, 1));
  } else {
    ener1 = shr(ener1, sub(1, i));
    ener2 = shr(ener2, 1);
  }
#endif
  const Word16 diff = sub(ener1, ener2);
  ener1 = add(add(ener1, ener2), 1);
  return diff >= 0 ? div_s(diff, ener1) : negate(div_s(negate(diff), ener1));
}

}  // extern "C"
