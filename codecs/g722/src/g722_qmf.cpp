// Transmit (analysis) and receive (synthesis) quadrature mirror filters of G.722.
#include "g722_codec.h"
#include "g722_tables.h"

static void push_pair(Word16* delay, Word16 newer, Word16 older) {
  for (int i = QZ_BRV_G722_QMF_TAPS - 1; i >= 2; --i) delay[i] = delay[i - 2];
  delay[1] = older;
  delay[0] = newer;
}

// Sums of integer products over the even taps (a) and the odd taps (b).
static void qmf_sums(const Word16* delay, Word32* a, Word32* b) {
  Word32 even = 0;
  Word32 odd = 0;
  for (int i = 0; i < QZ_BRV_G722_QMF_TAPS; i += 2) {
    even = QZ_BRV_G722_L_mac0(even, QZ_BRV_G722_qmf_coef[i], delay[i]);
    odd = QZ_BRV_G722_L_mac0(odd, QZ_BRV_G722_qmf_coef[i + 1], delay[i + 1]);
  }
  *a = even;
  *b = odd;
}

// Splits the pair (x0 earlier, x1 later) into one lower and one higher sub-band sample.
void QZ_BRV_G722_qmf_tx(Word16 x0, Word16 x1, Word16* xl, Word16* xh, QZ_BRV_G722_STATE* s) {
  push_pair(s->qmf_tx_delay, x1, x0);
  Word32 a, b;
  qmf_sums(s->qmf_tx_delay, &a, &b);
  Word32 low = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_add(a, b), 1);
  Word32 high = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_sub(a, b), 1);
  *xl = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(low));
  *xh = QZ_BRV_G722_limit(QZ_BRV_G722_extract_h(high));
}

// Joins one lower and one higher sub-band sample into two output samples, in order.
void QZ_BRV_G722_qmf_rx(Word16 rl, Word16 rh, Word16* y0, Word16* y1, QZ_BRV_G722_STATE* s) {
  push_pair(s->qmf_rx_delay, QZ_BRV_G722_sub(rl, rh), QZ_BRV_G722_add(rl, rh));
  Word32 a, b;
  qmf_sums(s->qmf_rx_delay, &a, &b);
  *y0 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(a, 4));
  *y1 = QZ_BRV_G722_extract_h(QZ_BRV_G722_L_shl(b, 4));
}

Word16 QZ_BRV_G722_qmf_coef_for_test(int i) { return QZ_BRV_G722_qmf_coef[i]; }
