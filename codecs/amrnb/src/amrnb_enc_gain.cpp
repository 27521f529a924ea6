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
void StoreResults(Word16* pred, const Word16* p, Word16 gcode0, Word16 exp_gcode0, Word16* gain_pit,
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

  exp = exp_max[0];
  for (int i = 9; i > 0; i--) {
    if (exp_max[i] > exp) exp = exp_max[i];
  }
  exp = add(exp, 1);
  Word16 coeff[10], coeff_lo[10];
  for (int i = 0; i < 10; i++) {
    const Word16 frac = i < 5 ? sf0_frac_coeff[i] : sf1_frac_coeff[i - 5];
    Word32 L_tmp = L_deposit_h(frac);
    L_tmp = L_shr(L_tmp, sub(exp, exp_max[i]));
    L_Extract(L_tmp, &coeff[i], &coeff_lo[i]);
  }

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
  StoreResults(pred, &table[4 * index], sf0_gcode0, sf0_exp_gcode0, sf0_gain_pit, sf0_gain_cod);
  // The second subframe's prediction from the updated predictor.
  Word16 unused_exp, unused_frac;
  QZ_BRV_AMREFR_amr_gc_pred(pred, amrnb::MR475, sf1_code_nosharp, &sf1_exp_gcode0, &sf1_frac_gcode0,
                            &unused_exp, &unused_frac);
  sf1_gcode0 = extract_l(Pow2(14, sf1_frac_gcode0));
  StoreResults(pred, &table[4 * index + 2], sf1_gcode0, sf1_exp_gcode0, sf1_gain_pit, sf1_gain_cod);
  return static_cast<Word16>(index);
}
