// The SID gain quantiser: the mean residual energy of the last one or two frames (or, in
// the decoder, the saved energy of the last good frame) to a 5-bit index of tab_Sidgain.
#include "g729_common.h"

using namespace g729ab_op;

namespace {

// Energy factors and margins by the number of energies averaged (0: the decoder's saved
// energy).
const Word16 kFact[3] = {410, 26, 13};
const Word16 kMarg[3] = {0, 0, 1};

// The index of the energy L_x x 2^-sh, and its quantised value in dB.
Word16 quant_energy(Word32 L_x, Word16 sh, Word16* enerq) {
  Word16 exp, frac;
  QZ_BRV_G729AB_Log2(L_x, &exp, &frac);
  Word16 temp = sub(exp, sh);
  Word16 e_tmp = shl(temp, 10);
  e_tmp = add(e_tmp, mult_r(frac, 1024));  // 2^10 log2(L_x 2^-sh)
  if (sub(e_tmp, -2721) <= 0) {            // -8 dB
    *enerq = -12;
    return 0;
  }
  if (sub(e_tmp, 22111) > 0) {  // 65 dB
    *enerq = 66;
    return 31;
  }
  Word16 index;
  if (sub(e_tmp, 4762) <= 0) {  // 14 dB
    e_tmp = add(e_tmp, 3401);
    index = mult(e_tmp, 24);
    if (index < 1) index = 1;
    *enerq = sub(shl(index, 2), 8);
    return index;
  }
  e_tmp = sub(e_tmp, 340);
  index = sub(shr(mult(e_tmp, 193), 2), 1);
  if (index < 6) index = 6;
  *enerq = add(shl(index, 1), 4);
  return index;
}

}  // namespace

extern "C" void QZ_BRV_G729AB_Qua_Sidgain(const Word16* ener, const Word16* sh_ener, Word16 nb_ener,
                                          Word16* enerq, Word16* idx) {
  Word32 L_x;
  Word16 sh1;
  Word16 hi, lo;
  if (nb_ener == 0) {
    Word32 L_acc = L_shl(L_deposit_l(*ener), *sh_ener);
    L_Extract(L_acc, &hi, &lo);
    L_x = Mpy_32_16(hi, lo, kFact[0]);
    sh1 = 0;
  } else {
    // Weighted mean: sum of ener[i] 2^sh_ener[i] times fact / (nb_ener x 80 x 2).
    sh1 = sh_ener[0];
    for (int i = 1; i < nb_ener; ++i)
      if (sh_ener[i] < sh1) sh1 = sh_ener[i];
    sh1 = add(sh1, static_cast<Word16>(16 - kMarg[nb_ener]));
    L_x = 0;
    for (int i = 0; i < nb_ener; ++i) {
      Word16 temp = sub(sh1, sh_ener[i]);
      L_x = L_add(L_x, L_shl(L_deposit_l(ener[i]), temp));
    }
    L_Extract(L_x, &hi, &lo);
    L_x = Mpy_32_16(hi, lo, kFact[nb_ener]);
  }
  *idx = quant_energy(L_x, sh1, enerq);
}
