// Routines and tables of the G.729 codec: the basic operators against an exact 64-bit model,
// the math routines at their edges and against libm, the parameter words, the LSP search's
// two evaluators and its fallback, and every table against the standard's
// (g729_tables.json) and the values quoted for the derived ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "g729_decoder.h"
#include "g729_oracle.h"
#include "lcg.h"
#include "zev_math_tables.h"

using namespace codec_test;

namespace {

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }
int64_t Sat16(int64_t v) { return Clamp(v, -32768, 32767); }
int64_t Sat32(int64_t v) { return Clamp(v, INT32_MIN, INT32_MAX); }

// a x 2^n (n may be negative: an arithmetic shift right), saturated to `bits`.
int64_t ShiftModel(int64_t a, int n, int bits) {
  const int64_t lo = -(int64_t{1} << (bits - 1)), hi = (int64_t{1} << (bits - 1)) - 1;
  if (n >= 0) {
    if (a == 0) return 0;
    if (n >= bits) return a > 0 ? hi : lo;
    return Clamp(a * (int64_t{1} << n), lo, hi);
  }
  n = -n;
  if (n >= bits - 1) return a < 0 ? -1 : 0;
  return a >> n;  // floor
}

int NormModel(int64_t a, int bits) {
  if (a == 0) return 0;
  if (a == -1) return bits - 1;
  int n = 0;
  const int64_t lim = int64_t{1} << (bits - 2);
  while ((a >= 0 ? a : ~a) < lim) {
    a *= 2;
    ++n;
  }
  return n;
}

struct OperatorCase {
  const char* name;
  std::function<int64_t(int64_t, int64_t)> ours;
  std::function<int64_t(int64_t, int64_t)> model;
  bool long_a, long_b;  // 32-bit operands (else 16-bit)
  int shift_b;          // b is a shift count in -shift_b..shift_b (0: a value)
};

const OperatorCase kOperators[] = {
    {"add", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_add(Word16(a), Word16(b)); },
     [](int64_t a, int64_t b) { return Sat16(a + b); }, false, false, 0},
    {"shl", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_shl(Word16(a), Word16(b)); },
     [](int64_t a, int64_t b) { return ShiftModel(a, int(b), 16); }, false, false, 20},
    {"shr", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_shr(Word16(a), Word16(b)); },
     [](int64_t a, int64_t b) { return ShiftModel(a, int(-b), 16); }, false, false, 20},
    {"L_add", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_L_add(Word32(a), Word32(b)); },
     [](int64_t a, int64_t b) { return Sat32(a + b); }, true, true, 0},
    {"L_sub", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_L_sub(Word32(a), Word32(b)); },
     [](int64_t a, int64_t b) { return Sat32(a - b); }, true, true, 0},
    {"L_shl", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_L_shl(Word32(a), Word16(b)); },
     [](int64_t a, int64_t b) { return ShiftModel(a, int(b), 32); }, true, false, 36},
    {"L_shr", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_L_shr(Word32(a), Word16(b)); },
     [](int64_t a, int64_t b) { return ShiftModel(a, int(-b), 32); }, true, false, 36},
    {"L_deposit_l", [](int64_t a, int64_t) { return QZ_BRV_G729AB_L_deposit_l(Word16(a)); },
     [](int64_t a, int64_t) { return a; }, false, false, 0},
    {"extract_l", [](int64_t a, int64_t) { return QZ_BRV_G729AB_extract_l(Word32(a)); },
     [](int64_t a, int64_t) { return int64_t(int16_t(uint16_t(a & 0xffff))); }, true, false, 0},
    {"norm_s", [](int64_t a, int64_t) { return QZ_BRV_G729AB_norm_s(Word16(a)); },
     [](int64_t a, int64_t) { return int64_t(NormModel(a, 16)); }, false, false, 0},
    {"norm_l", [](int64_t a, int64_t) { return QZ_BRV_G729AB_norm_l(Word32(a)); },
     [](int64_t a, int64_t) { return int64_t(NormModel(a, 32)); }, true, false, 0},
    {"div_s", [](int64_t a, int64_t b) { return QZ_BRV_G729AB_div_s(Word16(a), Word16(b)); },
     [](int64_t a, int64_t b) -> int64_t {
       if (a <= 0 || b <= 0 || a > b) return 0;
       return a == b ? 32767 : (a << 15) / b;
     },
     false, false, 0},
    {"sature", [](int64_t a, int64_t) { return QZ_BRV_G729AB_sature(Word32(a)); },
     [](int64_t a, int64_t) { return Sat16(a); }, true, false, 0},
};

class G729Operators : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(G729Operators, MatchTheExactModelOnEdgeAndRandomOperands) {
  const OperatorCase& c = GetParam();
  const std::vector<int64_t> edge16 = {-32768, -32767, -16385, -16384, -2,    -1,   0,
                                       1,      2,      16383,  16384,  32766, 32767};
  const std::vector<int64_t> edge32 = {
      INT32_MIN, INT32_MIN + 1, -65536,     -32769,     -32768,        -2,       -1, 0, 1, 2,
      32767,     65536,         0x3fffffff, 0x40000000, INT32_MAX - 1, INT32_MAX};
  std::vector<int64_t> as = c.long_a ? edge32 : edge16;
  std::vector<int64_t> bs;
  if (c.shift_b) {
    for (int n = -c.shift_b; n <= c.shift_b; ++n) bs.push_back(n);
  } else {
    bs = c.long_b ? edge32 : edge16;
  }
  Lcg rng{12345};
  for (int i = 0; i < 400; ++i) {
    uint32_t r = rng.Next() << 8 ^ rng.Next();
    as.push_back(c.long_a ? int64_t(int32_t(r)) : int64_t(int16_t(r)));
    if (!c.shift_b) {
      uint32_t q = rng.Next() << 8 ^ rng.Next();
      bs.push_back(c.long_b ? int64_t(int32_t(q)) : int64_t(int16_t(q)));
    }
  }
  for (int64_t a : as)
    for (int64_t b : bs)
      ASSERT_EQ(c.ours(a, b), c.model(a, b)) << c.name << "(" << a << ", " << b << ")";
}

INSTANTIATE_TEST_SUITE_P(Exported, G729Operators, ::testing::ValuesIn(kOperators),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(G729Math, EdgesOfLog2Pow2AndInvSqrt) {
  Word16 e = 7, f = 7;
  QZ_BRV_G729AB_Log2(0, &e, &f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 0);
  e = f = 7;
  QZ_BRV_G729AB_Log2(-5, &e, &f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 0);
  QZ_BRV_G729AB_Log2(1, &e, &f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 0);
  QZ_BRV_G729AB_Log2(INT32_MAX, &e, &f);
  EXPECT_EQ(e, 30);
  EXPECT_GE(f, 32760);
  EXPECT_EQ(QZ_BRV_G729AB_Inv_sqrt(0), 0x3fffffff);
  EXPECT_EQ(QZ_BRV_G729AB_Inv_sqrt(-1), 0x3fffffff);
  EXPECT_EQ(QZ_BRV_G729AB_Inv_sqrt(1), 32767 << 15);  // 1.0 in Q30, from tabsqr[0]
  EXPECT_EQ(QZ_BRV_G729AB_Pow2(30, 0), 1 << 30);
  EXPECT_EQ(QZ_BRV_G729AB_Pow2(0, 0), 1);
  EXPECT_EQ(QZ_BRV_G729AB_Pow2(14, 0), 16384);
  EXPECT_NEAR(QZ_BRV_G729AB_Pow2(14, 32767), 32767, 2);
}

// The routines read the shared math tables; those hold the exported tables' values, which
// G729Tables checks against the standard's.
TEST(G729Math, RoutinesReadTheExportedTablesValues) {
  for (int i = 0; i < 33; ++i) {
    EXPECT_EQ(zev_bop::kPow2Table[i], QZ_BRV_G729AB_tabpow[i]) << i;
    EXPECT_EQ(zev_bop::kLog2Table[i], QZ_BRV_G729AB_tablog[i]) << i;
  }
  for (int i = 0; i < 49; ++i) EXPECT_EQ(zev_bop::kInvSqrtTable[i], QZ_BRV_G729AB_tabsqr[i]) << i;
}

// Away from the edges the table interpolation follows libm to a few parts in 10^4.
TEST(G729Math, Log2Pow2AndInvSqrtFollowLibm) {
  Lcg rng{7};
  for (int i = 0; i < 2000; ++i) {
    const Word32 x = static_cast<Word32>((rng.Next() << 7 | rng.Next() >> 17) & 0x7fffffff) | 1;
    Word16 e, f;
    QZ_BRV_G729AB_Log2(x, &e, &f);
    EXPECT_NEAR(e + f / 32768.0, std::log2(double(x)), 2e-4) << x;
    const double inv = QZ_BRV_G729AB_Inv_sqrt(x) / double(1 << 30);
    EXPECT_NEAR(inv * std::sqrt(double(x)), 1.0, 1e-3) << x;
    const Word16 frac = static_cast<Word16>(rng.Next() & 0x7fff);
    EXPECT_NEAR(QZ_BRV_G729AB_Pow2(20, frac) / std::pow(2.0, 20 + frac / 32768.0), 1.0, 2e-4);
  }
}

TEST(G729ParameterWords, SpeechAndSidRoundTripInTheirLayout) {
  Lcg rng{99};
  for (int n = 0; n < 200; ++n) {
    Word16 prm[G729_PRM_SIZE], back[G729_PRM_SIZE], words[G729_SPEECH_WORDS];
    for (int i = 0; i < G729_PRM_SIZE; ++i)
      prm[i] = static_cast<Word16>(rng.Next() & ((1u << G729_SPEECH_BITS[i]) - 1));
    G729_pack_params(prm, G729_SPEECH_BITS, G729_PRM_SIZE, words);
    G729_unpack_params(words, G729_SPEECH_BITS, G729_PRM_SIZE, back);
    for (int i = 0; i < G729_PRM_SIZE; ++i) ASSERT_EQ(back[i], prm[i]);
    // Word 0: parameter 1, then bits 9..2 of parameter 2; word 4 ends with parameter 11.
    EXPECT_EQ(uint16_t(words[0]), uint16_t(prm[0] << 8 | prm[1] >> 2));
    EXPECT_EQ(uint16_t(words[4]), uint16_t((prm[8] & 31) << 11 | prm[9] << 7 | prm[10]));

    Word16 sid[G729_SID_PRM], sback[G729_SID_PRM], sword[2] = {0, 0x5a5a};
    for (int i = 0; i < G729_SID_PRM; ++i)
      sid[i] = static_cast<Word16>(rng.Next() & ((1u << G729_SID_BITS[i]) - 1));
    G729_pack_params(sid, G729_SID_BITS, G729_SID_PRM, sword);
    G729_unpack_params(sword, G729_SID_BITS, G729_SID_PRM, sback);
    for (int i = 0; i < G729_SID_PRM; ++i) ASSERT_EQ(sback[i], sid[i]);
    EXPECT_EQ(sword[0] & 1, 0) << "the SID word's lowest bit";
    EXPECT_EQ(uint16_t(sword[0]),
              uint16_t(sid[0] << 15 | sid[1] << 10 | sid[2] << 6 | sid[3] << 1));
    EXPECT_EQ(sword[1], 0x5a5a) << "one word only";
  }
}

TEST(G729Parity, OddParityOfBits2To7) {
  for (int index = 0; index < 256; ++index) {
    int ones = 0;
    for (int b = 2; b <= 7; ++b) ones += index >> b & 1;
    EXPECT_EQ(QZ_BRV_G729AB_Parity_Pitch(Word16(index)), (1 + ones) % 2) << index;
  }
}

// An LP filter whose sum and difference polynomials leave 16 bits in Q11: the LSP search
// takes the Q10 evaluator and still finds the LSPs the filter was made from.
TEST(G729AzLsp, TakesTheQ10EvaluatorWhenQ11Overflows) {
  const Word16 lsp[10] = {29504, 25518, 21823, 17493, 12792, 6674, -574, -6428, -11036, -17478};
  Word16 a[11];
  QZ_BRV_G729AB_Lsp_Az(lsp, a);
  int f1 = 2048, f2 = 2048;
  bool q11_overflows = false;
  for (int i = 0; i < 5; ++i) {
    f1 = ((a[i + 1] + a[10 - i]) >> 1) - f1;
    f2 = ((a[i + 1] - a[10 - i]) >> 1) + f2;
    q11_overflows |= f1 > 32767 || f1 < -32768 || f2 > 32767 || f2 < -32768;
    f1 = int16_t(f1);
    f2 = int16_t(f2);
  }
  ASSERT_TRUE(q11_overflows) << "the fixture must overflow the Q11 coefficients";
  const Word16 old[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Word16 out[10];
  QZ_BRV_G729AB_Az_lsp(a, out, old);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], lsp[i], 40) << i;
}

// A filter with a zero outside the unit circle has fewer than 10 interlaced roots: the search
// keeps the previous LSPs.
TEST(G729AzLsp, KeepsThePreviousLspsWithoutTenRoots) {
  const Word16 a[11] = {4096, -10240, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 1 - 2.5 z^-1
  const Word16 old[10] = {30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};
  Word16 out[10];
  QZ_BRV_G729AB_Az_lsp(a, out, old);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], old[i]);
}

// Each standard table equals its values in g729_tables.json.
struct TableCase {
  const char* json;
  const Word16* ours;
  size_t size;
};

const TableCase kTables[] = {
    {"hamwindow", QZ_BRV_G729AB_hamwindow, 240},
    {"table", QZ_BRV_G729AB_table, 65},
    {"slope", QZ_BRV_G729AB_slope, 64},
    {"table2", QZ_BRV_G729AB_table2, 64},
    {"slope_cos", QZ_BRV_G729AB_slope_cos, 64},
    {"slope_acos", QZ_BRV_G729AB_slope_acos, 64},
    {"grid", QZ_BRV_G729AB_grid, 51},
    {"lspcb1", &QZ_BRV_G729AB_lspcb1[0][0], 1280},
    {"lspcb2", &QZ_BRV_G729AB_lspcb2[0][0], 320},
    {"fg", &QZ_BRV_G729AB_fg[0][0][0], 80},
    {"fg_sum", &QZ_BRV_G729AB_fg_sum[0][0], 20},
    {"fg_sum_inv", &QZ_BRV_G729AB_fg_sum_inv[0][0], 20},
    {"pred", QZ_BRV_G729AB_pred, 4},
    {"gbk1", &QZ_BRV_G729AB_gbk1[0][0], 16},
    {"gbk2", &QZ_BRV_G729AB_gbk2[0][0], 32},
    {"map1", QZ_BRV_G729AB_G2_map1, 8},
    {"map2", QZ_BRV_G729AB_G2_map2, 16},
    {"imap1", QZ_BRV_G729AB_imap1, 8},
    {"imap2", QZ_BRV_G729AB_imap2, 16},
    {"thr1", QZ_BRV_G729AB_thr1, 4},
    {"thr2", QZ_BRV_G729AB_thr2, 8},
    {"tabpow", QZ_BRV_G729AB_tabpow, 33},
    {"tablog", QZ_BRV_G729AB_tablog, 33},
    {"tabsqr", QZ_BRV_G729AB_tabsqr, 49},
    {"tab_zone", QZ_BRV_G729AB_tab_zone, 153},
    {"factor_fx", QZ_BRV_G729AB_factor_fx, 33},
    {"tab_Sidgain", QZ_BRV_G729AB_tab_Sidgain, 32},
    {"PtrTab_1", QZ_BRV_G729AB_PtrTab_1, 32},
    {"PtrTab_2", &QZ_BRV_G729AB_PtrTab_2[0][0], 32},
    {"noise_fg_sum", &QZ_BRV_G729AB_noise_fg_sum[0][0], 20},
    {"noise_fg_sum_inv", &QZ_BRV_G729AB_noise_fg_sum_inv[0][0], 20},
};

class G729Tables : public ::testing::TestWithParam<TableCase> {};

TEST_P(G729Tables, EqualTheStandardsValues) {
  const std::vector<long> ref = G729JsonTable(GetParam().json);
  ASSERT_EQ(ref.size(), GetParam().size);
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(GetParam().ours[i], ref[i]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Standard, G729Tables, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.json); });

// The tables held in another form than the standard's, rebuilt from the standard's tables
// and checked against the values quoted for them.
TEST(G729DerivedTables, RebuildFromTheStandardsTables) {
  // The lag window: the standard's lag_h and lag_l for lags 1..10; lags 11 and 12 by the same
  // window (a 60 Hz Gaussian over 1.0001, rounded to single precision as the others are).
  const auto lag_h = G729JsonTable("lag_h"), lag_l = G729JsonTable("lag_l");
  for (int i = 0; i < 12; ++i) {
    long hi, lo;
    if (i < 10) {
      hi = lag_h[i];
      lo = lag_l[i];
    } else {
      const double w = std::exp(-0.5 * std::pow(2 * M_PI * 60 * (i + 1) / 8000.0, 2)) / 1.0001;
      const long x = long(float(w * 2147483648.0));
      hi = x >> 16;
      lo = (x - (hi << 16)) >> 1;
    }
    EXPECT_EQ(QZ_BRV_G729AB_lag[i], Word32(hi << 16 | lo)) << "lag " << i + 1;
  }
  // The SID predictors: mode 0 is the first speech predictor, mode 1 0.6 and 0.4 of the two.
  const auto fg = G729JsonTable("fg");
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ((&QZ_BRV_G729AB_noise_fg[0][0][0])[i], fg[i]);
    const int64_t acc = 2 * (fg[i] * 19660 + fg[40 + i] * 13107);
    EXPECT_EQ((&QZ_BRV_G729AB_noise_fg[1][0][0])[i], acc >> 16) << i;
  }
  const auto nfs = G729JsonTable("noise_fg_sum");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ((&QZ_BRV_G729AB_noise_fg_sum_pow2[0][0])[i], nfs[i] * nfs[i] >> 13);
  // The VAD's low-band correlations doubled, and its shifts plus one.
  const auto lbf = G729JsonTable("lbf_corr"), shift = G729JsonTable("shift_fx");
  for (int i = 0; i < 13; ++i) EXPECT_EQ(QZ_BRV_G729AB_lbf_corr2[i], 2 * lbf[i]);
  EXPECT_EQ(QZ_BRV_G729AB_lbf_corr2[0], 15738);
  EXPECT_EQ(QZ_BRV_G729AB_lbf_corr2[1], 14022);
  EXPECT_EQ(QZ_BRV_G729AB_lbf_corr2[12], 8);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(QZ_BRV_G729AB_shift_fx2[i], shift[i] + 1);
  // The interpolation filter regrouped by phase (decoder) and by sample (encoder).
  const auto c = G729JsonTable("inter_3l");
  ASSERT_EQ(c.size(), 31u);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(QZ_BRV_G729AB_inter_3l_de[p][i], c[(p == 3 ? 3 : p) + 3 * i]);
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 10; ++k) {
      EXPECT_EQ(QZ_BRV_G729AB_inter_3l[20 * f + k], c[f + 3 * (9 - k)]);
      EXPECT_EQ(QZ_BRV_G729AB_inter_3l[20 * f + 10 + k], c[3 - f + 3 * k]);
    }
  // The post-filter's bandwidth expansion: recursively rounded powers of 0.55 and 0.70.
  Word16 gn = 18022, gd = 22938;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(QZ_BRV_G729AB_gamma_n[i], gn);
    EXPECT_EQ(QZ_BRV_G729AB_gamma_d[i], gd);
    gn = Word16((gn * 18022 * 2 + 0x8000) >> 16);
    gd = Word16((gd * 22938 * 2 + 0x8000) >> 16);
  }
  EXPECT_EQ(QZ_BRV_G729AB_gamma_n[9], 83);
  EXPECT_EQ(QZ_BRV_G729AB_gamma_d[9], 925);
  // The predictor's initial vectors: i pi / 11 in Q13, truncated.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(QZ_BRV_G729AB_freq_prev_reset[i], Word16((i + 1) * M_PI / 11 * 8192));
}

// A(z/0.75) scales coefficient i by the i-th of the quoted factors.
TEST(G729WeightAz, UsesTheQuotedPowersOfThreeQuarters) {
  const Word16 factors[10] = {24576, 18432, 13824, 10368, 7776, 5832, 4374, 3281, 2461, 1846};
  Word16 a[11], ap[11];
  for (int i = 0; i <= 10; ++i) a[i] = 32767;
  QZ_BRV_G729AB_Weight_Az(a, ap);
  EXPECT_EQ(ap[0], 32767);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(ap[i], (32767 * factors[i - 1] * 2 + 0x8000) >> 16) << i;
  Word16 a2[22], ap2[22];
  for (int i = 0; i < 22; ++i) a2[i] = Word16(1000 * (i + 1));
  QZ_BRV_G729AB_Weight_Az_2(a2, ap2);
  for (int s = 0; s < 2; ++s) {
    QZ_BRV_G729AB_Weight_Az(a2 + 11 * s, ap);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(ap2[11 * s + i], ap[i]);
  }
}

TEST(G729DecoderState, InitSetsTheResetValuesAndClearsTheRest) {
  G729AB_DEC_STATE st;
  std::memset(&st, 0x5a, sizeof(st));
  QZ_BRV_G729AB_Init_decoder(&st);
  EXPECT_EQ(st.cur_gain, 0x5a5a) << "cur_gain has no reset value";
  EXPECT_EQ(st.past_ftyp, 1);
  EXPECT_EQ(st.old_T0, 60);
  EXPECT_EQ(st.seed_fer, 21845);
  EXPECT_EQ(st.seed, 11111);
  EXPECT_EQ(st.sharp, 3277);
  EXPECT_EQ(st.past_gain, 4096);
  EXPECT_EQ(st.sh_sid_sav, 1);
  EXPECT_EQ(st.lspSid[0], 31441);
  EXPECT_EQ(st.lsp_old[9], -26000);
  for (Word16 e : st.past_qua_en) EXPECT_EQ(e, -14336);
  for (Word16 v : st.old_exc) ASSERT_EQ(v, 0);
  for (Word16 v : st.synth_buf) ASSERT_EQ(v, 0);
  for (Word16 v : st.res2_buf) ASSERT_EQ(v, 0);
  EXPECT_EQ(st.post_y1, 0);
  EXPECT_EQ(QZ_BRV_G729AB_Decode(nullptr, nullptr, nullptr), 205);
}

// The exported string and memory functions: plain on good arguments; a null buffer or a count
// not above 0 changes nothing and does not fault.
TEST(G729StringsAndMemory, PlainFunctionsRefuseNullBuffersAndCountsNotAboveZero) {
  char text[16];
  EXPECT_EQ(QZ_BRV_G729AB_strcpy(text, "G729"), text);
  EXPECT_EQ(QZ_BRV_G729AB_strcat(text, "AB"), text);
  EXPECT_STREQ(text, "G729AB");
  EXPECT_EQ(QZ_BRV_G729AB_strlen(text), 6);
  EXPECT_EQ(QZ_BRV_G729AB_strlen(nullptr), 0);
  EXPECT_EQ(QZ_BRV_G729AB_strcpy(nullptr, "x"), nullptr);
  EXPECT_EQ(QZ_BRV_G729AB_strcat(text, nullptr), text);
  EXPECT_STREQ(text, "G729AB");

  uint8_t buf[4] = {1, 2, 3, 4};
  const uint8_t src[4] = {9, 9, 9, 9};
  for (int32_t count : {0, -1, INT32_MIN}) {
    EXPECT_EQ(QZ_BRV_G729AB_memset(buf, 0, count), buf);
    EXPECT_EQ(QZ_BRV_G729AB_memcpy(buf, src, count), buf);
  }
  EXPECT_EQ(QZ_BRV_G729AB_memset(nullptr, 0, 4), nullptr);
  EXPECT_EQ(QZ_BRV_G729AB_memcpy(nullptr, src, 4), nullptr);
  EXPECT_EQ(QZ_BRV_G729AB_memcpy(buf, nullptr, 4), buf);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  QZ_BRV_G729AB_memset(buf, 7, 3);
  QZ_BRV_G729AB_memcpy(buf + 3, src, 1);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{7, 7, 7, 9}));
}

}  // namespace
