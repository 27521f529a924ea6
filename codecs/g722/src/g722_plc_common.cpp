// The per-frame step of the concealment after every frame, received or concealed: output,
// LPC and pitch analysis, weighted and decimated signal, and the shift of the history.
#include "g722_dot.h"
#include "g722_plc.h"
#include "g722_plc_tables.h"

enum { kN = QZ_BRV_G722_FRAME, kM = QZ_BRV_G722_LPC_ORDER, kPast = QZ_BRV_G722_HIST_PAST };

static void lpc_analysis(QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* frame) {
  Word16 r_hi[kM + 1], r_lo[kM + 1], a[kM + 1];
  QZ_BRV_G722_Autocorr(frame, r_hi, r_lo);
  QZ_BRV_G722_Spectral_Smoothing(r_hi, r_lo);
  if (QZ_BRV_G722_Levinson(r_hi, r_lo, a) == 0) QZ_BRV_G722_W16copy(plc->lpcOld, a, kM + 1);
  QZ_BRV_G722_W16copy(plc->lpc, plc->lpcOld, kM + 1);
  for (int k = 1; k <= kM; ++k) plc->lpc[k] = QZ_BRV_G722_mult_r(plc->lpc[k], TWLD_G722_bwel[k]);
}

// Noise gain 1.6 d, d the sum of the residual magnitudes over 128.
static Word16 noise_gain(const Word16* e) {
  Word32 sum = QZ_BRV_G722_abs_sum(e, kN);
  Word16 d = QZ_BRV_G722_saturate(QZ_BRV_G722_L_shr(sum, 7));
  return QZ_BRV_G722_add(d, QZ_BRV_G722_mult(d, 19661));
}

void QZ_BRV_G722_WB_PLC_common(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* pcm, int analyse) {
  Word16* frame = plc->hist + kPast;
  QZ_BRV_G722_W16copy(pcm, frame, kN);

  if (analyse) lpc_analysis(plc, frame);
  Word16 e[kN];
  QZ_BRV_G722_azfilterQ0_Q1(plc->lpc, frame, e, kN);
  if (analyse) plc->noiseGain = noise_gain(e);

  // Perceptual weighting: the residual through 1/A(z/0.75).
  Word16 aw[kM + 1];
  aw[0] = plc->lpc[0];
  for (int k = 1; k <= kM; ++k) aw[k] = QZ_BRV_G722_mult_r(plc->lpc[k], TWLD_G722_STWAL[k]);
  Word16 xw[kN];
  QZ_BRV_G722_apfilterQ1_Q0(aw, e, xw, kN, plc->weightMem);

  Word16 ds[65];
  QZ_BRV_G722_decim(plc, xw, ds);
  if (analyse) {
    plc->coarsePitchLast = QZ_BRV_G722_coarsepitch(ds, plc->coarsePitchLast);
    plc->pitch = QZ_BRV_G722_prfn(plc, plc->hist, plc->coarsePitchLast);
  }
  for (int i = 4; i > 0; --i) plc->pitchHist[i] = plc->pitchHist[i - 1];
  plc->pitchHist[0] = plc->pitch;

  QZ_BRV_G722_W16copy(plc->noiseMem, frame + kN - kM, kM);
  QZ_BRV_G722_W16copy(plc->hist, plc->hist + kN, kPast);
}
