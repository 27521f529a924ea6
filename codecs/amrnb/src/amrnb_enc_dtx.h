// The encoder's voice activity detector (option 1) and its transmit DTX: the layouts of their
// memories inside the encoder state and their routines, internal to the codec library.
//
// Both memories are plain 16-bit words (the state is copied as bytes, and the words may have
// been written by another detector or by the EFR transmit DTX): every position read from them
// is an index kept inside its array at use.
#ifndef AMRNB_ENC_DTX_H
#define AMRNB_ENC_DTX_H

#include <cstdint>

#include "amrnb_basic_op.h"

namespace amrnb {

constexpr int kVadBands = 9;
constexpr int kDtxHist = 8;  // frames of LSP and energy history behind a SID

// The 64 words of the detector, in this order.
struct Vad1State {
  int16_t vadType;  // the configured detector; not read by option 1
  int16_t burst_count;
  int16_t hang_count;
  int16_t stat_count;
  int16_t a_data5[3][2];  // filter-bank memories
  int16_t a_data3[5];
  int16_t vadreg;  // intermediate decisions, newest in bit 14
  int16_t pitch;   // pitch flags, newest in bit 14
  int16_t tone;    // tone flags, newest in bit 14
  int16_t complex_high;
  int16_t complex_low;
  int16_t oldlag_count;
  int16_t oldlag;
  int16_t complex_hang_count;
  int16_t complex_hang_timer;
  int16_t best_corr_hp;
  int16_t speech_vad_decision;
  int16_t complex_warning;
  int16_t corr_hp_fast;
  int16_t bckr_est[kVadBands];
  int16_t ave_level[kVadBands];
  int16_t old_level[kVadBands];
  int16_t sub_level[kVadBands];
};
static_assert(sizeof(Vad1State) == 64 * 2, "detector state is 64 words");

// Turns the coded mode into the transmitted frame type.
struct SidSyncState {
  int16_t sid_update_rate;
  int16_t sid_update_counter;
  int16_t sid_handover_debt;
  int16_t prev_ft;
};

struct AmrTxDtxState {
  int16_t lsp_hist[kDtxHist * 10];  // circular, newest at hist_ptr
  int16_t log_en_hist[kDtxHist];
  int16_t lsp_index[3];
  int16_t hist_ptr;
  int16_t log_en_index;
  int16_t init_lsf_vq_index;
  int16_t dtxHangoverCount;
  int16_t decAnaElapsedCount;
  SidSyncState sid;
};

// Whether a lag section's maximum t0 reads as a tone against the energy t1 at its lag.
bool Vad1ToneAtLag(Word32 t0, Word32 t1);

struct EncoderState;

// What the open-loop pitch search hands to the detector chosen by the VAD type word: the tone
// history step (once per search), a section maximum with the energy at its lag, and the
// largest high-pass correlation of the frame.
void OlVadToneUpdate(EncoderState* st, bool oneLagPerFrame);
void OlVadTone(EncoderState* st, Word32 max, Word32 energy);
void OlVadComplex(EncoderState* st, Word16 corr_hp);

// The configured detector's memory (its type word kept) and the transmit DTX from their start.
void ResetVadAndTxDtx(EncoderState* st);

// The detector and transmit DTX inside the encoder's word blocks.
inline Vad1State* Vad1Of(int16_t* vadWords) { return reinterpret_cast<Vad1State*>(vadWords); }
inline AmrTxDtxState* TxDtxOf(int16_t* dtxWords) {
  return reinterpret_cast<AmrTxDtxState*>(dtxWords);
}

}  // namespace amrnb

// ---- Voice activity detector, option 1 ----------------------------------------------------------
// speech points at the new frame; the 40 samples before it are read too.
Word16 QZ_BRV_AMREFR_amr_vad1(amrnb::Vad1State* st, const Word16 speech[]);
void QZ_BRV_AMREFR_amr_filter_bank(amrnb::Vad1State* st, const Word16 speech[], Word16 level[]);
Word16 QZ_BRV_AMREFR_amr_level_calculation(const Word16 data[], Word16* sub_level, Word16 count1,
                                           Word16 count2, Word16 ind_m, Word16 ind_a, Word16 scale);
Word16 QZ_BRV_AMREFR_amr_vad_decision(amrnb::Vad1State* st, const Word16 level[], Word32 pow_sum);
Word16 QZ_BRV_AMREFR_amr_complex_vad(amrnb::Vad1State* st, Word16 low_power);
void QZ_BRV_AMREFR_amr_noise_estimate_update(amrnb::Vad1State* st, const Word16 level[]);
void QZ_BRV_AMREFR_amr_vad_pitch_detection(amrnb::Vad1State* st, const Word16 T_op[]);
void QZ_BRV_AMREFR_amr_vad_tone_detection(amrnb::Vad1State* st, Word32 t0, Word32 t1);
void QZ_BRV_AMREFR_amr_vad_tone_detection_update(amrnb::Vad1State* st, Word16 one_lag_per_frame);
// Largest high-pass filtered normalised correlation of the open-loop search (Q15).
Word16 QZ_BRV_AMREFR_amr_hp_max(const Word32 corr[], const Word16 scal_sig[], Word16 L_frame,
                                Word16 lag_max, Word16 lag_min);
// Resets: the first also clears the type word, the second keeps it.
void QZ_BRV_AMREFR_amr_vad1_reset(amrnb::Vad1State* st);
void QZ_BRV_AMREFR_vad1_reset(amrnb::Vad1State* st);

// ---- Transmit DTX ----------------------------------------------------------------------------------
// Returns the SID-computation flag; may turn *usedMode into MRDTX.
Word16 QZ_BRV_AMREFR_amr_tx_dtx_handler(amrnb::AmrTxDtxState* st, Word16 vad_flag,
                                        Word16* usedMode);
void QZ_BRV_AMREFR_amr_dtx_buffer(amrnb::AmrTxDtxState* st, const Word16 lsp_new[],
                                  const Word16 speech[]);
// The five SID words into prm; past_rq is the LSF quantiser's residual memory, pred the gain
// predictor (four past energies, then the four MR122 ones).
void QZ_BRV_AMREFR_amr_dtx_enc(amrnb::AmrTxDtxState* st, Word16 computeSidFlag, Word16* past_rq,
                               Word16* pred, Word16* prm);
// The reset of the transmit DTX and of the SID synchronisation, under the name of the homing
// reset and under the name of the interface's reset and DTX switch-on.
void QZ_BRV_AMREFR_amr_dtx_enc_reset(amrnb::AmrTxDtxState* st);
void QZ_BRV_AMREFR_dtx_enc_reset(amrnb::AmrTxDtxState* st);
// The transmitted frame type of a frame coded in mode: 0 speech, 1 SID first, 2 SID update,
// 3 no data.
void QZ_BRV_AMREFR_amr_sid_sync(amrnb::SidSyncState* st, Word16 mode, Word16* txType);
void QZ_BRV_AMREFR_amr_sid_sync_reset(amrnb::SidSyncState* st);

#endif  // AMRNB_ENC_DTX_H
