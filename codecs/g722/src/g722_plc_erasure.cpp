// Synthesis of one lost frame: periodic extrapolation of the output, mixed with LPC-filtered
// noise by the figure of merit, faded out from the third lost frame and silent after 60 ms.
//
// hist layout during synthesis:
//   [0 .. 425]   past output
//   [426 .. 585] the frame being made
//   [586 .. 637] its continuation (read at the start as the previous frame's continuation,
//                or the filter ringing in the first lost frame)
#include "g722_plc.h"
#include "g722_plc_tables.h"

enum {
  kN = QZ_BRV_G722_FRAME,
  kM = QZ_BRV_G722_LPC_ORDER,
  kPast = QZ_BRV_G722_HIST_PAST,
  kCont = QZ_BRV_G722_HIST_PAST + QZ_BRV_G722_FRAME,   // 586
  kSpan = QZ_BRV_G722_FRAME + QZ_BRV_G722_HIST_EXTRA,  // 212 samples made per frame
  kRing = 20,                                          // ringing and cross-fade length
  kWork = QZ_BRV_G722_FRAME + 50
};

// Pitch change per frame in Q6 from the pitch history: the first recent change that is small
// against the pitch, divided by its age.
static Word16 pitch_slope(const Word16* ph) {
  for (int i = 0; i < 4; ++i) {
    Word16 d = QZ_BRV_G722_sub(ph[i], ph[i + 1]);
    if (d == 0 || QZ_BRV_G722_i_mult(20, QZ_BRV_G722_abs_s(d)) >= ph[i]) continue;
    Word16 slope =
        QZ_BRV_G722_round(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(d, TWLD_G722_div_n[i]), 6));
    if (slope > 128) slope = 128;
    if (slope < -64) slope = -64;
    return slope;
  }
  return 0;
}

// First lost frame: 20 samples of the LPC filter excited by the pitch-predicted residual,
// continuing the signal from the end of the history, as the start of the cross-fade.
static void ringing(QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16 e[kRing];
  QZ_BRV_G722_azfilterQ0_Q1(plc->lpc, plc->hist + kPast - plc->pitch, e, kRing);
  for (int i = 0; i < kRing; ++i) {
    e[i] = QZ_BRV_G722_round(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(e[i], plc->ringGain), 6));
  }
  Word16 mem[kM];
  QZ_BRV_G722_W16copy(mem, plc->noiseMem, kM);
  QZ_BRV_G722_apfilterQ1_Q0(plc->lpc, e, plc->hist + kCont, kRing, mem);
}

// pitchTap (Q14) times a sample.
static Word16 tapped(Word16 tap, Word16 x) {
  return QZ_BRV_G722_round(QZ_BRV_G722_L_shl(QZ_BRV_G722_L_mult(tap, x), 1));
}

// Periodic extension over the frame and its continuation, cross-faded in from the values at
// the continuation over the first 20 samples.
static void periodic(QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16* h = plc->hist + kPast;
  int T = plc->pitch;
  for (int i = 0; i < kRing; ++i) {
    Word16 ramp = static_cast<Word16>(1638 * (i + 1));
    Word32 acc = QZ_BRV_G722_L_mult(tapped(plc->pitchTap, h[i - T]), ramp);
    acc = QZ_BRV_G722_L_mac(acc, plc->hist[kCont + i], QZ_BRV_G722_sub(32767, ramp));
    h[i] = QZ_BRV_G722_round(acc);
  }
  for (int i = kRing; i < kSpan; ++i) h[i] = tapped(plc->pitchTap, h[i - T]);
}

static void noise(QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16 n[kSpan];
  int k = plc->lostCount;
  for (int i = 0; i < kSpan; ++i) {
    n[i] = QZ_BRV_G722_mult_r(plc->noiseGain, TWLD_G722_wn[k]);
    k += plc->lostCount;
    if (k > 126) k -= 127;
  }
  Word16 mem[kM];
  QZ_BRV_G722_W16copy(mem, plc->noiseMem, kM);
  QZ_BRV_G722_apfilterQ0_Q0(plc->lpc, n, n, kSpan, mem);
  Word16* h = plc->hist + kPast;
  if (plc->merit <= 5120) {
    QZ_BRV_G722_W16copy(h, n, kSpan);
    plc->noiseMix = 32767;
    return;
  }
  Word16 w = QZ_BRV_G722_shl(QZ_BRV_G722_sub(7168, plc->merit), 4);
  plc->noiseMix = w;
  for (int i = 0; i < kSpan; ++i) {
    Word32 acc = QZ_BRV_G722_L_mult(h[i], QZ_BRV_G722_sub(32767, w));
    h[i] = QZ_BRV_G722_round(QZ_BRV_G722_L_mac(acc, n[i], w));
  }
}

// Linear fade from the third lost frame; the sixth frame ends near zero and clears its
// continuation.
static void fade(QZ_BRV_G722_WB_PLC_STATE* plc) {
  Word16* h = plc->hist + kPast;
  Word16 slope = TWLD_G722_gawd[plc->lostCount - 3];
  Word16 g = 32767;
  int n = plc->lostCount == 6 ? kN : kSpan;
  for (int i = 0; i < n; ++i) {
    h[i] = QZ_BRV_G722_mult_r(h[i], g);
    g = QZ_BRV_G722_add(g, slope);
  }
  if (n < kSpan) QZ_BRV_G722_W16zero(h + kN, kSpan - kN);
}

void QZ_BRV_G722_WB_PLC_erasure(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* pcm, Word16* work) {
  plc->lostCount = QZ_BRV_G722_add(plc->lostCount, 1);
  plc->goodCount = 0;
  if (plc->lostCount == 1) {
    plc->merit = QZ_BRV_G722_merit(plc->hist, plc->pitchWin, plc->pitchCorr, plc->pitchEnergy,
                                   plc->pitchShift);
    plc->pitchSlope = pitch_slope(plc->pitchHist);
    plc->pitchFrac = QZ_BRV_G722_shl(plc->pitch, 6);
    ringing(plc);
  } else if (plc->lostCount == 2) {
    Word16 p =
        QZ_BRV_G722_shr(QZ_BRV_G722_add(QZ_BRV_G722_add(plc->pitchFrac, plc->pitchSlope), 32), 6);
    if (p < 40) p = 40;
    if (p > 265) p = 265;
    plc->pitchFrac = p;
  }
  if (plc->lostCount >= 2) plc->pitch = plc->pitchFrac;

  if (plc->lostCount >= 7) {
    // More than 60 ms lost: silence.
    QZ_BRV_G722_W16zero(plc->hist + kPast, kSpan);
  } else {
    if (plc->merit > 5120) periodic(plc);
    if (plc->merit <= 7168) {
      noise(plc);
    } else {
      plc->noiseMix = 0;
    }
    if (plc->lostCount >= 3) fade(plc);
  }

  QZ_BRV_G722_WB_PLC_common(plc, pcm, 0);
  QZ_BRV_G722_W16copy(work, pcm, kN);
  QZ_BRV_G722_W16copy(work + kN, plc->hist + kCont, kWork - kN);
}
