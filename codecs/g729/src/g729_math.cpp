// Power of two, base-2 logarithm and inverse square root by table lookup with linear
// interpolation between the table's points.
#include "g729_common.h"

using namespace g729ab_op;

extern "C" {

// The fraction's bits 10..14 pick the point, bits 0..9 the position between two points.
Word32 QZ_BRV_G729AB_Pow2(Word16 exponent, Word16 fraction) {
  Word32 L_x = L_mult(fraction, 32);
  Word16 i = extract_h(L_x);
  L_x = L_shr(L_x, 1);
  Word16 a = static_cast<Word16>(extract_l(L_x) & 0x7fff);
  L_x = L_deposit_h(QZ_BRV_G729AB_tabpow[i]);
  Word16 tmp = sub(QZ_BRV_G729AB_tabpow[i], QZ_BRV_G729AB_tabpow[i + 1]);
  L_x = L_msu(L_x, tmp, a);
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
  x = L_shr(x, 9);
  Word16 i = sub(extract_h(x), 32);
  x = L_shr(x, 1);
  Word16 a = static_cast<Word16>(extract_l(x) & 0x7fff);
  Word32 L_y = L_deposit_h(QZ_BRV_G729AB_tablog[i]);
  Word16 tmp = sub(QZ_BRV_G729AB_tablog[i], QZ_BRV_G729AB_tablog[i + 1]);
  L_y = L_msu(L_y, tmp, a);
  *fraction = extract_h(L_y);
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
  x = L_shr(x, 9);
  Word16 i = sub(extract_h(x), 16);
  x = L_shr(x, 1);
  Word16 a = static_cast<Word16>(extract_l(x) & 0x7fff);
  Word32 L_y = L_deposit_h(QZ_BRV_G729AB_tabsqr[i]);
  Word16 tmp = sub(QZ_BRV_G729AB_tabsqr[i], QZ_BRV_G729AB_tabsqr[i + 1]);
  L_y = L_msu(L_y, tmp, a);
  return L_shr(L_y, exp);
}

}  // extern "C"
