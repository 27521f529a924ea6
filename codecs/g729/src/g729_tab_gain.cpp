// Tables of the gain quantiser, with the values of the standard.
#include "g729_tables.h"

extern "C" {

// pred: the MA prediction coefficients of the fixed-codebook energy (Q13).
const Word16 QZ_BRV_G729AB_pred[4] = {
    5571,
    4751,
    2785,
    1556,
};

// gbk1: the first-stage gain codebook, {pitch gain (Q14), code gain correction (Q13)}.
const Word16 QZ_BRV_G729AB_gbk1[8][2] = {
    {1, 1516},    {1551, 2425}, {1831, 5022}, {57, 5404},
    {1921, 9291}, {3242, 9949}, {356, 14756}, {2678, 27162},
};

// gbk2: the second-stage gain codebook, same formats.
const Word16 QZ_BRV_G729AB_gbk2[16][2] = {
    {826, 2005},   {1994, 0},     {5142, 592},   {6160, 2395},  {8091, 4861},  {9120, 525},
    {10573, 2966}, {11569, 1196}, {13260, 3256}, {14194, 1630}, {15132, 4914}, {15161, 14276},
    {15434, 237},  {16112, 3392}, {17299, 1861}, {18973, 5935},
};

// map1: the transmitted first-stage index of each codebook entry.
const Word16 QZ_BRV_G729AB_G2_map1[8] = {
    5, 1, 4, 7, 3, 0, 6, 2,
};

// map2: the transmitted second-stage index of each codebook entry.
const Word16 QZ_BRV_G729AB_G2_map2[16] = {
    4, 6, 0, 2, 12, 14, 8, 10, 15, 11, 9, 13, 7, 3, 1, 5,
};

// imap1: the codebook entry of each transmitted first-stage index.
const Word16 QZ_BRV_G729AB_imap1[8] = {
    5, 1, 7, 4, 2, 0, 6, 3,
};

// imap2: the codebook entry of each transmitted second-stage index.
const Word16 QZ_BRV_G729AB_imap2[16] = {
    2, 14, 3, 13, 0, 15, 1, 12, 6, 10, 7, 9, 4, 11, 5, 8,
};

// thr1: the pre-selection thresholds of the first stage (Q14).
const Word16 QZ_BRV_G729AB_thr1[4] = {
    10808,
    12374,
    19778,
    32567,
};

// thr2: the pre-selection thresholds of the second stage (Q15).
const Word16 QZ_BRV_G729AB_thr2[8] = {
    14087, 16188, 20274, 21321, 23525, 25232, 27873, 30542,
};

}  // extern "C"
