// The quick comparison of normalised correlations: its log2 table, and the comparison in the
// mantissa arithmetic for the cases that the quick one cannot decide.
#include "g722_plc_norm.h"

// round(65536 log2(1 + i/64)), i = 0..64.
const int32_t QZ_BRV_G722_log2_q16_table[65] = {
    0,     1466,  2909,  4331,  5732,  7112,  8473,  9814,  11136, 12440, 13727, 14996, 16248,
    17484, 18704, 19909, 21098, 22272, 23433, 24579, 25711, 26830, 27936, 29029, 30109, 31178,
    32234, 33279, 34312, 35334, 36346, 37346, 38336, 39316, 40286, 41246, 42196, 43137, 44068,
    44990, 45904, 46809, 47705, 48593, 49472, 50344, 51207, 52063, 52911, 53751, 54584, 55410,
    56229, 57040, 57845, 58643, 59434, 60219, 60997, 61769, 62534, 63294, 64047, 64794, 65536,
};

bool QZ_BRV_G722_corr_greater_mantissa(const QZ_BRV_G722_CORR& a, const QZ_BRV_G722_CORR& b, Word16 f) {
  return QZ_BRV_G722_ratio_greater(QZ_BRV_G722_corr_square(a), QZ_BRV_G722_norm32(a.e), QZ_BRV_G722_corr_square(b),
                                   QZ_BRV_G722_norm32(b.e), f);
}
