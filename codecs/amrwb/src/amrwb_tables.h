// Constant tables of the wideband codec. A table equal to one of the standard's carries the
// standard's name after the prefix.
#ifndef AMRWB_TABLES_H
#define AMRWB_TABLES_H

#include <cstdint>

extern "C" {

// Rates, bits, parameters and frame classes, indexed by mode 0..9 (9 = SID).
extern const int32_t QZ_BRV_ARM_AMRWB_BitRateTbl[9];
extern const int16_t QZ_BRV_ARM_AMRWB_NumberBitsTbl[10];
extern const int16_t QZ_BRV_ARM_AMRWB_NumberPrmsTbl[10];
extern const int16_t* const QZ_BRV_ARM_AMRWB_pNumberBitsTbl[10];
// Frame class 0..7 of the decoder input to the RX frame type.
extern const int16_t QZ_BRV_ARM_AMRWB_FrameClassTbl[8];

extern const int16_t QZ_BRV_AMRWB_isp_init[16];
extern const int16_t QZ_BRV_AMRWB_isf_init[16];

extern const int16_t QZ_BRV_AMRWB_fir_down[120];
extern const int16_t QZ_BRV_AMRWB_fir_up[120];
extern const int16_t QZ_BRV_AMRWB_fir_6k_7k[31];
extern const int16_t QZ_BRV_AMRWB_fir_7k[31];

extern const int16_t QZ_BRV_AMRWB_window[384];
extern const int16_t QZ_BRV_AMRWB_lag_h[16];
extern const int16_t QZ_BRV_AMRWB_lag_l[16];
extern const int16_t QZ_BRV_AMRWB_grid[101];
extern const int16_t QZ_BRV_AMRWB_cos_table[129];
extern const int16_t QZ_BRV_AMRWB_acos_slope[128];
extern const int16_t QZ_BRV_AMRWB_interpol_frac[4];
// Factors gamma^i of Weight_a, a[0] first: 0.6 and 0.92 for order 16, 0.9 for order 20.
extern const int16_t QZ_BRV_AMRWB_fac_0_6[17];
extern const int16_t QZ_BRV_AMRWB_fac_0_92[17];
extern const int16_t QZ_BRV_AMRWB_fac_0_9[21];

extern const int16_t QZ_BRV_AMRWB_ph_imp_low[64];
extern const int16_t QZ_BRV_AMRWB_ph_imp_mid[64];

// ISF quantisation: mean vectors and codebooks, row-major; the two stage-1 codebooks also in
// the blocked layout of the stage-1 search (amrwb_isf_tables.cpp).
extern const int16_t QZ_BRV_AMRWB_mean_isf[16];
extern const int16_t QZ_BRV_AMRWB_dico1_isf[256 * 9];
extern const int16_t QZ_BRV_AMRWB_dico2_isf[256 * 7];
extern const int16_t QZ_BRV_AMRWB_dico21_isf[64 * 3];
extern const int16_t QZ_BRV_AMRWB_dico22_isf[128 * 3];
extern const int16_t QZ_BRV_AMRWB_dico23_isf[128 * 3];
extern const int16_t QZ_BRV_AMRWB_dico24_isf[32 * 3];
extern const int16_t QZ_BRV_AMRWB_dico25_isf[32 * 4];
extern const int16_t QZ_BRV_AMRWB_dico21_isf_36b[128 * 5];
extern const int16_t QZ_BRV_AMRWB_dico22_isf_36b[128 * 4];
extern const int16_t QZ_BRV_AMRWB_dico23_isf_36b[64 * 7];
extern const int16_t QZ_BRV_AMRWB_dico1_isf_10[256 * 9];
extern const int16_t QZ_BRV_AMRWB_dico2_isf_8[256 * 7];
extern const int16_t QZ_BRV_AMRWB_mean_isf_noise[16];
extern const int16_t QZ_BRV_AMRWB_dico1_isf_noise[64 * 2];
extern const int16_t QZ_BRV_AMRWB_dico2_isf_noise[64 * 3];
extern const int16_t QZ_BRV_AMRWB_dico3_isf_noise[64 * 3];
extern const int16_t QZ_BRV_AMRWB_dico4_isf_noise[32 * 4];
extern const int16_t QZ_BRV_AMRWB_dico5_isf_noise[32 * 4];

// Pitch analysis and gains (amrwb_pitch_gain_tables.cpp). The inverse square root steps of
// the block correlation are the shared ones of Isqrt_n (zev_math_tables.h).
extern const int16_t QZ_BRV_AMRWB_corrweight[199];
extern const int16_t QZ_BRV_AMRWB_corrweight_blk[199];
extern const int16_t QZ_BRV_AMRWB_inter4_1[32];
extern const int16_t QZ_BRV_AMRWB_inter4_2[128];
extern const int16_t QZ_BRV_AMRWB_t_qua_gain6b[64 * 2];
extern const int16_t QZ_BRV_AMRWB_t_qua_gain7b[128 * 2];

}  // extern "C"

#endif  // AMRWB_TABLES_H
