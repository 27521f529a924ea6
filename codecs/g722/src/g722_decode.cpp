// G.722 decoder: the two sub-band decoders, the receive QMF, and the tracking of the decoder's
// scale factors and pole margin that the concealment needs when a loss begins.
#include "g722_plc.h"
#include "g722_plc_tables.h"

void QZ_BRV_G722_reset_decoder(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_W16zero(s->qmf_rx_delay, QZ_BRV_G722_QMF_TAPS);
  QZ_BRV_G722_reset_lsbdec(s);
  QZ_BRV_G722_hsbdec_resetg722(s);
}

// The decoding functions of one frame, chosen by how far the recovery after a loss has come.
QZ_BRV_G722_DEC_CHOICE QZ_BRV_G722_DecodeChoice(const QZ_BRV_G722_WB_PLC_STATE* plc) {
  QZ_BRV_G722_DEC_CHOICE c;
  Word16 gc = plc->goodCount;
  bool first = gc == 0;
  c.lsbdec = first ? QZ_BRV_G722_plc_lsbdec : QZ_BRV_G722_lsbdec;
  c.hsbdec = first ? QZ_BRV_G722_plc_hsbdec : QZ_BRV_G722_hsbdec;
  c.nbph = QZ_BRV_G722_NBPHnofilter;
  c.rate = 0;
  c.rateFrac = 0;
  if (gc <= 3 && plc->nbhClass == 2) {
    c.nbph = QZ_BRV_G722_NBPHlpfilter;
    c.rate = 51;
    c.rateFrac = 3936;
  } else if (gc <= 3 && plc->nbhClass == 1) {
    c.nbph = QZ_BRV_G722_NBPHlpfilter;
    c.rate = 102;
    c.rateFrac = 2654;
  } else if (gc <= 7 && plc->nbhClass == 2) {
    c.nbph = QZ_BRV_G722_NBPHlpfilter;
    c.rate = 51;
    c.rateFrac = 3936;
  }
  c.dc = plc->dcActive ? QZ_BRV_G722_DCremoval : QZ_BRV_G722_DCremovalMemUpdate;
  // Tighter pole bound in the first frames after a loss, from the margin seen before it.
  Word16 margin = plc->lbMargin < 3072 ? plc->lbMargin : 3072;
  Word16 e = 1024;
  if (gc < 3) {
    e = margin;
  } else if (gc == 3) {
    e = QZ_BRV_G722_shr(QZ_BRV_G722_add(margin, 1024), 1);
  }
  c.lbBound = QZ_BRV_G722_sub(16384, e);
  return c;
}

// 2|now - prev| + 32512/32768 var, rounded.
static Word16 track_var(Word16 var, Word16 now, Word16 prev) {
  Word16 diff = QZ_BRV_G722_abs_s(QZ_BRV_G722_sub(now, prev));
  Word32 acc = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(256, diff), 8);
  return QZ_BRV_G722_round(QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_mult(32512, var)));
}

// (c0 x + c1 y) / 32768, rounded: round(L_mac(L_mult(c0, x), c1, y)). Every smoother here
// has c0, c1 >= 0 and c0 + c1 = 32768, so the doubled sum stays within 32 bits and neither the
// products nor the rounding can saturate: plain arithmetic gives the same bits.
static Word16 smooth(Word16 c0, Word16 x, Word16 c1, Word16 y) {
  Word32 twice = 2 * (static_cast<Word32>(c0) * x + static_cast<Word32>(c1) * y);
  return static_cast<Word16>((twice + 0x8000) >> 16);
}

// Statistics of the decoder kept for the concealment, after each code word.
static void track(const QZ_BRV_G722_STATE* s, QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16 margin = QZ_BRV_G722_sub(QZ_BRV_G722_sub(16384, QZ_BRV_G722_abs_s(s->al[1])), s->al[2]);
  plc->lbMargin = smooth(30720, plc->lbMargin, 2048, margin);

  Word16 prev = plc->nbhSmooth;
  plc->nbhTrend = smooth(31785, plc->nbhTrend, 983, QZ_BRV_G722_sub(prev, s->nbh));
  Word16 trend = QZ_BRV_G722_abs_s(plc->nbhTrend);
  int k = trend < 1638 ? 0 : (trend < 3277 ? 1 : (trend < 4915 ? 2 : 3));
  plc->nbhSmooth = smooth(TWLD_G722_nbphtab[k][0], prev, TWLD_G722_nbphtab[k][1], s->nbh);
  plc->nbhVar = track_var(plc->nbhVar, plc->nbhSmooth, prev);

  prev = plc->nblSmooth;
  plc->nblSmooth = smooth(28672, prev, 4096, s->nbl);
  plc->nblVar = track_var(plc->nblVar, plc->nblSmooth, prev);
  Word16 var = QZ_BRV_G722_abs_s(plc->nblVar);
  prev = plc->nblSmooth2;
  if (var < 9830) {
    int j = var < 3277 ? 0 : (var < 6554 ? 1 : 2);
    plc->nblSmooth2 = smooth(TWLD_G722_nbpltab[j][0], prev, TWLD_G722_nbpltab[j][1], plc->nblSmooth);
  } else {
    plc->nblSmooth2 = plc->nblSmooth;
  }
  plc->nblVar2 = track_var(plc->nblVar2, plc->nblSmooth2, prev);
}

// Decodes count code words (8 bits used of each) into 2 * count samples.
int QZ_BRV_G722_decode(const Word16* codes, Word16* pcm, int count, QZ_BRV_G722_STATE* s,
                       QZ_BRV_G722_WB_PLC_STATE* plc) {
  QZ_BRV_G722_DEC_CHOICE c = QZ_BRV_G722_DecodeChoice(plc);
  bool plain = c.lsbdec == QZ_BRV_G722_lsbdec && c.hsbdec == QZ_BRV_G722_hsbdec &&
               c.nbph == QZ_BRV_G722_NBPHnofilter && c.dc == QZ_BRV_G722_DCremovalMemUpdate;
  if (plain) {
    // Plain G.722 frames (all but the first eight after a loss): the same functions, called
    // directly so that they inline.
    static const QZ_BRV_G722_DEC_CHOICE kPlain = {QZ_BRV_G722_lsbdec, QZ_BRV_G722_hsbdec,
                                                  QZ_BRV_G722_NBPHnofilter, 0, 0,
                                                  QZ_BRV_G722_DCremovalMemUpdate, 15360};
    for (int j = 0; j < count; ++j) {
      Word16 rl = QZ_BRV_G722_lsbdec(codes[j] & 0x3f, c.lbBound, s);
      Word16 rh = QZ_BRV_G722_hsbdec((codes[j] >> 6) & 0x03, s, plc, &kPlain, static_cast<Word16>(j));
      track(s, plc);
      QZ_BRV_G722_qmf_rx(rl, rh, &pcm[2 * j], &pcm[2 * j + 1], s);
    }
    return 2 * count;
  }
  for (int j = 0; j < count; ++j) {
    Word16 ilr = codes[j] & 0x3f;
    Word16 ih = (codes[j] >> 6) & 0x03;
    Word16 rl = c.lsbdec(ilr, c.lbBound, s);
    Word16 rh = c.hsbdec(ih, s, plc, &c, static_cast<Word16>(j));
    track(s, plc);
    QZ_BRV_G722_qmf_rx(rl, rh, &pcm[2 * j], &pcm[2 * j + 1], s);
  }
  return 2 * count;
}
