// Higher sub-band ADPCM encoder and decoder of G.722 (2-bit codes).
#include "g722_codec.h"

static void hsb_reset(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_W16zero(s->ah, 3);
  QZ_BRV_G722_W16zero(s->bh, 7);
  QZ_BRV_G722_W16zero(s->dh, 7);
  QZ_BRV_G722_W16zero(s->ph, 3);
  QZ_BRV_G722_W16zero(s->rh, 3);
  s->deth = 8;
  s->nbh = 0;
  s->sh = 0;
  s->sph = 0;
  s->szh = 0;
}

void QZ_BRV_G722_hsbcod_reset(QZ_BRV_G722_STATE* s) { hsb_reset(s); }
void QZ_BRV_G722_hsbdec_resetg722(QZ_BRV_G722_STATE* s) { hsb_reset(s); }

// Predictor update of the higher band (block 4H) once ph[0], rh[0] and dh[0] are set.
static void hsb_predict(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_upzero(s->dh, s->bh);
  QZ_BRV_G722_uppol2(s->ah, s->ph);
  QZ_BRV_G722_uppol1(s->ah, s->ph, 15360);
  s->szh = QZ_BRV_G722_filtez(s->dh, s->bh);
  s->sph = QZ_BRV_G722_filtep(s->rh, s->ah);
  s->sh = QZ_BRV_G722_add(s->sph, s->szh);
}

Word16 QZ_BRV_G722_hsbcod(Word16 xh, QZ_BRV_G722_STATE* s) {
  Word16 eh = QZ_BRV_G722_sub(xh, s->sh);
  Word16 ih = QZ_BRV_G722_quanth(eh, s->deth);
  s->dh[0] = QZ_BRV_G722_invqah(ih, s->deth);
  s->nbh = QZ_BRV_G722_logsch(ih, s->nbh);
  s->deth = QZ_BRV_G722_scaleh(s->nbh);
  s->ph[0] = QZ_BRV_G722_add(s->dh[0], s->szh);
  s->rh[0] = QZ_BRV_G722_add(s->sh, s->dh[0]);
  hsb_predict(s);
  return ih;
}

// Decodes the 2-bit code ih. The state keeps the unfiltered log scale factor; only deth
// follows the caller's log-scale filter. The partially reconstructed and the reconstructed
// signal pass through the caller's DC function (a pass-through in plain G.722). i is the
// index of this sample within the frame.
Word16 QZ_BRV_G722_hsbdec(Word16 ih, QZ_BRV_G722_STATE* s, QZ_BRV_G722_WB_PLC_STATE* plc,
                          const QZ_BRV_G722_DEC_CHOICE* c, Word16 i) {
  Word16 dh = QZ_BRV_G722_invqah(ih, s->deth);
  s->nbh = QZ_BRV_G722_logsch(ih, s->nbh);
  s->deth = QZ_BRV_G722_scaleh(c->nbph(plc, c->rate, c->rateFrac, s->nbh, i));
  s->ph[0] = c->dc(QZ_BRV_G722_add(dh, s->szh), &plc->dcMemPh[0], &plc->dcMemPh[1]);
  Word16 rh = c->dc(QZ_BRV_G722_add(s->sh, dh), &plc->dcMemRh[0], &plc->dcMemRh[1]);
  s->rh[0] = rh;
  s->dh[0] = dh;
  hsb_predict(s);
  return QZ_BRV_G722_limit(rh);
}
