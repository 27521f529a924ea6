// Fixed-point math routines of the 3GPP AMR codecs (TS 26.073 narrowband, TS 26.173
// wideband): base-2 logarithm and power, square root and inverse square root, the integer
// logarithm of the wideband VAD, the saturating shift by 15 and the normalised dot product.
//
// Each routine computes exactly what the standard's routine of the same name computes, built
// from the basic operators, so the codecs above it stay bit-exact. Like the operators, the
// codecs wrap them under their own prefixes.
//
// Formats: a value in "normalised" form is a Q31 mantissa frac in 0x40000000..0x7fffffff
// with an exponent, value = frac * 2^exp (TS 26.173's convention); log2 results are an
// integer part (exponent) and a Q15 fractional part (fraction).
#ifndef ZEV_MATH_OP_H
#define ZEV_MATH_OP_H

#include "zev_basic_op.h"
#include "zev_math_tables.h"

namespace zev_bop {

// log2 of a value already normalised by norm_l: x = L_shl(value, shift), shift = norm_l
// (value). exponent = 30 - shift, fraction from the table by linear interpolation on bits
// 10..24. Both results are 0 when x <= 0.
inline void Log2_norm(Word32 x, Word16 shift, Word16* exponent, Word16* fraction) {
  if (x <= 0) {
    *exponent = 0;
    *fraction = 0;
    return;
  }
  *exponent = sub(30, shift);
  Word16 i = static_cast<Word16>((x >> 25) - 32);  // 0..31: x is normalised
  Word16 a = static_cast<Word16>((x >> 10) & 0x7fff);
  Word32 y = L_deposit_h(kLog2Table[i]);
  y = L_msu(y, sub(kLog2Table[i], kLog2Table[i + 1]), a);
  *fraction = extract_h(y);
}

// log2 of x (integer part 0..30 and Q15 fraction); 0 and 0 for x <= 0.
inline void Log2(Word32 x, Word16* exponent, Word16* fraction) {
  Word16 shift = norm_l(x);
  Log2_norm(L_shl(x, shift), shift, exponent, fraction);
}

// 2^(exponent + fraction), fraction in Q15 (0..32767): table and interpolation give
// 2^fraction in Q30, then a rounded shift by 30 - exponent; 0 once that shift passes 31.
inline Word32 Pow2(Word16 exponent, Word16 fraction) {
  // fraction >> 10 picks the table interval (always 0..31, also for a fraction out of range),
  // the low ten bits in Q15 interpolate.
  Word16 i = static_cast<Word16>((fraction >> 10) & 31);
  Word16 a = static_cast<Word16>((fraction & 0x3ff) << 5);
  Word32 x = L_deposit_h(kPow2Table[i]);
  x = L_msu(x, sub(kPow2Table[i], kPow2Table[i + 1]), a);
  return L_shr_r(x, sub(30, exponent));
}

// Square root of x > 0: returns sqrt(x * 2^exp) in Q31 with *exp the even left shift that was
// applied (the caller shifts the result right by *exp / 2). 0 with *exp 0 for x <= 0.
inline Word32 sqrt_l_exp(Word32 x, Word16* exp) {
  if (x <= 0) {
    *exp = 0;
    return 0;
  }
  Word16 e = static_cast<Word16>(norm_l(x) & 0xfffe);  // the next even shift below
  x = L_shl(x, e);                                     // 0x20000000..0x7fffffff
  *exp = e;
  Word16 i = static_cast<Word16>((x >> 25) - 16);  // 0..47
  Word16 a = static_cast<Word16>((x >> 10) & 0x7fff);
  Word32 y = L_deposit_h(kSqrtTable[i]);
  return L_msu(y, sub(kSqrtTable[i], kSqrtTable[i + 1]), a);
}

// 1/sqrt(x) of TS 26.073: x in Q30 and the result in Q30; 0x3fffffff for x <= 0.
inline Word32 Inv_sqrt(Word32 x) {
  if (x <= 0) return 0x3fffffff;
  Word16 e = norm_l(x);
  x = L_shl(x, e);
  e = sub(30, e);
  if ((e & 1) == 0) x = L_shr(x, 1);  // even exponent: the mantissa takes one halving
  e = add(shr(e, 1), 1);
  Word16 i = static_cast<Word16>((x >> 25) - 16);  // 0..47
  Word16 a = static_cast<Word16>((x >> 10) & 0x7fff);
  Word32 y = L_deposit_h(kInvSqrtTable[i]);
  y = L_msu(y, sub(kInvSqrtTable[i], kInvSqrtTable[i + 1]), a);
  return L_shr(y, e);
}

// 1/sqrt of a normalised value of TS 26.173: *frac in 0x40000000..0x7fffffff (or <= 0) and
// *exp in, 1/sqrt(frac * 2^exp) as a normalised pair out. A fraction <= 0 gives MAX_32 with
// exponent 0.
inline void Isqrt_n(Word32* frac, Word16* exp) {
  if (*frac <= 0) {
    *exp = 0;
    *frac = kMax32;
    return;
  }
  if ((*exp & 1) == 1) *frac = L_shr(*frac, 1);  // odd exponent: halve the mantissa
  *exp = negate(shr(sub(*exp, 1), 1));
  Word16 i = static_cast<Word16>((*frac >> 25) - 16);  // 0..47
  Word16 a = static_cast<Word16>((*frac >> 10) & 0x7fff);
  *frac = L_sub(kInvSqrtSteps.shifted[i], L_mult(kInvSqrtSteps.diff[i], a));
}

// 1/sqrt(x) of TS 26.173 for x in Q0, result in Q31.
inline Word32 Isqrt(Word32 x) {
  Word16 e = norm_l(x);
  x = L_shl(x, e);
  e = static_cast<Word16>(31 - e);
  Isqrt_n(&x, &e);
  return L_shl(x, e);
}

// The integer logarithm of the wideband VAD (TS 26.173 ilog2): about 1024 * (31 - log2(m))
// with the standard's saturating squares; m <= 0 counts as 1.
inline Word16 ilog2(Word16 mant) {
  if (mant <= 0) mant = 1;
  Word16 ex = norm_s(mant);
  mant = shl(mant, ex);
  for (int k = 0; k < 3; ++k) mant = mult(mant, mant);
  Word32 l = L_mult(mant, mant);
  Word16 ex2 = norm_l(l);
  mant = extract_h(L_shl(l, ex2));
  Word16 res = add(shl(add(ex, 16), 10), shl(ex2, 6));
  return sub(add(res, 127), shr(mant, 8));
}

// L_shl(x, 15): MAX_32 above 65535, MIN_32 below -65536, else x * 32768.
inline Word32 L_shl15(Word32 x) {
  if (x > 65535) return kMax32;
  if (x < -65536) return kMin32;
  return static_cast<Word32>(static_cast<uint32_t>(x) << 15);
}

// Normalised dot product of TS 26.173: sum = 1 + sum of L_mult(x[i], y[i]), each addition
// saturating, in index order; returns L_shl(sum, norm_l(sum)) with *exp = 30 - norm_l(sum).
// Reads exactly n elements of each vector, whatever n is.
inline Word32 Dot_product12(const Word16* x, const Word16* y, int n, Word16* exp) {
  Word32 sum = 1;
  for (int i = 0; i < n; ++i) sum = L_mac(sum, x[i], y[i]);
  Word16 sft = norm_l(sum);
  *exp = static_cast<Word16>(30 - sft);
  return L_shl(sum, sft);
}

}  // namespace zev_bop

#endif  // ZEV_MATH_OP_H
