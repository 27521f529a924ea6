// The routines of vo-amrwbenc's static archive that the wideband tests use as oracles: the
// standard's encoder-side filters, LP analysis and ISP conversions under the encoder's own
// names, declared from their documented argument lists. Double-precision values are passed
// as separate high and low words there.
#ifndef TESTS_CODECS_AMRWB_VOENC_H
#define TESTS_CODECS_AMRWB_VOENC_H

#include <cstdint>

#include "zev_amrwb.h"

namespace voenc {
extern "C" {

void Decim_12k8(int16_t sig16k[], int16_t lg, int16_t sig12k8[], int16_t mem[30]);
void HP50_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void Filt_6k_7k(int16_t signal[], int16_t lg, int16_t mem[30]);
void Hp_wsp(int16_t wsp[], int16_t hp_wsp[], int16_t lg, int16_t mem[9]);
void LP_Decim2(int16_t x[], int16_t l, int16_t mem[3]);
void Preemph2(int16_t x[], int16_t mu, int16_t lg, int16_t* mem);
void Deemph2(int16_t x[], int16_t mu, int16_t L, int16_t* mem);
void voAWB_Residu(int16_t a[], int16_t x[], int16_t y[], int16_t lg);
void voAWB_Autocorr(int16_t x[], int16_t m, int16_t r_h[], int16_t r_l[]);
void voAWB_Levinson(int16_t Rh[], int16_t Rl[], int16_t A[], int16_t rc[], int16_t* mem);
void Az_isp(int16_t a[], int16_t isp[], int16_t old_isp[]);
void Isp_isf(int16_t isp[], int16_t isf[], int16_t m);
void voAWB_Isf_isp(int16_t isf[], int16_t isp[], int16_t m);
void voAWB_Isp_Az(int16_t isp[], int16_t a[], int16_t m, int16_t adaptive_scaling);
void Int_isp(int16_t isp_old[], int16_t isp_new[], int16_t frac[], int16_t Az[]);
void Scale_sig(int16_t x[], int16_t lg, int16_t exp);
void Weight_a(int16_t a[], int16_t ap[], int16_t gamma, int16_t m);

// Pulse index coding.
int32_t quant_1p_N1(int16_t pos, int16_t N);
int32_t quant_2p_2N1(int16_t pos1, int16_t pos2, int16_t N);
int32_t quant_3p_3N1(int16_t pos1, int16_t pos2, int16_t pos3, int16_t N);
int32_t quant_4p_4N(int16_t pos[], int16_t N);
int32_t quant_5p_5N(int16_t pos[], int16_t N);
int32_t quant_6p_6N_2(int16_t pos[], int16_t N);
// ISF quantisation.
void Qpisf_2s_46b(int16_t* isf1, int16_t* isf_q, int16_t* past_isfq, int16_t* indice,
                  int16_t nb_surv);
void Qpisf_2s_36b(int16_t* isf1, int16_t* isf_q, int16_t* past_isfq, int16_t* indice,
                  int16_t nb_surv);
void voAWB_Qisf_ns(int16_t* isf1, int16_t* isf_q, int16_t* indice);
// Pitch analysis and long-term prediction.
int16_t Pitch_fr4(int16_t exc[], int16_t xn[], int16_t h[], int16_t t0_min, int16_t t0_max,
                  int16_t* pit_frac, int16_t i_subfr, int16_t t0_fr2, int16_t t0_fr1,
                  int16_t L_subfr);
void voAWB_Pred_lt4(int16_t exc[], int16_t T0, int16_t frac, int16_t L_subfr);
void voAWB_Convolve(int16_t x[], int16_t h[], int16_t y[], int16_t L);
int16_t Gp_clip(int16_t mem[]);
void Gp_clip_test_isf(int16_t isf[], int16_t mem[]);
void Gp_clip_test_gain_pit(int16_t gain_pit, int16_t mem[]);
void Updt_tar(int16_t* x, int16_t* x2, int16_t* y, int16_t gain, int16_t L);
void voAWB_Pit_shrp(int16_t* x, int16_t pit_lag, int16_t sharp, int16_t L_subfr);
int16_t voAWB_voice_factor(int16_t exc[], int16_t Q_exc, int16_t gain_pit, int16_t code[],
                           int16_t gain_code, int16_t L_subfr);
// Voice activity detection (its state record has the layout of ours).
void wb_vad_tone_detection(QZ_BRV_AMRWB_VadState* st, int16_t p_gain);
int16_t wb_vad(QZ_BRV_AMRWB_VadState* st, int16_t in_buf[]);
// Algebraic codebook search (64-sample subframes; ser_size the frame's bit count, which tells
// the two 88-bit searches apart).
void voAWB_cor_h_x(int16_t h[], int16_t x[], int16_t dn[]);
void ACELP_2t64_fx(int16_t dn[], int16_t cn[], int16_t H[], int16_t code[], int16_t y[],
                   int16_t* index);
void ACELP_4t64_fx(int16_t dn[], int16_t cn[], int16_t H[], int16_t code[], int16_t y[],
                   int16_t nbbits, int16_t ser_size, int16_t _index[]);
void cor_h_vec_012(int16_t h[], int16_t vec[], int16_t track, int16_t sign[], int16_t rrixix[][16],
                   int16_t cor_1[], int16_t cor_2[]);
void cor_h_vec_30(int16_t h[], int16_t vec[], int16_t track, int16_t sign[], int16_t rrixix[][16],
                  int16_t cor_1[], int16_t cor_2[]);
void search_ixiy(int16_t nb_pos_ix, int16_t track_x, int16_t track_y, int16_t* ps, int16_t* alp,
                 int16_t* ix, int16_t* iy, int16_t dn[], int16_t dn2[], int16_t cor_x[],
                 int16_t cor_y[], int16_t rrixiy[][256]);
// Gains (64-sample subframes).
int16_t voAWB_G_pitch(int16_t xn[], int16_t y1[], int16_t g_coeff[], int16_t L_subfr);
int16_t Q_gain2(int16_t xn[], int16_t y1[], int16_t Q_xn, int16_t y2[], int16_t code[],
                int16_t g_coeff[], int16_t L_subfr, int16_t nbits, int16_t* gain_pit,
                int32_t* gain_cod, int16_t gp_clip, int16_t* mem);
// Synthesis (order 16, the memory rewritten when update is not 0).
void voAWB_Syn_filt(int16_t a[], int16_t x[], int16_t y[], int16_t lg, int16_t mem[],
                    int16_t update);
// Transmit DTX (its state record has the layout of ours; SID parameters written as bits).
void voAWB_dtx_buffer(QZ_BRV_AMRWB_DtxEncState* st, int16_t isf_new[], int32_t enr,
                      int16_t codec_mode);
int16_t voAWB_dtx_enc(QZ_BRV_AMRWB_DtxEncState* st, int16_t isf[], int16_t* exc2, int16_t** prms);
void voAWB_tx_dtx_handler(QZ_BRV_AMRWB_DtxEncState* st, int16_t vad_flag, int16_t* usedMode);

}  // extern "C"
}  // namespace voenc

#endif  // TESTS_CODECS_AMRWB_VOENC_H
