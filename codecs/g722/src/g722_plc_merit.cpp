// Figure of merit of the signal before a loss: level, pitch prediction gain and first
// normalised autocorrelation, combined in Q8 (log2 energy - 13.5 + gain in dB + 12 rho).
#include "g722_plc.h"
#include "g722_plc_tables.h"

// log2(x) as exponent and Q15 fraction, from the 33-entry table with linear interpolation;
// both 0 for x below 1.
void QZ_BRV_G722_Log2(Word32 x, Word16* exponent, Word16* fraction) {
  if (x <= 0) {
    *exponent = 0;
    *fraction = 0;
    return;
  }
  Word16 e = QZ_BRV_G722_norm_l(x);
  x = QZ_BRV_G722_L_shl(x, e);
  *exponent = QZ_BRV_G722_sub(30, e);
  x = QZ_BRV_G722_L_shr(x, 9);
  Word16 i = QZ_BRV_G722_sub(QZ_BRV_G722_extract_h(x), 32);  // bits 25..30: table index
  x = QZ_BRV_G722_L_shr(x, 1);
  Word16 a = QZ_BRV_G722_extract_l(x) & 0x7fff;  // bits 10..24: interpolation
  Word32 y = QZ_BRV_G722_L_deposit_h(TWLD_G722_tablog[i]);
  Word16 step = QZ_BRV_G722_sub(TWLD_G722_tablog[i], TWLD_G722_tablog[i + 1]);
  y = QZ_BRV_G722_L_msu(y, step, a);
  *fraction = QZ_BRV_G722_extract_h(y);
}

// |num| / den in Q15 (den > 0), saturated at 32767, with the sign of num.
static Word16 signed_ratio_q15(Word32 num, Word32 den) {
  Word32 mag = QZ_BRV_G722_L_abs(num);
  Word16 r = 32767;
  if (mag < den) {
    Word16 n = QZ_BRV_G722_norm_l(den);
    r = QZ_BRV_G722_div_s(QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(mag, n)),
                          QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(den, n)));
  }
  return num < 0 ? QZ_BRV_G722_negate(r) : r;
}

// Pitch prediction gain 10 log10(e / (e - C^2/E)) in Q9; 20 dB when nothing is left.
static Word16 prediction_gain(Word32 e, Word32 C, Word32 E) {
  if (E <= 0) return 0;
  // beta = C/E in Q14, computed as (C/2)/E in Q15.
  Word16 beta = signed_ratio_q15(QZ_BRV_G722_L_shr(C, 1), E);
  Word16 c_h, c_l;
  QZ_BRV_G722_L_Extract(C, &c_h, &c_l);
  Word32 predicted = QZ_BRV_G722_L_shl(QZ_BRV_G722_Mpy_32_16(c_h, c_l, beta), 1);
  Word32 residual = QZ_BRV_G722_L_sub(e, predicted);
  if (residual <= 0) return 10240;
  Word16 ee, fe, er, fr;
  QZ_BRV_G722_Log2(e, &ee, &fe);
  QZ_BRV_G722_Log2(residual, &er, &fr);
  // log2 ratio in Q16, times 10 log10(2) (24660 in Q13), to Q9.
  Word32 ratio =
      QZ_BRV_G722_L_add(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_deposit_l(QZ_BRV_G722_sub(ee, er)), 16),
                        QZ_BRV_G722_L_shl(QZ_BRV_G722_L_deposit_l(QZ_BRV_G722_sub(fe, fr)), 1));
  Word16 r_h, r_l;
  QZ_BRV_G722_L_Extract(ratio, &r_h, &r_l);
  return QZ_BRV_G722_saturate(QZ_BRV_G722_L_shr(QZ_BRV_G722_Mpy_32_16(r_h, r_l, 24660), 5));
}

// Merit of the last L samples of the 426-sample history, with the pitch correlation C and
// energy E found for them at the history's shift.
Word16 QZ_BRV_G722_merit(const Word16* hist, Word16 L, Word32 C, Word32 E, Word16 shift) {
  enum { kEnd = QZ_BRV_G722_HIST_PAST };
  Word32 e = 0, d = 0;
  for (int i = 0; i < L; ++i) {
    Word16 now = QZ_BRV_G722_shr(hist[kEnd - L + i], shift);
    Word16 before = QZ_BRV_G722_shr(hist[kEnd - 1 - L + i], shift);
    e = QZ_BRV_G722_L_mac0(e, now, now);
    d = QZ_BRV_G722_L_mac0(d, now, before);
  }
  Word16 exponent = 0, fraction = 0, gain = 0, rho = 0;
  if (e > 0) {
    QZ_BRV_G722_Log2(e, &exponent, &fraction);
    if (shift == 1) exponent = QZ_BRV_G722_add(exponent, 2);
    gain = prediction_gain(e, C, E);
    rho = signed_ratio_q15(d, e);
  }
  // (log2 e - 13.5) 2^24 + gain 2^15 + rho 6144, all in Q24, then Q8.
  Word32 acc = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_deposit_l(exponent), 24);
  acc = QZ_BRV_G722_L_sub(acc, 226492416);  // 13.5 * 2^24
  acc = QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_shl(QZ_BRV_G722_L_deposit_l(fraction), 9));
  acc = QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_shl(QZ_BRV_G722_L_deposit_l(gain), 15));
  acc = QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_mult0(rho, 6144));
  return QZ_BRV_G722_round(acc);
}
