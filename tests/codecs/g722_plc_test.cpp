// Loss concealment of the G.722 decoder: bounded output, smooth recovery, and plain G.722
// decoding (checked against spandsp from the same state) once the recovery period is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp/telephony.h>
#include <spandsp/g722.h>
#include <spandsp/private/g722.h>

#include "g722_plc.h"
#include "oracle.h"

using namespace codec_test;

namespace {

constexpr int kFrame = 160;
constexpr int kCodes = 80;

struct LossCase {
  const char* name;
  int permille;  // chance that a loss event starts at a frame
  int burst;     // frames lost per event
};

const LossCase kLosses[] = {
    {"random_10pct", 100, 1}, {"random_20pct", 200, 1}, {"bursts_of_3", 40, 3},
    {"bursts_of_5", 25, 5},   {"bursts_of_10", 25, 10},
};

std::vector<int> LossPattern(const LossCase& c, int frames, uint32_t seed) {
  std::vector<int> lost(frames, 0);
  uint32_t x = seed;
  for (int f = 5; f < frames;) {
    x = x * 1103515245u + 12345u;
    if (static_cast<int>((x >> 16) % 1000) < c.permille) {
      for (int b = 0; b < c.burst && f < frames; ++b) lost[f++] = 1;
    }
    ++f;  // at least one good frame between events
  }
  return lost;
}

// Our decoder with concealment over a whole clip, frame by frame.
struct Decoder {
  QZ_BRV_G722_STATE dec;
  QZ_BRV_G722_WB_PLC_STATE plc;
  Decoder() {
    QZ_BRV_G722_reset_decoder(&dec);
    QZ_BRV_G722_Reset_WB_PLC(&plc);
  }
  void Frame(const uint8_t* codes, int16_t* out, bool lost) {
    Word16 c[kCodes] = {0};
    if (!lost) std::copy(codes, codes + kCodes, c);
    QZ_BRV_G722_G722DecWithPLC(c, out, kFrame, &dec, &plc, lost ? 1 : 0);
  }
};

// A spandsp decoder holding our decoder's state: sub-band variables and the receive QMF.
void LoadSpandsp(const QZ_BRV_G722_STATE& s, g722_decode_state_t* ref) {
  const Word16* a[2] = {s.al, s.ah};
  const Word16* b[2] = {s.bl, s.bh};
  const Word16* d[2] = {s.dlt, s.dh};
  const Word16* p[2] = {s.plt, s.ph};
  const Word16* r[2] = {s.rlt, s.rh};
  const Word16 nb[2] = {s.nbl, s.nbh}, det[2] = {s.detl, s.deth};
  const Word16 sig[2] = {s.sl, s.sh}, sz[2] = {s.szl, s.szh};
  for (int band = 0; band < 2; ++band) {
    g722_band_t& t = ref->band[band];
    t.nb = nb[band];
    t.det = det[band];
    t.s = sig[band];
    t.sz = sz[band];
    t.r = r[band][1];
    t.p[0] = p[band][1];
    t.p[1] = p[band][2];
    t.a[0] = a[band][1];
    t.a[1] = a[band][2];
    for (int i = 0; i < 6; ++i) t.b[i] = b[band][i + 1];
    for (int i = 0; i < 7; ++i) t.d[i] = d[band][i];
  }
  // spandsp keeps sums in x[] and differences in y[], oldest at ptr.
  ref->ptr = 0;
  for (int i = 0; i < 12; ++i) {
    int age = 11 - i;
    ref->y[i] = s.qmf_rx_delay[age];
    ref->x[i] = s.qmf_rx_delay[12 + age];
  }
}

int Peak(const int16_t* x, int n) {
  int p = 0;
  for (int i = 0; i < n; ++i) p = std::max(p, std::abs(static_cast<int>(x[i])));
  return p;
}

double Rms(const int16_t* x, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += double(x[i]) * x[i];
  return std::sqrt(e / n);
}

class G722Concealment : public ::testing::TestWithParam<LossCase> {};

TEST_P(G722Concealment, BoundedSmoothAndExactAfterRecovery) {
  const Pcm speech = Speech(8.0);
  const std::vector<uint8_t> codes = SpandspEncode(speech);
  const int frames = static_cast<int>(codes.size()) / kCodes;
  const std::vector<int> lost = LossPattern(GetParam(), frames, 7);

  Decoder ours;
  Pcm out(static_cast<size_t>(frames) * kFrame);
  int run = 0;   // consecutive lost frames so far
  int good = 0;  // good frames since the last loss
  int recoveries = 0, exactChecks = 0;
  for (int f = 0; f < frames; ++f) {
    int16_t* o = out.data() + f * kFrame;
    ours.Frame(codes.data() + f * kCodes, o, lost[f]);
    if (lost[f]) {
      ++run;
      good = 0;
      // Concealed output stays at the level of the signal it continues: the extrapolation
      // repeats periods with a tap of at most 1, so its peak stays within a quarter above the
      // peak of the 40 ms played before the loss.
      int start = (f - run + 1) * kFrame;
      int before = Peak(out.data() + start - 4 * kFrame, 4 * kFrame);
      EXPECT_LE(Peak(o, kFrame), 1.25 * before + 64) << "frame " << f;
      if (run >= 7) {
        EXPECT_TRUE(std::all_of(o, o + kFrame, [](int16_t v) { return v == 0; }))
            << "frame " << f << " is the " << run << "th lost frame and must be silent";
      }
      continue;
    }
    if (run > 0) {
      // The first sample after a loss is no larger a step than the largest one within
      // 10 ms either side: the cross-fade leaves no click.
      ++recoveries;
      int i = f * kFrame;
      int step = std::abs(out[i] - out[i - 1]);
      int local = 0;
      for (int k = i - kFrame; k < i + kFrame; ++k)
        if (k != i) local = std::max(local, std::abs(out[k] - out[k - 1]));
      EXPECT_LE(step, local) << "recovery at frame " << f;
    }
    run = 0;
    ++good;
    // From the ninth good frame on the decoder is plain G.722: spandsp started from our state
    // decodes the rest of the good run to the same samples.
    if (good == 8) {
      int end = f + 1;
      while (end < frames && !lost[end]) ++end;
      if (end - (f + 1) < 5) continue;
      g722_decode_state_t* ref = g722_decode_init(nullptr, 64000, 0);
      LoadSpandsp(ours.dec, ref);
      Decoder copy = ours;
      int n = end - (f + 1);
      Pcm refPcm(static_cast<size_t>(n) * kFrame), ourPcm(static_cast<size_t>(n) * kFrame);
      g722_decode(ref, refPcm.data(), codes.data() + (f + 1) * kCodes, n * kCodes);
      for (int k = 0; k < n; ++k)
        copy.Frame(codes.data() + (f + 1 + k) * kCodes, ourPcm.data() + k * kFrame, false);
      g722_decode_free(ref);
      EXPECT_EQ(ourPcm, refPcm) << "frames " << f + 1 << ".." << end - 1;
      ++exactChecks;
    }
  }
  EXPECT_GE(recoveries, 8);
  EXPECT_GE(exactChecks, 3);
}

INSTANTIATE_TEST_SUITE_P(Patterns, G722Concealment, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

// Without losses the decoder with concealment is the plain G.722 decoder.
TEST(G722Concealment, NoLossIsPlainG722) {
  const Pcm speech = Speech(4.0);
  const std::vector<uint8_t> codes = SpandspEncode(speech);
  Decoder ours;
  Pcm out(codes.size() * 2);
  for (size_t f = 0; f < codes.size() / kCodes; ++f)
    ours.Frame(codes.data() + f * kCodes, out.data() + f * kFrame, false);
  EXPECT_EQ(out, SpandspDecode(codes));
}

// A loss right after reset continues an all-zero history: silence.
TEST(G722Concealment, LossAfterResetIsSilent) {
  Decoder ours;
  int16_t out[2 * kFrame];
  std::fill(out, out + 2 * kFrame, 1);
  QZ_BRV_G722_G722DecWithPLC(nullptr, out, 2 * kFrame, &ours.dec, &ours.plc, 1);
  EXPECT_TRUE(std::all_of(out, out + 2 * kFrame, [](int16_t v) { return v == 0; }));
  EXPECT_EQ(ours.plc.lostCount, 2);  // two frames concealed in one call
  EXPECT_EQ(ours.plc.pitch, 50);
}

// A decoder fed a voiced signal, then losses: the sixth lost frame fades to near zero and
// clears its continuation; from the seventh on the output is silent.
TEST(G722Concealment, FadesOutOverSixtyMilliseconds) {
  const Pcm tone = Tone(200, 12000, 40 * kFrame);
  const std::vector<uint8_t> codes = SpandspEncode(tone);
  Decoder ours;
  int16_t o[kFrame];
  for (int f = 0; f < 30; ++f) ours.Frame(codes.data() + f * kCodes, o, false);
  double level = Rms(o, kFrame);
  std::vector<double> rms;
  for (int f = 0; f < 8; ++f) {
    ours.Frame(nullptr, o, true);
    rms.push_back(Rms(o, kFrame));
    if (f == 5) {
      EXPECT_LT(std::abs(o[kFrame - 1]), 200) << "the sixth frame ends near zero";
      for (int i = QZ_BRV_G722_HIST_PAST + kFrame; i < QZ_BRV_G722_HIST_LEN; ++i)
        EXPECT_EQ(ours.plc.hist[i], 0);
    }
  }
  EXPECT_GT(rms[0], 0.5 * level) << "a voiced signal is extrapolated at first";
  for (int f = 2; f < 6; ++f) EXPECT_LT(rms[f], rms[f - 1]) << "frame " << f + 1 << " fades";
  EXPECT_EQ(rms[6], 0);
  EXPECT_EQ(rms[7], 0);
}

// The noise weight follows the figure of merit: pure noise up to 20 (5120 in Q8), a mix up to
// 28 (7168), none above.
TEST(G722Concealment, NoiseMixFollowsMerit) {
  struct Case {
    Word16 merit;
    Word16 noiseMix;
  } cases[] = {{5120, 32767}, {5121, 32752}, {6144, 16384}, {7168, 0}, {7169, 0}};
  const Pcm tone = Tone(300, 8000, 12 * kFrame);
  const std::vector<uint8_t> codes = SpandspEncode(tone);
  for (const Case& c : cases) {
    Decoder ours;
    int16_t o[kFrame];
    for (int f = 0; f < 12; ++f) ours.Frame(codes.data() + f * kCodes, o, false);
    ours.Frame(nullptr, o, true);  // first lost frame computes the merit
    ours.plc.merit = c.merit;      // the second one uses it
    ours.plc.noiseMix = -1;
    ours.Frame(nullptr, o, true);
    EXPECT_EQ(ours.plc.noiseMix, c.noiseMix) << "merit " << c.merit;
  }
}

// The pitch slope comes from the first recent change that is small against the pitch.
TEST(G722Concealment, PitchSlopeFromHistory) {
  struct Case {
    Word16 hist[5];
    Word16 slope;
    Word16 secondPitch;
  } cases[] = {
      {{60, 58, 58, 58, 58}, 128, 62},  // +2 per frame
      {{60, 66, 66, 65, 65}, 21, 60},   // the jump of 6 is too large; 1 over three frames
      {{60, 60, 60, 60, 60}, 0, 60},
      {{60, 62, 64, 66, 68}, -64, 59},  // falls are limited to one sample per frame
  };
  for (const Case& c : cases) {
    Decoder ours;
    std::copy(c.hist, c.hist + 5, ours.plc.pitchHist);
    ours.plc.pitch = c.hist[0];
    int16_t o[kFrame];
    ours.Frame(nullptr, o, true);
    EXPECT_EQ(ours.plc.pitchSlope, c.slope);
    ours.Frame(nullptr, o, true);
    EXPECT_EQ(ours.plc.pitch, c.secondPitch);
  }
}

}  // namespace
