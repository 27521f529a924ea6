// The enhanced voice activity detector of the narrowband encoder (VAD types 3 to 6): a sub-band
// SNR detector (SAD) and a tonal-stability detector (TSD) run on both 10 ms halves of a frame
// beside VAD option 1, or an energy gate alone (type 6).
//
// Its memory follows VAD option 1's 64 words in the encoder's VAD block, as one pointer-free
// record (EvadState) copied in and out by bytes, so the block stays a plain array of words that
// any VAD variant may reinterpret. Positions are indices only.
#ifndef AMRNB_VAD_ENH_H
#define AMRNB_VAD_ENH_H

#include <cstddef>
#include <cstdint>

#include "amrnb_basic_op.h"
#include "amrnb_enc_dtx.h"

namespace amrnb {

// VAD option 1's words at the start of the VAD block.
constexpr int kVad1Words = sizeof(Vad1State) / sizeof(int16_t);
constexpr int kEvadBins = 64;  // power spectrum bins of a half frame
constexpr int kEvadBands = 16;
constexpr int kEvadHalf = 80;
constexpr int kEvadFlags = 40;  // tonal flags kept

// VAD option 1's words that the deferred update writes, as word positions in the block.
constexpr int kVad1Pitch = offsetof(Vad1State, pitch) / sizeof(int16_t);
constexpr int kVad1Tone = offsetof(Vad1State, tone) / sizeof(int16_t);
constexpr int kVad1OldLagCount = offsetof(Vad1State, oldlag_count) / sizeof(int16_t);
constexpr int kVad1OldLag = offsetof(Vad1State, oldlag) / sizeof(int16_t);
constexpr int kVad1BestCorrHp = offsetof(Vad1State, best_corr_hp) / sizeof(int16_t);

// Words of the enhanced VAD's side record in the encoder state.
enum EvadSide {
  kSideLag0,
  kSideLag1,
  kSideOneLag,
  kSideTone0,
  kSideTone1,
  kSideHpMax,
  kSideToneAcc
};

struct EvadState {
  int16_t firstFrame;
  int16_t lastSample;
  int16_t statCount;
  int16_t unchangedCount;
  int16_t prevStatCount;
  int16_t sadHang;
  int16_t highRun;
  int16_t lowRun;
  int16_t logAvg[kEvadBands];
  int16_t speechLevel;
  int16_t noiseLevel;
  int16_t rms;
  int16_t burstCount;
  int16_t tsdCount;
  int16_t tsdHang;
  int16_t startHang;
  int16_t peakCount;
  int16_t prevPeakBin;
  int16_t specExp;
  int16_t preHist[48];
  int16_t refRes[kEvadBins];
  int16_t smCorr[kEvadBins];
  int32_t tsdThr;
  int32_t halfCount;
  int32_t bandE[kEvadBands];
  int32_t bgE[kEvadBands];
  int32_t speechStart;
  int32_t ltSnr;
  int32_t speechLog;
  int32_t noiseLog;
  int32_t prevP[kEvadBins];
  uint8_t tonal[kEvadFlags];  // [0] newest
  uint8_t longTonal;
  uint8_t tsdStarted;
};

// The detector's record within a VAD block of kVadWords words (words from kVad1Words on).
void EvadLoad(const int16_t* vad, EvadState* st);
void EvadStore(int16_t* vad, const EvadState& st);

// Valleys of a log spectrum in increasing order (bin 62 is never one); returns their count.
int EvadValleys(const Word16 L[kEvadBins], Word16 valleys[kEvadBins]);

// Step 1 of a frame: the deferred update from the side record, skipped on the first frame
// after a reset. Runs before VAD option 1.
void EvadStartFrame(int16_t* vad, const Word16* side);

// The detectors of the type on a frame (after VAD option 1 ran on it): 1 when any of the
// type's detectors found activity in either half; type 6: the energy gate.
Word16 EvadDetectors(int16_t* vad, const Word16 speech[], Word16 vadType);

struct EncoderState;
// The frame coder's call with DTX on: the side record's tone flags of the previous frame
// taken from its accumulator, then the frame decision of the configured type.
Word16 EvadFrame(EncoderState* st, const Word16 speech[]);
// The frame's two open-loop lags into the side record.
void EvadTakeLags(EncoderState* st, const Word16 T_op[2]);

}  // namespace amrnb

extern const int16_t QZ_BRV_AMREFR_window_preproc[128];
extern const int16_t QZ_BRV_AMREFR_g_sLpdFft128Coef[256];
extern const int16_t QZ_BRV_AMREFR_ch_tbl[amrnb::kEvadBands][2];
extern const int16_t QZ_BRV_AMREFR_ssnr_seg_len[amrnb::kEvadBands];
extern const int16_t QZ_BRV_AMREFR_hangover_table[4];
extern const int32_t QZ_BRV_AMREFR_burst_thr_tbl[4];
extern const int16_t QZ_BRV_AMREFR_g_sLpdMinDisTab[64];

// The frame decision of VAD type 3 to 6 on the 160 samples of the new frame (VAD option 1
// reads 40 samples before them): the deferred update from the side record, VAD option 1 on the
// same block, then the type's detectors; type 6 is the energy gate alone.
Word16 QZ_BRV_AMREFR_EVAD_proc(int16_t* vad, const Word16 speech[], const Word16* side,
                               Word16 vadType);
// Resets VAD option 1's words and the detector's own record (word 0 is left alone); the
// interface's reset and DTX switch-on use the first name, the homing reset the second.
void QZ_BRV_AMREFR_evad_reset(int16_t* vad);
void QZ_BRV_AMREFR_amr_evad_reset(int16_t* vad);
// Tone test of a section maximum t0 against its energy t1: sets bit 1 of side word 6.
void QZ_BRV_AMREFR_amr_evad_tone_detection(Word16* side, Word32 t0, Word32 t1);
// Pitch, tone and complex-signal updates of VAD option 1's words from the side record.
void QZ_BRV_AMREFR_evad_param_update(int16_t* vad, const Word16* side);
// Half-frame power spectrum (64 bins) of 80 samples.
void QZ_BRV_AMREFR_evad_preproc(const Word16 x[], Word32 P[], amrnb::EvadState* st);
Word16 QZ_BRV_AMREFR_evad_sad_proc(const Word16 x[], amrnb::EvadState* st, const Word32 P[]);
Word16 QZ_BRV_AMREFR_evad_TonalStabDet(amrnb::EvadState* st, const Word32 P[]);
void QZ_BRV_AMREFR_parametersVAD_NoUpdate(amrnb::EvadState* st, const Word32 P[]);
// Unscaled forward DFT of n points (n = 2 * 4^k or 4^k) over interleaved 32-bit pairs.
void QZ_BRV_AMREFR_LPD_DSP_fft16x32(const Word16* w, int n, const Word32* in, Word32* out);
// The shared base-2 logarithm under the detector's name.
inline void QZ_BRV_AMREFR_evad_Log2(Word32 x, Word16* exponent, Word16* fraction) {
  zev_bop::Log2(x, exponent, fraction);
}
// log10(x) in Q10; 0 for x <= 1.
Word16 QZ_BRV_AMREFR_evad_Log10(Word32 x);
// Level of a frame of doubled samples in steps of about 1/205 dB, and the type 6 decision.
Word16 QZ_BRV_AMREFR_evad_frame_level(const Word16 x[]);
Word16 QZ_BRV_AMREFR_evad_energy_gate(const Word16 x[]);

#endif  // AMRNB_VAD_ENH_H
