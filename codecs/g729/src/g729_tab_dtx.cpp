// Tables of the voice activity detector, the DTX encoder and the comfort noise.
#include "g729_tables.h"

extern "C" {

// lbf_corr: the autocorrelation of the VAD's low-band filter (lags 0 to 12), held doubled so
// that a plain product gives the doubled product of the standard.
const Word16 QZ_BRV_G729AB_lbf_corr2[13] = {
    15738, 14022, 9676, 4598, 642, -1320, -1564, -968, -328, 6, 78, 42, 8,
};

// shift_fx: the VAD's normalisation shift of the initial means by the number of quiet frames
// among the first 32, held plus 1 (the doubling of the standard's product).
const Word16 QZ_BRV_G729AB_shift_fx2[33] = {
    1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 1,
};

// factor_fx: the VAD's normalisation factors of the initial means (Q15, with shift_fx).
const Word16 QZ_BRV_G729AB_factor_fx[33] = {
    32767, 16913, 17476, 18079, 18725, 19418, 20165, 20972, 21845, 22795, 23831,
    24966, 26214, 27594, 29127, 30840, 32767, 17476, 18725, 20165, 21845, 23831,
    26214, 29127, 32767, 18725, 21845, 26214, 32767, 21845, 32767, 32767, 0,
};

// tab_Sidgain: the 32 comfort-noise gains of the SID energy index.
const Word16 QZ_BRV_G729AB_tab_Sidgain[32] = {
    2,   5,   8,   13,   20,   32,   50,   64,   80,   101,  127,  160,  201,  253,   318,   401,
    505, 635, 800, 1007, 1268, 1596, 2010, 2530, 3185, 4009, 5048, 6355, 8000, 10071, 12679, 15962,
};

// PtrTab_1: the 32 first-stage LSF vectors of lspcb1 that a SID frame can use.
const Word16 QZ_BRV_G729AB_PtrTab_1[32] = {
    96, 52,  20, 54,  86, 114, 82, 68,  36, 121, 48, 92,  18,  120, 94,  124,
    50, 125, 4,  100, 28, 76,  12, 117, 81, 22,  90, 116, 127, 21,  108, 66,
};

// PtrTab_2: the 16 second-stage vectors of lspcb2 of a SID frame, for the lower half (row 0)
// and the upper half (row 1).
const Word16 QZ_BRV_G729AB_PtrTab_2[2][16] = {
    {31, 21, 9, 3, 10, 2, 19, 26, 4, 3, 11, 29, 15, 27, 21, 12},
    {16, 1, 0, 0, 8, 25, 22, 20, 19, 23, 20, 31, 4, 31, 20, 31},
};

// noise_fg: the two MA predictors of the SID quantiser (Q15), precomputed as the standard
// initialises them: mode 0 is the first predictor of fg; mode 1 is 0.6 times the first plus
// 0.4 times the second (19660 and 13107 in Q15, the high half of the doubled sum; the
// conformance sequences fix the first factor at 19660, 0.6 truncated).
const Word16 QZ_BRV_G729AB_noise_fg[2][4][10] = {
    {
        {8421, 9109, 9175, 8965, 9034, 9057, 8765, 8775, 9106, 8673},
        {7018, 7189, 7638, 7307, 7444, 7379, 7038, 6956, 6930, 6868},
        {5472, 4990, 5134, 5177, 5246, 5141, 5206, 5095, 4830, 5147},
        {4056, 3031, 2614, 3024, 2916, 2713, 3309, 3237, 2857, 3473},
    },
    {
        {8145, 8617, 8779, 8648, 8718, 8829, 8713, 8705, 8806, 8231},
        {5894, 5525, 5603, 5773, 6016, 5968, 5896, 5835, 5721, 5707},
        {4568, 3765, 3605, 3963, 4144, 4038, 4225, 4139, 3914, 4255},
        {3643, 2455, 1944, 2466, 2438, 2259, 2798, 2775, 2479, 3124},
    },
};

// noise_fg_sum: 1 less the sum of each noise predictor's coefficients (Q15).
const Word16 QZ_BRV_G729AB_noise_fg_sum[2][10] = {
    {7798, 8447, 8205, 8293, 8126, 8477, 8447, 8703, 9043, 8604},
    {10514, 12402, 12833, 11914, 11447, 11670, 11132, 11311, 11844, 11447},
};

// noise_fg_sum_inv: the inverses of noise_fg_sum (Q12).
const Word16 QZ_BRV_G729AB_noise_fg_sum_inv[2][10] = {
    {17210, 15888, 16357, 16183, 16516, 15833, 15888, 15421, 14840, 15597},
    {12764, 10821, 10458, 11264, 11724, 11500, 12056, 11865, 11331, 11724},
};

// noise_fg_sum squared and shifted right by 13: the weights of the SID quantiser's
// second-stage error.
const Word16 QZ_BRV_G729AB_noise_fg_sum_pow2[2][10] = {
    {7422, 8709, 8218, 8395, 8060, 8771, 8709, 9245, 9982, 9036},
    {13494, 18775, 20103, 17327, 15995, 16624, 15127, 15617, 17124, 15995},
};

// Mp: one weight per noise predictor for the SID quantiser's first-stage error, close to the
// mean of its row of noise_fg_sum_pow2 (Q13).
const Word16 QZ_BRV_G729AB_Mp[2] = {
    8644,
    16572,
};

}  // extern "C"
