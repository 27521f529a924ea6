// Tables of the post-filter.
#include "g729_tables.h"

extern "C" {

// gamma_n: the powers 1 to 10 of 0.55 (Q15), each the rounded product of the one before and
// 0.55, as the standard's bandwidth expansion forms them: the post-filter's numerator
// A(z/0.55).
const Word16 QZ_BRV_G729AB_gamma_n[10] = {
    18022, 9912, 5451, 2998, 1649, 907, 499, 274, 151, 83,
};

// gamma_d: the powers 1 to 10 of 0.70 (Q15) formed the same way: the post-filter's
// denominator 1/A(z/0.70).
const Word16 QZ_BRV_G729AB_gamma_d[10] = {
    22938, 16057, 11240, 7868, 5508, 3856, 2699, 1889, 1322, 925,
};

}  // extern "C"
