// Routines of the wideband codec that stay inside the library: the arithmetic, the
// pre-processing and weighting filters, the LP analysis and ISP conversions, and the
// resampling, band filters and excitation post-processing. All work on caller-owned buffers
// and memories; none allocates or fails.
#ifndef AMRWB_DSP_H
#define AMRWB_DSP_H

#include <cstdint>

#include "zev_amrwb.h"

extern "C" {

// ---- Arithmetic -------------------------------------------------------------------------
// Dot products (1 + sum of L_mult, normalised; *exp = 30 - shift). Dot_product12 takes a
// positive multiple of 64; the 80 forms take exactly 80 samples and do not read lg.
int32_t QZ_BRV_AMRWB_Dot_product12(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp);
int32_t QZ_BRV_AMRWB_Dot_product12_80(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp);
void QZ_BRV_AMRWB_Dot_product12_mul2(const int16_t* x, const int16_t* y, int16_t lg, int16_t* exp_x,
                                     int16_t* exp_y, int32_t* ener_x, int32_t* ener_y);
void QZ_BRV_AMRWB_Isqrt_n(int32_t* frac, int16_t* exp);
int32_t QZ_BRV_AMRWB_Isqrt(int32_t x);
void QZ_BRV_AMRWB_Log2(int32_t x, int16_t* exponent, int16_t* fraction);
int32_t QZ_BRV_AMRWB_Pow2(int16_t exponent, int16_t fraction);
int32_t QZ_BRV_AMRWB_Div_32(int32_t num, int32_t denom);
int16_t QZ_BRV_AMRWB_ilog2(int16_t mant);
int32_t QZ_BRV_AMRWB_L_shl15(int32_t x);

// ---- Pre-processing, resampling and weighting filters -----------------------------------
void QZ_BRV_AMRWB_Decim_12k8(void* p, const int16_t* sig16k, int16_t* sig12k8, int16_t* mem);
void QZ_BRV_AMRWB_HP50_12k8(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_HP50_12k8_12(int16_t* signal, int16_t lg, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_HP400_12k8(int16_t* signal, QZ_BRV_AMRWB_HpMem* mem);
void QZ_BRV_AMRWB_Hp_wsp(const int16_t* wsp, int16_t* hp_wsp, int16_t lg,
                         QZ_BRV_AMRWB_HpWspMem* mem);
void QZ_BRV_AMRWB_scale_mem_Hp_wsp(QZ_BRV_AMRWB_HpWspMem* mem, int16_t exp);
void QZ_BRV_AMRWB_Preemph(int16_t* x, int16_t mu, int16_t* mem);
void QZ_BRV_AMRWB_Preemph2(int16_t* x, int16_t* mem);
void QZ_BRV_AMRWB_Residu(const int16_t* a, const int16_t* x, int16_t* y, int16_t lg);
void QZ_BRV_AMRWB_LP_Decim2(int16_t* x, int16_t l, int16_t* mem);
void QZ_BRV_AMRWB_Scale_sig(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_2(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_3(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_4(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig1(int16_t* x, int16_t lg, int16_t exp);
void QZ_BRV_AMRWB_Scale_sig_mul2(int16_t* x, int16_t* y, int16_t lg, int16_t exp);

// ---- LP analysis, ISP conversion and interpolation --------------------------------------
void QZ_BRV_AMRWB_Autocorr(void* p, const int16_t* x, int32_t* r);
void QZ_BRV_AMRWB_Lag_window(int32_t* r);
void QZ_BRV_AMRWB_Levinson(const int32_t* r, int16_t* A, int16_t* rc, int16_t* mem);
void QZ_BRV_AMRWB_Az_isp(const int16_t* a, int16_t* isp, const int16_t* old_isp);
int16_t QZ_BRV_AMRWB_Chebps2(int16_t x, const int16_t* f, int16_t n);
void QZ_BRV_AMRWB_Isp_isf(const int16_t* isp, int16_t* isf);
void QZ_BRV_AMRWB_Isf_isp(const int16_t* isf, int16_t* isp, int16_t m);
void QZ_BRV_AMRWB_Int_isp(const int16_t* isp_old, const int16_t* isp_new, int16_t* Az);
void QZ_BRV_AMRWB_Isp_Az(const int16_t* isp, int16_t* a, int16_t m, int16_t adaptive_scaling);
void QZ_BRV_AMRWB_Isp_Az_m16(const int16_t* isp, int16_t* a);
void QZ_BRV_AMRWB_Get_isp_pol(const int16_t* isp, int32_t* f, int16_t n);
void QZ_BRV_AMRWB_Get_isp_pol_16kHz(const int16_t* isp, int32_t* f, int16_t n);
void QZ_BRV_AMRWB_Weight_a(const int16_t* a, int16_t* ap, int16_t gamma, int16_t m);

// ---- Resampling, band filters and excitation post-processing ----------------------------
void QZ_BRV_AMRWB_Oversamp_16k(const int16_t* in, int16_t* out, int16_t* mem);
void QZ_BRV_AMRWB_Filt_6k_7k(int16_t* signal, int16_t* mem);
void QZ_BRV_AMRWB_Filt_7k(int16_t* signal, int16_t* mem);
void QZ_BRV_AMRWB_Deemph2(int16_t* x, int16_t L, int16_t* mem);
// The excitation that the high band and the decoder's output are built from: the code gain
// smoothed towards *L_gc_thres (noise enhancer, the threshold updated), the code's
// neighbours subtracted (pitch enhancer), then exc2 (the adaptive part, 64 samples) =
// gain_pit x exc2 + the gain x the enhanced code, at the scaling Q_new.
void QZ_BRV_AMRWB_enhance_excitation(int32_t L_gain_code, int16_t stab_fac, int16_t voice_fac,
                                     int16_t gain_pit, int16_t Q_new, const int16_t* code,
                                     int32_t* L_gc_thres, int16_t* exc2);
void QZ_BRV_AMRWB_agc2(const int16_t* sig_in, int16_t* sig_out);
void QZ_BRV_AMRWB_Phase_dispersion(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                   int16_t level, int16_t* disp_mem);
void QZ_BRV_AMRWB_Phase_dispersion_random(int16_t gain_code, int16_t gain_pit, int16_t* code,
                                          int16_t level, int16_t* disp_mem);

// ---- Algebraic codebook: pulse index coding --------------------------------------------
// Pulse values m + 16 s (m the place on the track, s 1 for negative); N the position width.
int32_t QZ_BRV_AMRWB_quant_1p_N1(int16_t pos, int16_t N);
int32_t QZ_BRV_AMRWB_quant_2p_2N1(int16_t pos1, int16_t pos2, int16_t N);
int32_t QZ_BRV_AMRWB_quant_3p_3N1(int16_t pos1, int16_t pos2, int16_t pos3, int16_t N);
int32_t QZ_BRV_AMRWB_quant_4p_4N1(int16_t pos1, int16_t pos2, int16_t pos3, int16_t pos4,
                                  int16_t N);
int32_t QZ_BRV_AMRWB_quant_4p_4N(const int16_t* pos, int16_t N);
int32_t QZ_BRV_AMRWB_quant_5p_5N(const int16_t* pos, int16_t N);
// Laid out for N = 4 only (asserted).
int32_t QZ_BRV_AMRWB_quant_6p_6N_2(const int16_t* pos, int16_t N);
void QZ_BRV_AMRWB_dec_1p_N1(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_2p_2N1(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_3p_3N1(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_4p_4N1(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_4p_4N(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_5p_5N(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_dec_6p_6N_2(int32_t index, int16_t N, int16_t offset, int16_t* pos);
void QZ_BRV_AMRWB_add_pulses(const int16_t* pos, int16_t nb_pulse, int16_t track, int16_t* code);
// Codevectors (64 values, Q9) of mode 0 from its 12-bit index, and of modes 1..8 from the
// subframe's index words (nbbits 20..88; other values decode as 88).
void QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(int16_t index, int16_t* code);
void QZ_BRV_AMRWB_DEC_ACELP_4t64_fx(const int16_t* index, int16_t nbbits, int16_t* code);
void QZ_BRV_AMRWB_insertion_sort(int16_t* array, int16_t n);

// ---- Gains ------------------------------------------------------------------------------
// Quantises the pitch and code gains of a subframe (64 samples); returns the table index.
int16_t QZ_BRV_AMRWB_Q_gain2(const int16_t* xn, const int16_t* y1, int16_t Q_xn, const int16_t* y2,
                             const int16_t* code, const int16_t* g_coeff, int16_t nbits,
                             int16_t* gain_pit, int32_t* gain_cod, int16_t gp_clip,
                             int16_t* past_qua_en);
// Its table search: the offset of the entry of least error among `size` entries of a gain
// table, for the aligned coefficients (high and low parts) and the predicted gain.
int16_t QZ_BRV_AMRWB_Q_gain2_search(const int16_t* table, int16_t size, const int16_t* coeff,
                                    const int16_t* coeff_lo, int16_t gcode0);
// Decodes them, concealing a bad frame (*bfi non-zero); mem is the 22-word gain memory.
void QZ_BRV_AMRWB_D_gain2(int16_t index, int16_t nbits, const int16_t* code, int16_t* gain_pit,
                          int32_t* gain_cod, const int16_t* bfi, int16_t prev_bfi, int16_t state,
                          int16_t unusable_frame, int16_t vad_hist, int16_t* mem);

// ---- Pitch analysis and long-term prediction ---------------------------------------------
// Median of x[-2..2]; Med_olag pushes the lag into the five-lag history and takes its median.
int16_t QZ_BRV_AMRWB_median5(const int16_t* x);
int16_t QZ_BRV_AMRWB_Med_olag(int16_t prev_ol_lag, int16_t* old_ol_lag);
// Open-loop lag (18..115) of L_frame (a multiple of 64) samples of decimated weighted speech
// with 115 readable samples before wsp; *gain receives the normalised correlation (Q15).
int16_t QZ_BRV_AMRWB_Pitch_med_ol(const int16_t* wsp, int16_t L_frame, int16_t L_0, int16_t* gain,
                                  QZ_BRV_AMRWB_HpWspMem* hp_wsp_mem, int16_t* old_hp_wsp,
                                  int16_t wght_flg);
// Closed-loop lag in t0_min..t0_max (a multiple of 4 lags) with its fraction 0..3.
int16_t QZ_BRV_AMRWB_Pitch_fr4(const int16_t* exc, const int16_t* xn, const int16_t* h,
                               int16_t t0_min, int16_t t0_max, int16_t* pit_frac, int16_t i_subfr,
                               int16_t t0_fr2, int16_t t0_fr1);
// corr_norm[t] (Q15) for t = t_min..t_max (a multiple of 4 lags).
void QZ_BRV_AMRWB_Norm_Corr(const int16_t* exc, const int16_t* xn, const int16_t* h, int16_t t_min,
                            int16_t t_max, int16_t* corr_norm);
int16_t QZ_BRV_AMRWB_Interpol_4(const int16_t* x, int16_t frac);
// exc[0..64] from the past excitation at lag T0 (at least 17) and fraction frac (0..3).
void QZ_BRV_AMRWB_Pred_lt4(int16_t* exc, int16_t T0, int16_t frac);
void QZ_BRV_AMRWB_Convolve(const int16_t* x, const int16_t* h, int16_t* y);
int16_t QZ_BRV_AMRWB_G_pitch(const int16_t* xn, const int16_t* y1, int16_t* g_coeff);
int16_t QZ_BRV_AMRWB_Gp_clip(const int16_t* gp_clip);
void QZ_BRV_AMRWB_Gp_clip_test_isf(const int16_t* isf, int16_t* gp_clip);
void QZ_BRV_AMRWB_Gp_clip_test_gain_pit(int16_t gain_pit, int16_t* gp_clip);
void QZ_BRV_AMRWB_Updt_tar(const int16_t* x, int16_t* x2, const int16_t* y, int16_t gain);
void QZ_BRV_AMRWB_Pit_shrp(int16_t* x, int16_t pit_lag);
int16_t QZ_BRV_AMRWB_voice_factor(const int16_t* exc, int16_t Q_exc, int16_t gain_pit,
                                  const int16_t* code, int16_t gain_code);
void QZ_BRV_AMRWB_lagconc(const int16_t* gain_hist, const int16_t* lag_hist, int16_t* T0,
                          const int16_t* old_T0, int16_t* seed, int16_t unusable_frame);

// ---- Pitch steps of the encoder frame -----------------------------------------------------
// The lags of one frame at 12.8 kHz: the open-loop estimates of its halves and the 16-lag
// closed-loop range of the subframe being searched.
typedef struct {
  int16_t T_op, T_op2;
  int16_t T0_min, T0_max;
} QZ_BRV_AMRWB_LagTrack;
// One open-loop estimate over L_frame (64 or 128) decimated weighted samples at wsp (115
// readable before it): updates the median history, the adaptive weight and its flag, and the
// VAD's tone flags; returns the lag at 12.8 kHz.
int16_t QZ_BRV_AMRWB_ol_lag(QZ_BRV_AMRWB_EncState* st, const int16_t* wsp, int16_t L_frame);
// The frame's estimates: mode 0 one over all 128 samples (T_op2 = T_op), every other mode
// (9 too) one per half.
void QZ_BRV_AMRWB_ol_pitch(QZ_BRV_AMRWB_EncState* st, const int16_t* wsp, int16_t mode,
                           QZ_BRV_AMRWB_LagTrack* track);
// The range T - 8 .. T + 7 kept within 34..231 (216..231 at the top).
void QZ_BRV_AMRWB_pitch_range(int16_t T, int16_t* T0_min, int16_t* T0_max);
// 0 where a subframe's lag is coded whole (subframe 0, and subframe 2 except in mode 0),
// else the subframe's start: its lag is coded relative to the range.
int16_t QZ_BRV_AMRWB_pit_flag(int16_t mode, int16_t i_subfr);
// The lag parameter of a subframe and its width in bits.
int16_t QZ_BRV_AMRWB_lag_index(int16_t mode, int16_t pit_flag, int16_t T0, int16_t T0_frac,
                               int16_t T0_min);
int16_t QZ_BRV_AMRWB_lag_bits(int16_t mode, int16_t pit_flag);
// The closed-loop search of subframe i_subfr (0, 64, 128, 192) of a speech frame in mode 0..8:
// sets the range from the open-loop lag where the lag is coded whole, searches it, rebuilds it
// around the lag found there; writes T0 and T0_frac and returns the lag parameter.
int16_t QZ_BRV_AMRWB_closed_loop_lag(const int16_t* exc, const int16_t* xn, const int16_t* h,
                                     int16_t mode, int16_t i_subfr, QZ_BRV_AMRWB_LagTrack* track,
                                     int16_t* T0, int16_t* T0_frac);
// G_pitch held at 0.95 (15565, Q14) when clip (from Gp_clip, taken once per subframe) is 1.
int16_t QZ_BRV_AMRWB_G_pitch_clip(const int16_t* xn, const int16_t* y1, int16_t* g_coeff,
                                  int16_t clip);

// ---- Voice activity detection ------------------------------------------------------------
// Shifts the tone flags and sets the newest (bit 14) when the open-loop gain exceeds 0.65.
void QZ_BRV_AMRWB_wb_vad_tone_detection(QZ_BRV_AMRWB_VadState* st, int16_t p_gain);

// ---- ISF quantisation -------------------------------------------------------------------
// Speech quantisers (7 or 5 indices; nb_surv 1..4 stage-1 candidates; isf1 may be isf_q) and
// dequantisers (bfi non-zero conceals from isfold, isf_buf and past_isfq; enc_dec non-zero
// pushes a good frame into isf_buf).
void QZ_BRV_AMRWB_Qpisf_2s_46b(const int16_t* isf1, int16_t* isf_q, int16_t* past_isfq,
                               int16_t* indices, int16_t nb_surv);
void QZ_BRV_AMRWB_Qpisf_2s_36b(const int16_t* isf1, int16_t* isf_q, int16_t* past_isfq,
                               int16_t* indices, int16_t nb_surv);
void QZ_BRV_AMRWB_Dpisf_2s_46b(const int16_t* indices, int16_t* isf_q, int16_t* past_isfq,
                               const int16_t* isfold, int16_t* isf_buf, int16_t bfi,
                               int16_t enc_dec);
void QZ_BRV_AMRWB_Dpisf_2s_36b(const int16_t* indices, int16_t* isf_q, int16_t* past_isfq,
                               const int16_t* isfold, int16_t* isf_buf, int16_t bfi,
                               int16_t enc_dec);
// Comfort-noise quantiser and dequantiser (5 indices).
void QZ_BRV_AMRWB_Qisf_ns(const int16_t* isf1, int16_t* isf_q, int16_t* indices);
void QZ_BRV_AMRWB_Disf_ns(const int16_t* indices, int16_t* isf_q);
void QZ_BRV_AMRWB_Reorder_isf(int16_t* isf, int16_t min_dist, int16_t n);
// Nearest codevector (first of least squared error): returns its index, writes the error and
// overwrites x with it. Sub_VQ3 takes sizes that are multiples of 16, Sub_VQ_4 of 8.
int16_t QZ_BRV_AMRWB_Sub_VQ(int16_t* x, const int16_t* dico, int16_t dim, int16_t dico_size,
                            int32_t* distance);
int16_t QZ_BRV_AMRWB_Sub_VQ3(int16_t* x, const int16_t* dico, int16_t dim, int16_t dico_size,
                             int32_t* distance);
int16_t QZ_BRV_AMRWB_Sub_VQ_4(int16_t* x, const int16_t* dico, int16_t dim, int16_t dico_size,
                              int32_t* distance);
// The four nearest codevectors of a blocked stage-1 codebook (size a multiple of 32), best
// first.
void QZ_BRV_AMRWB_VQ_stage1_9(const int16_t* x, const int16_t* dico_blocked, int16_t dim,
                              int16_t dico_size, int16_t* surv);
void QZ_BRV_AMRWB_VQ_stage1_7(const int16_t* x, const int16_t* dico_blocked, int16_t dim,
                              int16_t dico_size, int16_t* surv);

// ---- Synthesis ----------------------------------------------------------------------------
// High-band correction gains of the 23.85 kbit/s mode (Q14 of twice the gain).
extern const int16_t QZ_BRV_AMRWB_HP_gain[16];
// y = 1/A(z) of x/2, order m (1..20), lg (1..80) samples; x and y may be one buffer; mem holds
// the last m outputs and is rewritten when update is not 0.
void QZ_BRV_AMRWB_Syn_filt(const int16_t* a, int16_t m, const int16_t* x, int16_t* y, int16_t lg,
                           int16_t* mem, int16_t update);
// 64 samples at 12.8 kHz from the excitation scaled by 2^Q_new (0..8).
void QZ_BRV_AMRWB_speech_synthesis(const int16_t* Aq, const int16_t* exc, int16_t Q_new,
                                   int16_t* synth12k8, QZ_BRV_AMRWB_SynthMem* mem);
// 80 samples of high-band noise at the excitation's energy (exc divided by 8 in place,
// synth12k8 high-passed in place); returns the tilt gain (Q15, at least 3277).
int16_t QZ_BRV_AMRWB_hf_synthesis(int16_t* HF, int16_t* exc, int16_t Q_new, int16_t* synth12k8,
                                  int16_t vad_hist, int16_t* seed, QZ_BRV_AMRWB_HpMem* hp400);
// 16 ISFs into the 20 ISPs of the 6.60 kbit/s high-band filter, in place.
void QZ_BRV_AMRWB_Isf_Extrapolation(int16_t* HfIsf);
// One subframe of the decoder: 80 samples at 16 kHz into out16k.
void QZ_BRV_AMRWB_dec_synthesis(const int16_t* Aq, int16_t* exc, int16_t Q_new, int16_t* out16k,
                                int16_t hf_index, int16_t* HfIsf, int16_t mode, int16_t dtx_state,
                                QZ_BRV_AMRWB_DecState* st, int16_t bfi);
// The encoder's copy of the chain; returns the high-band gain index 0..15.
int16_t QZ_BRV_AMRWB_enc_synthesis(const int16_t* Aq, int16_t* exc, int16_t Q_new,
                                   const int16_t* speech16k, QZ_BRV_AMRWB_EncState* st);

// ---- Discontinuous transmission ---------------------------------------------------------
// Transmit: the hangover (usedMode becomes 9 for a DTX frame), the history, the SID parameters
// (7 words: five ISF indices, the energy index and the dithering flag) and their excitation.
void QZ_BRV_AMRWB_tx_dtx_handler(QZ_BRV_AMRWB_DtxEncState* st, int16_t vad_flag, int16_t* usedMode);
void QZ_BRV_AMRWB_dtx_buffer(QZ_BRV_AMRWB_DtxEncState* st, const int16_t* isf_new, int32_t enr,
                             int16_t codec_mode);
void QZ_BRV_AMRWB_dtx_enc(QZ_BRV_AMRWB_DtxEncState* st, int16_t* isf, int16_t* exc2, int16_t* prms);
void QZ_BRV_AMRWB_find_frame_indices(const int16_t* isf_old_tx, int16_t* indices,
                                     QZ_BRV_AMRWB_DtxEncState* st);
// isf_old is restored before the return.
void QZ_BRV_AMRWB_aver_isf_history(int16_t* isf_old, const int16_t* indices, int32_t* isf_aver);
int16_t QZ_BRV_AMRWB_dithering_control(const QZ_BRV_AMRWB_DtxEncState* st);
void QZ_BRV_AMRWB_CN_dithering(int16_t* isf, int32_t* L_log_en_int, int16_t* dither_seed);
// Receive: the new DTX state (0 speech, 1 comfort noise, 2 muted) of an RX frame type, the
// comfort noise of a non-speech state and the history update of a speech frame.
int16_t QZ_BRV_AMRWB_rx_dtx_handler(QZ_BRV_AMRWB_DtxDecState* st, int16_t frame_type);
void QZ_BRV_AMRWB_dtx_dec(QZ_BRV_AMRWB_DtxDecState* st, int16_t* exc2, int16_t new_state,
                          int16_t* isf, const int16_t* prms);
void QZ_BRV_AMRWB_dtx_dec_activity_update(QZ_BRV_AMRWB_DtxDecState* st, const int16_t* isf,
                                          const int16_t* exc);

// ---- Decoder frame ----------------------------------------------------------------------
// Homing frames of the modes as parameters (row 9 is row 8), the parameters up to the end of
// the first subframe and per frame.
extern const int16_t* const QZ_BRV_AMRWB_Dhf[10];
extern const int16_t QZ_BRV_AMRWB_prmnofsf[9];
extern const int16_t QZ_BRV_AMRWB_prmno[10];
// 1 when the first n words are equal (also for n < 1), else 0.
int16_t QZ_BRV_AMRWB_dhf_test(const int16_t* params, const int16_t* homing_params, int16_t n);
// Decodes the frame the handle describes into 320 samples; returns 320 (0 when skipped).
int16_t QZ_BRV_AMRWB_decode(QZ_BRV_AMRWB_Handle* h);

// ---- Encoder frame ----------------------------------------------------------------------
// Encodes the 320 samples the handle points at into frame bytes at its output; writes the
// coded mode, the TX frame type and the homing bit into its result. Returns 0.
int16_t QZ_BRV_AMRWB_encode(QZ_BRV_AMRWB_Handle* h);

}  // extern "C"

#endif  // AMRWB_DSP_H
