// The TS 26.073 tables of the narrowband decoder (and of the encoder that shares them), as data
// under the standard's names.
#ifndef AMRNB_TABLES_H
#define AMRNB_TABLES_H

#include <cstdint>

// mean LSFs of MR122 (q_plsf_5.tab mean_lsf) (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_mean_lsf_5[10];
// MR122 split-VQ codebook 1 (512 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico1_lsf_5[512];
// MR122 split-VQ codebook 2 (1024 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico2_lsf_5[1024];
// MR122 split-VQ codebook 3 (1024 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico3_lsf_5[1024];
// MR122 split-VQ codebook 4 (1024 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico4_lsf_5[1024];
// MR122 split-VQ codebook 5 (256 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico5_lsf_5[256];
// initial prediction residuals of the three-split quantiser (80 values)
extern const int16_t QZ_BRV_AMREFR_amr_past_rq_init[80];
// mean LSFs of the three-split modes (q_plsf_3.tab mean_lsf) (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_mean_lsf_3[10];
// LSF prediction factors (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_pred_fac[10];
// three-split codebook 1 (768 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico1_lsf_3[768];
// three-split codebook 2 (1536 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico2_lsf_3[1536];
// three-split codebook 3 (2048 values)
extern const int16_t QZ_BRV_AMREFR_amr_dico3_lsf_3[2048];
// MR475/MR515 third codebook (512 values)
extern const int16_t QZ_BRV_AMREFR_amr_mr515_3_lsf[512];
// MR795 first codebook (1536 values)
extern const int16_t QZ_BRV_AMREFR_amr_mr795_1_lsf[1536];
// initial LSPs (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_lsp_init_data[10];
// joint gain table of MR67, MR74, MR102 (512 values)
extern const int16_t QZ_BRV_AMREFR_amr_table_gain_highrates[512];
// joint gain table of MR515, MR59 (256 values)
extern const int16_t QZ_BRV_AMREFR_amr_table_gain_lowrates[256];
// joint gain table of MR475 (two subframes) (1024 values)
extern const int16_t QZ_BRV_AMREFR_amr_table_gain_MR475[1024];
// scalar pitch gains (16 values)
extern const int16_t QZ_BRV_AMREFR_amr_qua_gain_pitch[16];
// scalar code gain factors with their energies (96 values)
extern const int16_t QZ_BRV_AMREFR_amr_qua_gain_code[96];
// Gray code (8 values)
extern const int16_t QZ_BRV_AMREFR_amr_gray[8];
// inverse Gray code (8 values)
extern const int16_t QZ_BRV_AMREFR_amr_dgray[8];
// pulse start positions of the 2-pulse codebooks (16 values)
extern const int16_t QZ_BRV_AMREFR_amr_startPos[16];
// 1/6 resolution interpolation filter (61 values)
extern const int16_t QZ_BRV_AMREFR_amr_inter_6[61];
// cosine table of the LSF/LSP conversion (65 values)
extern const int16_t QZ_BRV_AMREFR_amr_table[65];
// slopes of the LSP to LSF conversion (64 values)
extern const int16_t QZ_BRV_AMREFR_amr_slope[64];
// phase dispersion impulse, MR795 low (40 values)
extern const int16_t QZ_BRV_AMREFR_amr_ph_imp_low_MR795[40];
// phase dispersion impulse, MR795 medium (40 values)
extern const int16_t QZ_BRV_AMREFR_amr_ph_imp_mid_MR795[40];
// phase dispersion impulse, low (40 values)
extern const int16_t QZ_BRV_AMREFR_amr_ph_imp_low[40];
// phase dispersion impulse, medium (40 values)
extern const int16_t QZ_BRV_AMREFR_amr_ph_imp_mid[40];
// post-filter numerator factors of MR122, MR102 (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma3_MR122[10];
// post-filter numerator factors (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma3[10];
// post-filter denominator factors of MR122, MR102 (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma4_MR122[10];
// post-filter denominator factors (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma4[10];
// LP analysis window; the no-data parameter source (240 values)
extern const int16_t QZ_BRV_AMREFR_amr_window_200_40[240];

// GSM EFR tables (GSM 06.60 and 06.62), in amrnb_efr_tables.cpp.
// the EFR decoder homing frame (57 values)
extern const int16_t QZ_BRV_AMREFR_ef_dhf_mask[57];
// comfort-noise interpolation weights of the new parameter, Q15, by insertion state (24 values)
extern const int16_t QZ_BRV_AMREFR_ef_interp_factor[24];
// SID code word: the bits set in every SID frame, per word of the four subframes (52 values)
extern const int16_t QZ_BRV_AMREFR_ef_SID_codeword[52];

#endif  // AMRNB_TABLES_H
