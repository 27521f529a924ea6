// Joint quantisation of the pitch and code gains of one subframe (encoder side). The code
// gain is coded as a correction of a gain predicted from the last four quantised energies.
//
// The search rounds the three table products (g_code x gcode0, g_pitch^2, g_pitch x g_code);
// a build with AMRWB_GAIN_TRUNCATED_PRODUCTS defined truncates them instead and names the
// routine QZ_BRV_AMRWB_Q_gain2_truncated, so that tests can hold both forms side by side.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

#ifdef AMRWB_GAIN_TRUNCATED_PRODUCTS
#define AMRWB_Q_GAIN2 QZ_BRV_AMRWB_Q_gain2_truncated
#define AMRWB_Q_GAIN2_SEARCH QZ_BRV_AMRWB_Q_gain2_search_truncated
#else
#define AMRWB_Q_GAIN2 QZ_BRV_AMRWB_Q_gain2
#define AMRWB_Q_GAIN2_SEARCH QZ_BRV_AMRWB_Q_gain2_search
#endif

namespace amrwb {
namespace {

inline Word16 TableProduct(Word16 a, Word16 b) {
#ifdef AMRWB_GAIN_TRUNCATED_PRODUCTS
  return mult(a, b);
#else
  return mult_r(a, b);
#endif
}

constexpr Word16 kPred[4] = {4096, 3277, 2458, 1638};  // MA prediction, Q13
constexpr Word16 kMeanEner = 30;                       // dB
constexpr Word16 kRange = 64;

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int16_t AMRWB_Q_GAIN2_SEARCH(const int16_t* table, int16_t size, const int16_t* coeff,
                             const int16_t* coeff_lo, int16_t gcode0) {
  // The first entry of least error wins.
  Word32 dist_min = kMax32;
  Word16 best = 0;
  const Word16* p = table;
  for (Word16 i = 0; i < size; ++i, p += 2) {
    const Word16 g_pitch = p[0];
    const Word16 g_code = TableProduct(p[1], gcode0);
    const Word16 g2_pitch = TableProduct(g_pitch, g_pitch);
    const Word16 g_pit_cod = TableProduct(g_code, g_pitch);
    Word16 g2_code, g2_code_lo;
    L_Extract(L_mult(g_code, g_code), &g2_code, &g2_code_lo);

    Word32 dist = L_shr(L_mult(coeff[2], g2_code_lo), 3);
    dist = L_mac(dist, coeff_lo[0], g2_pitch);
    dist = L_mac(dist, coeff_lo[1], g_pitch);
    dist = L_mac(dist, coeff_lo[2], g2_code);
    dist = L_mac(dist, coeff_lo[3], g_code);
    dist = L_mac(dist, coeff_lo[4], g_pit_cod);
    dist = L_shr(dist, 12);
    dist = L_mac(dist, coeff[0], g2_pitch);
    dist = L_mac(dist, coeff[1], g_pitch);
    dist = L_mac(dist, coeff[2], g2_code);
    dist = L_mac(dist, coeff[3], g_code);
    dist = L_mac(dist, coeff[4], g_pit_cod);
    if (L_sub(dist, dist_min) < 0) {
      dist_min = dist;
      best = i;
    }
  }
  return best;
}

int16_t AMRWB_Q_GAIN2(const int16_t* xn, const int16_t* y1, int16_t Q_xn, const int16_t* y2,
                      const int16_t* code, const int16_t* g_coeff, int16_t nbits, int16_t* gain_pit,
                      int32_t* gain_cod, int16_t gp_clip, int16_t* past_qua_en) {
  // Search range.
  const Word16* table;
  Word16 min_ind = 0, size = kRange;
  if (nbits == 6) {
    table = QZ_BRV_AMRWB_t_qua_gain6b;
    if (gp_clip == 1) size = sub(size, 16);  // pitch gain below 1.0
  } else {
    table = QZ_BRV_AMRWB_t_qua_gain7b;
    const Word16 count = gp_clip == 1 ? 37 : kRange;
    const Word16* p = table + kRange;  // entry 32: the pitch gains of entries 32..95
    for (Word16 i = 0; i < count; ++i) {
      if (sub(*gain_pit, p[2 * i]) > 0) min_ind = add(min_ind, 1);
    }
  }

  // Coefficients of the error energy with their exponents:
  // <y1 y1>, -2 <xn y1>, <y2 y2>, -2 <xn y2>, 2 <y1 y2>.
  Word16 coeff[5], coeff_lo[5], exp_coeff[5], exp;
  coeff[0] = g_coeff[0];
  exp_coeff[0] = g_coeff[1];
  coeff[1] = negate(g_coeff[2]);
  exp_coeff[1] = add(g_coeff[3], 1);
  coeff[2] = extract_h(QZ_BRV_AMRWB_Dot_product12(y2, y2, 64, &exp));
  exp_coeff[2] = add(sub(exp, 18), shl(Q_xn, 1));
  coeff[3] = extract_h(L_negate(QZ_BRV_AMRWB_Dot_product12(xn, y2, 64, &exp)));
  exp_coeff[3] = add(sub(exp, 8), Q_xn);
  coeff[4] = extract_h(QZ_BRV_AMRWB_Dot_product12(y1, y2, 64, &exp));
  exp_coeff[4] = add(sub(exp, 8), Q_xn);

  // Predicted code gain: mean energy - code energy + prediction from the past energies.
  Word16 exp_code, frac;
  Word32 L = QZ_BRV_AMRWB_Dot_product12(code, code, 64, &exp_code);
  exp_code = sub(exp_code, 18 + 6 + 31);
  Log2(L, &exp, &frac);
  exp = add(exp, exp_code);
  L = Mpy_32_16(exp, frac, -24660);  // x -3.0103 (Q13) -> Q14
  L = L_add(L, L_mult(kMeanEner, 8192));
  L = L_shl(L, 10);  // Q24
  for (int i = 0; i < 4; ++i) L = L_mac(L, kPred[i], past_qua_en[i]);
  Word16 gcode0 = extract_h(L);  // Q8

  // gcode0 = 2^(0.166096 gcode0) as mantissa gcode0 and exponent exp_gcode0.
  L = L_shr(L_mult(gcode0, 5443), 8);
  Word16 exp_gcode0;
  L_Extract(L, &exp_gcode0, &frac);
  gcode0 = extract_l(Pow2(14, frac));
  exp_gcode0 = sub(exp_gcode0, 14);

  // Align the coefficients to the largest exponent (with two bits of headroom).
  exp_code = add(exp_gcode0, 4);
  Word16 exp_max[5];
  exp_max[0] = sub(exp_coeff[0], 13);
  exp_max[1] = sub(exp_coeff[1], 14);
  exp_max[2] = add(exp_coeff[2], add(15, shl(exp_code, 1)));
  exp_max[3] = add(exp_coeff[3], exp_code);
  exp_max[4] = add(exp_coeff[4], add(1, exp_code));
  Word16 e_max = exp_max[0];
  for (int i = 1; i < 5; ++i) {
    if (exp_max[i] > e_max) e_max = exp_max[i];
  }
  for (int i = 0; i < 5; ++i) {
    L = L_shr(L_deposit_h(coeff[i]), add(sub(e_max, exp_max[i]), 2));
    L_Extract(L, &coeff[i], &coeff_lo[i]);
    coeff_lo[i] = shr(coeff_lo[i], 3);
  }

  const Word16 index =
      add(AMRWB_Q_GAIN2_SEARCH(table + 2 * min_ind, size, coeff, coeff_lo, gcode0), min_ind);
  *gain_pit = table[2 * index];
  const Word16 g_code = table[2 * index + 1];                     // Q11
  *gain_cod = L_shl(L_mult(g_code, gcode0), add(exp_gcode0, 4));  // Q16

  // Quantised energy 20 log10(g_code) in Q10 into the prediction memory.
  Log2(L_deposit_l(g_code), &exp, &frac);
  L = Mpy_32_16(sub(exp, 11), frac, 24660);
  const Word16 qua_ener = extract_l(L_shr(L, 3));
  for (int i = 3; i > 0; --i) past_qua_en[i] = past_qua_en[i - 1];
  past_qua_en[0] = qua_ener;
  return index;
}

}  // extern "C"
