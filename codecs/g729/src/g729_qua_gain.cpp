// The gain quantiser: the correlations of the target with the filtered codebook vectors,
// the predicted code gain, a pre-selection of 4 x 8 candidates of the two-stage codebook
// around the optimal gains, and the search of the least weighted error among them.
#include "g729_dot.h"
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

constexpr Word16 kInvCoef = -17103;  // the pre-selection's inverse determinant
constexpr Word16 kGpClip2 = 481;     // 0.94 in Q9: the optimal pitch gain under taming
constexpr Word16 kGp0999 = 16383;    // 1.0 in Q14: pitch gains skipped under taming

// The pre-selection's coefficients, folded into the arithmetic: coef (Q-formats as the
// comments), L_coef the same in 32 bits.
constexpr Word16 kCoef00 = 31881, kCoef10 = 31548;
constexpr Word32 kLCoef01 = 1731217536, kLCoef11 = 1822990272;

constexpr Word16 kThr1Q = 14, kThr2Q = 15;

// The first candidates of both stages near the optimal gains: best_gain[0] the pitch gain
// (Q9), best_gain[1] the code gain (Q2), gcode0 the predicted code gain (Q4).
void gbk_presel(const Word16* best_gain, Word16* cand1, Word16* cand2, Word16 gcode0) {
  // x = (best_gain[1] - (coef00 best_gain[0] + coef11) gcode0) inv_coef
  const Word32 L_cfbg = L_mult(kCoef00, best_gain[0]);
  Word32 L_acc = L_shr(kLCoef11, 15);
  L_acc = L_add(L_cfbg, L_acc);
  Word16 acc_h = extract_h(L_acc);
  Word32 L_preg = L_mult(acc_h, gcode0);
  L_acc = L_shl(L_deposit_l(best_gain[1]), 7);
  L_acc = L_sub(L_acc, L_preg);
  acc_h = extract_h(L_shl(L_acc, 2));
  const Word32 L_tmp_x = L_mult(acc_h, kInvCoef);

  // y = (coef10 (best_gain[0] coef00 - coef01) gcode0 - coef00 best_gain[1]) inv_coef
  L_acc = L_shr(kLCoef01, 10);
  L_acc = L_sub(L_cfbg, L_acc);
  acc_h = extract_h(L_acc);
  acc_h = mult(acc_h, gcode0);
  Word32 L_tmp = L_mult(acc_h, kCoef10);
  L_preg = L_mult(kCoef00, best_gain[1]);
  L_acc = L_sub(L_tmp, L_shr(L_preg, 3));
  acc_h = extract_h(L_shl(L_acc, 2));
  const Word32 L_tmp_y = L_mult(acc_h, kInvCoef);

  const Word16 sft_y = (kThr1Q + 4 + 1) - 16;
  const Word16 sft_x = (kThr2Q + 4 + 1) - 15;
  const bool pos = gcode0 > 0;
  *cand1 = 0;
  do {
    Word32 L_temp = L_sub(L_tmp_y, L_shr(L_mult(QZ_BRV_G729AB_thr1[*cand1], gcode0), sft_y));
    if (pos ? L_temp > 0 : L_temp < 0) {
      *cand1 = add(*cand1, 1);
    } else {
      break;
    }
  } while (sub(*cand1, G729_NCODE1 - G729_NCAN1) < 0);
  *cand2 = 0;
  do {
    Word32 L_temp = L_sub(L_tmp_x, L_shr(L_mult(QZ_BRV_G729AB_thr2[*cand2], gcode0), sft_x));
    if (pos ? L_temp > 0 : L_temp < 0) {
      *cand2 = add(*cand2, 1);
    } else {
      break;
    }
  } while (sub(*cand2, G729_NCODE2 - G729_NCAN2) < 0);
}

// (a c - b d) as a normalised mantissa and exponent, each product with its exponent; the
// smaller exponent wins and the other product is shifted to it, halved first when `half`.
void diff_of_products(Word16 a, Word16 b, Word16 exp_ab, Word16 c, Word16 d, Word16 exp_cd,
                      bool half, Word16* mant, Word16* exp) {
  const Word32 L_tmp1 = L_mult(a, b), L_tmp2 = L_mult(c, d);
  Word32 L_tmp;
  Word16 e;
  const Word16 h = half ? 1 : 0;
  if (sub(exp_ab, exp_cd) > 0) {
    L_tmp = L_sub(L_shr(L_tmp1, add(sub(exp_ab, exp_cd), h)), L_shr(L_tmp2, h));
    e = sub(exp_cd, h);
  } else {
    L_tmp = L_sub(L_shr(L_tmp1, h), L_shr(L_tmp2, add(sub(exp_cd, exp_ab), h)));
    e = sub(exp_ab, h);
  }
  const Word16 sft = norm_l(L_tmp);
  *mant = extract_h(L_shl(L_tmp, sft));
  *exp = sub(add(e, sft), 16);
}

}  // namespace

extern "C" {

void QZ_BRV_G729AB_Corr_xy2(const Word16* xn, const Word16* y1, const Word16* y2, Word16* g_coeff,
                            Word16* exp_g_coeff) {
  Word16 scaled_y2[G729_L_SUBFR];  // Q9
  for (int i = 0; i < G729_L_SUBFR; ++i) scaled_y2[i] = shr(y2[i], 3);

  Word32 L_acc = energy_chain(1, scaled_y2, G729_L_SUBFR);
  Word16 exp = norm_l(L_acc);
  g_coeff[2] = round_h(L_shl(L_acc, exp));
  exp_g_coeff[2] = add(exp, 19 - 16);

  L_acc = mac_chain(1, xn, scaled_y2, G729_L_SUBFR);
  exp = norm_l(L_acc);
  g_coeff[3] = negate(round_h(L_shl(L_acc, exp)));
  exp_g_coeff[3] = sub(add(exp, 10 - 16), 1);

  L_acc = mac_chain(1, y1, scaled_y2, G729_L_SUBFR);
  exp = norm_l(L_acc);
  g_coeff[4] = round_h(L_shl(L_acc, exp));
  exp_g_coeff[4] = sub(add(exp, 10 - 16), 1);
}

Word16 QZ_BRV_G729AB_Qua_gain(G729AB_ENC_STATE* st, const Word16* code, const Word16* g_coeff,
                              const Word16* exp_coeff, Word16 tameflag) {
  Word16 gcode0, exp_gcode0;
  QZ_BRV_G729AB_Gain_predict(st->past_qua_en, code, &gcode0, &exp_gcode0);

  // The optimal gains: -1 / (4 c0 c2 - c4^2) times (2 c2 c1 - c3 c4) and (2 c0 c3 - c1 c4).
  Word16 denom, exp_denom;
  diff_of_products(g_coeff[0], g_coeff[2], add(add(exp_coeff[0], exp_coeff[2]), 1 - 2), g_coeff[4],
                   g_coeff[4], add(add(exp_coeff[4], exp_coeff[4]), 1), false, &denom, &exp_denom);
  Word16 inv_denom = negate(div_s(16384, denom));
  const Word16 exp_inv_denom = sub(14 + 15, exp_denom);

  Word16 best_gain[2], nume, exp_nume;
  diff_of_products(g_coeff[2], g_coeff[1], add(exp_coeff[2], exp_coeff[1]), g_coeff[3], g_coeff[4],
                   add(add(exp_coeff[3], exp_coeff[4]), 1), true, &nume, &exp_nume);
  Word16 sft = sub(add(exp_nume, exp_inv_denom), 9 + 16 - 1);
  best_gain[0] = extract_h(L_shr(L_mult(nume, inv_denom), sft));  // Q9
  if (tameflag == 1 && sub(best_gain[0], kGpClip2) > 0) best_gain[0] = kGpClip2;

  diff_of_products(g_coeff[0], g_coeff[3], add(exp_coeff[0], exp_coeff[3]), g_coeff[1], g_coeff[4],
                   add(add(exp_coeff[1], exp_coeff[4]), 1), true, &nume, &exp_nume);
  sft = sub(add(exp_nume, exp_inv_denom), 2 + 16 - 1);
  best_gain[1] = extract_h(L_shr(L_mult(nume, inv_denom), sft));  // Q2

  // gcode0 in Q4 for the pre-selection.
  Word16 gcode0_org;
  if (sub(exp_gcode0, 4) >= 0) {
    gcode0_org = shr(gcode0, sub(exp_gcode0, 4));
  } else {
    gcode0_org = extract_h(L_shl(L_deposit_l(gcode0), sub(4 + 16, exp_gcode0)));
  }
  Word16 cand1, cand2;
  gbk_presel(best_gain, &cand1, &cand2, gcode0_org);

  // The five terms of the error, aligned to the smallest exponent in double precision.
  Word16 exp_min[5];
  exp_min[0] = add(exp_coeff[0], 13);
  exp_min[1] = add(exp_coeff[1], 14);
  exp_min[2] = add(exp_coeff[2], sub(shl(exp_gcode0, 1), 21));
  exp_min[3] = add(exp_coeff[3], sub(exp_gcode0, 3));
  exp_min[4] = add(exp_coeff[4], sub(exp_gcode0, 4));
  Word16 e_min = exp_min[0];
  for (int i = 1; i < 5; ++i)
    if (sub(exp_min[i], e_min) < 0) e_min = exp_min[i];
  Word16 coeff[5], coeff_lsf[5];
  for (int i = 0; i < 5; ++i) {
    Word32 L_tmp = L_shr(L_deposit_h(g_coeff[i]), sub(exp_min[i], e_min));
    L_Extract(L_tmp, &coeff[i], &coeff_lsf[i]);
  }

  Word32 L_dist_min = zev_bop::kMax32;
  Word16 index1 = cand1, index2 = cand2;
  for (int i = 0; i < G729_NCAN1; ++i) {
    for (int j = 0; j < G729_NCAN2; ++j) {
      const Word16 g_pitch =
          add(QZ_BRV_G729AB_gbk1[cand1 + i][0], QZ_BRV_G729AB_gbk2[cand2 + j][0]);  // Q14
      if (tameflag == 1 && g_pitch >= kGp0999) continue;
      Word32 L_tmp = L_add(L_deposit_l(QZ_BRV_G729AB_gbk1[cand1 + i][1]),
                           L_deposit_l(QZ_BRV_G729AB_gbk2[cand2 + j][1]));
      const Word16 tmp = extract_l(L_shr(L_tmp, 1));
      const Word16 g_code = mult(gcode0, tmp);
      const Word16 g2_pitch = mult(g_pitch, g_pitch);
      const Word16 g2_code = mult(g_code, g_code);
      const Word16 g_pit_cod = mult(g_code, g_pitch);
      L_tmp = Mpy_32_16(coeff[0], coeff_lsf[0], g2_pitch);
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[1], coeff_lsf[1], g_pitch));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[2], coeff_lsf[2], g2_code));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[3], coeff_lsf[3], g_code));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[4], coeff_lsf[4], g_pit_cod));
      if (L_sub(L_tmp, L_dist_min) < 0) {
        L_dist_min = L_tmp;
        index1 = add(cand1, static_cast<Word16>(i));
        index2 = add(cand2, static_cast<Word16>(j));
      }
    }
  }

  // The quantised gains, and the energy of the code gain's correction into the prediction.
  st->gain_pit = add(QZ_BRV_G729AB_gbk1[index1][0], QZ_BRV_G729AB_gbk2[index2][0]);
  const Word32 L_gbk12 =
      L_add(L_deposit_l(QZ_BRV_G729AB_gbk1[index1][1]), L_deposit_l(QZ_BRV_G729AB_gbk2[index2][1]));
  const Word16 tmp = extract_l(L_shr(L_gbk12, 1));
  Word32 L_acc = L_mult(tmp, gcode0);
  L_acc = L_shl(L_acc, add(negate(exp_gcode0), -12 - 1 + 1 + 16));
  st->gain_code = extract_h(L_acc);
  QZ_BRV_G729AB_Gain_update(st->past_qua_en, L_gbk12);
  return add(static_cast<Word16>(QZ_BRV_G729AB_G2_map1[index1] * G729_NCODE2),
             QZ_BRV_G729AB_G2_map2[index2]);
}

}  // extern "C"
