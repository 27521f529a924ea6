// The AMR operators and math routines of codecs/common against the standards' own routines in
// opencore-amr (narrowband: TS 26.073; wideband decoder: TS 26.173), against 64-bit and
// double models, and at the corner cases of both standards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "amrnb_basic_op.h"
#include "lcg.h"
#include "opencore_amr.h"
#include "zev_math_op.h"

namespace {

using namespace zev_bop;
using codec_test::Lcg;

// Operands that reach every corner: the extremes, small values, powers of two and their
// neighbours, then random values of every magnitude.
std::vector<Word32> Operands32(uint32_t seed, int randoms) {
  std::vector<Word32> v = {0, 1, -1, 2, -2, kMax32, kMin32, kMax32 - 1, kMin32 + 1};
  for (int b = 0; b < 31; ++b) {
    Word32 p = static_cast<Word32>(1u << b);
    v.insert(v.end(), {p, p - 1, p + 1, -p, -p - 1, -p + 1});
  }
  Lcg rng{seed};
  for (int i = 0; i < randoms; ++i) {
    uint32_t r = (rng.Next() << 8) ^ rng.Next();
    v.push_back(static_cast<Word32>(r) >> (i % 31));
  }
  return v;
}

std::vector<Word16> Operands16(uint32_t seed, int randoms) {
  std::vector<Word16> v;
  for (Word32 x : Operands32(seed, randoms)) v.push_back(static_cast<Word16>(x >> 16));
  for (Word32 x : Operands32(seed + 1, randoms)) v.push_back(static_cast<Word16>(x));
  return v;
}

Word32 Clamp32(int64_t x) {
  return static_cast<Word32>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, x)));
}

TEST(AmrOperators, RoundedShiftsAgainstStandardAndModel) {
  int overflow = 0;
  for (Word16 a : Operands16(11, 3000)) {
    for (Word16 n = -18; n <= 18; ++n) {
      // (opencore's shifts are plain machine shifts beyond 15 and 31 places to the left, so
      // the standard's saturation is checked against the model there.)
      if (n >= -15) {
        ASSERT_EQ(shr_r(a, n), opencore::shr_r(a, n, &overflow)) << a << " " << n;
      }
      if (n < 0) {
        ASSERT_EQ(shr_r(a, n), shl(a, static_cast<Word16>(-n))) << a << " " << n;
      }
      if (n > 0 && n <= 15) {  // round to nearest, halves up
        ASSERT_EQ(shr_r(a, n), static_cast<Word16>(std::floor(a / std::ldexp(1.0, n) + 0.5)));
      }
    }
  }
  for (Word32 x : Operands32(12, 3000)) {
    for (Word16 n = -34; n <= 34; ++n) {
      // (opencore's L_shr by 31 gives 0 for negative values where the standard gives -1.)
      if (n >= -31 && n != 31) {
        ASSERT_EQ(L_shr_r(x, n), opencore::L_shr_r(x, n, &overflow)) << x << " " << n;
      }
      if (n < 0) {
        ASSERT_EQ(L_shr_r(x, n),
                  Clamp32(static_cast<int64_t>(x) * (int64_t{1} << std::min(-n, 32))))
            << x << " " << n;
      }
      if (n > 0 && n <= 31) {
        int64_t model = (static_cast<int64_t>(x) + (int64_t{1} << (n - 1))) >> n;
        ASSERT_EQ(L_shr_r(x, n), model) << x << " " << n;
      }
    }
  }
}

TEST(AmrOperators, MacAndMsuRoundedAgainstModel) {
  auto model = [](int64_t acc) {
    return static_cast<Word16>(Clamp32(static_cast<int64_t>(Clamp32(acc)) + 0x8000) >> 16);
  };
  std::vector<Word16> ops = Operands16(13, 200);
  std::vector<Word32> accs = Operands32(14, 50);
  for (Word32 acc : accs) {
    for (size_t i = 0; i + 1 < ops.size(); i += 3) {
      Word16 a = ops[i], b = ops[i + 1];
      Word32 prod = (a == kMin16 && b == kMin16) ? kMax32 : 2 * a * b;
      ASSERT_EQ(mac_r(acc, a, b), model(static_cast<int64_t>(acc) + prod)) << acc << " " << a;
      ASSERT_EQ(msu_r(acc, a, b), model(static_cast<int64_t>(acc) - prod)) << acc << " " << a;
    }
  }
}

TEST(AmrOperators, DoublePrecisionAgainstStandard) {
  int overflow = 0;
  std::vector<Word32> xs = Operands32(15, 4000);
  for (Word32 x : xs) {
    Word16 hi, lo, rhi, rlo;
    L_Extract(x, &hi, &lo);
    opencore::L_Extract(x, &rhi, &rlo, &overflow);
    ASSERT_EQ(hi, rhi);
    ASSERT_EQ(lo, rlo);
    ASSERT_EQ(L_Comp(hi, lo), opencore::L_Comp(hi, lo, &overflow));
  }
  // Mpy_31 and Mpy_31_16 are Mpy_32 and Mpy_32_16 of the split operands; Mpy_32 drops only the
  // lo * lo term and truncates the cross terms (a few units of the last place).
  for (size_t i = 0; i < xs.size(); ++i) {
    Word32 x = xs[i], y = xs[xs.size() - 1 - i];
    Word16 xh, xl, yh, yl;
    L_Extract(x, &xh, &xl);
    L_Extract(y, &yh, &yl);
    ASSERT_EQ(Mpy_31(x, y), Mpy_32(xh, xl, yh, yl));
    ASSERT_EQ(Mpy_31_16(x, yh), Mpy_32_16(xh, xl, yh));
    double exact = std::ldexp(static_cast<double>(x & ~1) * (y & ~1), -31);
    if (std::fabs(exact) < 2.1e9) {
      ASSERT_NEAR(Mpy_31(x, y), exact, 6.5) << x << " " << y;
    }
  }
}

// Div_32 with a whole denominator against the standard's on the split denominator, over the
// range callers use: 0 < num < den, den normalised.
TEST(AmrOperators, DivisionAgainstStandard) {
  int overflow = 0;
  Lcg rng{17};
  for (int i = 0; i < 200000; ++i) {
    Word32 den = static_cast<Word32>(((rng.Next() << 8) ^ rng.Next()) | 0x40000000u) & kMax32;
    Word32 num = static_cast<Word32>(((rng.Next() << 8) ^ rng.Next()) & 0x7fffffffu) %
                 (i % 5 == 0 ? 256 : den);
    if (num <= 0) num = 1;
    Word16 hi, lo;
    L_Extract(den, &hi, &lo);
    Word32 got = Div_32(num, den);
    ASSERT_EQ(got, opencore::Div_32(num, hi, lo, &overflow)) << num << " / " << den;
    double q = std::ldexp(static_cast<double>(num) / den, 31);
    ASSERT_NEAR(got, q, 2e-4 * q + 64) << num << " / " << den;
  }
}

TEST(AmrMath, NarrowbandRoutinesAgainstStandard) {
  int overflow = 0;
  for (Word32 x : Operands32(21, 100000)) {
    Word16 e, f, re, rf;
    Log2(x, &e, &f);
    opencore::Log2(x, &re, &rf, &overflow);
    ASSERT_EQ(e, re) << x;
    ASSERT_EQ(f, rf) << x;
    Word16 s = norm_l(x);
    Log2_norm(L_shl(x, s), s, &e, &f);
    opencore::Log2_norm(L_shl(x, s), s, &re, &rf);
    ASSERT_EQ(e, re) << x;
    ASSERT_EQ(f, rf) << x;
    ASSERT_EQ(Inv_sqrt(x), opencore::Inv_sqrt(x, &overflow)) << x;
    Word16 se = 99, rse = 99;
    ASSERT_EQ(sqrt_l_exp(x, &se), opencore::sqrt_l_exp(x, &rse, &overflow)) << x;
    ASSERT_EQ(se, rse) << x;
    if (x > 0) {
      // Against double, within the error of linear interpolation between the table points.
      Log2(x, &e, &f);
      ASSERT_NEAR(e + f / 32768.0, std::log2(static_cast<double>(x)), 1.0 / 4096) << x;
      double root = std::ldexp(static_cast<double>(sqrt_l_exp(x, &se)), -31);
      ASSERT_NEAR(root * std::ldexp(1.0, -se / 2), std::sqrt(std::ldexp(x, -31)),
                  std::sqrt(std::ldexp(x, -31)) / 2048 + 1e-12)
          << x;
    }
  }
  for (Word16 exponent = -3; exponent <= 33; ++exponent) {
    for (Word32 fraction = 0; fraction <= 32767; fraction += (exponent % 7 == 0 ? 1 : 97)) {
      Word16 fr = static_cast<Word16>(fraction);
      ASSERT_EQ(Pow2(exponent, fr), opencore::Pow2(exponent, fr, &overflow))
          << exponent << " " << fr;
      // The wideband decoder's shortcut form holds over exponents 0..29 only.
      if (exponent >= 0 && exponent <= 29) {
        ASSERT_EQ(Pow2(exponent, fr), opencore::power_of_2(exponent, fr)) << exponent << " " << fr;
      }
    }
  }
}

TEST(AmrMath, WidebandRoutinesAgainstStandard) {
  for (Word32 x : Operands32(31, 100000)) {
    // The wideband decoder's Isqrt leaves values <= 0 unhandled (it never passes them).
    if (x > 0) {
      ASSERT_EQ(Isqrt(x), opencore::one_ov_sqrt(x)) << x;
    }
    Word16 e, f, re, rf;
    Log2(x, &e, &f);
    opencore::amrwb_log_2(x, &re, &rf);
    ASSERT_EQ(e, re) << x;
    ASSERT_EQ(f, rf) << x;
    if (x > 0) {
      // Isqrt_n on every normalised mantissa with odd and even exponents.
      Word32 frac = L_shl(x, norm_l(x)), rfrac = frac;
      for (Word16 exp : {-31, -4, -1, 0, 1, 2, 7, 31}) {
        Word16 ex = exp, rex = exp;
        frac = rfrac = L_shl(x, norm_l(x));
        Isqrt_n(&frac, &ex);
        opencore::one_ov_sqrt_norm(&rfrac, &rex);
        ASSERT_EQ(frac, rfrac) << x << " " << exp;
        ASSERT_EQ(ex, rex) << x << " " << exp;
      }
      // 1/sqrt(x) in Q31, within the interpolation error.
      double want = std::ldexp(1.0 / std::sqrt(static_cast<double>(x)), 31);
      ASSERT_NEAR(Isqrt(x), want, want / 1024 + 2) << x;
    }
  }
}

// The sum of saturating L_mac steps in index order, in 64 bits.
Word32 DotModel(const std::vector<Word16>& x, const std::vector<Word16>& y, int n, Word16* exp) {
  int64_t sum = 1;
  for (int i = 0; i < n; ++i) {
    int64_t p = (x[i] == kMin16 && y[i] == kMin16) ? kMax32 : 2 * x[i] * y[i];
    sum = Clamp32(sum + p);
  }
  // norm_l: the most doublings that keep the sum inside 32 bits.
  int sft = 0;
  while (sum != 0 && sum * 2 <= INT32_MAX && sum * 2 >= INT32_MIN) {
    sum *= 2;
    ++sft;
  }
  *exp = static_cast<Word16>(30 - sft);
  return static_cast<Word32>(sum);
}

TEST(AmrMath, DotProductAgainstModelAndStandard) {
  Lcg rng{41};
  for (int trial = 0; trial < 3000; ++trial) {
    int n = 1 + rng.Below(320);
    int amp = trial % 3 == 0 ? 32768 : (trial % 3 == 1 ? 4096 : 64);  // saturating to tiny sums
    std::vector<Word16> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = static_cast<Word16>(rng.Between(-amp, amp - 1));
      y[i] = trial % 4 == 0 ? x[i] : static_cast<Word16>(rng.Between(-amp, amp - 1));
    }
    Word16 e, me;
    Word32 got = Dot_product12(x.data(), y.data(), n, &e);
    ASSERT_EQ(got, DotModel(x, y, n, &me)) << trial;
    ASSERT_EQ(e, me) << trial;
    // The reference decoder takes eight elements a step and normalises positive sums only
    // (it forms energies).
    if (n % 8 == 0 && x == y) {
      Word16 re;
      ASSERT_EQ(got, opencore::Dot_product12(x.data(), y.data(), static_cast<Word16>(n), &re))
          << trial;
      ASSERT_EQ(e, re) << trial;
    }
  }
}

TEST(AmrMath, IntegerLogarithm) {
  // About 1024 * (31 - log2(m)), within the error of the four squarings.
  for (int m = 1; m <= 32767; ++m) {
    double want = 1024 * (31 - std::log2(m));
    ASSERT_NEAR(ilog2(static_cast<Word16>(m)), want, 40) << m;
  }
  for (int m = -32768; m <= 0; m += 1024) ASSERT_EQ(ilog2(static_cast<Word16>(m)), ilog2(1));
}

TEST(AmrMath, ShiftByFifteenAgainstModel) {
  for (Word32 x : Operands32(51, 100000)) {
    ASSERT_EQ(L_shl15(x), Clamp32(static_cast<int64_t>(x) * 32768)) << x;
    ASSERT_EQ(L_shl15(x), L_shl(x, 15)) << x;
  }
}

// The corner cases both standards name, in one table.
TEST(AmrMath, CornerCases) {
  struct Case {
    const char* what;
    int64_t got, want;
  };
  Word16 e = 99, f = 99;
  auto log2_of = [&](Word32 x) {
    Log2(x, &e, &f);
    return int64_t{e} * 65536 + f;
  };
  auto isqrt_n = [&](Word32 frac, Word16 exp) {
    Isqrt_n(&frac, &exp);
    return std::to_string(frac) + "," + std::to_string(exp);
  };
  std::vector<Word16> zero(64, 0), full(64, 32767);
  Word16 de = 0;
  Word32 dz = Dot_product12(zero.data(), zero.data(), 64, &de);
  Word16 fe = 0;
  Word32 df = Dot_product12(full.data(), full.data(), 64, &fe);
  const Case cases[] = {
      // 0x7fff0000 + 2 * 0x7fff: one below the largest value, as the standard's L_Comp gives.
      {"L_Comp(0x7fff, 0x7fff)", L_Comp(0x7fff, 0x7fff), kMax32 - 1},
      {"L_Comp(-32768, 0)", L_Comp(-32768, 0), kMin32},
      {"Log2(0)", log2_of(0), 0},
      {"Log2(-5)", log2_of(-5), 0},
      {"Log2(1)", log2_of(1), 0},
      {"Log2(2^30): exponent 30", log2_of(0x40000000), 30 * 65536},
      {"Pow2(0, 0) = 1", Pow2(0, 0), 1},
      {"Pow2(14, 0) = 16384", Pow2(14, 0), 16384},
      {"Pow2(30, 0) = 2^30", Pow2(30, 0), 0x40000000},
      {"Pow2(-2, x): shift 32 gives 0", Pow2(-2, 20000), 0},
      {"Pow2(-1, 32767): shift 31 rounds", Pow2(-1, 32767), 1},
      {"Isqrt_n(2^30, 1) = 0x7fff0000, 0", isqrt_n(0x40000000, 1) == "2147418112,0", 1},
      {"Isqrt_n(2^30, 0) = 23170 << 16, 1", isqrt_n(0x40000000, 0) == "1518469120,1", 1},
      {"Isqrt_n(0, 5) = MAX_32, 0", isqrt_n(0, 5) == "2147483647,0", 1},
      {"Inv_sqrt(0)", Inv_sqrt(0), 0x3fffffff},
      {"sqrt_l_exp(-1)", sqrt_l_exp(-1, &e), 0},
      {"L_shl15(65535)", L_shl15(65535), 0x7fff8000},
      {"L_shl15(65536)", L_shl15(65536), kMax32},
      {"L_shl15(-65536)", L_shl15(-65536), kMin32},
      {"L_shl15(-65537)", L_shl15(-65537), kMin32},
      {"ilog2(0) = ilog2(1)", ilog2(0), ilog2(1)},
      {"Dot_product12 of zeros", dz, 0x40000000},
      {"... exponent", de, 0},
      {"Dot_product12 of 32767s saturates", df, kMax32},
      {"... exponent", fe, 30},
      {"shr_r(-32768, 15)", shr_r(-32768, 15), -1},
      {"shr_r(x, 16)", shr_r(12345, 16), 0},
      {"L_shr_r(MIN_32, 31)", L_shr_r(kMin32, 31), -1},
      {"L_shr_r(0x40000000, 31)", L_shr_r(0x40000000, 31), 1},
      {"L_shr_r(x, 32)", L_shr_r(-5, 32), 0},
      {"mac_r saturates", mac_r(kMax32, 100, 100), 32767},
      {"msu_r saturates", msu_r(kMin32, 100, 100), -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The narrowband prefix names are the shared routines.
TEST(AmrMath, NarrowbandNamesWrapTheSharedRoutines) {
  Word16 e1, f1, e2, f2;
  QZ_BRV_AMREFR_amr_Log2(123456, &e1, &f1);
  Log2(123456, &e2, &f2);
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Pow2(12, 9999), Pow2(12, 9999));
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Inv_sqrt(7777777), Inv_sqrt(7777777));
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Div_32(1000, 0x50000000), Div_32(1000, 0x50000000));
  EXPECT_EQ(QZ_BRV_AMREFR_Mpy_31(0x12345678, 0x23456789), Mpy_31(0x12345678, 0x23456789));
  EXPECT_EQ(QZ_BRV_AMREFR_Mpy_31_16(0x12345678, -1234), Mpy_31_16(0x12345678, -1234));
}

}  // namespace
