// Constant tables of the G.729 Annex A/B codec. The values are the standard's (ITU-T G.729
// Annex A and Annex B software); the tables in another form than the standard's say how they
// are derived. Exported by the audio service library with the routines.
#ifndef G729_TABLES_H
#define G729_TABLES_H

#include "g729_defs.h"

extern "C" {

// LP analysis (g729_tab_lpc.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_hamwindow[G729_L_WINDOW];
QZ_BRV_G729AB_API extern const Word32 QZ_BRV_G729AB_lag[G729_NP];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_grid[G729_GRID_POINTS + 1];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_table[65];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_slope[64];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_table2[64];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_slope_cos[64];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_slope_acos[64];

// LSP quantiser (g729_tab_lsp.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_lspcb1[G729_NC0][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_lspcb2[G729_NC1][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_fg[G729_MODE][G729_MA_NP][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_fg_sum[G729_MODE][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_fg_sum_inv[G729_MODE][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_freq_prev_reset[G729_M];

// Pitch (g729_tab_pitch.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_inter_3l[3 * 2 * G729_L_INTER10];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_inter_3l_de[4][G729_L_INTER10];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_tab_zone[G729_PIT_MAX + G729_L_INTERPOL - 1];

// Gains (g729_tab_gain.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_pred[4];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_gbk1[G729_NCODE1][2];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_gbk2[G729_NCODE2][2];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_G2_map1[G729_NCODE1];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_G2_map2[G729_NCODE2];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_imap1[G729_NCODE1];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_imap2[G729_NCODE2];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_thr1[G729_NCODE1 - G729_NCAN1];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_thr2[G729_NCODE2 - G729_NCAN2];

// Pow2, Log2 and 1/sqrt (g729_tab_math.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_tabpow[33];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_tablog[33];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_tabsqr[49];

// Post-filter (g729_tab_postfilter.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_gamma_n[G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_gamma_d[G729_M];

// Voice activity detection, DTX and comfort noise (g729_tab_dtx.cpp).
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_lbf_corr2[G729_NP + 1];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_shift_fx2[33];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_factor_fx[33];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_tab_Sidgain[32];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_PtrTab_1[32];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_PtrTab_2[2][16];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_noise_fg[G729_MODE][G729_MA_NP][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_noise_fg_sum[G729_MODE][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_noise_fg_sum_inv[G729_MODE][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_noise_fg_sum_pow2[G729_MODE][G729_M];
QZ_BRV_G729AB_API extern const Word16 QZ_BRV_G729AB_Mp[G729_MODE];

}  // extern "C"

// The LSPs (Q15) that a reset encoder and decoder start from; not exported.
inline constexpr Word16 kG729LspReset[G729_M] = {30000, 26000, 21000,  15000,  8000,
                                                 0,     -8000, -15000, -21000, -26000};

#endif  // G729_TABLES_H
