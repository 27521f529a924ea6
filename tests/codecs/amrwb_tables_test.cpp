// The AMR wideband tables: lengths and the values the standard quotes, the symmetries of
// the filters, and the tables the reference encoder exports compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "amrwb_tables.h"
#include "zev_math_tables.h"

namespace voenc {
extern "C" {
extern const int16_t vo_window[384];  // the LP analysis window
extern const int16_t vogrid[101];     // the root search grid
extern int16_t voAWB_fir_6k_7k[31];   // the 6-7 kHz band-pass
}
}  // namespace voenc

// The quantiser codebooks, gain tables and excitation filter that opencore-amrwb's decoder
// exports (the interpolation filter stored phase by phase there).
namespace opencore_wb {
extern "C" {
extern const int16_t mean_isf[16], dico1_isf[256 * 9], dico2_isf[256 * 7], dico21_isf[64 * 3],
    dico22_isf[128 * 3], dico23_isf[128 * 3], dico24_isf[32 * 3], dico25_isf[32 * 4],
    dico21_isf_36b[128 * 5], dico22_isf_36b[128 * 4], dico23_isf_36b[64 * 7];
extern const int16_t mean_isf_noise[16], dico1_isf_noise[64 * 2], dico2_isf_noise[64 * 3],
    dico3_isf_noise[64 * 3], dico4_isf_noise[32 * 4], dico5_isf_noise[32 * 4];
extern const int16_t t_qua_gain6b[64 * 2], t_qua_gain7b[128 * 2];
extern const int16_t inter4_2[4][32];
}
}  // namespace opencore_wb

namespace {

struct Row {
  std::string name;
  const int16_t* table;
  size_t size;
  int16_t first, last;
};

TEST(AmrTables, WidebandSizesAndQuotedValues) {
  const Row rows[] = {
      {"fir_down", QZ_BRV_AMRWB_fir_down, 120, -1, 0},
      {"fir_up", QZ_BRV_AMRWB_fir_up, 120, -1, 0},
      {"fir_6k_7k", QZ_BRV_AMRWB_fir_6k_7k, 31, -32, -32},
      {"fir_7k", QZ_BRV_AMRWB_fir_7k, 31, -21, -21},
      {"window", QZ_BRV_AMRWB_window, 384, 2621, 302},
      {"lag_h", QZ_BRV_AMRWB_lag_h, 16, 32750, 29321},
      {"lag_l", QZ_BRV_AMRWB_lag_l, 16, 16896, 14784},
      {"grid", QZ_BRV_AMRWB_grid, 101, 32767, -32760},
      {"cos_table", QZ_BRV_AMRWB_cos_table, 129, 32767, -32768},
      {"acos_slope", QZ_BRV_AMRWB_acos_slope, 128, -26214, -26214},
      {"interpol_frac", QZ_BRV_AMRWB_interpol_frac, 4, 14746, 32767},
      {"isp_init", QZ_BRV_AMRWB_isp_init, 16, 32138, 1475},
      {"isf_init", QZ_BRV_AMRWB_isf_init, 16, 1024, 3840},
      {"fac 0.6", QZ_BRV_AMRWB_fac_0_6, 17, 32767, 10},
      {"fac 0.92", QZ_BRV_AMRWB_fac_0_92, 17, 32767, 8632},
      {"fac 0.9", QZ_BRV_AMRWB_fac_0_9, 21, 32767, 3983},
      {"ph_imp_low", QZ_BRV_AMRWB_ph_imp_low, 64, 20182, 3431},
      {"ph_imp_mid", QZ_BRV_AMRWB_ph_imp_mid, 64, 24098, 2540},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.table[0], r.first) << r.name;
    EXPECT_EQ(r.table[r.size - 1], r.last) << r.name;
  }
  // Inner values the standard quotes.
  const std::vector<int16_t> window_head = {2621, 2622, 2626, 2632, 2640};
  for (size_t i = 0; i < window_head.size(); ++i) EXPECT_EQ(QZ_BRV_AMRWB_window[i], window_head[i]);
  EXPECT_EQ(QZ_BRV_AMRWB_window[255], 32767);
  EXPECT_EQ(QZ_BRV_AMRWB_window[256], 32767);
  EXPECT_EQ(QZ_BRV_AMRWB_window[257], 32765);
  EXPECT_EQ(QZ_BRV_AMRWB_window[382], 705);
  EXPECT_EQ(QZ_BRV_AMRWB_grid[4], 32509);
  EXPECT_EQ(QZ_BRV_AMRWB_cos_table[2], 32729);
  EXPECT_EQ(QZ_BRV_AMRWB_acos_slope[2], -5243);
  EXPECT_EQ(QZ_BRV_AMRWB_acos_slope[125], -5243);
  EXPECT_EQ(QZ_BRV_AMRWB_ph_imp_low[3], -3437);
  EXPECT_EQ(QZ_BRV_AMRWB_ph_imp_mid[62], 544);

  // The resampling filters: symmetric about 59, zero at every fifth tap but the centre.
  for (const int16_t* h : {QZ_BRV_AMRWB_fir_down, QZ_BRV_AMRWB_fir_up}) {
    for (int i = 0; i < 59; ++i) ASSERT_EQ(h[i], h[118 - i]) << i;
    for (int t = 0; t < 24; ++t) {
      if (t != 11) {
        ASSERT_EQ(h[5 * t + 4], 0) << t;
      }
    }
  }
  EXPECT_EQ(QZ_BRV_AMRWB_fir_down[59], 13107);
  EXPECT_EQ(QZ_BRV_AMRWB_fir_up[59], 16384);
  const int16_t phase0[] = {-5,  24, -50,  54,   0,     -128, 294,   -408,
                            344, 0,  -647, 1505, -2379, 3034, 13107, 3034};
  for (int t = 0; t < 16; ++t) EXPECT_EQ(QZ_BRV_AMRWB_fir_down[3 + 4 * t], phase0[t]) << t;
  for (const int16_t* h : {QZ_BRV_AMRWB_fir_6k_7k, QZ_BRV_AMRWB_fir_7k}) {
    for (int i = 0; i < 15; ++i) ASSERT_EQ(h[i], h[30 - i]) << i;
  }
  EXPECT_EQ(QZ_BRV_AMRWB_fir_6k_7k[15], 22118);
  EXPECT_EQ(QZ_BRV_AMRWB_fir_7k[15], 28682);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(QZ_BRV_AMRWB_acos_slope[i], QZ_BRV_AMRWB_acos_slope[127 - i]);
}

TEST(AmrTables, WidebandTablesEqualTheReferenceEncoders) {
  for (int i = 0; i < 384; ++i) ASSERT_EQ(QZ_BRV_AMRWB_window[i], voenc::vo_window[i]) << i;
  for (int i = 0; i < 101; ++i) ASSERT_EQ(QZ_BRV_AMRWB_grid[i], voenc::vogrid[i]) << i;
  for (int i = 0; i < 31; ++i) ASSERT_EQ(QZ_BRV_AMRWB_fir_6k_7k[i], voenc::voAWB_fir_6k_7k[i]) << i;
}

}  // namespace

namespace {

TEST(AmrTables, WidebandQuantiserTablesEqualTheReferenceDecoders) {
  const struct {
    const char* name;
    const int16_t *ours, *ref;
    size_t size;
    int16_t first, last;  // values the standard quotes
  } rows[] = {
      {"mean_isf", QZ_BRV_AMRWB_mean_isf, opencore_wb::mean_isf, 16, 738, 4037},
      {"dico1_isf", QZ_BRV_AMRWB_dico1_isf, opencore_wb::dico1_isf, 256 * 9, 579, 364},
      {"dico2_isf", QZ_BRV_AMRWB_dico2_isf, opencore_wb::dico2_isf, 256 * 7, 1357, -332},
      {"dico21_isf", QZ_BRV_AMRWB_dico21_isf, opencore_wb::dico21_isf, 64 * 3, 329, -98},
      {"dico22_isf", QZ_BRV_AMRWB_dico22_isf, opencore_wb::dico22_isf, 128 * 3, -127, -260},
      {"dico23_isf", QZ_BRV_AMRWB_dico23_isf, opencore_wb::dico23_isf, 128 * 3, -10, -325},
      {"dico24_isf", QZ_BRV_AMRWB_dico24_isf, opencore_wb::dico24_isf, 32 * 3, -79, 55},
      {"dico25_isf", QZ_BRV_AMRWB_dico25_isf, opencore_wb::dico25_isf, 32 * 4, 169, -262},
      {"dico21_isf_36b", QZ_BRV_AMRWB_dico21_isf_36b, opencore_wb::dico21_isf_36b, 128 * 5, -52,
       263},
      {"dico22_isf_36b", QZ_BRV_AMRWB_dico22_isf_36b, opencore_wb::dico22_isf_36b, 128 * 4, -298,
       -38},
      {"dico23_isf_36b", QZ_BRV_AMRWB_dico23_isf_36b, opencore_wb::dico23_isf_36b, 64 * 7, 81,
       -109},
      {"mean_isf_noise", QZ_BRV_AMRWB_mean_isf_noise, opencore_wb::mean_isf_noise, 16, 478, 3803},
      {"dico1_isf_noise", QZ_BRV_AMRWB_dico1_isf_noise, opencore_wb::dico1_isf_noise, 64 * 2, -269,
       1123},
      {"dico2_isf_noise", QZ_BRV_AMRWB_dico2_isf_noise, opencore_wb::dico2_isf_noise, 64 * 3, -824,
       1063},
      {"dico3_isf_noise", QZ_BRV_AMRWB_dico3_isf_noise, opencore_wb::dico3_isf_noise, 64 * 3, -805,
       1876},
      {"dico4_isf_noise", QZ_BRV_AMRWB_dico4_isf_noise, opencore_wb::dico4_isf_noise, 32 * 4, -776,
       1513},
      {"dico5_isf_noise", QZ_BRV_AMRWB_dico5_isf_noise, opencore_wb::dico5_isf_noise, 32 * 4, -810,
       326},
      {"t_qua_gain6b", QZ_BRV_AMRWB_t_qua_gain6b, opencore_wb::t_qua_gain6b, 64 * 2, 1566, 14885},
      {"t_qua_gain7b", QZ_BRV_AMRWB_t_qua_gain7b, opencore_wb::t_qua_gain7b, 128 * 2, 204, 19833},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.ours[0], r.first) << r.name;
    EXPECT_EQ(r.ours[r.size - 1], r.last) << r.name;
    for (size_t i = 0; i < r.size; ++i) ASSERT_EQ(r.ours[i], r.ref[i]) << r.name << " " << i;
  }
  EXPECT_EQ(QZ_BRV_AMRWB_t_qua_gain6b[3], 3557);
  EXPECT_EQ(QZ_BRV_AMRWB_t_qua_gain7b[3], 1977);
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 32; ++i) {
      ASSERT_EQ(QZ_BRV_AMRWB_inter4_2[k + 4 * i], opencore_wb::inter4_2[k][i]) << k << " " << i;
    }
  }
}

TEST(AmrTables, WidebandPitchTablesAndTheirDerivedForms) {
  const int16_t inter4_1_head[] = {-12, -26, 32, 206};
  const int16_t inter4_2_head[] = {0, 1, 2, 1, -2, -7};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(QZ_BRV_AMRWB_inter4_1[i], inter4_1_head[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(QZ_BRV_AMRWB_inter4_2[i], inter4_2_head[i]);
  EXPECT_EQ(QZ_BRV_AMRWB_inter4_1[15], 14746);
  EXPECT_EQ(QZ_BRV_AMRWB_inter4_1[29], -26);
  EXPECT_EQ(QZ_BRV_AMRWB_inter4_1[30], -12);
  EXPECT_EQ(QZ_BRV_AMRWB_inter4_1[31], 0);
  // Each phase of the correlation filter, and the largest sum of its absolute taps.
  int largest = 0;
  for (int k = 0; k < 4; ++k) {
    int sum = 0;
    for (int i = 0; i < 8; ++i) sum += std::abs(QZ_BRV_AMRWB_inter4_1[k + 4 * i]);
    largest = std::max(largest, sum);
  }
  EXPECT_EQ(largest, 25066);

  EXPECT_EQ(QZ_BRV_AMRWB_corrweight[0], 10772);
  EXPECT_EQ(QZ_BRV_AMRWB_corrweight[198], 10728);
  for (int i = 95; i <= 101; ++i) EXPECT_EQ(QZ_BRV_AMRWB_corrweight[i], 16384) << i;
  EXPECT_EQ(QZ_BRV_AMRWB_corrweight[102], 16056);
  for (int i = 0; i < 199; ++i) {
    const int src = i < 103 ? i : 103 + 16 * ((i - 103) / 16) + 15 - (i - 103) % 16;
    ASSERT_EQ(QZ_BRV_AMRWB_corrweight_blk[i], QZ_BRV_AMRWB_corrweight[src]) << i;
  }

  // The inverse square root steps that the block correlation shares with Isqrt_n.
  const auto& steps = zev_bop::kInvSqrtSteps;
  EXPECT_EQ(steps.shifted[0], 32767 * 65536);
  EXPECT_EQ(steps.shifted[48], 16384 * 65536);
  EXPECT_EQ(steps.diff[0], 977);
  EXPECT_EQ(steps.diff[1], 896);
  EXPECT_EQ(steps.diff[47], 130);
  for (int i = 0; i < 48; ++i) {
    ASSERT_EQ(steps.shifted[i], zev_bop::kInvSqrtTable[i] * 65536) << i;
    ASSERT_EQ(steps.diff[i], zev_bop::kInvSqrtTable[i] - zev_bop::kInvSqrtTable[i + 1]) << i;
  }
}

TEST(AmrTables, WidebandBlockedStageOneCodebooks) {
  const struct {
    const int16_t *row_major, *blocked;
    int dim;
  } books[] = {{QZ_BRV_AMRWB_dico1_isf, QZ_BRV_AMRWB_dico1_isf_10, 9},
               {QZ_BRV_AMRWB_dico2_isf, QZ_BRV_AMRWB_dico2_isf_8, 7}};
  for (const auto& b : books) {
    for (int v = 0; v < 256; ++v) {
      for (int d = 0; d < b.dim; ++d) {
        ASSERT_EQ(b.blocked[(v / 32) * 32 * b.dim + d * 32 + v % 32], b.row_major[v * b.dim + d])
            << "dimension " << b.dim << ", codevector " << v << ", element " << d;
      }
    }
  }
}

}  // namespace
