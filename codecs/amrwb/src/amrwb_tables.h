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

}  // extern "C"

#endif  // AMRWB_TABLES_H
