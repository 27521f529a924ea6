// Every table imported from the AMR standards: its length and the first and last values that
// the standard quotes. Each codec adds its tables as rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "amr_sort_tab.h"
#include "amrnb_dec.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"
#include "zev_amrnb.h"
#include "zev_math_tables.h"

namespace {

struct TableRow {
  std::string name;
  std::vector<int64_t> values;  // the whole table
  size_t size;
  int64_t first, last;
};

template <typename T, size_t N>
std::vector<int64_t> Values(const T (&table)[N]) {
  return std::vector<int64_t>(table, table + N);
}
template <typename T>
std::vector<int64_t> Values(const T* table, size_t n) {
  return std::vector<int64_t>(table, table + n);
}

TEST(AmrTables, SizesAndQuotedValues) {
  using namespace zev_bop;
  const TableRow rows[] = {
      // Shared math (TS 26.073, TS 26.173).
      {"log2", Values(kLog2Table), 33, 0, 32767},
      {"pow2", Values(kPow2Table), 33, 16384, 32767},
      {"sqrt_l", Values(kSqrtTable), 49, 16384, 32767},
      {"inv_sqrt", Values(kInvSqrtTable), 49, 32767, 16384},
      {"Isqrt_n shifted", Values(kInvSqrtSteps.shifted), 49, 32767 * 65536, 16384 * 65536},
      {"Isqrt_n differences", Values(kInvSqrtSteps.diff), 49, 977, 0},
      {"Isqrt_n last difference", Values(kInvSqrtSteps.diff, 48), 48, 977, 130},
      // Narrowband bit formats.
      {"amr_prmno", Values(QZ_BRV_AMREFR_amr_prmno), 10, 17, 0},
      {"amr_order_bits", Values(QZ_BRV_AMREFR_amr_order_bits), 10, 95, 0},
      {"amr_block_size", Values(QZ_BRV_AMREFR_amr_block_size), 9, 15, 8},
      {"amr_prmnofsf", Values(QZ_BRV_AMREFR_amr_prmnofsf), 8, 7, 18},
      {"amr_bitno MR475", Values(QZ_BRV_AMREFR_amr_bitno[0], 17), 17, 8, 2},
      {"amr_bitno MR122", Values(QZ_BRV_AMREFR_amr_bitno[7], 57), 57, 7, 5},
      {"amr_bitno MRDTX", Values(QZ_BRV_AMREFR_amr_bitno[8], 5), 5, 3, 6},
      {"sort_475", Values(amrnb::kSort475), 95, 0, 86},
      {"sort_122", Values(amrnb::kSort122), 244, 0, 199},
      // Narrowband decoder (TS 26.073).
      {"mean_lsf_5", Values(QZ_BRV_AMREFR_amr_mean_lsf_5), 10, 1384, 13701},
      {"dico1_lsf_5", Values(QZ_BRV_AMREFR_amr_dico1_lsf_5), 512, -451, 2016},
      {"dico2_lsf_5", Values(QZ_BRV_AMREFR_amr_dico2_lsf_5), 1024, -1631, 2788},
      {"dico3_lsf_5", Values(QZ_BRV_AMREFR_amr_dico3_lsf_5), 1024, -1812, 2020},
      {"dico4_lsf_5", Values(QZ_BRV_AMREFR_amr_dico4_lsf_5), 1024, -1857, 1465},
      {"dico5_lsf_5", Values(QZ_BRV_AMREFR_amr_dico5_lsf_5), 256, -1002, 753},
      {"past_rq_init", Values(QZ_BRV_AMREFR_amr_past_rq_init), 80, -258, 515},
      {"mean_lsf_3", Values(QZ_BRV_AMREFR_amr_mean_lsf_3), 10, 1546, 13714},
      {"pred_fac", Values(QZ_BRV_AMREFR_amr_pred_fac), 10, 9556, 6484},
      {"dico1_lsf_3", Values(QZ_BRV_AMREFR_amr_dico1_lsf_3), 768, 6, 446},
      {"dico2_lsf_3", Values(QZ_BRV_AMREFR_amr_dico2_lsf_3), 1536, 50, 1700},
      {"dico3_lsf_3", Values(QZ_BRV_AMREFR_amr_dico3_lsf_3), 2048, 67, -338},
      {"mr515_3_lsf", Values(QZ_BRV_AMREFR_amr_mr515_3_lsf), 512, 419, -886},
      {"mr795_1_lsf", Values(QZ_BRV_AMREFR_amr_mr795_1_lsf), 1536, -890, 2603},
      {"lsp_init_data", Values(QZ_BRV_AMREFR_amr_lsp_init_data), 10, 30000, -26000},
      {"table_gain_highrates", Values(QZ_BRV_AMREFR_amr_table_gain_highrates), 512, 577, 18494},
      {"table_gain_lowrates", Values(QZ_BRV_AMREFR_amr_table_gain_lowrates), 256, 10813, -14774},
      {"table_gain_MR475", Values(QZ_BRV_AMREFR_amr_table_gain_MR475), 1024, 812, 23124},
      {"qua_gain_pitch", Values(QZ_BRV_AMREFR_amr_qua_gain_pitch), 16, 0, 19661},
      {"qua_gain_code", Values(QZ_BRV_AMREFR_amr_qua_gain_code), 96, 159, 23097},
      {"gray", Values(QZ_BRV_AMREFR_amr_gray), 8, 0, 7},
      {"dgray", Values(QZ_BRV_AMREFR_amr_dgray), 8, 0, 7},
      {"startPos", Values(QZ_BRV_AMREFR_amr_startPos), 16, 0, 4},
      {"inter_6", Values(QZ_BRV_AMREFR_amr_inter_6), 61, 29443, 0},
      {"table", Values(QZ_BRV_AMREFR_amr_table), 65, 32767, -32768},
      {"slope", Values(QZ_BRV_AMREFR_amr_slope), 64, -26887, -26887},
      {"ph_imp_low_MR795", Values(QZ_BRV_AMREFR_amr_ph_imp_low_MR795), 40, 26777, 5734},
      {"ph_imp_mid_MR795", Values(QZ_BRV_AMREFR_amr_ph_imp_mid_MR795), 40, 30274, 655},
      {"ph_imp_low", Values(QZ_BRV_AMREFR_amr_ph_imp_low), 40, 14690, 10145},
      {"ph_imp_mid", Values(QZ_BRV_AMREFR_amr_ph_imp_mid), 40, 30274, 655},
      {"gamma3_MR122", Values(QZ_BRV_AMREFR_amr_gamma3_MR122), 10, 22938, 925},
      {"gamma3", Values(QZ_BRV_AMREFR_amr_gamma3), 10, 18022, 83},
      {"gamma4_MR122", Values(QZ_BRV_AMREFR_amr_gamma4_MR122), 10, 24576, 1846},
      {"gamma4", Values(QZ_BRV_AMREFR_amr_gamma4), 10, 22938, 925},
      {"window_200_40", Values(QZ_BRV_AMREFR_amr_window_200_40), 240, 2621, 971},
      // Narrowband encoder (TS 26.073).
      {"window_160_80", Values(QZ_BRV_AMREFR_amr_window_160_80), 240, 2621, 2621},
      {"window_232_8", Values(QZ_BRV_AMREFR_amr_window_232_8), 240, 2621, 4962},
      {"lag_h", Values(QZ_BRV_AMREFR_amr_lag_h), 10, 32728, 29321},
      {"lag_l", Values(QZ_BRV_AMREFR_amr_lag_l), 10, 11904, 14784},
      {"grid", Values(QZ_BRV_AMREFR_amr_grid), 61, 32760, -32760},
      {"inter_6 of the pitch search", Values(QZ_BRV_AMREFR_amr_inter_36), 25, 29519, 0},
      {"gamma1", Values(QZ_BRV_AMREFR_amr_gamma1), 10, 30802, 17650},
      {"gamma1_12k2", Values(QZ_BRV_AMREFR_amr_gamma1_12k2), 10, 29491, 11425},
      {"gamma2", Values(QZ_BRV_AMREFR_amr_gamma2), 10, 19661, 198},
      {"corrweight", Values(QZ_BRV_AMREFR_amr_corrweight), 251, 20473, 20336},
      {"dhf MR475", Values(QZ_BRV_AMREFR_amr_dhf[0], 17), 17, 0x00F8, 0x0003},
      {"dhf MR122", Values(QZ_BRV_AMREFR_amr_dhf[7], 57), 57, 0x0004, 0x0000},
  };
  for (const TableRow& r : rows) {
    ASSERT_EQ(r.values.size(), r.size) << r.name;
    EXPECT_EQ(r.values.front(), r.first) << r.name;
    EXPECT_EQ(r.values.back(), r.last) << r.name;
  }
}

// Values the standard lists beyond the ends.
TEST(AmrTables, QuotedInnerValues) {
  using namespace zev_bop;
  EXPECT_EQ(kLog2Table[1], 1455);
  EXPECT_EQ(kLog2Table[2], 2866);
  EXPECT_EQ(kLog2Table[31], 32023);
  EXPECT_EQ(kPow2Table[1], 16743);
  EXPECT_EQ(kPow2Table[2], 17109);
  EXPECT_EQ(kPow2Table[31], 32066);
  EXPECT_EQ(kSqrtTable[1], 16888);
  EXPECT_EQ(kSqrtTable[47], 32511);
  EXPECT_EQ(kInvSqrtTable[1], 31790);
  EXPECT_EQ(kInvSqrtTable[47], 16514);
  EXPECT_EQ(kInvSqrtSteps.diff[1], 896);
  EXPECT_EQ(kInvSqrtSteps.diff[46], 132);
  // Inner values the decoder's routines quote.
  EXPECT_EQ(QZ_BRV_AMREFR_amr_inter_6[1], 28346);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_inter_6[2], 25207);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_inter_6[59], 38);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_table_gain_highrates[1], 662);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_table_gain_highrates[3], -16214);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_table_gain_lowrates[3], 17333);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_table_gain_MR475[3], 140);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_qua_gain_code[1], -3776);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_qua_gain_code[2], -22731);
  const int16_t dhf475[4] = {0x00F8, 0x009D, 0x001C, 0x0066};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(QZ_BRV_AMREFR_amr_dhf[0][i], dhf475[i]);
  const int16_t mr475_head[] = {8, 8, 7, 8, 7, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(QZ_BRV_AMREFR_amr_bitno[0][i], mr475_head[i]);
  const int16_t prmno[] = {17, 19, 19, 19, 19, 23, 39, 57, 5};
  const int16_t bits[] = {95, 103, 118, 134, 148, 159, 204, 244, 35};
  const int8_t octets[] = {15, 16, 18, 20, 22, 23, 29, 34, 8};
  for (int row = 0; row < QZ_BRV_AMR_ROWS; ++row) {
    EXPECT_EQ(QZ_BRV_AMREFR_amr_prmno[row], prmno[row]) << row;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_order_bits[row], bits[row]) << row;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_block_size[row], octets[row]) << row;
    int sum = 0;
    for (int p = 0; p < prmno[row]; ++p) sum += QZ_BRV_AMREFR_amr_bitno[row][p];
    EXPECT_EQ(sum, bits[row]) << row;
    // The IF1 block: three header octets, the payload (and for SID its four extra bits).
    EXPECT_EQ(octets[row], 3 + (bits[row] + (row == 8 ? 4 : 0) + 7) / 8) << row;
  }
}

}  // namespace
