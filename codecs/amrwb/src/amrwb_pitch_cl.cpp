// Closed-loop pitch search of one subframe (64 samples at 12.8 kHz): the normalised
// correlation of the target with the filtered past excitation over a range of lags, the best
// integer lag and its refinement to a half or quarter sample.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr int kSubfr = 64;
constexpr int kInterpol1 = 4;  // half length of the correlation interpolation filter
constexpr int kMaxLags = 256;

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_Convolve(const int16_t* x, const int16_t* h, int16_t* y) {
  // Plain sums where no partial sum can saturate: then they equal the saturating ones. Every
  // partial sum of x[i] h[n - i] is at most sqrt(energy of x x energy of h) in magnitude.
  int64_t ex = 0, eh = 0;
  for (int i = 0; i < kSubfr; ++i) {
    ex += x[i] * x[i];
    eh += h[i] * h[i];
  }
  if (2 * std::sqrt(static_cast<double>(ex) * static_cast<double>(eh)) <
      0.999 * static_cast<double>(kNoSaturation)) {
    int32_t acc[kSubfr] = {};
    for (int i = 0; i < kSubfr; ++i) {
      const int32_t xi = x[i];
      for (int n = i; n < kSubfr; ++n) acc[n] += xi * h[n - i];
    }
    for (int n = 0; n < kSubfr; ++n) y[n] = round_h(2 * acc[n]);
    return;
  }
  for (int n = 0; n < kSubfr; ++n) {
    Word32 s = 0;
    for (int i = 0; i <= n; ++i) s = L_mac(s, x[i], h[n - i]);
    y[n] = round_h(s);
  }
}

void QZ_BRV_AMRWB_Norm_Corr(const int16_t* exc, const int16_t* xn, const int16_t* h, int16_t t_min,
                            int16_t t_max, int16_t* corr_norm) {
  Word16 excf[kSubfr];
  QZ_BRV_AMRWB_Convolve(exc - t_min, h, excf);

  // Scale of the target energy. Sums are kept as four partial sums (sample i to sum
  // (i / 4) mod 4).
  Word32 s[4] = {0, 0, 0, 0};
  for (int i = 0; i < kSubfr; ++i) s[(i >> 2) & 3] = L_mac(s[(i >> 2) & 3], xn[i], xn[i]);
  const Word32 energy_xn = L_add(L_add(L_add(s[0], s[2]), 1), L_add(s[1], s[3]));
  const Word16 e = add(sub(30, norm_l(energy_xn)), 2);
  const Word16 scale = negate(shr(e, 1));

  const int64_t max_xn = MaxAbs(xn, kSubfr);
  for (int t = t_min; t <= t_max; ++t) {
    Word32 c[4] = {0, 0, 0, 0}, en[4] = {0, 0, 0, 0};
    const int64_t max_excf = MaxAbs(excf, kSubfr);
    if (32 * max_excf * std::max(max_xn, max_excf) < kNoSaturation) {
      // No partial sum (16 doubled products) can saturate: plain sums, one lane per sample
      // position modulo 16, the four lanes of each partial sum added at the end.
      int32_t cl[16] = {}, el[16] = {};
      for (int k = 0; k < kSubfr; k += 16) {
        for (int j = 0; j < 16; ++j) {
          cl[j] += xn[k + j] * excf[k + j];
          el[j] += excf[k + j] * excf[k + j];
        }
      }
      for (int g = 0; g < 4; ++g) {
        c[g] = 2 * (cl[4 * g] + cl[4 * g + 1] + cl[4 * g + 2] + cl[4 * g + 3]);
        en[g] = 2 * (el[4 * g] + el[4 * g + 1] + el[4 * g + 2] + el[4 * g + 3]);
      }
    } else {
      for (int i = 0; i < kSubfr; ++i) {
        c[(i >> 2) & 3] = L_mac(c[(i >> 2) & 3], xn[i], excf[i]);
        en[(i >> 2) & 3] = L_mac(en[(i >> 2) & 3], excf[i], excf[i]);
      }
    }
    Word32 corr = L_add(L_add(L_add(L_add(1, c[0]), c[1]), c[2]), c[3]);
    Word32 energy = L_add(L_add(L_add(L_add(1, en[0]), en[1]), en[2]), en[3]);

    const Word16 ec = norm_l(corr);
    const Word16 corr16 = extract_h(L_shl(corr, ec));
    const Word16 exp_corr = sub(30, ec);
    const Word16 m = norm_l(energy);
    energy = L_shl(energy, m);
    Word16 exp_norm = sub(30, m);
    Isqrt_n(&energy, &exp_norm);
    const Word16 norm16 = extract_h(energy);
    corr_norm[t] = round_h(L_shl(L_mult(corr16, norm16), add(add(exp_corr, exp_norm), scale)));

    if (t != t_max) {
      // The excitation one sample further back, filtered by updating excf.
      const Word16 past = exc[-(t + 1)];
      Word16 next[kSubfr];
      next[0] = mult(past, h[0]);
      for (int i = 1; i < kSubfr; ++i) next[i] = add(mult(past, h[i]), excf[i - 1]);
      std::copy(next, next + kSubfr, excf);
    }
  }
}

int16_t QZ_BRV_AMRWB_Interpol_4(const int16_t* x, int16_t frac) {
  if (frac < 0) {
    frac = static_cast<Word16>(frac + 4);
    --x;
  }
  const int k = 3 - frac;
  Word32 L = 0;
  for (int i = 0; i < 2 * kInterpol1; ++i) {
    L = L_mac(L, x[i - (kInterpol1 - 1)], QZ_BRV_AMRWB_inter4_1[k + 4 * i]);
  }
  return round_h(L_shl(L, 1));
}

int16_t QZ_BRV_AMRWB_Pitch_fr4(const int16_t* exc, const int16_t* xn, const int16_t* h,
                               int16_t t0_min, int16_t t0_max, int16_t* pit_frac, int16_t i_subfr,
                               int16_t t0_fr2, int16_t t0_fr1) {
  const Word16 t_min = sub(t0_min, kInterpol1);
  const Word16 t_max = add(t0_max, kInterpol1);
  // corr[t] for t = t_min .. t_max (24 lags in use; at most 30..235 within the lag limits),
  // indexed by the lag itself.
  Word16 corr[kMaxLags];
  assert(t_min >= 0 && t_max < kMaxLags);
  QZ_BRV_AMRWB_Norm_Corr(exc, xn, h, t_min, t_max, corr);

  // Integer lag: a tie moves to the larger lag.
  Word16 max = corr[t0_min];
  Word16 t0 = t0_min;
  for (int i = t0_min + 1; i <= t0_max; ++i) {
    if (corr[i] >= max) max = corr[i], t0 = static_cast<Word16>(i);
  }
  if (i_subfr == 0 && t0 >= t0_fr1) {
    *pit_frac = 0;
    return t0;
  }

  // Fraction: quarter samples, or half samples above t0_fr2 (always in the modes whose
  // t0_fr2 is 34); none below the range.
  Word16 step = 1, fraction = -3;
  if ((i_subfr == 0 && t0 >= t0_fr2) || t0_fr2 == 34) step = 2, fraction = -2;
  if (t0 == t0_min) fraction = 0;
  max = QZ_BRV_AMRWB_Interpol_4(corr + t0, fraction);
  for (Word16 i = static_cast<Word16>(fraction + step); i <= 3; i = static_cast<Word16>(i + step)) {
    const Word16 v = QZ_BRV_AMRWB_Interpol_4(corr + t0, i);
    if (sub(v, max) > 0) max = v, fraction = i;
  }
  if (fraction < 0) {
    fraction = static_cast<Word16>(fraction + 4);
    --t0;
  }
  *pit_frac = fraction;
  return t0;
}

}  // extern "C"
