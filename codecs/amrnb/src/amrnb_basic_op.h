// The basic operators and the 32-bit and transcendental math routines under the AMR
// narrowband prefix. The arithmetic lives once in codecs/common; these names keep the codec's
// routines readable next to TS 26.073, which they follow bit for bit.
#ifndef AMRNB_BASIC_OP_H
#define AMRNB_BASIC_OP_H

#include "zev_basic_op.h"
#include "zev_math_op.h"

using Word16 = zev_bop::Word16;
using Word32 = zev_bop::Word32;

inline Word16 QZ_BRV_AMREFR_add(Word16 a, Word16 b) { return zev_bop::add(a, b); }
inline Word16 QZ_BRV_AMREFR_sub(Word16 a, Word16 b) { return zev_bop::sub(a, b); }
inline Word16 QZ_BRV_AMREFR_mult(Word16 a, Word16 b) { return zev_bop::mult(a, b); }
inline Word16 QZ_BRV_AMREFR_mult_r(Word16 a, Word16 b) { return zev_bop::mult_r(a, b); }
inline Word16 QZ_BRV_AMREFR_i_mult(Word16 a, Word16 b) { return zev_bop::i_mult(a, b); }
inline Word16 QZ_BRV_AMREFR_shl(Word16 a, Word16 n) { return zev_bop::shl(a, n); }
inline Word16 QZ_BRV_AMREFR_shr(Word16 a, Word16 n) { return zev_bop::shr(a, n); }
inline Word16 QZ_BRV_AMREFR_shr_r(Word16 a, Word16 n) { return zev_bop::shr_r(a, n); }
inline Word16 QZ_BRV_AMREFR_div_s(Word16 num, Word16 den) { return zev_bop::div_s(num, den); }
inline Word16 QZ_BRV_AMREFR_negate(Word16 a) { return zev_bop::negate(a); }
inline Word16 QZ_BRV_AMREFR_abs_s(Word16 a) { return zev_bop::abs_s(a); }
inline Word16 QZ_BRV_AMREFR_norm_s(Word16 a) { return zev_bop::norm_s(a); }
inline Word16 QZ_BRV_AMREFR_norm_l(Word32 x) { return zev_bop::norm_l(x); }
inline Word16 QZ_BRV_AMREFR_extract_h(Word32 x) { return zev_bop::extract_h(x); }
inline Word16 QZ_BRV_AMREFR_extract_l(Word32 x) { return zev_bop::extract_l(x); }
inline Word16 QZ_BRV_AMREFR_round(Word32 x) { return zev_bop::round_h(x); }
inline Word16 QZ_BRV_AMREFR_saturate(Word32 x) { return zev_bop::saturate(x); }
inline Word32 QZ_BRV_AMREFR_L_deposit_h(Word16 a) { return zev_bop::L_deposit_h(a); }
inline Word32 QZ_BRV_AMREFR_L_deposit_l(Word16 a) { return zev_bop::L_deposit_l(a); }
inline Word32 QZ_BRV_AMREFR_L_add(Word32 a, Word32 b) { return zev_bop::L_add(a, b); }
inline Word32 QZ_BRV_AMREFR_L_sub(Word32 a, Word32 b) { return zev_bop::L_sub(a, b); }
inline Word32 QZ_BRV_AMREFR_L_negate(Word32 a) { return zev_bop::L_negate(a); }
inline Word32 QZ_BRV_AMREFR_L_abs(Word32 a) { return zev_bop::L_abs(a); }
inline Word32 QZ_BRV_AMREFR_L_mult(Word16 a, Word16 b) { return zev_bop::L_mult(a, b); }
inline Word32 QZ_BRV_AMREFR_L_mult0(Word16 a, Word16 b) { return zev_bop::L_mult0(a, b); }
inline Word32 QZ_BRV_AMREFR_L_mac(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_mac(acc, a, b);
}
inline Word32 QZ_BRV_AMREFR_L_msu(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_msu(acc, a, b);
}
inline Word32 QZ_BRV_AMREFR_L_mac0(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_mac0(acc, a, b);
}
inline Word32 QZ_BRV_AMREFR_L_msu0(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_msu0(acc, a, b);
}
inline Word16 QZ_BRV_AMREFR_mac_r(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::mac_r(acc, a, b);
}
inline Word16 QZ_BRV_AMREFR_msu_r(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::msu_r(acc, a, b);
}
inline Word32 QZ_BRV_AMREFR_L_shl(Word32 x, Word16 n) { return zev_bop::L_shl(x, n); }
inline Word32 QZ_BRV_AMREFR_L_shr(Word32 x, Word16 n) { return zev_bop::L_shr(x, n); }
inline Word32 QZ_BRV_AMREFR_L_shr_r(Word32 x, Word16 n) { return zev_bop::L_shr_r(x, n); }

// Double precision: x = hi * 2^16 + lo * 2 (lo 0..32767 for x >= 0).
inline void QZ_BRV_AMREFR_L_Extract(Word32 x, Word16* hi, Word16* lo) {
  zev_bop::L_Extract(x, hi, lo);
}
inline Word32 QZ_BRV_AMREFR_L_Comp(Word16 hi, Word16 lo) { return zev_bop::L_Comp(hi, lo); }
inline Word32 QZ_BRV_AMREFR_Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
  return zev_bop::Mpy_32(hi1, lo1, hi2, lo2);
}
// Mpy_32 and Mpy_32_16 with their 32-bit operands given whole (split as L_Extract splits).
inline Word32 QZ_BRV_AMREFR_Mpy_31(Word32 x, Word32 y) { return zev_bop::Mpy_31(x, y); }
inline Word32 QZ_BRV_AMREFR_Mpy_32_16(Word16 hi, Word16 lo, Word16 n) {
  return zev_bop::Mpy_32_16(hi, lo, n);
}
inline Word32 QZ_BRV_AMREFR_Mpy_31_16(Word32 x, Word16 n) { return zev_bop::Mpy_31_16(x, n); }
// numerator / denominator for 0 < numerator < denominator, denominator normalised, in Q31.
inline Word32 QZ_BRV_AMREFR_amr_Div_32(Word32 num, Word32 den) { return zev_bop::Div_32(num, den); }

inline void QZ_BRV_AMREFR_amr_Log2(Word32 x, Word16* exponent, Word16* fraction) {
  zev_bop::Log2(x, exponent, fraction);
}
inline void QZ_BRV_AMREFR_amr_Log2_norm(Word32 x, Word16 shift, Word16* exponent,
                                        Word16* fraction) {
  zev_bop::Log2_norm(x, shift, exponent, fraction);
}
inline Word32 QZ_BRV_AMREFR_amr_Pow2(Word16 exponent, Word16 fraction) {
  return zev_bop::Pow2(exponent, fraction);
}
inline Word32 QZ_BRV_AMREFR_amr_sqrt_l_exp(Word32 x, Word16* exp) {
  return zev_bop::sqrt_l_exp(x, exp);
}
inline Word32 QZ_BRV_AMREFR_amr_Inv_sqrt(Word32 x) { return zev_bop::Inv_sqrt(x); }

#endif  // AMRNB_BASIC_OP_H
