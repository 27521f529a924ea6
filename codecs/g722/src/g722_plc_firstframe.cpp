// Decoding functions of the first frames after a loss: sub-band decoders that finish the
// doubled-scale predictor of the loss, and the low-pass of the higher band's log scale factor.
#include "g722_plc.h"
#include "g722_plc_tables.h"

// Lower band of the first good frame: output as in G.722, but the predictor loop still at
// doubled scale and with the caller's tightened pole bound.
Word16 QZ_BRV_G722_plc_lsbdec(Word16 ilr, Word16 bound, QZ_BRV_G722_STATE* s) {
  Word16 dl = QZ_BRV_G722_invqbl(ilr, s->detl);
  Word16 rl = QZ_BRV_G722_limit(QZ_BRV_G722_add(s->sl, dl));
  Word16 d4 = QZ_BRV_G722_invqal(ilr, s->detl);
  s->nbl = QZ_BRV_G722_logscl(ilr, s->nbl);
  s->detl = QZ_BRV_G722_scalel(s->nbl);
  s->plt[0] = QZ_BRV_G722_add(d4, s->szl);
  s->rlt[0] = QZ_BRV_G722_shl(QZ_BRV_G722_add(s->sl, d4), 1);
  s->dlt[0] = QZ_BRV_G722_shl(d4, 1);
  s->sl = QZ_BRV_G722_plc_adaptive_prediction(s->dlt, s->bl, s->al, s->plt, bound, s->rlt, &s->szl);
  return rl;
}

// Higher band of the first good frame, likewise at doubled scale.
Word16 QZ_BRV_G722_plc_hsbdec(Word16 ih, QZ_BRV_G722_STATE* s, QZ_BRV_G722_WB_PLC_STATE* plc,
                              const QZ_BRV_G722_DEC_CHOICE* c, Word16 i) {
  Word16 dh = QZ_BRV_G722_invqah(ih, s->deth);
  s->nbh = QZ_BRV_G722_logsch(ih, s->nbh);
  s->deth = QZ_BRV_G722_scaleh(c->nbph(plc, c->rate, c->rateFrac, s->nbh, i));
  s->ph[0] = c->dc(QZ_BRV_G722_add(dh, s->szh), &plc->dcMemPh[0], &plc->dcMemPh[1]);
  Word16 m = c->dc(QZ_BRV_G722_add(s->sh, dh), &plc->dcMemRh[0], &plc->dcMemRh[1]);
  s->dh[0] = QZ_BRV_G722_shl(dh, 1);
  s->rh[0] = QZ_BRV_G722_shl(m, 1);
  s->sh = QZ_BRV_G722_plc_adaptive_prediction(s->dh, s->bh, s->ah, s->ph, 15360, s->rh, &s->szh);
  return QZ_BRV_G722_limit(m);
}

// Moves the filtered log scale factor toward nbph with a weight that grows with the square of
// the number of high-band samples decoded since the loss: g = n (rate + rateFrac/32768),
// weight g^2/32768.
Word16 QZ_BRV_G722_NBPHlpfilter(QZ_BRV_G722_WB_PLC_STATE* plc, Word16 rate, Word16 rateFrac,
                                Word16 nbph, Word16 i) {
  Word16 frame = plc->goodCount < 7 ? plc->goodCount : 7;
  Word16 n = QZ_BRV_G722_add(TWLD_G722_NGFAEOFFSET_P1[frame], i);
  Word32 acc = QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(n, rate), 15);
  acc = QZ_BRV_G722_L_add(acc, QZ_BRV_G722_L_mult(n, rateFrac));
  Word16 g = QZ_BRV_G722_round(acc);
  Word16 weight = QZ_BRV_G722_round(QZ_BRV_G722_L_mult(g, g));
  acc = QZ_BRV_G722_L_mac(QZ_BRV_G722_L_deposit_h(plc->nbphFilt), weight,
                          QZ_BRV_G722_sub(nbph, plc->nbphFilt));
  plc->nbphFilt = QZ_BRV_G722_round(acc);
  return plc->nbphFilt;
}
