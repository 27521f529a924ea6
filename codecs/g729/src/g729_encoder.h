// The G.729 Annex A/B encoder: 80 samples to the parameter words of a speech frame (Annex A),
// or, when the voice activity detector finds the frame inactive and VAD/DTX is on, to a SID
// frame or nothing (Annex B).
#ifndef G729_ENCODER_H
#define G729_ENCODER_H

#include "g729_common.h"

// Encoder state, one per instance; fields 16-bit unless noted. Reset values are set by
// QZ_BRV_G729AB_Init_encoder; the other fields reset to 0. Buffers with 10 words ahead of a
// 40-sample vector hold the synthesis-filter past that the filters read there.
struct _G729AB_ENC_STATE_STRU {
  Word16 h1_buf[G729_M + G729_L_SUBFR];  // 10 zeros, then the weighted synthesis' impulse response
  Word16 xn_buf[G729_M + G729_L_SUBFR];  // the weighting filter's past (mem_w0), then the target
  Word16 xn2[G729_L_SUBFR];              // target of the fixed-codebook search
  Word16 code[G729_L_SUBFR];             // fixed-codebook vector
  Word16 y1_buf[G729_M + G729_L_SUBFR];  // 10 zeros, then the filtered adaptive vector
  Word16 y2[G729_L_SUBFR];               // filtered fixed-codebook vector
  Word16 rc[G729_M];                     // reflection coefficients of the frame
  Word32 r[G729_NP + 1];  // autocorrelations 0..12 after the lag window, (hi << 16) | lo
  Word16 past_qua_en[4];  // past quantised energies of the gain prediction (Q10)
  Word32 L_exc_err[4];    // excitation error memory of the taming procedure
  Word16 freq_prev[G729_MA_NP][G729_M];         // past LSF codebook vectors of the MA predictor
  Word16 lsp_old[G729_M];                       // previous frame's LSPs
  Word16 lsp_old_q[G729_M];                     // previous frame's quantised LSPs
  Word16 lspSid_q[G729_M];                      // quantised LSPs of the last SID frame
  Word16 pastCoeff[G729_MP1];                   // LP filter of the averaged past autocorrelations
  Word16 RCoeff[G729_MP1];                      // autocorrelation of the DTX reference filter
  Word16 sh_ener[2];                            // exponents of ener
  Word16 sh_Acf[2];                             // exponents of the two autocorrelation sets
  Word16 sh_sumAcf[3];                          // exponents of the three autocorrelation sums
  Word16 Min_buffer[16];                        // VAD: minimum energies of the last 16 blocks of 8
  Word16 ana[G729_ENC_ANA];                     // frame type, then the parameters
  Word16 old_speech[G729_L_TOTAL];              // pre-processed speech: 120 past, 80, 40 look-ahead
  Word16 old_wsp[G729_PIT_MAX + G729_L_FRAME];  // weighted speech: 143 past, then the frame
  Word16 old_A[G729_MP1];                       // the last stable LP filter
  Word16 old_rc[2];                             // its first two reflection coefficients
  Word16 old_exc[G729_EXC_PAST + G729_L_FRAME];  // excitation: 154 past, then the frame
  Word16 mem_w0[G729_M];                         // error memory of the weighting filter
  Word16 Acf[2 * G729_MP1];     // the last two frames' autocorrelations, newest first
  Word16 sumAcf[3 * G729_MP1];  // the last three sums of two frames' autocorrelations
  Word16 ener[2];               // residual energies of this and the previous inactive frame
  Word16 MeanLSF[G729_M];       // VAD: running mean of the LSFs
  Word16 Vad;                   // the frame's VAD decision
  Word16 frm_count;             // frames since the reset (1 for the first; 256 after 32767)
  Word32 pre_x;                 // input high-pass filter: the last two inputs (x1 low, x2 high)
  Word32 pre_y1;                // its last two outputs, lowest bit cleared
  Word32 pre_y2;
  Word16 fr_cur;      // 0 and 1 in turn, one step per frame
  Word16 cur_gain;    // smoothed comfort-noise gain
  Word16 flag_chang;  // DTX: the noise changed since the last SID frame
  Word16 MeanE;       // VAD running means: energy, its background value,
  Word16 MeanSE;      // low-band energy, zero-crossing rate
  Word16 MeanSLE;
  Word16 MeanSZC;
  Word16 count_sil;  // VAD counters
  Word16 count_update;
  Word16 count_ext;
  Word16 less_count;
  Word16 sharp;    // pitch sharpening (Q14)
  Word16 pastVad;  // VAD decisions of the previous two frames
  Word16 ppastVad;
  Word16 seed;         // seed of the comfort-noise excitation
  Word16 sh_RCoeff;    // exponent of RCoeff
  Word16 nb_ener;      // energies averaged for the SID gain (1 or 2)
  Word16 sid_gain;     // gain of the last SID energy index
  Word16 prev_energy;  // quantised energy of the last SID frame
  Word16 count_fr0;    // DTX: inactive frames since the last SID frame, held at 3
  Word16 Prev_Min;     // VAD minimum tracking
  Word16 Next_Min;
  Word16 Min;
  Word16 prev_energy_vad;  // VAD: the previous frame's energy
  Word16 flag;             // VAD smoothing flags
  Word16 v_flag;
  Word16 T_op;  // open-loop pitch lag
  Word16 T0;    // closed-loop pitch lag, its search range and fraction
  Word16 T0_min;
  Word16 T0_max;
  Word16 T0_frac;
  Word16 gain_pit;  // quantised gains of the subframe (Q14, Q1)
  Word16 gain_code;
  Word16 taming;       // taming decision of the subframe
  Word16 vad_enable;   // VAD/DTX switch
  Word16 frame_type;   // plug-in frame type of the last frame: 0, 1 or 2
  Word16 frame_bytes;  // its size: 10, 2 or 0
};
typedef struct _G729AB_ENC_STATE_STRU G729AB_ENC_STATE;

extern "C" {

// Fills the state with zeros, then the reset values and the VAD/DTX switch (0 or 1).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Init_encoder(G729AB_ENC_STATE* st, Word16 vad_enable);

// Encodes 80 samples into the parameter words at words (5 for speech, 1 for SID, none when
// nothing is sent) and leaves the plug-in frame type and byte count in the state. Returns 205
// for a null state, else 0.
QZ_BRV_G729AB_API Word32 QZ_BRV_G729AB_Encode(G729AB_ENC_STATE* st, const Word16* pcm,
                                              Word16* words);

// The steps of one frame.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Pre_Process(G729AB_ENC_STATE* st, const Word16* pcm);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Coder_ld8a(G729AB_ENC_STATE* st);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_prm_bit(G729AB_ENC_STATE* st, Word16* words);

// LP analysis: autocorrelations 0..12 of the windowed old_speech (their exponent in
// *exp_R0; 0..10 also become the newest set of Acf) after the lag window; Levinson-Durbin
// with the fallback to the last stable filter.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Autocorr(G729AB_ENC_STATE* st, Word16* r_h, Word16* r_l,
                                              Word16* exp_R0);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Levinson(G729AB_ENC_STATE* st, const Word16* r_h,
                                              const Word16* r_l, Word16* a, Word16* rc,
                                              Word16* err);

// Voice activity detection of the frame into st->Vad.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_vad(G729AB_ENC_STATE* st, Word16 rc, const Word16* lsf,
                                         const Word16* r_h, const Word16* r_l, Word16 exp_R0,
                                         const Word16* sigpp);
// Every second frame, when active, the sum of the last two Acf sets becomes the newest of
// sumAcf.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Update_cng(G729AB_ENC_STATE* st, Word16 vad);

// LSP quantisation of a speech frame: parameters 1 and 2, the quantised LSPs.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Qua_lsp(G729AB_ENC_STATE* st, const Word16* lsp, Word16* lsp_q,
                                             Word16* ana);

// Pitch analysis.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Pitch_ol_fast(const Word16* signal);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Pitch_fr3_fast(Word16* exc, const Word16* xn,
                                                      const Word16* h, Word16 t0_min, Word16 t0_max,
                                                      Word16 i_subfr, Word16* pit_frac);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Pred_lt_3_dot(Word16* exc, Word16 t0, Word16 frac);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Cor_h_X(const Word16* h, const Word16* x, Word16* d);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Enc_lag3(Word16 t0, Word16 t0_frac, Word16* t0_min,
                                                Word16* t0_max, Word16 i_subfr);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_G_pitch(const Word16* xn, const Word16* y1, Word16* g_coeff);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Test_err(const G729AB_ENC_STATE* st, Word16 t0,
                                                Word16 t0_frac);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Enc_update_exc_err(G729AB_ENC_STATE* st, Word16 gain_pit,
                                                        Word16 t0);

// Fixed codebook and gains.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_ACELP_Code_A(const Word16* x, Word16* h, Word16 t0,
                                                    Word16 pitch_sharp, Word16* code, Word16* y,
                                                    Word16* sign);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Cor_h(const Word16* h, Word16* rr);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_D4i40_17_fast(Word16* dn, Word16* rr, const Word16* h,
                                                     Word16* cod, Word16* y, Word16* sign);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Corr_xy2(const Word16* xn, const Word16* y1, const Word16* y2,
                                              Word16* g_coeff, Word16* exp_g_coeff);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Qua_gain(G729AB_ENC_STATE* st, const Word16* code,
                                                const Word16* g_coeff, const Word16* exp_coeff,
                                                Word16 tameflag);

// The DTX encoder of an inactive frame, and its parts.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Cod_cng(G729AB_ENC_STATE* st, Word16* exc, Word16* aq);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Calc_sum_acf(const Word16* acf, const Word16* sh_acf,
                                                  Word16* sum, Word16* sh_sum, Word16 nb);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Cmp_filt(const Word16* RCoeff, Word16 sh_RCoeff,
                                                const Word16* acf, Word16 alpha,
                                                Word16 frac_thresh);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Calc_RCoeff(const Word16* coeff, Word16* RCoeff,
                                                 Word16* sh_RCoeff);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_lsfq_noise(G729AB_ENC_STATE* st, const Word16* lsp_new,
                                                Word16* lspq, Word16* idx);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Qnt_e(const Word16* errlsf, const Word16* weight, Word16* qlsf,
                                           Word16* ptr_pred, Word16* cluster);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Enc_Calc_exc_rand(G729AB_ENC_STATE* st, Word16 cur_gain,
                                                       Word16* exc);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Enc_update_exc_err_copy(G729AB_ENC_STATE* st, Word16 gain_pit,
                                                             Word16 t0);

}  // extern "C"

// The LSF weighting of the quantisers (Q13 LSFs to normalised weights), and its first step,
// the spacing of each LSF's neighbours less 1.0.
void G729_get_wegt(const Word16* flsp, Word16* wegt);
void get_lsf_buf(const Word16* flsp, Word16* buf);
// The same difference step under the exported name of the library; the codec does not call it.
extern "C" QZ_BRV_G729AB_API void getbuf(const Word16* flsp, Word16* buf);

// The speech LSP quantiser's searches: the first-stage vector nearest rbuf, and the
// second-stage vector of least weighted error for the lower (from 0) or upper (from 5) half.
Word16 G729_lsp_pre_select(const Word16* rbuf);
Word16 G729_lsp_select_half(const Word16* rbuf, const Word16* lspcb1, const Word16* wegt, int from,
                            int to);

// The fixed codebook's position search on the magnitudes dn and the signed correlations rr
// (the layout of QZ_BRV_G729AB_Cor_h): ip gets the pulse of tracks 0, 1, 2 and of the last
// track. plain: the caller found every |rr| below 32767 and every dn below 8192, so that no
// sum can saturate and plain integers give the standard's results.
void G729_acelp_search(const Word16* dn, const Word16* rr, Word16* ip, bool plain);

#endif  // G729_ENCODER_H
