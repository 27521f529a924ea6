// The enhanced voice activity detector: its 128-point FFT against a double-precision DFT, the
// twiddle and distance tables against their formulas, the logarithms, and the detectors' edge
// cases (silence, the energy gate's threshold, a steady tone and its hangovers, the tonal-flag
// rule, the first frame after a reset, valleys at the spectrum's end, a single peak).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "amrnb_enc_harness.h"
#include "amrnb_vad_enh.h"
#include "corpus.h"
#include "lcg.h"

namespace {

using amrnb::EvadState;

constexpr int kN = 128;

TEST(AmrnbEvadFft, MatchesDoubleDftWithinBound) {
  for (int i = 0; i < 252; i++) {
    const int stage = i < 192 ? 1 : (i < 240 ? 4 : 16);
    const int base = i < 192 ? 0 : (i < 240 ? 192 : 240);
    const int idx = stage * ((i - base) / 6);
    const int m = (i - base) % 6 / 2 + 1;
    const double a = 2 * M_PI * m * idx / 128.0;
    const double v = (i % 2 == 0 ? std::sin(a) : std::cos(a)) * 32767.5;
    EXPECT_EQ(QZ_BRV_AMREFR_g_sLpdFft128Coef[i], static_cast<int>(std::trunc(v))) << i;
  }
  for (int i = 252; i < 256; i++) EXPECT_EQ(QZ_BRV_AMREFR_g_sLpdFft128Coef[i], 0);

  // Inputs as the spectrum step gives them: real samples up to 2^24, then a complex input.
  codec_test::Lcg rng{11};
  for (int trial = 0; trial < 4; trial++) {
    int32_t in[2 * kN], out[2 * kN];
    for (int i = 0; i < kN; i++) {
      in[2 * i] = rng.Between(-(1 << 24), (1 << 24) - 1);
      in[2 * i + 1] = trial == 3 ? rng.Between(-(1 << 22), (1 << 22) - 1) : 0;
    }
    if (trial == 1) {  // a full-scale tone on a bin
      for (int i = 0; i < kN; i++)
        in[2 * i] = static_cast<int32_t>(16000000 * std::cos(2 * M_PI * 9 * i / kN));
    }
    QZ_BRV_AMREFR_LPD_DSP_fft16x32(QZ_BRV_AMREFR_g_sLpdFft128Coef, kN, in, out);
    double sumAbs = 0;
    for (int i = 0; i < 2 * kN; i++) sumAbs += std::fabs(in[i]);
    double worst = 0;
    for (int k = 0; k < kN; k++) {
      double re = 0, im = 0;
      for (int n = 0; n < kN; n++) {
        const double a = -2 * M_PI * k * n / kN;
        re += in[2 * n] * std::cos(a) - in[2 * n + 1] * std::sin(a);
        im += in[2 * n] * std::sin(a) + in[2 * n + 1] * std::cos(a);
      }
      worst = std::max(worst, std::max(std::fabs(out[2 * k] - re), std::fabs(out[2 * k + 1] - im)));
    }
    // Three twiddle stages, each off by at most 2^-15 relative plus a rounding unit.
    EXPECT_LT(worst, 1e-4 * sumAbs) << trial;
  }
}

TEST(AmrnbEvadMath, TablesAndLogarithms) {
  const int16_t minDis[][2] = {{0, 0}, {1, 32767}, {2, 16384}, {3, 10923}, {63, 520}};
  for (const auto& m : minDis) EXPECT_EQ(QZ_BRV_AMREFR_g_sLpdMinDisTab[m[0]], m[1]);
  for (int d = 2; d < 64; d++) {
    EXPECT_EQ(QZ_BRV_AMREFR_g_sLpdMinDisTab[d], std::lround(32768.0 / d)) << d;
  }
  codec_test::Lcg rng{5};
  for (int i = 0; i < 2000; i++) {
    const uint32_t big = (rng.Next() << 8) ^ rng.Next();
    const int32_t x = static_cast<int32_t>((big >> 1) >> (i % 31)) + 2;
    int16_t e1, f1, e2, f2;
    QZ_BRV_AMREFR_evad_Log2(x, &e1, &f1);
    zev_bop::Log2(x, &e2, &f2);
    ASSERT_EQ(e1, e2) << x;
    ASSERT_EQ(f1, f2) << x;
    EXPECT_NEAR(QZ_BRV_AMREFR_evad_Log10(x), 1024 * std::log10(static_cast<double>(x)), 4.0) << x;
  }
  EXPECT_EQ(QZ_BRV_AMREFR_evad_Log10(1), 0);
  EXPECT_EQ(QZ_BRV_AMREFR_evad_Log10(0), 0);
  EXPECT_EQ(QZ_BRV_AMREFR_evad_Log10(-5), 0);
}

struct Detector {
  std::vector<int16_t> vad = std::vector<int16_t>(amrnb::kVadWords, 0);
  Detector() { QZ_BRV_AMREFR_evad_reset(vad.data()); }
  EvadState State() const {
    EvadState st;
    amrnb::EvadLoad(vad.data(), &st);
    return st;
  }
  void Set(const EvadState& st) { amrnb::EvadStore(vad.data(), st); }
};

// Tonal decisions of half frames of a tone (samples as the detector sees them, doubled).
struct ToneRun {
  Detector det;
  int n = 0;
  int Half(double amplitude, std::vector<int>* counts = nullptr) {
    int16_t x[80];
    for (int i = 0; i < 80; i++, n++) {
      x[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 1000.0 * n / 8000.0));
    }
    EvadState st = det.State();
    int32_t P[64];
    QZ_BRV_AMREFR_evad_preproc(x, P, &st);
    const int r = QZ_BRV_AMREFR_evad_TonalStabDet(&st, P);
    det.Set(st);
    if (counts) counts->push_back(st.tsdCount);
    return r;
  }
};

// A tone is declared once 16 tonal half frames ran in a row; after the run a hangover of 10
// half frames follows, or of 50 once the run reached 61.
TEST(AmrnbEvadTsd, SteadyToneAndItsHangovers) {
  for (int runLength : {30, 80}) {
    ToneRun run;
    std::vector<int> counts;
    int first = -1;
    for (int h = 0; h < runLength; h++) {
      if (run.Half(12000, &counts) && first < 0) first = h;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(counts[first], 16) << runLength;
    // Silence: tonal half frames may go on while the smoothed correlation decays; from the
    // first one that is not tonal the hangover counts down.
    int h = 0;
    int ones = 0;
    bool ended = false;
    for (; h < 200; h++) {
      std::vector<int> c;
      const int r = run.Half(0, &c);
      if (!ended && c[0] == 0) ended = true;
      if (ended) {
        if (r == 0) break;
        ones++;
      }
    }
    EXPECT_EQ(ones, runLength >= 61 ? 50 : 10) << runLength;
  }
}

// Edge cases of single calls, one row each.
TEST(AmrnbEvad, EdgeCases) {
  // Silence: every type decides 0; the TSD's threshold climbs to its ceiling.
  for (int type : {3, 4, 5, 6}) {
    Detector det;
    const std::vector<int16_t> zero(160, 0);
    for (int f = 0; f < 30; f++) {
      EXPECT_EQ(amrnb::EvadDetectors(det.vad.data(), zero.data(), static_cast<int16_t>(type)), 0)
          << type << " " << f;
    }
    if (type == 3) {
      EXPECT_EQ(det.State().tsdThr, 1441792);
    }
    if (type == 4) {
      EXPECT_EQ(det.State().halfCount, 60);
    }
  }

  // Energy gate: the level 7405 itself is speech, the level below it not.
  int16_t x[160] = {};
  int v = 1;
  while (v < 32767) {
    x[0] = static_cast<int16_t>(v);
    if (QZ_BRV_AMREFR_evad_frame_level(x) >= 7405) break;
    v++;
  }
  EXPECT_EQ(QZ_BRV_AMREFR_evad_frame_level(x), 7405);
  EXPECT_EQ(QZ_BRV_AMREFR_evad_energy_gate(x), 1);
  x[0] = static_cast<int16_t>(v - 1);
  EXPECT_LT(QZ_BRV_AMREFR_evad_frame_level(x), 7405);
  EXPECT_EQ(QZ_BRV_AMREFR_evad_energy_gate(x), 0);

  // The tonal-flag rule: fewer than four of the last 40 flags clear is tonal on its own.
  for (int zeros : {2, 3}) {
    Detector det;
    EvadState st = det.State();
    st.tsdStarted = 1;
    std::memset(st.tonal, 1, sizeof(st.tonal));
    std::memset(st.tonal, 0, zeros);  // the newest ones
    const int32_t P[64] = {};
    EXPECT_EQ(QZ_BRV_AMREFR_evad_TonalStabDet(&st, P), zeros + 1 < 4 ? 1 : 0) << zeros;
    // A flat spectrum has no valleys: no correlation, and the reference residual is cleared.
    for (int k = 0; k < 64; k++) EXPECT_EQ(st.refRes[k], 0);
  }

  // The first frame after a reset skips the deferred update (the words keep their reset
  // values); the next one runs it.
  {
    Detector det;
    const int16_t side[7] = {50, 51, 0, 1, 1, 20000, 0};
    amrnb::EvadStartFrame(det.vad.data(), side);
    EXPECT_EQ(det.vad[amrnb::kVad1OldLag], 0);
    EXPECT_EQ(det.vad[amrnb::kVad1BestCorrHp], 13106);  // its reset value
    EXPECT_EQ(det.State().firstFrame, 0);
    amrnb::EvadStartFrame(det.vad.data(), side);
    EXPECT_EQ(det.vad[amrnb::kVad1OldLag], 51);
    EXPECT_EQ(det.vad[amrnb::kVad1OldLagCount], 1);
    EXPECT_EQ(det.vad[amrnb::kVad1BestCorrHp], 20000);
    EXPECT_EQ(det.vad[amrnb::kVad1Tone], 0x4000 | 0x2000);  // both lag computations tonal
  }

  // Valleys: a minimum at bin 62 is none, one at bin 63 is.
  struct ValleyCase {
    int low;
    std::vector<int16_t> want;
  } valleys[] = {{62, {}}, {63, {63}}, {0, {0}}, {61, {61}}};
  for (const ValleyCase& c : valleys) {
    int16_t L[64];
    for (int k = 0; k < 64; k++) L[k] = 1000;
    L[c.low] = 10;
    int16_t out[64];
    const int n = amrnb::EvadValleys(L, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + n), c.want) << c.low;
  }

  // A single peak: the empty places hold bin 0 at equal distances, its own distance decides.
  struct PeakCase {
    int16_t prev, peak, counted;
  } peaks[] = {{20, 21, 1}, {20, 22, 1}, {30, 21, 0}, {2, 40, 0}};
  for (const PeakCase& p : peaks) {
    Detector det;
    EvadState st = det.State();
    st.prevPeakBin = p.prev;
    int32_t P[64] = {};
    P[p.peak] = 100000;
    QZ_BRV_AMREFR_parametersVAD_NoUpdate(&st, P);
    EXPECT_EQ(st.peakCount, p.counted) << p.prev << " " << p.peak;
    EXPECT_EQ(st.prevPeakBin, p.peak);
  }
}

}  // namespace

namespace {

// Over the corpus: the SAD and the TSD keep records of their own, so type 5 decides exactly
// type 3 OR type 4 on every frame; silence is never speech; the SAD follows speech at every
// level, and a full-scale signal is not taken for silence.
TEST(AmrnbEvad, CorpusTypesCombine) {
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    Detector d3, d4, d5;
    int speech4 = 0, frames = 0;
    for (size_t f = 0; f + 160 <= piece.pcm.size(); f += 160, frames++) {
      const int16_t* x = piece.pcm.data() + f;
      const int a = amrnb::EvadDetectors(d3.vad.data(), x, 3);
      const int b = amrnb::EvadDetectors(d4.vad.data(), x, 4);
      ASSERT_EQ(amrnb::EvadDetectors(d5.vad.data(), x, 5), a | b) << piece.name << " " << frames;
      speech4 += b;
    }
    if (piece.name == "digital silence") {
      EXPECT_EQ(speech4, 0);
    }
    if (piece.name.rfind("speech -", 0) == 0 || piece.name == "square full scale") {
      EXPECT_GT(speech4, frames / 2) << piece.name;
    }
  }
}

}  // namespace

namespace {

// Over the corpus, types 3 to 5 decide speech on every frame where VAD option 1 does: option
// 1 runs on the same words inside the enhanced detector (fed by the same side record) and its
// words stay those of a detector of its own run beside it; type 6 follows the gate alone.
TEST(AmrnbEvad, CorpusKeepsOptionOnesSpeech) {
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    std::vector<int16_t> pcm(40, 0);
    pcm.insert(pcm.end(), piece.pcm.begin(), piece.pcm.end());
    for (int16_t type : {3, 4, 5, 6}) {
      std::vector<int16_t> alone(amrnb::kVadWords, 0), evad(amrnb::kVadWords, 0);
      QZ_BRV_AMREFR_amr_vad1_reset(amrnb::Vad1Of(alone.data()));
      QZ_BRV_AMREFR_evad_reset(evad.data());
      evad[0] = type;
      alone[0] = type;
      int missed = 0, frames = 0;
      for (size_t f = 40; f + 160 <= pcm.size(); f += 160, frames++) {
        const int16_t side[7] = {static_cast<int16_t>(40 + frames % 3),
                                 41,
                                 0,
                                 static_cast<int16_t>(frames % 5 == 0),
                                 0,
                                 12000,
                                 0};
        if (frames > 0) QZ_BRV_AMREFR_evad_param_update(alone.data(), side);
        const int d1 = QZ_BRV_AMREFR_amr_vad1(amrnb::Vad1Of(alone.data()), &pcm[f]);
        const int d = QZ_BRV_AMREFR_EVAD_proc(evad.data(), &pcm[f], side, type);
        ASSERT_EQ(0, std::memcmp(alone.data(), evad.data(), amrnb::kVad1Words * 2))
            << piece.name << " type " << type << " frame " << frames;
        if (type == 6) {
          int16_t x[160];
          for (int i = 0; i < 160; i++) x[i] = zev_bop::shl(pcm[f + i], 1);
          EXPECT_EQ(d, QZ_BRV_AMREFR_evad_energy_gate(x));
        } else if (d1 && !d) {
          missed++;
        }
      }
      EXPECT_EQ(missed, 0) << piece.name << " type " << type;
    }
  }
}

}  // namespace

namespace {

// Through the encoder with DTX on: the open-loop search feeds the enhanced detector's side
// record, and VAD option 1 inside it keeps the words of a type 1 encoder frame by frame (the
// pitch, tone and correlation words get the same updates one frame later, before they are
// read); types 3 to 5 then send speech wherever type 1 does.
TEST(AmrnbEvad, EncoderRunsOptionOneInside) {
  for (int mode : {0, 4, 6, 7}) {
    for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
      if (piece.name == "square full scale") continue;
      std::vector<amrnb_test::EncInstance> encs(4);
      const int types[4] = {1, 3, 4, 5};
      for (int e = 0; e < 4; e++) {
        QZ_BRV_AMRENC_Params p = amrnb_test::EncDefaults(mode, 1);
        p.vadType = static_cast<uint8_t>(types[e]);
        ASSERT_EQ(encs[e].Control(QZ_BRV_AMR_CMD_INIT, p), 0);
      }
      int lost = 0;
      for (size_t f = 0; f + 160 <= piece.pcm.size(); f += 160) {
        QZ_BRV_AMRENC_OutArgs out[4];
        for (int e = 0; e < 4; e++) encs[e].Encode(piece.pcm.data() + f, &out[e]);
        for (int e = 1; e < 4; e++) {
          // The words of the pitch, tone and correlation updates lag one frame behind.
          for (int w = 1; w < amrnb::kVad1Words; w++) {
            if (w == amrnb::kVad1Pitch || w == amrnb::kVad1Tone || w == amrnb::kVad1OldLagCount ||
                w == amrnb::kVad1OldLag || w == amrnb::kVad1BestCorrHp) {
              continue;
            }
            ASSERT_EQ(encs[0].State()->vad[w], encs[e].State()->vad[w])
                << piece.name << " mode " << mode << " type " << types[e] << " frame " << f / 160
                << " word " << w;
          }
          if (out[0].txType == 0 && out[e].txType != 0) lost++;
        }
      }
      EXPECT_EQ(lost, 0) << piece.name << " mode " << mode;
    }
  }
}

}  // namespace
