#ifndef G722_QUANT_H
#define G722_QUANT_H

#include "g722_state.h"
#include "g722_tables.h"

// Quantisers, inverse quantisers and scale factor adaptation of G.722 (blocks QUANTL, QUANTH,
// INVQAL, INVQBL, INVQAH, LOGSCL, LOGSCH, SCALEL, SCALEH).

// Magnitude used against the decision levels: |e| for e >= 0, |e| - 1 below (the one's
// complement, as the standard compares).
inline Word16 QZ_BRV_G722_decision_magnitude(Word16 e) {
  return e >= 0 ? e : QZ_BRV_G722_sub(-1, e);
}

// 6-bit lower band code of the difference el for the scale factor detl.
inline Word16 QZ_BRV_G722_quantl(Word16 el, Word16 detl) {
  Word16 wd = QZ_BRV_G722_decision_magnitude(el);
  // Level mil is q6[mil] * detl >> 12, computed as the Q15 product of q6 * 8 and detl.
  int mil = 1;
  for (; mil < 30; ++mil) {
    Word16 level = QZ_BRV_G722_mult(QZ_BRV_G722_shl(QZ_BRV_G722_q6[mil], 3), detl);
    if (wd < level) break;
  }
  return el < 0 ? QZ_BRV_G722_iln[mil] : QZ_BRV_G722_ilp[mil];
}

// 2-bit higher band code: one threshold at 4512/32768 of deth.
inline Word16 QZ_BRV_G722_quanth(Word16 eh, Word16 deth) {
  Word16 wd = QZ_BRV_G722_decision_magnitude(eh);
  Word16 mih = wd >= QZ_BRV_G722_mult(4512, deth) ? 2 : 1;
  return eh < 0 ? QZ_BRV_G722_ihn[mih] : QZ_BRV_G722_ihp[mih];
}

// 4-bit inverse quantiser that drives the lower band predictor; il is the 6-bit code.
inline Word16 QZ_BRV_G722_invqal(Word16 il, Word16 detl) {
  return QZ_BRV_G722_mult(detl, QZ_BRV_G722_qm4[(il >> 2) & 15]);
}

// 6-bit inverse quantiser of the lower band output (64 kbit/s mode).
inline Word16 QZ_BRV_G722_invqbl(Word16 ilr, Word16 detl) {
  return QZ_BRV_G722_mult(detl, QZ_BRV_G722_qm6[ilr & 63]);
}

inline Word16 QZ_BRV_G722_invqah(Word16 ih, Word16 deth) {
  return QZ_BRV_G722_mult(deth, QZ_BRV_G722_qm2[ih & 3]);
}

inline Word16 QZ_BRV_G722_clamp(Word16 x, Word16 lo, Word16 hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}

// Log scale factor with leakage 127/128, limits 0 and 18432.
inline Word16 QZ_BRV_G722_logscl(Word16 il, Word16 nbl) {
  Word16 ril = QZ_BRV_G722_rl42[(il >> 2) & 15];
  Word16 wd = QZ_BRV_G722_mult(nbl, 32512);
  return QZ_BRV_G722_clamp(QZ_BRV_G722_add(wd, QZ_BRV_G722_wl[ril]), 0, 18432);
}

inline Word16 QZ_BRV_G722_logsch(Word16 ih, Word16 nbh) {
  Word16 wd = QZ_BRV_G722_mult(nbh, 32512);
  return QZ_BRV_G722_clamp(QZ_BRV_G722_add(wd, QZ_BRV_G722_wh[QZ_BRV_G722_rh2[ih & 3]]), 0, 22528);
}

// Scale factor from the log scale factor: 2^(nb/2048) through the 32-entry inverse log table.
inline Word16 QZ_BRV_G722_scale(Word16 nb, Word16 offset) {
  Word16 frac = QZ_BRV_G722_shr(nb, 6) & 31;
  Word16 shift = QZ_BRV_G722_sub(offset, QZ_BRV_G722_shr(nb, 11));
  Word16 wd = QZ_BRV_G722_shr(QZ_BRV_G722_ila[frac], shift);
  return QZ_BRV_G722_shl(wd, 2);
}

inline Word16 QZ_BRV_G722_scalel(Word16 nbl) { return QZ_BRV_G722_scale(nbl, 8); }
inline Word16 QZ_BRV_G722_scaleh(Word16 nbh) { return QZ_BRV_G722_scale(nbh, 10); }

#endif  // G722_QUANT_H
