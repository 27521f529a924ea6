// The routines of opencore-amrwb's static archive that the wideband tests use as oracles:
// the standard's decoder-side filters, resamplers and ISP conversions under the decoder's own
// names, declared from their documented argument lists. The last pointer argument of some is
// a scratch buffer of the routine.
#ifndef TESTS_CODECS_AMRWB_OPENCORE_H
#define TESTS_CODECS_AMRWB_OPENCORE_H

#include <cstdint>

namespace opencore_wb {
extern "C" {

void highpass_50Hz_at_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void highpass_400Hz_at_12k8(int16_t signal[], int16_t lg, int16_t mem[6]);
void band_pass_6k_7k(int16_t signal[], int16_t lg, int16_t mem[30], int16_t scratch[]);
void low_pass_filt_7k(int16_t signal[], int16_t lg, int16_t mem[30], int16_t scratch[]);
void oversamp_12k8_to_16k(int16_t sig12k8[], int16_t lg, int16_t sig16k[], int16_t mem[24],
                          int16_t scratch[]);
void agc2_amr_wb(int16_t* sig_in, int16_t* sig_out, int16_t l_trm);
void phase_dispersion(int16_t gain_code, int16_t gain_pit, int16_t code[], int16_t mode,
                      int16_t disp_mem[8], int16_t scratch[]);
void scale_signal(int16_t x[], int16_t lg, int16_t exp);
void preemph_amrwb_dec(int16_t x[], int16_t mu, int16_t lg);
void Isf_isp(int16_t isf[], int16_t isp[], int16_t m);
void Isp_Az(int16_t isp[], int16_t a[], int16_t m, int16_t adaptive_scaling);
void interpolate_isp(int16_t isp_old[], int16_t isp_new[], const int16_t frac[], int16_t Az[]);
void weight_amrwb_lpc(int16_t a[], int16_t ap[], int16_t gamma, int16_t m);

// Pulse index decoding and the sorting of the lag concealment.
void dec_1p_N1(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_2p_2N1(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_3p_3N1(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_4p_4N(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_5p_5N(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_6p_6N_2(int32_t index, int16_t N, int16_t offset, int16_t pos[]);
void dec_acelp_2p_in_64(int16_t index, int16_t code[]);
void dec_acelp_4p_in_64(int16_t index[], int16_t nbbits, int16_t code[]);
void insertion_sort(int16_t array[], int16_t n);
// Gain decoding; its memory: past_qua_en[4], past_gain_pit, past_gain_code, prev_gc,
// pbuf[5], gbuf[5], pbuf2[5].
void dec_gain2_amr_wb(int16_t index, int16_t nbits, int16_t code[], int16_t L_subfr,
                      int16_t* gain_pit, int32_t* gain_cod, int16_t bfi, int16_t prev_bfi,
                      int16_t state, int16_t unusable_frame, int16_t vad_hist, int16_t* mem);
int16_t median5(int16_t x[]);
// Long-term prediction and lag concealment of the decoder.
void Pred_lt4(int16_t exc[], int16_t T0, int16_t frac, int16_t L_subfr);
void Pit_shrp(int16_t* x, int16_t pit_lag, int16_t sharp, int16_t L_subfr);
int16_t voice_factor(int16_t exc[], int16_t Q_exc, int16_t gain_pit, int16_t code[],
                     int16_t gain_code, int16_t L_subfr);
void lagconceal(int16_t gain_hist[], int16_t lag_hist[], int16_t* T0, int16_t* old_T0,
                int16_t* seed, int16_t unusable_frame);
// ISF dequantisation.
void Dpisf_2s_46b(int16_t* indice, int16_t* isf_q, int16_t* past_isfq, int16_t* isfold,
                  int16_t* isf_buf, int16_t bfi, int16_t enc_dec);
void Dpisf_2s_36b(int16_t* indice, int16_t* isf_q, int16_t* past_isfq, int16_t* isfold,
                  int16_t* isf_buf, int16_t bfi, int16_t enc_dec);
void Disf_ns(int16_t* indice, int16_t* isf_q);
void Reorder_isf(int16_t* isf, int16_t min_dist, int16_t n);

}  // extern "C"
}  // namespace opencore_wb

#endif  // TESTS_CODECS_AMRWB_OPENCORE_H
