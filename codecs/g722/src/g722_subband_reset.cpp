// Initial values of the sub-band coders and decoders (G.722: detl 32, deth 8, all else 0).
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
