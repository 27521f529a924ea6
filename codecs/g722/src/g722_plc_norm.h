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
  QZ_BRV_G722_NORM rhs = QZ_BRV_G722_norm_mul(QZ_BRV_G722_norm_mul(n2, d1), QZ_BRV_G722_norm_q15(f));
  return QZ_BRV_G722_norm_greater(lhs, rhs);
}

// A value m * 2^x with m normalised to 2^63..2^64-1 (m 0 for zero).
struct QZ_BRV_G722_WIDE {
  uint64_t m;
  int x;
};

inline QZ_BRV_G722_WIDE QZ_BRV_G722_wide(uint64_t v, int x) {
  if (v == 0) return {0, 0};
  int z = __builtin_clzll(v);
  return {v << z, x - z};
}

// Product of two normalised values from their upper 32 bits: less than 2^-30 below the exact
// product.
inline QZ_BRV_G722_WIDE QZ_BRV_G722_wide_mul(QZ_BRV_G722_WIDE a, QZ_BRV_G722_WIDE b) {
  return QZ_BRV_G722_wide((a.m >> 32) * (b.m >> 32), a.x + b.x + 64);
}

// 1 when l > r, 0 when l < r, for two positive values at least 2^-9 apart relative to the
// larger; -1 when closer than that.
inline int QZ_BRV_G722_wide_compare(QZ_BRV_G722_WIDE l, QZ_BRV_G722_WIDE r) {
  if (l.x > r.x + 1) return 1;
  if (r.x > l.x + 1) return 0;
  uint64_t ml = l.x < r.x ? l.m >> 1 : l.m;
  uint64_t mr = r.x < l.x ? r.m >> 1 : r.m;
  if (ml > mr && ml - mr > (ml >> 9)) return 1;
  if (mr > ml && mr - ml > (mr >> 9)) return 0;
  return -1;
}

// A normalised correlation C^2/E, the square signed like C, kept as the two sums it comes
// from, with C^2 and E also as wide values for quick comparisons. `flip` negates the
// normalised square (the second peak search of the coarse pitch).
struct QZ_BRV_G722_CORR {
  Word32 c;
  Word32 e;
  bool flip;
  QZ_BRV_G722_WIDE c2;
  QZ_BRV_G722_WIDE ew;
};

inline QZ_BRV_G722_CORR QZ_BRV_G722_corr(Word32 c, Word32 e, bool flip) {
  uint64_t mag = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
  return {c, e, flip, QZ_BRV_G722_wide(mag * mag, 0), QZ_BRV_G722_wide(static_cast<uint64_t>(e < 0 ? 0 : e), 0)};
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
bool QZ_BRV_G722_corr_greater_mantissa(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b, Word16 f);

// a > f b for two normalised correlations, f in Q15: the same answer as QZ_BRV_G722_ratio_greater
// on their normalised forms. That arithmetic truncates each of its two sides by less than
// 6 * 2^-14 relative and keeps zeros and signs, so where the exact products lie further apart
// than 2^-9 relative (or differ in sign) it agrees with the exact comparison, which is decided
// here from the wide values; only nearer cases run the mantissa arithmetic.
inline bool QZ_BRV_G722_corr_greater(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b, Word16 f) {
  if (a.e >= 0 && b.e >= 0 && f >= 0) {
    int sl = b.e == 0 ? 0 : QZ_BRV_G722_corr_sign(a);
    int sr = a.e == 0 || f == 0 ? 0 : QZ_BRV_G722_corr_sign(b);
    if (sl != sr || sl == 0) return sl > sr;
    // |lhs| = C_a^2 E_b 2^15 and |rhs| = C_b^2 E_a f.
    QZ_BRV_G722_WIDE l = QZ_BRV_G722_wide_mul(a.c2, b.ew);
    l.x += 15;
    QZ_BRV_G722_WIDE r = QZ_BRV_G722_wide_mul(QZ_BRV_G722_wide_mul(b.c2, a.ew), QZ_BRV_G722_wide(static_cast<uint64_t>(f), 0));
    int larger = QZ_BRV_G722_wide_compare(l, r);
    if (larger >= 0) return sl > 0 ? larger == 1 : larger == 0;
  }
  return QZ_BRV_G722_corr_greater_mantissa(a, b, f);
}

#endif  // G722_PLC_NORM_H
