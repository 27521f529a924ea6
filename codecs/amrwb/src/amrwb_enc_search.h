// Voice activity detection and algebraic codebook search of the wideband encoder. The VAD
// works on the 256 new samples of a frame at 12.8 kHz; the codebook search on one 64-sample
// subframe. Neither allocates or fails; the searches keep no state between calls.
#ifndef AMRWB_ENC_SEARCH_H
#define AMRWB_ENC_SEARCH_H

#include <cstdint>

#include "zev_amrwb.h"

extern "C" {

// ---- Voice activity detection ------------------------------------------------------------
// The decision (0 or 1) for the 256 samples of a frame.
int16_t QZ_BRV_AMRWB_wb_vad(QZ_BRV_AMRWB_VadState* st, const int16_t* in_buf);
// The 12 band levels of the frame; the filter memories live in the state.
void QZ_BRV_AMRWB_filter_bank(QZ_BRV_AMRWB_VadState* st, const int16_t* in, int16_t* level);
// One third-order all-pass split stage: in0 becomes the low band, in1 the high band.
void QZ_BRV_AMRWB_filter3(int16_t* in0, int16_t* in1, int16_t* data);
// One band's level over count2 samples of data[ind_a + k * ind_m] (the first count1 of them
// the look-ahead part kept in *sub_level); scale the band's left shift.
int16_t QZ_BRV_AMRWB_level_calculation(const int16_t* data, int16_t* sub_level, int16_t count1,
                                       int16_t count2, int16_t ind_m, int16_t ind_a, int16_t scale);
int16_t QZ_BRV_AMRWB_vad_decision(QZ_BRV_AMRWB_VadState* st, const int16_t* level, int32_t pow_sum);
void QZ_BRV_AMRWB_noise_estimate_update(QZ_BRV_AMRWB_VadState* st, const int16_t* level);
void QZ_BRV_AMRWB_update_cntrl(QZ_BRV_AMRWB_VadState* st, const int16_t* level);
int16_t QZ_BRV_AMRWB_hangover_addition(QZ_BRV_AMRWB_VadState* st, int16_t low_power,
                                       int16_t hang_len, int16_t burst_len);
void QZ_BRV_AMRWB_Estimate_Speech(QZ_BRV_AMRWB_VadState* st, int16_t in_level);
// wb_vad_tone_detection is declared in amrwb_dsp.h.

// ---- Algebraic codebook search -----------------------------------------------------------
// dn (64) = the target x (64) filtered backwards through h (64, Q12), normalised.
void QZ_BRV_AMRWB_cor_h_x(const int16_t* h, const int16_t* x, int16_t* dn);
// The 12-bit search of mode 0 and the 20..88-bit searches of modes 1..8 (nbbits 20, 36, 44,
// 52, 64, 72 or 88; mode 0..8 tells the two 88-bit searches apart). st is not read. dn gets
// the pulse signs applied; code and y (64 each, Q9) and the index words (1; 4 for 20..52 bits,
// 8 for 64..88) are written.
void QZ_BRV_AMRWB_ACELP_2t64_fx(void* st, int16_t* dn, const int16_t* cn, const int16_t* h,
                                int16_t* code, int16_t* y, int16_t* index);
void QZ_BRV_AMRWB_ACELP_4t64_fx(void* st, int16_t* dn, const int16_t* cn, const int16_t* h,
                                int16_t* code, int16_t* y, int16_t nbbits, int16_t mode,
                                int16_t* index);
// Correlations of the candidate positions of tracks track_x and track_y with the filtered
// codevector vec of the pulses placed so far, plus the single-pulse energies rrixix (4 x 16):
// 16 values each into cor_x and cor_y. h points at the scaled response inside a buffer with
// at least 64 readable zeros before it. extra is not read. cor_h_vec_1 takes
// track_y = track_x + 1 only.
void QZ_BRV_AMRWB_cor_h_vec(const int16_t* h, const int16_t* vec, const int16_t* extra,
                            int16_t track_x, int16_t track_y, const int16_t* sign,
                            const int16_t (*rrixix)[16], int16_t* cor_x, int16_t* cor_y);
void QZ_BRV_AMRWB_cor_h_vec_1(const int16_t* h, const int16_t* vec, const int16_t* extra,
                              int16_t track_x, int16_t track_y, const int16_t* sign,
                              const int16_t (*rrixix)[16], int16_t* cor_x, int16_t* cor_y);
// The best pair of positions in tracks track_x (its nb_pos_ix strongest only) and track_y;
// updates *ps and *alp and writes *ix and *iy when a pair passes. rrixiy is 4 x 256.
void QZ_BRV_AMRWB_search_ixiy(int16_t nb_pos_ix, int16_t track_x, int16_t track_y, int16_t* ps,
                              int16_t* alp, int16_t* ix, int16_t* iy, const int16_t* dn,
                              const int16_t* dn2, const int16_t* cor_x, const int16_t* cor_y,
                              const int16_t (*rrixiy)[256]);

}  // extern "C"

#endif  // AMRWB_ENC_SEARCH_H
