// G.722 encoder: transmit QMF, then the two sub-band encoders, one code word per pair.
#include "g722_codec.h"

void QZ_BRV_G722_reset_encoder(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_W16zero(s->qmf_tx_delay, QZ_BRV_G722_QMF_TAPS);
  QZ_BRV_G722_lsbcod_reset(s);
  QZ_BRV_G722_hsbcod_reset(s);
}

// Encodes count samples (an odd last sample is ignored) into count/2 code words.
int QZ_BRV_G722_encode(const Word16* pcm, Word16* codes, int count, QZ_BRV_G722_STATE* s) {
  int n = count / 2;
  for (int j = 0; j < n; ++j) {
    Word16 xl, xh;
    QZ_BRV_G722_qmf_tx(pcm[2 * j], pcm[2 * j + 1], &xl, &xh, s);
    Word16 il = QZ_BRV_G722_lsbcod(xl, s);
    Word16 ih = QZ_BRV_G722_hsbcod(xh, s);
    codes[j] = static_cast<Word16>(((ih << 6) | il) & 0xff);
  }
  return n;
}
