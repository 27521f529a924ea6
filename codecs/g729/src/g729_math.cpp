// Power of two, base-2 logarithm and inverse square root by table lookup with linear
// interpolation between the table's points.
#include "g729_common.h"

using namespace g729ab_op;

namespace {

// The table's value at point i + a / 32768 (a in 0..32767), by the straight line between
// points i and i + 1; the points are the upper halves of 32-bit values.
inline Word32 between(const Word16* table, Word16 i, Word16 a) {
  Word32 L_y = L_deposit_h(table[i]);
  return L_msu(L_y, sub(table[i], table[i + 1]), a);
}

// x >> 9 picks the point (its upper half, less offset), the next 15 bits the position.
inline Word32 lookup(const Word16* table, Word32 x, Word16 offset) {
  x = L_shr(x, 9);
  const Word16 i = sub(extract_h(x), offset);
  x = L_shr(x, 1);
  return between(table, i, static_cast<Word16>(extract_l(x) & 0x7fff));
}

}  // namespace

extern "C" {

// The fraction's bits 10..14 pick the point, bits 0..9 the position between two points.
Word32 QZ_BRV_G729AB_Pow2(Word16 exponent, Word16 fraction) {
  Word32 L_x = L_mult(fraction, 32);
  const Word16 i = extract_h(L_x);
  L_x = L_shr(L_x, 1);
  L_x = between(QZ_BRV_G729AB_tabpow, i, static_cast<Word16>(extract_l(L_x) & 0x7fff));
  return L_shr_r(L_x, sub(30, exponent));
}

// After normalisation, bits 25..30 pick the point, bits 10..24 the position between two.
void QZ_BRV_G729AB_Log2(Word32 x, Word16* exponent, Word16* fraction) {
  if (x <= 0) {
    *exponent = 0;
    *fraction = 0;
    return;
  }
  Word16 exp = norm_l(x);
  x = L_shl(x, exp);
  *exponent = sub(30, exp);
  *fraction = extract_h(lookup(QZ_BRV_G729AB_tablog, x, 32));
}

// The value is normalised to an even exponent, looked up over [0.25, 1) and shifted back by
// half the exponent.
Word32 QZ_BRV_G729AB_Inv_sqrt(Word32 x) {
  if (x <= 0) return 0x3fffffff;
  Word16 exp = norm_l(x);
  x = L_shl(x, exp);
  exp = sub(30, exp);
  if ((exp & 1) == 0) x = L_shr(x, 1);
  exp = add(shr(exp, 1), 1);
  return L_shr(lookup(QZ_BRV_G729AB_tabsqr, x, 16), exp);
}

}  // extern "C"
