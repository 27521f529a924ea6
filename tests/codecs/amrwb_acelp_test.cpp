// The wideband encoder's algebraic codebook search: the backward-filtered target and the
// searches of every codebook width, subframe by subframe over the corpus speech, against
// vo-amrwbenc's routines; the pair search alone on random inputs; and the edge cases of the
// search order as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_enc_search.h"
#include "amrwb_speech.h"
#include "amrwb_voenc.h"
#include "zev_basic_op.h"

namespace {

using codec_test::ImpulseResponse;

// Bits per subframe of modes 1..8.
constexpr int16_t kBits[9] = {12, 20, 36, 44, 52, 64, 72, 88, 88};
// The frame sizes vo-amrwbenc takes in place of the mode (they tell the two 88-bit searches
// apart).
constexpr int16_t kSerSize[9] = {132, 177, 253, 285, 317, 365, 397, 461, 477};

struct Subframe {
  int16_t h[64], x[64], cn[64];
};

// Subframes of speech: targets and residuals from consecutive stretches of the corpus speech,
// impulse responses of weighted synthesis filters at several gains (some above the halving
// threshold).
std::vector<Subframe> SpeechSubframes(int count) {
  const std::vector<int16_t> s = codec_test::SpeechAt12k8(4.0);
  std::mt19937 rng(11);
  std::vector<Subframe> out;
  for (size_t pos = 64; pos + 64 <= s.size() && static_cast<int>(out.size()) < count; pos += 64) {
    Subframe f;
    ImpulseResponse(rng, f.h);
    const double g = 0.5 + (out.size() % 4) * 0.4;
    for (int16_t& v : f.h) v = static_cast<int16_t>(std::clamp(v * g, -32768.0, 32767.0));
    for (int i = 0; i < 64; ++i) {
      f.x[i] = s[pos + i];
      f.cn[i] = static_cast<int16_t>((s[pos + i] - s[pos + i - 1]) / 2);
    }
    out.push_back(f);
  }
  return out;
}

// The same with saturating targets and full-scale residuals: the correlations saturate.
std::vector<Subframe> LoudSubframes(int count) {
  std::vector<Subframe> out = SpeechSubframes(count);
  int n = 0;
  for (Subframe& f : out) {
    for (int i = 0; i < 64; ++i) {
      f.x[i] = static_cast<int16_t>(std::clamp(f.x[i] * 16, -32768, 32767));
      f.cn[i] = n % 2 ? static_cast<int16_t>((i / 4 + n) % 2 ? 32767 : -32768)
                      : static_cast<int16_t>(std::clamp(f.cn[i] * 16, -32768, 32767));
    }
    ++n;
  }
  return out;
}

struct Result {
  std::vector<int16_t> dn, code, y, index;
  bool operator==(const Result& o) const {
    return dn == o.dn && code == o.code && y == o.y && index == o.index;
  }
};

void PrintTo(const Result& r, std::ostream* os) {
  auto put = [&](const char* name, const std::vector<int16_t>& v) {
    *os << name << ":";
    for (const int16_t x : v) *os << " " << x;
    *os << "\n";
  };
  put("dn", r.dn);
  put("code", r.code);
  put("y", r.y);
  put("index", r.index);
}

Result Ours(int mode, const int16_t* dn_in, const Subframe& f) {
  Result r{std::vector<int16_t>(dn_in, dn_in + 64), std::vector<int16_t>(64),
           std::vector<int16_t>(64), std::vector<int16_t>(8, -1)};
  if (mode == 0)
    QZ_BRV_AMRWB_ACELP_2t64_fx(nullptr, r.dn.data(), f.cn, f.h, r.code.data(), r.y.data(),
                               r.index.data());
  else
    QZ_BRV_AMRWB_ACELP_4t64_fx(nullptr, r.dn.data(), f.cn, f.h, r.code.data(), r.y.data(),
                               kBits[mode], static_cast<int16_t>(mode), r.index.data());
  return r;
}

Result Theirs(int mode, const int16_t* dn_in, Subframe f) {
  Result r{std::vector<int16_t>(dn_in, dn_in + 64), std::vector<int16_t>(64),
           std::vector<int16_t>(64), std::vector<int16_t>(8, -1)};
  if (mode == 0)
    voenc::ACELP_2t64_fx(r.dn.data(), f.cn, f.h, r.code.data(), r.y.data(), r.index.data());
  else
    voenc::ACELP_4t64_fx(r.dn.data(), f.cn, f.h, r.code.data(), r.y.data(), kBits[mode],
                         kSerSize[mode], r.index.data());
  return r;
}

// vo-amrwbenc sums the four track maxima before it takes 3/8 of them, where the standard
// takes 3/8 of each: the normalisation may then be one bit apart (always so for a silent
// target, whose correlations are all 1).
// code from the index words (scaled to the search's amplitude), and y from code: the
// responses summed with the 16-bit saturation of the search, Q12 to Q9.
void ExpectConsistent(int mode, const Subframe& f, const Result& r) {
  int16_t decoded[64];
  if (mode == 0)
    QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(r.index[0], decoded);
  else
    QZ_BRV_AMRWB_DEC_ACELP_4t64_fx(r.index.data(), kBits[mode], decoded);
  int64_t e = 0;
  for (const int16_t v : f.h) e += 2 * int64_t{v} * v;
  const int shift = mode >= 4 && (e >> 16) > 1024 ? 1 : 0;
  for (int i = 0; i < 64; ++i) ASSERT_EQ(decoded[i] >> shift, r.code[i]) << i;
  // With no saturation in the sum, y = shr_r(sum of code[p] / 512 x h[i - p], 3), h halved
  // with the amplitude.
  for (int i = 0; i < 64; ++i) {
    int64_t s = 0;
    for (int p = 0; p <= i; ++p) s += r.code[p] * (1 << shift) / 512 * (f.h[i - p] >> shift);
    if (s > 32767 || s < -32768) return;
    ASSERT_EQ((s + 4) >> 3, r.y[i]) << i;
  }
}

TEST(AmrwbAcelp, BackwardFilteredTargetEqualsTheOracleUpToItsNormalisation) {
  int equal = 0, one_bit = 0;
  for (Subframe f : SpeechSubframes(400)) {
    int16_t ours[64], theirs[64];
    QZ_BRV_AMRWB_cor_h_x(f.h, f.x, ours);
    voenc::voAWB_cor_h_x(f.h, f.x, theirs);
    if (std::equal(ours, ours + 64, theirs)) {
      ++equal;
      continue;
    }
    ++one_bit;
    auto halves = [](const int16_t* a, const int16_t* b) {
      return std::equal(a, a + 64, b, [](int x, int y) { return std::abs(2 * x - y) <= 1; });
    };
    ASSERT_TRUE(halves(ours, theirs) || halves(theirs, ours));
  }
  printf("cor_h_x: %d subframes equal, %d one normalisation bit apart\n", equal, one_bit);
  EXPECT_GT(equal, 6 * one_bit);

  // The silent target: every correlation 1, tot 1, shift 26.
  int16_t h[64] = {4096}, x[64] = {}, dn[64];
  QZ_BRV_AMRWB_cor_h_x(h, x, dn);
  EXPECT_TRUE(std::all_of(dn, dn + 64, [](int16_t v) { return v == 1024; }));
}

// Where the correlations saturate (the oracle's plain sums wrap there): the standard's
// saturating accumulation, written out as the formula stands.
TEST(AmrwbAcelp, BackwardFilteredTargetSaturatesAsTheStandardDoes) {
  using namespace zev_bop;
  for (const Subframe& f : LoudSubframes(100)) {
    Word32 y32[64], mx[4] = {};
    for (int i = 0; i < 64; ++i) {
      y32[i] = 1;
      for (int j = i; j < 64; ++j) y32[i] = L_mac(y32[i], f.x[j], f.h[j - i]);
      mx[i % 4] = std::max(mx[i % 4], L_abs(y32[i]));
    }
    Word32 tot = 1;
    for (const Word32 m : mx) {
      tot = L_add(tot, L_shr(m, 2));
      tot = L_add(tot, L_shr(L_shr(m, 2), 1));
    }
    int16_t dn[64];
    QZ_BRV_AMRWB_cor_h_x(f.h, f.x, dn);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(extract_h(L_add(L_shl(y32[i], sub(norm_l(tot), 4)), 0x8000)), dn[i]) << i;
  }
}

TEST(AmrwbAcelp, SearchesOfEveryModeEqualTheOracle) {
  const std::vector<Subframe> subframes = SpeechSubframes(300);
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    int n = 0;
    for (const Subframe& f : subframes) {
      int16_t dn[64];
      QZ_BRV_AMRWB_cor_h_x(f.h, f.x, dn);
      ASSERT_EQ(Ours(mode, dn, f), Theirs(mode, dn, f)) << "subframe " << n;
      ++n;
    }
  }
}

// A subframe of the mode-0 encoder run on speech (the pitch-sharpened response), where
// vo-amrwbenc's search takes another pair than the exhaustive search over all 32 x 32 pairs
// in the stated order and comparison: 10 (negative) and 1 (positive) in place of 0 (positive)
// and 11 (negative). Its pair is also the worse one by the criterion itself, ps^2 / |y|^2 in
// full precision. It does so on about one subframe in 200 of real runs (never on the corpus
// subframes above): the search keeps the exhaustive maximum, and the oracle test counts those
// frames among the differing ones.
TEST(AmrwbAcelp, TwelveBitSearchTakesTheBestPairWhereTheOracleDoesNot) {
  const int16_t dn_in[64] = {858,  679,  445,  224,  63,   -56,  -144, -236, -407, -566, -656,
                             -685, -717, -768, -799, -788, -823, -829, -839, -803, -793, -763,
                             -771, -790, -768, -745, -718, -685, -652, -612, -566, -517, -461,
                             -387, -342, -284, -214, -177, -129, -71,  -40,  11,   43,   47,
                             54,   75,   68,   64,   0,    0,    0,    0,    0,    0,    0,
                             0,    0,    0,    0,    0,    0,    0,    0,    0};
  const int16_t cn[64] = {23, 6,  2,  -4, -4, -3, -2, 0,  -4, -6, -6, 0,  -1, -1, -4, -3,
                          -5, 0,  -2, 0,  -1, 2,  0,  -2, -3, -3, -3, -3, -3, -2, -2, -1,
                          -1, -1, -1, 0,  0,  0,  -1, -1, 0,  0,  0,  0,  0,  0,  0,  2,
                          -2, 0,  -1, -1, 0,  -1, 0,  0,  0,  0,  0,  0,  0,  -1, -1, 0};
  const int16_t h[64] = {2048, 1138, 791,  761, 712, 648, 683, 687, 623, 586, 431, 400, 327,
                         142,  184,  266,  163, 77,  52,  -2,  -25, -18, -36, -45, -64, -81,
                         -73,  -85,  -104, -85, -69, -77, -73, -68, -69, -61, -50, -44, -38,
                         -34,  -29,  -22,  -19, -17, -9,  -5,  -3,  1,   2,   4,   5,   7,
                         9,    9,    9,    10,  9,   8,   9,   9,   8,   8,   7,   6};
  auto criterion = [&](int16_t index) {
    int16_t code[64];
    QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(index, code);
    double ps = 0, e = 0;
    for (int n = 0; n < 64; ++n) {
      ps += code[n] / 512.0 * dn_in[n];
      double y = 0;
      for (int k = 0; k <= n; ++k) y += code[k] / 512.0 * h[n - k];
      e += y * y;
    }
    return ps * ps / e;
  };
  Subframe f{};
  std::copy(cn, cn + 64, f.cn);
  std::copy(h, h + 64, f.h);
  const Result ours = Ours(0, dn_in, f);
  const Result theirs = Theirs(0, dn_in, f);
  EXPECT_EQ(ours.index[0], (0 << 6) + 32 + 5);      // +0, -11
  EXPECT_EQ(theirs.index[0], ((32 + 5) << 6) + 0);  // -10, +1
  EXPECT_GT(criterion(ours.index[0]), 1.1 * criterion(theirs.index[0]));
  ExpectConsistent(0, f, ours);
}

// A subframe of the 23.85 kbit/s encoder run on speech at -26 dBov: a strong target whose 24
// pulses pile up on the first positions. The energy of the filtered codevector passes the 16-bit
// range in the last pair stage; the standard saturates it and keeps the iteration, while
// vo-amrwbenc's energy wraps, no iteration passes its test, and it sends the default pulse list
// (six pulses on each of positions 0..3 of every track, whose filtered vector it never built).
TEST(AmrwbAcelp, EightyEightBitsPastTheEnergyRangeKeepTheSearchWhereTheOracleTakesNone) {
  const int16_t dn_in[64] = {867, 835, 806, 782, 758, 734, 710, 686, 662, 640, 619, 597, 575,
                             554, 532, 511, 488, 464, 435, 422, 410, 398, 386, 375, 363, 353,
                             342, 331, 321, 311, 301, 292, 282, 272, 263, 254, 245, 235, 226,
                             218, 209, 201, 193, 185, 177, 169, 161, 153, 145, 137, 129, 121,
                             114, 107, 99,  92,  85,  77,  70,  62,  53,  44,  34,  20};
  const int16_t cn[64] = {400, 89, 80, 66, 49, 44, 45, 27, 38, 20, 10, 27, 14, 7, -1, 5,
                          12,  7,  7,  5,  3,  3,  5,  0,  2,  3,  0,  2,  2,  2, 2,  1,
                          0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,
                          0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0};
  const int16_t h[64] = {2048, 1338, 959, 814, 770, 705, 612, 590,  513,  510,  561, 471, 460,
                         483,  518,  484, 412, 418, 415, 406, 391,  378,  371,  364, 359, 344,
                         333,  331,  324, 313, 303, 297, 292, 285,  277,  270,  264, 258, 252,
                         246,  239,  234, 228, 223, 217, 213, 1949, 1339, 1013, 885, 843, 783,
                         700,  678,  608, 601, 641, 560, 547, 563,  589,  556,  492, 494};
  Subframe f{};
  std::copy(cn, cn + 64, f.cn);
  std::copy(h, h + 64, f.h);
  const Result ours = Ours(8, dn_in, f);
  const Result theirs = Theirs(8, dn_in, f);
  EXPECT_EQ(theirs.index, std::vector<int16_t>({33, 33, 33, 33, 453, 453, 453, 453}));
  EXPECT_NE(ours.index, theirs.index);
  ExpectConsistent(8, f, ours);
  // One eighth of the filtered codevector's energy, in the search's units: above 32767.
  double e = 0;
  for (const int16_t v : ours.y) e += static_cast<double>(v) * v;
  EXPECT_GT(e / 4096, 32767.0);
}

// Full-scale residuals: the oracle's sign mix wraps where the standard's saturates, so the
// results are held to what they must satisfy: the index words decode to the codevector, and
// y is the codevector filtered by h.
TEST(AmrwbAcelp, LoudSearchesGiveConsistentCodeIndexAndFilteredCode) {
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    int same = 0, n = 0;
    for (const Subframe& f : LoudSubframes(60)) {
      int16_t dn[64];
      QZ_BRV_AMRWB_cor_h_x(f.h, f.x, dn);
      const Result r = Ours(mode, dn, f);
      same += r == Theirs(mode, dn, f);
      ExpectConsistent(mode, f, r);
      ++n;
    }
    printf("mode %d: %d of %d loud subframes equal to the oracle's\n", mode, same, n);
  }
}

}  // namespace

namespace {

// Subframe with the given dn, zero cn and the given response.
Result Search(int mode, const int16_t* dn, const int16_t* h) {
  Subframe f{};
  std::copy(h, h + 64, f.h);
  return Ours(mode, dn, f);
}

TEST(AmrwbAcelp, EdgeCasesOfTheSearchOrder) {
  // dn and cn all zero: every sign positive, every stage keeps its first pair, so the pulses
  // land on the first position of each track, several on one position. The energy of h
  // decides the halving from 52 bits up: extract_h of 2 x 5793^2 is 1024 (kept), with
  // h[1] = 182 it is 1025 (halved); 20 to 44 bits never halve.
  struct Case {
    int mode;
    int16_t h1;       // h[1]; h[0] = 5793
    int16_t code[4];  // code at positions 0..3
  };
  const Case cases[] = {
      {0, 0, {512, 512, 0, 0}},
      {1, 182, {512, 512, 512, 512}},
      {2, 182, {1024, 1024, 1024, 1024}},
      {3, 182, {1536, 1536, 1024, 1024}},  // last pair on tracks 0 and 1
      {4, 0, {1536, 1536, 1536, 1536}},
      {4, 182, {768, 768, 768, 768}},
      {5, 0, {2048, 2048, 2048, 2048}},
      {5, 182, {1024, 1024, 1024, 1024}},
      {6, 0, {2560, 2560, 2048, 2048}},  // last pair on tracks 0 and 1
      {6, 182, {1280, 1280, 1024, 1024}},
      {7, 0, {3072, 3072, 3072, 3072}},
      {8, 182, {1536, 1536, 1536, 1536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " h[1] " << c.h1);
    int16_t dn[64] = {}, h[64] = {5793, c.h1};
    const Result r = Search(c.mode, dn, h);
    EXPECT_TRUE(std::equal(c.code, c.code + 4, r.code.begin()));
    EXPECT_TRUE(std::all_of(r.code.begin() + 4, r.code.end(), [](int16_t v) { return v == 0; }));
    Subframe f{};
    std::copy(h, h + 64, f.h);
    ExpectConsistent(c.mode, f, r);
  }
}

TEST(AmrwbAcelp, SignsAreAppliedToDn) {
  // cn decides the signs where it dominates; dn comes back non-negative there, -32768 as
  // 32767.
  for (const int mode : {0, 1, 8}) {
    Subframe f{};
    f.h[0] = 4096;
    int16_t dn[64];
    for (int i = 0; i < 64; ++i) {
      f.cn[i] = static_cast<int16_t>(i % 3 == 0 ? -8000 : 8000);
      dn[i] = static_cast<int16_t>(i % 3 == 0 ? (i == 0 ? -32768 : -100 - i) : 50 + i);
    }
    const Result r = Ours(mode, dn, f);
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(i % 3 == 0 ? (i == 0 ? 32767 : 100 + i) : 50 + i, r.dn[i]) << mode << " " << i;
  }
}

TEST(AmrwbAcelp, EightyEightBitsRunOneIterationInModeEightAndTwoBelow) {
  // Where the second iteration (track order 1, 2, 3, 0) wins, modes 7 and 8 part.
  int differ = 0;
  for (const Subframe& f : SpeechSubframes(300)) {
    int16_t dn[64];
    QZ_BRV_AMRWB_cor_h_x(f.h, f.x, dn);
    differ += !(Ours(7, dn, f) == Ours(8, dn, f));
  }
  EXPECT_GT(differ, 0);
}

TEST(AmrwbAcelp, NoIterationTakenGivesTheDefaultPulsesAndTheirFilteredVector) {
  // A saturated response whose pair energies come out negative: no iteration of the 52-bit
  // search passes its test, and code, index and y all describe pulses 0..11.
  int16_t dn[64] = {}, h[64] = {};
  dn[49] = 13882;
  h[41] = h[42] = h[51] = h[60] = -32768;
  h[46] = h[55] = h[56] = 32767;
  const Result r = Search(4, dn, h);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(i < 12 ? 256 : 0, r.code[i]) << i;
  Subframe f{};
  std::copy(h, h + 64, f.h);
  ExpectConsistent(4, f, r);
  // y: the halved responses of the twelve pulses, Q12 to Q9.
  int16_t y[64];
  for (int i = 0; i < 64; ++i) {
    int s = 0;
    for (int p = 0; p < 12 && p <= i; ++p) s += h[i - p] >> 1;
    y[i] = static_cast<int16_t>((std::clamp(s, -32768, 32767) + 4) >> 3);
  }
  EXPECT_TRUE(std::equal(y, y + 64, r.y.begin()));
}

TEST(AmrwbAcelp, PairSearchEqualsTheOracle) {
  // Random correlations, energies and preselections, every track pair and width, within the
  // magnitudes that the oracle's plain sums hold (its additions wrap where ours saturate).
  std::mt19937 rng(5);
  for (int n = 0; n < 4000; ++n) {
    int16_t dn[64], dn2[64], cor_x[16], cor_y[16];
    int16_t rrixiy[4][256];
    const int scale = 1 << (3 + rng() % 13);
    for (int i = 0; i < 64; ++i) {
      dn[i] = static_cast<int16_t>(static_cast<int>(rng() % 65536 - 32768) / scale);
      dn2[i] = static_cast<int16_t>(static_cast<int>(rng() % 16) - 8);
    }
    for (int i = 0; i < 16; ++i) {
      cor_x[i] = static_cast<int16_t>(static_cast<int>(rng() % 65536 - 32768) / scale);
      cor_y[i] = static_cast<int16_t>(static_cast<int>(rng() % 65536 - 32768) / scale);
    }
    for (auto& row : rrixiy)
      for (int16_t& v : row)
        v = static_cast<int16_t>(static_cast<int>(rng() % 65536 - 32768) / scale);
    const int16_t tx = static_cast<int16_t>(rng() % 4), ty = static_cast<int16_t>((tx + 1) % 4);
    const int16_t nb = static_cast<int16_t>(2 + rng() % 7);
    int16_t ps[2], alp[2], ix[2], iy[2];
    ps[0] = ps[1] = static_cast<int16_t>(static_cast<int>(rng() % 65536 - 32768) / scale);
    alp[0] = alp[1] = static_cast<int16_t>(rng() % 16384);
    ix[0] = ix[1] = tx;
    iy[0] = iy[1] = ty;
    QZ_BRV_AMRWB_search_ixiy(nb, tx, ty, &ps[0], &alp[0], &ix[0], &iy[0], dn, dn2, cor_x, cor_y,
                             rrixiy);
    voenc::search_ixiy(nb, tx, ty, &ps[1], &alp[1], &ix[1], &iy[1], dn, dn2, cor_x, cor_y, rrixiy);
    ASSERT_EQ(ps[0], ps[1]) << n;
    ASSERT_EQ(alp[0], alp[1]) << n;
    ASSERT_EQ(ix[0], ix[1]) << n;
    ASSERT_EQ(iy[0], iy[1]) << n;
  }
}

TEST(AmrwbAcelp, CorrelationsWithPlacedPulsesEqualTheOracle) {
  // A response behind 64 zeros, the filtered vector of a few pulses, random signs and
  // energies; each neighbouring pair of tracks (3, 0 included).
  std::mt19937 rng(9);
  for (int n = 0; n < 500; ++n) {
    int16_t buf[128] = {}, vec[64] = {}, sign[64], rrixix[4][16];
    int16_t* h = buf + 64;
    ImpulseResponse(rng, h);
    for (int k = 0; k < 1 + n % 8; ++k) {
      const int p = static_cast<int>(rng() % 64);
      for (int i = p; i < 64; ++i) vec[i] = static_cast<int16_t>(vec[i] + h[i - p] / 8);
    }
    for (int16_t& s : sign) s = rng() % 2 ? 32767 : -32768;
    for (auto& row : rrixix)
      for (int16_t& v : row) v = static_cast<int16_t>(rng() % 8192);
    for (int16_t tx = 0; tx < 4; ++tx) {
      const int16_t ty = static_cast<int16_t>((tx + 1) % 4);
      int16_t ox[16], oy[16], tx_[16], ty_[16];
      if (tx < 3) {
        QZ_BRV_AMRWB_cor_h_vec_1(h, vec, vec, tx, ty, sign, rrixix, ox, oy);
        voenc::cor_h_vec_012(h, vec, tx, sign, rrixix, tx_, ty_);
        int16_t gx[16], gy[16];
        QZ_BRV_AMRWB_cor_h_vec(h, vec, vec, tx, ty, sign, rrixix, gx, gy);
        ASSERT_TRUE(std::equal(ox, ox + 16, gx) && std::equal(oy, oy + 16, gy));
      } else {
        QZ_BRV_AMRWB_cor_h_vec(h, vec, vec, tx, ty, sign, rrixix, ox, oy);
        voenc::cor_h_vec_30(h, vec, tx, sign, rrixix, tx_, ty_);
      }
      ASSERT_TRUE(std::equal(ox, ox + 16, tx_)) << n << " track " << tx;
      ASSERT_TRUE(std::equal(oy, oy + 16, ty_)) << n << " track " << ty;
    }
  }
}

}  // namespace
