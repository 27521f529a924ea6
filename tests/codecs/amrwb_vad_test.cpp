// The wideband encoder's voice activity detector: the decision and the whole state, frame by
// frame, against vo-amrwbenc's detector over the corpus at several levels (with the tone flags
// fed as the open-loop analysis feeds them), and its counters on hand-made cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_enc_search.h"
#include "amrwb_op.h"
#include "amrwb_speech.h"
#include "amrwb_voenc.h"
#include "corpus.h"

namespace {

using amrwb::MaxAbs;
using codec_test::At12k8;
using codec_test::AtLevel;
using codec_test::CorpusSignal;
using codec_test::Pcm;

QZ_BRV_AMRWB_VadState Reset() {
  QZ_BRV_AMRWB_VadState st;
  QZ_BRV_AMRWB_wb_vad_reset(&st);
  return st;
}

// Field by field: the record has padding before its last field.
bool SameState(const QZ_BRV_AMRWB_VadState& a, const QZ_BRV_AMRWB_VadState& b) {
  return std::memcmp(&a, &b, offsetof(QZ_BRV_AMRWB_VadState, speech_level) + 2) == 0 &&
         a.prev_pow_sum == b.prev_pow_sum;
}

// vo-amrwbenc departs from the standard's saturation in two places: its stationarity sum
// wraps where the standard's saturates (a band level more than about 40 times its average, as
// at onsets), and its filter bank wraps on loud input (samples of half the full scale and
// more), and its frame power wraps on a sample of -32768 squared. The first changes only the stationarity counter and the averages and background
// estimate that it steers, never the decision; the others only concern loud frames.
struct Split {
  int frames = 0, equal = 0, stationarity = 0, loud = 0, loud_flags = 0, speech = 0;
};

bool SameExceptStationarity(const QZ_BRV_AMRWB_VadState& a, const QZ_BRV_AMRWB_VadState& b) {
  QZ_BRV_AMRWB_VadState c = b;
  std::copy(a.ave_level, a.ave_level + 12, c.ave_level);
  std::copy(a.bckr_est, a.bckr_est + 12, c.bckr_est);
  c.stat_count = a.stat_count;
  return SameState(a, c);
}

bool SameFilterMemories(const QZ_BRV_AMRWB_VadState& a, const QZ_BRV_AMRWB_VadState& b) {
  return std::memcmp(a.a_data5, b.a_data5, sizeof a.a_data5) == 0 &&
         std::memcmp(a.a_data3, b.a_data3, sizeof a.a_data3) == 0;
}

// Each frame from the oracle's state of the frame before, so that every frame is compared
// alone.
Split CompareFrames(const std::vector<int16_t>& in) {
  Split r;
  QZ_BRV_AMRWB_VadState theirs = Reset();
  std::mt19937 rng(7);
  for (size_t pos = 0; pos + 256 <= in.size(); pos += 256, ++r.frames) {
    // Tone flags as the open-loop analysis sets them, mostly on.
    const int16_t p_gain = static_cast<int16_t>(rng() % 4 ? 30000 : rng() % 32768);
    voenc::wb_vad_tone_detection(&theirs, p_gain);
    QZ_BRV_AMRWB_VadState ours = theirs;
    std::vector<int16_t> buf(in.begin() + pos, in.begin() + pos + 256);
    const int16_t flag = QZ_BRV_AMRWB_wb_vad(&ours, buf.data());
    const int16_t their_flag = voenc::wb_vad(&theirs, buf.data());
    r.speech += flag;
    if (SameState(ours, theirs)) {
      EXPECT_EQ(flag, their_flag) << "frame " << r.frames;
      ++r.equal;
    } else if (!SameFilterMemories(ours, theirs) ||
               std::find(buf.begin(), buf.end(), -32768) != buf.end()) {
      EXPECT_GE(MaxAbs(buf.data(), 256), 16384) << "frame " << r.frames;
      ++r.loud;
      r.loud_flags += flag != their_flag;
    } else {
      // Only the stationarity counter's saturation (ours at its top, theirs not) may differ.
      EXPECT_EQ(flag, their_flag) << "frame " << r.frames;
      EXPECT_TRUE(SameExceptStationarity(ours, theirs)) << "frame " << r.frames;
      EXPECT_EQ(20, ours.stat_count) << "frame " << r.frames;
      EXPECT_NE(20, theirs.stat_count) << "frame " << r.frames;
      ++r.stationarity;
    }
  }
  return r;
}

TEST(AmrwbVad, EachFrameEqualsTheOracleButForItsWrappingSums) {
  const Pcm corpus = CorpusSignal(16000);
  for (const double dbov : {0.0, -20.0, -30.0, -45.0}) {
    SCOPED_TRACE(dbov);
    // 0: the corpus as it stands, with its own levels and full-scale square wave.
    const Split r = CompareFrames(At12k8(dbov == 0.0 ? corpus : AtLevel(corpus, dbov)));
    printf(
        "corpus at %g dBov: %d frames, %d equal, %d by stationarity, %d loud (%d decisions "
        "differ)\n",
        dbov, r.frames, r.equal, r.stationarity, r.loud, r.loud_flags);
    EXPECT_GT(r.equal, r.frames * 9 / 10);
    EXPECT_GT(r.speech, 0);
    EXPECT_LT(r.speech, r.frames);
  }
}

// Speech, noise and tones below the levels where the oracle's sums wrap: one run from reset
// keeps the whole state equal on every frame.
TEST(AmrwbVad, FreeRunEqualsTheOracleWhereNoSumWraps) {
  for (const auto& piece : codec_test::Corpus(16000)) {
    if (piece.name.find("speech") == std::string::npos && piece.name != "sweep") continue;
    SCOPED_TRACE(piece.name);
    const std::vector<int16_t> in = At12k8(piece.pcm);
    QZ_BRV_AMRWB_VadState ours = Reset(), theirs = Reset();
    for (size_t pos = 0; pos + 256 <= in.size(); pos += 256) {
      std::vector<int16_t> buf(in.begin() + pos, in.begin() + pos + 256);
      if (std::any_of(buf.begin(), buf.end(), [](int16_t v) { return v <= -32767; })) break;
      ASSERT_EQ(QZ_BRV_AMRWB_wb_vad(&ours, buf.data()), voenc::wb_vad(&theirs, buf.data()));
      ASSERT_TRUE(SameState(ours, theirs)) << pos / 256;
    }
  }
}

TEST(AmrwbVad, SilenceDecidesNoSpeechAndClearsTheCounters) {
  QZ_BRV_AMRWB_VadState st = Reset();
  st.burst_count = 3;
  st.hang_count = 5;
  st.vadreg = 0x7fff;
  st.tone_flag = 0x7fff;
  const std::vector<int16_t> zeros(256, 0);
  EXPECT_EQ(0, QZ_BRV_AMRWB_wb_vad(&st, zeros.data()));
  EXPECT_EQ(0, st.burst_count);
  EXPECT_EQ(0, st.hang_count);
  EXPECT_EQ(0x1fff, st.tone_flag);  // too little power for the older tone flags
  EXPECT_EQ(2050, st.speech_level);
}

TEST(AmrwbVad, HangoverFollowsBurstAndHangLengths) {
  // Speech frames (bit 14 of vadreg) add to the burst; once it reaches burst_len the next
  // hang_len frames without speech still decide speech.
  QZ_BRV_AMRWB_VadState st = Reset();
  const int16_t hang_len = 4, burst_len = 3;
  std::vector<int16_t> got;
  const int speech[] = {1, 1, 1, 0, 0, 0, 0, 0, 1, 0};
  for (const int s : speech) {
    st.vadreg = static_cast<int16_t>(s ? 0x4000 : 0);
    got.push_back(QZ_BRV_AMRWB_hangover_addition(&st, 0, hang_len, burst_len));
  }
  // The lone burst at the end is too short for a hangover.
  EXPECT_EQ(got, (std::vector<int16_t>{1, 1, 1, 1, 1, 1, 1, 0, 1, 0}));
  st.hang_count = 4;
  st.burst_count = 2;
  EXPECT_EQ(0, QZ_BRV_AMRWB_hangover_addition(&st, 1, hang_len, burst_len));
  EXPECT_EQ(0, st.hang_count + st.burst_count);
}

TEST(AmrwbVad, HangAndBurstLengthsFollowTheThreshold) {
  // A quiet background and a loud speech level raise the threshold, which shortens the
  // hangover (never below two frames) and lengthens the burst needed for it.
  struct Case {
    int16_t bckr, speech_level, hang_len, burst_len;
  };
  const Case cases[] = {
      {40, 20000, 2, 6}, {150, 5000, 2, 5}, {1000, 2050, 9, 3}, {20000, 2050, 12, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bckr);
    int16_t level[12];
    for (int16_t& l : level) l = 32767;
    for (const int before : {c.burst_len - 2, c.burst_len - 1}) {
      QZ_BRV_AMRWB_VadState st = Reset();
      for (int16_t& b : st.bckr_est) b = c.bckr;
      st.speech_level = c.speech_level;
      st.burst_count = static_cast<int16_t>(before);
      ASSERT_EQ(1, QZ_BRV_AMRWB_vad_decision(&st, level, 1 << 30));
      // The hangover is armed by the frame that completes the burst.
      EXPECT_EQ(before == c.burst_len - 1 ? c.hang_len : 0, st.hang_count);
    }
  }
}

TEST(AmrwbVad, SpeechLevelMovesOnlyAfterTwentyFiveActiveFrames) {
  struct Case {
    int active;        // qualifying frames in a row (speech decided)
    int16_t level;     // their input level
    int16_t expected;  // speech level afterwards
  };
  const Case cases[] = {
      {24, 3000, 2050},       {25, 3000, 2050 - 82},  // += mult_r(4915, 3000 / 2 - 2050)
      {25, 6000, 2050 + 142},                         // += mult_r(4915, 6000 / 2 - 2050)
      {25, 820, 2050},                                // half the peak not above 410
      {25, 129, 2050},                                // not above the qualifying level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    QZ_BRV_AMRWB_VadState st = Reset();
    st.vadreg = 0x4000;
    for (int i = 0; i < c.active; ++i) QZ_BRV_AMRWB_Estimate_Speech(&st, c.level);
    EXPECT_EQ(c.expected, st.speech_level);
  }
  // Qualifying frames spread too thinly over the 80-frame window never count to 25.
  QZ_BRV_AMRWB_VadState st = Reset();
  for (int i = 0; i < 400; ++i) {
    st.vadreg = static_cast<int16_t>(i % 4 == 0 ? 0x4000 : 0);
    QZ_BRV_AMRWB_Estimate_Speech(&st, i % 4 == 0 ? 3000 : 0);
  }
  EXPECT_EQ(2050, st.speech_level);
}

TEST(AmrwbVad, FilterStageAndBandLevelSaturate) {
  // The all-pass memory saturates where the oracle's plain sums wrap.
  int16_t in0 = 30000, in1 = -30000, mem = 30000;
  QZ_BRV_AMRWB_filter3(&in0, &in1, &mem);
  EXPECT_EQ(-32768, mem);
  EXPECT_EQ(23318, in0);  // (30000 + 16637) / 2
  EXPECT_EQ(6681, in1);   // (30000 - 16637) / 2

  // Levels of the top band (every 4th sample from 1, the last 48 of 64 the look-ahead).
  struct Case {
    int16_t sample, sub_level_before, level, sub_level_after;
  };
  const Case cases[] = {
      {100, 0, 3200, 2400},      // 64 x 100 / 2, the look-ahead's 48 x 100 / 2 kept
      {100, 2400, 5600, 2400},   // the kept look-ahead added
      {32767, 0, 32767, 32767},  // saturated
      {-32768, 32767, 32767, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    std::vector<int16_t> data(256, c.sample);
    int16_t sub_level = c.sub_level_before;
    EXPECT_EQ(c.level, QZ_BRV_AMRWB_level_calculation(data.data(), &sub_level, 16, 64, 4, 1, 14));
    EXPECT_EQ(c.sub_level_after, sub_level);
  }
}

}  // namespace
