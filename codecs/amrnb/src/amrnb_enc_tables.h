// The TS 26.073 tables of the narrowband encoder alone, as data under the standard's names.
#ifndef AMRNB_ENC_TABLES_H
#define AMRNB_ENC_TABLES_H

#include <cstdint>

// first MR122 LP window (window_160_80) (240 values)
extern const int16_t QZ_BRV_AMREFR_amr_window_160_80[240];
// second MR122 LP window (window_232_8) (240 values)
extern const int16_t QZ_BRV_AMREFR_amr_window_232_8[240];
// lag window, high halves (lag_wind.tab lag_h) (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_lag_h[10];
// lag window, low halves (lag_wind.tab lag_l) (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_lag_l[10];
// lag window of the enhanced analysis, low halves (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_lag_l_enHance[10];
// ratios of the enhanced LSF weights, Q14 (10 values)
extern const int16_t QZ_BRV_AMREFR_lsf_wgh_ratio[10];
// Chebyshev search grid of Az_lsp (grid.tab) (61 values)
extern const int16_t QZ_BRV_AMREFR_amr_grid[61];
// 1/6 resolution interpolation filter of the fractional pitch search (inter_36.tab inter_6) (25 values)
extern const int16_t QZ_BRV_AMREFR_amr_inter_36[25];
// weighting factors gamma1, modes up to MR795 (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma1[10];
// weighting factors gamma1 of MR102 and MR122 (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma1_12k2[10];
// weighting factors gamma2 (10 values)
extern const int16_t QZ_BRV_AMREFR_amr_gamma2[10];
// open-loop lag weighting of MR102 (corrwght.tab corrweight) (251 values)
extern const int16_t QZ_BRV_AMREFR_amr_corrweight[251];

#endif  // AMRNB_ENC_TABLES_H
