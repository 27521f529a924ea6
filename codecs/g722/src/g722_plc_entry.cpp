// Decoder entry with loss concealment: lost frames are synthesised and re-encoded into the
// sub-band decoder; the first good frame after a loss is prepared (low-band estimate, phase
// lag, re-encoding up to the matching point, receive QMF, scale factors) and decoded with the
// recovery choices.
#include "g722_plc.h"

enum {
  kN = QZ_BRV_G722_FRAME,
  kCodes = QZ_BRV_G722_CODES,
  kPairs = 94,     // sub-band pairs of the re-encoded frame and its continuation
  kSaveFrom = 55,  // first pair kept for the recovery
  kSaved = 66,     // pairs re-encoded before the decoder is saved
  kEncoded = 80,   // pairs re-encoded in all
  kWork = kN + 50
};

// The words that carry over between predictor steps, scaled by 2^shift (shift 1 or -1).
static void rescale_carried(QZ_BRV_G722_STATE* dec, Word16 shift) {
  for (int k = 1; k <= 6; ++k) {
    dec->dlt[k] = QZ_BRV_G722_shl(dec->dlt[k], shift);
    dec->dh[k] = QZ_BRV_G722_shl(dec->dh[k], shift);
  }
  dec->rlt[1] = QZ_BRV_G722_shl(dec->rlt[1], shift);
  dec->rh[1] = QZ_BRV_G722_shl(dec->rh[1], shift);
}

// Splits the concealed frame (and 50 samples beyond) into sub-bands and re-encodes them into
// the decoder, keeping a copy of the decoder after pair 65 and the pairs 55..93.
static void update_subbands(QZ_BRV_G722_STATE* dec, QZ_BRV_G722_WB_PLC_STATE* plc,
                            const Word16* work) {
  // The first 22 samples (11 pairs) enter the analysis delay line as if already filtered;
  // the newest pair is samples 20 and 21.
  for (int k = 0; k < 11; ++k) {
    dec->qmf_tx_delay[k] = work[21 - 2 * k];
    dec->qmf_tx_delay[12 + k] = work[20 - 2 * k];
  }
  Word16 xl[kPairs], xh[kPairs];
  for (int p = 0; p < kPairs; ++p)
    QZ_BRV_G722_qmf_tx(work[22 + 2 * p], work[23 + 2 * p], &xl[p], &xh[p], dec);
  QZ_BRV_G722_hsbupd(plc, dec, xh, kSaved);
  QZ_BRV_G722_lsbupd(plc, dec, xl, kSaved);
  QZ_BRV_G722_CopyG722DecoderMem(&plc->decSave, dec);
  QZ_BRV_G722_CopyPlcInfo(plc);
  QZ_BRV_G722_hsbupd(plc, dec, xh + kSaved, kEncoded - kSaved);
  QZ_BRV_G722_lsbupd(plc, dec, xl + kSaved, kEncoded - kSaved);
  QZ_BRV_G722_W16copy(plc->xlSave, xl + kSaveFrom, QZ_BRV_G722_SAVE_PAIRS);
  QZ_BRV_G722_W16copy(plc->xhSave, xh + kSaveFrom, QZ_BRV_G722_SAVE_PAIRS);
}

static void conceal_frame(Word16* pcm, QZ_BRV_G722_STATE* dec, QZ_BRV_G722_WB_PLC_STATE* plc) {
  if (plc->lostCount == 0) {
    // Until the first good frame is decoded the sub-band differences and reconstructed
    // signals are held at twice their scale.
    rescale_carried(dec, 1);
    plc->dcActive = 0;
  }
  Word16 work[kWork];
  QZ_BRV_G722_WB_PLC_erasure(plc, pcm, work);
  update_subbands(dec, plc, work);
}

// Brings the decoder to the point where the first good frame matches the extrapolation: with
// lag L < 0 further saved pairs are re-encoded, with L > 0 the decoder goes back to the saved
// copy and re-encodes fewer; then the receive QMF is loaded with the matching pairs.
static void align_decoder(QZ_BRV_G722_STATE* dec, QZ_BRV_G722_WB_PLC_STATE* plc) {
  int lag = plc->warpLag;
  if (lag < 0) {
    QZ_BRV_G722_hsbupd(plc, dec, plc->xhSave + (kEncoded - kSaveFrom), -lag / 2);
    QZ_BRV_G722_lsbupd(plc, dec, plc->xlSave + (kEncoded - kSaveFrom), -lag / 2);
  } else if (lag > 0) {
    QZ_BRV_G722_CopyG722DecoderMem(dec, &plc->decSave);
    QZ_BRV_G722_RestorePlcInfo(plc);
    QZ_BRV_G722_hsbupd(plc, dec, plc->xhSave + (kSaved - kSaveFrom), (28 - lag) / 2);
    QZ_BRV_G722_lsbupd(plc, dec, plc->xlSave + (kSaved - kSaveFrom), (28 - lag) / 2);
  }
  int m = (50 - lag) / 2;
  for (int k = 0; k < 11; ++k) {
    int idx = m - 1 - k;
    dec->qmf_rx_delay[k] = QZ_BRV_G722_sub(plc->xlSave[idx], plc->xhSave[idx]);
    dec->qmf_rx_delay[12 + k] = QZ_BRV_G722_add(plc->xlSave[idx], plc->xhSave[idx]);
  }
}

// Scale factors for the first good frame from the smoothed values tracked before the loss.
static void restore_scales(QZ_BRV_G722_STATE* dec, QZ_BRV_G722_WB_PLC_STATE* plc) {
  dec->nbh = plc->nbhSmooth;
  dec->deth = QZ_BRV_G722_scaleh(dec->nbh);
  plc->nbphFilt = plc->nbhSmooth;

  Word16 v = plc->nblVar2;
  if (v < 6554) {
    dec->nbl = plc->nblSmooth2;
  } else if (v <= 9830) {
    // From the smoothed value at v = 6554 linearly to the decoder's own at v = 9830.
    Word16 d = QZ_BRV_G722_mult(20485, QZ_BRV_G722_sub(dec->nbl, plc->nblSmooth2));
    Word32 acc = QZ_BRV_G722_L_mult0(plc->nblSmooth2, 2048);
    acc = QZ_BRV_G722_L_msu0(acc, d, 6554);
    acc = QZ_BRV_G722_L_mac0(acc, d, v);
    dec->nbl = QZ_BRV_G722_round(QZ_BRV_G722_L_shl(acc, 5));
  }
  dec->detl = QZ_BRV_G722_scalel(dec->nbl);

  if (plc->nbhVar < 819) {
    plc->nbhClass = 2;
  } else if (plc->nbhVar < 1311) {
    plc->nbhClass = 1;
  } else {
    plc->nbhClass = 0;
  }
}

static void prepare_recovery(const Word16* codes, QZ_BRV_G722_STATE* dec,
                             QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16 dlBuf[6 + kCodes];
  Word16* dl = dlBuf + 6;
  for (int k = 1; k <= 6; ++k) dl[-k] = QZ_BRV_G722_shr(dec->dlt[k], 1);
  QZ_BRV_G722_dltdec(codes, dec, dl);
  Word16 est[kCodes];
  QZ_BRV_G722_filtdlt(dl, dec, est);

  plc->warpLag = 0;
  if (QZ_BRV_G722_testrpc(est, plc->merit) && plc->pitchTap > 0) {
    Word16 lag = QZ_BRV_G722_ppchange(plc->hist, plc->pitch, est);
    plc->warpLag = lag == -100 ? 0 : lag;
  }
  align_decoder(dec, plc);
  plc->lbSignCount = 0;
  plc->lbResetDone = 0;
  plc->hbSignCount = 0;
  plc->hbResetDone = 0;
  restore_scales(dec, plc);
}

int QZ_BRV_G722_G722DecWithPLC(const Word16* codes, Word16* pcm, int count, QZ_BRV_G722_STATE* dec,
                               QZ_BRV_G722_WB_PLC_STATE* plc, int lost) {
  int frames = count / kN;
  if (lost) {
    for (int f = 0; f < frames; ++f) conceal_frame(pcm + f * kN, dec, plc);
    return count;
  }
  if (plc->goodCount == 0) prepare_recovery(codes, dec, plc);
  for (int f = 0; f < frames; ++f) {
    Word16* out = pcm + f * kN;
    plc->dcActive = plc->goodCount < 4 ? 1 : 0;
    QZ_BRV_G722_decode(codes + f * kCodes, out, kCodes, dec, plc);
    if (plc->lostCount != 0) rescale_carried(dec, -1);
    QZ_BRV_G722_WB_PLC(plc, out, out);
  }
  return count;
}
