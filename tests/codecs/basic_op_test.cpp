// The shared fixed-point basic operators: saturation corners as tables, normalisation and the
// double-precision helpers against plain 64-bit and floating-point arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "zev_basic_op.h"

namespace {

using namespace zev_bop;

TEST(BasicOp, SixteenBitCorners) {
  struct Case {
    const char* op;
    Word16 a, b, want;
  } cases[] = {
      {"add", 32767, 1, 32767},
      {"add", -32768, -1, -32768},
      {"add", 100, -300, -200},
      {"sub", -32768, 1, -32768},
      {"sub", 32767, -1, 32767},
      {"sub", 5, 7, -2},
      {"mult", -32768, -32768, 32767},
      {"mult", 16384, 16384, 8192},
      {"mult", -1, 1, -1},
      {"mult_r", 16384, 3, 2},
      {"mult_r", -32768, -32768, 32767},
      {"shl", 16384, 1, 32767},
      {"shl", -16385, 1, -32768},
      {"shl", 3, 2, 12},
      {"shl", 12, -2, 3},
      {"shl", 1, 20, 32767},
      {"shl", 0, 20, 0},
      {"shr", -1, 20, -1},
      {"shr", 32767, 15, 0},
      {"shr", -8, 1, -4},
      {"shr", 3, -2, 12},
      {"i_mult", 300, 300, 32767},
      {"i_mult", -300, 300, -32768},
      {"i_mult", 7, -6, -42},
      {"div_s", 1, 2, 16384},
      {"div_s", 3, 3, 32767},
      {"div_s", 0, 5, 0},
  };
  for (const Case& c : cases) {
    std::string op = c.op;
    Word16 got = op == "add"      ? add(c.a, c.b)
                 : op == "sub"    ? sub(c.a, c.b)
                 : op == "mult"   ? mult(c.a, c.b)
                 : op == "mult_r" ? mult_r(c.a, c.b)
                 : op == "shl"    ? shl(c.a, c.b)
                 : op == "shr"    ? shr(c.a, c.b)
                 : op == "i_mult" ? i_mult(c.a, c.b)
                                  : div_s(c.a, c.b);
    EXPECT_EQ(got, c.want) << op << "(" << c.a << ", " << c.b << ")";
  }
  EXPECT_EQ(negate(-32768), 32767);
  EXPECT_EQ(abs_s(-32768), 32767);
  EXPECT_EQ(saturate(40000), 32767);
  EXPECT_EQ(saturate(-40000), -32768);
}

TEST(BasicOp, ThirtyTwoBitCorners) {
  EXPECT_EQ(L_mult(-32768, -32768), kMax32);
  EXPECT_EQ(L_mult(3, -4), -24);
  EXPECT_EQ(L_add(kMax32, 1), kMax32);
  EXPECT_EQ(L_add(kMin32, -1), kMin32);
  EXPECT_EQ(L_sub(kMin32, 1), kMin32);
  EXPECT_EQ(L_sub(kMax32, -1), kMax32);
  EXPECT_EQ(L_negate(kMin32), kMax32);
  EXPECT_EQ(L_abs(kMin32), kMax32);
  EXPECT_EQ(L_shl(0x40000000, 1), kMax32);
  EXPECT_EQ(L_shl(-0x40000001, 1), kMin32);
  EXPECT_EQ(L_shr(-1, 40), -1);
  EXPECT_EQ(L_shr(256, -2), 1024);
  EXPECT_EQ(round_h(0x7fff8000), 32767);
  EXPECT_EQ(round_h(0x00018000), 2);
  EXPECT_EQ(round_h(-0x00008001), -1);
  EXPECT_EQ(L_mac0(kMax32 - 5, 3, 3), kMax32);
  EXPECT_EQ(L_msu0(10, 3, 3), 1);
  Word16 flag = 0;
  EXPECT_EQ(L_add_overflow(1, 2, &flag), 3);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(L_mac0_overflow(kMax32, 1, 1, &flag), kMax32);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(extract_h(0x12345678), 0x1234);
  EXPECT_EQ(extract_l(0x12345678), 0x5678);
  EXPECT_EQ(L_deposit_h(-2), static_cast<Word32>(0xfffe0000u));
}

// norm_s/norm_l: the largest left shift that keeps the value inside its type, by brute force.
TEST(BasicOp, NormalisationAgainstBruteForce) {
  auto norm16 = [](int32_t v) {
    if (v == 0) return 0;
    int n = 0;
    while (v * 2 >= -32768 && v * 2 <= 32767) {
      v *= 2;
      ++n;
    }
    return n;
  };
  for (int32_t v = -32768; v <= 32767; ++v)
    ASSERT_EQ(norm_s(static_cast<Word16>(v)), norm16(v)) << v;
  auto norm32 = [](int64_t v) {
    if (v == 0) return 0;
    int n = 0;
    while (v * 2 >= INT32_MIN && v * 2 <= INT32_MAX) {
      v *= 2;
      ++n;
    }
    return n;
  };
  uint32_t x = 1;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    int32_t v = static_cast<int32_t>(x) >> (i % 31);
    ASSERT_EQ(norm_l(v), norm32(v)) << v;
  }
  EXPECT_EQ(norm_l(INT32_MIN), 0);
  EXPECT_EQ(norm_l(-1), 31);
}

// div_s against the reference's 15 steps of restoring division, for every denominator.
TEST(BasicOp, DivisionAgainstRestoringSteps) {
  auto restoring = [](int32_t num, int32_t den) {
    int32_t q = 0;
    for (int i = 0; i < 15; ++i) {
      q <<= 1;
      num <<= 1;
      if (num >= den) {
        num -= den;
        q += 1;
      }
    }
    return q;
  };
  uint32_t x = 3;
  for (int32_t den = 2; den <= 32767; ++den) {
    x = x * 1664525u + 1013904223u;
    for (int32_t num :
         {1, 2, den / 3 + 1, den / 2, den - 2, den - 1, 1 + static_cast<int32_t>(x % (den - 1))}) {
      if (num < 1 || num >= den) continue;
      ASSERT_EQ(div_s(static_cast<Word16>(num), static_cast<Word16>(den)), restoring(num, den))
          << num << " / " << den;
    }
  }
}

TEST(BasicOp, DoublePrecisionAgainstFloatingPoint) {
  uint32_t x = 7;
  for (int i = 0; i < 2000; ++i) {
    x = x * 1664525u + 1013904223u;
    Word32 a = static_cast<Word32>(x >> 1);  // positive
    x = x * 1664525u + 1013904223u;
    Word32 b = static_cast<Word32>(x >> 1) | 0x40000000;  // normalised denominator
    Word16 ah, al, bh, bl;
    L_Extract(a, &ah, &al);
    L_Extract(b, &bh, &bl);
    EXPECT_NEAR(L_Comp(ah, al), a, 1);
    double prod = static_cast<double>(a) * b / 2147483648.0;
    // Two truncated cross terms (2 LSB each) and the dropped lo*lo term (2 LSB).
    EXPECT_NEAR(Mpy_32(ah, al, bh, bl), prod, 6.5);
    if (a < b) {
      double q = static_cast<double>(a) / b * 2147483648.0;
      EXPECT_NEAR(Div_32(a, bh, bl), q, 2e-4 * q + 64) << a << " / " << b;
    }
  }
}

}  // namespace
