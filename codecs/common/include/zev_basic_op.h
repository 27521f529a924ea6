// Fixed-point basic operators of the ITU-T speech codec reference code: 16-bit and 32-bit
// arithmetic with saturation, normalisation and the double-precision (hi/lo) helpers.
//
// Every fixed-point codec here computes each step with these operators so that its result is
// defined to the bit on every processor. Codecs do not call this namespace directly: each one
// wraps the operators it needs under its own prefix (for example QZ_BRV_G722_add) in a small
// header of its own.
//
// Conventions: Word16 values are Q15 fractions or integers as the caller decides; "saturate"
// means clamp to the type's range instead of wrapping. No operator keeps a global overflow
// flag: the two that must report one take a flag argument.
#ifndef ZEV_BASIC_OP_H
#define ZEV_BASIC_OP_H

#include <cstdint>

namespace zev_bop {

using Word16 = int16_t;
using Word32 = int32_t;

constexpr Word16 kMax16 = 32767;
constexpr Word16 kMin16 = -32768;
constexpr Word32 kMax32 = 0x7fffffff;
constexpr Word32 kMin32 = static_cast<Word32>(0x80000000u);

inline Word16 saturate(Word32 x) {
  if (x > kMax16) return kMax16;
  if (x < kMin16) return kMin16;
  return static_cast<Word16>(x);
}

inline Word16 add(Word16 a, Word16 b) {
  Word16 r;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? kMin16 : kMax16;
  return r;
}
inline Word16 sub(Word16 a, Word16 b) {
  Word16 r;
  if (__builtin_sub_overflow(a, b, &r)) return a < 0 ? kMin16 : kMax16;
  return r;
}
inline Word16 negate(Word16 a) { return a == kMin16 ? kMax16 : static_cast<Word16>(-a); }
inline Word16 abs_s(Word16 a) { return a == kMin16 ? kMax16 : static_cast<Word16>(a < 0 ? -a : a); }

// Q15 product, truncated: (a*b) >> 15; -1 * -1 saturates to 32767 (the only product whose
// shifted value leaves 16 bits).
inline Word16 mult(Word16 a, Word16 b) {
  Word32 p = (static_cast<Word32>(a) * b) >> 15;
  return p == 32768 ? kMax16 : static_cast<Word16>(p);
}

// Q15 product, rounded.
inline Word16 mult_r(Word16 a, Word16 b) {
  return saturate((static_cast<Word32>(a) * b + 16384) >> 15);
}

inline Word16 shr(Word16 a, Word16 n);

inline Word16 shl(Word16 a, Word16 n) {
  if (n < 0) return shr(a, static_cast<Word16>(n < -16 ? 16 : -n));
  if (n > 15) return a == 0 ? 0 : (a > 0 ? kMax16 : kMin16);
  return saturate(static_cast<Word32>(a) * (static_cast<Word32>(1) << n));
}

inline Word16 shr(Word16 a, Word16 n) {
  if (n < 0) return shl(a, static_cast<Word16>(n < -16 ? 16 : -n));
  if (n >= 15) return a < 0 ? -1 : 0;
  return static_cast<Word16>(a >> n);
}

inline Word16 extract_h(Word32 x) { return static_cast<Word16>(x >> 16); }
inline Word16 extract_l(Word32 x) { return static_cast<Word16>(x & 0xffff); }
inline Word32 L_deposit_h(Word16 a) {
  return static_cast<Word32>(static_cast<uint32_t>(static_cast<uint16_t>(a)) << 16);
}
inline Word32 L_deposit_l(Word16 a) { return a; }

inline Word32 L_saturate(int64_t x) {
  if (x > kMax32) return kMax32;
  if (x < kMin32) return kMin32;
  return static_cast<Word32>(x);
}

inline Word32 L_add(Word32 a, Word32 b) {
  Word32 r;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? kMin32 : kMax32;
  return r;
}
inline Word32 L_sub(Word32 a, Word32 b) {
  Word32 r;
  if (__builtin_sub_overflow(a, b, &r)) return a < 0 ? kMin32 : kMax32;
  return r;
}
inline Word32 L_negate(Word32 a) { return a == kMin32 ? kMax32 : -a; }
inline Word32 L_abs(Word32 a) { return a == kMin32 ? kMax32 : (a < 0 ? -a : a); }

// Doubled product (Q31 from two Q15 values); -1 * -1 saturates.
inline Word32 L_mult(Word16 a, Word16 b) {
  Word32 p = static_cast<Word32>(a) * b;
  return p == 0x40000000 ? kMax32 : p * 2;
}
inline Word32 L_mac(Word32 acc, Word16 a, Word16 b) { return L_add(acc, L_mult(a, b)); }
inline Word32 L_msu(Word32 acc, Word16 a, Word16 b) { return L_sub(acc, L_mult(a, b)); }

// Integer product without the doubling; it cannot overflow 32 bits.
inline Word32 L_mult0(Word16 a, Word16 b) { return static_cast<Word32>(a) * b; }
inline Word32 L_mac0(Word32 acc, Word16 a, Word16 b) { return L_add(acc, L_mult0(a, b)); }
inline Word32 L_msu0(Word32 acc, Word16 a, Word16 b) { return L_sub(acc, L_mult0(a, b)); }

// Integer product saturated to 16 bits.
inline Word16 i_mult(Word16 a, Word16 b) { return saturate(static_cast<Word32>(a) * b); }

inline Word32 L_shr(Word32 x, Word16 n);

inline Word32 L_shl(Word32 x, Word16 n) {
  if (n <= 0) return L_shr(x, static_cast<Word16>(n < -32 ? 32 : -n));
  if (n > 31) return x == 0 ? 0 : (x > 0 ? kMax32 : kMin32);
  return L_saturate(static_cast<int64_t>(x) * (static_cast<int64_t>(1) << n));
}

inline Word32 L_shr(Word32 x, Word16 n) {
  if (n < 0) return L_shl(x, static_cast<Word16>(n < -32 ? 32 : -n));
  if (n >= 31) return x < 0 ? -1 : 0;
  return x >> n;
}

// Upper half of x rounded: (x + 0x8000) >> 16 with saturation.
inline Word16 round_h(Word32 x) { return extract_h(L_add(x, 0x8000)); }

// Left shifts that bring a non-zero value to the top of its word without overflow
// (0 for 0; -1 gives 15 and 31 as in the reference operators).
inline Word16 norm_s(Word16 a) {
  if (a == 0) return 0;
  if (a == -1) return 15;
  uint32_t v = static_cast<uint32_t>(a < 0 ? ~static_cast<Word32>(a) : a);  // 1..32767
  return static_cast<Word16>(__builtin_clz(v) - 17);
}

inline Word16 norm_l(Word32 x) {
  if (x == 0) return 0;
  if (x == -1) return 31;
  uint32_t v = x < 0 ? ~static_cast<uint32_t>(x) : static_cast<uint32_t>(x);  // 1..2^31-1
  return static_cast<Word16>(__builtin_clz(v) - 1);
}

// Q15 quotient of two positive values with num <= den; num == den gives 32767.
// Out-of-range arguments give 0 instead of the reference code's abort.
inline Word16 div_s(Word16 num, Word16 den) {
  if (num <= 0 || den <= 0 || num > den) return 0;
  if (num == den) return kMax16;
  // The reference's 15 steps of restoring division give floor(num * 2^15 / den) exactly.
  return static_cast<Word16>((static_cast<Word32>(num) << 15) / den);
}

// Sums that report saturation through a flag instead of a global.
inline Word32 L_add_overflow(Word32 a, Word32 b, Word16* overflow) {
  int64_t s = static_cast<int64_t>(a) + b;
  if (s > kMax32 || s < kMin32) *overflow = 1;
  return L_saturate(s);
}
inline Word32 L_mac0_overflow(Word32 acc, Word16 a, Word16 b, Word16* overflow) {
  return L_add_overflow(acc, L_mult0(a, b), overflow);
}

// Double precision of G.729: a 32-bit value as hi (upper 16 bits) and lo (next 15 bits),
// value = hi * 2^16 + lo * 2^1.
inline void L_Extract(Word32 x, Word16* hi, Word16* lo) {
  *hi = extract_h(x);
  *lo = extract_l(L_msu(L_shr(x, 1), *hi, 16384));
}
inline Word32 L_Comp(Word16 hi, Word16 lo) { return L_mac(L_deposit_h(hi), lo, 1); }

// (hi1,lo1) * (hi2,lo2) in Q31, the lo*lo term dropped.
inline Word32 Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
  Word32 x = L_mult(hi1, hi2);
  x = L_mac(x, mult(hi1, lo2), 1);
  return L_mac(x, mult(lo1, hi2), 1);
}

inline Word32 Mpy_32_16(Word16 hi, Word16 lo, Word16 n) {
  return L_mac(L_mult(hi, n), mult(lo, n), 1);
}

// num / den for 0 <= num < den, den normalised (hi in 0x4000..0x7fff); result in Q31.
// One Newton step on the reciprocal of den, then the product with num.
inline Word32 Div_32(Word32 num, Word16 den_hi, Word16 den_lo) {
  Word16 approx = div_s(0x3fff, den_hi);  // 1/den in Q14 (rough)
  Word32 t = Mpy_32_16(den_hi, den_lo, approx);
  t = L_sub(kMax32, t);  // 2 - den * approx
  Word16 hi, lo;
  L_Extract(t, &hi, &lo);
  t = Mpy_32_16(hi, lo, approx);  // refined 1/den in Q30
  L_Extract(t, &hi, &lo);
  Word16 n_hi, n_lo;
  L_Extract(num, &n_hi, &n_lo);
  t = Mpy_32(n_hi, n_lo, hi, lo);
  return L_shl(t, 2);
}

// ---- Operators of the AMR narrowband and wideband codecs --------------------------------

// Right shift rounded to nearest: shr(a, n) plus the last bit shifted out. n > 15 gives 0; a
// negative n shifts left as shr does.
inline Word16 shr_r(Word16 a, Word16 n) {
  if (n > 15) return 0;
  Word16 r = shr(a, n);
  if (n > 0 && (a & (1 << (n - 1))) != 0) ++r;  // cannot overflow: a >> n < 32767 for n > 0
  return r;
}

// 32-bit right shift rounded to nearest; n > 31 gives 0.
inline Word32 L_shr_r(Word32 x, Word16 n) {
  if (n > 31) return 0;
  Word32 r = L_shr(x, n);
  if (n > 0 && (x & (static_cast<Word32>(1) << (n - 1))) != 0) ++r;
  return r;
}

// Multiply-accumulate, then round to the upper half.
inline Word16 mac_r(Word32 acc, Word16 a, Word16 b) { return round_h(L_mac(acc, a, b)); }
inline Word16 msu_r(Word32 acc, Word16 a, Word16 b) { return round_h(L_msu(acc, a, b)); }

// Double-precision products with their 32-bit operands given whole: each operand is split as
// L_Extract splits it, so the results are those of Mpy_32 and Mpy_32_16 on the split pairs.
inline Word32 Mpy_31(Word32 x, Word32 y) {
  Word16 xh, xl, yh, yl;
  L_Extract(x, &xh, &xl);
  L_Extract(y, &yh, &yl);
  return Mpy_32(xh, xl, yh, yl);
}
inline Word32 Mpy_31_16(Word32 x, Word16 n) {
  Word16 hi, lo;
  L_Extract(x, &hi, &lo);
  return Mpy_32_16(hi, lo, n);
}

// Div_32 with the denominator given whole (positive, normalised: upper half at least 0x3fff).
// The narrowband and wideband forms add the two cross products of the final Mpy_32 in
// opposite orders; with non-negative operands every term is non-negative, so both orders
// saturate alike and this one form serves both.
inline Word32 Div_32(Word32 num, Word32 den) {
  Word16 hi, lo;
  L_Extract(den, &hi, &lo);
  return Div_32(num, hi, lo);
}

// ---- End of the AMR operators -----------------------------------------------------------

}  // namespace zev_bop

#endif  // ZEV_BASIC_OP_H
