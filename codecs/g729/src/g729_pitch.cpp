// Pitch analysis of the encoder: the open-loop lag on the weighted speech, the closed-loop
// fractional lag with its coding, the pitch gain, and the taming procedure's decision.
#include <algorithm>

#include "g729_dot.h"
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

constexpr Word32 kThreshErr = 983040000;  // 60000 in Q14: the taming threshold

// Sum of 2 x[2k] y[2k] over the frame's every second sample from acc, as the chain of L_mac;
// plain when the caller knows that no running sum can leave 32 bits.
inline Word32 corr_even(Word32 acc, const Word16* x, const Word16* y, bool plain) {
  if (!plain) return mac_chain_strided(acc, x, y, G729_L_FRAME / 2, 2);
  int32_t s = 0;
  for (int k = 0; k < G729_L_FRAME; k += 2) s += static_cast<int32_t>(x[k]) * y[k];
  return acc + 2 * s;
}

// max / sqrt(energy of the signal at lag t): the normalised correlation of a section's best
// lag.
Word16 normalised(const Word16* scal_sig, Word16 t, Word32 max, bool plain) {
  Word32 sum = corr_even(1, scal_sig - t, scal_sig - t, plain);
  sum = QZ_BRV_G729AB_Inv_sqrt(sum);
  Word16 max_h, max_l, ener_h, ener_l;
  L_Extract(max, &max_h, &max_l);
  L_Extract(sum, &ener_h, &ener_l);
  return extract_l(Mpy_32(max_h, max_l, ener_h, ener_l));
}

// The lag of the largest correlation over every second sample in [from, to) by step, the
// first of equal ones.
Word16 best_lag(const Word16* scal_sig, int from, int to, int step, Word32* max, bool plain) {
  Word16 t = static_cast<Word16>(from);
  *max = zev_bop::kMin32;
  for (int i = from; i < to; i += step) {
    Word32 sum = corr_even(0, scal_sig, scal_sig - i, plain);
    if (L_sub(sum, *max) > 0) {
      *max = sum;
      t = static_cast<Word16>(i);
    }
  }
  return t;
}

// Largest sum of the magnitudes of the 20 taps of one fraction of the encoder's
// interpolation filter.
int32_t max_tap_sum() {
  int32_t best = 0;
  for (int f = 0; f < G729_UP_SAMP; ++f)
    best = std::max(best,
                    abs_sum(&QZ_BRV_G729AB_inter_3l[2 * G729_L_INTER10 * f], 2 * G729_L_INTER10));
  return best;
}

// The adaptive-codebook vector at lag t0 and fraction frac, one sample at a time with the
// taps of both halves; see QZ_BRV_G729AB_Pred_lt_3_de for the form.
void interpolate(Word16* exc, Word16 t0, Word16 frac) {
  static const int32_t kTapSum = max_tap_sum();
  const Word16* x0 = &exc[-t0];
  frac = negate(frac);
  if (frac < 0) {
    frac = add(frac, G729_UP_SAMP);
    --x0;
  }
  // The encoder's table lists the 20 taps of a fraction in sample order.
  const Word16* w = &QZ_BRV_G729AB_inter_3l[2 * G729_L_INTER10 * frac];
  const Word16* first = x0 - (G729_L_INTER10 - 1);
  // The samples read are first[0 .. 39 + 19], all before exc[0] when t0 is at least 50; for
  // shorter lags later samples read earlier outputs, and each sample goes through the chain.
  if (t0 >= G729_L_SUBFR + G729_L_INTER10 &&
      products_fit(kTapSum, abs_max(first, G729_L_SUBFR + 2 * G729_L_INTER10 - 1))) {
    for (int j = 0; j < G729_L_SUBFR; ++j) {
      const Word16* x = first + j;
      int32_t s = 0;
      for (int i = 0; i < 2 * G729_L_INTER10; ++i) s += static_cast<int32_t>(x[i]) * w[i];
      exc[j] = round_h(2 * s);
    }
    return;
  }
  for (int j = 0; j < G729_L_SUBFR; ++j) {
    const Word16* x = first + j;
    Chain c;
    for (int i = 0; i < G729_L_INTER10; ++i) {
      c.mac(x[G729_L_INTER10 - 1 - i], w[G729_L_INTER10 - 1 - i]);
      c.mac(x[G729_L_INTER10 + i], w[G729_L_INTER10 + i]);
    }
    Word32 acc = c.value();
    if (!c.exact()) {
      acc = 0;
      for (int i = 0; i < G729_L_INTER10; ++i) {
        acc = L_mac(acc, x[G729_L_INTER10 - 1 - i], w[G729_L_INTER10 - 1 - i]);
        acc = L_mac(acc, x[G729_L_INTER10 + i], w[G729_L_INTER10 + i]);
      }
    }
    exc[j] = round_h(acc);
  }
}

}  // namespace

extern "C" {

// The open-loop lag of the frame: the best lag of 20..39, 40..79 and 80..143 (every second
// lag, then its neighbours), correlations over every second sample of a scaled copy, shorter
// lags favoured when a longer one lies near their double or triple.
Word16 QZ_BRV_G729AB_Pitch_ol_fast(const Word16* signal) {
  Word16 scaled[G729_PIT_MAX + G729_L_FRAME];
  Word16* scal_sig = scaled + G729_PIT_MAX;
  // The energy of every second sample decides the scaling (the running sums only grow).
  int64_t energy = 0;
  for (int i = -G729_PIT_MAX; i < G729_L_FRAME; i += 2)
    energy += 2 * static_cast<int64_t>(static_cast<int32_t>(signal[i]) * signal[i]);
  const bool overflow = energy > zev_bop::kMax32;
  for (int i = -G729_PIT_MAX; i < G729_L_FRAME; ++i) {
    if (overflow) {
      scal_sig[i] = shr(signal[i], 3);
    } else if (energy < 1048576) {
      scal_sig[i] = shl(signal[i], 3);
    } else {
      scal_sig[i] = signal[i];
    }
  }

  // Every correlation and energy sums products of two samples of the scaled signal: with
  // |2 x y| <= x^2 + y^2, 1 plus twice the signal's whole energy bounds all their running
  // sums.
  int64_t scaled_energy = 1;
  for (int i = -G729_PIT_MAX; i < G729_L_FRAME; ++i)
    scaled_energy += 2 * static_cast<int64_t>(static_cast<int32_t>(scal_sig[i]) * scal_sig[i]);
  const bool plain = scaled_energy <= zev_bop::kMax32;

  Word32 max;
  Word16 T1 = best_lag(scal_sig, 20, 40, 1, &max, plain);
  Word16 max1 = normalised(scal_sig, T1, max, plain);
  Word16 T2 = best_lag(scal_sig, 40, 80, 1, &max, plain);
  Word16 max2 = normalised(scal_sig, T2, max, plain);
  Word16 T3 = best_lag(scal_sig, 80, 143, 2, &max, plain);
  const Word16 neighbours[2] = {static_cast<Word16>(T3 + 1), static_cast<Word16>(T3 - 1)};
  for (Word16 t : neighbours) {
    Word32 sum = corr_even(0, scal_sig, scal_sig - t, plain);
    if (L_sub(sum, max) > 0) {
      max = sum;
      T3 = t;
    }
  }
  Word16 max3 = normalised(scal_sig, T3, max, plain);

  // Multiples.
  Word16 i = sub(shl(T2, 1), T3);
  if (sub(abs_s(i), 5) < 0) max2 = add(max2, shr(max3, 2));
  i = add(i, T2);
  if (sub(abs_s(i), 7) < 0) max2 = add(max2, shr(max3, 2));
  i = sub(shl(T1, 1), T2);
  if (sub(abs_s(i), 5) < 0) max1 = add(max1, mult(max2, 6554));
  i = add(i, T1);
  if (sub(abs_s(i), 7) < 0) max1 = add(max1, mult(max2, 6554));

  if (sub(max1, max2) < 0) {
    max1 = max2;
    T1 = T2;
  }
  if (sub(max1, max3) < 0) T1 = T3;
  return T1;
}

// d[i] = sum over j >= i of x[j] h[j - i], normalised so that the largest fits 13 bits.
void QZ_BRV_G729AB_Cor_h_X(const Word16* h, const Word16* x, Word16* d) {
  Word32 y32[G729_L_SUBFR];
  Word32 max = 0;
  if (products_fit(abs_sum(h, G729_L_SUBFR), abs_max(x, G729_L_SUBFR))) {
    for (int i = 0; i < G729_L_SUBFR; ++i) {
      int32_t s = 0;
      for (int j = i; j < G729_L_SUBFR; ++j) s += static_cast<int32_t>(x[j]) * h[j - i];
      y32[i] = 2 * s;
    }
  } else {
    for (int i = 0; i < G729_L_SUBFR; ++i) y32[i] = mac_chain(0, x + i, h, G729_L_SUBFR - i);
  }
  for (int i = 0; i < G729_L_SUBFR; ++i) {
    Word32 s = L_abs(y32[i]);
    if (L_sub(s, max) > 0) max = s;
  }
  Word16 j = norm_l(max);
  if (sub(j, 16) > 0) j = 16;
  j = sub(18, j);
  for (int i = 0; i < G729_L_SUBFR; ++i) d[i] = extract_l(L_shr(y32[i], j));
}

void QZ_BRV_G729AB_Pred_lt_3_dot(Word16* exc, Word16 t0, Word16 frac) {
  interpolate(exc, t0, frac);
}

// The integer lag of the largest correlation of the target's backward filtering with the
// past excitation, then the fractions -1/3 and +1/3 around it (not in subframe 1 above 84);
// the adaptive vector of the chosen lag is left in exc[0..39].
Word16 QZ_BRV_G729AB_Pitch_fr3_fast(Word16* exc, const Word16* xn, const Word16* h, Word16 t0_min,
                                    Word16 t0_max, Word16 i_subfr, Word16* pit_frac) {
  Word16 Dn[G729_L_SUBFR];
  QZ_BRV_G729AB_Cor_h_X(h, xn, Dn);
  Word32 max = zev_bop::kMin32;
  Word16 t0 = t0_min;
  // The lags' correlations all read exc[-t0_max .. 39 - t0_min].
  const bool plain = products_fit(abs_sum(Dn, G729_L_SUBFR),
                                  abs_max(&exc[-t0_max], G729_L_SUBFR + t0_max - t0_min));
  for (Word16 t = t0_min; t <= t0_max; ++t) {
    Word32 corr;
    if (plain) {
      int32_t s = 0;
      for (int i = 0; i < G729_L_SUBFR; ++i) s += static_cast<int32_t>(Dn[i]) * exc[i - t];
      corr = 2 * s;
    } else {
      corr = mac_chain(0, Dn, &exc[-t], G729_L_SUBFR);
    }
    if (L_sub(corr, max) > 0) {
      max = corr;
      t0 = t;
    }
  }

  QZ_BRV_G729AB_Pred_lt_3_dot(exc, t0, 0);
  max = mac_chain(0, Dn, exc, G729_L_SUBFR);
  *pit_frac = 0;
  if (i_subfr == 0 && sub(t0, 84) > 0) return t0;

  Word16 exc_tmp[G729_L_SUBFR];
  Copy(exc, exc_tmp, G729_L_SUBFR);
  QZ_BRV_G729AB_Pred_lt_3_dot(exc, t0, -1);
  Word32 corr = mac_chain(0, Dn, exc, G729_L_SUBFR);
  if (L_sub(corr, max) > 0) {
    max = corr;
    *pit_frac = -1;
    Copy(exc, exc_tmp, G729_L_SUBFR);
  }
  QZ_BRV_G729AB_Pred_lt_3_dot(exc, t0, 1);
  corr = mac_chain(0, Dn, exc, G729_L_SUBFR);
  if (L_sub(corr, max) > 0) {
    *pit_frac = 1;
  } else {
    Copy(exc_tmp, exc, G729_L_SUBFR);
  }
  return t0;
}

// Subframe 1: 1/3 resolution up to 85, whole lags above; subframe 2 relative to the range
// around subframe 1's lag, which it sets.
Word16 QZ_BRV_G729AB_Enc_lag3(Word16 t0, Word16 t0_frac, Word16* t0_min, Word16* t0_max,
                              Word16 i_subfr) {
  Word16 index;
  if (i_subfr == 0) {
    if (sub(t0, 85) <= 0) {
      index = add(sub(add(add(t0, t0), t0), 58), t0_frac);
    } else {
      index = add(t0, 112);
    }
    *t0_min = sub(t0, 5);
    if (sub(*t0_min, G729_PIT_MIN) < 0) *t0_min = G729_PIT_MIN;
    *t0_max = add(*t0_min, 9);
    if (sub(*t0_max, G729_PIT_MAX) > 0) {
      *t0_max = G729_PIT_MAX;
      *t0_min = sub(*t0_max, 9);
    }
  } else {
    Word16 i = sub(t0, *t0_min);
    i = add(add(i, i), i);
    index = add(add(i, 2), t0_frac);
  }
  return index;
}

// The pitch gain xn.y1 / y1.y1 in Q14, limited to 1.2; g_coeff gets the two correlations as
// mantissa and exponent. A sum that overflows is formed again on y1 / 4.
Word16 QZ_BRV_G729AB_G_pitch(const Word16* xn, const Word16* y1, Word16* g_coeff) {
  Word16 scaled_y1[G729_L_SUBFR];
  for (int i = 0; i < G729_L_SUBFR; ++i) scaled_y1[i] = shr(y1[i], 2);

  Word16 xy, yy, exp_xy, exp_yy;
  int64_t e = 1;
  for (int i = 0; i < G729_L_SUBFR; ++i)
    e += 2 * static_cast<int64_t>(static_cast<int32_t>(y1[i]) * y1[i]);
  if (e <= zev_bop::kMax32) {
    exp_yy = norm_l(static_cast<Word32>(e));
    yy = round_h(L_shl(static_cast<Word32>(e), exp_yy));
  } else {
    Word32 s = energy_chain(1, scaled_y1, G729_L_SUBFR);
    exp_yy = norm_l(s);
    yy = round_h(L_shl(s, exp_yy));
    exp_yy = sub(exp_yy, 4);
  }

  Chain c;
  for (int i = 0; i < G729_L_SUBFR; ++i) c.mac(xn[i], y1[i]);
  if (c.exact()) {
    exp_xy = norm_l(c.value());
    xy = round_h(L_shl(c.value(), exp_xy));
  } else {
    Word32 s = mac_chain(0, xn, scaled_y1, G729_L_SUBFR);
    exp_xy = norm_l(s);
    xy = round_h(L_shl(s, exp_xy));
    exp_xy = sub(exp_xy, 2);
  }

  g_coeff[0] = yy;
  g_coeff[1] = sub(15, exp_yy);
  g_coeff[2] = xy;
  g_coeff[3] = sub(15, exp_xy);
  if (xy <= 0) {
    g_coeff[3] = -15;
    return 0;
  }
  xy = shr(xy, 1);
  Word16 gain = div_s(xy, yy);
  gain = shr(gain, sub(exp_xy, exp_yy));
  if (sub(gain, 19661) > 0) gain = 19661;
  return gain;
}

// Taming: 1 when the excitation error that the lag reaches exceeds the threshold.
Word16 QZ_BRV_G729AB_Test_err(const G729AB_ENC_STATE* st, Word16 t0, Word16 t0_frac) {
  Word16 t1 = (t0_frac > 0) ? add(t0, 1) : t0;
  // The coder's lags are 20..143; others are kept within the zone table.
  if (t1 < G729_PIT_MIN) t1 = G729_PIT_MIN;
  if (t1 > G729_PIT_MAX + 1) t1 = G729_PIT_MAX + 1;
  Word16 i = sub(t1, G729_L_SUBFR + G729_L_INTER10);
  if (i < 0) i = 0;
  const Word16 zone1 = QZ_BRV_G729AB_tab_zone[i];
  i = add(t1, G729_L_INTER10 - 2);
  const Word16 zone2 = QZ_BRV_G729AB_tab_zone[i];
  Word32 L_maxloc = -1;
  for (i = zone2; i >= zone1; --i)
    if (L_sub(st->L_exc_err[i], L_maxloc) > 0) L_maxloc = st->L_exc_err[i];
  return L_sub(L_maxloc, kThreshErr) > 0 ? 1 : 0;
}

void QZ_BRV_G729AB_Enc_update_exc_err(G729AB_ENC_STATE* st, Word16 gain_pit, Word16 t0) {
  G729_update_exc_err(st->L_exc_err, gain_pit, t0);
}

void QZ_BRV_G729AB_Enc_update_exc_err_copy(G729AB_ENC_STATE* st, Word16 gain_pit, Word16 t0) {
  G729_update_exc_err(st->L_exc_err, gain_pit, t0);
}

}  // extern "C"
