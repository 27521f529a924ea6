// Gain quantisation and decoding of the wideband codec: the quantiser against vo-amrwbenc's
// (which rounds its table products too), its table search against a 64-bit model with rounded
// and with truncated products, and the decoder against opencore-amrwb's over frame sequences
// with losses, plus the concealment rules as cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_opencore.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"

extern "C" {
int16_t QZ_BRV_AMRWB_Q_gain2_truncated(const int16_t* xn, const int16_t* y1, int16_t Q_xn,
                                       const int16_t* y2, const int16_t* code,
                                       const int16_t* g_coeff, int16_t nbits, int16_t* gain_pit,
                                       int32_t* gain_cod, int16_t gp_clip, int16_t* past_qua_en);
int16_t QZ_BRV_AMRWB_Q_gain2_search_truncated(const int16_t* table, int16_t size,
                                              const int16_t* coeff, const int16_t* coeff_lo,
                                              int16_t gcode0);
}

namespace {

struct Subframe {
  int16_t xn[64], y1[64], y2[64], code[64];
  int16_t q_xn;
};

// A plausible subframe: a target, its filtered adaptive part (a scaled, noisy copy), an
// algebraic code of a few pulses and its filtered form.
Subframe RandomSubframe(std::mt19937& rng) {
  Subframe s{};
  std::uniform_int_distribution<int> amp(50, 6000);
  const int a = amp(rng), b = amp(rng);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double corr = u(rng);
  for (int i = 0; i < 64; ++i) {
    s.xn[i] = static_cast<int16_t>(a * u(rng));
    s.y1[i] = static_cast<int16_t>(corr * s.xn[i] + b * 0.3 * u(rng));
    s.y2[i] = static_cast<int16_t>(b * u(rng));
  }
  const int pulses = 2 + static_cast<int>(rng() % 23);
  for (int k = 0; k < pulses; ++k) {
    int16_t& c = s.code[rng() % 64];
    c = static_cast<int16_t>(c + ((rng() & 1) ? 512 : -512));
  }
  s.q_xn = static_cast<int16_t>(rng() % 6);
  return s;
}

void RandomEnergies(std::mt19937& rng, int16_t* e) {
  std::uniform_int_distribution<int> d(-14336, 6000);
  for (int i = 0; i < 4; ++i) e[i] = static_cast<int16_t>(d(rng));
}

TEST(AmrwbGain, QuantiserMatchesTheReferenceEncoder) {
  std::mt19937 rng(2);
  for (int trial = 0; trial < 4000; ++trial) {
    Subframe s = RandomSubframe(rng);
    int16_t g_coeff[4];
    const int16_t gp = voenc::voAWB_G_pitch(s.xn, s.y1, g_coeff, 64);
    const int16_t nbits = (trial & 1) ? 7 : 6;
    const int16_t gp_clip = (trial & 2) ? 1 : 0;
    int16_t mem[4], ref_mem[4];
    RandomEnergies(rng, mem);
    std::copy(mem, mem + 4, ref_mem);
    int16_t gain_pit = gp, ref_pit = gp;
    int32_t gain_cod = 0, ref_cod = 0;
    const int16_t index = QZ_BRV_AMRWB_Q_gain2(s.xn, s.y1, s.q_xn, s.y2, s.code, g_coeff, nbits,
                                               &gain_pit, &gain_cod, gp_clip, mem);
    const int16_t ref = voenc::Q_gain2(s.xn, s.y1, s.q_xn, s.y2, s.code, g_coeff, 64, nbits,
                                       &ref_pit, &ref_cod, gp_clip, ref_mem);
    ASSERT_EQ(index, ref) << "trial " << trial;
    ASSERT_EQ(gain_pit, ref_pit);
    ASSERT_EQ(gain_cod, ref_cod);
    ASSERT_TRUE(std::equal(mem, mem + 4, ref_mem));
  }
}

TEST(AmrwbGain, SearchRangePlacement) {
  // The 7-bit range starts after the compared pitch gains (entries 32..95, or 32..68 when
  // clipping) that lie below the unquantised gain; the clipped 6-bit range ends at 47.
  struct Case {
    int16_t nbits, gp_clip, gain_pit;
    int lo, hi;
  };
  const Case cases[] = {
      {6, 0, 0, 0, 63}, {6, 1, 0, 0, 47},       {7, 0, 0, 0, 63},
      {7, 1, 0, 0, 63}, {7, 0, 32767, 64, 127}, {7, 1, 32767, 37, 100},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    int seen_lo = 128, seen_hi = -1;
    for (int trial = 0; trial < 400; ++trial) {
      Subframe s = RandomSubframe(rng);
      int16_t g_coeff[4], mem[4];
      voenc::voAWB_G_pitch(s.xn, s.y1, g_coeff, 64);
      RandomEnergies(rng, mem);
      int16_t gain_pit = c.gain_pit;
      int32_t gain_cod;
      const int index = QZ_BRV_AMRWB_Q_gain2(s.xn, s.y1, s.q_xn, s.y2, s.code, g_coeff, c.nbits,
                                             &gain_pit, &gain_cod, c.gp_clip, mem);
      seen_lo = std::min(seen_lo, index);
      seen_hi = std::max(seen_hi, index);
    }
    EXPECT_GE(seen_lo, c.lo) << c.nbits << " bits, clip " << c.gp_clip << ", " << c.gain_pit;
    EXPECT_LE(seen_hi, c.hi) << c.nbits << " bits, clip " << c.gp_clip << ", " << c.gain_pit;
  }
}

// The table search in plain 64-bit arithmetic, every accumulation clamped to 32 bits.
int ModelSearch(const int16_t* table, int size, const int16_t* coeff, const int16_t* coeff_lo,
                int16_t gcode0, bool rounded) {
  auto product = [rounded](int64_t a, int64_t b) {
    return static_cast<int16_t>((a * b + (rounded ? 0x4000 : 0)) >> 15);
  };
  auto clamp = [](int64_t v) {
    return std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX);
  };
  int64_t best = INT32_MAX;
  int best_i = 0;
  for (int i = 0; i < size; ++i) {
    const int64_t g_pitch = table[2 * i];
    const int64_t g_code = product(table[2 * i + 1], gcode0);
    const int64_t g2_pitch = product(g_pitch, g_pitch);
    const int64_t g_pit_cod = product(g_code, g_pitch);
    const int64_t sq = clamp(2 * g_code * g_code);
    const int64_t g2_code = sq >> 16;
    const int64_t g2_code_lo = (sq >> 1) - g2_code * 32768;
    int64_t d = clamp(2 * coeff[2] * g2_code_lo) >> 3;
    const int64_t lo_terms[5] = {g2_pitch, g_pitch, g2_code, g_code, g_pit_cod};
    for (int k = 0; k < 5; ++k) d = clamp(d + 2 * coeff_lo[k] * lo_terms[k]);
    d >>= 12;
    for (int k = 0; k < 5; ++k) d = clamp(d + 2 * coeff[k] * lo_terms[k]);
    if (d < best) best = d, best_i = i;
  }
  return best_i;
}

TEST(AmrwbGain, TableSearchMatchesA64BitModel) {
  using Search = int16_t (*)(const int16_t*, int16_t, const int16_t*, const int16_t*, int16_t);
  const struct {
    Search search;
    bool rounded;
  } forms[] = {{QZ_BRV_AMRWB_Q_gain2_search, true}, {QZ_BRV_AMRWB_Q_gain2_search_truncated, false}};
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> hi(-8192, 8191), lo(-4096, 4095), g0(16384, 32767);
  int differ = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    int16_t coeff[5], coeff_lo[5];
    for (int k = 0; k < 5; ++k) coeff[k] = static_cast<int16_t>(hi(rng));
    for (int k = 0; k < 5; ++k) coeff_lo[k] = static_cast<int16_t>(lo(rng));
    coeff[0] = static_cast<int16_t>(std::abs(coeff[0]));  // the energies are positive
    coeff[2] = static_cast<int16_t>(std::abs(coeff[2]));
    const int16_t gcode0 = static_cast<int16_t>(g0(rng));
    const bool six = trial & 1;
    const int16_t* table = six ? QZ_BRV_AMRWB_t_qua_gain6b : QZ_BRV_AMRWB_t_qua_gain7b;
    const int min_ind = six ? 0 : static_cast<int>(rng() % 65);
    const int16_t size = (six && (trial & 2)) ? 48 : 64;
    int got[2];
    for (int f = 0; f < 2; ++f) {
      got[f] = forms[f].search(table + 2 * min_ind, size, coeff, coeff_lo, gcode0);
      ASSERT_EQ(got[f],
                ModelSearch(table + 2 * min_ind, size, coeff, coeff_lo, gcode0, forms[f].rounded))
          << "trial " << trial << (forms[f].rounded ? " rounded" : " truncated");
    }
    differ += got[0] != got[1];
  }
  EXPECT_GT(differ, 0) << "rounding never changed a choice";
}

TEST(AmrwbGain, TableSearchTiesGoToTheLowerIndex) {
  // All distances equal: the first entry.
  const int16_t zero[5] = {};
  EXPECT_EQ(QZ_BRV_AMRWB_Q_gain2_search(QZ_BRV_AMRWB_t_qua_gain7b, 64, zero, zero, 20000), 0);
  // Entries 35 and 36 of the 7-bit table share the largest pitch gain, 8007, of entries
  // 20..36; a negative weight on the pitch gain alone makes them tie in the blocks 20..35 and
  // 36..51 of a search from entry 20.
  ASSERT_EQ(QZ_BRV_AMRWB_t_qua_gain7b[70], 8007);
  ASSERT_EQ(QZ_BRV_AMRWB_t_qua_gain7b[72], 8007);
  const int16_t coeff[5] = {0, -4000, 0, 0, 0};
  for (auto search : {QZ_BRV_AMRWB_Q_gain2_search, QZ_BRV_AMRWB_Q_gain2_search_truncated}) {
    EXPECT_EQ(search(QZ_BRV_AMRWB_t_qua_gain7b + 2 * 20, 17, coeff, zero, 20000), 15);
    EXPECT_EQ(ModelSearch(QZ_BRV_AMRWB_t_qua_gain7b + 2 * 20, 17, coeff, zero, 20000, true), 15);
  }
}

// Our gain memory in opencore's layout: past_qua_en[4], past_gain_pit, past_gain_code, prev_gc,
// pbuf[5], gbuf[5], pbuf2[5].
void ToOpencore(const int16_t* ours, int16_t* oc) {
  std::copy(ours, ours + 4, oc);
  oc[4] = ours[10];
  oc[5] = ours[11];
  oc[6] = ours[9];
  std::copy(ours + 4, ours + 9, oc + 7);
  std::copy(ours + 12, ours + 22, oc + 12);
}

TEST(AmrwbGain, DecoderMatchesTheReferenceDecoderOverLosses) {
  // Each subframe starts both decoders from our memory. opencore shifts the five-gain
  // histories of a good frame by repeating their second entry (the newest old one is lost);
  // for a bad frame it takes half the mean of the past energies where the codec takes the mean,
  // and keeps the oldest energy where the codec shifts it out. There our memory is checked
  // against those rules instead.
  std::mt19937 rng(22);
  for (int run = 0; run < 40; ++run) {
    int16_t mem[22] = {-14336, -14336, -14336, -14336};
    int16_t prev_bfi = 0;
    for (int sub = 0; sub < 400; ++sub) {
      Subframe s = RandomSubframe(rng);
      const int16_t nbits = (run & 1) ? 7 : 6;
      const int16_t index = static_cast<int16_t>(rng() % (nbits == 6 ? 64 : 128));
      const int16_t bfi = (rng() % 4 == 0) ? 1 : 0;
      const int16_t state = static_cast<int16_t>(rng() % 7);
      const int16_t unusable = static_cast<int16_t>(rng() & 1);
      const int16_t vad_hist = static_cast<int16_t>(rng() % 5);
      int16_t oc[22], before[22];
      ToOpencore(mem, oc);
      std::copy(mem, mem + 22, before);
      int16_t pit, ref_pit;
      int32_t cod, ref_cod;
      QZ_BRV_AMRWB_D_gain2(index, nbits, s.code, &pit, &cod, &bfi, prev_bfi, state, unusable,
                           vad_hist, mem);
      opencore_wb::dec_gain2_amr_wb(index, nbits, s.code, 64, &ref_pit, &ref_cod, bfi, prev_bfi,
                                    state, unusable, vad_hist, oc);
      ASSERT_EQ(pit, ref_pit) << run << "/" << sub;
      ASSERT_EQ(cod, ref_cod) << run << "/" << sub;
      int16_t ours[22];
      ToOpencore(mem, ours);
      const int compared = bfi ? 22 : 7;  // good frames: the words before the histories
      for (int i = bfi ? 4 : 0; i < compared; ++i) {
        ASSERT_EQ(ours[i], oc[i]) << run << "/" << sub << " " << i;
      }
      if (bfi) {
        const int mean = (before[0] + before[1] + before[2] + before[3]) >> 2;
        ASSERT_EQ(mem[0], std::max(-14336, mean - 3072));
        ASSERT_TRUE(std::equal(mem + 1, mem + 4, before));
      }
      if (!bfi) {
        for (int b : {4, 12, 17}) {  // pbuf, gbuf, pbuf2
          for (int i = 0; i < 4; ++i) ASSERT_EQ(mem[b + i], before[b + i + 1]);
        }
        ASSERT_EQ(mem[8], pit);
        ASSERT_EQ(mem[21], pit);
        ASSERT_EQ(mem[16], mem[11]);
      } else {
        ASSERT_TRUE(std::equal(mem + 17, mem + 22, before + 17)) << "pbuf2 kept";
      }
      prev_bfi = bfi;
    }
  }
}

TEST(AmrwbGain, DecoderConcealmentCases) {
  int16_t code[64] = {};
  code[0] = 512;
  code[33] = -512;
  struct Case {
    const char* what;
    int16_t bfi, prev_bfi, state, unusable, vad_hist;
    int16_t pbuf[5], gbuf[5], prev_gc, past_qua_en;
    int16_t want_pit;          // -1: not checked
    int16_t want_code_memory;  // past_gain_code after the call, -1: not checked
    int16_t want_energy;       // past_qua_en[0] after the call, 0: not checked
  };
  const Case cases[] = {
      {"usable bad frame, state 1",
       1,
       0,
       1,
       0,
       0,
       {9000, 16000, 17000, 17000, 100},
       {80, 80, 80, 80, 80},
       0,
       -5000,
       static_cast<int16_t>((32113 * 15565) >> 15),
       static_cast<int16_t>((32113 * 80) >> 15),
       -8072},
      {"unusable bad frame, state 2",
       1,
       0,
       2,
       1,
       0,
       {1000, 2000, 3000, 4000, 5000},
       {10, 20, 30, 40, 50},
       0,
       -5000,
       static_cast<int16_t>((29491 * 3000) >> 15),
       static_cast<int16_t>((8192 * 30) >> 15),
       0},
      {"non-speech history keeps the median",
       1,
       0,
       6,
       1,
       3,
       {0, 0, 0, 0, 0},
       {500, 700, 600, 900, 100},
       0,
       -5000,
       0,
       600,
       0},
      {"energy floor", 1, 0, 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, -14336, 0, 0, -14336},
  };
  for (const Case& c : cases) {
    int16_t mem[22] = {};
    for (int i = 0; i < 4; ++i) mem[i] = c.past_qua_en;
    std::copy(c.pbuf, c.pbuf + 5, mem + 4);
    std::copy(c.gbuf, c.gbuf + 5, mem + 12);
    mem[9] = c.prev_gc;
    int16_t pit;
    int32_t cod;
    QZ_BRV_AMRWB_D_gain2(0, 6, code, &pit, &cod, &c.bfi, c.prev_bfi, c.state, c.unusable,
                         c.vad_hist, mem);
    if (c.want_pit >= 0) {
      EXPECT_EQ(pit, c.want_pit) << c.what;
    }
    if (c.want_code_memory >= 0) {
      EXPECT_EQ(mem[11], c.want_code_memory) << c.what;
    }
    if (c.want_energy != 0) {
      EXPECT_EQ(mem[0], c.want_energy) << c.what;
    }
  }

  // After a bad frame a decoded gain above 100 and above 1.25 prev_gc is held to 1.25
  // prev_gc: the largest entry with a high predicted gain, prev_gc 8 (1.0 in Q3).
  int16_t mem[22] = {6000, 6000, 6000, 6000};
  mem[9] = 8;
  const int16_t good = 0;
  int16_t pit;
  int32_t cod, free_cod;
  int16_t free_mem[22];
  std::copy(mem, mem + 22, free_mem);
  QZ_BRV_AMRWB_D_gain2(127, 7, code, &pit, &free_cod, &good, 0, 0, 0, 0, free_mem);
  QZ_BRV_AMRWB_D_gain2(127, 7, code, &pit, &cod, &good, 1, 0, 0, 0, mem);
  EXPECT_EQ(mem[11], 10) << "1.25 x prev_gc in Q3";
  EXPECT_GT(free_mem[11], mem[11]);
  EXPECT_LT(cod, free_cod);
}

TEST(AmrwbGain, MedianOfFive) {
  const int16_t x[] = {115, 18, 40, 40, 90};
  EXPECT_EQ(QZ_BRV_AMRWB_median5(x + 2), 40);
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20000; ++trial) {
    int16_t v[5];
    // Mostly few distinct values (ties), now and then the full range.
    for (auto& e : v) {
      e = static_cast<int16_t>(trial % 3 ? static_cast<int>(rng() % 8) - 4 : rng());
    }
    int16_t sorted[5];
    std::copy(v, v + 5, sorted);
    std::sort(sorted, sorted + 5);
    ASSERT_EQ(QZ_BRV_AMRWB_median5(v + 2), sorted[2]);
    ASSERT_EQ(QZ_BRV_AMRWB_median5(v + 2), opencore_wb::median5(v + 2));
  }
  int16_t hist[5] = {40, 40, 40, 40, 40};
  EXPECT_EQ(QZ_BRV_AMRWB_Med_olag(90, hist), 40);
  EXPECT_EQ(QZ_BRV_AMRWB_Med_olag(90, hist), 40);
  EXPECT_EQ(QZ_BRV_AMRWB_Med_olag(90, hist), 90);
  EXPECT_EQ(hist[0], 90);
  EXPECT_EQ(hist[4], 40);
}

}  // namespace
