// The joint gain quantiser of MR475, which quantises the gains of two subframes with one
// index, and the predictor of its unquantised codebook gains, as TS 26.073 computes them.
#include "amrnb_enc.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::kSubfr;

namespace {

constexpr Word16 kMinQuaEner = -5443;
constexpr Word16 kMinQuaEnerMR122 = -32768;
constexpr Word16 kMaxQuaEner = 3037;
constexpr Word16 kMaxQuaEnerMR122 = 18284;

// Shifts a predictor (four past energies, then four MR122 past energies) by one.
void PredUpdate(Word16* pred, Word16 qua_ener_MR122, Word16 qua_ener) {
  for (int i = 3; i > 0; i--) {
    pred[i] = pred[i - 1];
    pred[4 + i] = pred[4 + i - 1];
  }
  pred[0] = qua_ener;
  pred[4] = qua_ener_MR122;
}

// Gains of one subframe from a table row, and the predictor update with its energy.
void QZ_BRV_AMREFR_amr_MR475_quant_store_results(Word16* pred, const Word16* p, Word16 gcode0,
                                                 Word16 exp_gcode0, Word16* gain_pit,
                                                 Word16* gain_cod) {
  *gain_pit = p[0];
  const Word16 g_code = p[1];
  Word32 L_tmp = L_mult(g_code, gcode0);
  L_tmp = L_shr(L_tmp, sub(10, exp_gcode0));
  *gain_cod = extract_h(L_tmp);
  Word16 exp, frac;
  Log2(L_deposit_l(g_code), &exp, &frac);
  exp = sub(exp, 12);
  const Word16 qua_ener_MR122 = add(shr_r(frac, 5), shl(exp, 10));
  L_tmp = Mpy_32_16(exp, frac, 24660);
  const Word16 qua_ener = round_h(L_shl(L_tmp, 13));
  PredUpdate(pred, qua_ener_MR122, qua_ener);
}

}  // namespace

void QZ_BRV_AMREFR_amr_gain_coeff_scale(const Word16 frac_coeff[], const Word16 exp_max[], int n,
                                        Word16 coeff[], Word16 coeff_lo[]) {
  Word16 e_max = exp_max[0];
  for (int i = n - 1; i > 0; i--) {
    if (exp_max[i] > e_max) e_max = exp_max[i];
  }
  e_max = add(e_max, 1);
  for (int i = 0; i < n; i++) {
    Word32 L_tmp = L_deposit_h(frac_coeff[i]);
    L_tmp = L_shr(L_tmp, sub(e_max, exp_max[i]));
    L_Extract(L_tmp, &coeff[i], &coeff_lo[i]);
  }
}

void QZ_BRV_AMREFR_amr_gc_pred_update(Word16* pred, Word16 qua_ener_MR122, Word16 qua_ener) {
  PredUpdate(pred, qua_ener_MR122, qua_ener);
}

void QZ_BRV_AMREFR_amr_calc_target_energy(const Word16 xn[], Word16* en_exp, Word16* en_frac) {
  Word32 s = 0;
  for (int i = 0; i < kSubfr; i++) s = L_mac(s, xn[i], xn[i]);
  const Word16 exp = norm_l(s);
  *en_frac = extract_h(L_shl(s, exp));
  *en_exp = sub(16, exp);
}

void QZ_BRV_AMREFR_amr_MR475_update_unq_pred(Word16* pred, Word16 exp_gcode0, Word16 frac_gcode0,
                                             Word16 cod_gain_exp, Word16 cod_gain_frac) {
  Word16 qua_ener, qua_ener_MR122;
  if (cod_gain_frac <= 0) {
    qua_ener = kMinQuaEner;
    qua_ener_MR122 = kMinQuaEnerMR122;
  } else {
    frac_gcode0 = extract_l(Pow2(14, frac_gcode0));
    // The division needs a numerator below the denominator.
    if (cod_gain_frac >= frac_gcode0) {
      cod_gain_frac = shr(cod_gain_frac, 1);
      cod_gain_exp = add(cod_gain_exp, 1);
    }
    Word16 frac = div_s(cod_gain_frac, frac_gcode0);
    const Word16 tmp = sub(sub(cod_gain_exp, exp_gcode0), 1);
    Word16 exp;
    Log2(L_deposit_l(frac), &exp, &frac);
    exp = add(exp, tmp);
    qua_ener_MR122 = add(shr_r(frac, 5), shl(exp, 10));
    if (qua_ener_MR122 > kMaxQuaEnerMR122) {
      qua_ener = kMaxQuaEner;
      qua_ener_MR122 = kMaxQuaEnerMR122;
    } else {
      const Word32 L_tmp = Mpy_32_16(exp, frac, 24660);
      qua_ener = round_h(L_shl(L_tmp, 13));
    }
  }
  PredUpdate(pred, qua_ener_MR122, qua_ener);
}

Word16 QZ_BRV_AMREFR_amr_MR475_gain_quant(
    Word16* pred, Word16 sf0_exp_gcode0, Word16 sf0_frac_gcode0, const Word16 sf0_exp_coeff[],
    const Word16 sf0_frac_coeff[], Word16 sf0_exp_target_en, Word16 sf0_frac_target_en,
    const Word16 sf1_code_nosharp[], Word16 sf1_exp_gcode0, Word16 sf1_frac_gcode0,
    const Word16 sf1_exp_coeff[], const Word16 sf1_frac_coeff[], Word16 sf1_exp_target_en,
    Word16 sf1_frac_target_en, Word16 gp_limit, Word16* sf0_gain_pit, Word16* sf0_gain_cod,
    Word16* sf1_gain_pit, Word16* sf1_gain_cod) {
  Word16 sf0_gcode0 = extract_l(Pow2(14, sf0_frac_gcode0));
  Word16 sf1_gcode0 = extract_l(Pow2(14, sf1_frac_gcode0));
  Word16 exp_max[10];
  Word16 exp = sub(sf0_exp_gcode0, 11);
  exp_max[0] = sub(sf0_exp_coeff[0], 13);
  exp_max[1] = sub(sf0_exp_coeff[1], 14);
  exp_max[2] = add(sf0_exp_coeff[2], add(15, shl(exp, 1)));
  exp_max[3] = add(sf0_exp_coeff[3], exp);
  exp_max[4] = add(sf0_exp_coeff[4], add(1, exp));
  exp = sub(sf1_exp_gcode0, 11);
  exp_max[5] = sub(sf1_exp_coeff[0], 13);
  exp_max[6] = sub(sf1_exp_coeff[1], 14);
  exp_max[7] = add(sf1_exp_coeff[2], add(15, shl(exp, 1)));
  exp_max[8] = add(sf1_exp_coeff[3], exp);
  exp_max[9] = add(sf1_exp_coeff[4], add(1, exp));

  // Weight the first subframe by the ratio of the target energies (x2, x1 or x1/2).
  exp = sub(sf0_exp_target_en, sf1_exp_target_en);
  if (exp > 0) {
    sf1_frac_target_en = shr(sf1_frac_target_en, exp);
  } else {
    sf0_frac_target_en = shl(sf0_frac_target_en, exp);
  }
  exp = 0;
  if (shr_r(sf1_frac_target_en, 1) > sf0_frac_target_en) {
    exp = 1;
  } else if (shr(add(sf0_frac_target_en, 3), 2) > sf1_frac_target_en) {
    exp = -1;
  }
  for (int i = 0; i < 5; i++) exp_max[i] = add(exp_max[i], exp);

  Word16 frac_coeff[10], coeff[10], coeff_lo[10];
  for (int i = 0; i < 5; i++) {
    frac_coeff[i] = sf0_frac_coeff[i];
    frac_coeff[5 + i] = sf1_frac_coeff[i];
  }
  QZ_BRV_AMREFR_amr_gain_coeff_scale(frac_coeff, exp_max, 10, coeff, coeff_lo);

  const Word16* table = QZ_BRV_AMREFR_amr_table_gain_MR475;
  Word32 dist_min = kMax32;
  int index = 0;
  for (int i = 0; i < 256; i++) {
    const Word16* p = &table[4 * i];
    if (p[0] > gp_limit || p[2] > gp_limit) continue;
    Word32 L_tmp = 0;
    for (int sf = 0; sf < 2; sf++) {
      const Word16 g_pitch = p[2 * sf];
      const Word16 g_code = mult(p[2 * sf + 1], sf == 0 ? sf0_gcode0 : sf1_gcode0);
      const Word16 g2_pitch = mult(g_pitch, g_pitch);
      const Word16 g2_code = mult(g_code, g_code);
      const Word16 g_pit_cod = mult(g_code, g_pitch);
      const int c = 5 * sf;
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[c], coeff_lo[c], g2_pitch));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[c + 1], coeff_lo[c + 1], g_pitch));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[c + 2], coeff_lo[c + 2], g2_code));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[c + 3], coeff_lo[c + 3], g_code));
      L_tmp = L_add(L_tmp, Mpy_32_16(coeff[c + 4], coeff_lo[c + 4], g_pit_cod));
    }
    if (L_tmp < dist_min) {
      dist_min = L_tmp;
      index = i;
    }
  }
  QZ_BRV_AMREFR_amr_MR475_quant_store_results(pred, &table[4 * index], sf0_gcode0, sf0_exp_gcode0,
                                              sf0_gain_pit, sf0_gain_cod);
  // The second subframe's prediction from the updated predictor.
  Word16 unused_exp, unused_frac;
  QZ_BRV_AMREFR_amr_gc_pred(pred, amrnb::MR475, sf1_code_nosharp, &sf1_exp_gcode0, &sf1_frac_gcode0,
                            &unused_exp, &unused_frac);
  sf1_gcode0 = extract_l(Pow2(14, sf1_frac_gcode0));
  QZ_BRV_AMREFR_amr_MR475_quant_store_results(pred, &table[4 * index + 2], sf1_gcode0,
                                              sf1_exp_gcode0, sf1_gain_pit, sf1_gain_cod);
  return static_cast<Word16>(index);
}

// ---- MR795: scalar pitch gain with three candidates, codebook gain with an adaptive
// criterion ----------------------------------------------------------------------------------

namespace {

constexpr int kNbQuaCode = 32;

inline Word32 Mac_32(Word32 acc, Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
  acc = L_mac(acc, hi1, hi2);
  acc = L_mac(acc, mult(hi1, lo2), 1);
  return L_mac(acc, mult(lo1, hi2), 1);
}
inline Word32 Mac_32_16(Word32 acc, Word16 hi, Word16 lo, Word16 n) {
  acc = L_mac(acc, hi, n);
  return L_mac(acc, mult(lo, n), 1);
}

// Pitch gain index and its two neighbours as candidates.
Word16 QGainPitchCandidates(Word16 gp_limit, Word16* gain, Word16 cand[3], Word16 cind[3]) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_pitch;
  const Word16 index = QZ_BRV_AMREFR_amr_q_gain_pitch(amrnb::MR795, gp_limit, gain);
  Word16 ii;
  if (index == 0) {
    ii = index;
  } else if (index == 15 || table[index + 1] > gp_limit) {
    ii = sub(index, 2);
  } else {
    ii = sub(index, 1);
  }
  for (int i = 0; i < 3; i++, ii++) {
    cind[i] = ii;
    cand[i] = table[ii];
  }
  return index;
}

void QZ_BRV_AMREFR_amr_MR795_gain_code_quant3(Word16 exp_gcode0, Word16 gcode0, const Word16 cand[],
                                              const Word16 cind[], const Word16 frac_coeff[],
                                              const Word16 exp_coeff[], Word16* gain_pit,
                                              Word16* gain_pit_ind, Word16* gain_cod,
                                              Word16* gain_cod_ind, Word16* qua_ener_MR122,
                                              Word16* qua_ener) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_code;
  const Word16 exp_code = sub(exp_gcode0, 10);
  Word16 exp_max[5];
  exp_max[0] = sub(exp_coeff[0], 13);
  exp_max[1] = sub(exp_coeff[1], 14);
  exp_max[2] = add(exp_coeff[2], add(shl(exp_code, 1), 15));
  exp_max[3] = add(exp_coeff[3], exp_code);
  exp_max[4] = add(exp_coeff[4], add(exp_code, 1));
  Word16 coeff[5], coeff_lo[5];
  QZ_BRV_AMREFR_amr_gain_coeff_scale(frac_coeff, exp_max, 5, coeff, coeff_lo);
  Word32 dist_min = kMax32;
  int cod_ind = 0, pit_ind = 0;
  for (int j = 0; j < 3; j++) {
    const Word16 g_pitch = cand[j];
    const Word16 g2_pitch = mult(g_pitch, g_pitch);
    Word32 L_tmp0 = Mpy_32_16(coeff[0], coeff_lo[0], g2_pitch);
    L_tmp0 = Mac_32_16(L_tmp0, coeff[1], coeff_lo[1], g_pitch);
    for (int i = 0; i < kNbQuaCode; i++) {
      const Word16 g_code = mult(table[3 * i], gcode0);
      Word16 g2_code_h, g2_code_l, g_pit_cod_h, g_pit_cod_l;
      L_Extract(L_mult(g_code, g_code), &g2_code_h, &g2_code_l);
      L_Extract(L_mult(g_code, g_pitch), &g_pit_cod_h, &g_pit_cod_l);
      Word32 L_tmp = Mac_32(L_tmp0, coeff[2], coeff_lo[2], g2_code_h, g2_code_l);
      L_tmp = Mac_32_16(L_tmp, coeff[3], coeff_lo[3], g_code);
      L_tmp = Mac_32(L_tmp, coeff[4], coeff_lo[4], g_pit_cod_h, g_pit_cod_l);
      if (L_tmp < dist_min) {
        dist_min = L_tmp;
        cod_ind = i;
        pit_ind = j;
      }
    }
  }
  const Word16* p = &table[3 * cod_ind];
  *qua_ener_MR122 = p[1];
  *qua_ener = p[2];
  Word32 L_tmp = L_mult(p[0], gcode0);
  L_tmp = L_shr(L_tmp, sub(9, exp_gcode0));
  *gain_cod = extract_h(L_tmp);
  *gain_cod_ind = static_cast<Word16>(cod_ind);
  *gain_pit = cand[pit_ind];
  *gain_pit_ind = cind[pit_ind];
}

Word16 QZ_BRV_AMREFR_amr_MR795_gain_code_quant_mod(Word16 gain_pit, Word16 exp_gcode0,
                                                   Word16 gcode0, const Word16 frac_en[],
                                                   const Word16 exp_en[], Word16 alpha,
                                                   Word16 gain_cod_unq, Word16* gain_cod,
                                                   Word16* qua_ener_MR122, Word16* qua_ener) {
  const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_code;
  Word16 coeff[5], coeff_lo[5], exp_coeff[5];
  const Word16 gain_code = shl(*gain_cod, sub(10, exp_gcode0));
  const Word16 g2_pitch = mult(gain_pit, gain_pit);
  const Word16 one_alpha = add(sub(32767, alpha), 1);
  Word16 tmp = extract_h(L_shl(L_mult(alpha, frac_en[1]), 1));
  Word32 L_t1 = L_mult(tmp, g2_pitch);
  exp_coeff[1] = sub(exp_en[1], 15);
  tmp = extract_h(L_shl(L_mult(alpha, frac_en[2]), 1));
  coeff[2] = mult(tmp, gain_pit);
  exp_coeff[2] = add(exp_en[2], sub(exp_gcode0, 10));
  coeff[3] = extract_h(L_shl(L_mult(alpha, frac_en[3]), 1));
  exp_coeff[3] = add(exp_en[3], sub(shl(exp_gcode0, 1), 7));
  coeff[4] = mult(one_alpha, frac_en[3]);
  exp_coeff[4] = add(exp_coeff[3], 1);
  Word16 exp;
  Word32 L_t0 = sqrt_l_exp(L_mult(alpha, frac_en[0]), &exp);
  exp = add(exp, 47);
  exp_coeff[0] = sub(exp_en[0], exp);
  Word16 e_max = add(exp_coeff[0], 31);
  for (int i = 1; i <= 4; i++) {
    if (exp_coeff[i] > e_max) e_max = exp_coeff[i];
  }
  L_t1 = L_shr(L_t1, sub(e_max, exp_coeff[1]));
  for (int i = 2; i <= 4; i++) {
    Word32 L_tmp = L_deposit_h(coeff[i]);
    L_tmp = L_shr(L_tmp, sub(e_max, exp_coeff[i]));
    L_Extract(L_tmp, &coeff[i], &coeff_lo[i]);
  }
  tmp = sub(sub(e_max, 31), exp_coeff[0]);
  L_t0 = L_shr(L_t0, shr(tmp, 1));
  if ((tmp & 1) != 0) {
    L_Extract(L_t0, &coeff[0], &coeff_lo[0]);
    L_t0 = Mpy_32_16(coeff[0], coeff_lo[0], 23170);  // 1/sqrt(2)
  }
  Word32 dist_min = kMax32;
  int index = 0;
  for (int i = 0; i < kNbQuaCode; i++) {
    const Word16 g_code = mult(table[3 * i], gcode0);
    if (g_code >= gain_code) break;
    Word16 g2_code_h, g2_code_l, d2_code_h, d2_code_l;
    L_Extract(L_mult(g_code, g_code), &g2_code_h, &g2_code_l);
    tmp = sub(g_code, gain_cod_unq);
    L_Extract(L_mult(tmp, tmp), &d2_code_h, &d2_code_l);
    Word32 L_tmp = Mac_32_16(L_t1, coeff[2], coeff_lo[2], g_code);
    L_tmp = Mac_32(L_tmp, coeff[3], coeff_lo[3], g2_code_h, g2_code_l);
    L_tmp = sqrt_l_exp(L_tmp, &exp);
    L_tmp = L_shr(L_tmp, shr(exp, 1));
    tmp = round_h(L_sub(L_tmp, L_t0));
    L_tmp = L_mult(tmp, tmp);
    L_tmp = Mac_32(L_tmp, coeff[4], coeff_lo[4], d2_code_h, d2_code_l);
    if (L_tmp < dist_min) {
      dist_min = L_tmp;
      index = i;
    }
  }
  const Word16* p = &table[3 * index];
  *qua_ener_MR122 = p[1];
  *qua_ener = p[2];
  Word32 L_tmp = L_mult(p[0], gcode0);
  L_tmp = L_shr(L_tmp, sub(9, exp_gcode0));
  *gain_cod = extract_h(L_tmp);
  return static_cast<Word16>(index);
}

// Energies of the residual, the adaptive excitation, their correlation with the code and the
// LTP residual, and the LTP prediction gain (ltpg, Q13 of log2).
void QZ_BRV_AMREFR_amr_calc_unfilt_energies(const Word16 res[], const Word16 exc[],
                                            const Word16 code[], Word16 gain_pit, Word16 frac_en[],
                                            Word16 exp_en[], Word16* ltpg) {
  Word32 s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (int i = 0; i < kSubfr; i++) {
    s1 = L_mac(s1, res[i], res[i]);
    s2 = L_mac(s2, exc[i], exc[i]);
    s3 = L_mac(s3, exc[i], code[i]);
    const Word16 tmp = sub(res[i], round_h(L_shl(L_mult(exc[i], gain_pit), 1)));
    s4 = L_mac(s4, tmp, tmp);
  }
  Word16 exp;
  if (s1 < 400L) {
    frac_en[0] = 0;
    exp_en[0] = -15;
  } else {
    exp = norm_l(s1);
    frac_en[0] = extract_h(L_shl(s1, exp));
    exp_en[0] = sub(15, exp);
  }
  exp = norm_l(s2);
  frac_en[1] = extract_h(L_shl(s2, exp));
  exp_en[1] = sub(15, exp);
  exp = norm_l(s3);
  frac_en[2] = extract_h(L_shl(s3, exp));
  exp_en[2] = sub(2, exp);
  exp = norm_l(s4);
  const Word16 ltp_res_en = extract_h(L_shl(s4, exp));
  exp = sub(15, exp);
  frac_en[3] = ltp_res_en;
  exp_en[3] = exp;
  if (ltp_res_en > 0 && frac_en[0] != 0) {
    const Word16 pred_gain = div_s(shr(frac_en[0], 1), ltp_res_en);
    exp = sub(exp, exp_en[0]);
    Word32 L_temp = L_deposit_h(pred_gain);
    L_temp = L_shr(L_temp, add(exp, 3));
    Word16 ltpg_exp, ltpg_frac;
    Log2(L_temp, &ltpg_exp, &ltpg_frac);
    L_temp = L_Comp(sub(ltpg_exp, 27), ltpg_frac);
    *ltpg = round_h(L_shl(L_temp, 13));
  } else {
    *ltpg = 0;
  }
}

// Adaptation factor of the codebook gain criterion from the LTP gain history and onsets.
Word16 QZ_BRV_AMREFR_amr_gain_adapt(amrnb::GainQuantState* st, Word16 ltpg, Word16 gain_cod) {
  Word16 adapt;
  if (ltpg <= 2721) {
    adapt = 0;
  } else if (ltpg <= 5443) {
    adapt = 1;
  } else {
    adapt = 2;
  }
  if (shr_r(gain_cod, 1) > st->prev_gc && gain_cod > 200) {
    st->onset = 8;
  } else if (st->onset != 0) {
    st->onset = sub(st->onset, 1);
  }
  if (st->onset != 0 && adapt < 2) adapt = add(adapt, 1);
  st->ltpg_mem[0] = ltpg;
  Word16 filt = QZ_BRV_AMREFR_amr_gmed_n(st->ltpg_mem, 5);
  Word16 result;
  if (adapt == 0) {
    if (filt > 5443) {
      result = 0;
    } else if (filt < 0) {
      result = 16384;
    } else {
      filt = shl(filt, 2);
      result = sub(16384, mult(24660, filt));
    }
  } else {
    result = 0;
  }
  if (st->prev_alpha == 0) result = shr(result, 1);
  st->prev_alpha = result;
  st->prev_gc = gain_cod;
  for (int i = 4; i > 0; i--) st->ltpg_mem[i] = st->ltpg_mem[i - 1];
  return result;
}

}  // namespace

Word16 QZ_BRV_AMREFR_amr_MR795_gain_quant(amrnb::GainQuantState* st, const Word16 res[],
                                          const Word16 exc[], const Word16 code[],
                                          const Word16 frac_coeff[], const Word16 exp_coeff[],
                                          Word16 exp_code_en, Word16 frac_code_en,
                                          Word16 exp_gcode0, Word16 frac_gcode0,
                                          Word16 cod_gain_frac, Word16 cod_gain_exp,
                                          Word16 gp_limit, Word16* gain_pit, Word16* gain_cod,
                                          Word16* qua_ener_MR122, Word16* qua_ener, Word16* prm) {
  Word16 cand[3], cind[3];
  Word16 gain_pit_index = QGainPitchCandidates(gp_limit, gain_pit, cand, cind);
  const Word16 gcode0 = extract_l(Pow2(14, frac_gcode0));
  Word16 gain_cod_index;
  QZ_BRV_AMREFR_amr_MR795_gain_code_quant3(exp_gcode0, gcode0, cand, cind, frac_coeff, exp_coeff,
                                           gain_pit, &gain_pit_index, gain_cod, &gain_cod_index,
                                           qua_ener_MR122, qua_ener);
  Word16 frac_en[4], exp_en[4], ltpg;
  QZ_BRV_AMREFR_amr_calc_unfilt_energies(res, exc, code, *gain_pit, frac_en, exp_en, &ltpg);
  const Word16 alpha = QZ_BRV_AMREFR_amr_gain_adapt(st, ltpg, *gain_cod);
  if (frac_en[0] != 0 && alpha > 0) {
    // The code energy of the prediction replaces the LTP residual energy.
    frac_en[3] = frac_code_en;
    exp_en[3] = exp_code_en;
    const Word16 gain_cod_unq = shl(cod_gain_frac, add(sub(cod_gain_exp, exp_gcode0), 10));
    gain_cod_index = QZ_BRV_AMREFR_amr_MR795_gain_code_quant_mod(
        *gain_pit, exp_gcode0, gcode0, frac_en, exp_en, alpha, gain_cod_unq, gain_cod,
        qua_ener_MR122, qua_ener);
  }
  prm[0] = gain_pit_index;
  prm[1] = gain_cod_index;
  return 2;
}
