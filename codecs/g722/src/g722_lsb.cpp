// Lower sub-band ADPCM encoder and decoder of G.722 (6-bit codes, 4-bit predictor loop).
#include "g722_codec.h"

static void lsb_reset(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_W16zero(s->al, 3);
  QZ_BRV_G722_W16zero(s->bl, 7);
  QZ_BRV_G722_W16zero(s->dlt, 7);
  QZ_BRV_G722_W16zero(s->plt, 3);
  QZ_BRV_G722_W16zero(s->rlt, 3);
  s->detl = 32;
  s->nbl = 0;
  s->sl = 0;
  s->spl = 0;
  s->szl = 0;
}

void QZ_BRV_G722_lsbcod_reset(QZ_BRV_G722_STATE* s) { lsb_reset(s); }
void QZ_BRV_G722_reset_lsbdec(QZ_BRV_G722_STATE* s) { lsb_reset(s); }

// Scale factor and predictor update shared by both directions (blocks 3L and 4L), given the
// 6-bit code; dlt[0] is the 4-bit quantised difference.
static void lsb_update(Word16 il, Word16 bound, QZ_BRV_G722_STATE* s) {
  s->nbl = QZ_BRV_G722_logscl(il, s->nbl);
  s->detl = QZ_BRV_G722_scalel(s->nbl);
  s->plt[0] = QZ_BRV_G722_add(s->dlt[0], s->szl);
  s->rlt[0] = QZ_BRV_G722_add(s->sl, s->dlt[0]);
  QZ_BRV_G722_upzero(s->dlt, s->bl);
  QZ_BRV_G722_uppol2(s->al, s->plt);
  QZ_BRV_G722_uppol1(s->al, s->plt, bound);
  s->szl = QZ_BRV_G722_filtez(s->dlt, s->bl);
  s->spl = QZ_BRV_G722_filtep(s->rlt, s->al);
  s->sl = QZ_BRV_G722_add(s->spl, s->szl);
}

Word16 QZ_BRV_G722_lsbcod(Word16 xl, QZ_BRV_G722_STATE* s) {
  Word16 el = QZ_BRV_G722_sub(xl, s->sl);
  Word16 il = QZ_BRV_G722_quantl(el, s->detl);
  s->dlt[0] = QZ_BRV_G722_invqal(il, s->detl);
  lsb_update(il, 15360, s);
  return il;
}

// Decodes the 6-bit code ilr; the pole predictor bound is the caller's (15360 in G.722).
Word16 QZ_BRV_G722_lsbdec(Word16 ilr, Word16 bound, QZ_BRV_G722_STATE* s) {
  Word16 dl = QZ_BRV_G722_invqbl(ilr, s->detl);
  Word16 rl = QZ_BRV_G722_limit(QZ_BRV_G722_add(s->sl, dl));
  s->dlt[0] = QZ_BRV_G722_invqal(ilr, s->detl);
  lsb_update(ilr, bound, s);
  return rl;
}
