// The narrowband speech encoder: its state block and the routines of the frame, internal to the
// codec library (the tests reach them through this header).
//
// The state is one pointer-free record that fits QZ_BRV_AMRENC_STATE_SIZE bytes: a byte copy
// of it is the whole instance. The voice activity detector and the transmit DTX keep their
// memories in blocks sized for their largest variant (the enhanced detector, the EFR
// transmit DTX), so the budget holds whichever variant the settings choose. Per-frame scratch
// (the analysis buffer, the working copies of the excitation and weighted speech) lives on the
// stack.
#ifndef AMRNB_ENC_H
#define AMRNB_ENC_H

#include <cstdint>

#include "amrnb_basic_op.h"
#include "amrnb_dec.h"
#include "zev_amrnb.h"

namespace amrnb {

constexpr int kWindow = 240;            // LP analysis window
constexpr int kOldExc = kPitMax + 11;   // past excitation: longest lag + interpolation
constexpr int kSpeechBuf = 2 * kFrame;  // analysis buffer: past and new frame
constexpr int kVadWords = 500;          // VAD memory, the enhanced detector's size
constexpr int kTxDtxWords = 128;        // transmit DTX memory, the EFR variant's size
constexpr Word16 kSharpMin = 0;
constexpr Word16 kSharpMax = 13017;
constexpr Word16 kGpClip = 15565;  // pitch gain limit of the tone stabiliser

// Second-order input filter: y[n-2], y[n-1] in full 32 bits, x[n-1], x[n-2].
struct PreProcState {
  int32_t y2;
  int32_t y1;
  int16_t x0;
  int16_t x1;
};

// The gain quantisers: MR475's first-subframe memory, MR795's adaptive gain history and the
// two codebook-gain predictors (four past energies, then four MR122 past energies each).
struct GainQuantState {
  int16_t sf0_exp_gcode0;
  int16_t sf0_frac_gcode0;
  int16_t sf0_exp_target_en;
  int16_t sf0_frac_target_en;
  int16_t sf0_exp_coeff[5];
  int16_t sf0_frac_coeff[5];
  int16_t gain_idx_pos;  // parameter position of MR475's joint gain word
  int16_t pred[8];
  int16_t predUnq[8];
  // Adaptive gain control of MR795.
  int16_t onset;
  int16_t prev_alpha;
  int16_t prev_gc;
  int16_t ltpg_mem[5];
};

struct EncoderState {
  PreProcState preA;  // 1
  PreProcState preB;  // 2: the enhanced cascade
  // 3..20: the coder state.
  int16_t old_speech[kFrame];
  int16_t old_exc[kOldExc];
  int16_t old_wsp[kPitMax];
  int16_t mem_syn[kM];
  int16_t mem_w0[kM];
  int16_t mem_w[kM];
  int16_t mem_err[kM];
  int16_t T0_prev_subframe;
  int16_t sharp;
  int16_t ol_gain_flg[2];
  int16_t old_lags[5];
  int16_t old_A[kMp1];
  int16_t lsp_old[kM];
  int16_t lsp_old_q[kM];
  int16_t past_rq[kM];
  GainQuantState gain;
  // Open-loop weighting of MR102.
  int16_t old_T0_med;
  int16_t ada_w;
  int16_t wght_flg;
  // Tone stabiliser.
  int16_t gp[7];
  int16_t count;
  int16_t txDtx[kTxDtxWords];  // word 0: EFR DTX control word
  int16_t vad[kVadWords];      // word 0: the VAD type
  int16_t vadSide[7];
  // 21: settings.
  uint8_t dtx;
  uint8_t homing;
  int32_t mode;
  uint8_t enhance;
  uint8_t streamFormat;
  uint8_t vadType;
  uint8_t preProcess;
  uint8_t payloadFormat;
};

static_assert(sizeof(EncoderState) <= QZ_BRV_AMRENC_STATE_SIZE, "encoder state exceeds its block");

}  // namespace amrnb

// ---- Input ------------------------------------------------------------------------------------
void QZ_BRV_AMREFR_amr_Pre_Process(amrnb::PreProcState* st, Word16 signal[], Word16 set);
Word16 QZ_BRV_AMREFR_amr_encoder_homing_frame_test(const Word16 input[]);

// ---- LP analysis and LSP quantisation --------------------------------------------------------
// LP analysis of a frame from the LP window (offset 80 of the analysis buffer) and the MR122
// window (offset 40): row 3 of A_t, and row 1 in MR122. Leaves the lag-windowed r[0..10] and
// rc[0..3] of the last analysis and returns its scaling. The enhanced form analyses MR122's
// row 3 from the LP window with window_200_40, as the other modes do.
Word16 QZ_BRV_AMREFR_amr_lpc(Word16* old_A, Word16 mode, const Word16* window,
                             const Word16* window12k2, Word16* A_t, Word16 efr, Word32* r,
                             Word16* rc);
Word16 QZ_BRV_AMREFR_amr_lpc_enHance(Word16* old_A, Word16 mode, const Word16* window,
                                     const Word16* window12k2, Word16* A_t, Word16 efr, Word32* r,
                                     Word16* rc);
// r[] holds each autocorrelation as one word: hi << 16 | lo << 1.
Word16 QZ_BRV_AMREFR_amr_Autocorr(const Word16 x[], Word16 m, Word32 r[], const Word16 wind[]);
void QZ_BRV_AMREFR_amr_Lag_window(Word16 m, Word32 r[]);
// Lag_window with the enhanced table (offered, not called by the encoder).
void QZ_BRV_AMREFR_amr_Lag_window_enHance(Word16 m, Word32 r[]);
void QZ_BRV_AMREFR_amr_Levinson(Word16* old_A, const Word32 r[], Word16 a[], Word16 rc[]);
Word16 QZ_BRV_AMREFR_amr_Chebps(Word16 x, const Word16 f[], Word16 n);
void QZ_BRV_AMREFR_amr_Az_lsp(const Word16 a[], Word16 lsp[], const Word16 old_lsp[]);
void QZ_BRV_AMREFR_amr_Lsf_wt(const Word16* lsf, Word16* wf);
// Lsf_wt with each weight scaled by its Q14 ratio (offered, not called by the encoder).
void QZ_BRV_AMREFR_amr_Lsf_wt_enHance(const Word16* lsf, Word16* wf);
Word16 QZ_BRV_AMREFR_amr_Vq_subvec(Word16* lsf_r1, Word16* lsf_r2, const Word16* dico,
                                   const Word16* wf1, const Word16* wf2, Word16 dico_size);
Word16 QZ_BRV_AMREFR_amr_Vq_subvec_s(Word16* lsf_r1, Word16* lsf_r2, const Word16* dico,
                                     const Word16* wf1, const Word16* wf2, Word16 dico_size);
void QZ_BRV_AMREFR_amr_Q_plsf_5(Word16* past_rq, const Word16* lsp1, const Word16* lsp2,
                                Word16* lsp1_q, Word16* lsp2_q, Word16* indice);
// Q_plsf_5 with the frame's EFR flag, mode used, transmit DTX memory and enhancement flag (not
// read). EFR frames follow the transmit DTX control word: LSF histories, averaged SID sets, the
// comfort-noise prediction, and no quantised LSPs without speech.
void QZ_BRV_AMREFR_amr_Q_plsf_5_enHance(Word16* past_rq, const Word16* lsp1, const Word16* lsp2,
                                        Word16* lsp1_q, Word16* lsp2_q, Word16* indice, Word16 efr,
                                        Word16 usedMode, Word16* txDtx, Word16 enhance);
// LSPs of the frame (lsp_new), their quantisation into prm and the four subframe filters
// (A_t rows 0-2, Aq_t); the LSP memories of st move on. Returns the words written (0, 3, 5).
Word16 QZ_BRV_AMREFR_amr_lsp_enHance(amrnb::EncoderState* st, Word16 reqMode, Word16 usedMode,
                                     Word16 efr, Word16* A_t, Word16* Aq_t, Word16* lsp_new,
                                     Word16* prm, Word16* txDtx, Word16 enhance);
Word16 QZ_BRV_AMREFR_amr_lsp(amrnb::EncoderState* st, Word16 reqMode, Word16 usedMode, Word16 efr,
                             Word16* A_t, Word16* Aq_t, Word16* lsp_new, Word16* prm,
                             Word16* txDtx);
Word16 QZ_BRV_AMREFR_amr_Vq_subvec3(Word16* lsf_r1, const Word16* dico, const Word16* wf1,
                                    Word16 dico_size, Word16 use_half);
Word16 QZ_BRV_AMREFR_amr_Vq_subvec4(Word16* lsf_r1, const Word16* dico, const Word16* wf1,
                                    Word16 dico_size);
// Three-split quantiser; with MRDTX it picks the start vector of the residual memory.
void QZ_BRV_AMREFR_amr_Q_plsf_3(Word16* past_rq, Word16 mode, const Word16* lsp1, Word16* lsp1_q,
                                Word16* indice, Word16* pred_init_i);
void QZ_BRV_AMREFR_amr_Int_lpc_1and3_2(const Word16* lsp_old, const Word16* lsp_mid,
                                       const Word16* lsp_new, Word16* Az);
void QZ_BRV_AMREFR_amr_Int_lpc_1to3_2(const Word16* lsp_old, const Word16* lsp_new, Word16* Az);
Word16 QZ_BRV_AMREFR_amr_check_lsp(amrnb::EncoderState* st, const Word16* lsp);

// ---- Pitch --------------------------------------------------------------------------------------
void QZ_BRV_AMREFR_amr_Convolve(const Word16 x[], const Word16 h[], Word16 y[], Word16 L);
// Open-loop lag (mode with the EFR flag in bit 4); with DTX on it feeds the voice activity
// detector, except the EFR one (idx 1: the frame's last
// search, which also hands over the high-pass correlation).
Word16 QZ_BRV_AMREFR_amr_Pitch_ol(amrnb::EncoderState* st, Word16 mode, const Word16 signal[],
                                  Word16 pit_min, Word16 pit_max, Word16 L_frame, Word16 idx,
                                  Word16 dtx);
// Open-loop lag of MR102 half frames, weighted towards the median of the recent lags.
Word16 QZ_BRV_AMREFR_amr_pitch_ol_wgh(amrnb::EncoderState* st, const Word16 signal[],
                                      Word16 pit_min, Word16 pit_max, Word16 L_frame, Word16 idx,
                                      Word16 dtx);
// The weighted maximum of that search over corr[-pit_max .. -pit_min], and its open-loop gain
// flag (correlation above 0.4 times the energy at the lag).
Word16 QZ_BRV_AMREFR_amr_Lag_max_ol_wgh(amrnb::EncoderState* st, const Word32 corr[],
                                        const Word16 scal_sig[], Word16 L_frame, Word16 pit_max,
                                        Word16 pit_min, Word16 old_T0_med, Word16 wght_flg,
                                        Word16* gain_flg, Word16 dtx);
// The open-loop lag of half frame idx (of the whole frame for MR475 and MR515): the weighted
// search for MR102, else the three-section search with its gain flags cleared.
Word16 QZ_BRV_AMREFR_amr_ol_ltp(amrnb::EncoderState* st, Word16 modeEfr, const Word16 wsp[],
                                Word16 idx, Word16 dtx);
Word16 QZ_BRV_AMREFR_amr_Interpol_3or6(const Word16* x, Word16 frac, Word16 flag3);
Word16 QZ_BRV_AMREFR_amr_Enc_lag6(Word16 T0, Word16 T0_frac, Word16 T0_min, Word16 delta_flag);
Word16 QZ_BRV_AMREFR_amr_G_pitch(Word16 mode, const Word16 xn[], const Word16 y1[],
                                 Word16 g_coeff[]);
Word16 QZ_BRV_AMREFR_amr_q_gain_pitch(Word16 mode, Word16 gp_limit, Word16* gain);
// Weighted speech of two subframes from frameOffset (0 or 80).
void QZ_BRV_AMREFR_amr_pre_big(Word16 mode, const Word16 gamma1[], const Word16 gamma1_12k2[],
                               const Word16 gamma2[], const Word16 A_t[], Word16 frameOffset,
                               const Word16 speech[], Word16 mem_w[], Word16 wsp[]);
// Closed-loop lag of a subframe (the lag index in *ana_index).
Word16 QZ_BRV_AMREFR_amr_Enc_lag3(Word16 T0, Word16 T0_frac, Word16 T0_prev, Word16 T0_min,
                                  Word16 T0_max, Word16 delta_flag, Word16 flag4);
Word16 QZ_BRV_AMREFR_amr_Pitch_fr(Word16* T0_prev_subframe, Word16 mode, const Word16 T_op[],
                                  const Word16 exc[], const Word16 xn[], const Word16 h[],
                                  Word16 i_subfr, Word16* pit_frac, Word16* resu3,
                                  Word16* ana_index);
Word16 QZ_BRV_AMREFR_amr_check_gp_clipping(const amrnb::EncoderState* st, Word16 g_pitch);
void QZ_BRV_AMREFR_amr_update_gp_clipping(amrnb::EncoderState* st, Word16 g_pitch);
// Closed-loop pitch of a subframe: lag, adaptive excitation, its filtered version y1, the
// pitch gain (quantised in MR122) and the targets without it. Returns the words written.
Word16 QZ_BRV_AMREFR_amr_cl_ltp(amrnb::EncoderState* st, Word16 mode, Word16 frameOffset,
                                const Word16 T_op[], const Word16* h1, Word16* exc, Word16 res2[],
                                const Word16 xn[], Word16 lsp_flag, Word16 xn2[], Word16 y1[],
                                Word16* T0, Word16* T0_frac, Word16* gain_pit, Word16 g_coeff[],
                                Word16* prm, Word16* gp_limit);

// ---- Algebraic codebook -------------------------------------------------------------------------
void QZ_BRV_AMREFR_amr_cor_h_x(const Word16 h[], const Word16 x[], Word16 dn[], Word16 sf);
void QZ_BRV_AMREFR_amr_cor_h_x1(const Word16 h[], const Word16 x[], Word16 dn[], Word16 sf,
                                Word16 nb_track, Word16 step);
void QZ_BRV_AMREFR_amr_code_8i40_31bits(const Word16 x[], Word16 cn[], const Word16 h[],
                                        Word16 cod[], Word16 y[], Word16 indx[]);
void QZ_BRV_AMREFR_amr_cor_h(const Word16 h[], const Word16 sign[], Word16 rr[][amrnb::kSubfr]);
void QZ_BRV_AMREFR_amr_code_10i40_35bits(const Word16 x[], Word16 cn[], const Word16 h[],
                                         Word16 cod[], Word16 y[], Word16 indx[]);
Word16 QZ_BRV_AMREFR_amr_code_4i40_17bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign);
Word16 QZ_BRV_AMREFR_amr_code_3i40_14bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign);
Word16 QZ_BRV_AMREFR_amr_code_2i40_11bits(const Word16 x[], Word16 h[], Word16 T0,
                                          Word16 pitch_sharp, Word16 code[], Word16 y[],
                                          Word16* sign);
Word16 QZ_BRV_AMREFR_amr_code_2i40_9bits(Word16 subNr, const Word16 x[], Word16 h[], Word16 T0,
                                         Word16 pitch_sharp, Word16 code[], Word16 y[],
                                         Word16* sign);
// The codebook search of the mode (h is sharpened in place); returns the words written.
Word16 QZ_BRV_AMREFR_amr_cbsearch(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                                  Word16 gain_pit, Word16 res2[], Word16 code[], Word16 y[],
                                  Word16* prm, Word16 mode, Word16 subNr);

// ---- Gains ----------------------------------------------------------------------------------------
// The optimum codebook gain of MR122 and EFR in Q0 (AMR frames double it).
Word16 QZ_BRV_AMREFR_amr_G_code(const Word16 xn2[], const Word16 y2[]);
// The codebook gain against its prediction; gain in and out is Q1 for MR122 in AMR frames.
Word16 QZ_BRV_AMREFR_amr_q_gain_code(Word16 mode, Word16 exp_gcode0, Word16 frac_gcode0, Word16 efr,
                                     Word16* gain, Word16* qua_ener_MR122, Word16* qua_ener);

void QZ_BRV_AMREFR_amr_calc_filt_energies(Word16 mode, const Word16 xn[], const Word16 xn2[],
                                          const Word16 y1[], const Word16 Y2[],
                                          const Word16 g_coeff[], Word16 frac_coeff[],
                                          Word16 exp_coeff[], Word16* cod_gain_frac,
                                          Word16* cod_gain_exp);
// Joint pitch and codebook gain quantiser of MR515, MR59, MR67, MR74 and MR102.
Word16 QZ_BRV_AMREFR_amr_Qua_gain(Word16 mode, Word16 exp_gcode0, Word16 frac_gcode0,
                                  const Word16 frac_coeff[], const Word16 exp_coeff[],
                                  Word16 gp_limit, Word16* gain_pit, Word16* gain_cod,
                                  Word16* qua_ener_MR122, Word16* qua_ener);

// The n energy coefficients of a gain search on one exponent, the largest + 1, in (hi, lo) form.
void QZ_BRV_AMREFR_amr_gain_coeff_scale(const Word16 frac_coeff[], const Word16 exp_max[], int n,
                                        Word16 coeff[], Word16 coeff_lo[]);
void QZ_BRV_AMREFR_amr_gc_pred_update(Word16* pred, Word16 qua_ener_MR122, Word16 qua_ener);
void QZ_BRV_AMREFR_amr_calc_target_energy(const Word16 xn[], Word16* en_exp, Word16* en_frac);
void QZ_BRV_AMREFR_amr_MR475_update_unq_pred(Word16* pred, Word16 exp_gcode0, Word16 frac_gcode0,
                                             Word16 cod_gain_exp, Word16 cod_gain_frac);
// Both subframes' gains of MR475 with one index; updates the predictor twice.
Word16 QZ_BRV_AMREFR_amr_MR475_gain_quant(
    Word16* pred, Word16 sf0_exp_gcode0, Word16 sf0_frac_gcode0, const Word16 sf0_exp_coeff[],
    const Word16 sf0_frac_coeff[], Word16 sf0_exp_target_en, Word16 sf0_frac_target_en,
    const Word16 sf1_code_nosharp[], Word16 sf1_exp_gcode0, Word16 sf1_frac_gcode0,
    const Word16 sf1_exp_coeff[], const Word16 sf1_frac_coeff[], Word16 sf1_exp_target_en,
    Word16 sf1_frac_target_en, Word16 gp_limit, Word16* sf0_gain_pit, Word16* sf0_gain_cod,
    Word16* sf1_gain_pit, Word16* sf1_gain_cod);

// MR795's gains: the pitch gain index and the codebook gain index into prm; returns 2.
Word16 QZ_BRV_AMREFR_amr_MR795_gain_quant(amrnb::GainQuantState* st, const Word16 res[],
                                          const Word16 exc[], const Word16 code[],
                                          const Word16 frac_coeff[], const Word16 exp_coeff[],
                                          Word16 exp_code_en, Word16 frac_code_en,
                                          Word16 exp_gcode0, Word16 frac_gcode0,
                                          Word16 cod_gain_frac, Word16 cod_gain_exp,
                                          Word16 gp_limit, Word16* gain_pit, Word16* gain_cod,
                                          Word16* qua_ener_MR122, Word16* qua_ener, Word16* prm);

// ---- Frame ----------------------------------------------------------------------------------------
// The homing reset: clears the coder, keeps the settings, sets the start values.
void QZ_BRV_AMREFR_amr_Encode_init(amrnb::EncoderState* st, Word16 vadType, Word16 efr);
// One frame of 160 filtered samples to parameters; returns the mode used.
Word16 QZ_BRV_AMREFR_amr_cod(amrnb::EncoderState* st, const Word16 new_speech[], Word16 mode,
                             Word16 dtx, Word16* prm, Word16 efr, Word16 vadType, Word16 enhance);

// Speech, mode and EFR flag to the excitation, synthesis and filter memories of a subframe.
void QZ_BRV_AMREFR_amr_subframePostProc(const Word16* speech, Word16 mode, Word16 i_subfr,
                                        Word16 gain_pit, Word16 gain_code, Word16 efr,
                                        const Word16* Aq, Word16 synth[], const Word16 xn[],
                                        const Word16 code[], const Word16 y1[], const Word16 y2[],
                                        Word16* mem_syn, Word16* mem_err, Word16* mem_w0,
                                        Word16* exc, Word16* sharp);

#endif  // AMRNB_ENC_H
