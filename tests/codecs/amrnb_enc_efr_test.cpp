// The GSM EFR side of the narrowband encoder. No outside EFR coder is packaged, so these tests
// hold it to what can be shown without one: EFR speech decoded by our EFR decoder against MR122
// on the same speech, the output flags, the transmit DTX control word over VAD sequences, the
// comfort-noise frames and their saved SID words, the detector's edge cases, the homing reset,
// and the detector and DTX memories that the AMR and EFR variants share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "amrnb_dec.h"
#include "amrnb_enc.h"
#include "amrnb_enc_efr.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"
#include "corpus.h"
#include "g729_oracle.h"
#include "signals.h"
#include "zev_amrnb.h"

namespace {

using amrnb::EfrTxDtxState;
using amrnb::EfrVadState;
using amrnb::Pfloat;
using codec_test::Pcm;

constexpr int kFrame = 160;
constexpr int kEfrWords = 57;

Pcm SpeechAt8k(double seconds, double dbov = -26) {
  return codec_test::AtLevel(codec_test::Speech(seconds, 8000), dbov);
}

// An encoder state block reset through the API with the VAD type given, then (efr) by the
// homing reset of an EFR frame as an EFR encoder starts; driven frame by frame through the
// frame entry.
struct Encoder {
  alignas(8) uint8_t bytes[QZ_BRV_AMRENC_STATE_SIZE] = {};
  explicit Encoder(int vadType = 1, bool efr = true) {
    QZ_BRV_AMRENC_Params p = QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS;
    p.mode = 7;
    p.vadType = static_cast<uint8_t>(vadType);
    QZ_BRV_AMREFR_AMR_ENC_reset(bytes, &p);
    if (efr) QZ_BRV_AMREFR_amr_Encode_init(st(), static_cast<Word16>(vadType), 1);
  }
  amrnb::EncoderState* st() { return reinterpret_cast<amrnb::EncoderState*>(bytes); }
  EfrTxDtxState* dtx() { return amrnb::EfrTxDtxOf(st()->txDtx); }
  // One frame; flags are OR-ed with the mode bits given.
  int32_t Encode(const int16_t* pcm, uint16_t flags, int16_t* prm, uint16_t* flagsOut = nullptr) {
    int16_t in[kFrame];
    std::memcpy(in, pcm, sizeof(in));
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = bytes;
    io.input = in;
    io.output = prm;
    io.flagsIn = flags;
    QZ_BRV_AMRENC_OutArgs out{};
    const int32_t n = QZ_BRV_AMREFR_amr_Encode(&io, &out);
    if (flagsOut != nullptr) *flagsOut = io.flagsOut;
    return n;
  }
};

constexpr uint16_t kEfr = QZ_BRV_AMREFR_IN_EFR | 7;
constexpr uint16_t kDtxOn = 0x10;

// A decoder state block reset for EFR or AMR.
struct Decoder {
  alignas(8) uint8_t bytes[QZ_BRV_AMRDEC_STATE_SIZE] = {};
  bool efr;
  explicit Decoder(bool efrFrames) : efr(efrFrames) {
    QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    p.plcMode = 4;
    QZ_BRV_AMREFR_AMR_DEC_reset(bytes, &p);
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = bytes;
    io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_RESET | (efr ? QZ_BRV_AMREFR_IN_EFR : 0));
    QZ_BRV_AMREFR_amr_Decode(&io);
  }
  // rx: the EFR receive flags (bad flag 0x20, SID code << 6, time alignment 0x100).
  void Decode(const int16_t* prm, int16_t* pcm, uint16_t rx = 0) {
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = bytes;
    io.input = const_cast<int16_t*>(prm);
    io.output = pcm;
    io.flagsIn = static_cast<uint16_t>(7 | rx | (efr ? QZ_BRV_AMREFR_IN_EFR : 0));
    EXPECT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), kFrame);
  }
};

// The input as the coder sees it (13 bits, through the input high-pass with its gain of 1/2),
// at the decoders' output scale (they double it back).
Pcm Conditioned(const Pcm& pcm) {
  Pcm ref = pcm;
  amrnb::PreProcState a{};
  for (size_t f = 0; f + kFrame <= ref.size(); f += kFrame) {
    for (int i = 0; i < kFrame; i++) ref[f + i] = static_cast<int16_t>(ref[f + i] & 0xFFF8);
    QZ_BRV_AMREFR_amr_Pre_Process(&a, &ref[f], 1);
  }
  for (int16_t& x : ref) x = zev_bop::shl(x, 1);
  return ref;
}

// ---- Speech frames ------------------------------------------------------------------------------

// EFR speech through our EFR decoder keeps MR122's segmental SNR within 1 dB (EFR frames have no
// look-ahead; MR122's decoded speech lags by 40 samples); with DTX off every frame is a speech
// frame with voice activity (flags 0x80C0) of 57 words.
TEST(EfrEncSpeech, DecodedSpeechKeepsMr122SegmentalSnr) {
  for (double level : {-16.0, -26.0, -36.0}) {
    const Pcm speech = SpeechAt8k(4.0, level);
    auto Snr = [&](bool efr) {
      Encoder enc(1, efr);
      Decoder dec(efr);
      Pcm out(speech.size());
      for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
        int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
        uint16_t flags = 0;
        const int32_t n = enc.Encode(&speech[f], efr ? kEfr : 7, prm, &flags);
        EXPECT_EQ(n, kEfrWords);
        if (efr) {
          EXPECT_EQ(flags, 0x80C0) << "frame " << f / kFrame;
        }
        dec.Decode(prm, &out[f]);
      }
      return codec_test::SegSnr(Conditioned(speech), out, efr ? 0 : 40);
    };
    const double efr = Snr(true), mr122 = Snr(false);
    EXPECT_GT(efr, mr122 - 1.0) << "level " << level << ": EFR " << efr << " MR122 " << mr122;
    EXPECT_GT(mr122, 8.0) << "level " << level;
  }
}

// Our EFR encoder into our EFR decoder over the corpus, each piece followed by a pause of
// silence or (every third) of quiet noise long enough for the detector to let it go, DTX on,
// through a link as GSM runs it: speech frames, the first SID after speech and a SID in every
// 24th frame (time alignment) are sent, a SID classified by its code word; nothing in between
// (the receiver sees a bad frame). Speech frames never classify as SID and keep the segmental
// SNR of EFR with DTX off (about 13.5 dB, DecodedSpeechKeepsMr122SegmentalSnr); the noise pauses
// decode as comfort noise near the noise's level; no pause has a click.
TEST(EfrEncDtx, RoundTripThroughPauses) {
  constexpr int kNoisePause = 100, kSilentPause = 40;
  Pcm input;
  // Per frame: the pause it lies in (-1 in a piece), and whether its segmental SNR counts (not
  // in the full-scale square wave, where the decoder's rescue of an overflowing synthesis leaves
  // the coder's history behind for good once the two start apart, as after comfort noise).
  std::vector<int> pauseOf;
  std::vector<bool> counts;
  int pauses = 0;
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    input.insert(input.end(), piece.pcm.begin(), piece.pcm.end());
    pauseOf.resize(input.size() / kFrame, -1);
    counts.resize(input.size() / kFrame, piece.name != "square full scale");
    const Pcm pause = pauses % 3 == 0
                          ? codec_test::AtLevel(codec_test::Noise(static_cast<uint32_t>(pauses + 1),
                                                                  1, kNoisePause * kFrame),
                                                -50)
                          : codec_test::Silence(kSilentPause * kFrame);
    input.insert(input.end(), pause.begin(), pause.end());
    pauseOf.resize(input.size() / kFrame, pauses++);
    counts.resize(input.size() / kFrame, false);
  }
  const Pcm ref = Conditioned(input);
  const int frames = static_cast<int>(pauseOf.size());

  std::vector<bool> speech(frames);
  Pcm out(input.size());
  Encoder enc;
  Decoder dec(true);
  const int16_t none[kEfrWords] = {};
  for (int f = 0; f < frames; f++) {
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    uint16_t flags = 0;
    enc.Encode(&input[f * kFrame], kEfr | kDtxOn, prm, &flags);
    speech[f] = (flags & 0x80) != 0;
    const uint16_t taf = f % 24 == 0 ? 0x100 : 0;
    if (speech[f]) {
      EXPECT_EQ(amrnb::EfrSidCode(prm), 0) << "frame " << f;
      dec.Decode(prm, &out[f * kFrame], taf);
    } else if ((f > 0 && speech[f - 1]) || taf != 0) {
      const Word16 sid = amrnb::EfrSidCode(prm);
      EXPECT_EQ(sid, 2) << "frame " << f;
      dec.Decode(prm, &out[f * kFrame], static_cast<uint16_t>(sid << 6 | taf));
    } else {
      dec.Decode(none, &out[f * kFrame], static_cast<uint16_t>(0x20 | taf));
    }
  }

  Pcm r, decoded;
  for (int f = 0; f < frames; f++) {
    if (!speech[f] || !counts[f]) continue;
    r.insert(r.end(), &ref[f * kFrame], &ref[f * kFrame] + kFrame);
    decoded.insert(decoded.end(), &out[f * kFrame], &out[f * kFrame] + kFrame);
  }
  const double snr = codec_test::SegSnr(r, decoded, 0);
  EXPECT_GT(snr, 13.0);

  auto Db = [](const int16_t* x, int n) {
    double e = 0;
    for (int i = 0; i < n; i++) e += static_cast<double>(x[i]) * x[i];
    return 10 * std::log10(e / n + 1e-9);
  };
  for (int p = 0; p < pauses; p++) {
    SCOPED_TRACE("pause " + std::to_string(p));
    const int first =
        static_cast<int>(std::find(pauseOf.begin(), pauseOf.end(), p) - pauseOf.begin());
    const int last =
        static_cast<int>(std::find(pauseOf.rbegin(), pauseOf.rend(), p).base() - pauseOf.begin());
    int cn = 0, peak = 0;
    double level = 0, want = 0;
    for (int f = first; f < last; f++) {
      if (speech[f]) continue;
      for (int i = 0; i < kFrame; i++) peak = std::max(peak, std::abs(out[f * kFrame + i]));
      if (f < first + 2) continue;
      cn++;
      level += Db(&out[f * kFrame], kFrame);
      want += Db(&ref[f * kFrame], kFrame);
    }
    ASSERT_GT(cn, 20);
    level /= cn;
    want /= cn;
    if (p % 3 == 0) {
      EXPECT_NEAR(level, want, 4.0);
      EXPECT_LT(peak, 8 * std::pow(10, want / 20));
    } else {
      EXPECT_LT(peak, 64);  // -54 dBov
    }
    printf("pause %d: %d comfort-noise frames at %.1f dB (input %.1f dB), peak %d\n", p, cn, level,
           want, peak);
  }
  printf("segmental SNR of the speech frames: %.2f dB\n", snr);
}

// An EFR frame requested in another mode is coded as mode 7; the frame entry ignores the mode
// bits of EFR frames.
TEST(EfrEncSpeech, OtherModesAreCodedAsMode7) {
  const Pcm speech = SpeechAt8k(0.4);
  for (uint16_t mode : {0, 3, 6, 9}) {
    Encoder a, b;
    for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
      int16_t pa[QZ_BRV_AMR_MAX_PRM] = {}, pb[QZ_BRV_AMR_MAX_PRM] = {};
      EXPECT_EQ(a.Encode(&speech[f], kEfr, pa), kEfrWords);
      EXPECT_EQ(b.Encode(&speech[f], static_cast<uint16_t>(QZ_BRV_AMREFR_IN_EFR | mode), pb),
                kEfrWords);
      ASSERT_EQ(0, std::memcmp(pa, pb, sizeof(pa))) << "mode " << mode << " frame " << f / kFrame;
    }
  }
}

// An EFR subframe and an MR122 subframe choose the same gain index on the same target; the EFR
// gain is half the AMR one.
TEST(EfrEncSpeech, CodeGainQuantiserAtHalfScale) {
  for (Word16 g : {40, 500, 3000, 16000}) {
    Word16 amr = static_cast<Word16>(2 * g), efr = g, e1, e2;
    const Word16 ia = QZ_BRV_AMREFR_amr_q_gain_code(amrnb::MR122, 12, 9000, 0, &amr, &e1, &e2);
    const Word16 ie = QZ_BRV_AMREFR_amr_q_gain_code(amrnb::MR122, 12, 9000, 1, &efr, &e1, &e2);
    EXPECT_EQ(ia, ie) << g;
    EXPECT_EQ(amr, zev_bop::shl(efr, 1)) << g;
  }
}

// ---- Transmit DTX control ----------------------------------------------------------------------

// The control word over VAD flag sequences from the reset (an endless speech period before it):
// speech 3; seven hangover frames 5 then 0xd; the first SID 0x18 with the seed reset, later SID
// frames 0x10; a short speech burst within 30 frames of the last SID update reuses the old SID
// (0x20) instead of a new hangover; after a long speech period a pause has its hangover again.
TEST(EfrEncDtx, ControlWordOverVadSequences) {
  struct Step {
    int vad;
    int16_t ctrl;
  };
  std::vector<Step> steps = {{1, 3}, {1, 3}, {0, 5}};
  for (int i = 0; i < 6; i++) steps.push_back({0, 0xd});
  steps.push_back({0, 0x18});
  for (int i = 0; i < 3; i++) steps.push_back({0, 0x10});
  for (int i = 0; i < 3; i++) steps.push_back({1, 3});
  for (int i = 0; i < 7; i++) steps.push_back({0, 0x20});
  steps.push_back({0, 0x10});
  for (int i = 0; i < 40; i++) steps.push_back({1, 3});
  steps.push_back({0, 5});
  steps.push_back({0, 0xd});

  EfrTxDtxState st;
  QZ_BRV_AMREFR_ef_ram_reset(&st);
  EXPECT_EQ(st.txdtx_ctrl, 3);
  for (size_t i = 0; i < steps.size(); i++) {
    amrnb::SetEfrSeed(&st, 12345);
    QZ_BRV_AMREFR_ef_Dtx_Tx(&st, static_cast<Word16>(steps[i].vad));
    EXPECT_EQ(st.txdtx_ctrl, steps[i].ctrl) << "step " << i;
    EXPECT_EQ(amrnb::EfrSeed(&st), steps[i].ctrl == 0x18 ? 0x70816958 : 12345) << "step " << i;
  }
}

// Speech, then silence with DTX on: the hangover frames are speech frames (flag 0x80), the frames
// after it comfort-noise frames of 5 words, the flags without speech and voice activity; a loud
// burst (the detector adds its own hangover of 10 frames) soon after a SID update is followed
// by frames that repeat the saved SID words.
TEST(EfrEncDtx, ComfortNoiseFrames) {
  const Pcm speech = SpeechAt8k(1.0);
  Pcm input = speech;
  input.resize(input.size() + 40 * kFrame, 0);
  // A short loud burst within 30 frames of the last SID update.
  const Pcm burst = codec_test::AtLevel(codec_test::Noise(3, 1, 3 * kFrame), -20);
  input.insert(input.end(), burst.begin(), burst.end());
  input.resize(input.size() + 30 * kFrame, 0);

  Encoder enc;
  std::vector<int16_t> ctrls;
  int16_t saved[6] = {};
  bool sawSid = false, sawOld = false;
  for (size_t f = 0; f + kFrame <= input.size(); f += kFrame) {
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    uint16_t flags = 0;
    const int32_t n = enc.Encode(&input[f], kEfr | kDtxOn, prm, &flags);
    const int16_t ctrl = enc.dtx()->txdtx_ctrl;
    ctrls.push_back(ctrl);

    const bool speechFrame = (ctrl & amrnb::TX_SP_FLAG) != 0;
    EXPECT_EQ(n, speechFrame ? kEfrWords : 5) << "frame " << f / kFrame;
    EXPECT_EQ(flags, 0x8000 | (speechFrame ? 0x80 : 0) | ((ctrl & amrnb::TX_VAD_FLAG) ? 0x40 : 0));
    if (speechFrame) continue;
    if ((ctrl & amrnb::TX_SID_UPDATE) != 0) {
      sawSid = true;
      std::memcpy(saved, prm, 5 * sizeof(int16_t));
      saved[5] = prm[56];
    }
    if ((ctrl & amrnb::TX_USE_OLD_SID) != 0) {
      sawOld = true;
      for (int i = 0; i < 5; i++) EXPECT_EQ(prm[i], saved[i]);
      for (int w : {17, 30, 43, 56}) EXPECT_EQ(prm[w], saved[5]);
    }
  }
  EXPECT_TRUE(sawSid);
  EXPECT_TRUE(sawOld);

  // The detector ends the speech with its own hangover, then the DTX hangover runs 5, 0xd ...
  const auto first18 = std::find(ctrls.begin(), ctrls.end(), 0x18);
  ASSERT_NE(first18, ctrls.end());
  ASSERT_GE(first18 - ctrls.begin(), 7);
  EXPECT_EQ(*(first18 - 7), 5);
  for (int i = 1; i < 7; i++) EXPECT_EQ(*(first18 - i), 0xd);
}

// The 52 words after the LSF indices of a comfort-noise frame are the SID code word, each
// subframe's last word replaced by its gain index. The receiver takes such a frame for a valid
// SID, also with one code-word bit lost; with 2 to 15 lost for an invalid SID, with 16 for
// speech.
TEST(EfrEncDtx, ComfortNoiseFramesHoldTheSidCodeWord) {
  // The code word's bits as (word, bit) pairs; the lost ones are taken 37 apart, over all four
  // subframes.
  std::vector<std::pair<int, int>> bits;
  for (int i = 0; i < 52; i++) {
    for (int k = 0; k < 16; k++) {
      if ((QZ_BRV_AMREFR_ef_SID_codeword[i] >> k) & 1) bits.push_back({5 + i, k});
    }
  }
  ASSERT_EQ(bits.size(), 95u);
  const struct {
    int lost;
    Word16 code;
  } cases[] = {{1, 2}, {2, 1}, {15, 1}, {16, 0}, {95, 0}};

  Encoder enc;
  const Pcm noise = codec_test::AtLevel(codec_test::Noise(5, 1, 40 * kFrame), -70);
  int checked = 0;
  int16_t gains = 0;
  for (size_t f = 0; f + kFrame <= noise.size(); f += kFrame) {
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    if (enc.Encode(&noise[f], kEfr | kDtxOn, prm) != 5) continue;
    checked++;
    for (int sf = 0; sf < 4; sf++) {
      for (int k = 0; k < 12; k++) {
        ASSERT_EQ(prm[5 + 13 * sf + k], QZ_BRV_AMREFR_ef_SID_codeword[13 * sf + k]);
      }
      const int16_t gainIndex = prm[5 + 13 * sf + 12];
      EXPECT_TRUE(gainIndex >= 0 && gainIndex < 32);
      gains = std::max(gains, gainIndex);
    }
    EXPECT_EQ(amrnb::EfrSidCode(prm), 2);
    for (const auto& c : cases) {
      int16_t lost[QZ_BRV_AMR_MAX_PRM];
      std::memcpy(lost, prm, sizeof(lost));
      for (int n = 0; n < c.lost; n++) {
        const auto& bit = bits[(n * 37) % 95];
        lost[bit.first] = static_cast<int16_t>(lost[bit.first] & ~(1 << bit.second));
      }
      EXPECT_EQ(amrnb::EfrSidCode(lost), c.code) << c.lost;
    }
  }
  EXPECT_GT(checked, 20);
  EXPECT_GT(gains, 0);  // the noise's gain, not an empty word
}

// The comfort-noise gain: the amplitude of ten pulses carrying the residual's energy,
// sqrt(energy / 10), within the series' precision (saturating at 32767); with
// TX_SID_UPDATE the index of the factor nearest the averaged gain, else 0; the gain enters the
// code-gain history.
TEST(EfrEncDtx, ComfortNoiseGain) {
  for (int amp : {3, 100, 1000, 20000, 32767}) {
    Word16 res[40];
    for (int i = 0; i < 40; i++) res[i] = static_cast<Word16>(i % 2 ? amp : -amp);
    const double want = std::min(32767.0, std::sqrt(40.0 * amp * amp / 10));
    EXPECT_NEAR(QZ_BRV_AMREFR_ef_compute_CN_excitation_gain(res), want, 0.03 * want + 1) << amp;
  }
  EfrTxDtxState st;
  QZ_BRV_AMREFR_ef_ram_reset(&st);
  for (int i = 0; i < amrnb::kEfrGainHist; i++) st.gain_code_old_tx[i] = 300;
  st.CN_excitation_gain = 300;
  Word16 code[40] = {}, gain = 0;
  // The first comfort-noise frame after a hangover takes the predicted gain from the history.
  const Word16 ctrl = amrnb::TX_PREV_HANGOVER_ACTIVE | amrnb::TX_SID_UPDATE;
  const Word16 index = QZ_BRV_AMREFR_ef_q_gain_code(&st, code, &gain, ctrl, 0);
  EXPECT_EQ(gain, 300);
  const Word16 aver = QZ_BRV_AMREFR_ef_aver_gain_code_history(300, st.gain_code_old_tx);
  int best = 0;
  for (int i = 0; i < 32; i++) {
    const int d =
        std::abs(aver - zev_bop::mult(st.gcode0_CN, QZ_BRV_AMREFR_amr_qua_gain_code[3 * i]));
    const int b =
        std::abs(aver - zev_bop::mult(st.gcode0_CN, QZ_BRV_AMREFR_amr_qua_gain_code[3 * best]));
    if (d < b) best = i;
  }
  EXPECT_EQ(index, best);
  EXPECT_NEAR(aver, 300, 12);
  EXPECT_EQ(st.buf_p_tx, 1);
  EXPECT_EQ(QZ_BRV_AMREFR_ef_q_gain_code(&st, code, &gain, amrnb::TX_USE_OLD_SID, 40), 0);
  EXPECT_EQ(st.buf_p_tx, 2);
}

// The SID's LSF average as GSM 06.60 forms it: the frame's two sets weighted 0x3fff each and
// truncated, then that mean and the seven stored sets each weighted 0x7fff / 8 (so a level set
// comes out 3 lower at 8000). The last two cases part from a rounded mean (1640, 9404).
TEST(EfrEncDtx, SidLsfAverage) {
  struct Case {
    Word16 lsf1, lsf2;
    Word16 hist[7];
    Word16 aver;
  } cases[] = {
      {8000, 8000, {8000, 8000, 8000, 8000, 8000, 8000, 8000}, 7997},
      {1000, 1001, {0, 0, 0, 0, 0, 0, 0}, 124},
      {13701, 13700, {13000, 12990, 13100, 12800, 13500, 13650, 13333}, 13255},
      {1384, 2077, {1400, 1390, 1380, 1370, 1360, 1350, 1340}, 1414},
      {3001, 8365, {1063, 1063, 1063, 1063, 1063, 1063, 1063}, 1639},
      {6049, 11286, {9512, 9512, 9512, 9512, 9512, 9512, 9512}, 9403},
  };
  for (const Case& c : cases) {
    Word16 lsf1[10], lsf2[10], hist[70], aver[10];
    for (int j = 0; j < 10; j++) {
      lsf1[j] = c.lsf1;
      lsf2[j] = c.lsf2;
      for (int i = 0; i < 7; i++) hist[10 * i + j] = c.hist[i];
    }
    QZ_BRV_AMREFR_ef_aver_lsf_history(hist, lsf1, lsf2, aver);
    for (Word16 a : aver) EXPECT_EQ(a, c.aver) << c.lsf1 << " " << c.lsf2;
  }
}

// ---- Voice activity detector --------------------------------------------------------------------

// A frame without energy (r[0] = 0) puts pvad at the lowest exponent: no activity, unless the
// hangover still runs.
TEST(EfrEncVad, SilentFrameHasTheLowestPvad) {
  EXPECT_EQ(
      QZ_BRV_AMREFR_ef_vad_decision(-32768, 0, AG_SC_ef_vadcnst.e_plev, AG_SC_ef_vadcnst.m_plev),
      0);
  const Word32 zero[9] = {};
  EfrVadState st{};
  QZ_BRV_AMREFR_ef_vad_reset(&st, &AG_SC_ef_vadcnst);
  EXPECT_EQ(
      QZ_BRV_AMREFR_ef_vad_computation(&st, &AG_SC_ef_vadcnst, zero, zero, Pfloat{2, 0x4000}, 9, 0),
      0);
  // The threshold falls to its floor and stays above the lowest pvad.
  EXPECT_EQ(st.thvad_e, AG_SC_ef_vadcnst.e_plev);
  st.hangcount = 2;
  EXPECT_EQ(
      QZ_BRV_AMREFR_ef_vad_computation(&st, &AG_SC_ef_vadcnst, zero, zero, Pfloat{2, 0x4000}, 9, 0),
      1);
  EXPECT_EQ(st.hangcount, 1);
}

// Through the encoder: silence after speech ends in no activity after the burst hangover, loud
// speech is active, and the reset leaves the documented start values.
TEST(EfrEncVad, ResetAndDecisionsOverFrames) {
  Encoder enc;
  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  const Pcm zero(kFrame, 0);
  EfrVadState v;
  amrnb::LoadEfrVad(enc.st()->vad, &v);
  EXPECT_EQ(v.vadType, 1);
  EXPECT_EQ(v.rvad[0], 24576);
  EXPECT_EQ(v.normrvad, 7);
  EXPECT_EQ(v.thvad_e, 20);
  EXPECT_EQ(v.thvad_m, 27083);
  EXPECT_EQ(v.hangcount, -1);
  EXPECT_EQ(v.oldlag, 18);
  EXPECT_EQ(v.ptch, 1);
  EXPECT_EQ(enc.dtx()->txdtx_ctrl, 3);
  EXPECT_EQ(enc.dtx()->txdtx_N_elapsed, 0x7FFF);

  const Pcm speech = SpeechAt8k(1.0, -16);
  int active = 0;
  for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
    uint16_t flags = 0;
    enc.Encode(&speech[f], kEfr | kDtxOn, prm, &flags);
    active += (flags & 0x40) != 0;
  }
  EXPECT_GT(active, 25);
  uint16_t flags = 0;
  for (int i = 0; i < 30; i++) enc.Encode(zero.data(), kEfr | kDtxOn, prm, &flags);
  EXPECT_EQ(flags, 0x8000);
}

// Tone detection on the first reflection coefficients: a strong sinusoid's filter is a tone, a
// flat spectrum is not, nor a pole below 385 Hz.
TEST(EfrEncVad, ToneDetection) {
  auto Rc = [](double hz) {
    Pcm x = codec_test::Tone(hz, 12000, 240, 8000);
    Word32 r[11];
    QZ_BRV_AMREFR_amr_Autocorr(x.data(), 10, r, QZ_BRV_AMREFR_amr_window_200_40);
    QZ_BRV_AMREFR_amr_Lag_window(10, r);
    Word16 old_A[11] = {4096}, a[11], rc[4];
    QZ_BRV_AMREFR_ef_Levinson(old_A, r, a, rc);
    return std::vector<Word16>(rc, rc + 4);
  };
  EXPECT_EQ(QZ_BRV_AMREFR_ef_tone_detection(Rc(1000).data()), 1);
  EXPECT_EQ(QZ_BRV_AMREFR_ef_tone_detection(Rc(2500).data()), 1);
  EXPECT_EQ(QZ_BRV_AMREFR_ef_tone_detection(Rc(200).data()), 0);
  const Word16 flat[4] = {0, 0, 0, 0};
  EXPECT_EQ(QZ_BRV_AMREFR_ef_tone_detection(flat), 0);
}

// Periodicity: ptch is set when the lags of this frame and the last that lie within 2 of their
// predecessors number at least 4.
TEST(EfrEncVad, PeriodicityUpdate) {
  struct Case {
    Word16 lags[2];
    int16_t ptch;
  };
  const Case cases[] = {{{50, 51}, 0}, {{52, 52}, 0}, {{52, 53}, 1}, {{54, 90}, 0},
                        {{91, 91}, 0}, {{91, 92}, 1}, {{20, 140}, 0}};
  EfrVadState st{};
  QZ_BRV_AMREFR_ef_vad_reset(&st, &AG_SC_ef_vadcnst);
  for (const Case& c : cases) {
    QZ_BRV_AMREFR_ef_periodicity_update(&st, c.lags);
    EXPECT_EQ(st.ptch, c.ptch) << c.lags[0] << "," << c.lags[1];
  }
}

// ---- Homing and shared memories --------------------------------------------------------------

// A homing frame is coded and then resets the EFR encoder: the next frames equal a fresh one's.
TEST(EfrEncFrames, HomingFrameResets) {
  const Pcm speech = SpeechAt8k(0.6);
  const Pcm homing(kFrame, 0x0008);
  Encoder used, fresh;
  int16_t pa[QZ_BRV_AMR_MAX_PRM], pb[QZ_BRV_AMR_MAX_PRM];
  for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) used.Encode(&speech[f], kEfr, pa);
  uint16_t flags = 0;
  used.Encode(homing.data(), kEfr | kDtxOn, pa, &flags);
  EXPECT_EQ(flags & 0x8000, 0x8000);
  for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
    std::memset(pa, 0, sizeof(pa));
    std::memset(pb, 0, sizeof(pb));
    used.Encode(&speech[f], kEfr | kDtxOn, pa);
    fresh.Encode(&speech[f], kEfr | kDtxOn, pb);
    ASSERT_EQ(0, std::memcmp(pa, pb, sizeof(pa))) << "frame " << f / kFrame;
  }
}

// The VAD and DTX blocks are shared by the AMR and EFR variants and the EFR bit may change from
// frame to frame: positions read from words another variant wrote stay inside their arrays
// (the sanitizers watch), for every VAD type.
TEST(EfrEncFrames, SwitchingVariantsKeepsPositionsInRange) {
  const Pcm speech = codec_test::CorpusSignal(8000);
  for (int vadType : {1, 3, 6}) {
    Encoder enc(vadType);
    // Words no detector would write.
    for (int16_t& w : enc.st()->vad) w = 0x7FFF;
    enc.st()->vad[0] = static_cast<int16_t>(vadType);
    for (int16_t& w : enc.st()->txDtx) w = 0x7FFF;
    int frame = 0;
    for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame, frame++) {
      int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
      const bool efr = (frame / 3) % 2 == 0;
      const int32_t n = enc.Encode(&speech[f], (efr ? kEfr : 7) | kDtxOn, prm);
      EXPECT_TRUE(n == kEfrWords || n == 5) << n;
    }
  }
}

}  // namespace
