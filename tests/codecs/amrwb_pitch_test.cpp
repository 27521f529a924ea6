// Pitch analysis and long-term prediction of the wideband codec: the open-loop search against
// a sequential model (also where its correlations saturate), the closed-loop search, the
// adaptive vector and the subframe routines against vo-amrwbenc and opencore-amrwb, the
// adaptive vector against a direct sum, and their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_opencore.h"
#include "amrwb_tables.h"
#include "amrwb_voenc.h"
#include "amrwb_speech.h"

namespace {

using codec_test::DecimatedSpeech;
using codec_test::ImpulseResponse;
using namespace zev_bop;  // NOLINT: the model reads as the operator sequence it restates

// ---- Open-loop lag ---------------------------------------------------------------------

struct OlResult {
  int16_t lag, gain;
  std::vector<int16_t> old_hp_wsp;
};

// Steps 1 to 9 one lag and one sample at a time. `prescribed` applies the block forms'
// results: the rounded low half for lags 20..115, and grouped sums for lags 18 and 19 and for
// the gain's correlations.
OlResult ModelPitchMedOl(const int16_t* wsp, int L_frame, int16_t L_0, QZ_BRV_AMRWB_HpWspMem mem,
                         std::vector<int16_t> old_hp_wsp, int16_t wght_flg, bool prescribed) {
  auto grouped = [](const int16_t* x, const int16_t* y, int n, Word32 first) {
    Word32 s[4] = {0, 0, 0, 0};
    for (int j = 0; j < n; ++j) s[(j / 4) % 4] = L_mac(s[(j / 4) % 4], x[j], y[j]);
    return L_add(L_add(L_add(s[0], s[2]), first), L_add(s[1], s[3]));
  };
  auto serial = [](const int16_t* x, const int16_t* y, int n, Word32 first) {
    Word32 R = first;
    for (int j = 0; j < n; ++j) R = L_mac(R, x[j], y[j]);
    return R;
  };
  auto weight = [](Word32 R, Word16 w, bool rounded) {
    Word16 hi, lo;
    L_Extract(R, &hi, &lo);
    if (rounded) lo = static_cast<Word16>(((int64_t{R} + 1) >> 1) - int32_t{hi} * 32768);
    return Mpy_32_16(hi, lo, w);
  };
  Word32 max = kMin32;
  int16_t Tm = 0;
  for (int i = 115; i >= 18; --i) {
    const bool block = i >= 20;
    Word32 R = (prescribed && !block) ? grouped(wsp, wsp - i, L_frame, 0)
                                      : serial(wsp, wsp - i, L_frame, 0);
    R = weight(R, QZ_BRV_AMRWB_corrweight[83 + i], prescribed && block);
    if (L_0 > 0 && wght_flg > 0) {
      R = weight(R, QZ_BRV_AMRWB_corrweight[98 + i - L_0], prescribed && block);
    }
    if (L_sub(R, max) >= 0) max = R, Tm = static_cast<int16_t>(i);
  }
  QZ_BRV_AMRWB_Hp_wsp(wsp, old_hp_wsp.data() + 115, static_cast<int16_t>(L_frame), &mem);
  const int16_t* h = old_hp_wsp.data() + 115;
  auto sum = prescribed ? grouped : serial;
  Word32 R0 = sum(h, h - Tm, L_frame, 0);
  Word32 R1 = sum(h - Tm, h - Tm, L_frame, 1);
  Word32 R2 = sum(h, h, L_frame, 1);
  Word16 e0 = norm_l(R0);
  R0 = L_shl(R0, e0);
  Word16 e1 = norm_l(R1);
  R1 = L_shl(R1, e1);
  Word16 e2 = norm_l(R2);
  R2 = L_shl(R2, e2);
  R1 = L_mult(round_h(R1), round_h(R2));
  Word16 k = norm_l(R1);
  R1 = L_shl(R1, k);
  e1 = sub(62, add(add(e1, e2), k));
  Isqrt_n(&R1, &e1);
  R0 = L_mult(round_h(R0), round_h(R1));
  e0 = add(sub(31, e0), e1);
  OlResult out{Tm, round_h(L_shl(R0, e0)), {}};
  for (int i = 0; i < 115; ++i) old_hp_wsp[i] = old_hp_wsp[i + L_frame];
  out.old_hp_wsp = old_hp_wsp;
  return out;
}

// Returns the number of calls where the block forms changed the result of the serial steps.
int RunOpenLoop(const std::vector<int16_t>& signal, int L_frame, bool saturating_check) {
  QZ_BRV_AMRWB_HpWspMem mem{};
  std::vector<int16_t> hp(243, 0);
  int16_t L_0 = 40, flag = 0;
  int changed = 0;
  for (size_t pos = 115; pos + L_frame <= signal.size(); pos += L_frame) {
    const OlResult want =
        ModelPitchMedOl(&signal[pos], L_frame, L_0, mem, hp, flag, /*prescribed=*/true);
    const OlResult plain = ModelPitchMedOl(&signal[pos], L_frame, L_0, mem, hp, flag, false);
    const bool same = plain.lag == want.lag && plain.gain == want.gain;
    // Without saturation the block forms change nothing.
    if (!saturating_check) {
      EXPECT_TRUE(same) << "position " << pos;
    }
    changed += !same;
    int16_t gain;
    const int16_t lag = QZ_BRV_AMRWB_Pitch_med_ol(&signal[pos], static_cast<int16_t>(L_frame), L_0,
                                                  &gain, &mem, hp.data(), flag);
    EXPECT_EQ(lag, want.lag) << "position " << pos;
    EXPECT_EQ(gain, want.gain) << "position " << pos;
    EXPECT_EQ(hp, want.old_hp_wsp) << "position " << pos;
    // Drive the smoothing as the encoder does, so that the neighbourhood weighting is used.
    L_0 = lag;
    flag = gain > 19661 ? 1 : static_cast<int16_t>(pos / L_frame % 2);
  }
  return changed;
}

TEST(AmrwbPitch, OpenLoopMatchesTheSequentialModel) {
  const std::vector<int16_t> speech = DecimatedSpeech(3);
  RunOpenLoop(speech, 64, false);
  RunOpenLoop(speech, 128, false);
}

TEST(AmrwbPitch, OpenLoopWithSaturatingCorrelations) {
  // Full-scale pulses every 40 samples between noise: the correlations at lags 40 and 80
  // saturate at 0x7FFFFFFF, the others do not.
  std::mt19937 rng(40);
  std::vector<int16_t> s(115 + 128 * 20);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<int16_t>(i % 40 == 0 ? 32767 : static_cast<int>(rng() % 2001) - 1000);
  }
  int changed = RunOpenLoop(s, 128, true);
  changed += RunOpenLoop(s, 64, true);
  // A square wave at full scale saturates every lag and the high-passed sums.
  std::vector<int16_t> sq(115 + 128 * 10);
  for (size_t i = 0; i < sq.size(); ++i) sq[i] = (i / 37) % 2 ? 32767 : -32768;
  changed += RunOpenLoop(sq, 128, true);
  // Loud speech: the energies of the gain saturate.
  changed += RunOpenLoop(DecimatedSpeech(0), 128, true);
  EXPECT_GT(changed, 0) << "no fixture reached the block forms' results";
}

// ---- Closed-loop lag, adaptive vector -------------------------------------------------

TEST(AmrwbPitch, ClosedLoopSearchMatchesTheReference) {
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> amp(-8000, 8000);
  struct Range {
    int16_t t0_fr2, t0_fr1;
  };
  const Range ranges[] = {{34, 92}, {128, 160}};
  int with_fraction[4] = {};
  for (int trial = 0; trial < 3000; ++trial) {
    // Past excitation, and a target that is the filtered adaptive vector at a known lag and
    // fraction, sometimes with noise.
    std::vector<int16_t> buf(300 + 65);
    for (int i = 0; i < 300; ++i) buf[i] = static_cast<int16_t>(amp(rng) / (1 + trial % 4));
    int16_t* exc = buf.data() + 300;
    const int16_t lag = static_cast<int16_t>(34 + rng() % 198);
    const int16_t frac = static_cast<int16_t>(rng() % 4);
    QZ_BRV_AMRWB_Pred_lt4(exc, lag, frac);
    int16_t h[64], xn[64];
    ImpulseResponse(rng, h);
    QZ_BRV_AMRWB_Convolve(exc, h, xn);
    if (trial % 3 == 0) {
      for (auto& v : xn) v = static_cast<int16_t>(v + amp(rng) / 8);
    }
    const Range& r = ranges[trial & 1];
    int16_t t0_min = static_cast<int16_t>(std::max(34, lag - static_cast<int>(rng() % 16)));
    if (trial % 7 == 0) t0_min = lag;  // the best lag at the bottom of the range
    int16_t t0_max = static_cast<int16_t>(t0_min + 15);
    if (t0_max > 231) t0_max = 231, t0_min = 216;
    const int16_t i_subfr = (trial % 5 == 0) ? 64 : 0;
    int16_t pit_frac, ref_frac;
    const int16_t t0 =
        QZ_BRV_AMRWB_Pitch_fr4(exc, xn, h, t0_min, t0_max, &pit_frac, i_subfr, r.t0_fr2, r.t0_fr1);
    const int16_t ref =
        voenc::Pitch_fr4(exc, xn, h, t0_min, t0_max, &ref_frac, i_subfr, r.t0_fr2, r.t0_fr1, 64);
    ASSERT_EQ(t0, ref) << "trial " << trial;
    ASSERT_EQ(pit_frac, ref_frac) << "trial " << trial;
    // Rules that hold whatever the signal.
    ASSERT_GE(t0 * 4 + pit_frac, t0_min * 4) << "no fraction below the range";
    if (i_subfr == 0 && t0 >= r.t0_fr1) {
      ASSERT_EQ(pit_frac, 0);
    }
    if (r.t0_fr2 == 34 || (i_subfr == 0 && t0 >= r.t0_fr2)) {
      ASSERT_EQ(pit_frac % 2, 0);
    }
    ++with_fraction[pit_frac];
  }
  for (int f = 0; f < 4; ++f) EXPECT_GT(with_fraction[f], 0) << f;
}

// The normalised correlation lag by lag, with serial sums (grouped = false) or with the four
// partial sums of the codec.
std::vector<int16_t> ModelNormCorr(const int16_t* exc, const int16_t* xn, const int16_t* h,
                                   int t_min, int t_max, bool grouped) {
  auto dot = [grouped](const int16_t* x, const int16_t* y, bool energy_form) {
    if (!grouped) {
      Word32 s = 1;
      for (int i = 0; i < 64; ++i) s = L_mac(s, x[i], y[i]);
      return s;
    }
    Word32 p[4] = {0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) p[(i / 4) % 4] = L_mac(p[(i / 4) % 4], x[i], y[i]);
    return energy_form ? L_add(L_add(L_add(p[0], p[2]), 1), L_add(p[1], p[3]))
                       : L_add(L_add(L_add(L_add(1, p[0]), p[1]), p[2]), p[3]);
  };
  std::vector<int16_t> out;
  const Word16 scale = negate(shr(add(sub(30, norm_l(dot(xn, xn, true))), 2), 1));
  int16_t excf[64];
  QZ_BRV_AMRWB_Convolve(exc - t_min, h, excf);
  for (int t = t_min; t <= t_max; ++t) {
    if (t > t_min) {  // one sample further back
      for (int i = 63; i > 0; --i) excf[i] = add(mult(exc[-t], h[i]), excf[i - 1]);
      excf[0] = mult(exc[-t], h[0]);
    }
    const Word32 c = dot(xn, excf, false);
    Word32 en = dot(excf, excf, false);
    const Word16 ec = norm_l(c);
    const Word16 corr16 = extract_h(L_shl(c, ec));
    const Word16 m = norm_l(en);
    en = L_shl(en, m);
    Word16 exp_norm = sub(30, m);
    Isqrt_n(&en, &exp_norm);
    out.push_back(
        round_h(L_shl(L_mult(corr16, extract_h(en)), add(add(sub(30, ec), exp_norm), scale))));
  }
  return out;
}

TEST(AmrwbPitch, NormalisedCorrelationSums) {
  // Lags 24 at a time as the encoder asks, on moderate and on saturating signals.
  std::mt19937 rng(24);
  int loud_differs = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const bool loud = trial % 3 == 0;  // sums that saturate
    const int scale = loud ? 32767 : 3000;
    std::vector<int16_t> buf(300 + 64);
    int16_t xn[64], h[64];
    for (auto& v : buf) v = static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    for (auto& v : xn) v = static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    ImpulseResponse(rng, h);
    const int t_min = 30 + static_cast<int>(rng() % 180);
    const int t_max = t_min + 23;
    std::vector<int16_t> corr(t_max + 1);
    QZ_BRV_AMRWB_Norm_Corr(buf.data() + 300, xn, h, static_cast<int16_t>(t_min),
                           static_cast<int16_t>(t_max), corr.data());
    const std::vector<int16_t> want = ModelNormCorr(buf.data() + 300, xn, h, t_min, t_max, true);
    for (int t = t_min; t <= t_max; ++t) ASSERT_EQ(corr[t], want[t - t_min]) << trial << " " << t;
    const bool same = want == ModelNormCorr(buf.data() + 300, xn, h, t_min, t_max, false);
    if (!loud) {
      EXPECT_TRUE(same) << trial;
    }
    loud_differs += loud && !same;
  }
  EXPECT_GT(loud_differs, 0) << "no saturating fixture reached the grouped form";
}

// A target that follows the excitation at lag 216, and a loud stretch of excitation that only
// the longest lags of the range reach: their filtered energies pass 2^31. Ours saturates them,
// so those lags correlate weakly and 216 stays; vo-amrwbenc's energy sums wrap to small
// values, and one of those lags wins (a difference seen on the encoder's loud subframes).
TEST(AmrwbPitch, ClosedLoopSearchSaturatesEnergiesWhereTheOracleWraps) {
  std::mt19937 rng(3);
  std::vector<int16_t> buf(300 + 64);
  int16_t* exc = buf.data() + 300;
  int16_t xn[64], h[64];
  for (int i = 0; i < 64; ++i) h[i] = static_cast<int16_t>(16384 * std::pow(0.7, i));
  for (int i = -300; i < 0; ++i)
    exc[i] = static_cast<int16_t>(static_cast<int>(rng() % 2001) - 1000);
  for (int i = -235; i < -200; ++i) {
    exc[i] = static_cast<int16_t>(static_cast<int>(rng() % 24001) - 12000);
  }
  for (int i = 0; i < 64; ++i) xn[i] = static_cast<int16_t>(exc[i - 216] / 2);
  int16_t frac = -1, rfrac = -1, rxn[64], rh[64];
  std::copy(xn, xn + 64, rxn);
  std::copy(h, h + 64, rh);
  EXPECT_EQ(QZ_BRV_AMRWB_Pitch_fr4(exc, xn, h, 216, 231, &frac, 64, 128, 160), 216);
  EXPECT_EQ(frac, 0);
  const int16_t theirs = voenc::Pitch_fr4(exc, rxn, rh, 216, 231, &rfrac, 64, 128, 160, 64);
  EXPECT_GT(theirs, 220);
  // The oracle's lag reads the loud stretch: its energy is past the 32-bit range.
  double energy = 0;
  for (int n = 0; n < 64; ++n) {
    double v = 0;
    for (int i = 0; i <= n; ++i) v += exc[i - theirs] * h[n - i] / 32768.0;
    energy += 2 * v * v;
  }
  EXPECT_GT(energy, 2147483647.0);
}

TEST(AmrwbPitch, ClosedLoopTiesTakeTheLargerLag) {
  // A silent past: every lag correlates alike, so the search ends on t0_max.
  std::vector<int16_t> buf(300 + 65, 0);
  int16_t xn[64], h[64];
  std::mt19937 rng(1);
  for (auto& v : xn) v = static_cast<int16_t>(static_cast<int>(rng() % 2001) - 1000);
  ImpulseResponse(rng, h);
  int16_t frac, ref_frac;
  const int16_t t0 = QZ_BRV_AMRWB_Pitch_fr4(buf.data() + 300, xn, h, 100, 115, &frac, 0, 128, 160);
  EXPECT_GE(t0 * 4 + frac, 114 * 4 + 1);
  EXPECT_EQ(t0, voenc::Pitch_fr4(buf.data() + 300, xn, h, 100, 115, &ref_frac, 0, 128, 160, 64));
  EXPECT_EQ(frac, ref_frac);
}

TEST(AmrwbPitch, AdaptiveVectorEqualsTheDirectSumAndTheReferences) {
  std::mt19937 rng(12);
  for (int trial = 0; trial < 3000; ++trial) {
    const int16_t T0 = static_cast<int16_t>(17 + rng() % 215);
    const int16_t frac = static_cast<int16_t>(rng() % 4);
    const int scale = trial % 3 == 0 ? 32767 : 6000;
    std::vector<int16_t> buf(300 + 65), oc, vo;
    for (int i = 0; i < 300; ++i)
      buf[i] = static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    oc = vo = buf;
    // The direct sum: sample j from the (already produced) samples j - T0 - 15 .. j - T0 + 16,
    // every product added with saturation; the 65th sample in four partial sums.
    std::vector<int64_t> model(buf.begin(), buf.end());
    const int f = frac == 0 ? 0 : 4 - frac;  // phase of the filter
    const int shift = frac == 0 ? 0 : 1;     // one sample further back for a non-zero fraction
    auto sat = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    for (int j = 0; j <= 64; ++j) {
      int64_t part[4] = {0, 0, 0, 0};
      for (int i = 0; i < 32; ++i) {
        const int64_t p =
            2 * model[300 + j - T0 - shift - 15 + i] * QZ_BRV_AMRWB_inter4_2[3 - f + 4 * i];
        const int k = j < 64 ? 0 : i % 4;
        part[k] = sat(part[k] + p);
      }
      const int64_t acc = sat(sat(sat(part[0] + part[1]) + part[2]) + part[3]);
      model[300 + j] = std::clamp<int64_t>((sat(2 * acc) + 0x8000) >> 16, -32768, 32767);
    }
    QZ_BRV_AMRWB_Pred_lt4(buf.data() + 300, T0, frac);
    opencore_wb::Pred_lt4(oc.data() + 300, T0, frac, 65);
    voenc::voAWB_Pred_lt4(vo.data() + 300, T0, frac, 65);
    for (int j = 0; j <= 64; ++j) {
      ASSERT_EQ(buf[300 + j], model[300 + j]) << "T0 " << T0 << " frac " << frac << " j " << j;
      // The references do not saturate their sums, and compute blocks of samples from the
      // buffer before the block (the same for the lags in use, 34 and above).
      if (scale < 32767 && T0 >= 32) {
        ASSERT_EQ(buf[300 + j], oc[300 + j]) << "T0 " << T0 << " frac " << frac << " j " << j;
        ASSERT_EQ(buf[300 + j], vo[300 + j]) << "T0 " << T0 << " frac " << frac << " j " << j;
      }
    }
  }
}

// ---- Subframe routines -------------------------------------------------------------------

// The filtered vector against its sequential saturating definition, from quiet inputs (plain
// sums) up to full-scale ones whose sums saturate.
TEST(AmrwbPitch, ConvolutionEqualsTheSequentialSaturatingSum) {
  std::mt19937 rng(65);
  int saturated = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int scale = trial % 4 == 0 ? 32767 : 1 + static_cast<int>(rng() % 20000);
    int16_t x[64], h[64], got[64];
    for (int16_t& v : x)
      v = static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    for (int16_t& v : h)
      v = static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    QZ_BRV_AMRWB_Convolve(x, h, got);
    for (int n = 0; n < 64; ++n) {
      Word32 s = 0;
      int64_t exact = 0;
      for (int i = 0; i <= n; ++i) {
        s = L_mac(s, x[i], h[n - i]);
        exact += 2 * x[i] * h[n - i];
      }
      saturated += exact != s;
      ASSERT_EQ(got[n], round_h(s)) << trial << " " << n;
    }
  }
  EXPECT_GT(saturated, 0);
}

TEST(AmrwbPitch, SubframeRoutinesMatchTheReferences) {
  std::mt19937 rng(64);
  for (int trial = 0; trial < 3000; ++trial) {
    // Amplitudes at which no sum of 64 products saturates (the references do not saturate).
    const int scale = 1 + static_cast<int>(rng() % 4000);
    auto draw = [&] {
      return static_cast<int16_t>(static_cast<int>(rng() % (2 * scale + 1)) - scale);
    };
    int16_t x[64], y[64], h[64], code[64];
    for (int i = 0; i < 64; ++i) x[i] = draw(), y[i] = draw(), code[i] = draw();
    ImpulseResponse(rng, h);

    int16_t a[64], b[64];
    QZ_BRV_AMRWB_Convolve(x, h, a);
    voenc::voAWB_Convolve(x, h, b, 64);
    ASSERT_TRUE(std::equal(a, a + 64, b)) << "Convolve " << trial;

    int16_t g[4], rg[4];
    const int16_t gain = QZ_BRV_AMRWB_G_pitch(x, y, g);
    ASSERT_EQ(gain, voenc::voAWB_G_pitch(x, y, rg, 64)) << "G_pitch " << trial;
    ASSERT_TRUE(std::equal(g, g + 4, rg));

    const int16_t gp = static_cast<int16_t>(rng() % 19662);
    QZ_BRV_AMRWB_Updt_tar(x, a, y, gp);
    voenc::Updt_tar(x, b, y, gp, 64);
    ASSERT_TRUE(std::equal(a, a + 64, b)) << "Updt_tar " << trial;
    std::memcpy(b, x, sizeof(b));
    QZ_BRV_AMRWB_Updt_tar(b, b, y, gp);
    ASSERT_TRUE(std::equal(a, a + 64, b)) << "Updt_tar in place";

    const int16_t lag = static_cast<int16_t>(rng() % 80);
    std::memcpy(a, code, sizeof(a));
    std::memcpy(b, code, sizeof(b));
    QZ_BRV_AMRWB_Pit_shrp(a, lag);
    opencore_wb::Pit_shrp(b, lag, 27853, 64);
    ASSERT_TRUE(std::equal(a, a + 64, b)) << "Pit_shrp lag " << lag;

    // Gains of voiced and unvoiced subframes; far apart, the references shift an int by 32
    // or more, where the codec's shift gives 0.
    const int16_t q_exc = static_cast<int16_t>(rng() % 3);
    const int16_t gain_code = static_cast<int16_t>(4096 + rng() % 28672);
    const int16_t gp_voiced = static_cast<int16_t>(8192 + rng() % 11470);
    const int16_t vf = QZ_BRV_AMRWB_voice_factor(x, q_exc, gp_voiced, code, gain_code);
    ASSERT_EQ(vf, opencore_wb::voice_factor(x, q_exc, gp_voiced, code, gain_code, 64)) << trial;
    ASSERT_EQ(vf, voenc::voAWB_voice_factor(x, q_exc, gp_voiced, code, gain_code, 64)) << trial;

    int16_t isf[16],
        mem[2] = {static_cast<int16_t>(rng() % 400), static_cast<int16_t>(rng() % 20000)};
    int16_t rmem[2] = {mem[0], mem[1]};
    for (auto& v : isf) v = static_cast<int16_t>(rng() % 16384);
    std::sort(isf, isf + 15);
    ASSERT_EQ(QZ_BRV_AMRWB_Gp_clip(mem), voenc::Gp_clip(rmem));
    QZ_BRV_AMRWB_Gp_clip_test_isf(isf, mem);
    voenc::Gp_clip_test_isf(isf, rmem);
    QZ_BRV_AMRWB_Gp_clip_test_gain_pit(gp, mem);
    voenc::Gp_clip_test_gain_pit(gp, rmem);
    ASSERT_TRUE(std::equal(mem, mem + 2, rmem)) << "gain clipping memory " << trial;
  }
}

TEST(AmrwbPitch, SubframeEdgeCases) {
  int16_t x[64], y[64], g[4];
  for (int i = 0; i < 64; ++i) x[i] = static_cast<int16_t>(1000 * ((i % 7) - 3)), y[i] = x[i];
  // A negative correlation: gain 0, coefficients still written.
  for (auto& v : y) v = static_cast<int16_t>(-v);
  std::fill(g, g + 4, 0);
  EXPECT_EQ(QZ_BRV_AMRWB_G_pitch(x, y, g), 0);
  EXPECT_GT(g[0], 0);
  EXPECT_LT(g[2], 0);
  // The target twice the filtered vector: a gain of 2 is held at 1.2.
  for (int i = 0; i < 64; ++i) y[i] = static_cast<int16_t>(x[i] / 2);
  EXPECT_EQ(QZ_BRV_AMRWB_G_pitch(x, y, g), 19661);

  // Sharpening: no change for a lag of 64; a lag of 20 feeds samples 40..63 from sharpened
  // ones (a single pulse at 0 echoes at 20, 40 and 60).
  int16_t code[64] = {};
  code[0] = 8192;
  int16_t same[64];
  std::memcpy(same, code, sizeof(same));
  QZ_BRV_AMRWB_Pit_shrp(same, 64);
  EXPECT_TRUE(std::equal(code, code + 64, same));
  QZ_BRV_AMRWB_Pit_shrp(code, 20);
  EXPECT_EQ(code[20], 6963);  // 8192 x 0.85
  EXPECT_EQ(code[40], 5919);  // 6963 x 0.85
  EXPECT_EQ(code[60], 5031);
  EXPECT_EQ(code[59], 0);

  // Clipping: on below a smoothed ISF distance of 154 with a smoothed gain above 14746.
  struct Clip {
    int16_t mem[2];
    int16_t want;
  };
  const Clip clips[] = {{{153, 14747}, 1}, {{154, 14747}, 0}, {{153, 14746}, 0}, {{307, 9830}, 0}};
  for (const Clip& c : clips) EXPECT_EQ(QZ_BRV_AMRWB_Gp_clip(c.mem), c.want) << c.mem[0];
  int16_t mem[2] = {307, 9830};
  const int16_t wide[16] = {1000, 2000,  3000,  4000,  5000,  6000,  7000,  8000,
                            9000, 10000, 11000, 12000, 13000, 14000, 15000, 500};
  QZ_BRV_AMRWB_Gp_clip_test_isf(wide, mem);
  EXPECT_EQ(mem[0], 307);
  QZ_BRV_AMRWB_Gp_clip_test_gain_pit(0, mem);
  EXPECT_EQ(mem[1], 9830);

  // Voicing of a subframe whose adaptive vector is all zero (after a long concealment) with a
  // small pitch gain: the adaptive energy lies more than 32 binary orders below the code's and
  // is shifted out, so the factor is fully unvoiced. opencore-amrwb's plain C shift takes the
  // count modulo 32 on x86 and AArch64 and keeps part of it (its decoder parts from the
  // standard there; the oracle-rules test build takes its form).
  const int16_t zero[64] = {};
  int16_t pulses[64] = {};
  for (int i = 0; i < 64; i += 8) pulses[i] = static_cast<int16_t>(i % 16 == 0 ? 4096 : -4096);
  const int16_t vf = QZ_BRV_AMRWB_voice_factor(zero, -3, 204, pulses, 3760);
  EXPECT_LT(vf, -32700);
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
  EXPECT_GT(opencore_wb::voice_factor(const_cast<int16_t*>(zero), -3, 204, pulses, 3760, 64),
            vf + 100);
#endif
}

// ---- Lag concealment ---------------------------------------------------------------------

TEST(AmrwbPitch, LagConcealmentMatchesTheReferenceDecoder) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 50000; ++trial) {
    int16_t gains[5], lags[5];
    const int spread = 1 + static_cast<int>(rng() % 100);
    const int base = 34 + static_cast<int>(rng() % 150);
    for (int i = 0; i < 5; ++i) {
      gains[i] = static_cast<int16_t>(rng() % 16384);
      lags[i] = static_cast<int16_t>(base + static_cast<int>(rng() % spread));
    }
    int16_t T0 = static_cast<int16_t>(34 + rng() % 198), rT0 = T0;
    int16_t old_T0 = static_cast<int16_t>(34 + rng() % 198);
    int16_t seed = static_cast<int16_t>(rng()), rseed = seed;
    const int16_t unusable = static_cast<int16_t>(rng() & 1);
    QZ_BRV_AMRWB_lagconc(gains, lags, &T0, &old_T0, &seed, unusable);
    opencore_wb::lagconceal(gains, lags, &rT0, &old_T0, &rseed, unusable);
    ASSERT_EQ(T0, rT0) << trial;
    ASSERT_EQ(seed, rseed) << trial;
  }
}

TEST(AmrwbPitch, LagConcealmentCases) {
  struct Case {
    const char* what;
    int16_t gains[5], lags[5], T0, old_T0, unusable, want;
    bool seed_moves;
  };
  const Case cases[] = {
      {"lost, steady history: old_T0",
       {9000, 9000, 9000, 9000, 9000},
       {100, 104, 101, 95, 99},
       0,
       102,
       1,
       102,
       false},
      {"lost, steady history: old_T0 clamped",
       {9000, 9000, 9000, 9000, 9000},
       {100, 104, 101, 95, 99},
       0,
       130,
       1,
       104,
       false},
      {"lost, two voiced gains: last lag",
       {100, 100, 100, 9000, 9000},
       {60, 90, 120, 50, 70},
       0,
       100,
       1,
       60,
       false},
      {"lost after reset", {0, 0, 0, 0, 0}, {64, 64, 64, 64, 64}, 0, 64, 1, 64, true},
      {"bad after reset keeps 60", {0, 0, 0, 0, 8192}, {64, 64, 64, 64, 64}, 60, 64, 0, 60, false},
      {"bad after reset keeps 68", {0, 0, 0, 0, 8192}, {64, 64, 64, 64, 64}, 68, 64, 0, 68, false},
      {"bad after reset replaces 59",
       {0, 0, 0, 0, 8192},
       {64, 64, 64, 64, 64},
       59,
       64,
       0,
       64,
       true},
      {"bad after reset replaces 69",
       {0, 0, 0, 0, 8192},
       {64, 64, 64, 64, 64},
       69,
       64,
       0,
       64,
       true},
  };
  for (const Case& c : cases) {
    int16_t T0 = c.T0, seed = 21845;
    QZ_BRV_AMRWB_lagconc(c.gains, c.lags, &T0, &c.old_T0, &seed, c.unusable);
    EXPECT_EQ(T0, c.want) << c.what;
    EXPECT_EQ(seed != 21845, c.seed_moves) << c.what;
  }
  // The random lag stays inside the history's range.
  std::mt19937 rng(8);
  for (int trial = 0; trial < 10000; ++trial) {
    const int16_t gains[5] = {0, 0, 0, 0, 0};
    int16_t lags[5];
    for (auto& l : lags) l = static_cast<int16_t>(34 + rng() % 198);
    int16_t T0 = 0, old_T0 = 0, seed = static_cast<int16_t>(rng());
    QZ_BRV_AMRWB_lagconc(gains, lags, &T0, &old_T0, &seed, 1);
    ASSERT_GE(T0, *std::min_element(lags, lags + 5));
    ASSERT_LE(T0, *std::max_element(lags, lags + 5));
  }
}

}  // namespace
