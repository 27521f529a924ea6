// Constant tables of ITU-T G.722 (64 kbit/s sub-band ADPCM). The values are the standard's;
// only their layout is ours.
#include "g722_tables.h"

// G.722 table: QMF coefficients h0..h23 of the transmit and receive quadrature mirror
// filters, in Q13 and scaled by 2 (the filters sum integer products and keep the upper half of
// the doubled sum, which gives the standard's scaling). Split into the even-indexed h(2i) and
// the odd-indexed h(2i+1), i = 0..11.
const Word16 QZ_BRV_G722_qmf_coef_even[12] = {
    3 * 2,    -11 * 2,  12 * 2,  32 * 2,   -210 * 2, 951 * 2,
    3876 * 2, -805 * 2, 362 * 2, -156 * 2, 53 * 2,   -11 * 2,
};
const Word16 QZ_BRV_G722_qmf_coef_odd[12] = {
    -11 * 2, 53 * 2,   -156 * 2, 362 * 2, -805 * 2, 3876 * 2,
    951 * 2, -210 * 2, 32 * 2,   12 * 2,  -11 * 2,  3 * 2,
};

// G.722 table: lower sub-band quantiser decision levels (mil = 1..29; index 0 and 30 unused)
// in the units that are multiplied by the scale factor DETL and shifted right by 12.
const Word16 QZ_BRV_G722_q6[31] = {
    0,   35,  72,  110,  150,  190,  233,  276,  323,  370,  422,  473,  530,  587,  650, 714,
    786, 858, 940, 1023, 1121, 1219, 1339, 1458, 1612, 1765, 1980, 2195, 2557, 2919, 0,
};

// G.722 table: 6-bit output code of interval mil for a negative (iln) and a positive (ilp)
// difference signal.
const Word16 QZ_BRV_G722_iln[32] = {
    0,  63, 62, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19,
    18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  0,
};
const Word16 QZ_BRV_G722_ilp[32] = {
    0,  61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47,
    46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 0,
};

// G.722 table: 6-bit lower sub-band inverse quantiser output levels (QQ6), Q15 times 8,
// indexed by the 6-bit code.
const Word16 QZ_BRV_G722_qm6[64] = {
    -136,   -136,   -136,  -136,  -24808, -21904, -19008, -16704, -14984, -13512, -12280,
    -11192, -10232, -9360, -8576, -7856,  -7192,  -6576,  -6000,  -5456,  -4944,  -4464,
    -4008,  -3576,  -3168, -2776, -2400,  -2032,  -1688,  -1360,  -1040,  -728,   24808,
    21904,  19008,  16704, 14984, 13512,  12280,  11192,  10232,  9360,   8576,   7856,
    7192,   6576,   6000,  5456,  4944,   4464,   4008,   3576,   3168,   2776,   2400,
    2032,   1688,   1360,  1040,  728,    432,    136,    -432,   -136,
};

// G.722 table: 4-bit lower sub-band inverse quantiser output levels (QQ4), indexed by the
// 4-bit code (the 6-bit code shifted right by 2).
const Word16 QZ_BRV_G722_qm4[16] = {
    0,     -20456, -12896, -8968, -6288, -4240, -2584, -1200,
    20456, 12896,  8968,   6288,  4240,  2584,  1200,  0,
};

// G.722 table: 2-bit higher sub-band inverse quantiser output levels (QQ2).
const Word16 QZ_BRV_G722_qm2[4] = {-7408, -1616, 7408, 1616};

// G.722 table: magnitude class RIL of each 4-bit code, and the log scale factor
// multipliers WL of each class (lower sub-band).
const Word16 QZ_BRV_G722_rl42[16] = {0, 7, 6, 5, 4, 3, 2, 1, 7, 6, 5, 4, 3, 2, 1, 0};
const Word16 QZ_BRV_G722_wl[8] = {-60, -30, 58, 172, 334, 538, 1198, 3042};

// G.722 table: 2-bit higher sub-band codes for a negative and a positive difference, their
// magnitude class and the log scale factor multipliers WH.
const Word16 QZ_BRV_G722_ihn[3] = {0, 1, 0};
const Word16 QZ_BRV_G722_ihp[3] = {0, 3, 2};
const Word16 QZ_BRV_G722_rh2[4] = {2, 1, 2, 1};
const Word16 QZ_BRV_G722_wh[3] = {0, -214, 798};

// G.722 table: inverse logarithmic base-2 table of the scale factor adaptation (ILB):
// round(2048 * 2^(i/32)).
const Word16 QZ_BRV_G722_ila[32] = {
    2048, 2093, 2139, 2186, 2233, 2282, 2332, 2383, 2435, 2489, 2543, 2599, 2656, 2714, 2774, 2834,
    2896, 2960, 3025, 3091, 3158, 3228, 3298, 3371, 3444, 3520, 3597, 3676, 3756, 3838, 3922, 4008,
};
