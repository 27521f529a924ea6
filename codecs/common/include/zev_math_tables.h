// Tables of the fixed-point math routines in zev_math_op.h: the interpolation tables of the
// 3GPP AMR narrowband (TS 26.073) and wideband (TS 26.173) fixed-point code, which both
// standards share value for value.
#ifndef ZEV_MATH_TABLES_H
#define ZEV_MATH_TABLES_H

#include <cstdint>

namespace zev_bop {

// log2(1 + k/32) in Q15, k = 0..32 (TS 26.073 log2.tab, TS 26.173 Log2_norm table).
inline constexpr int16_t kLog2Table[33] = {
    0,     1455,  2866,  4236,  5568,  6863,  8124,  9352,  10549, 11716, 12855,
    13967, 15054, 16117, 17156, 18172, 19167, 20142, 21097, 22033, 22951, 23852,
    24735, 25603, 26455, 27291, 28113, 28922, 29716, 30497, 31266, 32023, 32767};

// 2^(k/32) in Q14, k = 0..32 (TS 26.073 pow2.tab, TS 26.173 Pow2 table).
inline constexpr int16_t kPow2Table[33] = {
    16384, 16743, 17109, 17484, 17867, 18258, 18658, 19066, 19484, 19911, 20347,
    20792, 21247, 21713, 22188, 22674, 23170, 23678, 24196, 24726, 25268, 25821,
    26386, 26964, 27554, 28158, 28774, 29405, 30048, 30706, 31379, 32066, 32767};

// sqrt(k/64) in Q15, k = 16..64 (TS 26.073 sqrt_l.tab).
inline constexpr int16_t kSqrtTable[49] = {
    16384, 16888, 17378, 17854, 18318, 18770, 19212, 19644, 20066, 20480, 20886, 21283, 21674,
    22058, 22435, 22806, 23170, 23530, 23884, 24232, 24576, 24915, 25249, 25580, 25905, 26227,
    26545, 26859, 27170, 27477, 27780, 28081, 28378, 28672, 28963, 29251, 29537, 29819, 30099,
    30377, 30652, 30924, 31194, 31462, 31727, 31991, 32252, 32511, 32767};

// 1/sqrt(k/64) / 2 in Q15, k = 16..64 (TS 26.073 inv_sqrt.tab, TS 26.173 Isqrt_n table).
inline constexpr int16_t kInvSqrtTable[49] = {
    32767, 31790, 30894, 30070, 29309, 28602, 27945, 27330, 26755, 26214, 25705, 25225, 24770,
    24339, 23930, 23541, 23170, 22817, 22479, 22155, 21845, 21548, 21263, 20988, 20724, 20470,
    20225, 19988, 19760, 19539, 19326, 19119, 18919, 18725, 18536, 18354, 18176, 18004, 17837,
    17674, 17515, 17361, 17211, 17064, 16921, 16782, 16646, 16514, 16384};

// The inverse square root table as Isqrt_n reads it: every value already shifted into the
// upper half, and the first differences table[i] - table[i + 1] (48 of them, then 0), so
// that one multiply-subtract interpolates.
struct InvSqrtSteps {
  int32_t shifted[49];
  int16_t diff[49];
};
constexpr InvSqrtSteps MakeInvSqrtSteps() {
  InvSqrtSteps t{};
  for (int i = 0; i < 49; ++i) {
    t.shifted[i] = static_cast<int32_t>(kInvSqrtTable[i]) * 65536;
    t.diff[i] = static_cast<int16_t>(i < 48 ? kInvSqrtTable[i] - kInvSqrtTable[i + 1] : 0);
  }
  return t;
}
inline constexpr InvSqrtSteps kInvSqrtSteps = MakeInvSqrtSteps();

}  // namespace zev_bop

#endif  // ZEV_MATH_TABLES_H
