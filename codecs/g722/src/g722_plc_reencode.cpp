// Re-encoding of the extrapolated output into the sub-band decoder state during a loss, so that
// the decoder is in step with what was played when frames arrive again. The differences are
// taken exactly (unquantised) and held at twice their scale; only the lower band's scale factor
// follows a 4-bit quantisation of them.
#include "g722_plc.h"
#include "g722_plc_tables.h"

static void count_sign(Word16 v, Word16* balance) {
  if (v > 0) *balance = QZ_BRV_G722_add(*balance, 1);
  if (v < 0) *balance = QZ_BRV_G722_sub(*balance, 1);
}

// From the third lost frame: a band that drifted to one sign or froze is reset.
static bool drifted(const QZ_BRV_G722_WB_PLC_STATE* plc, Word16 balance, int equal) {
  if (plc->lostCount < 3 || plc->lostCount > 5) return false;
  Word16 mean = QZ_BRV_G722_mult_r(balance, TWLD_G722_inv_frm_size[plc->lostCount - 3]);
  return QZ_BRV_G722_abs_s(mean) > 36 || equal > 40;
}

static void reset_high(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec) {
  QZ_BRV_G722_hsbdec_resetg722(dec);
  plc->nbhSmooth = 0;
  plc->nbhTrend = 0;
  plc->nbhVar = 0;
  plc->nbhClass = 0;
  QZ_BRV_G722_W16zero(plc->dcMemRh, 2);
  QZ_BRV_G722_W16zero(plc->dcMemPh, 2);
  plc->hbResetDone = 1;
}

static void reset_low(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec) {
  plc->lbResetDone = 1;
  QZ_BRV_G722_reset_lsbdec(dec);
}

void QZ_BRV_G722_hsbupd(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec, const Word16* xh,
                        int n) {
  if (plc->lostCount >= 6 || plc->hbResetDone) {
    reset_high(plc, dec);
    return;
  }
  int equal = 0;
  for (int i = 0; i < n; ++i) {
    Word16 x = xh[i];
    Word16 e = QZ_BRV_G722_sub(x, dec->sh);
    dec->ph[0] = QZ_BRV_G722_add(e, dec->szh);
    count_sign(dec->ph[0], &plc->hbSignCount);
    if (dec->ph[0] == dec->ph[1]) ++equal;
    QZ_BRV_G722_DCremovalMemUpdate(dec->ph[0], &plc->dcMemPh[0], &plc->dcMemPh[1]);
    QZ_BRV_G722_DCremovalMemUpdate(x, &plc->dcMemRh[0], &plc->dcMemRh[1]);
    dec->rh[0] = QZ_BRV_G722_shl(x, 1);
    dec->dh[0] = QZ_BRV_G722_shl(e, 1);
    dec->sh = QZ_BRV_G722_plc_adaptive_prediction(dec->dh, dec->bh, dec->ah, dec->ph, 15360,
                                                  dec->rh, &dec->szh);
  }
  if (drifted(plc, plc->hbSignCount, equal)) reset_high(plc, dec);
}

// Log scale factor update of the lower band from a 4-bit code.
Word16 QZ_BRV_G722_quantl_toupdatescaling_logscl(Word16 ril, Word16 nbl) {
  Word16 wd = QZ_BRV_G722_add(QZ_BRV_G722_mult(nbl, 32512), TWLD_G722_wlil4rilil[ril & 15]);
  if (wd < 0) wd = 0;
  if (wd > 18432) wd = 18432;
  return wd;
}

// 4-bit code of e for the scale factor detl: magnitude class m = 0..7 against the decision
// levels; positive differences take codes 15..8, negative ones 15 (zero class) or 7..1.
static Word16 quant4(Word16 e, Word16 detl) {
  Word16 wd = e >= 0 ? e : QZ_BRV_G722_sub(-1, e);
  int m = 0;
  while (m < 7 && wd >= QZ_BRV_G722_mult(TWLD_G722_q4[m + 1], detl)) ++m;
  if (e >= 0) return static_cast<Word16>(15 - m);
  return static_cast<Word16>(m == 0 ? 15 : 8 - m);
}

void QZ_BRV_G722_lsbupd(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec, const Word16* xl,
                        int n) {
  if (plc->lostCount >= 6 || plc->lbResetDone) {
    if (plc->lostCount >= 6) {
      plc->nblSmooth = 0;
      plc->nblSmooth2 = 0;
      plc->nblVar = 0;
      plc->nblVar2 = 0;
      plc->lbMargin = 1024;
    }
    reset_low(plc, dec);
    return;
  }
  int equal = 0;
  for (int i = 0; i < n; ++i) {
    Word16 x = xl[i];
    Word16 e = QZ_BRV_G722_sub(x, dec->sl);
    Word16 ril = quant4(e, dec->detl);
    dec->nbl = QZ_BRV_G722_quantl_toupdatescaling_logscl(ril, dec->nbl);
    dec->detl = QZ_BRV_G722_scalel(dec->nbl);
    dec->plt[0] = QZ_BRV_G722_add(e, dec->szl);
    count_sign(dec->plt[0], &plc->lbSignCount);
    if (dec->plt[0] == dec->plt[1]) ++equal;
    dec->rlt[0] = QZ_BRV_G722_shl(x, 1);
    dec->dlt[0] = QZ_BRV_G722_shl(e, 1);
    dec->sl = QZ_BRV_G722_plc_adaptive_prediction(dec->dlt, dec->bl, dec->al, dec->plt, 15360,
                                                  dec->rlt, &dec->szl);
  }
  if (drifted(plc, plc->lbSignCount, equal)) reset_low(plc, dec);
}

// The decoder variables (not the QMF lines) from src to dst.
void QZ_BRV_G722_CopyG722DecoderMem(QZ_BRV_G722_STATE* dst, const QZ_BRV_G722_STATE* src) {
  QZ_BRV_G722_W16copy(dst->al + 1, src->al + 1, 2);
  QZ_BRV_G722_W16copy(dst->bl + 1, src->bl + 1, 6);
  dst->detl = src->detl;
  QZ_BRV_G722_W16copy(dst->dlt + 1, src->dlt + 1, 6);
  dst->nbl = src->nbl;
  QZ_BRV_G722_W16copy(dst->plt + 1, src->plt + 1, 2);
  dst->rlt[1] = src->rlt[1];
  QZ_BRV_G722_W16copy(dst->ah + 1, src->ah + 1, 2);
  QZ_BRV_G722_W16copy(dst->bh + 1, src->bh + 1, 6);
  dst->deth = src->deth;
  QZ_BRV_G722_W16copy(dst->dh + 1, src->dh + 1, 6);
  QZ_BRV_G722_W16copy(dst->ph + 1, src->ph + 1, 2);
  dst->rh[1] = src->rh[1];
  dst->sl = src->sl;
  dst->szl = src->szl;
  dst->nbh = src->nbh;
  dst->sh = src->sh;
  dst->szh = src->szh;
}

void QZ_BRV_G722_CopyPlcInfo(QZ_BRV_G722_WB_PLC_STATE* plc) {
  plc->lbSignCountSave = plc->lbSignCount;
  plc->hbSignCountSave = plc->hbSignCount;
  QZ_BRV_G722_W16copy(plc->dcMemRhSave, plc->dcMemRh, 2);
  QZ_BRV_G722_W16copy(plc->dcMemPhSave, plc->dcMemPh, 2);
}

void QZ_BRV_G722_RestorePlcInfo(QZ_BRV_G722_WB_PLC_STATE* plc) {
  plc->lbSignCount = plc->lbSignCountSave;
  plc->hbSignCount = plc->hbSignCountSave;
  QZ_BRV_G722_W16copy(plc->dcMemRh, plc->dcMemRhSave, 2);
  QZ_BRV_G722_W16copy(plc->dcMemPh, plc->dcMemPhSave, 2);
}
