// AMR wideband LP analysis and ISP conversions: the autocorrelation and Levinson-Durbin
// recursion against double precision, the ISP root search against numpy's roots, the
// conversions back to LP coefficients against opencore-amrwb bit for bit, and the fallbacks
// of unstable and degenerate filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "lcg.h"
#include "amrwb_speech.h"
#include "signals.h"

namespace {

using codec_test::Lcg;
using codec_test::Pcm;

struct LpFrame {
  int16_t x[384];
  int32_t r[17];
  int16_t A[17];
};

// LP analysis of speech frames decimated to 12.8 kHz: windows of 384 samples every 256.
const std::vector<LpFrame>& SpeechFrames() {
  static const std::vector<LpFrame> frames = [] {
    const std::vector<int16_t> d = codec_test::SpeechAt12k8(3.0);
    std::vector<LpFrame> f;
    int16_t lev[18] = {};
    for (size_t pos = 0; pos + 384 <= d.size(); pos += 256) {
      LpFrame fr{};
      std::memcpy(fr.x, &d[pos], sizeof(fr.x));
      QZ_BRV_AMRWB_Autocorr(nullptr, fr.x, fr.r);
      QZ_BRV_AMRWB_Lag_window(fr.r);
      int16_t rc[16];
      QZ_BRV_AMRWB_Levinson(fr.r, fr.A, rc, lev);
      f.push_back(fr);
    }
    return f;
  }();
  return frames;
}

std::string RunWithInput(const std::string& cmd, const std::string& input) {
  const std::string path = testing::TempDir() + "amrwb_isp_in.txt";
  FILE* in = fopen(path.c_str(), "w");
  if (in == nullptr) return "";
  fputs(input.c_str(), in);
  fclose(in);
  std::string out;
  FILE* f = popen((cmd + " < " + path).c_str(), "r");
  if (f == nullptr) return out;
  char buf[4096];
  while (fgets(buf, sizeof(buf), f) != nullptr) out += buf;
  pclose(f);
  std::remove(path.c_str());
  return out;
}

// numpy's cosines of the roots of the sum and difference polynomials of each filter.
std::vector<std::vector<double>> NumpyIsps(const std::vector<std::vector<int16_t>>& filters) {
  std::ostringstream in;
  for (const auto& a : filters) {
    for (int16_t v : a) in << v << ' ';
    in << '\n';
  }
  const std::string out = RunWithInput(
      std::string("/usr/bin/python3 ") + NUV_SOURCE_DIR + "/tests/codecs/amrwb_response.py isp",
      in.str());
  std::vector<std::vector<double>> isps;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream l(line);
    std::vector<double> v;
    double c;
    while (l >> c) v.push_back(c);
    isps.push_back(v);
  }
  return isps;
}

TEST(AmrwbLpc, AutocorrelationOfSilenceAndOfSpeech) {
  int16_t zero[384] = {};
  int32_t r[17];
  QZ_BRV_AMRWB_Autocorr(nullptr, zero, r);
  EXPECT_EQ(r[0], 1 << 30);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(r[k], 0);

  // The normalised lags of speech equal those of the windowed signal in double precision.
  for (const LpFrame& f : SpeechFrames()) {
    QZ_BRV_AMRWB_Autocorr(nullptr, f.x, r);
    double w[384], d[17] = {};
    for (int i = 0; i < 384; ++i) w[i] = f.x[i] * (QZ_BRV_AMRWB_window[i] / 32768.0);
    for (int k = 0; k <= 16; ++k) {
      for (int j = 0; j + k < 384; ++j) d[k] += w[j] * w[j + k];
    }
    if (d[0] < 1e5) continue;  // near silence: the integer rounding dominates
    EXPECT_GE(r[0], 1 << 30);
    for (int k = 1; k <= 16; ++k) {
      ASSERT_NEAR(static_cast<double>(r[k]) / r[0], d[k] / d[0], 4e-3) << k;
    }
    for (int k = 0; k <= 16; ++k) ASSERT_EQ(r[k] & 1, 0);
  }
}

// The analysis chain frame by frame against the reference encoder's routines.
TEST(AmrwbLpc, AnalysisEqualsTheReference) {
  int16_t mem[18] = {}, rmem[18] = {};
  int16_t isp_old[16], risp_old[16];
  std::memcpy(isp_old, QZ_BRV_AMRWB_isp_init, sizeof(isp_old));
  std::memcpy(risp_old, isp_old, sizeof(isp_old));
  for (const LpFrame& f : SpeechFrames()) {
    int32_t r[17];
    int16_t rh[17], rl[17], x[384];
    std::memcpy(x, f.x, sizeof(x));
    QZ_BRV_AMRWB_Autocorr(nullptr, f.x, r);
    voenc::voAWB_Autocorr(x, 16, rh, rl);
    for (int k = 0; k <= 16; ++k) ASSERT_EQ(r[k], rh[k] * 65536 + rl[k] * 2) << k;
    QZ_BRV_AMRWB_Lag_window(r);
    for (int k = 0; k <= 16; ++k) {
      rh[k] = static_cast<int16_t>(r[k] >> 16);
      rl[k] = static_cast<int16_t>((r[k] & 0xffff) >> 1);
    }
    int16_t A[17], rc[16], rA[17], rrc[16];
    QZ_BRV_AMRWB_Levinson(r, A, rc, mem);
    voenc::voAWB_Levinson(rh, rl, rA, rrc, rmem);
    ASSERT_EQ(0, std::memcmp(A, rA, sizeof(A)));
    ASSERT_EQ(0, std::memcmp(mem, rmem, sizeof(mem)));
    int16_t isp[16], risp[16], isf[16], risf[16];
    QZ_BRV_AMRWB_Az_isp(A, isp, isp_old);
    voenc::Az_isp(rA, risp, risp_old);
    ASSERT_EQ(0, std::memcmp(isp, risp, sizeof(isp)));
    QZ_BRV_AMRWB_Isp_isf(isp, isf);
    voenc::Isp_isf(risp, risf, 16);
    ASSERT_EQ(0, std::memcmp(isf, risf, sizeof(isf)));
    std::memcpy(isp_old, isp, sizeof(isp));
    std::memcpy(risp_old, risp, sizeof(risp));
    // The residual through the frame's filter.
    int16_t y[256], ry[256];
    QZ_BRV_AMRWB_Residu(A, x + 64, y, 256);
    voenc::voAWB_Residu(A, x + 64, ry, 256);
    ASSERT_EQ(0, std::memcmp(y, ry, sizeof(y)));
  }
}

TEST(AmrwbLpc, LevinsonEqualsTheDoublePrecisionRecursion) {
  int checked = 0;
  for (const LpFrame& f : SpeechFrames()) {
    double r[17], a[17] = {1.0}, tmp[17];
    for (int k = 0; k <= 16; ++k) r[k] = f.r[k];
    double err = r[0];
    bool stable = true;
    for (int i = 1; i <= 16; ++i) {
      double acc = r[i];
      for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
      const double k = -acc / err;
      if (std::fabs(k) > 32750.0 / 32768) stable = false;
      std::copy(a, a + 17, tmp);
      for (int j = 1; j < i; ++j) a[j] = tmp[j] + k * tmp[i - j];
      a[i] = k;
      err *= 1 - k * k;
    }
    if (!stable) continue;
    for (int i = 0; i <= 16; ++i) {
      ASSERT_NEAR(f.A[i], a[i] * 4096, 3.0) << "coefficient " << i;
    }
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

TEST(AmrwbLpc, UnstableFiltersRepeatTheLastStableOne) {
  // One sinusoid: |K| reaches 1 at order 2.
  int32_t sine[17];
  for (int k = 0; k <= 16; ++k)
    sine[k] = static_cast<int32_t>(std::lround((1 << 30) * std::cos(k * 0.7))) & ~1;
  int16_t mem[18] = {}, A[17], rc[16];
  QZ_BRV_AMRWB_Levinson(sine, A, rc, mem);
  EXPECT_EQ(A[0], 4096);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(A[i], 0);
  for (int16_t v : mem) EXPECT_EQ(v, 0);
  EXPECT_EQ(rc[0], 0);
  EXPECT_EQ(rc[1], 0);

  // After a stable frame, the unstable one repeats it and leaves the memory as it was.
  const LpFrame& good = SpeechFrames()[40];
  int16_t stableA[17], stableRc[16];
  QZ_BRV_AMRWB_Levinson(good.r, stableA, stableRc, mem);
  int16_t keep[18];
  std::memcpy(keep, mem, sizeof(mem));
  EXPECT_EQ(0, std::memcmp(mem, stableA + 1, 32));
  QZ_BRV_AMRWB_Levinson(sine, A, rc, mem);
  EXPECT_EQ(0, std::memcmp(A, stableA, sizeof(A)));
  EXPECT_EQ(rc[0], stableRc[0]);
  EXPECT_EQ(rc[1], stableRc[1]);
  EXPECT_EQ(0, std::memcmp(mem, keep, sizeof(mem)));
}

TEST(AmrwbLpc, IspRootsEqualNumpysRoots) {
  std::vector<std::vector<int16_t>> filters;
  for (const LpFrame& f : SpeechFrames()) filters.emplace_back(f.A, f.A + 17);
  // Eight pole pairs of radius 0.55 crowded at 1.78 to 1.84 rad: the sums of the difference
  // polynomial leave 16 bits and the guard scales both polynomials down.
  {
    std::vector<double> p = {1.0};
    for (int k = 0; k < 8; ++k) {
      const double th = 1.78 + 0.06 * k / 7, r = 0.55;
      const double q[3] = {1.0, -2 * r * std::cos(th), r * r};
      std::vector<double> n(p.size() + 2, 0.0);
      for (size_t i = 0; i < p.size(); ++i) {
        for (int j = 0; j < 3; ++j) n[i + j] += p[i] * q[j];
      }
      p = n;
    }
    std::vector<int16_t> a(17);
    for (int i = 0; i <= 16; ++i) {
      const long v = std::lround(p[i] * 4096);
      ASSERT_LE(std::labs(v), 32767);
      a[i] = static_cast<int16_t>(v);
    }
    filters.push_back(a);
  }
  const auto want = NumpyIsps(filters);
  ASSERT_EQ(want.size(), filters.size()) << "numpy gave no answer";
  int16_t old_isp[16];
  for (int i = 0; i < 16; ++i) old_isp[i] = static_cast<int16_t>(1000 + i);
  for (size_t n = 0; n < filters.size(); ++n) {
    int16_t isp[16];
    QZ_BRV_AMRWB_Az_isp(filters[n].data(), isp, old_isp);
    ASSERT_NE(isp[0], old_isp[0]) << "filter " << n << ": roots not found";
    ASSERT_EQ(want[n].size(), 15u) << n;
    for (int i = 0; i < 15; ++i) {
      ASSERT_NEAR(isp[i] / 32768.0, want[n][i], 1.5e-3) << "filter " << n << " root " << i;
    }
    EXPECT_EQ(isp[15], static_cast<int16_t>(std::max(-32768, std::min(32767, filters[n][16] * 8))));
  }
}

TEST(AmrwbLpc, RootsNotFoundKeepTheOldIsps) {
  // A filter with a zero far outside the unit circle: its polynomials' roots do not
  // interlace, the alternating search finds fewer than 15 of them.
  int16_t a[17] = {4096, -12000};
  int16_t old_isp[16], isp[16];
  for (int i = 0; i < 16; ++i) old_isp[i] = static_cast<int16_t>(-77 * i);
  QZ_BRV_AMRWB_Az_isp(a, isp, old_isp);
  EXPECT_EQ(0, std::memcmp(isp, old_isp, sizeof(isp)));
}

TEST(AmrwbLpc, ChebyshevSaturatesWithTheTrueSign) {
  int16_t big[9], small[9];
  for (int i = 0; i < 9; ++i) {
    big[i] = 32767;
    small[i] = -32768;
  }
  for (int16_t n : {int16_t{7}, int16_t{8}}) {
    for (int16_t x : {int16_t{32767}, int16_t{32760}, int16_t{32000}}) {
      EXPECT_EQ(QZ_BRV_AMRWB_Chebps2(x, big, n), 32767) << n << " " << x;
      EXPECT_EQ(QZ_BRV_AMRWB_Chebps2(x, small, n), -32767) << n << " " << x;
    }
  }
}

TEST(AmrwbLpc, IspAndIsfAtTablePoints) {
  for (int k = 1; k < 128; ++k) {
    int16_t isp[16], isf[16], back[16];
    for (int i = 0; i < 16; ++i) isp[i] = QZ_BRV_AMRWB_cos_table[k];
    QZ_BRV_AMRWB_Isp_isf(isp, isf);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(isf[i], 128 * k) << k;
    ASSERT_EQ(isf[15], 64 * k) << k;
    QZ_BRV_AMRWB_Isf_isp(isf, back, 16);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(back[i], QZ_BRV_AMRWB_cos_table[k]) << k << " " << i;
  }
  // The ends of the range stay on the table.
  int16_t isf[16], isp[16];
  for (int i = 0; i < 16; ++i) isf[i] = 16384;
  isf[15] = 8192;
  QZ_BRV_AMRWB_Isf_isp(isf, isp, 16);
  for (int16_t v : isp) EXPECT_EQ(v, -32768);
}

// Random ISF vectors of 16 or 20 values: spread over the band as the quantiser gives them, or
// crowded into part of it (large polynomial coefficients, as comfort noise can give).
std::vector<int16_t> RandomIsf(Lcg& rng, int m, bool crowded) {
  std::vector<int16_t> isf(m);
  if (crowded) {
    int v = rng.Between(3000, 9000);
    for (int i = 0; i < m - 1; ++i) {
      isf[i] = static_cast<int16_t>(v);
      v += rng.Between(60, 200);
    }
  } else {  // around the even spread of the initial vector
    const int step = 16384 / m;
    for (int i = 0; i < m - 1; ++i) {
      isf[i] = static_cast<int16_t>((i + 1) * step + rng.Between(-step / 3, step / 3));
    }
  }
  isf[m - 1] = static_cast<int16_t>(rng.Between(500, 8000));
  return isf;
}

TEST(AmrwbLpc, ConversionsBackToLpEqualTheReference) {
  Lcg rng{17};
  int16_t frac[3] = {14746, 26214, 31457};
  for (int rep = 0; rep < 400; ++rep) {
    const bool crowded = false;  // the reference wraps sums that overflow, ours saturate
    for (int16_t m : {int16_t{16}, int16_t{20}}) {
      std::vector<int16_t> isf = RandomIsf(rng, m, crowded);
      int16_t isp[20], ref_isp[20];
      QZ_BRV_AMRWB_Isf_isp(isf.data(), isp, m);
      voenc::voAWB_Isf_isp(isf.data(), ref_isp, m);
      ASSERT_EQ(0, std::memcmp(isp, ref_isp, m * 2)) << rep;
      for (int16_t scaling : {int16_t{0}, int16_t{1}}) {
        if (m == 20 && scaling == 1) continue;  // the order-20 filter is never scaled
        int16_t a[21], ref[21];
        QZ_BRV_AMRWB_Isp_Az(isp, a, m, scaling);
        voenc::voAWB_Isp_Az(ref_isp, ref, m, scaling);
        ASSERT_EQ(0, std::memcmp(a, ref, (m + 1) * 2))
            << rep << " m " << m << " scaling " << scaling;
      }
      if (m == 16) {
        int16_t a1[17], a2[17];
        QZ_BRV_AMRWB_Isp_Az_m16(isp, a1);
        QZ_BRV_AMRWB_Isp_Az(isp, a2, 16, 0);
        ASSERT_EQ(0, std::memcmp(a1, a2, sizeof(a1)));
      }
      // Weighting of the filter by each of the codec's factors and by others.
      int16_t a[21];
      QZ_BRV_AMRWB_Isp_Az(isp, a, m, 0);
      for (int16_t g : {int16_t{19661}, int16_t{30147}, int16_t{29491}, int16_t{31000}}) {
        int16_t ap[21], ref[21];
        QZ_BRV_AMRWB_Weight_a(a, ap, g, m);
        voenc::Weight_a(a, ref, g, m);
        ASSERT_EQ(0, std::memcmp(ap, ref, (m + 1) * 2)) << "gamma " << g << " m " << m;
      }
    }
    // Interpolation between two frames.
    std::vector<int16_t> f1 = RandomIsf(rng, 16, false), f2 = RandomIsf(rng, 16, crowded);
    int16_t old_isp[16], new_isp[16], Az[68], ref[68];
    QZ_BRV_AMRWB_Isf_isp(f1.data(), old_isp, 16);
    QZ_BRV_AMRWB_Isf_isp(f2.data(), new_isp, 16);
    QZ_BRV_AMRWB_Int_isp(old_isp, new_isp, Az);
    voenc::Int_isp(old_isp, new_isp, frac, ref);
    ASSERT_EQ(0, std::memcmp(Az, ref, sizeof(Az))) << rep;
  }
}

TEST(AmrwbLpc, AdaptiveScalingAndInterpolationEdges) {
  Lcg rng{4};
  int scaled = 0;
  for (int rep = 0; rep < 400; ++rep) {
    std::vector<int16_t> isf = RandomIsf(rng, 16, rep % 2 == 1);
    int16_t isp[16], a0[17], a1[17];
    QZ_BRV_AMRWB_Isf_isp(isf.data(), isp, 16);
    QZ_BRV_AMRWB_Isp_Az(isp, a0, 16, 0);
    QZ_BRV_AMRWB_Isp_Az(isp, a1, 16, 1);
    if (a1[0] == 4096) {
      ASSERT_EQ(0, std::memcmp(a0, a1, sizeof(a0)));  // small coefficients: no change
    } else {
      ++scaled;
      int q = 0;
      while ((4096 >> q) != a1[0]) ++q;
      ASSERT_GT(q, 0);
      for (int i = 1; i < 16; ++i) {
        const int big = a1[i] * (1 << q);
        if (std::abs(big) < 32768 - (1 << q)) {
          ASSERT_NEAR(big, a0[i], 1 << q) << i;
        }
      }
    }
    // The same ISPs on both sides: four equal sets.
    int16_t Az[68];
    QZ_BRV_AMRWB_Int_isp(isp, isp, Az);
    for (int k = 1; k < 4; ++k) ASSERT_EQ(0, std::memcmp(Az, Az + 17 * k, 34));
    ASSERT_EQ(0, std::memcmp(Az, a0, 34));
  }
  EXPECT_GT(scaled, 0);
}

TEST(AmrwbLpc, WeightingTablesEqualTheRecursion) {
  struct Case {
    int16_t gamma;
    const int16_t* table;
    int m;
  } cases[] = {{19661, QZ_BRV_AMRWB_fac_0_6, 16},
               {30147, QZ_BRV_AMRWB_fac_0_92, 16},
               {29491, QZ_BRV_AMRWB_fac_0_9, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.table[0], 32767);
    int fac = c.gamma;
    for (int i = 1; i <= c.m; ++i) {
      ASSERT_EQ(c.table[i], fac) << c.gamma << " " << i;
      fac = static_cast<int>((2LL * fac * c.gamma + 0x8000) >> 16);
    }
  }
}

}  // namespace
