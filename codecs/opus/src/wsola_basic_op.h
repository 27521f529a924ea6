// The basic operators of the WSOLA stage under its own prefix, the double-precision operators
// of the G.729 reference code and the two fixed-point helpers of the Opus fixed-point build.
// The arithmetic of the ITU-T operators and of Inv_sqrt lives once in the shared headers.
#ifndef OPUS_WSOLA_BASIC_OP_H
#define OPUS_WSOLA_BASIC_OP_H

#include "zev_basic_op.h"
#include "zev_math_op.h"

using Word16 = zev_bop::Word16;
using Word32 = zev_bop::Word32;

inline Word16 QZ_BRV_OPUS_sature(Word32 x) { return zev_bop::saturate(x); }
inline Word16 QZ_BRV_OPUS_extract_l(Word32 x) { return zev_bop::extract_l(x); }
inline Word16 QZ_BRV_OPUS_extract_h(Word32 x) { return zev_bop::extract_h(x); }
inline Word16 QZ_BRV_OPUS_add(Word16 a, Word16 b) { return zev_bop::add(a, b); }
inline Word16 QZ_BRV_OPUS_sub(Word16 a, Word16 b) { return zev_bop::sub(a, b); }
inline Word16 QZ_BRV_OPUS_shl(Word16 a, Word16 n) { return zev_bop::shl(a, n); }
inline Word16 QZ_BRV_OPUS_shr(Word16 a, Word16 n) { return zev_bop::shr(a, n); }
inline Word16 QZ_BRV_OPUS_mult(Word16 a, Word16 b) { return zev_bop::mult(a, b); }
inline Word16 QZ_BRV_OPUS_mult_r(Word16 a, Word16 b) { return zev_bop::mult_r(a, b); }
inline Word32 QZ_BRV_OPUS_L_mult(Word16 a, Word16 b) { return zev_bop::L_mult(a, b); }
inline Word32 QZ_BRV_OPUS_L_mac(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_mac(acc, a, b);
}
inline Word32 QZ_BRV_OPUS_L_msu(Word32 acc, Word16 a, Word16 b) {
  return zev_bop::L_msu(acc, a, b);
}
inline Word32 QZ_BRV_OPUS_L_add(Word32 a, Word32 b) { return zev_bop::L_add(a, b); }
inline Word32 QZ_BRV_OPUS_L_sub(Word32 a, Word32 b) { return zev_bop::L_sub(a, b); }
inline Word32 QZ_BRV_OPUS_L_shl(Word32 x, Word16 n) { return zev_bop::L_shl(x, n); }
inline Word32 QZ_BRV_OPUS_L_shr(Word32 x, Word16 n) { return zev_bop::L_shr(x, n); }
inline Word32 QZ_BRV_OPUS_L_deposit_h(Word16 a) { return zev_bop::L_deposit_h(a); }
inline Word16 QZ_BRV_OPUS_norm_l(Word32 x) { return zev_bop::norm_l(x); }

// Splits a 32-bit value into the high word and a 15-bit low word (G.729 double precision).
inline void QZ_BRV_OPUS_L_Extract(Word32 x, Word16* hi, Word16* lo) {
  zev_bop::L_Extract(x, hi, lo);
}
// Product of two double-precision values, as the G.729 reference code computes it.
inline Word32 QZ_BRV_OPUS_Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
  return zev_bop::Mpy_32(hi1, lo1, hi2, lo2);
}

// 1/sqrt(x) of a positive 32-bit value, interpolated in the G.729 table; 0x3fffffff for x <= 0.
// G.729's routine and table are those of the AMR codecs, step for step and value for value.
inline Word32 QZ_BRV_OPUS_Inv_sqrt(Word32 x) { return zev_bop::Inv_sqrt(x); }

// a/b in Q31 for 0 < b, |a| < 2 b: the fixed-point reciprocal of the Opus fixed-point build,
// with two Newton steps; saturates to +-(2^31 - 1).
Word32 QZ_BRV_OPUS_frac_div32(Word32 a, Word32 b);

// Square root of a non-negative 32-bit value (x in Q14 gives Q14, x in Q30 gives Q15); 0 for 0,
// 32767 from 2^30 on. A fourth-order polynomial, as in the Opus fixed-point build.
Word32 QZ_BRV_OPUS_celt_sqrt(Word32 x);

#endif  // OPUS_WSOLA_BASIC_OP_H
