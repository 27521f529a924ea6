// The GSM EFR tables of GSM 06.60 and 06.62 that the TS 26.073 code does not carry,
// written by tools/gen_efr_tables.py from gsm_efr_tables.json; do not edit by hand.
#include "amrnb_tables.h"

// The parameter tables keep a row per subframe (the homing frame first its LSF indices).
// clang-format off
// GSM 06.60 dhf_mask: the EFR decoder homing frame, one word per parameter.
const int16_t QZ_BRV_AMREFR_ef_dhf_mask[57] = {
    4, 47, 180, 144, 62,
    342, 11, 0, 1, 15, 1, 13, 0, 3, 0, 3, 0, 3,
    54, 1, 8, 8, 5, 8, 1, 0, 0, 1, 1, 0, 0,
    342, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    54, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// GSM 06.60 interp_factor of interpolate_CN_param: Q15 weights of the new comfort-noise
// parameter by insertion state (the old one takes 32768 minus the weight).
const int16_t QZ_BRV_AMREFR_ef_interp_factor[24] = {
    1365, 2730, 4096, 5461, 6826, 8192, 9557, 10922, 12288, 13653, 15018, 16384,
    17749, 19114, 20480, 21845, 23210, 24576, 25941, 27306, 28672, 30037, 31402, 32767,
};

// GSM 06.62 SID code word: per word of the four subframes, the bits that are 1 in every SID
// frame (none in the code gains).
const int16_t QZ_BRV_AMREFR_ef_SID_codeword[52] = {
    3, 7, 15, 15, 15, 15, 12, 0, 0, 0, 0, 0, 0,
    7, 7, 15, 15, 15, 15, 12, 0, 0, 0, 0, 0, 0,
    3, 15, 15, 15, 15, 15, 12, 0, 0, 0, 0, 0, 0,
    15, 15, 15, 12, 15, 15, 12, 0, 0, 0, 0, 0, 0,
};
// clang-format on
