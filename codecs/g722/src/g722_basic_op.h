// The basic operators under the G.722 prefix. The arithmetic lives once in the shared
// header; these names keep the codec's routines readable next to the standard it follows.
#ifndef G722_BASIC_OP_H
#define G722_BASIC_OP_H

#include "zev_basic_op.h"

using Word16 = zev_bop::Word16;
using Word32 = zev_bop::Word32;

inline Word16 QZ_BRV_G722_add(Word16 a, Word16 b) { return zev_bop::add(a, b); }
inline Word16 QZ_BRV_G722_sub(Word16 a, Word16 b) { return zev_bop::sub(a, b); }
inline Word16 QZ_BRV_G722_mult(Word16 a, Word16 b) { return zev_bop::mult(a, b); }
inline Word16 QZ_BRV_G722_mult_r(Word16 a, Word16 b) { return zev_bop::mult_r(a, b); }
inline Word32 QZ_BRV_G722_L_mult(Word16 a, Word16 b) { return zev_bop::L_mult(a, b); }
inline Word32 QZ_BRV_G722_L_mac(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_mac(acc, a, b);
}
inline Word32 QZ_BRV_G722_L_msu(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_msu(acc, a, b);
}
inline Word32 QZ_BRV_G722_L_add(Word32 a, Word32 b) { return zev_bop::L_add(a, b); }
inline Word32 QZ_BRV_G722_L_sub(Word32 a, Word32 b) { return zev_bop::L_sub(a, b); }
inline Word32 QZ_BRV_G722_L_negate(Word32 a) { return zev_bop::L_negate(a); }
inline Word32 QZ_BRV_G722_L_abs(Word32 a) { return zev_bop::L_abs(a); }
inline Word16 QZ_BRV_G722_round(Word32 x) { return zev_bop::round_h(x); }
inline Word16 QZ_BRV_G722_shl(Word16 a, Word16 n) { return zev_bop::shl(a, n); }
inline Word16 QZ_BRV_G722_shr(Word16 a, Word16 n) { return zev_bop::shr(a, n); }
inline Word32 QZ_BRV_G722_L_shl(Word32 x, Word16 n) { return zev_bop::L_shl(x, n); }
inline Word32 QZ_BRV_G722_L_shr(Word32 x, Word16 n) { return zev_bop::L_shr(x, n); }
inline Word16 QZ_BRV_G722_norm_s(Word16 a) { return zev_bop::norm_s(a); }
inline Word16 QZ_BRV_G722_norm_l(Word32 x) { return zev_bop::norm_l(x); }
inline Word16 QZ_BRV_G722_div_s(Word16 num, Word16 den) { return zev_bop::div_s(num, den); }
inline Word16 QZ_BRV_G722_abs_s(Word16 a) { return zev_bop::abs_s(a); }
inline Word16 QZ_BRV_G722_negate(Word16 a) { return zev_bop::negate(a); }
inline Word16 QZ_BRV_G722_extract_h(Word32 x) { return zev_bop::extract_h(x); }
inline Word16 QZ_BRV_G722_extract_l(Word32 x) { return zev_bop::extract_l(x); }
inline Word32 QZ_BRV_G722_L_deposit_h(Word16 a) { return zev_bop::L_deposit_h(a); }
inline Word32 QZ_BRV_G722_L_deposit_l(Word16 a) { return zev_bop::L_deposit_l(a); }
inline Word16 QZ_BRV_G722_saturate(Word32 x) { return zev_bop::saturate(x); }
inline Word32 QZ_BRV_G722_L_mult0(Word16 a, Word16 b) { return zev_bop::L_mult0(a, b); }
inline Word32 QZ_BRV_G722_L_mac0(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_mac0(acc, a, b);
}
inline Word32 QZ_BRV_G722_L_msu0(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_msu0(acc, a, b);
}
inline Word16 QZ_BRV_G722_i_mult(Word16 a, Word16 b) { return zev_bop::i_mult(a, b); }
inline void QZ_BRV_G722_L_Extract(Word32 x, Word16* hi, Word16* lo) {
  zev_bop::L_Extract(x, hi, lo);
}
inline Word32 QZ_BRV_G722_L_Comp(Word16 hi, Word16 lo) { return zev_bop::L_Comp(hi, lo); }
inline Word32 QZ_BRV_G722_Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
  return zev_bop::Mpy_32(hi1, lo1, hi2, lo2);
}
inline Word32 QZ_BRV_G722_Mpy_32_16(Word16 hi, Word16 lo, Word16 n) {
  return zev_bop::Mpy_32_16(hi, lo, n);
}
inline Word32 QZ_BRV_G722_Div_32(Word32 num, Word16 den_hi, Word16 den_lo) {
  return zev_bop::Div_32(num, den_hi, den_lo);
}
inline Word32 QZ_BRV_G722_L_add_overflow(Word32 a, Word32 b, Word16* overflow) {
  return zev_bop::L_add_overflow(a, b, overflow);
}
inline Word32 QZ_BRV_G722_L_mac0_overflow(Word32 acc, Word16 a, Word16 b, Word16* overflow) {
  return zev_bop::L_mac0_overflow(acc, a, b, overflow);
}

// Copies or clears n 16-bit words; n <= 0 does nothing.
inline void QZ_BRV_G722_W16copy(Word16* dst, const Word16* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i];
}
inline void QZ_BRV_G722_W16zero(Word16* buf, int n) {
  for (int i = 0; i < n; ++i) buf[i] = 0;
}

#endif  // G722_BASIC_OP_H
