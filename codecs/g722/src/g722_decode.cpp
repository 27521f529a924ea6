// G.722 decoder: the two sub-band decoders, the receive QMF, and the tracking of the decoder's
// scale factors and pole margin that the concealment needs when a loss begins.
#include "g722_band.h"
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
  // The higher band's log scale factor is low-passed over the first eight frames after a loss
  // in class 2, over the first four in class 1.
  if (plc->nbhClass == 2 && gc <= 7) {
    c.nbph = QZ_BRV_G722_NBPHlpfilter;
    c.rate = 51;
    c.rateFrac = 3936;
  } else if (plc->nbhClass == 1 && gc <= 3) {
    c.nbph = QZ_BRV_G722_NBPHlpfilter;
    c.rate = 102;
    c.rateFrac = 2654;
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
// L_mult(32512, var))) with d = |now - prev|. The shift saturates from d = 16384 on; L_mult
// cannot saturate with these factors. Limiting the sum, adding the rounding and limiting again
// is the same as adding the rounding to the exact sum and limiting the result once, which keeps
// the recursion through var short.
static inline Word16 track_var(Word16 var, Word16 now, Word16 prev) {
  Word16 diff = QZ_BRV_G722_abs_s(QZ_BRV_G722_sub(now, prev));
  int64_t shifted = diff < 16384 ? static_cast<int64_t>(diff) << 17 : 0x7fffffff;
  int64_t v = (shifted + 65024 * static_cast<int64_t>(var) + 0x8000) >> 16;
  return static_cast<Word16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// (c0 x + c1 y) / 32768, rounded: round(L_mac(L_mult(c0, x), c1, y)), for the smoothers here,
// whose c0, c1 >= 0 add up to 32768. The doubled sum then stays within 32 bits, so neither the
// products nor the rounding saturate, and it equals 2^16 x + 2 c1 (y - x), whose first term
// passes the rounding shift whole. twice_c1 is 2 c1.
static inline Word16 smooth(Word16 x, Word16 y, int twice_c1) {
  return static_cast<Word16>(x + (((y - x) * twice_c1 + 0x8000) >> 16));
}

// Statistics of the decoder kept for the concealment, on a local copy so that the values
// stay in registers across the block.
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

namespace {

enum { kBlock = QZ_BRV_G722_CODES };

// The sub-band samples of one block of code words, for the receive QMF, which does not feed
// back into the sub-band decoders and so runs over the block afterwards.
struct Block {
  Word16 rl[kBlock], rh[kBlock];
};

}  // namespace

// After each code word: pole margin of the lower band, trend, smoothed value and variation of
// the higher band's log scale factor, and two smoothed values with their variations of the
// lower band's. The three chains are independent of each other.
static inline void track_step(Tracking* t, Word16 al1, Word16 al2, Word16 nbl, Word16 nbh) {
  Word16 margin = QZ_BRV_G722_sub(QZ_BRV_G722_sub(16384, QZ_BRV_G722_abs_s(al1)), al2);
  t->lbMargin = smooth(t->lbMargin, margin, 2 * 2048);  // (30720, 2048)

  // The pairs of TWLD_G722_nbphtab are (32768 - c1, c1) with c1 = 128 << k, k chosen by
  // |trend| from 1638, 3277 and 4915 on. The four smoothed values are formed while the trend
  // is worked out and then one is picked, which keeps the recursion through nbhSmooth short;
  // |trend| >= m is tested as (unsigned)(trend + m - 1) > 2m - 2, which also counts -32768
  // (whose abs_s is 32767).
  Word16 prev = t->nbhSmooth;
  t->nbhTrend = smooth(t->nbhTrend, QZ_BRV_G722_sub(prev, nbh), 2 * 983);  // (31785, 983)
  int trend = t->nbhTrend;
  Word16 s0 = smooth(prev, nbh, 256), s1 = smooth(prev, nbh, 512);
  Word16 s2 = smooth(prev, nbh, 1024), s3 = smooth(prev, nbh, 2048);
  Word16 picked = static_cast<unsigned>(trend + 1637) > 3274u ? s1 : s0;
  picked = static_cast<unsigned>(trend + 3276) > 6552u ? s2 : picked;
  picked = static_cast<unsigned>(trend + 4914) > 9828u ? s3 : picked;
  t->nbhSmooth = picked;
  t->nbhVar = track_var(t->nbhVar, t->nbhSmooth, prev);

  // The pairs of TWLD_G722_nbpltab are (32768 - c1, c1) with c1 = 4096 << i.
  prev = t->nblSmooth;
  t->nblSmooth = smooth(prev, nbl, 2 * 4096);  // (28672, 4096)
  t->nblVar = track_var(t->nblVar, t->nblSmooth, prev);
  Word16 var = QZ_BRV_G722_abs_s(t->nblVar);
  prev = t->nblSmooth2;
  // Likewise the values for the three pairs and the unsmoothed one are formed first and one
  // is picked by |nblVar|.
  Word16 picked2 = smooth(prev, t->nblSmooth, 8192);
  picked2 = var >= 3277 ? smooth(prev, t->nblSmooth, 16384) : picked2;
  picked2 = var >= 6554 ? smooth(prev, t->nblSmooth, 32768) : picked2;
  t->nblSmooth2 = var < 9830 ? picked2 : t->nblSmooth;
  t->nblVar2 = track_var(t->nblVar2, t->nblSmooth2, prev);
}

// Plain G.722 frames (all but the first eight after a loss): the two sub-band decoders, the
// DC memories (the DC functions pass the signal unchanged here) and the tracking, all in one
// loop: their recursions are independent and fill each other's waits.
static void decode_plain(const Word16* in, int n, QZ_BRV_G722_STATE* s,
                         QZ_BRV_G722_WB_PLC_STATE* plc, Block* b) {
  const QZ_BRV_G722_SCALES& scales = QZ_BRV_G722_scale_tables();
  QZ_BRV_G722_BAND<QZ_BRV_G722_ZERO> lo, hi;
  QZ_BRV_G722_band_load(&lo, *s, true);
  QZ_BRV_G722_band_load(&hi, *s, false);
  Tracking t = load_tracking(plc);
  Word16 yPh = plc->dcMemPh[0], xPh = plc->dcMemPh[1];
  Word16 yRh = plc->dcMemRh[0], xRh = plc->dcMemRh[1];
  for (int j = 0; j < n; ++j) {
    int ph, rh;
    b->rl[j] = static_cast<Word16>(QZ_BRV_G722_low_step(&lo, in[j] & 0x3f, scales));
    b->rh[j] =
        static_cast<Word16>(QZ_BRV_G722_high_step(&hi, (in[j] >> 6) & 0x03, scales, &ph, &rh));
    QZ_BRV_G722_DCremoval(static_cast<Word16>(ph), &yPh, &xPh);
    QZ_BRV_G722_DCremoval(static_cast<Word16>(rh), &yRh, &xRh);
    track_step(&t, static_cast<Word16>(lo.a1), static_cast<Word16>(lo.a2),
               static_cast<Word16>(lo.nb), static_cast<Word16>(hi.nb));
  }
  QZ_BRV_G722_band_store(lo, s, true);
  QZ_BRV_G722_band_store(hi, s, false);
  store_tracking(t, plc);
  plc->dcMemPh[0] = yPh;
  plc->dcMemPh[1] = xPh;
  plc->dcMemRh[0] = yRh;
  plc->dcMemRh[1] = xRh;
}

// Decodes count code words (8 bits used of each) into 2 * count samples.
int QZ_BRV_G722_decode(const Word16* codes, Word16* pcm, int count, QZ_BRV_G722_STATE* s,
                       QZ_BRV_G722_WB_PLC_STATE* plc) {
  QZ_BRV_G722_DEC_CHOICE c = QZ_BRV_G722_DecodeChoice(plc);
  bool plain = c.lsbdec == QZ_BRV_G722_lsbdec && c.hsbdec == QZ_BRV_G722_hsbdec &&
               c.nbph == QZ_BRV_G722_NBPHnofilter && c.dc == QZ_BRV_G722_DCremovalMemUpdate;
  Block b;
  for (int done = 0; done < count; done += kBlock) {
    int n = count - done < kBlock ? count - done : kBlock;
    const Word16* in = codes + done;
    if (plain) {
      decode_plain(in, n, s, plc, &b);
    } else {
      Tracking t = load_tracking(plc);
      for (int j = 0; j < n; ++j) {
        b.rl[j] = c.lsbdec(in[j] & 0x3f, c.lbBound, s);
        b.rh[j] = c.hsbdec((in[j] >> 6) & 0x03, s, plc, &c, static_cast<Word16>(done + j));
        track_step(&t, s->al[1], s->al[2], s->nbl, s->nbh);
      }
      store_tracking(t, plc);
    }
    QZ_BRV_G722_qmf_rx_block(b.rl, b.rh, n, pcm + 2 * done, s);
  }
  return 2 * count;
}
