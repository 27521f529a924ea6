// The normalised correlation of an open-loop estimate, R0 / sqrt(R1 x R2) in Q15, from its three
// correlation sums. `rnd` is the 32-to-16-bit rounding of the two energies and of the result:
// the codec rounds with saturation (round_h); tests and a test build pass vo-amrwbenc's
// rounding there (WrappingRound) to see where it parts. The two roundings in between always
// saturate, as vo-amrwbenc's do too.
#ifndef AMRWB_OL_GAIN_H
#define AMRWB_OL_GAIN_H

#include <cstdint>

#include "amrwb_dsp.h"
#include "amrwb_op.h"

namespace amrwb {

// A rounding whose sum wraps: from 0x7FFF8000 on it gives -32768 where round_h gives 32767.
inline Word16 WrappingRound(Word32 x) {
  return static_cast<Word16>((static_cast<uint32_t>(x) + 0x8000u) >> 16);
}

template <typename Round>
inline Word16 OlNormCorr(Word32 R0, Word32 R1, Word32 R2, Round rnd) {
  Word16 e0 = norm_l(R0);
  R0 = L_shl(R0, e0);
  Word16 e1 = norm_l(R1);
  R1 = L_shl(R1, e1);
  const Word16 e2 = norm_l(R2);
  R2 = L_shl(R2, e2);
  R1 = L_mult(rnd(R1), rnd(R2));
  const Word16 k = norm_l(R1);
  R1 = L_shl(R1, k);
  e1 = sub(62, add(add(e1, e2), k));
  QZ_BRV_AMRWB_Isqrt_n(&R1, &e1);
  R0 = L_mult(round_h(R0), round_h(R1));
  e0 = add(sub(31, e0), e1);
  return rnd(L_shl(R0, e0));
}

}  // namespace amrwb

#endif  // AMRWB_OL_GAIN_H
