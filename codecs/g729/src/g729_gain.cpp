// The MA prediction of the fixed-codebook gain that the gain quantiser and the gain decoder
// share, and its memory of past quantised energies (Q10 dB).
#include "g729_common.h"

using namespace g729ab_op;

extern "C" {

void QZ_BRV_G729AB_Gain_predict(const Word16* past_qua_en, const Word16* code, Word16* gcode0,
                                Word16* exp_gcode0) {
  // Energy of the code vector (Q27).
  Word32 L_tmp = 0;
  for (int i = 0; i < G729_L_SUBFR; ++i) L_tmp = L_mac(L_tmp, code[i], code[i]);

  // 127.298 - 3.0103 log2(energy): the mean energy less the code's (Q14).
  Word16 exp, frac;
  QZ_BRV_G729AB_Log2(L_tmp, &exp, &frac);
  L_tmp = Mpy_32_16(exp, frac, -24660);
  L_tmp = L_mac(L_tmp, 32588, 32);

  // Plus the predicted energy (Q24), then gcode0 = 10^(energy / 20) = 2^(0.166 energy).
  L_tmp = L_shl(L_tmp, 10);
  for (int i = 0; i < 4; ++i) L_tmp = L_mac(L_tmp, QZ_BRV_G729AB_pred[i], past_qua_en[i]);
  *gcode0 = extract_h(L_tmp);
  L_tmp = L_shr(L_mult(*gcode0, 5439), 8);
  L_Extract(L_tmp, &exp, &frac);
  *gcode0 = extract_l(QZ_BRV_G729AB_Pow2(14, frac));
  *exp_gcode0 = sub(14, exp);
}

void QZ_BRV_G729AB_Gain_update(Word16* past_qua_en, Word32 L_gbk12) {
  for (int i = 3; i > 0; --i) past_qua_en[i] = past_qua_en[i - 1];
  // 20 log10(gbk1 + gbk2) = 6.0205 log2(...)
  Word16 exp, frac;
  QZ_BRV_G729AB_Log2(L_gbk12, &exp, &frac);
  Word32 L_acc = L_Comp(sub(exp, 13), frac);
  Word16 tmp = extract_h(L_shl(L_acc, 13));
  past_qua_en[0] = mult(tmp, 24660);
}

void QZ_BRV_G729AB_Gain_update_erasure(Word16* past_qua_en) {
  Word32 L_tmp = 0;
  for (int i = 0; i < 4; ++i) L_tmp = L_add(L_tmp, L_deposit_l(past_qua_en[i]));
  Word16 av_pred_en = extract_l(L_shr(L_tmp, 2));
  av_pred_en = sub(av_pred_en, 4096);
  if (sub(av_pred_en, -14336) < 0) av_pred_en = -14336;
  for (int i = 3; i > 0; --i) past_qua_en[i] = past_qua_en[i - 1];
  past_qua_en[0] = av_pred_en;
}

Word16 QZ_BRV_G729AB_Parity_Pitch(Word16 pitch_index) {
  Word16 temp = shr(pitch_index, 1);
  Word16 sum = 1;
  for (int i = 0; i <= 5; ++i) {
    temp = shr(temp, 1);
    sum = add(sum, static_cast<Word16>(temp & 1));
  }
  return static_cast<Word16>(sum & 1);
}

Word16 QZ_BRV_G729AB_Random(Word16* seed) {
  *seed = extract_l(L_add(L_shr(L_mult(*seed, 31821), 1), 13849));
  return *seed;
}

}  // extern "C"
