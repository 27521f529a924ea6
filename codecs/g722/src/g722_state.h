// The two records that a G.722 decoder with loss concealment carries between calls: the
// sub-band ADPCM codec state (shared by encoder and decoder) and the concealment state.
#ifndef G722_STATE_H
#define G722_STATE_H

#include "g722_basic_op.h"

// Sizes of the concealment buffers, in 16000 Hz samples unless noted.
enum {
  QZ_BRV_G722_FRAME = 160,  // one 10 ms frame
  QZ_BRV_G722_CODES = 80,   // code words (sub-band pairs) per frame
  QZ_BRV_G722_QMF_TAPS = 24,
  QZ_BRV_G722_HIST_PAST = 426,  // past output kept in hist[0..425]
  QZ_BRV_G722_HIST_EXTRA = 52,  // extrapolation beyond the frame, hist[586..637]
  QZ_BRV_G722_HIST_LEN = 638,   // 426 + 160 + 52
  QZ_BRV_G722_LPC_ORDER = 8,
  QZ_BRV_G722_WSDEC_LEN = 45,  // stored 2000 Hz weighted signal
  QZ_BRV_G722_DECIM_TAPS = 60,
  QZ_BRV_G722_SAVE_PAIRS = 39,  // sub-band pairs 55..93 of the last concealed frame
  QZ_BRV_G722_MAX_FRAMES = 24   // most frames one payload is split into
};

// Sub-band ADPCM state, names as the quantities of G.722. Arrays of past values are kept
// newest first; element 0 of al/bl/ah/bh is unused.
struct QZ_BRV_G722_STATE {
  Word16 al[3];   // lower band pole predictor coefficients
  Word16 bl[7];   // lower band zero predictor coefficients
  Word16 detl;    // lower band quantiser scale factor
  Word16 dlt[7];  // lower band quantised difference signal
  Word16 nbl;     // lower band log scale factor
  Word16 plt[3];  // lower band partially reconstructed signal
  Word16 rlt[3];  // lower band reconstructed signal
  Word16 ah[3];
  Word16 bh[7];
  Word16 deth;
  Word16 dh[7];
  Word16 ph[3];
  Word16 rh[3];
  Word16 sl;   // lower band signal estimate
  Word16 spl;  // lower band pole-section estimate
  Word16 szl;  // lower band zero-section estimate
  Word16 nbh;
  Word16 sh;
  Word16 sph;
  Word16 szh;
  // QMF delay lines as two halves of 12, newest first (see g722_qmf.h): transmit keeps the
  // later input sample of each pair in [0..11] and the earlier in [12..23]; receive keeps the
  // sub-band difference in [0..11] and the sum in [12..23].
  Word16 qmf_tx_delay[QZ_BRV_G722_QMF_TAPS];
  Word16 qmf_rx_delay[QZ_BRV_G722_QMF_TAPS];
};

// Concealment state: the output history with its analysis (LPC, pitch, voicing), the loss and
// recovery counters, the tracking of the decoder's scale factors, and the saved decoder.
struct QZ_BRV_G722_WB_PLC_STATE {
  Word32 pitchEnergy;                      // energy of the history segment one pitch period back
  Word32 pitchCorr;                        // correlation of the last segment with it
  Word16 pitchWin;                         // segment length: the pitch period, at most 160
  Word16 pitchShift;                       // right shift applied to the history for those two sums
  Word16 hist[QZ_BRV_G722_HIST_LEN];       // 426 past | 160 current frame | 52 continuation
  Word16 noiseMem[QZ_BRV_G722_LPC_ORDER];  // synthesis filter memory for the noise
  Word16 lpc[QZ_BRV_G722_LPC_ORDER + 1];   // A(z) in Q12 after bandwidth expansion
  Word16 lpcOld[QZ_BRV_G722_LPC_ORDER + 1];  // last stable set
  Word16 ringGain;  // gain of the pitch-predicted excitation of the first lost frame
  Word16 weightMem[QZ_BRV_G722_LPC_ORDER];
  Word16 wsDec[QZ_BRV_G722_WSDEC_LEN];  // decimated (2000 Hz) weighted signal
  Word16 wsDecShift;                    // block exponent of wsDec
  Word16 decimMem[QZ_BRV_G722_DECIM_TAPS];
  Word16 noiseMix;    // noise weight of the last lost frame, Q15
  Word16 merit;       // figure of merit (voicing), Q8
  Word16 pitchTap;    // Q14
  Word16 pitchFrac;   // first lost frame: pitch in Q6; later: the integer pitch
  Word16 pitchSlope;  // pitch change per frame, Q6
  Word16 coarsePitchLast;
  Word16 pitchHist[5];  // newest first
  Word16 pitch;
  Word16 lostCount;  // consecutive lost frames
  Word16 goodCount;  // frames since the last loss, 0..9
  Word16 noiseGain;
  Word16 warpLag;   // time-warp lag of the first good frame
  Word16 lbMargin;  // smoothed stability margin of the low-band pole predictor
  Word16 nblSmooth;
  Word16 nblSmooth2;
  Word16 nblVar;
  Word16 nblVar2;
  Word16 lbSignCount;
  Word16 lbResetDone;
  Word16 nbhSmooth;
  Word16 nbhTrend;
  Word16 nbhVar;
  Word16 nbhClass;  // 0..2: strength of the high-band scale factor filter after a loss
  Word16 dcActive;
  Word16 nbphFilt;
  Word16 hbSignCount;
  Word16 hbResetDone;
  Word16 dcMemRh[2];  // DC removal memories: output, then input shifted left by 4
  Word16 dcMemPh[2];
  Word16 lbSignCountSave;
  Word16 hbSignCountSave;
  Word16 dcMemRhSave[2];
  Word16 dcMemPhSave[2];
  QZ_BRV_G722_STATE decSave;
  Word16 xlSave[QZ_BRV_G722_SAVE_PAIRS];
  Word16 xhSave[QZ_BRV_G722_SAVE_PAIRS];
};

#endif  // G722_STATE_H
