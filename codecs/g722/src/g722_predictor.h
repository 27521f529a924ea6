#ifndef G722_PREDICTOR_H
#define G722_PREDICTOR_H

#include "g722_state.h"

// Adaptive predictor of G.722 (blocks UPZERO, UPPOL2, UPPOL1, FILTEZ, FILTEP, LIMIT) and its
// doubled-scale form used while the concealment drives the sub-band states.

inline bool QZ_BRV_G722_same_sign(Word16 x, Word16 y) { return (x < 0) == (y < 0); }

// Zero predictor coefficients: leakage 255/256 and a sign-sign step of 128; then the
// difference signal moves one place older.
inline void QZ_BRV_G722_upzero(Word16* d, Word16* b) {
  Word16 step = d[0] == 0 ? 0 : 128;
  for (int k = 6; k >= 1; --k) {
    Word16 g = QZ_BRV_G722_same_sign(d[0], d[k]) ? step : QZ_BRV_G722_negate(step);
    b[k] = QZ_BRV_G722_add(g, QZ_BRV_G722_mult(b[k], 32640));
    d[k] = d[k - 1];
  }
}

// Second pole coefficient: leakage 127/128, limited to +-12288.
inline void QZ_BRV_G722_uppol2(Word16* a, const Word16* p) {
  Word16 wd1 = QZ_BRV_G722_shl(a[1], 2);
  if (QZ_BRV_G722_same_sign(p[0], p[1])) wd1 = QZ_BRV_G722_negate(wd1);
  Word16 wd2 = QZ_BRV_G722_shr(wd1, 7);
  Word16 wd3 = QZ_BRV_G722_same_sign(p[0], p[2]) ? 128 : -128;
  Word16 apl2 = QZ_BRV_G722_add(QZ_BRV_G722_add(wd2, wd3), QZ_BRV_G722_mult(a[2], 32512));
  if (apl2 > 12288) apl2 = 12288;
  if (apl2 < -12288) apl2 = -12288;
  a[2] = apl2;
}

// First pole coefficient: leakage 255/256, step 192, limited to +-(bound - a[2]); then the
// partially reconstructed signal moves one place older. Plain G.722 uses bound 15360.
inline void QZ_BRV_G722_uppol1(Word16* a, Word16* p, Word16 bound) {
  Word16 wd1 = QZ_BRV_G722_same_sign(p[0], p[1]) ? 192 : -192;
  Word16 apl1 = QZ_BRV_G722_add(wd1, QZ_BRV_G722_mult(a[1], 32640));
  Word16 lim = QZ_BRV_G722_sub(bound, a[2]);
  if (apl1 > lim) apl1 = lim;
  if (apl1 < QZ_BRV_G722_negate(lim)) apl1 = QZ_BRV_G722_negate(lim);
  a[1] = apl1;
  p[2] = p[1];
  p[1] = p[0];
}

// Zero-section estimate: sum of b[k] * 2 d[k] in Q15, accumulated in 32 bits and saturated
// once at the end.
inline Word16 QZ_BRV_G722_filtez(const Word16* d, const Word16* b) {
  Word32 sz = 0;
  for (int k = 6; k >= 1; --k) {
    Word16 wd = QZ_BRV_G722_mult(QZ_BRV_G722_add(d[k], d[k]), b[k]);
    sz = QZ_BRV_G722_L_add(sz, QZ_BRV_G722_L_deposit_l(wd));
  }
  return QZ_BRV_G722_saturate(sz);
}

// Pole-section estimate; the reconstructed signal first moves one place older.
inline Word16 QZ_BRV_G722_filtep(Word16* r, const Word16* a) {
  r[2] = r[1];
  r[1] = r[0];
  Word16 wd1 = QZ_BRV_G722_mult(a[1], QZ_BRV_G722_add(r[1], r[1]));
  Word16 wd2 = QZ_BRV_G722_mult(a[2], QZ_BRV_G722_add(r[2], r[2]));
  return QZ_BRV_G722_add(wd1, wd2);
}

inline Word16 QZ_BRV_G722_limit(Word16 x) {
  if (x > 16383) return 16383;
  if (x < -16384) return -16384;
  return x;
}

// The predictor update and estimate over a sub-band whose difference values d[0..6] and
// reconstructed values r[0..2] are held at twice their scale (the concealment doubles them so
// that exact, unquantised differences keep their precision). p[0..2] are at normal scale.
// Stores the zero-section estimate in *sz and returns the signal estimate.
inline Word16 QZ_BRV_G722_plc_adaptive_prediction(Word16* d, Word16* b, Word16* a, Word16* p,
                                                  Word16 bound, Word16* r, Word16* sz) {
  QZ_BRV_G722_upzero(d, b);
  QZ_BRV_G722_uppol2(a, p);
  QZ_BRV_G722_uppol1(a, p, bound);
  Word32 acc = 0;
  for (int k = 6; k >= 1; --k) {
    acc = QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_deposit_l(QZ_BRV_G722_mult(d[k], b[k])));
  }
  *sz = QZ_BRV_G722_saturate(acc);
  r[2] = r[1];
  r[1] = r[0];
  Word16 sp = QZ_BRV_G722_add(QZ_BRV_G722_mult(r[1], a[1]), QZ_BRV_G722_mult(r[2], a[2]));
  return QZ_BRV_G722_add(*sz, sp);
}

#endif  // G722_PREDICTOR_H
