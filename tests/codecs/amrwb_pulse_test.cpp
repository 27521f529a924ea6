// Pulse index coding of the wideband algebraic codebook: every coder's index decodes back to
// the same multiset of signed pulses, the indices equal vo-amrwbenc's coders and the decoded
// pulses opencore-amrwb's decoders, and the subframe decoders build the codevector that the
// pulses describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_opencore.h"
#include "amrwb_voenc.h"

namespace {

using Pulses = std::vector<int16_t>;

// A random list of `count` pulses on a track of 2^n places: places may repeat, and each place
// keeps one sign (the search's sign is a function of the position).
Pulses RandomPulses(std::mt19937& rng, int count, int n) {
  std::vector<int16_t> sign_of(1 << n);
  for (auto& s : sign_of) s = static_cast<int16_t>((rng() & 1) * 16);
  // Draw from a few places now and then, so that shared places are common.
  const int places = (rng() % 3 == 0) ? 2 : (1 << n);
  Pulses p;
  for (int k = 0; k < count; ++k) {
    const int m = static_cast<int>(rng() % places) * ((1 << n) / places);
    p.push_back(static_cast<int16_t>(m + sign_of[m]));
  }
  return p;
}

Pulses Sorted(Pulses p) {
  std::sort(p.begin(), p.end());
  return p;
}

int32_t OursQuant(const Pulses& p, int n) {
  const int16_t N = static_cast<int16_t>(n);
  switch (p.size()) {
    case 1:
      return QZ_BRV_AMRWB_quant_1p_N1(p[0], N);
    case 2:
      return QZ_BRV_AMRWB_quant_2p_2N1(p[0], p[1], N);
    case 3:
      return QZ_BRV_AMRWB_quant_3p_3N1(p[0], p[1], p[2], N);
    case 4:
      return QZ_BRV_AMRWB_quant_4p_4N(p.data(), N);
    case 5:
      return QZ_BRV_AMRWB_quant_5p_5N(p.data(), N);
    default:
      return QZ_BRV_AMRWB_quant_6p_6N_2(p.data(), N);
  }
}

int32_t VoQuant(Pulses p, int n) {
  const int16_t N = static_cast<int16_t>(n);
  switch (p.size()) {
    case 1:
      return voenc::quant_1p_N1(p[0], N);
    case 2:
      return voenc::quant_2p_2N1(p[0], p[1], N);
    case 3:
      return voenc::quant_3p_3N1(p[0], p[1], p[2], N);
    case 4:
      return voenc::quant_4p_4N(p.data(), N);
    case 5:
      return voenc::quant_5p_5N(p.data(), N);
    default:
      return voenc::quant_6p_6N_2(p.data(), N);
  }
}

Pulses OursDec(int32_t index, size_t count, int n) {
  Pulses p(count, -1);
  const int16_t N = static_cast<int16_t>(n);
  switch (count) {
    case 1:
      QZ_BRV_AMRWB_dec_1p_N1(index, N, 0, p.data());
      break;
    case 2:
      QZ_BRV_AMRWB_dec_2p_2N1(index, N, 0, p.data());
      break;
    case 3:
      QZ_BRV_AMRWB_dec_3p_3N1(index, N, 0, p.data());
      break;
    case 4:
      QZ_BRV_AMRWB_dec_4p_4N(index, N, 0, p.data());
      break;
    case 5:
      QZ_BRV_AMRWB_dec_5p_5N(index, N, 0, p.data());
      break;
    default:
      QZ_BRV_AMRWB_dec_6p_6N_2(index, N, 0, p.data());
      break;
  }
  return p;
}

Pulses OpencoreDec(int32_t index, size_t count, int n) {
  Pulses p(count, -1);
  const int16_t N = static_cast<int16_t>(n);
  switch (count) {
    case 1:
      opencore_wb::dec_1p_N1(index, N, 0, p.data());
      break;
    case 2:
      opencore_wb::dec_2p_2N1(index, N, 0, p.data());
      break;
    case 3:
      opencore_wb::dec_3p_3N1(index, N, 0, p.data());
      break;
    case 4:
      opencore_wb::dec_4p_4N(index, N, 0, p.data());
      break;
    case 5:
      opencore_wb::dec_5p_5N(index, N, 0, p.data());
      break;
    default:
      opencore_wb::dec_6p_6N_2(index, N, 0, p.data());
      break;
  }
  return p;
}

// Index width of `count` pulses at width n.
int Bits(size_t count, int n) {
  const int bits[] = {0, n + 1, 2 * n + 1, 3 * n + 1, 4 * n, 5 * n, 6 * n - 2};
  return bits[count];
}

TEST(AmrwbPulse, EveryCoderRoundTripsAndMatchesTheReference) {
  std::mt19937 rng(1713);
  for (size_t count = 1; count <= 6; ++count) {
    // Every width the nested coders reach, up to the 4 of a track (bit 4 is the sign).
    const int min_width[] = {0, 1, 1, 2, 3, 3, 4};
    for (int n = min_width[count]; n <= 4; ++n) {
      for (int trial = 0; trial < 3000; ++trial) {
        const Pulses p = RandomPulses(rng, static_cast<int>(count), n);
        const int32_t index = OursQuant(p, n);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, int32_t{1} << Bits(count, n)) << count << " pulses, N " << n;
        ASSERT_EQ(index, VoQuant(p, n)) << count << " pulses, N " << n << ", trial " << trial;
        const Pulses back = OursDec(index, count, n);
        ASSERT_EQ(Sorted(back), Sorted(p)) << count << " pulses, N " << n << ", trial " << trial;
        ASSERT_EQ(back, OpencoreDec(index, count, n)) << count << " pulses, N " << n;
      }
    }
  }
}

TEST(AmrwbPulse, DecodersMatchTheReferenceOnEveryIndexOfATrack) {
  // Indices no coder produces (opposite signs on one place, unused selector patterns)
  // still decode as the reference decodes them. Six pulses: a spread sample of 2^22.
  for (size_t count = 1; count <= 6; ++count) {
    const int32_t end = int32_t{1} << Bits(count, 4);
    const int32_t step = count == 6 ? 97 : 1;
    for (int32_t index = 0; index < end; index += step) {
      ASSERT_EQ(OursDec(index, count, 4), OpencoreDec(index, count, 4))
          << count << " pulses, index " << index;
    }
  }
}

TEST(AmrwbPulse, WorkedValues) {
  struct Case {
    const char* what;
    int32_t got, want;
  };
  Pulses all_upper = {8, 9 + 16, 15, 12};
  Pulses all_lower = {0, 1 + 16, 7, 3};
  const int32_t upper = QZ_BRV_AMRWB_quant_4p_4N(all_upper.data(), 4);
  const int32_t lower = QZ_BRV_AMRWB_quant_4p_4N(all_lower.data(), 4);
  const Case cases[] = {
      {"two positive at 3 and 9", QZ_BRV_AMRWB_quant_2p_2N1(3, 9, 4), 57},
      {"+9 and -3", QZ_BRV_AMRWB_quant_2p_2N1(9, 19, 4), 147},
      {"-3 and +9", QZ_BRV_AMRWB_quant_2p_2N1(19, 9, 4), 147},
      {"four upper: bits 14..15", upper >> 14, 0},
      {"four upper: bit 13", (upper >> 13) & 1, 1},
      {"four lower: bits 13..15", lower >> 13, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(OursDec(147, 2, 4), (Pulses{9, 19}));
}

TEST(AmrwbPulse, TwoTrackCodevector) {
  int16_t code[64], want[64];
  QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(0, code);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(code[i], i < 2 ? 512 : 0) << i;
  QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(0xFFF, code);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(code[i], i >= 62 ? -512 : 0) << i;
  for (int16_t index = 0; index < 4096; ++index) {
    QZ_BRV_AMRWB_DEC_ACELP_2t64_fx(index, code);
    opencore_wb::dec_acelp_2p_in_64(index, want);
    ASSERT_TRUE(std::equal(code, code + 64, want)) << index;
  }
}

// The words of one subframe from per-track pulse lists, split as the frame carries them.
struct Layout {
  int16_t nbbits;
  int pulses[4];
  int split;  // low-part width of the modes with eight words, 0 for four words
};

TEST(AmrwbPulse, FourTrackCodevectorOfEveryMode) {
  const Layout layouts[] = {{20, {1, 1, 1, 1}, 0},  {36, {2, 2, 2, 2}, 0},  {44, {3, 3, 2, 2}, 0},
                            {52, {3, 3, 3, 3}, 0},  {64, {4, 4, 4, 4}, 14}, {72, {5, 5, 4, 4}, 0},
                            {88, {6, 6, 6, 6}, 11}, {100, {6, 6, 6, 6}, 11}};
  std::mt19937 rng(88);
  for (const Layout& l : layouts) {
    for (int trial = 0; trial < 500; ++trial) {
      int16_t words[8] = {};
      int32_t want[64] = {};
      for (int t = 0; t < 4; ++t) {
        const Pulses p = RandomPulses(rng, l.pulses[t], 4);
        for (int16_t x : p) want[4 * (x & 15) + t] += (x & 16) ? -512 : 512;
        const int32_t index = OursQuant(p, 4);
        const int split = l.nbbits == 72 ? (t < 2 ? 10 : 14) : l.split;
        if (split == 0) {
          words[t] = static_cast<int16_t>(index);
        } else {
          words[t] = static_cast<int16_t>(index >> split);
          words[t + 4] = static_cast<int16_t>(index & ((1 << split) - 1));
        }
      }
      int16_t code[64], ref[64];
      QZ_BRV_AMRWB_DEC_ACELP_4t64_fx(words, l.nbbits, code);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(code[i], want[i]) << l.nbbits << " bits, " << i;
      opencore_wb::dec_acelp_4p_in_64(words, l.nbbits == 100 ? 88 : l.nbbits, ref);
      ASSERT_TRUE(std::equal(code, code + 64, ref)) << l.nbbits;
    }
  }
}

TEST(AmrwbPulse, AddPulsesSumsSharedPlacesAndSaturates) {
  int16_t code[64] = {};
  const int16_t pos[] = {5, 5, 5, 16 + 2};
  QZ_BRV_AMRWB_add_pulses(pos, 4, 3, code);
  EXPECT_EQ(code[4 * 5 + 3], 1536);
  EXPECT_EQ(code[4 * 2 + 3], -512);
  code[0] = 32500;
  const int16_t one = 0;
  QZ_BRV_AMRWB_add_pulses(&one, 1, 0, code);
  EXPECT_EQ(code[0], 32767);
}

TEST(AmrwbPulse, InsertionSort) {
  struct Case {
    std::vector<int16_t> in, want;
    int16_t n;
  };
  const Case cases[] = {
      {{40, 40, 20, 60, 30}, {20, 30, 40, 40, 60}, 5},
      {{3, 2, 1}, {3, 2, 1}, 0},
      {{-32768, 32767, 0, -1, 5}, {-32768, -1, 0, 5, 32767}, 5},
      {{9, 8, 7, 6, 5}, {8, 9, 7, 6, 5}, 2},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> v = c.in, ref = c.in;
    QZ_BRV_AMRWB_insertion_sort(v.data(), c.n);
    opencore_wb::insertion_sort(ref.data(), c.n);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(v, ref);
  }
}

}  // namespace
