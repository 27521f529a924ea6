// AMR wideband signal routines: the pre-processing, resampling and weighting filters and the
// synthesis band filters and excitation post-processing. The decoder-side routines are held
// bit for bit against opencore-amrwb's; every filter's gain on tones against the response
// numpy computes from its coefficients; the rest against the edge cases of their contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_opencore.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "lcg.h"
#include "signals.h"

namespace {

using codec_test::Lcg;
using codec_test::Pcm;

// Speech at 16 kHz followed by white noise: the stream the oracle comparisons run on.
const Pcm& TestSignal() {
  static const Pcm pcm = [] {
    Pcm s = codec_test::Speech(3.0, 16000);
    const Pcm n = codec_test::Noise(5, 8000, 16000);
    s.insert(s.end(), n.begin(), n.end());
    s.resize(s.size() / 320 * 320);
    return s;
  }();
  return pcm;
}

// ---- Oracle: the decoder-side routines against opencore-amrwb ------------------------------

TEST(AmrwbFilters, HighPassFiltersEqualTheReference) {
  const Pcm& sig = TestSignal();
  QZ_BRV_AMRWB_HpMem m50{}, m400{};
  int16_t r50[6] = {}, r400[6] = {};
  for (size_t pos = 0; pos + 64 <= sig.size(); pos += 64) {
    int16_t a[64], b[64], c[64], d[64];
    std::memcpy(a, &sig[pos], sizeof(a));
    std::memcpy(b, a, sizeof(a));
    std::memcpy(c, a, sizeof(a));
    std::memcpy(d, a, sizeof(a));
    QZ_BRV_AMRWB_HP50_12k8(a, 64, &m50);
    opencore_wb::highpass_50Hz_at_12k8(b, 64, r50);
    QZ_BRV_AMRWB_HP400_12k8(c, &m400);
    opencore_wb::highpass_400Hz_at_12k8(d, 64, r400);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << "HP50 at " << pos;
    ASSERT_EQ(0, std::memcmp(c, d, sizeof(c))) << "HP400 at " << pos;
  }
}

TEST(AmrwbFilters, BandFiltersAndOversamplerEqualTheReference) {
  const Pcm& sig = TestSignal();
  int16_t m67[30] = {}, r67[30] = {}, m7[30] = {}, r7[30] = {}, mu[24] = {}, ru[24] = {};
  int16_t scratch[256];
  for (size_t pos = 0; pos + 80 <= sig.size(); pos += 80) {
    // Half scale: the reference's band filters wrap where ours saturate.
    int16_t a[80], b[80], c[80], d[80];
    for (int i = 0; i < 80; ++i) a[i] = static_cast<int16_t>(sig[pos + i] / 2);
    std::memcpy(b, a, sizeof(a));
    std::memcpy(c, a, sizeof(a));
    std::memcpy(d, a, sizeof(a));
    QZ_BRV_AMRWB_Filt_6k_7k(a, m67);
    opencore_wb::band_pass_6k_7k(b, 80, r67, scratch);
    QZ_BRV_AMRWB_Filt_7k(c, m7);
    opencore_wb::low_pass_filt_7k(d, 80, r7, scratch);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << "6-7 kHz at " << pos;
    ASSERT_EQ(0, std::memcmp(c, d, sizeof(c))) << "7 kHz at " << pos;
  }
  for (size_t pos = 0; pos + 64 <= sig.size(); pos += 64) {
    int16_t in[64], out[80], ref[80];
    std::memcpy(in, &sig[pos], sizeof(in));
    QZ_BRV_AMRWB_Oversamp_16k(in, out, mu);
    opencore_wb::oversamp_12k8_to_16k(in, 64, ref, ru, scratch);
    ASSERT_EQ(0, std::memcmp(out, ref, sizeof(out))) << "oversampler at " << pos;
  }
}

TEST(AmrwbFilters, GainControlDispersionScalingAndPreEmphasisEqualTheReference) {
  const Pcm& sig = TestSignal();
  Lcg rng{11};
  int16_t disp[8] = {}, rdisp[8] = {}, scratch[256];
  for (size_t pos = 0; pos + 128 <= sig.size(); pos += 128) {
    // agc2 with the next block as the reference energy, at a random relative level.
    int16_t in[64], out[64], ref[64];
    std::memcpy(in, &sig[pos], sizeof(in));
    const int shift = rng.Between(0, 6);
    for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(sig[pos + 64 + i] >> shift);
    std::memcpy(ref, out, sizeof(out));
    QZ_BRV_AMRWB_agc2(in, out);
    opencore_wb::agc2_amr_wb(in, ref, 64);
    ASSERT_EQ(0, std::memcmp(out, ref, sizeof(out))) << "agc2 at " << pos;

    // Phase dispersion: sparse pulse vectors (as the codebook gives) and dense ones, with
    // random gains and every level.
    int16_t code[64] = {}, rcode[64];
    if (rng.Below(2) == 0) {
      for (int k = 0; k < 8; ++k)
        code[rng.Below(64)] = static_cast<int16_t>(rng.Between(-8192, 8192));
    } else {
      for (int i = 0; i < 64; ++i) code[i] = static_cast<int16_t>(sig[pos + i] / 2);
    }
    std::memcpy(rcode, code, sizeof(code));
    const int16_t gc = static_cast<int16_t>(rng.Between(0, 3000));
    const int16_t gp = static_cast<int16_t>(rng.Between(0, 20000));
    const int16_t level = static_cast<int16_t>(rng.Below(3));
    QZ_BRV_AMRWB_Phase_dispersion(gc, gp, code, level, disp);
    opencore_wb::phase_dispersion(gc, gp, rcode, level, rdisp, scratch);
    ASSERT_EQ(0, std::memcmp(code, rcode, sizeof(code))) << "dispersion at " << pos;
    ASSERT_EQ(0, std::memcmp(disp, rdisp, sizeof(disp)));

    // Scaling and pre-emphasis.
    int16_t x[64], y[64];
    std::memcpy(x, &sig[pos], sizeof(x));
    std::memcpy(y, x, sizeof(x));
    const int16_t e = static_cast<int16_t>(rng.Between(-15, 15));
    QZ_BRV_AMRWB_Scale_sig(x, 64, e);
    voenc::Scale_sig(y, 64, e);
    ASSERT_EQ(0, std::memcmp(x, y, sizeof(x))) << "scale by " << e;
    std::memcpy(x, &sig[pos], sizeof(x));
    std::memcpy(y, x, sizeof(x));
    int16_t mem = 0;
    const int16_t mu = static_cast<int16_t>(rng.Between(0, 32767));
    QZ_BRV_AMRWB_Preemph(x, mu, &mem);
    opencore_wb::preemph_amrwb_dec(y, mu, 64);
    ASSERT_EQ(0, std::memcmp(x, y, sizeof(x))) << "pre-emphasis by " << mu;
    EXPECT_EQ(mem, sig[pos + 63]);
  }
}

// ---- Oracle: the encoder-side routines against vo-amrwbenc ----------------------------------

TEST(AmrwbFilters, EncoderFiltersEqualTheReference) {
  const Pcm& sig = TestSignal();
  int16_t dmem[30] = {}, rdmem[30] = {}, hmem[6] = {}, d2[3] = {}, rd2[3] = {}, f67[30] = {},
          rf67[30] = {}, wmem[9] = {}, de = 0, rde = 0;
  QZ_BRV_AMRWB_HpMem h50{};
  QZ_BRV_AMRWB_HpWspMem wsp{};
  for (size_t pos = 0; pos + 320 <= sig.size(); pos += 320) {
    int16_t out[268], ref[256];
    int16_t in[320];
    std::memcpy(in, &sig[pos], sizeof(in));
    QZ_BRV_AMRWB_Decim_12k8(nullptr, in, out, dmem);
    voenc::Decim_12k8(in, 320, ref, rdmem);
    ASSERT_EQ(0, std::memcmp(out, ref, sizeof(ref))) << "decimator at " << pos;

    int16_t a[256], b[256];
    std::memcpy(a, out, sizeof(a));
    std::memcpy(b, out, sizeof(b));
    QZ_BRV_AMRWB_HP50_12k8(a, 256, &h50);
    voenc::HP50_12k8(b, 256, hmem);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << "HP50 at " << pos;

    std::memcpy(b, a, sizeof(a));
    QZ_BRV_AMRWB_LP_Decim2(a, 256, d2);
    voenc::LP_Decim2(b, 256, rd2);
    ASSERT_EQ(0, std::memcmp(a, b, 256)) << "2:1 decimator at " << pos;

    int16_t w[128], hw[128], rhw[128];
    for (int i = 0; i < 128; ++i) w[i] = static_cast<int16_t>(a[i] / 8);  // below 4096
    QZ_BRV_AMRWB_Hp_wsp(w, hw, 128, &wsp);
    voenc::Hp_wsp(w, rhw, 128, wmem);
    ASSERT_EQ(0, std::memcmp(hw, rhw, sizeof(hw))) << "Hp_wsp at " << pos;

    int16_t f[80], rf[80];
    for (int k = 0; k < 4; ++k) {
      std::memcpy(f, &sig[pos + 80 * k], sizeof(f));
      std::memcpy(rf, f, sizeof(f));
      QZ_BRV_AMRWB_Filt_6k_7k(f, f67);
      voenc::Filt_6k_7k(rf, 80, rf67);
      ASSERT_EQ(0, std::memcmp(f, rf, sizeof(f))) << "6-7 kHz at " << pos;
    }

    std::memcpy(a, out, sizeof(a));
    std::memcpy(b, out, sizeof(b));
    QZ_BRV_AMRWB_Deemph2(a, 256, &de);
    voenc::Deemph2(b, 22282, 256, &rde);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a))) << "de-emphasis at " << pos;

    int16_t p[32], rp[32], pm = 0, rpm = 0;
    // A quarter of the signal: the reference wraps where the doubling saturates.
    for (int i = 0; i < 32; ++i) p[i] = static_cast<int16_t>(out[100 + i] / 4);
    std::memcpy(rp, p, sizeof(p));
    QZ_BRV_AMRWB_Preemph2(p, &pm);
    voenc::Preemph2(rp, 22282, 32, &rpm);
    ASSERT_EQ(0, std::memcmp(p, rp, sizeof(p))) << "Preemph2 at " << pos;
  }
}

// ---- Gains on tones against numpy ------------------------------------------------------------

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  while (fgets(buf, sizeof(buf), f) != nullptr) out += buf;
  pclose(f);
  return out;
}

std::string Script() {
  return std::string("/usr/bin/python3 ") + NUV_SOURCE_DIR + "/tests/codecs/amrwb_response.py";
}

std::string Join(const int16_t* v, int n) {
  std::ostringstream s;
  for (int i = 0; i < n; ++i) s << ' ' << v[i];
  return s.str();
}

std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// A filter under test: takes a tone at the input rate and returns its output.
struct ToneCase {
  const char* name;
  double in_rate;
  std::vector<double> freqs;
  std::string numpy_args;  // after the script name, with FREQS standing for the list
  std::function<Pcm(const Pcm&)> run;
};

// Runs a filter over a stream in blocks of `in` samples producing `out` samples each.
Pcm Blocks(const Pcm& x, int in, const std::function<void(const int16_t*, int16_t*)>& step,
           int out) {
  Pcm y(x.size() / in * out);
  for (size_t b = 0; b < x.size() / in; ++b) step(&x[b * in], &y[b * out]);
  return y;
}

// Runs an in-place filter over a stream in blocks of n samples.
Pcm InPlace(const Pcm& x, int n, const std::function<void(int16_t*)>& filter) {
  Pcm y(x.begin(), x.begin() + static_cast<long>(x.size() / n * n));
  for (size_t b = 0; b + n <= y.size(); b += n) filter(&y[b]);
  return y;
}

double RmsDb(const Pcm& x, size_t from) {
  double s = 0;
  for (size_t i = from; i < x.size(); ++i) s += static_cast<double>(x[i]) * x[i];
  return 10 * std::log10(s / static_cast<double>(x.size() - from));
}

TEST(AmrwbFilters, GainsOnTonesFollowTheCoefficients) {
  static const int16_t hp50_b[3] = {4053, -8106, 4053}, hp50_a[2] = {16211, -8021};
  static const int16_t hp400_b[3] = {915, -1830, 915}, hp400_a[2] = {29280, -14160};
  static const int16_t wsp_b[4] = {-3432, 10280, -10280, 3432}, wsp_a[3] = {21663, -19258, 5734};
  static const int16_t dec2[5] = {4260, 7536, 9175, 7536, 4260};
  auto iir = [](int s, int o, const int16_t* b, int nb, const int16_t* a, int na) {
    return std::to_string(s) + " " + std::to_string(o) + " FREQS" + Join(b, nb) + " /" +
           Join(a, na);
  };
  auto fir = [](int scale, const int16_t* h, int n) {
    return std::to_string(scale) + " FREQS" + Join(h, n);
  };
  std::vector<ToneCase> cases = {
      {"HP50",
       12800,
       {40, 60, 100, 1000, 5000},
       "iir 12800 " + iir(2, 1, hp50_b, 3, hp50_a, 2),
       [](const Pcm& x) {
         QZ_BRV_AMRWB_HpMem m{};
         return InPlace(x, 64, [&](int16_t* b) { QZ_BRV_AMRWB_HP50_12k8(b, 64, &m); });
       }},
      {"HP400",
       12800,
       {250, 400, 800, 3000},
       "iir 12800 " + iir(1, 0, hp400_b, 3, hp400_a, 2),
       [](const Pcm& x) {
         QZ_BRV_AMRWB_HpMem m{};
         return InPlace(x, 64, [&](int16_t* b) { QZ_BRV_AMRWB_HP400_12k8(b, &m); });
       }},
      {"Hp_wsp",
       6400,
       {200, 400, 800, 2000},
       "iir 6400 " + iir(2, 1, wsp_b, 4, wsp_a, 3),
       [](const Pcm& x) {
         // The caller keeps the weighted speech below 4096 in magnitude.
         QZ_BRV_AMRWB_HpWspMem m{};
         return Blocks(
             x, 64, [&](const int16_t* i, int16_t* o) { QZ_BRV_AMRWB_Hp_wsp(i, o, 64, &m); }, 64);
       }},
      {"LP_Decim2",
       12800,
       {300, 1000, 2000, 2600},
       "fir 12800 " + fir(32768, dec2, 5),
       [](const Pcm& x) {
         int16_t m[3] = {};
         return Blocks(
             x, 256,
             [&](const int16_t* i, int16_t* o) {
               int16_t buf[256];
               std::memcpy(buf, i, sizeof(buf));
               QZ_BRV_AMRWB_LP_Decim2(buf, 256, m);
               std::memcpy(o, buf, 128 * 2);
             },
             128);
       }},
      {"Decim_12k8",
       16000,
       {500, 3000, 6000, 6300},
       "fir 64000 " + fir(65536, QZ_BRV_AMRWB_fir_down, 120),
       [](const Pcm& x) {
         int16_t m[30] = {};
         return Blocks(
             x, 320,
             [&](const int16_t* i, int16_t* o) {
               int16_t out[268];
               QZ_BRV_AMRWB_Decim_12k8(nullptr, i, out, m);
               std::memcpy(o, out, 256 * 2);
             },
             256);
       }},
      {"Oversamp_16k",
       12800,
       {500, 3000, 6000},
       "fir 64000 " + fir(81920, QZ_BRV_AMRWB_fir_up, 120),
       [](const Pcm& x) {
         int16_t m[24] = {};
         return Blocks(
             x, 64, [&](const int16_t* i, int16_t* o) { QZ_BRV_AMRWB_Oversamp_16k(i, o, m); }, 80);
       }},
      {"Filt_6k_7k",
       16000,
       {5800, 6400, 7000, 7300},
       "fir 16000 " + fir(131072, QZ_BRV_AMRWB_fir_6k_7k, 31),
       [](const Pcm& x) {
         int16_t m[30] = {};
         return InPlace(x, 80, [&](int16_t* b) { QZ_BRV_AMRWB_Filt_6k_7k(b, m); });
       }},
      {"Filt_7k",
       16000,
       {1000, 6500, 7000, 7300},
       "fir 16000 " + fir(32768, QZ_BRV_AMRWB_fir_7k, 31),
       [](const Pcm& x) {
         int16_t m[30] = {};
         return InPlace(x, 80, [&](int16_t* b) { QZ_BRV_AMRWB_Filt_7k(b, m); });
       }},
  };
  for (const ToneCase& c : cases) {
    std::ostringstream f;
    for (size_t k = 0; k < c.freqs.size(); ++k) f << (k ? "," : "") << c.freqs[k];
    std::string args = c.numpy_args;
    args.replace(args.find("FREQS"), 5, f.str());
    const std::vector<double> want = Numbers(RunCommand(Script() + " " + args));
    ASSERT_EQ(want.size(), c.freqs.size()) << c.name << ": numpy gave no answer";
    for (size_t k = 0; k < c.freqs.size(); ++k) {
      const double amp = std::string(c.name) == "Hp_wsp" ? 4000 : 16000;
      const int n = static_cast<int>(c.in_rate);  // one second
      Pcm tone(static_cast<size_t>(n / 320 * 320));
      for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(
            std::lround(amp * std::sin(2 * M_PI * c.freqs[k] * i / c.in_rate)));
      }
      const Pcm out = c.run(tone);
      const double got = RmsDb(out, out.size() / 3) - RmsDb(tone, tone.size() / 3);
      EXPECT_NEAR(got, want[k], 0.2) << c.name << " at " << c.freqs[k] << " Hz";
    }
  }
}

// ---- Edge cases ------------------------------------------------------------------------------

TEST(AmrwbFilters, DecimatorImpulsesReproduceItsTableAndTheLookAheadFollowsTheMemory) {
  for (int k : {0, 1, 7, 150, 290, 319}) {
    int16_t in[320] = {}, out[268], mem[30] = {};
    in[k] = 16384;
    QZ_BRV_AMRWB_Decim_12k8(nullptr, in, out, mem);
    for (int j = 0; j < 268; ++j) {
      const int t = k + 29 - ((5 * j) >> 2);
      const int want = (t >= 0 && t < 30) ? QZ_BRV_AMRWB_fir_down[3 - (j % 4) + 4 * t] : 0;
      ASSERT_EQ(out[j], want) << "impulse at " << k << ", output " << j;
    }
  }
  // Zeros in, zeros out; the look-ahead outputs equal the first outputs of a second call on
  // zeros with the updated memory.
  const Pcm& sig = TestSignal();
  int16_t mem[30] = {}, out[268], zeros[320] = {}, next[268];
  QZ_BRV_AMRWB_Decim_12k8(nullptr, zeros, out, mem);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  for (size_t pos = 0; pos < 10 * 320; pos += 320) {
    QZ_BRV_AMRWB_Decim_12k8(nullptr, &sig[pos + 16000], out, mem);
    int16_t copy[30];
    std::memcpy(copy, mem, sizeof(copy));
    QZ_BRV_AMRWB_Decim_12k8(nullptr, zeros, next, copy);
    for (int j = 0; j < 12; ++j) ASSERT_EQ(out[256 + j], next[j]) << pos << " " << j;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(mem[i], sig[pos + 16000 + 290 + i]);
  }
}

TEST(AmrwbFilters, OversamplerPassesEveryFourthSampleAndReproducesItsTable) {
  Lcg rng{3};
  int16_t mem[24], in[64], out[80];
  for (int16_t& v : mem) v = static_cast<int16_t>(rng.Between(-30000, 30000));
  for (int16_t& v : in) v = static_cast<int16_t>(rng.Between(-30000, 30000));
  int16_t buf[88];
  std::memcpy(buf, mem, sizeof(mem));
  std::memcpy(buf + 24, in, sizeof(in));
  QZ_BRV_AMRWB_Oversamp_16k(in, out, mem);
  for (int m = 0; m < 16; ++m) EXPECT_EQ(out[5 * m], buf[12 + 4 * m]) << m;
  EXPECT_EQ(0, std::memcmp(mem, buf + 64, sizeof(mem)));

  for (int k : {0, 5, 40, 63}) {
    int16_t z[24] = {}, imp[64] = {};
    imp[k] = 16384;
    QZ_BRV_AMRWB_Oversamp_16k(imp, out, z);
    for (int j = 0; j < 80; ++j) {
      const int i = 4 * j / 5, frac = 4 * j % 5, n = k + 23 - i;
      const int want = (n >= 0 && n < 24) ? QZ_BRV_AMRWB_fir_up[4 - frac + 5 * n] : 0;
      ASSERT_EQ(out[j], want) << k << " " << j;
    }
  }
}

// An impulse at the end of one 80-sample block runs on into the next: the band filters keep
// their last 30 inputs.
TEST(AmrwbFilters, BandFilterImpulsesCrossBlockEdges) {
  struct Case {
    void (*filt)(int16_t*, int16_t*);
    const int16_t* h;
    int16_t amp;
    int in_shift;
  } cases[] = {{QZ_BRV_AMRWB_Filt_6k_7k, QZ_BRV_AMRWB_fir_6k_7k, -32767, 2},
               {QZ_BRV_AMRWB_Filt_7k, QZ_BRV_AMRWB_fir_7k, 20000, 0}};
  for (const Case& c : cases) {
    int16_t mem[30] = {}, x[160] = {};
    x[70] = c.amp;
    c.filt(x, mem);
    c.filt(x + 80, mem);
    const int a = c.amp >> c.in_shift;  // the 6-7 kHz filter divides by 4, rounding down
    for (int i = 0; i < 160; ++i) {
      const int j = i - 70;
      const int want =
          (j >= 0 && j <= 30) ? static_cast<int>((2LL * a * c.h[j] + 0x8000) >> 16) : 0;
      ASSERT_EQ(x[i], want) << i;
    }
  }
}

TEST(AmrwbFilters, BlockSplitsGiveTheSameSamplesAndMemories) {
  const Pcm& sig = TestSignal();
  // HP50: 256 at once, 4 x 64 and 16 x 16; the 12-sample form is the same filter.
  for (size_t pos = 0; pos < 20 * 256; pos += 256) {
    QZ_BRV_AMRWB_HpMem m1{}, m2{}, m3{};
    int16_t a[256], b[256], c[256];
    std::memcpy(a, &sig[pos], sizeof(a));
    std::memcpy(b, a, sizeof(a));
    std::memcpy(c, a, sizeof(a));
    QZ_BRV_AMRWB_HP50_12k8(a, 256, &m1);
    for (int k = 0; k < 4; ++k) QZ_BRV_AMRWB_HP50_12k8(b + 64 * k, 64, &m2);
    for (int k = 0; k < 21; ++k) QZ_BRV_AMRWB_HP50_12k8_12(c + 12 * k, 12, &m3);
    QZ_BRV_AMRWB_HP50_12k8_12(c + 252, 4, &m3);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a)));
    ASSERT_EQ(0, std::memcmp(a, c, sizeof(a)));
    ASSERT_EQ(0, std::memcmp(&m1, &m2, sizeof(m1)));
    ASSERT_EQ(0, std::memcmp(&m1, &m3, sizeof(m1)));
  }
  // Hp_wsp: 128 at once and 2 x 64.
  QZ_BRV_AMRWB_HpWspMem w1{}, w2{};
  for (size_t pos = 0; pos < 20 * 128; pos += 128) {
    int16_t in[128], a[128], b[128];
    for (int i = 0; i < 128; ++i) in[i] = static_cast<int16_t>(sig[pos + i] / 8);
    QZ_BRV_AMRWB_Hp_wsp(in, a, 128, &w1);
    QZ_BRV_AMRWB_Hp_wsp(in, b, 64, &w2);
    QZ_BRV_AMRWB_Hp_wsp(in + 64, b + 64, 64, &w2);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a)));
    ASSERT_EQ(0, std::memcmp(&w1, &w2, sizeof(w1)));
  }
  // Deemph2: 256 at once and 4 x 64; L below 1 changes nothing.
  int16_t d1 = 0, d2 = 0;
  for (size_t pos = 0; pos < 20 * 256; pos += 256) {
    int16_t a[256], b[256];
    std::memcpy(a, &sig[pos], sizeof(a));
    std::memcpy(b, a, sizeof(a));
    QZ_BRV_AMRWB_Deemph2(a, 256, &d1);
    for (int k = 0; k < 4; ++k) QZ_BRV_AMRWB_Deemph2(b + 64 * k, 64, &d2);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof(a)));
    ASSERT_EQ(d1, d2);
    ASSERT_EQ(d1, a[255]);
  }
  int16_t x[4] = {1, 2, 3, 4}, mem = 77;
  QZ_BRV_AMRWB_Deemph2(x, 0, &mem);
  EXPECT_EQ(mem, 77);
  EXPECT_EQ(x[0], 1);
}

// The de-emphasis 1/(1 - 0.68 z^-1) with halved output settles at 1.5625 times a constant.
TEST(AmrwbFilters, DeEmphasisSettlesAtItsDcGain) {
  int16_t x[256], mem = 0;
  for (int16_t& v : x) v = 8000;
  QZ_BRV_AMRWB_Deemph2(x, 256, &mem);
  EXPECT_NEAR(x[255], 12500, 3);
}

// A loud run drives the de-emphasis sum past 2^31: ours saturates at the rail, vo-amrwbenc's
// wraps to a large negative sample. The encoder de-emphasises its impulse response with this
// filter, and a strongly resonant LP filter (a loud low tone) reaches the rail there.
TEST(AmrwbFilters, DeEmphasisSaturatesWhereTheOracleWraps) {
  int16_t ours[4] = {30000, 30000, 30000, 30000}, theirs[4], mem = 0, rmem = 0;
  std::memcpy(theirs, ours, sizeof(ours));
  QZ_BRV_AMRWB_Deemph2(ours, 4, &mem);
  voenc::Deemph2(theirs, 22282, 4, &rmem);
  const int16_t saturated[4] = {15000, 25200, 32136, 32767};
  EXPECT_EQ(0, std::memcmp(ours, saturated, sizeof(ours)));
  EXPECT_EQ(0, std::memcmp(theirs, saturated, 3 * sizeof(int16_t)));
  EXPECT_LT(theirs[3], -20000);
}

// Full-scale square waves saturate the 50 Hz high-pass and never wrap: every edge of a long
// run drives the output to the rail in the edge's direction, and while the input is flat the
// output moves smoothly (a wrapped sum would jump by about 65536).
TEST(AmrwbFilters, FullScaleSquareWavesSaturateWithoutWrapping) {
  for (int run : {1, 3, 16, 64, 200}) {
    std::vector<int16_t> x(256 * 8);
    for (size_t i = 0; i < x.size(); ++i) x[i] = (i / run) % 2 ? -32768 : 32767;
    std::vector<int16_t> y = x;
    QZ_BRV_AMRWB_HpMem m{};
    for (size_t pos = 0; pos < y.size(); pos += 256) QZ_BRV_AMRWB_HP50_12k8(&y[pos], 256, &m);
    for (size_t i = 2; i < x.size(); ++i) {
      if (x[i] == x[i - 1] && x[i - 1] == x[i - 2]) {
        ASSERT_LT(std::abs(y[i] - y[i - 1]), 32768) << "run " << run << " sample " << i;
      }
      if (run >= 16 && x[i] != x[i - 1]) {
        ASSERT_EQ(y[i], x[i] < x[i - 1] ? -32768 : 32767) << "run " << run << " sample " << i;
      }
    }
  }
}

TEST(AmrwbFilters, ScalingFamilyCoverage) {
  Lcg rng{21};
  int16_t base[320];
  for (int16_t& v : base) v = static_cast<int16_t>(rng.Between(-32768, 32767));
  auto scaled = [&](int16_t e, int i) {
    int16_t v = base[i];
    QZ_BRV_AMRWB_Scale_sig(&v, 1, e);
    return v;
  };
  struct Case {
    const char* name;
    void (*fn)(int16_t*, int16_t, int16_t);
    int16_t lg;
    int covered;  // samples scaled; the rest stay
  } cases[] = {
      {"Scale_sig", QZ_BRV_AMRWB_Scale_sig, 3, 3},
      {"Scale_sig 0", QZ_BRV_AMRWB_Scale_sig, 0, 0},
      {"Scale_sig_2", QZ_BRV_AMRWB_Scale_sig_2, 16, 16},
      {"Scale_sig_2", QZ_BRV_AMRWB_Scale_sig_2, 37, 37},
      {"Scale_sig_3", QZ_BRV_AMRWB_Scale_sig_3, 256, 256},
      {"Scale_sig_3", QZ_BRV_AMRWB_Scale_sig_3, 100, 64},
      {"Scale_sig_3", QZ_BRV_AMRWB_Scale_sig_3, 63, 0},
      {"Scale_sig_4", QZ_BRV_AMRWB_Scale_sig_4, 127, 127},
      {"Scale_sig_4", QZ_BRV_AMRWB_Scale_sig_4, 312, 312},
      {"Scale_sig1", QZ_BRV_AMRWB_Scale_sig1, 0, 64},
  };
  for (const Case& c : cases) {
    for (int16_t e : {int16_t{-128}, int16_t{-16}, int16_t{-3}, int16_t{0}, int16_t{1}, int16_t{4},
                      int16_t{16}, int16_t{127}}) {
      int16_t x[320];
      std::memcpy(x, base, sizeof(x));
      c.fn(x, c.lg, e);
      for (int i = 0; i < 320; ++i) {
        ASSERT_EQ(x[i], i < c.covered ? scaled(e, i) : base[i])
            << c.name << " lg " << c.lg << " exp " << e << " at " << i;
      }
    }
  }
  // Shifts of 16 and more saturate every non-zero sample; -16 clears every sample.
  int16_t x[64];
  std::memcpy(x, base, sizeof(x));
  QZ_BRV_AMRWB_Scale_sig(x, 64, 16);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(x[i], base[i] > 0 ? 32767 : (base[i] < 0 ? -32768 : 0));
  std::memcpy(x, base, sizeof(x));
  QZ_BRV_AMRWB_Scale_sig(x, 64, -16);
  for (int16_t v : x) EXPECT_EQ(v, 0);
  // The two-array form scales both by the same shift.
  int16_t a[115], b[115];
  std::memcpy(a, base, sizeof(a));
  std::memcpy(b, base + 100, sizeof(b));
  QZ_BRV_AMRWB_Scale_sig_mul2(a, b, 115, 2);
  for (int i = 0; i < 115; ++i) {
    ASSERT_EQ(a[i], scaled(2, i));
    ASSERT_EQ(b[i], scaled(2, 100 + i));
  }
}

TEST(AmrwbFilters, ScaledHpWspMemoryContinuesAsAScaledSignal) {
  // Scaling the memory by e and the input by e gives the output of the unscaled filter
  // scaled by e, to within the rounding of the scaled samples.
  const Pcm& sig = TestSignal();
  QZ_BRV_AMRWB_HpWspMem m1{}, m2{};
  int16_t in[64], a[64], b[64];
  for (int i = 0; i < 64; ++i) in[i] = static_cast<int16_t>(sig[2000 + i] / 16);
  QZ_BRV_AMRWB_Hp_wsp(in, a, 64, &m1);
  QZ_BRV_AMRWB_Hp_wsp(in, b, 64, &m2);
  QZ_BRV_AMRWB_scale_mem_Hp_wsp(&m2, 2);
  EXPECT_EQ(m2.y1, m1.y1 * 4);
  EXPECT_EQ(m2.x1, m1.x1 * 4);
  for (int i = 0; i < 64; ++i) in[i] = static_cast<int16_t>(sig[2064 + i] / 16);
  int16_t in4[64];
  for (int i = 0; i < 64; ++i) in4[i] = static_cast<int16_t>(in[i] * 4);
  QZ_BRV_AMRWB_Hp_wsp(in, a, 64, &m1);
  QZ_BRV_AMRWB_Hp_wsp(in4, b, 64, &m2);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(b[i], 4 * a[i], 4) << i;
  QZ_BRV_AMRWB_scale_mem_Hp_wsp(&m2, -2);  // back down: the inputs return exactly
  EXPECT_EQ(m2.x1, m1.x1);
  EXPECT_EQ(m2.x3, m1.x3);
}

TEST(AmrwbFilters, PreEmphasisResidualAndDecimatorEdgeCases) {
  Lcg rng{5};
  int16_t x[64], y[64];
  for (int16_t& v : x) v = static_cast<int16_t>(rng.Between(-32768, 32767));
  std::memcpy(y, x, sizeof(x));
  int16_t mem = 1234;
  QZ_BRV_AMRWB_Preemph(y, 0, &mem);
  EXPECT_EQ(0, std::memcmp(x, y, sizeof(x)));
  EXPECT_EQ(mem, x[63]);

  // Preemph2 doubles the 0.68 pre-emphasis of moderate signals (to within rounding).
  int16_t p2[32], m1 = 0, m2 = 0;
  for (int i = 0; i < 32; ++i) p2[i] = static_cast<int16_t>(x[i] / 8);
  int16_t pad[64] = {};  // the single form works on 64 samples
  std::memcpy(pad, p2, sizeof(p2));
  QZ_BRV_AMRWB_Preemph(pad, 22282, &m1);
  QZ_BRV_AMRWB_Preemph2(p2, &m2);
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(p2[i], 2 * pad[i], 1) << i;
  EXPECT_EQ(m2, static_cast<int16_t>(x[31] / 8));

  // The residual with A(z) = 1 doubles the signal, saturating.
  int16_t a[17] = {4096};
  int16_t sig[16 + 32], res[32];
  for (int16_t& v : sig) v = static_cast<int16_t>(rng.Between(-32768, 32767));
  QZ_BRV_AMRWB_Residu(a, sig + 16, res, 32);
  for (int i = 0; i < 32; ++i) {
    const int want = std::max(-32768, std::min(32767, 2 * sig[16 + i]));
    ASSERT_EQ(res[i], want) << i;
  }
  // Any filter on moderate signals: the exact sum, rounded once.
  for (int rep = 0; rep < 50; ++rep) {
    for (int j = 1; j <= 16; ++j) a[j] = static_cast<int16_t>(rng.Between(-4096, 4096));
    for (int16_t& v : sig) v = static_cast<int16_t>(rng.Between(-2000, 2000));
    QZ_BRV_AMRWB_Residu(a, sig + 16, res, 32);
    for (int i = 0; i < 32; ++i) {
      long long s = 0;
      for (int j = 0; j <= 16; ++j) s += static_cast<long long>(a[j]) * sig[16 + i - j];
      ASSERT_EQ(res[i], static_cast<int16_t>((32 * s + 0x8000) >> 16)) << rep << " " << i;
    }
  }
}

TEST(AmrwbFilters, GainControlAndDispersionEdgeCases) {
  int16_t ref[64] = {}, out[64];
  for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(i * 100 - 3000);
  QZ_BRV_AMRWB_agc2(ref, out);  // a silent reference silences the output
  for (int16_t v : out) EXPECT_EQ(v, 0);
  for (int i = 0; i < 64; ++i) ref[i] = static_cast<int16_t>(i * 50);
  int16_t zero[64] = {};
  QZ_BRV_AMRWB_agc2(ref, zero);  // a silent output stays as it is
  for (int16_t v : zero) EXPECT_EQ(v, 0);

  // Level 2: the code never changes, the memory still follows the gains.
  int16_t code[64] = {}, disp[8] = {};
  code[3] = 4000;
  code[40] = -4000;
  int16_t keep[64];
  std::memcpy(keep, code, sizeof(code));
  QZ_BRV_AMRWB_Phase_dispersion(100, 5000, code, 2, disp);  // from silence: an onset
  EXPECT_EQ(0, std::memcmp(code, keep, sizeof(code)));
  EXPECT_EQ(disp[0], 1);
  EXPECT_EQ(disp[1], 100);  // the code gain
  EXPECT_EQ(disp[2], 5000);
  QZ_BRV_AMRWB_Phase_dispersion(100, 5000, code, 2, disp);  // steady, low pitch gains: 0
  EXPECT_EQ(disp[0], 0);
  // An onset (code gain more than three times the last) raises the state despite low gains.
  QZ_BRV_AMRWB_Phase_dispersion(301, 5000, code, 2, disp);
  EXPECT_EQ(disp[0], 1);
  QZ_BRV_AMRWB_Phase_dispersion(302, 5000, code, 2, disp);  // no onset: back to 0
  EXPECT_EQ(disp[0], 0);
  EXPECT_EQ(disp[4], 5000);
  // The random form is the same computation.
  int16_t c1[64], c2[64], d1[8] = {}, d2[8] = {};
  Lcg rng{8};
  for (int rep = 0; rep < 20; ++rep) {
    for (int i = 0; i < 64; ++i) c1[i] = c2[i] = static_cast<int16_t>(rng.Between(-20000, 20000));
    const int16_t gc = static_cast<int16_t>(rng.Between(0, 2000)),
                  gp = static_cast<int16_t>(rng.Between(0, 16384));
    QZ_BRV_AMRWB_Phase_dispersion(gc, gp, c1, static_cast<int16_t>(rep % 2), d1);
    QZ_BRV_AMRWB_Phase_dispersion_random(gc, gp, c2, static_cast<int16_t>(rep % 2), d2);
    ASSERT_EQ(0, std::memcmp(c1, c2, sizeof(c1)));
    ASSERT_EQ(0, std::memcmp(d1, d2, sizeof(d1)));
  }
}

}  // namespace
