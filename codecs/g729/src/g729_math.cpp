// Power of two, base-2 logarithm and inverse square root by table lookup with linear
// interpolation: the standard's routines, which the shared math routines compute to the bit
// from the same tables (the exported tables of g729_tab_math.cpp hold those values).
#include "g729_common.h"
#include "zev_math_op.h"

extern "C" {

// The fraction's bits 10..14 pick the point, bits 0..9 the position between two points.
Word32 QZ_BRV_G729AB_Pow2(Word16 exponent, Word16 fraction) {
  return zev_bop::Pow2(exponent, fraction);
}

// After normalisation, bits 25..30 pick the point, bits 10..24 the position between two.
void QZ_BRV_G729AB_Log2(Word32 x, Word16* exponent, Word16* fraction) {
  zev_bop::Log2(x, exponent, fraction);
}

// The value is normalised to an even exponent, looked up over [0.25, 1) and shifted back by
// half the exponent.
Word32 QZ_BRV_G729AB_Inv_sqrt(Word32 x) { return zev_bop::Inv_sqrt(x); }

}  // extern "C"
