// Tables of the pitch search, the adaptive codebook and the taming procedure.
#include "g729_tables.h"

extern "C" {

// inter_3l: the 1/3-resolution interpolation filter of the adaptive codebook, 31 taps c[0..30]
// (Q15) of a Hamming-windowed sinc. Held in two forms here.
//
// The encoder's form: for each fraction f = 0, 1, 2 the 20 taps in the order of the samples
// they weight: c[f + 3 * (9 - k)] for the k-th of the ten samples up to the lag point, then
// c[3 - f + 3 * i] for the i-th of the ten after it.
const Word16 QZ_BRV_G729AB_inter_3l[60] = {
    34,    -120,  308,   -634,  1099,  -1666, 2259,  -2783, 3143, 29443, 3143,  -2783,
    2259,  -1666, 1099,  -634,  308,   -120,  34,    0,     91,   -165,  296,   -451,
    550,   -464,  0,     1211,  -4402, 25207, 14701, -5850, 3130, -1652, 756,   -245,
    0,     78,    -79,   70,    70,    -79,   78,    0,     -245, 756,   -1652, 3130,
    -5850, 14701, 25207, -4402, 1211,  0,     -464,  550,   -451, 296,   -165,  91,
};

// The decoder's form: four rows of 10, the taps of phase 0, 1 and 2 (c[p + 3 * i]) and again
// phase 0 shifted by one (c[3 + 3 * i]); fraction f weights the samples up to the lag point
// with row f and those after it with row 3 - f.
const Word16 QZ_BRV_G729AB_inter_3l_de[4][10] = {
    {29443, 3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34},
    {25207, -4402, 1211, 0, -464, 550, -451, 296, -165, 91},
    {14701, -5850, 3130, -1652, 756, -245, 0, 78, -79, 70},
    {3143, -2783, 2259, -1666, 1099, -634, 308, -120, 34, 0},
};

// tab_zone: the excitation-error zone (0 to 3) of each lag 0..152 for the taming procedure.
const Word16 QZ_BRV_G729AB_tab_zone[153] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
};

}  // extern "C"
