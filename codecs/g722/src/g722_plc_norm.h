// Values kept as a 16-bit mantissa and an exponent (value = m * 2^-x), used to compare
// normalised correlations C^2/E by cross-multiplication without overflow.
#ifndef G722_PLC_NORM_H
#define G722_PLC_NORM_H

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
  QZ_BRV_G722_NORM rhs = QZ_BRV_G722_norm_mul(QZ_BRV_G722_norm_mul(n2, d1), QZ_BRV_G722_norm_q15(f));
  return QZ_BRV_G722_norm_greater(lhs, rhs);
}

#endif  // G722_PLC_NORM_H
