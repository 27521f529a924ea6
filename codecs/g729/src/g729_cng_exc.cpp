// The random excitation of the comfort noise (one frame, two subframes) and the encoder's
// taming memory that it feeds.
#include "g729_common.h"

using namespace g729ab_op;

namespace {

constexpr Word16 kFrac1 = 19043;  // sqrt(40) x 0.5 less 1, Q15 (the Gaussian part's scale)
constexpr Word16 kK0 = 24576;     // 1 - 0.5^2, Q15
constexpr Word16 kGMax = 5000;    // limit of the fixed-codebook gain

// A Gaussian number: the sum of 12 uniform ones, scaled.
Word16 gauss(Word16* seed) {
  Word32 L_acc = 0;
  for (int i = 0; i < 12; ++i) L_acc = L_add(L_acc, L_deposit_l(QZ_BRV_G729AB_Random(seed)));
  return extract_l(L_shr(L_acc, 7));
}

// sqrt(num / 2) by 14 steps of bisection on the doubled square: bits 14 down to 1 of the
// root, so the result is even.
Word16 sqrt_bisect(Word32 num) {
  Word16 rez = 0;
  Word16 exp = 0x4000;
  for (int i = 0; i < 14; ++i) {
    Word16 t = add(rez, exp);
    if (num >= L_mult(t, t)) rez = t;
    exp = shr(exp, 1);
  }
  return rez;
}

}  // namespace

// The taming memory after a subframe with pitch gain gain_pit (Q14) and integer lag t0: the
// worst excitation error of the zones that the lag reaches becomes the newest entry.
void G729_update_exc_err(Word32* L_exc_err, Word16 gain_pit, Word16 t0) {
  // The lags are 20..143 (the comfort noise's 40..103, or 41); others are kept within the
  // zone table.
  if (t0 < G729_PIT_MIN) t0 = G729_PIT_MIN;
  if (t0 > G729_PIT_MAX) t0 = G729_PIT_MAX;
  Word32 L_worst = -1;
  Word16 hi, lo;
  Word16 n = sub(t0, G729_L_SUBFR);
  auto grow = [&](Word32 err) {
    L_Extract(err, &hi, &lo);
    Word32 t = L_shl(Mpy_32_16(hi, lo, gain_pit), 1);
    t = L_add(0x00004000, t);
    if (L_sub(t, L_worst) > 0) L_worst = t;
    return t;
  };
  if (n < 0) {
    grow(grow(L_exc_err[0]));
  } else {
    Word16 zone1 = QZ_BRV_G729AB_tab_zone[n];
    Word16 zone2 = QZ_BRV_G729AB_tab_zone[sub(t0, 1)];
    for (int i = zone1; i <= zone2; ++i) grow(L_exc_err[i]);
  }
  for (int i = 3; i >= 1; --i) L_exc_err[i] = L_exc_err[i - 1];
  L_exc_err[0] = L_worst;
}

void G729_calc_exc_rand(Word16 cur_gain, Word16* exc, Word16* seed, Word32* L_exc_err) {
  if (cur_gain == 0) {
    Set_zero(exc, G729_L_FRAME);
    if (L_exc_err != nullptr) {
      for (int i_subfr = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR)
        G729_update_exc_err(L_exc_err, 0, G729_L_SUBFR + 1);
    }
    return;
  }

  for (int i_subfr = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR) {
    Word16* cur_exc = exc + i_subfr;

    // Random adaptive-codebook lag and fraction, pulse positions and signs, and pitch gain.
    Word16 pos[4], sign[4];
    Word16 temp1 = QZ_BRV_G729AB_Random(seed);
    Word16 frac = sub(static_cast<Word16>(temp1 & 0x0003), 1);
    if (sub(frac, 2) == 0) frac = 0;
    temp1 = shr(temp1, 2);
    Word16 t0 = add(static_cast<Word16>(temp1 & 0x003f), 40);
    temp1 = shr(temp1, 6);
    Word16 temp2 = static_cast<Word16>(temp1 & 0x0007);
    pos[0] = add(shl(temp2, 2), temp2);
    temp1 = shr(temp1, 3);
    sign[0] = static_cast<Word16>(temp1 & 0x0001);
    temp1 = shr(temp1, 1);
    temp2 = static_cast<Word16>(temp1 & 0x0007);
    temp2 = add(shl(temp2, 2), temp2);
    pos[1] = add(temp2, 1);
    temp1 = shr(temp1, 3);
    sign[1] = static_cast<Word16>(temp1 & 0x0001);
    temp1 = QZ_BRV_G729AB_Random(seed);
    temp2 = static_cast<Word16>(temp1 & 0x0007);
    temp2 = add(shl(temp2, 2), temp2);
    pos[2] = add(temp2, 2);
    temp1 = shr(temp1, 3);
    sign[2] = static_cast<Word16>(temp1 & 0x0001);
    temp1 = shr(temp1, 1);
    temp2 = static_cast<Word16>(temp1 & 0x000f);
    pos[3] = add(static_cast<Word16>(temp2 & 1), 3);
    temp2 = static_cast<Word16>(shr(temp2, 1) & 7);
    temp2 = add(shl(temp2, 2), temp2);
    pos[3] = add(pos[3], temp2);
    temp1 = shr(temp1, 4);
    sign[3] = static_cast<Word16>(temp1 & 0x0001);
    Word16 Gp = static_cast<Word16>(QZ_BRV_G729AB_Random(seed) & 0x1fff);  // < 0.5, Q14
    Word16 Gp2 = shl(Gp, 1);                                               // Q15

    // Gaussian excitation, scaled to 0.5 x cur_gain x sqrt(40 / its energy).
    Word16 excg[G729_L_SUBFR];
    Word32 L_acc = 0;
    for (int i = 0; i < G729_L_SUBFR; ++i) {
      temp1 = gauss(seed);
      L_acc = L_mac(L_acc, temp1, temp1);
      excg[i] = temp1;
    }
    L_acc = QZ_BRV_G729AB_Inv_sqrt(L_shr(L_acc, 1));
    Word16 hi, lo;
    L_Extract(L_acc, &hi, &lo);
    temp1 = add(cur_gain, mult_r(cur_gain, kFrac1));
    L_acc = Mpy_32_16(hi, lo, temp1);
    Word16 sh = norm_l(L_acc);
    temp1 = extract_h(L_shl(L_acc, sh));
    sh = sub(sh, 14);
    for (int i = 0; i < G729_L_SUBFR; ++i) excg[i] = shr_r(mult_r(excg[i], temp1), sh);

    // Random adaptive excitation, plus the Gaussian one.
    QZ_BRV_G729AB_Pred_lt_3_de(cur_exc, t0, frac);
    Word16 max = 0;
    for (int i = 0; i < G729_L_SUBFR; ++i) {
      temp1 = add(mult_r(cur_exc[i], Gp2), excg[i]);
      cur_exc[i] = temp1;
      temp1 = abs_s(temp1);
      if (sub(temp1, max) > 0) max = temp1;
    }

    // Its energy and its correlation with the pulses, on a scaled copy.
    if (max == 0) {
      sh = 0;
    } else {
      sh = sub(3, norm_s(max));
      if (sh <= 0) sh = 0;
    }
    Word16 excs[G729_L_SUBFR];
    for (int i = 0; i < G729_L_SUBFR; ++i) excs[i] = shr(cur_exc[i], sh);
    Word32 L_ener = 0;
    for (int i = 0; i < G729_L_SUBFR; ++i) L_ener = L_mac(L_ener, excs[i], excs[i]);
    Word16 inter_exc = 0;
    for (int i = 0; i < 4; ++i) {
      Word16 e = excs[pos[i]];
      inter_exc = (sign[i] == 0) ? sub(inter_exc, e) : add(inter_exc, e);
    }

    // The pulses' amplitude g brings the subframe's energy to k = 40 (cur_gain / 8)^2:
    // 4 g^2 + 2 b g + (ener - k) = 0, b the signed sum of the excitation at the pulses. With
    // the values scaled by 2^-sh: L_acc = 2^(1 - 2 sh) (k - ener + b^2 / 4) and
    // g = (sqrt(L_acc / 2) - b / 2) 2^(sh - 1), the root of smaller magnitude.
    L_acc = L_shr(L_mult(cur_gain, G729_L_SUBFR), 6);
    temp1 = extract_l(L_acc);
    Word32 L_k = L_mult(cur_gain, temp1);  // 4 k
    temp1 = add(1, shl(sh, 1));
    L_acc = L_shr(L_k, temp1);
    L_acc = L_sub(L_acc, L_ener);
    inter_exc = shr(inter_exc, 1);
    L_acc = L_mac(L_acc, inter_exc, inter_exc);
    Word16 g_shift = sub(1, sh);
    if (L_acc < 0) {
      // No real root: drop the adaptive part and solve again on the Gaussian excitation,
      // whose energy is k / 4: L_acc = 2^(1 - 2 sh) (3 k + b^2) and
      // g = (sqrt(L_acc / 2) - b) 2^(sh - 2).
      Copy(excg, cur_exc, G729_L_SUBFR);
      temp1 = static_cast<Word16>(abs_s(excg[pos[0]]) | abs_s(excg[pos[1]]));
      temp2 = static_cast<Word16>(abs_s(excg[pos[2]]) | abs_s(excg[pos[3]]));
      temp1 = static_cast<Word16>(temp1 | temp2);
      sh = ((temp1 & 0x4000) == 0) ? 1 : 2;
      inter_exc = 0;
      for (int i = 0; i < 4; ++i) {
        temp1 = shr(excg[pos[i]], sh);
        inter_exc = (sign[i] == 0) ? sub(inter_exc, temp1) : add(inter_exc, temp1);
      }
      L_Extract(L_k, &hi, &lo);
      L_acc = Mpy_32_16(hi, lo, kK0);
      temp1 = sub(shl(sh, 1), 1);
      L_acc = L_shr(L_acc, temp1);
      L_acc = L_mac(L_acc, inter_exc, inter_exc);
      Gp = 0;
      g_shift = sub(2, sh);
    }
    temp2 = sqrt_bisect(L_acc);
    Word16 x1 = sub(temp2, inter_exc);
    Word16 x2 = negate(add(inter_exc, temp2));
    if (sub(abs_s(x2), abs_s(x1)) < 0) x1 = x2;
    Word16 g = shr_r(x1, g_shift);
    if (g >= 0) {
      if (sub(g, kGMax) > 0) g = kGMax;
    } else {
      if (add(g, kGMax) < 0) g = negate(kGMax);
    }

    // The four pulses on top.
    for (int i = 0; i < 4; ++i) {
      Word16 j = pos[i];
      cur_exc[j] = (sign[i] != 0) ? add(cur_exc[j], g) : sub(cur_exc[j], g);
    }

    if (L_exc_err != nullptr) G729_update_exc_err(L_exc_err, Gp, t0);
  }
}

extern "C" void QZ_BRV_G729AB_Dec_Calc_exc_rand(Word16 cur_gain, Word16* exc, Word16* seed) {
  G729_calc_exc_rand(cur_gain, exc, seed, nullptr);
}
