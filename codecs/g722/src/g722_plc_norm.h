// Values kept as a 16-bit mantissa and an exponent (value = m * 2^-x), used to compare
// normalised correlations C^2/E by cross-multiplication without overflow.
#ifndef G722_PLC_NORM_H
#define G722_PLC_NORM_H

#include <cstdint>

#include "g722_basic_op.h"

struct QZ_BRV_G722_NORM {
  Word16 m;  // normalised mantissa (0 for zero)
  Word16 x;  // value = m * 2^-x
};

inline QZ_BRV_G722_NORM QZ_BRV_G722_norm32(Word32 v) {
  if (v == 0) return {0, 0};
  Word16 e = QZ_BRV_G722_norm_l(v);
  return {QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(v, e)), static_cast<Word16>(e - 16)};
}

inline QZ_BRV_G722_NORM QZ_BRV_G722_norm_mul(QZ_BRV_G722_NORM a, QZ_BRV_G722_NORM b) {
  if (a.m == 0 || b.m == 0) return {0, 0};
  QZ_BRV_G722_NORM p = QZ_BRV_G722_norm32(QZ_BRV_G722_L_mult(a.m, b.m));
  return {p.m, static_cast<Word16>(p.x + 1 + a.x + b.x)};
}

// A Q15 factor as a value.
inline QZ_BRV_G722_NORM QZ_BRV_G722_norm_q15(Word16 f) {
  QZ_BRV_G722_NORM v = QZ_BRV_G722_norm32(f);
  return {v.m, static_cast<Word16>(v.x + 15)};
}

// C^2 with the sign of C.
inline QZ_BRV_G722_NORM QZ_BRV_G722_norm_sq_signed(Word32 c) {
  QZ_BRV_G722_NORM n = QZ_BRV_G722_norm32(c);
  QZ_BRV_G722_NORM sq = QZ_BRV_G722_norm_mul(n, n);
  if (c < 0) sq.m = QZ_BRV_G722_negate(sq.m);
  return sq;
}

inline bool QZ_BRV_G722_norm_greater(QZ_BRV_G722_NORM a, QZ_BRV_G722_NORM b) {
  if (a.m == 0) return b.m < 0;
  if (b.m == 0) return a.m > 0;
  if ((a.m > 0) != (b.m > 0)) return a.m > 0;
  if (a.x == b.x) return a.m > b.m;
  return a.m > 0 ? a.x < b.x : a.x > b.x;
}

// n1/d1 > f * n2/d2 for d1, d2 >= 0, by cross-multiplication; f in Q15 (32767 for 1).
inline bool QZ_BRV_G722_ratio_greater(QZ_BRV_G722_NORM n1, QZ_BRV_G722_NORM d1, QZ_BRV_G722_NORM n2,
                                      QZ_BRV_G722_NORM d2, Word16 f) {
  QZ_BRV_G722_NORM lhs = QZ_BRV_G722_norm_mul(n1, d2);
  QZ_BRV_G722_NORM rhs =
      QZ_BRV_G722_norm_mul(QZ_BRV_G722_norm_mul(n2, d1), QZ_BRV_G722_norm_q15(f));
  return QZ_BRV_G722_norm_greater(lhs, rhs);
}

// log2 of a positive integer in Q16, within 5 units of the exact value: the bit position,
// then the fraction from a table of round(65536 log2(1 + i/64)), i = 0..64, with linear
// interpolation on the next 16 bits.
inline constexpr int32_t QZ_BRV_G722_log2_q16_table[65] = {
    0,     1466,  2909,  4331,  5732,  7112,  8473,  9814,  11136, 12440, 13727, 14996, 16248,
    17484, 18704, 19909, 21098, 22272, 23433, 24579, 25711, 26830, 27936, 29029, 30109, 31178,
    32234, 33279, 34312, 35334, 36346, 37346, 38336, 39316, 40286, 41246, 42196, 43137, 44068,
    44990, 45904, 46809, 47705, 48593, 49472, 50344, 51207, 52063, 52911, 53751, 54584, 55410,
    56229, 57040, 57845, 58643, 59434, 60219, 60997, 61769, 62534, 63294, 64047, 64794, 65536,
};

constexpr int32_t QZ_BRV_G722_log2_q16(uint64_t v) {
  int lz = __builtin_clzll(v);
  uint64_t m = v << lz;
  int idx = static_cast<int>((m >> 57) & 63);
  int32_t rem = static_cast<int32_t>((m >> 41) & 0xffff);
  int32_t t0 = QZ_BRV_G722_log2_q16_table[idx];
  int32_t t1 = QZ_BRV_G722_log2_q16_table[idx + 1];
  return ((63 - lz) << 16) + t0 + (((t1 - t0) * rem) >> 16);
}

// log2 of a Q15 factor in Q16; the factor 32767 of plain comparisons is a constant.
inline int32_t QZ_BRV_G722_log2_factor(Word16 f) {
  constexpr int32_t kOne = QZ_BRV_G722_log2_q16(32767) - (15 << 16);
  return f == 32767 ? kOne : QZ_BRV_G722_log2_q16(static_cast<uint64_t>(f)) - (15 << 16);
}

// A normalised correlation C^2/E, the square signed like C, kept as the two sums it comes
// from and, for quick comparisons, as log2 |C^2 / E| in Q16 (key, valid when C and E are not
// 0). `flip` negates the normalised square (the second peak search of the coarse pitch).
struct QZ_BRV_G722_CORR {
  Word32 c;
  Word32 e;
  bool flip;
  int32_t key;
};

inline QZ_BRV_G722_CORR QZ_BRV_G722_corr(Word32 c, Word32 e, bool flip) {
  int32_t key = 0;
  if (c != 0 && e > 0) {
    uint64_t mag = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    key = QZ_BRV_G722_log2_q16(mag * mag) - QZ_BRV_G722_log2_q16(static_cast<uint64_t>(e));
  }
  return {c, e, flip, key};
}

inline QZ_BRV_G722_NORM QZ_BRV_G722_corr_square(const QZ_BRV_G722_CORR& v) {
  QZ_BRV_G722_NORM n = QZ_BRV_G722_norm_sq_signed(v.c);
  if (v.flip) n.m = QZ_BRV_G722_negate(n.m);
  return n;
}

inline int QZ_BRV_G722_corr_sign(const QZ_BRV_G722_CORR& v) {
  if (v.c == 0) return 0;
  return (v.c < 0) != v.flip ? -1 : 1;
}

// The comparison below in the mantissa arithmetic; out of line, as it is rarely needed.
bool QZ_BRV_G722_corr_greater_mantissa(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b,
                                       Word16 f);

// a > f b for two normalised correlations, f in Q15: the same answer as QZ_BRV_G722_ratio_greater
// on their normalised forms. That arithmetic keeps zeros and signs and truncates each of its
// two sides by less than 6 * 2^-14 relative, less than 69 units of log2 in Q16 between them;
// the keys and log2 f are off by at most 25 units together. So where the log2 of the two sides
// lie more than 128 units apart, or the signs decide, the exact comparison is the answer and
// is taken from the keys; only nearer cases run the mantissa arithmetic.
inline bool QZ_BRV_G722_corr_greater(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b,
                                     Word16 f) {
  if (a.e >= 0 && b.e >= 0 && f >= 0) {
    int sl = b.e == 0 ? 0 : QZ_BRV_G722_corr_sign(a);
    int sr = a.e == 0 || f == 0 ? 0 : QZ_BRV_G722_corr_sign(b);
    if (sl != sr || sl == 0) return sl > sr;
    // Both sides non-zero with one sign: C and E are non-zero on both and f > 0.
    int32_t d = a.key - b.key - QZ_BRV_G722_log2_factor(f);
    if (d > 128) return sl > 0;
    if (d < -128) return sl < 0;
  }
  return QZ_BRV_G722_corr_greater_mantissa(a, b, f);
}

#endif  // G722_PLC_NORM_H
