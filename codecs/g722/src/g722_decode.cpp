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

// 2|now - prev| + 32512/32768 var, rounded: round(L_add(L_shl(L_mult(256, d), 8),
// L_mult(32512, var))) with d = |now - prev|. Formed in 64 bits with the same saturations (the
// shift saturates from d = 16384 on; L_mult cannot saturate with these factors).
static Word16 track_var(Word16 var, Word16 now, Word16 prev) {
  Word16 diff = QZ_BRV_G722_abs_s(QZ_BRV_G722_sub(now, prev));
  int64_t shifted = zev_bop::L_saturate(static_cast<int64_t>(diff) << 17);
  int64_t sum = zev_bop::L_saturate(shifted + 65024 * static_cast<int64_t>(var));
  return static_cast<Word16>(zev_bop::L_saturate(sum + 0x8000) >> 16);
}

// (c0 x + c1 y) / 32768, rounded: round(L_mac(L_mult(c0, x), c1, y)). Every smoother here
// has c0, c1 >= 0 and c0 + c1 = 32768, so the doubled sum stays within 32 bits and neither the
// products nor the rounding can saturate: plain arithmetic gives the same bits.
static Word16 smooth(Word16 c0, Word16 x, Word16 c1, Word16 y) {
  Word32 twice = 2 * (static_cast<Word32>(c0) * x + static_cast<Word32>(c1) * y);
  return static_cast<Word16>((twice + 0x8000) >> 16);
}

// Statistics of the decoder kept for the concealment. A frame works on a local copy so that
// the values stay in registers across the sample loop.
struct Tracking {
  Word16 lbMargin, nbhTrend, nbhSmooth, nbhVar, nblSmooth, nblVar, nblSmooth2, nblVar2;
};

static Tracking load_tracking(const QZ_BRV_G722_WB_PLC_STATE* plc) {
  return {plc->lbMargin,  plc->nbhTrend, plc->nbhSmooth,  plc->nbhVar,
          plc->nblSmooth, plc->nblVar,   plc->nblSmooth2, plc->nblVar2};
}

static void store_tracking(const Tracking& t, QZ_BRV_G722_WB_PLC_STATE* plc) {
  plc->lbMargin = t.lbMargin;
  plc->nbhTrend = t.nbhTrend;
  plc->nbhSmooth = t.nbhSmooth;
  plc->nbhVar = t.nbhVar;
  plc->nblSmooth = t.nblSmooth;
  plc->nblVar = t.nblVar;
  plc->nblSmooth2 = t.nblSmooth2;
  plc->nblVar2 = t.nblVar2;
}

// After each code word: pole margin of the lower band, trend, smoothed value and variation of
// the higher band's log scale factor, and two smoothed values with their variations of the
// lower band's.
static void track(const QZ_BRV_G722_STATE* s, Tracking* t) {
  Word16 margin = QZ_BRV_G722_sub(QZ_BRV_G722_sub(16384, QZ_BRV_G722_abs_s(s->al[1])), s->al[2]);
  t->lbMargin = smooth(30720, t->lbMargin, 2048, margin);

  Word16 prev = t->nbhSmooth;
  t->nbhTrend = smooth(31785, t->nbhTrend, 983, QZ_BRV_G722_sub(prev, s->nbh));
  Word16 trend = QZ_BRV_G722_abs_s(t->nbhTrend);
  int k = trend < 1638 ? 0 : (trend < 3277 ? 1 : (trend < 4915 ? 2 : 3));
  t->nbhSmooth = smooth(TWLD_G722_nbphtab[k][0], prev, TWLD_G722_nbphtab[k][1], s->nbh);
  t->nbhVar = track_var(t->nbhVar, t->nbhSmooth, prev);

  prev = t->nblSmooth;
  t->nblSmooth = smooth(28672, prev, 4096, s->nbl);
  t->nblVar = track_var(t->nblVar, t->nblSmooth, prev);
  Word16 var = QZ_BRV_G722_abs_s(t->nblVar);
  prev = t->nblSmooth2;
  if (var < 9830) {
    int j = var < 3277 ? 0 : (var < 6554 ? 1 : 2);
    t->nblSmooth2 = smooth(TWLD_G722_nbpltab[j][0], prev, TWLD_G722_nbpltab[j][1], t->nblSmooth);
  } else {
    t->nblSmooth2 = t->nblSmooth;
  }
  t->nblVar2 = track_var(t->nblVar2, t->nblSmooth2, prev);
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
    Tracking t = load_tracking(plc);
    for (int j = 0; j < count; ++j) {
      Word16 rl = QZ_BRV_G722_lsbdec(codes[j] & 0x3f, c.lbBound, s);
      Word16 rh = QZ_BRV_G722_hsbdec((codes[j] >> 6) & 0x03, s, plc, &kPlain, static_cast<Word16>(j));
      track(s, &t);
      QZ_BRV_G722_qmf_rx(rl, rh, &pcm[2 * j], &pcm[2 * j + 1], s);
    }
    store_tracking(t, plc);
    return 2 * count;
  }
  for (int j = 0; j < count; ++j) {
    Word16 ilr = codes[j] & 0x3f;
    Word16 ih = (codes[j] >> 6) & 0x03;
    Word16 rl = c.lsbdec(ilr, c.lbBound, s);
    Word16 rh = c.hsbdec(ih, s, plc, &c, static_cast<Word16>(j));
    Tracking t = load_tracking(plc);
    track(s, &t);
    store_tracking(t, plc);
    QZ_BRV_G722_qmf_rx(rl, rh, &pcm[2 * j], &pcm[2 * j + 1], s);
  }
  return 2 * count;
}
