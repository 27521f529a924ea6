// The wideband codec's math routines over the shared AMR arithmetic, and the dot-product
// family with its block forms.
#include "amrwb_dsp.h"
#include "amrwb_op.h"

namespace amrwb {
namespace {

Word32 Normalise(Word32 sum, Word16* exp) {
  const Word16 sft = norm_l(sum);
  *exp = static_cast<Word16>(30 - sft);
  return L_shl(sum, sft);
}

// Four saturating partial sums over blocks of 16: p[k] takes elements 16b + 4k .. 16b + 4k + 3.
void PartialSums(const Word16* x, const Word16* y, int n, Word32 p[4]) {
  p[0] = p[1] = p[2] = p[3] = 0;
  for (int b = 0; b < n; b += 16) {
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 4; ++j) p[k] = L_mac(p[k], x[b + 4 * k + j], y[b + 4 * k + j]);
    }
  }
}

Word32 BlockDot(const Word16* x, const Word16* y, int n, Word16* exp) {
  Word32 p[4];
  PartialSums(x, y, n, p);
  return Normalise(L_add(L_add(L_add(p[0], p[2]), 1), L_add(p[1], p[3])), exp);
}

Word32 Energy80(const Word16* x, Word16* exp) {
  Word32 p[4];
  PartialSums(x, x, 80, p);
  return Normalise(L_add(L_add(L_add(L_add(1, p[0]), p[1]), p[2]), p[3]), exp);
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

int32_t QZ_BRV_AMRWB_Dot_product12(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp) {
  return BlockDot(x, y, lg, exp);
}

int32_t QZ_BRV_AMRWB_Dot_product12_80(const int16_t* x, const int16_t* y, int16_t /*lg*/,
                                      int16_t* exp) {
  return BlockDot(x, y, 80, exp);
}

void QZ_BRV_AMRWB_Dot_product12_mul2(const int16_t* x, const int16_t* y, int16_t /*lg*/,
                                     int16_t* exp_x, int16_t* exp_y, int32_t* ener_x,
                                     int32_t* ener_y) {
  *ener_x = Energy80(x, exp_x);
  *ener_y = Energy80(y, exp_y);
}

int32_t QZ_BRV_AMRWB_Dot_product12_2(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp) {
  return zev_bop::Dot_product12(x, y, lg, exp);
}

void QZ_BRV_AMRWB_Isqrt_n(int32_t* frac, int16_t* exp) { zev_bop::Isqrt_n(frac, exp); }
int32_t QZ_BRV_AMRWB_Isqrt(int32_t x) { return zev_bop::Isqrt(x); }
void QZ_BRV_AMRWB_Log2(int32_t x, int16_t* exponent, int16_t* fraction) {
  zev_bop::Log2(x, exponent, fraction);
}
int32_t QZ_BRV_AMRWB_Pow2(int16_t exponent, int16_t fraction) {
  return zev_bop::Pow2(exponent, fraction);
}
int32_t QZ_BRV_AMRWB_Div_32(int32_t num, int32_t denom) { return zev_bop::Div_32(num, denom); }
int16_t QZ_BRV_AMRWB_ilog2(int16_t mant) { return zev_bop::ilog2(mant); }
int32_t QZ_BRV_AMRWB_L_shl15(int32_t x) { return zev_bop::L_shl15(x); }

}  // extern "C"
