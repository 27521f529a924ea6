// The pitch steps of the wideband encoder's frame: the open-loop drive (median smoothing,
// adaptive weight, tone flags) against a model over the already checked open-loop search and
// vo-amrwbenc's tone detection, its weighting sequence on synthetic voiced and unvoiced
// halves, the closed-loop ranges and lag parameters as tables and through a decoder-side
// reading, the clipped pitch gain and the subframe search of each mode against
// vo-amrwbenc's routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_speech.h"
#include "amrwb_voenc.h"

namespace {

using codec_test::ImpulseResponse;
using zev_bop::mult;

// ---- Open-loop drive -------------------------------------------------------------------

// The fields the drive owns, stepped as the drive is meant to step them: the search itself is
// the codec's (held against its sequential model elsewhere), the median is taken by sorting and
// the tone flags by vo-amrwbenc.
struct DriveModel {
  QZ_BRV_AMRWB_EncState st;

  int16_t Call(const int16_t* wsp, int16_t L_frame) {
    const int16_t lag = QZ_BRV_AMRWB_Pitch_med_ol(wsp, L_frame, st.old_T0_med, &st.ol_gain,
                                                  &st.hp_wsp_mem, st.old_hp_wsp, st.ol_wght_flg);
    if (st.ol_gain > 19661) {
      for (int i = 4; i > 0; --i) st.old_ol_lag[i] = st.old_ol_lag[i - 1];
      st.old_ol_lag[0] = lag;
      int16_t sorted[5];
      std::copy(st.old_ol_lag, st.old_ol_lag + 5, sorted);
      std::sort(sorted, sorted + 5);
      st.old_T0_med = sorted[2];
      st.ada_w = 32767;
    } else {
      st.ada_w = mult(st.ada_w, 29491);
    }
    st.ol_wght_flg = st.ada_w >= 26214;
    voenc::wb_vad_tone_detection(&st.vadSt, st.ol_gain);
    return static_cast<int16_t>(2 * lag);
  }
};

void ExpectSameDrive(const QZ_BRV_AMRWB_EncState& a, const QZ_BRV_AMRWB_EncState& b, size_t pos) {
  EXPECT_EQ(a.ol_gain, b.ol_gain) << pos;
  EXPECT_EQ(a.ada_w, b.ada_w) << pos;
  EXPECT_EQ(a.ol_wght_flg, b.ol_wght_flg) << pos;
  EXPECT_EQ(a.old_T0_med, b.old_T0_med) << pos;
  EXPECT_TRUE(std::equal(a.old_ol_lag, a.old_ol_lag + 5, b.old_ol_lag)) << pos;
  EXPECT_TRUE(std::equal(a.old_hp_wsp, a.old_hp_wsp + 243, b.old_hp_wsp)) << pos;
  EXPECT_EQ(a.vadSt.tone_flag, b.vadSt.tone_flag) << pos;
}

TEST(AmrwbPitchEnc, OpenLoopDriveOverSpeechFollowsTheRule) {
  const std::vector<int16_t> wsp = codec_test::DecimatedSpeech(3, 3.0);
  for (const int16_t mode : {0, 2, 8, 9}) {
    SCOPED_TRACE(mode);
    QZ_BRV_AMRWB_EncState st;
    QZ_BRV_AMRWB_encode_init(&st);
    DriveModel model{st};
    int on = 0, off_after_on = 0, tones = 0, weak = 0;
    for (size_t pos = 115; pos + 128 <= wsp.size(); pos += 128) {
      QZ_BRV_AMRWB_LagTrack track{};
      const int16_t was_on = st.ol_wght_flg;
      QZ_BRV_AMRWB_ol_pitch(&st, &wsp[pos], mode, &track);
      const int16_t t_op = model.Call(&wsp[pos], mode == 0 ? 128 : 64);
      const int16_t t_op2 = mode == 0 ? t_op : model.Call(&wsp[pos + 64], 64);
      ASSERT_EQ(track.T_op, t_op) << pos;
      ASSERT_EQ(track.T_op2, t_op2) << pos;
      ExpectSameDrive(st, model.st, pos);
      ASSERT_TRUE(track.T_op >= 36 && track.T_op <= 230 && track.T_op % 2 == 0);
      on += st.ol_wght_flg;
      off_after_on += was_on && !st.ol_wght_flg;
      tones += (st.vadSt.tone_flag & 0x4000) != 0;
      weak += st.ol_gain <= 19661;
    }
    // The fixture reaches every branch: weighting on and off again, tone flags, weak halves.
    EXPECT_GT(on, 0);
    EXPECT_GT(off_after_on, 0);
    EXPECT_GT(tones, 0);
    EXPECT_GT(weak, 0);
  }
}

// A half of strong periodicity (pulses every `period` samples) or of white noise.
void FillHalf(std::vector<int16_t>& s, size_t at, bool voiced, std::mt19937& rng) {
  std::uniform_int_distribution<int> noise(-3000, 3000);
  for (size_t i = at; i < at + 64; ++i) {
    s[i] = static_cast<int16_t>(voiced ? (i % 45 == 0 ? 3000 : noise(rng) / 30) : noise(rng));
  }
}

TEST(AmrwbPitchEnc, WeightingStaysOnForTwoWeakEstimatesAndTheToneFlagsShift) {
  std::mt19937 rng(7);
  // Voiced halves first (long enough to fill the history), then unvoiced ones.
  const bool voiced[] = {true, true, true, true, true, true, false, false, false, false};
  // 115 samples of history and one voiced warm-up half come first.
  constexpr size_t kStart = 115 + 64;
  std::vector<int16_t> s(kStart + 64 * std::size(voiced));
  for (size_t i = 0; i < 115; ++i) s[i] = static_cast<int16_t>(i % 45 == 0 ? 3000 : 0);
  FillHalf(s, 115, true, rng);
  for (size_t k = 0; k < std::size(voiced); ++k) FillHalf(s, kStart + 64 * k, voiced[k], rng);

  QZ_BRV_AMRWB_EncState st;
  QZ_BRV_AMRWB_encode_init(&st);
  // One estimate on the history fills the high-passed history the gain is measured on; the
  // fields of the drive then start again from their reset values.
  QZ_BRV_AMRWB_ol_lag(&st, &s[115], 64);
  QZ_BRV_AMRWB_EncState fresh;
  QZ_BRV_AMRWB_encode_init(&fresh);
  std::copy(fresh.old_ol_lag, fresh.old_ol_lag + 5, st.old_ol_lag);
  st.old_T0_med = fresh.old_T0_med;
  st.ada_w = fresh.ada_w;
  st.ol_wght_flg = fresh.ol_wght_flg;
  st.vadSt.tone_flag = fresh.vadSt.tone_flag;
  // ada_w after each estimate of the weak run: 0.9 of the previous one.
  const int16_t weak_weights[] = {29490, 26540, 23885, 21496};
  const int16_t weak_flags[] = {1, 1, 0, 0};
  int16_t expected_tones = 0, med_before_weak = 0;
  for (size_t k = 0; k < std::size(voiced); ++k) {
    const int16_t lag = QZ_BRV_AMRWB_ol_lag(&st, &s[kStart + 64 * k], 64);
    expected_tones = static_cast<int16_t>((expected_tones >> 1) | (st.ol_gain > 21298) << 14);
    EXPECT_EQ(st.vadSt.tone_flag, expected_tones) << k;
    if (voiced[k]) {
      ASSERT_GT(st.ol_gain, 21298) << "fixture: voiced half " << k;
      EXPECT_EQ(lag, 90) << k;
      EXPECT_EQ(st.ada_w, 32767);
      EXPECT_EQ(st.ol_wght_flg, 1);
      EXPECT_EQ(st.old_ol_lag[0], 45);
      // The median follows the lag once three of the five history entries hold it.
      EXPECT_EQ(st.old_T0_med, k >= 2 ? 45 : 40) << k;
      med_before_weak = st.old_T0_med;
    } else {
      ASSERT_LE(st.ol_gain, 19661) << "fixture: unvoiced half " << k;
      const size_t w = k - 6;
      EXPECT_EQ(st.ada_w, weak_weights[w]) << k;
      EXPECT_EQ(st.ol_wght_flg, weak_flags[w]) << k;
      EXPECT_EQ(st.old_T0_med, med_before_weak) << "weak estimates leave the median";
      EXPECT_EQ(st.old_ol_lag[0], 45) << "and the history";
    }
  }
  // The flags of the six voiced halves, four places down.
  EXPECT_EQ(st.vadSt.tone_flag, 0x07E0);
}

TEST(AmrwbPitchEnc, ToneDetectionMatchesTheReference) {
  const int16_t gains[] = {0, 21298, 21299, 32767, -32768, 19661, 30000, 21297};
  const int16_t starts[] = {0, 0x4000, 0x7FFF, 0x2AAA, 0x0001, -1};
  for (const int16_t start : starts) {
    for (const int16_t g : gains) {
      QZ_BRV_AMRWB_VadState ours{}, ref{};
      ours.tone_flag = ref.tone_flag = start;
      QZ_BRV_AMRWB_wb_vad_tone_detection(&ours, g);
      voenc::wb_vad_tone_detection(&ref, g);
      EXPECT_EQ(ours.tone_flag, ref.tone_flag) << start << " " << g;
    }
  }
}

// ---- Closed-loop ranges and lag parameters ---------------------------------------------

TEST(AmrwbPitchEnc, SearchRanges) {
  struct Case {
    int16_t T, min, max;
  };
  const Case cases[] = {{36, 34, 49},    {41, 34, 49},    {42, 34, 49},
                        {43, 35, 50},    {80, 72, 87},    {223, 215, 230},
                        {224, 216, 231}, {230, 216, 231}, {231, 216, 231}};
  for (const Case& c : cases) {
    int16_t lo, hi;
    QZ_BRV_AMRWB_pitch_range(c.T, &lo, &hi);
    EXPECT_EQ(lo, c.min) << c.T;
    EXPECT_EQ(hi, c.max) << c.T;
  }
}

TEST(AmrwbPitchEnc, SubframeFlagsAndLagWidthsPerMode) {
  struct Case {
    int16_t mode, flags[4], bits[4];
  };
  const Case cases[] = {
      {0, {0, 64, 128, 192}, {8, 5, 5, 5}}, {1, {0, 64, 0, 192}, {8, 5, 8, 5}},
      {2, {0, 64, 0, 192}, {9, 6, 9, 6}},   {5, {0, 64, 0, 192}, {9, 6, 9, 6}},
      {8, {0, 64, 0, 192}, {9, 6, 9, 6}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) {
      const int16_t flag = QZ_BRV_AMRWB_pit_flag(c.mode, static_cast<int16_t>(64 * k));
      EXPECT_EQ(flag, c.flags[k]) << "mode " << c.mode << " subframe " << k;
      EXPECT_EQ(QZ_BRV_AMRWB_lag_bits(c.mode, flag), c.bits[k]) << c.mode << " " << k;
    }
  }
}

// The lag and fraction a decoder reads from a parameter (the resolution regions counted from
// the bottom of the coded range).
void DecodeLag(int mode, int pit_flag, int index, int t0_min, int* T0, int* frac) {
  const bool low = mode <= 1;
  if (pit_flag != 0) {
    const int step = low ? 2 : 4;
    *T0 = t0_min + index / step;
    *frac = (index % step) * (4 / step);
    return;
  }
  const int fr2 = low ? 34 : 128, fr1 = low ? 92 : 160;
  const int quarter = (fr2 - 34) * 4, half = quarter + (fr1 - fr2) * 2;
  if (index < quarter) {
    *T0 = 34 + index / 4, *frac = index % 4;
  } else if (index < half) {
    *T0 = fr2 + (index - quarter) / 2, *frac = (index - quarter) % 2 * 2;
  } else {
    *T0 = fr1 + index - half, *frac = 0;
  }
}

TEST(AmrwbPitchEnc, LagParametersWorkedValues) {
  struct Case {
    int16_t mode, pit_flag, T0, frac, t0_min, index;
  };
  const Case cases[] = {
      // Modes 2..8, lag coded whole: quarter, half and integer resolution.
      {2, 0, 34, 0, 34, 0},
      {2, 0, 127, 3, 120, 375},
      {2, 0, 128, 0, 120, 376},
      {2, 0, 159, 2, 151, 439},
      {2, 0, 160, 0, 152, 440},
      {8, 0, 231, 0, 216, 511},
      // Relative to the range: four steps per lag.
      {2, 64, 40, 1, 40, 1},
      {8, 192, 231, 3, 216, 63},
      // Modes 0 and 1: half resolution below 92, then integer.
      {0, 0, 34, 0, 34, 0},
      {1, 0, 91, 2, 83, 115},
      {1, 0, 92, 0, 84, 116},
      {0, 0, 231, 0, 216, 255},
      {0, 128, 50, 2, 45, 11},
      {1, 192, 60, 2, 45, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QZ_BRV_AMRWB_lag_index(c.mode, c.pit_flag, c.T0, c.frac, c.t0_min), c.index)
        << "mode " << c.mode << " T0 " << c.T0 << " frac " << c.frac;
  }
}

TEST(AmrwbPitchEnc, EveryCodableLagReadsBackWithinItsWidth) {
  for (const int16_t mode : {0, 1, 2, 8}) {
    const bool low = mode <= 1;
    const int fr2 = low ? 34 : 128, fr1 = low ? 92 : 160;
    // Whole lags: every lag and fraction of its region's resolution.
    std::set<int> seen;
    for (int T0 = 34; T0 <= 231; ++T0) {
      const int step = T0 >= fr1 ? 4 : (T0 >= fr2 || low ? 2 : 1);
      for (int frac = 0; frac < 4; frac += step) {
        const int16_t index = QZ_BRV_AMRWB_lag_index(mode, 0, static_cast<int16_t>(T0),
                                                     static_cast<int16_t>(frac), 0);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 1 << QZ_BRV_AMRWB_lag_bits(mode, 0));
        ASSERT_TRUE(seen.insert(index).second) << "mode " << mode << " T0 " << T0;
        int t, f;
        DecodeLag(mode, 0, index, 0, &t, &f);
        ASSERT_EQ(t * 4 + f, T0 * 4 + frac) << "mode " << mode << " index " << index;
      }
    }
    EXPECT_EQ(seen.size(), size_t{1} << QZ_BRV_AMRWB_lag_bits(mode, 0)) << "every index used";
    // Relative lags over a whole range.
    for (int T0 = 100; T0 < 116; ++T0) {
      for (int frac = 0; frac < 4; frac += low ? 2 : 1) {
        const int16_t index = QZ_BRV_AMRWB_lag_index(mode, 64, static_cast<int16_t>(T0),
                                                     static_cast<int16_t>(frac), 100);
        ASSERT_LT(index, 1 << QZ_BRV_AMRWB_lag_bits(mode, 64));
        int t, f;
        DecodeLag(mode, 64, index, 100, &t, &f);
        ASSERT_EQ(t * 4 + f, T0 * 4 + frac);
      }
    }
  }
}

TEST(AmrwbPitchEnc, ClippedPitchGain) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> amp(-4000, 4000);
  int clipped = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // Targets from a quarter to twice the filtered vector, with noise: gains 0 .. 1.2.
    int16_t xn[64], y1[64];
    const double scale = 0.25 + (trial % 8) * 0.25;
    for (int i = 0; i < 64; ++i) {
      y1[i] = static_cast<int16_t>(amp(rng));
      xn[i] = static_cast<int16_t>(std::clamp(scale * y1[i] + amp(rng) / 4, -32768.0, 32767.0));
    }
    for (const int16_t clip : {0, 1}) {
      int16_t g[4], ref_g[4];
      const int16_t gain = QZ_BRV_AMRWB_G_pitch_clip(xn, y1, g, clip);
      int16_t ref = voenc::voAWB_G_pitch(xn, y1, ref_g, 64);
      if (clip == 1 && ref > 15565) ref = 15565, ++clipped;
      ASSERT_EQ(gain, ref) << "trial " << trial << " clip " << clip;
      ASSERT_TRUE(std::equal(g, g + 4, ref_g)) << "coefficients are those of the whole gain";
    }
  }
  EXPECT_GT(clipped, 0);
}

// ---- The subframe search across a frame ------------------------------------------------

TEST(AmrwbPitchEnc, SubframeSearchesFollowTheRangesOfEachMode) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> amp(-6000, 6000);
  int relative_ranges = 0, top_ranges = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int16_t mode = static_cast<int16_t>(trial % 9);
    const bool low = mode <= 1;
    std::vector<int16_t> buf(280 + 256 + 1);
    for (int i = 0; i < 280; ++i) buf[i] = static_cast<int16_t>(amp(rng));
    // Open-loop lags near the true ones, and now and then at the top of the lag range.
    const int16_t true_lag = static_cast<int16_t>(trial % 10 == 0 ? 230 : 36 + rng() % 190);
    QZ_BRV_AMRWB_LagTrack track{};
    track.T_op =
        static_cast<int16_t>(std::clamp(true_lag + static_cast<int>(rng() % 9) - 4, 36, 230) & ~1);
    track.T_op2 = static_cast<int16_t>(36 + 2 * (rng() % 98));
    int16_t want_min = 0, want_max = 0;
    for (int16_t i_subfr = 0; i_subfr < 256; i_subfr = static_cast<int16_t>(i_subfr + 64)) {
      int16_t* exc = buf.data() + 280 + i_subfr;
      // The target: the filtered adaptive vector at a lag near the subframe's range.
      const int16_t lag =
          static_cast<int16_t>(std::clamp(true_lag + static_cast<int>(rng() % 7) - 3, 34, 231));
      std::vector<int16_t> save(exc, exc + 65);
      QZ_BRV_AMRWB_Pred_lt4(exc, lag, static_cast<int16_t>(rng() % 4));
      int16_t h[64], xn[64];
      ImpulseResponse(rng, h);
      QZ_BRV_AMRWB_Convolve(exc, h, xn);
      std::copy(save.begin(), save.end(), exc);

      const bool whole = i_subfr == 0 || (i_subfr == 128 && mode != 0);
      const int16_t flag = whole ? 0 : i_subfr;
      if (whole)
        QZ_BRV_AMRWB_pitch_range(i_subfr == 0 ? track.T_op : track.T_op2, &want_min, &want_max);
      int16_t ref_frac;
      const int16_t ref = voenc::Pitch_fr4(exc, xn, h, want_min, want_max, &ref_frac, flag,
                                           low ? 34 : 128, low ? 92 : 160, 64);
      const int16_t coded_min = want_min;
      int16_t T0, frac;
      const int16_t index =
          QZ_BRV_AMRWB_closed_loop_lag(exc, xn, h, mode, i_subfr, &track, &T0, &frac);
      ASSERT_EQ(T0, ref) << "trial " << trial << " subframe " << i_subfr;
      ASSERT_EQ(frac, ref_frac) << "trial " << trial << " subframe " << i_subfr;
      int t, f;
      DecodeLag(mode, flag, index, coded_min, &t, &f);
      ASSERT_EQ(t, T0);
      ASSERT_EQ(f, frac);
      // After a whole lag the range moves around it; mode 0 keeps that range to the end.
      if (whole) {
        QZ_BRV_AMRWB_pitch_range(T0, &want_min, &want_max);
        top_ranges += T0 >= 224;
      } else {
        ++relative_ranges;
      }
      ASSERT_EQ(track.T0_min, want_min);
      ASSERT_EQ(track.T0_max, want_max);
      // The excitation of the subframe as the encoder leaves it for the next one.
      QZ_BRV_AMRWB_Pred_lt4(exc, T0, frac);
    }
  }
  EXPECT_GT(relative_ranges, 0);
  EXPECT_GT(top_ranges, 0) << "no search ended in the top range";
}

}  // namespace
