// The decoder's own concealment: the frame builder on chosen histories (lag search, window,
// periodicity, fades, noise, saturation) and its use by the decoder under plcMode 5 and 6.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "amrnb_dec.h"
#include "amrnb_dec_harness.h"
#include "amrnb_oracle.h"
#include "amrnb_plc.h"
#include "corpus.h"

namespace {

using codec_test::Frame;
using codec_test::Pcm;

amrnb::PlcState Fresh() {
  amrnb::PlcState st{};
  QZ_BRV_AMREFR_AMR_PLC_init(&st);
  return st;
}

// A history with period `period` (a decaying pulse train plus a little of a second tone).
std::vector<int16_t> Periodic(int period, int amplitude) {
  std::vector<int16_t> h(320, 0);
  for (int i = 0; i < 160; ++i) {
    const double ph = 2 * M_PI * i / period;
    h[i] = static_cast<int16_t>(amplitude * (0.7 * std::cos(ph) + 0.3 * std::cos(2 * ph)));
  }
  return h;
}

TEST(AmrnbPlc, InitAndTables) {
  amrnb::PlcState st;
  std::memset(&st, 0x55, sizeof(st));
  QZ_BRV_AMREFR_AMR_PLC_init(&st);
  EXPECT_EQ(st.frameLen, 160);
  EXPECT_EQ(st.lostCount, 0);
  EXPECT_EQ(st.analysed, 0);
  EXPECT_EQ(st.shift, 0);
  EXPECT_EQ(st.lag, 120);
  EXPECT_EQ(st.periodicity, 0);
  EXPECT_EQ(st.seed, 777);
  EXPECT_EQ(st.plcOn, 0x5555);  // the decoder's switch is not touched
  EXPECT_EQ(QZ_BRV_AMREFR_AMR_PLC_pitch[7], 3277);
  EXPECT_EQ(QZ_BRV_AMREFR_AMR_PLC_total_gain[2], 30147);
  EXPECT_EQ(QZ_BRV_AMREFR_AMR_PLC_pFslopeTbl[0], 26667);
}

// The lag search finds the history's period around the decoder's lag; the periodicity of a
// periodic history is high, that of a silent one 0 with the first candidate kept.
TEST(AmrnbPlc, LagSearchAndPeriodicity) {
  struct Case {
    int period, T, amplitude;
    int wantLag;  // -1: the first candidate, T - 3
    bool periodic;
  };
  const Case cases[] = {
      {50, 52, 8000, 50, true},    {50, 48, 8000, 50, true}, {97, 97, 20000, 97, true},
      {143, 143, 3000, 143, true}, {40, 40, 0, -1, false},   {120, 121, 30000, 120, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    amrnb::PlcState st = Fresh();
    std::vector<int16_t> h = Periodic(c.period, c.amplitude);
    int16_t out[160];
    const int16_t gains[4] = {100, 100, 100, 100};
    int32_t seed = 0x70816958;
    AMR_doPLC(h.data(), out, 1, static_cast<int16_t>(c.T), &st, 0, gains, &seed);
    EXPECT_EQ(st.lag, c.wantLag < 0 ? c.T - 3 : c.wantLag);
    EXPECT_EQ(st.analysed, 1);
    EXPECT_EQ(st.lostCount, 1);
    if (c.periodic) {
      EXPECT_GT(st.periodicity, 7868);
    } else {
      EXPECT_EQ(st.periodicity, 0);
      for (int16_t s : out) EXPECT_EQ(s, 0);  // shuffled zeros
    }
    EXPECT_EQ(0, std::memcmp(h.data() + 160, out, sizeof(out)));  // behind the history
  }
}

// A periodic first lost frame repeats the last period (full pitch weight, no attenuation).
TEST(AmrnbPlc, FirstFrameRepeatsTheLastPeriod) {
  amrnb::PlcState st = Fresh();
  std::vector<int16_t> h = Periodic(40, 10000);
  int16_t out[160];
  const int16_t gains[4] = {};
  int32_t seed = 1;
  AMR_doPLC(h.data(), out, 1, 40, &st, 0, gains, &seed);
  ASSERT_EQ(st.lag, 40);
  for (int i = 0; i < 160; ++i) EXPECT_NEAR(out[i], h[120 + i % 40], 2) << i;
}

// From the ninth lost frame the pitch weight is 0: attenuated noise at the given gains.
TEST(AmrnbPlc, LongBurstFadesToNoise) {
  amrnb::PlcState st = Fresh();
  std::vector<int16_t> h = Periodic(60, 12000);
  const int16_t gains[4] = {2000, 2000, 2000, 2000};
  int32_t seed = 0x70816958;
  int16_t out[160];
  for (int n = 1; n <= 10; ++n) {
    const int32_t seedBefore = seed;
    AMR_doPLC(h.data(), out, 1, 60, &st, 0, gains, &seed);
    EXPECT_EQ(st.lostCount, n);
    if (n >= 9) {
      // Expected: the noise pulses alone.
      int32_t s = seedBefore;
      int16_t noise[160];
      for (int k = 0; k < 4; ++k) QZ_BRV_AMREFR_amr_build_CN_code(&s, noise + 40 * k);
      for (int i = 0; i < 160; ++i) {
        const int32_t mix = (noise[i] * 2000 + 0x4000) >> 15;
        ASSERT_EQ(out[i], (mix * 22937 + 0x4000) >> 15) << n << " " << i;
      }
    }
  }
}

// Loud voiced history, large concealed gains: the mix saturates instead of wrapping.
TEST(AmrnbPlc, LoudBurstsNeverWrap) {
  amrnb::PlcState st = Fresh();
  std::vector<int16_t> h(320);
  for (int i = 0; i < 160; ++i) h[i] = (i % 50) < 25 ? 32000 : -32000;
  const int16_t gains[4] = {32767, 32767, 32767, 32767};
  int32_t seed = 0x70816958;
  int16_t out[160];
  for (int n = 1; n <= 4; ++n) {
    AMR_doPLC(h.data(), out, 1, 50, &st, 1, gains, &seed);
    for (int i = 0; i < 160; ++i) {
      // Pure pitch: the sign follows the repeated period whatever the noise adds.
      const int16_t period = h[160 - 50 + i % 50];
      if (period > 0) {
        ASSERT_GT(out[i], 0) << n << " " << i;
      }
      if (period < 0) {
        ASSERT_LT(out[i], 0) << n << " " << i;
      }
    }
    std::memcpy(h.data(), h.data() + 160, 160 * sizeof(int16_t));
  }
}

// The code gain update of good frames under the own concealment, against the standard's.
TEST(AmrnbPlc, CodeGainUpdateAfterALoss) {
  struct Case {
    const char* what;
    int16_t plcMode, plcOn, prev_bf, prev_gc, gain, i_subfr;
    int16_t wantGain, wantPrevGc;
  };
  const Case cases[] = {
      {"standard: limited to prev_gc", 4, 1, 1, 200, 1000, 0, 200, 200},
      {"standard without a loss", 4, 1, 0, 200, 1000, 0, 1000, 1000},
      {"plcOn 0 is the standard", 5, 0, 1, 200, 1000, 0, 200, 200},
      {"5: five times, at most 1500: twice", 5, 1, 1, 200, 1000, 0, 400, 200},
      {"5: five times, above 1500: prev_gc", 5, 1, 1, 400, 2000, 0, 400, 400},
      {"5: three times is kept", 5, 1, 1, 300, 900, 0, 900, 300},
      {"6: above prev_gc: prev_gc", 6, 1, 1, 300, 900, 0, 300, 300},
      {"6: no loss, kept", 6, 1, 0, 300, 900, 40, 900, 300},
      // At the last subframe prev_gc becomes min(gain, mean of gbuf[2..4] and the gain).
      {"last subframe: the mean", 5, 1, 0, 300, 900, 120, 900, (100 + 200 + 300 + 900) / 4},
      {"last subframe: the gain", 6, 1, 0, 300, 40, 120, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    amrnb::DecoderState st{};
    st.prev_gc = c.prev_gc;
    const int16_t gbuf[5] = {7, 7, 100, 200, 300};
    std::memcpy(st.gbuf, gbuf, sizeof(gbuf));
    int16_t gain = c.gain;
    QZ_BRV_AMREFR_amr_ec_gain_code_update(&st, 0, c.prev_bf, &gain, c.plcMode, c.i_subfr, c.plcOn);
    EXPECT_EQ(gain, c.wantGain);
    EXPECT_EQ(st.prev_gc, c.wantPrevGc);
    EXPECT_EQ(st.past_gain_code, c.wantGain);
    EXPECT_EQ(st.gbuf[4], c.wantGain);
  }
}

// ---- In the decoder ------------------------------------------------------------------------------

QZ_BRV_AMRDEC_Params WithPlc(uint8_t mode) {
  QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  p.plcMode = mode;
  return p;
}

TEST(AmrnbPlc, DecoderUsesItOnlyUnderPlcModes5And6) {
  const Pcm all = codec_test::CorpusSignal(8000);
  const Pcm speech(all.begin(), all.begin() + 160 * 200);
  for (int mode : {0, 5, 7}) {
    SCOPED_TRACE(mode);
    const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(speech, mode, false);
    std::vector<bool> lost(frames.size());
    for (size_t f = 30; f < frames.size(); f += 23) {
      for (size_t k = 0; k < 3 + f % 6 && f + k < frames.size(); ++k) lost[f + k] = true;
    }
    amrnb_test::ApiDecoder std4(WithPlc(4)), own5(WithPlc(5)), own6(WithPlc(6));
    int differs5 = 0, differs6 = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], lost[f]);
      int16_t a[160], b[160], c[160];
      ASSERT_EQ(std4.Apply(in, a), 0);
      ASSERT_EQ(own5.Apply(in, b), 0);
      ASSERT_EQ(own6.Apply(in, c), 0);
      for (int i = 0; i < 160; ++i) ASSERT_EQ(b[i] & 7, 0);
      if (f < 30) {
        // Until the first loss the three decode alike.
        ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << f;
        ASSERT_EQ(0, std::memcmp(a, c, sizeof(a))) << f;
      }
      differs5 += std::memcmp(a, b, sizeof(a)) != 0;
      differs6 += std::memcmp(a, c, sizeof(a)) != 0;
    }
    EXPECT_GT(differs5, 0);
    EXPECT_GT(differs6, 0);
  }
}

// The switch: plcOn starts at 1 under 5 and 6 (0 under 4); a good frame whose fixed-codebook
// part dominates turns it off; silence keeps it on.
TEST(AmrnbPlc, SwitchWord) {
  for (uint8_t mode : {4, 5, 6}) {
    amrnb_test::ApiDecoder dec(WithPlc(mode));
    const auto* st = static_cast<const amrnb::DecoderState*>(dec.state());
    EXPECT_EQ(st->plc.plcOn, mode == 4 ? 0 : 1);
  }
  // A stream of noise (innovation-dominated) switches it off; the decoder then conceals as 4.
  const Pcm noise = codec_test::AtLevel(codec_test::Noise(4, 1, 160 * 40), -20);
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(noise, 7, false);
  amrnb_test::ApiDecoder own(WithPlc(5)), std4(WithPlc(4));
  int16_t a[160], b[160];
  for (size_t f = 0; f < 30; ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
    own.Apply(in, a);
    std4.Apply(in, b);
  }
  EXPECT_EQ(static_cast<const amrnb::DecoderState*>(own.state())->plc.plcOn, 0);
  const QZ_BRV_AMRDEC_InArgs lostFrame = amrnb_test::InArgsOf(frames[30], true);
  own.Apply(lostFrame, a);
  std4.Apply(lostFrame, b);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
}

}  // namespace
