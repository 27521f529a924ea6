// The AMR wideband tables: lengths and the values the standard quotes, the symmetries of
// the filters, and the tables the reference encoder exports compared whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "amrwb_tables.h"

namespace voenc {
extern "C" {
extern const int16_t vo_window[384];  // the LP analysis window
extern const int16_t vogrid[101];     // the root search grid
extern int16_t voAWB_fir_6k_7k[31];   // the 6-7 kHz band-pass
}
}  // namespace voenc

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
