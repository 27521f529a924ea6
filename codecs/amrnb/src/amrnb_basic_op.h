// The shared fixed-point arithmetic for the AMR narrowband codec: the codec's routines call the
// basic operators of codecs/common directly; the double-precision and math routines also
// carry the codec's own prefixed names. The arithmetic lives once in codecs/common and
// follows TS 26.073 bit for bit.
#ifndef AMRNB_BASIC_OP_H
#define AMRNB_BASIC_OP_H

#include "zev_basic_op.h"
#include "zev_math_op.h"

using Word16 = zev_bop::Word16;
using Word32 = zev_bop::Word32;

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
// The enhanced voice activity detector's name for the same routine.
inline Word32 QZ_BRV_AMREFR_sqrt_l_exp(Word32 x, Word16* exp) {
  return zev_bop::sqrt_l_exp(x, exp);
}
inline Word32 QZ_BRV_AMREFR_amr_Inv_sqrt(Word32 x) { return zev_bop::Inv_sqrt(x); }

#endif  // AMRNB_BASIC_OP_H
