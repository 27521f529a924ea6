#ifndef G722_QMF_H
#define G722_QMF_H

#include "g722_predictor.h"
#include <cstring>

#include "g722_dot.h"
#include "g722_tables.h"

// Transmit (analysis) and receive (synthesis) quadrature mirror filters of G.722.
//
// Each 24-sample delay line is kept as two halves of 12, newest first: the transmit line holds
// the later input sample of each pair in [0..11] and the earlier one in [12..23]; the receive
// line holds the sub-band difference (low - high) in [0..11] and the sum in [12..23]. The
// first half meets the even-indexed coefficients h(2i), the second the odd-indexed h(2i+1).

inline void QZ_BRV_G722_push_pair(Word16* delay, Word16 first, Word16 second) {
  std::memmove(delay + 1, delay, 11 * sizeof(Word16));
  std::memmove(delay + 13, delay + 12, 11 * sizeof(Word16));
  delay[0] = first;
  delay[12] = second;
}

// The two sums of integer products. The coefficients' magnitudes add up to 12964 per half, so
// with 16-bit samples neither sum can leave 31 bits: the plain sum is the L_mac0 chain.
inline void QZ_BRV_G722_qmf_sums(const Word16* delay, Word32* a, Word32* b) {
  *a = QZ_BRV_G722_dot_bounded(QZ_BRV_G722_qmf_coef_even, delay, 12);
  *b = QZ_BRV_G722_dot_bounded(QZ_BRV_G722_qmf_coef_odd, delay + 12, 12);
}

// Splits the pair (x0 earlier, x1 later) into one lower and one higher sub-band sample: the
// upper halves of twice the sum and twice the difference of the two sums, limited.
inline void QZ_BRV_G722_qmf_tx(Word16 x0, Word16 x1, Word16* xl, Word16* xh, QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_push_pair(s->qmf_tx_delay, x1, x0);
  Word32 a, b;
  QZ_BRV_G722_qmf_sums(s->qmf_tx_delay, &a, &b);
  Word32 low = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_add(a, b), 1);
  Word32 high = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_sub(a, b), 1);
  *xl = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(low));
  *xh = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(high));
}

// Joins one lower and one higher sub-band sample into two output samples, in order: each sum
// shifted left by 4 with saturation, upper half.
inline void QZ_BRV_G722_qmf_rx(Word16 rl, Word16 rh, Word16* y0, Word16* y1, QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_push_pair(s->qmf_rx_delay, QZ_BRV_G722_sub(rl, rh), QZ_BRV_G722_add(rl, rh));
  Word32 a, b;
  QZ_BRV_G722_qmf_sums(s->qmf_rx_delay, &a, &b);
  *y0 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(a, 4));
  *y1 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(b, 4));
}

#endif  // G722_QMF_H
