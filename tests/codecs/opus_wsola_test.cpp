// The WSOLA stage on its own: delay without loss, the loss bookkeeping, stretching and joining
// of voiced signal, the similarity search against a double-precision search, the cross-fade
// and the fixed-point helpers against double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "lcg.h"
#include "signals.h"
#include "wsola.h"
#include "wsola_basic_op.h"

namespace codec_test {
namespace {

std::unique_ptr<QZ_BRV_OPUS_WSOLA_STATE> MakeStage(int frame_len) {
  auto st = std::make_unique<QZ_BRV_OPUS_WSOLA_STATE>();
  QZ_BRV_OPUS_WsolaInitial(st.get());
  st->sInit = 1;
  st->sFrameLen = static_cast<int16_t>(frame_len);
  st->sDelay = static_cast<int16_t>(frame_len / 2);
  return st;
}

// A voiced sound: a 200 Hz-ish harmonic series with a fixed period, at 16000 Hz.
Pcm Voiced(int period, int samples, double amplitude = 2000) {
  Pcm p(samples);
  for (int i = 0; i < samples; ++i) {
    const double ph = 2 * M_PI * (i % period) / period;
    p[i] = static_cast<int16_t>(
        std::lround(amplitude * (std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.25 * std::sin(3 * ph))));
  }
  return p;
}

// Normalised correlation of x with itself `lag` samples later.
double SelfSimilarity(const int16_t* x, int n, int lag) {
  double c = 0, e0 = 0, e1 = 0;
  for (int i = 0; i + lag < n; ++i) {
    c += double(x[i]) * x[i + lag];
    e0 += double(x[i]) * x[i];
    e1 += double(x[i + lag]) * x[i + lag];
  }
  return e0 > 0 && e1 > 0 ? c / std::sqrt(e0 * e1) : 0;
}

TEST(OpusWsola, WithoutLossTheOutputIsTheInputDelayedByHalfAFrame) {
  for (int len : {160, 320, 960}) {
    auto st = MakeStage(len);
    const Pcm in = Noise(static_cast<uint32_t>(len), 20000, 20 * len);
    Pcm out(in.size());
    for (size_t at = 0; at < in.size(); at += len) {
      QZ_BRV_OPUS_WsolaProcess(&in[at], &out[at], 0, st.get());
      ASSERT_EQ(st->sDelay, len / 2);
    }
    for (int i = 0; i < len / 2; ++i) ASSERT_EQ(out[i], 0) << len;
    for (size_t i = len / 2; i < in.size(); ++i) ASSERT_EQ(out[i], in[i - len / 2]) << len;
    // In place as well.
    auto again = MakeStage(len);
    Pcm same = in;
    for (size_t at = 0; at < same.size(); at += len)
      QZ_BRV_OPUS_WsolaProcess(&same[at], &same[at], 0, again.get());
    EXPECT_EQ(same, out);
  }
}

TEST(OpusWsola, LossBookkeeping) {
  constexpr int kLen = 320;
  auto st = MakeStage(kLen);
  const Pcm in = Voiced(91, 40 * kLen);
  int16_t out[kLen];
  size_t at = 0;
  for (; at < 10 * kLen; at += kLen) QZ_BRV_OPUS_WsolaProcess(&in[at], out, 0, st.get());
  QZ_BRV_OPUS_WsolaProcess(nullptr, out, 1, st.get());
  EXPECT_EQ(st->sInLoss, 1);
  EXPECT_EQ(st->sLostCount, 1);
  EXPECT_GE(st->sSurplus, 0);
  at += kLen;
  QZ_BRV_OPUS_WsolaProcess(&in[at], out, 0, st.get());
  EXPECT_EQ(st->sInLoss, 0);
  EXPECT_EQ(st->sLostCount, 0);
  EXPECT_GE(st->sDelay, 0);
  EXPECT_LE(st->sDelay, QZ_BRV_OPUS_WSOLA_HISTORY);

  // A long run holds the count at 32767.
  st->sLostCount = 32765;
  for (int i = 0; i < 4; ++i) QZ_BRV_OPUS_WsolaProcess(nullptr, out, 1, st.get());
  EXPECT_EQ(st->sLostCount, 32767);
  EXPECT_EQ(st->sGain, 32767);
}

TEST(OpusWsola, FirstLossAfterSilenceStretchesByTheMissingSamples) {
  constexpr int kLen = 320;
  auto st = MakeStage(kLen);
  const Pcm zeros(kLen, 0);
  int16_t out[kLen];
  for (int i = 0; i < 10; ++i) QZ_BRV_OPUS_WsolaProcess(zeros.data(), out, 0, st.get());
  QZ_BRV_OPUS_WsolaProcess(nullptr, out, 1, st.get());
  EXPECT_EQ(st->sStep, kLen);  // no similarity: just what is missing
  EXPECT_EQ(st->sGain, 32767);
  for (int16_t s : out) EXPECT_EQ(s, 0);
}

// A voiced sound concealed over one and three frames continues with its own period, at a
// quiet level and at loud ones (peaks of -17, -6 and -1.5 dBFS, and one at -2.4 dBFS whose sums
// of products had saturated the search: periods of 83 to 88 samples were taken).
TEST(OpusWsola, ConcealmentKeepsThePitchPeriod) {
  constexpr int kPeriod = 91;
  // 160 samples (8000 Hz) is shorter than the join template: the rest counts as zeros.
  for (double amplitude : {2000.0, 6000.0, 10000.0, 18000.0})
    for (auto [kLen, losses] : {std::pair{320, 1}, {320, 3}, {160, 1}, {160, 3}}) {
      SCOPED_TRACE(testing::Message()
                   << kLen << " samples, " << losses << " lost, amplitude " << amplitude);
      auto st = MakeStage(kLen);
      const Pcm in = Voiced(kPeriod, 30 * kLen, amplitude);
      Pcm out(in.size());
      const int n = (losses + 1) * std::max(kLen, 320);
      for (int f = 0; f < 30; ++f) {
        const bool lost = f >= 12 && f < 12 + losses;
        QZ_BRV_OPUS_WsolaProcess(lost ? nullptr : &in[f * kLen], &out[f * kLen], lost ? 1 : 0,
                                 st.get());
        if (f == 12) {
          EXPECT_EQ(st->sStep % kPeriod, 0) << "a step of " << st->sStep;
        }
      }
      // The concealed stretch (and the join after it) stays periodic at the same period.
      const int16_t* gap = &out[12 * kLen];
      EXPECT_GT(SelfSimilarity(gap, n, kPeriod), 0.9);
      EXPECT_LT(SelfSimilarity(gap, n, kPeriod / 2), 0.5);
      // Energy is kept (no fade for a steady sound) within a factor of two.
      double e_in = 0, e_gap = 0;
      for (int i = 0; i < n; ++i) {
        e_in += double(in[i]) * in[i];
        e_gap += double(gap[i]) * gap[i];
      }
      EXPECT_GT(e_gap, e_in / 2);
      EXPECT_LT(e_gap, e_in * 2);
      EXPECT_EQ(st->sInLoss, 0);
    }
}

// Random signals, losses and skips at every frame length: the stage stays inside its history
// (the sanitizers watch) and every call delivers one frame.
TEST(OpusWsola, RandomLossesStayInBounds) {
  Lcg rng{2024};
  for (int len : {40, 160, 320, 480, 960}) {
    auto st = MakeStage(len);
    for (int f = 0; f < 400; ++f) {
      const bool lost = rng.Below(3) == 0;
      Pcm in = rng.Below(4) == 0 ? Silence(len) : Noise(rng.Next(), rng.Between(0, 32767), len);
      if (lost && rng.Below(4) == 0) st->sSkip = static_cast<int16_t>(rng.Below(2) ? 120 : 540);
      Pcm out(len + 1, 0x7777);
      QZ_BRV_OPUS_WsolaProcess(lost ? nullptr : in.data(), out.data(), lost ? 1 : 0, st.get());
      ASSERT_EQ(out[len], 0x7777);
      ASSERT_GE(st->sDelay, 0);
      ASSERT_LE(st->sDelay, QZ_BRV_OPUS_WSOLA_HISTORY);
    }
  }
}

// The lag of the best normalised correlation in double precision.
int BestLagDouble(const int16_t* tpl, const int16_t* search, int n, int lags,
                  std::vector<double>* scores) {
  double t_energy = 0;
  for (int k = 0; k < n; ++k) t_energy += double(tpl[k]) * tpl[k];
  int best = 0;
  scores->assign(lags + 1, 0);
  for (int lag = 0; lag <= lags; ++lag) {
    double c = 0, e = 0;
    for (int k = 0; k < n; ++k) {
      c += double(tpl[k]) * search[lag + k];
      e += double(search[lag + k]) * search[lag + k];
    }
    (*scores)[lag] = e > 0 && t_energy > 0 ? c / std::sqrt(e * t_energy) : 0;
    if ((*scores)[lag] >= (*scores)[best]) best = lag;
  }
  return best;
}

// Both searches on quiet signals, and on the same signals six times as loud (peaks up to -3.5
// dBFS), whose 32-bit sums of products had saturated the decimated search.
TEST(OpusWsola, BestMatchAgreesWithADoublePrecisionSearch) {
  for (const double loud : {1.0, 6.0}) {
    Lcg rng{99};
    for (int trial = 0; trial < 32; ++trial) {
      const int n = trial % 2 ? 480 : 240, lags = 720;
      const bool voiced = trial % 4 >= 2;
      const int period = rng.Between(40, 400);
      const double amplitude = rng.Between(1000, 2400) * loud;
      // One draw per statement: the order in which a call's arguments are evaluated differs
      // between compilers and targets, and every target must search the same signals.
      Pcm sig;
      if (voiced) {
        sig = Voiced(period, n + lags, amplitude);
      } else {
        const int to_hz = rng.Between(400, 900);
        const int from_hz = rng.Between(60, 300);
        sig = Sweep(from_hz, to_hz, amplitude, n + lags);
      }
      const Pcm noise = Noise(static_cast<uint32_t>(trial), amplitude / 10, n + lags);
      for (size_t i = 0; i < sig.size(); ++i) sig[i] = static_cast<int16_t>(sig[i] + noise[i]);
      const int offset = rng.Between(0, lags);
      const Pcm tpl(sig.begin() + offset, sig.begin() + offset + n);
      int32_t similarity = 0;
      const int lag = QZ_BRV_OPUS_FindsBestMatch(tpl.data(), sig.data(), n, lags, &similarity);
      std::vector<double> scores;
      const int want = BestLagDouble(tpl.data(), sig.data(), n, lags, &scores);
      SCOPED_TRACE(testing::Message()
                   << "trial " << trial << " x" << loud << (voiced ? " voiced period " : " sweep ")
                   << period << " lag " << lag << " want " << want);
      ASSERT_EQ(want, offset);
      ASSERT_GE(lag, 0);
      ASSERT_LE(lag, lags);
      // The same lag, or a near tie: within 1 % of the best normalised correlation (every
      // whole period of a voiced sound is one, and the score is an integer of about 10 bits).
      EXPECT_GE(scores[lag], scores[want] - 0.01) << "at our lag " << scores[lag];
      if (!voiced) {
        EXPECT_NEAR(lag, want, 3);
      }
      // Lags 0 to 3 keep the score of the decimated pass, which is half as large.
      EXPECT_NEAR(similarity / 16384.0, lag > 3 ? scores[lag] : scores[lag] / 2, 0.03);
      // The playout's search: the best lag itself (or one as good), its similarity as it is.
      int32_t every_similarity = 0;
      const int every =
          QZ_BRV_OPUS_FindsBestMatchAtEveryLag(tpl.data(), sig.data(), n, lags, &every_similarity);
      ASSERT_GE(every, 0);
      ASSERT_LE(every, lags);
      EXPECT_GE(scores[every], scores[want] - 1e-9) << "at lag " << every;
      EXPECT_NEAR(every_similarity / 16384.0, scores[every], 0.001);
    }
  }
}

// The playout's search scores the ends of its range as any other lag: a template that recurs
// exactly at lag 0, or at the last lag, is found there with its whole similarity (the decimated
// search gives lags 0 to 3 half of it), also for a tone whose period is a few samples.
TEST(OpusWsola, EveryLagSearchScoresTheEndsOfItsRangeAlike) {
  for (const int period : {8, 16, 91}) {
    for (const bool at_end : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "period " << period << (at_end ? ", last lag" : ", lag 0"));
      const int n = 160, lags = period * 10;
      Pcm sig(n + lags);
      for (int i = 0; i < n + lags; ++i) {
        sig[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * i / period + 0.3)));
      }
      const Pcm tpl(sig.begin() + (at_end ? lags : 0), sig.begin() + (at_end ? lags : 0) + n);
      int32_t similarity = 0;
      const int lag =
          QZ_BRV_OPUS_FindsBestMatchAtEveryLag(tpl.data(), sig.data(), n, lags, &similarity);
      EXPECT_EQ(lag % period, 0);
      EXPECT_GE(similarity, 16300);
    }
  }
}

TEST(OpusWsola, CrossFade) {
  struct Case {
    int len, written, step;
  };
  // step = round(32768 / k) / 6 with k = written / 6.
  const Case cases[] = {{0, 60, 3277 / 6},    {30, 60, 3277 / 6},  {60, 60, 3277 / 6},
                        {120, 120, 1638 / 6}, {240, 240, 819 / 6}, {480, 480, 410 / 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.len);
    const Pcm a(500, 30000), b(500, -30000);
    Pcm out(500, 0x1234);
    QZ_BRV_OPUS_CrossFade(a.data(), b.data(), out.data(), c.len);
    for (int i = 0; i < c.written; ++i) {
      const int gain_a = std::min(32767, c.step * (i + 1));
      const int gain_b = std::max(0, 32767 - c.step * (i + 1));
      const double want = (30000.0 * gain_a - 30000.0 * gain_b) / 32768;
      ASSERT_NEAR(out[i], want, 2) << i;
    }
    EXPECT_EQ(out[c.written], 0x1234);                                  // nothing past the fade
    EXPECT_LT(out[0], -28000);                                          // starts at b
    EXPECT_GT(out[c.written - 1], 29000 - 30000 * 2 * c.step / 32768);  // ends near a
  }
}

TEST(OpusWsola, FixedPointHelpersAgainstDouble) {
  Lcg rng{5};
  double worst_div = 0, worst_sqrt = 0, worst_inv = 0;
  for (int i = 0; i < 20000; ++i) {
    const int32_t b = static_cast<int32_t>(rng.Next() << 7 | rng.Next() >> 17) & 0x7fffffff;
    if (b < 16) continue;
    const int32_t a = static_cast<int32_t>((static_cast<int64_t>(b) * rng.Below(1 << 16)) >> 17);
    const double q = double(a) / b * 2147483648.0;  // Q31
    worst_div = std::max(worst_div, std::fabs(QZ_BRV_OPUS_frac_div32(a, b) - q) / 2147483648.0);

    const int32_t x = b >> (rng.Below(31));
    if (x > 0 && x < (1 << 30)) {
      const double r = std::sqrt(double(x));
      // Integer results: one unit, or the polynomial's relative error.
      worst_sqrt = std::max(worst_sqrt, (std::fabs(QZ_BRV_OPUS_celt_sqrt(x) - r) - 1) / r);
    }
    if (x > 0) {
      // Inv_sqrt: 2^30 / sqrt(x) for x in its 31-bit range (Q30 result over Q0 input).
      const double r = 1073741824.0 / std::sqrt(double(x));
      worst_inv = std::max(worst_inv, std::fabs(QZ_BRV_OPUS_Inv_sqrt(x) - r) / r);
    }
  }
  EXPECT_LT(worst_div, 1e-6);
  EXPECT_LT(worst_sqrt, 5e-4);
  EXPECT_LT(worst_inv, 2e-3);
  EXPECT_EQ(QZ_BRV_OPUS_celt_sqrt(0), 0);
  EXPECT_EQ(QZ_BRV_OPUS_celt_sqrt(1 << 30), 32767);
  EXPECT_EQ(QZ_BRV_OPUS_Inv_sqrt(0), 0x3fffffff);
  EXPECT_NEAR(QZ_BRV_OPUS_frac_div32(1, 2), 1073741824, 64);  // one half in Q31
  EXPECT_NEAR(QZ_BRV_OPUS_frac_div32(5, 5), 2147483647, 64);  // one
  EXPECT_EQ(QZ_BRV_OPUS_frac_div32(7, 3), 2147483647);        // saturated
}

}  // namespace
}  // namespace codec_test
