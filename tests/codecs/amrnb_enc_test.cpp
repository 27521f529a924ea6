// The narrowband encoder: every frame of the corpus in every mode against opencore-amrnb's
// encoder (through the instance API with the default record, DTX off, the parameters read from
// opencore's frames through their IF1 form by our reader); the interface and frame entry:
// control commands and their codes, the instance memory, homing frames, mode changes on the
// fly (against opencore), the input filters, LP analysis and the enhancement setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "amrnb_enc.h"
#include "amrnb_enc_harness.h"
#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"
#include "amrnb_oracle.h"
#include "corpus.h"
#include "g729_oracle.h"
#include "signals.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Frame;
using codec_test::Pcm;

constexpr int kFrame = 160;

using Instance = amrnb_test::EncInstance;
using amrnb_test::OracleParams;

QZ_BRV_AMRENC_Params Defaults(int mode = 7) { return amrnb_test::EncDefaults(mode); }

Pcm SpeechAt8k(double seconds) {
  return codec_test::AtLevel(codec_test::Speech(seconds, 8000), -26);
}

// Encodes pcm both ways; returns the first frame whose parameters differ, or -1.
int FirstDifference(const Pcm& pcm, int mode, const std::string& what) {
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(pcm, mode, false);
  Instance enc;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, Defaults(mode)), 0);
  for (size_t f = 0; f < oracle.size(); ++f) {
    QZ_BRV_AMRENC_OutArgs out{};
    const std::vector<int16_t> got = enc.Encode(pcm.data() + f * kFrame, &out);
    const std::vector<int16_t> want = OracleParams(oracle[f]);
    EXPECT_EQ(out.txType, 0);
    EXPECT_EQ(out.mode, mode);
    if (got != want) {
      EXPECT_EQ(got, want) << what << " mode " << mode << " frame " << f;
      return static_cast<int>(f);
    }
  }
  return -1;
}

class AmrnbEncOracle : public ::testing::TestWithParam<int> {};

// Every frame of every piece except the full-scale square wave. There opencore departs from
// the standard's saturating arithmetic in the pitch search: its <xn, y1> overflow test misses
// sums between 2^30 and 2^31 (the doubled sum wraps negative and the pitch gain falls to 0),
// and its normalised correlations and filtered excitation wrap instead of saturating, so its
// lags and gains part from ours within the first frames.
TEST_P(AmrnbEncOracle, CorpusFramesEqualOpencores) {
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    if (piece.name == "square full scale") {
      // Coded (under the sanitizers), not compared.
      Instance enc;
      ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, Defaults(GetParam())), 0);
      for (size_t f = 0; f + kFrame <= piece.pcm.size(); f += kFrame) enc.Encode(&piece.pcm[f]);
      continue;
    }
    EXPECT_EQ(FirstDifference(piece.pcm, GetParam(), piece.name), -1) << piece.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AmrnbEncOracle, ::testing::Range(0, 8));

TEST(AmrnbEncApi, CreateAndStateBudget) {
  Instance enc;
  EXPECT_EQ(enc.handle.stateSize, QZ_BRV_AMRENC_STATE_SIZE);
  EXPECT_EQ(enc.handle.algState, QZ_BRV_ALG_STATE_CREATED);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_create(nullptr, nullptr), QZ_BRV_ALG_ERR_NULL_HANDLE);
  EXPECT_LE(sizeof(amrnb::EncoderState), 2528u);
  EXPECT_GE(sizeof(amrnb::EncoderState), 2400u);  // the VAD and DTX memories are laid out
  const Pcm pcm(kFrame, 100);
  QZ_BRV_AMRENC_OutArgs out{};
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_apply(&enc.handle, pcm.data(), &out, nullptr),
            QZ_BRV_ALG_ERR_NOT_INITED);
}

// cmd 2 checks the fields in a fixed order, homing first and the payload format last, each
// with its own code: each row breaks one field of a record that also breaks every later
// field, so the code shows which check ran first.
TEST(AmrnbEncApi, InitChecksInOrder) {
  struct Row {
    void (*set)(QZ_BRV_AMRENC_Params&);
    int32_t code;
  };
  const Row rows[] = {
      {[](QZ_BRV_AMRENC_Params& p) { p.homing = 2; }, QZ_BRV_AMR_ERR_HOMING},
      {[](QZ_BRV_AMRENC_Params& p) { p.dtx = 2; }, QZ_BRV_AMR_ERR_DTX},
      {[](QZ_BRV_AMRENC_Params& p) { p.mode = 8; }, QZ_BRV_AMR_ERR_MODE},
      {[](QZ_BRV_AMRENC_Params& p) { p.streamFormat = 0; }, QZ_BRV_AMR_ERR_STREAM_FMT},
      {[](QZ_BRV_AMRENC_Params& p) { p.enhance = 2; }, QZ_BRV_AMR_ERR_ENHANCE},
      {[](QZ_BRV_AMRENC_Params& p) { p.preProcess = 4; }, QZ_BRV_AMR_ERR_PRE_PROCESS},
      {[](QZ_BRV_AMRENC_Params& p) { p.vadType = 2; }, QZ_BRV_AMR_ERR_VAD_TYPE},
      {[](QZ_BRV_AMRENC_Params& p) { p.payloadFormat = 3; }, QZ_BRV_AMR_ERR_PAYLOAD_FMT},
  };
  const int n = sizeof(rows) / sizeof(rows[0]);
  for (int first = 0; first < n; first++) {
    QZ_BRV_AMRENC_Params p = Defaults();
    for (int k = first; k < n; k++) rows[k].set(p);
    Instance enc;
    EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, p), rows[first].code) << first;
    EXPECT_EQ(enc.handle.algState, QZ_BRV_ALG_STATE_CREATED);
  }
  for (uint8_t vad : {0, 7}) {
    QZ_BRV_AMRENC_Params p = Defaults();
    p.vadType = vad;
    EXPECT_EQ(Instance().Control(QZ_BRV_AMR_CMD_INIT, p), QZ_BRV_AMR_ERR_VAD_TYPE);
  }
  for (uint8_t vad : {1, 3, 4, 5, 6}) {
    QZ_BRV_AMRENC_Params p = Defaults();
    p.vadType = vad;
    Instance enc;
    EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
    EXPECT_EQ(enc.State()->vad[0], vad);  // the type word heads the VAD memory
  }
  Instance enc;
  EXPECT_EQ(enc.Control(9, Defaults()), QZ_BRV_ALG_ERR_BAD_CMD);
}

TEST(AmrnbEncApi, SetAndRead) {
  Instance enc;
  QZ_BRV_AMRENC_Params p = Defaults(5);
  p.payloadFormat = 2;
  p.streamFormat = 3;
  p.vadType = 4;
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  // Nothing to change.
  p.payloadFormat = 0;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, p), QZ_BRV_AMR_ERR_NO_CHANGE);
  // Checks of cmd 1, then a change: mode and homing stored, payload format only validated.
  QZ_BRV_AMRENC_Params bad = p;
  bad.mode = 8;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, bad), QZ_BRV_AMR_ERR_MODE);
  bad = p;
  bad.homing = 1;
  bad.payloadFormat = 3;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, bad), QZ_BRV_AMR_ERR_PAYLOAD_FMT);
  p.mode = 2;
  p.homing = 1;
  p.vadType = 1;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, p), 0);
  QZ_BRV_AMRENC_Params read;
  std::memset(&read, 0, sizeof(read));
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_control(&enc.handle, QZ_BRV_AMR_CMD_GET, &read), 0);
  EXPECT_EQ(read.mode, 2);
  EXPECT_EQ(read.homing, 1);
  EXPECT_EQ(read.payloadFormat, 2);  // from the last cmd 2
  EXPECT_EQ(read.streamFormat, 3);
  EXPECT_EQ(read.vadType, 4);  // cmd 1 does not touch it
  EXPECT_EQ(read.preProcess, 1);
  EXPECT_EQ(read.enhance, 0);
  EXPECT_EQ(read.reserved0, 0xFF);
  for (uint8_t b : read.reserved1) EXPECT_EQ(b, 0xFF);
  for (uint8_t b : read.reserved2) EXPECT_EQ(b, 0xFF);
  // Switching DTX on restarts the VAD memory with its type word.
  enc.State()->vad[5] = 77;
  p.dtx = 1;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, p), 0);
  EXPECT_EQ(enc.State()->vad[5], 0);
  EXPECT_EQ(enc.State()->vad[0], 4);
  // After delete every call fails.
  EXPECT_EQ(QZ_BRV_AMREFR_AMRENC_delete(&enc.handle), 0);
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_GET, p), QZ_BRV_ALG_ERR_NOT_CREATED);
}

TEST(AmrnbEncApi, OutputRecordAndInputUnchanged) {
  const Pcm speech = SpeechAt8k(1.0);
  static const int kBytes[8] = {12, 13, 15, 17, 19, 20, 26, 31};
  static const int kRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
  for (int mode = 0; mode < 8; mode++) {
    Instance enc;
    ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, Defaults(mode)), 0);
    Pcm frame(speech.begin(), speech.begin() + kFrame);
    const Pcm copy = frame;
    QZ_BRV_AMRENC_OutArgs out{};
    enc.Encode(frame.data(), &out);
    EXPECT_EQ(frame, copy);
    EXPECT_EQ(out.txType, 0);
    EXPECT_EQ(out.frameType, 0);
    EXPECT_EQ(out.mode, mode);
    EXPECT_EQ(out.byteCount, kBytes[mode]);
    EXPECT_EQ(out.bitRate, kRates[mode]);
  }
}

TEST(AmrnbEncApi, TwoBlocksGiveTheSameBitstream) {
  const Pcm speech = SpeechAt8k(2.0);
  Instance one, two(true);
  ASSERT_EQ(one.Control(QZ_BRV_AMR_CMD_INIT, Defaults(7)), 0);
  ASSERT_EQ(two.Control(QZ_BRV_AMR_CMD_INIT, Defaults(7)), 0);
  ASSERT_NE(two.handle.workMem, two.handle.persistMem);
  for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
    ASSERT_EQ(one.Encode(speech.data() + f), two.Encode(speech.data() + f)) << f / kFrame;
  }
}

// The mode switched with cmd 1 every few frames codes as opencore does with the same modes.
TEST(AmrnbEncOracleSwitch, ModeChangesOnTheFly) {
  const Pcm speech = SpeechAt8k(4.0);
  std::vector<int> modes;
  for (int f = 0; f < static_cast<int>(speech.size()) / kFrame; f++)
    modes.push_back((f / 3 * 5) % 8);
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(speech, modes, false);
  Instance enc;
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, Defaults(modes[0])), 0);
  for (size_t f = 0; f < oracle.size(); f++) {
    if (f > 0 && modes[f] != modes[f - 1]) {
      ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, Defaults(modes[f])), 0);
    }
    ASSERT_EQ(enc.Encode(speech.data() + f * kFrame), OracleParams(oracle[f])) << "frame " << f;
  }
}

}  // namespace

namespace {

// opencore's encoder does not reset after an encoder homing frame: the default record
// (homing 0) codes a stream with one in the middle as opencore does, frame for frame. With
// homing on, the frame after it is a fresh encoder's first frame.
TEST(AmrnbEncHoming, HomingFrameInTheStream) {
  const Pcm speech = SpeechAt8k(1.0);
  Pcm input(speech.begin(), speech.begin() + 20 * kFrame);
  input.insert(input.end(), kFrame, 0x0008);
  input.insert(input.end(), speech.begin() + 20 * kFrame, speech.begin() + 40 * kFrame);
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(input, 7, false);
  QZ_BRV_AMRENC_Params p = Defaults(7);
  Instance standard;
  ASSERT_EQ(standard.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  for (size_t f = 0; f < oracle.size(); f++) {
    ASSERT_EQ(standard.Encode(input.data() + f * kFrame), OracleParams(oracle[f])) << f;
  }
  p.homing = 1;
  Instance homing, fresh;
  ASSERT_EQ(homing.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  ASSERT_EQ(fresh.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  for (size_t f = 0; f <= 20; f++) {
    // The homing frame itself is coded normally.
    ASSERT_EQ(homing.Encode(input.data() + f * kFrame), OracleParams(oracle[f])) << f;
  }
  for (size_t f = 21; f < oracle.size(); f++) {
    ASSERT_EQ(homing.Encode(input.data() + f * kFrame), fresh.Encode(input.data() + f * kFrame))
        << f;
  }
}

TEST(AmrnbEncHoming, FrameEntryFlagsAndTest) {
  Pcm homing(kFrame, 0x0008);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_encoder_homing_frame_test(homing.data()), 1);
  homing[159] = 0x0009;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_encoder_homing_frame_test(homing.data()), 0);
  homing[159] = 0x0008;

  Instance enc;
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, Defaults(7)), 0);
  const Pcm speech = SpeechAt8k(0.2);
  Pcm frame(speech.begin(), speech.begin() + kFrame);
  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  QZ_BRV_AMRENC_OutArgs out{};
  QZ_BRV_AMREFR_FrameIO io{};
  io.state = enc.handle.persistMem;
  io.input = frame.data();
  io.output = prm;
  io.flagsIn = 7;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Encode(&io, &out), 57);
  EXPECT_EQ(io.flagsOut, 7);
  // The input comes back masked to 13 bits and filtered.
  EXPECT_NE(frame, Pcm(speech.begin(), speech.begin() + kFrame));
  // A homing frame sets bit 10 and resets; with bit 10 in flagsIn it is an ordinary frame.
  Pcm h = homing;
  io.input = h.data();
  io.flagsIn = 7;
  QZ_BRV_AMREFR_amr_Encode(&io, &out);
  EXPECT_EQ(io.flagsOut, 7 | QZ_BRV_AMREFR_OUT_HOMED);
  EXPECT_EQ(enc.State()->lsp_old[0], 30000);
  h = homing;
  io.flagsIn = 7 | QZ_BRV_AMREFR_IN_NO_HOMING;
  QZ_BRV_AMREFR_amr_Encode(&io, &out);
  EXPECT_EQ(io.flagsOut, 7);
  // Bypass: nothing happens.
  io.flagsIn = 7 | QZ_BRV_AMREFR_IN_BYPASS;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Encode(&io, &out), 0);
  EXPECT_EQ(io.flagsOut, 0);
  // IF1 output: the writer's octet count, and the octets carry the parameters.
  frame.assign(speech.begin() + kFrame, speech.begin() + 2 * kFrame);
  uint8_t if1[64] = {};
  io.input = frame.data();
  io.output = if1;
  io.flagsIn = 7 | QZ_BRV_AMREFR_IN_IF1;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Encode(&io, &out), QZ_BRV_AMREFR_amr_block_size[7]);
  EXPECT_EQ(if1[0] >> 4, 7);
}

// Input filters: set 3 against its design figures; the enhanced selector 1 is the standard
// filter without the 13-bit masking.
TEST(AmrnbEncInput, FilterSet3Response) {
  auto GainDb = [](double hz) {
    amrnb::PreProcState st{};
    const int n = 40 * kFrame;
    std::vector<int16_t> x(n);
    for (int i = 0; i < n; i++) {
      x[i] = static_cast<int16_t>(hz == 0 ? 8000 : 8000 * std::cos(2 * M_PI * hz * i / 8000.0));
    }
    std::vector<int16_t> y = x;
    for (int f = 0; f < n / kFrame; f++) QZ_BRV_AMREFR_amr_Pre_Process(&st, &y[f * kFrame], 3);
    double ex = 0, ey = 0;
    for (int i = n / 2; i < n; i++) {
      ex += double(x[i]) * x[i];
      ey += double(y[i]) * y[i];
    }
    return 10 * std::log10(ey / ex);
  };
  EXPECT_NEAR(GainDb(0), -15.0, 0.3);
  EXPECT_NEAR(GainDb(500), -3.2, 0.3);
  EXPECT_NEAR(GainDb(3999), -5.5, 0.3);
}

TEST(AmrnbEncInput, EnhancedSelector1IsTheStandardFilterUnmasked) {
  const Pcm speech = SpeechAt8k(1.0);
  Pcm masked = speech;
  for (int16_t& s : masked) s = static_cast<int16_t>(s & 0xFFF8);
  QZ_BRV_AMRENC_Params enh = Defaults(4);
  enh.enhance = 1;
  enh.preProcess = 1;
  Instance standard, enhanced, enhancedRaw;
  ASSERT_EQ(standard.Control(QZ_BRV_AMR_CMD_INIT, Defaults(4)), 0);
  ASSERT_EQ(enhanced.Control(QZ_BRV_AMR_CMD_INIT, enh), 0);
  ASSERT_EQ(enhancedRaw.Control(QZ_BRV_AMR_CMD_INIT, enh), 0);
  int differing = 0;
  for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
    const std::vector<int16_t> want = standard.Encode(speech.data() + f);
    EXPECT_EQ(enhanced.Encode(masked.data() + f), want) << f / kFrame;
    if (enhancedRaw.Encode(speech.data() + f) != want) differing++;
  }
  EXPECT_GT(differing, 0);  // the low bits reach the enhanced coder
}

}  // namespace

namespace {

// LP analysis: MR122 enhanced computes row 3 as MR102 does (the LP window, window_200_40);
// the standard MR122 analysis differs there. An all-zero frame gives a[] = {4096, 0, ...}.
TEST(AmrnbEncLpc, EnhancedMR122EndAnalysisIsTheOtherModes) {
  const Pcm speech = SpeechAt8k(0.5);
  const int16_t* buf = speech.data() + 4 * kFrame;  // a 320-sample analysis buffer
  const int16_t* window = buf + 80;
  const int16_t* window12k2 = buf + 40;
  auto Row3 = [&](int mode, bool enhanced) {
    int16_t old_A[11] = {4096};
    int16_t A_t[44] = {};
    int32_t r[11];
    int16_t rc[4];
    if (enhanced) {
      QZ_BRV_AMREFR_amr_lpc_enHance(old_A, mode, window, window12k2, A_t, 0, r, rc);
    } else {
      QZ_BRV_AMREFR_amr_lpc(old_A, mode, window, window12k2, A_t, 0, r, rc);
    }
    return std::vector<int16_t>(A_t + 33, A_t + 44);
  };
  EXPECT_EQ(Row3(amrnb::MR122, true), Row3(amrnb::MR102, false));
  EXPECT_NE(Row3(amrnb::MR122, false), Row3(amrnb::MR102, false));

  const Pcm zero(2 * kFrame, 0);
  int16_t old_A[11] = {4096};
  int16_t A_t[44] = {};
  int32_t r[11];
  int16_t rc[4];
  QZ_BRV_AMREFR_amr_lpc(old_A, amrnb::MR74, zero.data() + 80, zero.data() + 40, A_t, 0, r, rc);
  EXPECT_EQ(A_t[33], 4096);
  for (int i = 34; i < 44; i++) EXPECT_EQ(A_t[i], 0);
  for (int i = 1; i <= 10; i++) EXPECT_EQ(r[i], 0);
}

}  // namespace

namespace {

// The offered analysis variants: the enhanced lag window departs only at lags 6 to 10, by a
// few units of the low half; the enhanced LSF weights are the standard ones times their ratios.
TEST(AmrnbEncLpc, EnhancedLagWindowAndLsfWeights) {
  int32_t r[11], rEnh[11];
  for (int i = 0; i <= 10; i++) r[i] = rEnh[i] = 0x7FFFFFFE - i * 0x01000000;
  QZ_BRV_AMREFR_amr_Lag_window(10, r);
  QZ_BRV_AMREFR_amr_Lag_window_enHance(10, rEnh);
  for (int i = 1; i <= 5; i++) EXPECT_EQ(rEnh[i], r[i]) << i;
  for (int i = 6; i <= 10; i++) {
    EXPECT_GT(rEnh[i], r[i]) << i;
    EXPECT_LT(rEnh[i] - r[i], 64) << i;  // at most 23 low-half units of a Q31 factor
  }

  const int16_t lsf[10] = {800, 1700, 2600, 5200, 6000, 8200, 9900, 11500, 13400, 14800};
  int16_t w[10], wEnh[10];
  QZ_BRV_AMREFR_amr_Lsf_wt(lsf, w);
  QZ_BRV_AMREFR_amr_Lsf_wt_enHance(lsf, wEnh);
  for (int i = 0; i < 10; i++) {
    EXPECT_NEAR(wEnh[i], w[i] * QZ_BRV_AMREFR_lsf_wgh_ratio[i] / 16384.0, 2.0) << i;
  }
}

// amr_lsp and the enhanced entry (the flag only carried) code the same LSPs, filters and
// indices from the same state; the enhanced joint quantiser is the joint quantiser.
TEST(AmrnbEncLpc, LspEntriesAgree) {
  const Pcm speech = SpeechAt8k(0.5);
  for (int mode : {amrnb::MR122, amrnb::MR74}) {
    amrnb::EncoderState a{}, b{};
    QZ_BRV_AMREFR_amr_Encode_init(&a, 1, 0);
    QZ_BRV_AMREFR_amr_Encode_init(&b, 1, 0);
    for (int f = 2; f < 20; f++) {
      const int16_t* buf = speech.data() + f * kFrame;
      int16_t old_A[11] = {4096};
      int16_t A_t[44] = {}, Aq_t[44] = {}, A_t2[44], Aq_t2[44] = {};
      int32_t rr[11];
      int16_t rc[4];
      QZ_BRV_AMREFR_amr_lpc(old_A, mode, buf + 80, buf + 40, A_t, 0, rr, rc);
      std::memcpy(A_t2, A_t, sizeof(A_t));
      int16_t lsp1[10], lsp2[10], prm1[5] = {}, prm2[5] = {};
      EXPECT_EQ(
          QZ_BRV_AMREFR_amr_lsp(&a, mode, mode, 0, A_t, Aq_t, lsp1, prm1, a.txDtx),
          QZ_BRV_AMREFR_amr_lsp_enHance(&b, mode, mode, 0, A_t2, Aq_t2, lsp2, prm2, b.txDtx, 1));
      EXPECT_EQ(0, std::memcmp(A_t, A_t2, sizeof(A_t)));
      EXPECT_EQ(0, std::memcmp(Aq_t, Aq_t2, sizeof(Aq_t)));
      EXPECT_EQ(0, std::memcmp(prm1, prm2, sizeof(prm1)));
      EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    }
    if (mode != amrnb::MR122) continue;
    int16_t rq1[10] = {}, rq2[10] = {}, q1[10], q2[10], q3[10], q4[10], i1[5], i2[5];
    QZ_BRV_AMREFR_amr_Q_plsf_5(rq1, a.lsp_old, b.lsp_old_q, q1, q2, i1);
    QZ_BRV_AMREFR_amr_Q_plsf_5_enHance(rq2, a.lsp_old, b.lsp_old_q, q3, q4, i2, 0, mode, a.txDtx,
                                       1);
    EXPECT_EQ(0, std::memcmp(q1, q3, sizeof(q1)));
    EXPECT_EQ(0, std::memcmp(q2, q4, sizeof(q2)));
    EXPECT_EQ(0, std::memcmp(i1, i2, sizeof(i1)));
    EXPECT_EQ(0, std::memcmp(rq1, rq2, sizeof(rq1)));
  }
}

// Tie-breaks and limits that whole-stream comparisons cannot isolate. Silence makes every
// correlation equal: the open-loop search keeps the smallest lag of its first section, the
// closed-loop search the largest lag of its range and its first fraction (MR122's -3, coded
// as +3 of the next lower lag); above lag 94 MR122 codes no fraction.
TEST(AmrnbEncTieBreaks, EqualCorrelationsLimitsAndIndexForms) {
  const std::vector<int16_t> silent(143 + 160, 0);
  amrnb::EncoderState ol{};
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Pitch_ol(&ol, amrnb::MR74, silent.data() + 143, 20, 143, 80, 0, 0),
            80);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Pitch_ol(&ol, amrnb::MR122, silent.data() + 143, 18, 143, 80, 0, 0),
            72);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Pitch_ol(&ol, amrnb::MR475, silent.data() + 143, 20, 143, 160, 0, 0),
            80);

  std::vector<int16_t> excBuf(160 + 40);
  uint32_t seed = 7;
  for (int16_t& e : excBuf) {
    seed = seed * 1103515245u + 12345u;
    e = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 4000 - 2000);
  }
  const int16_t xn[40] = {};
  int16_t h[40] = {4096, 2000, 1000, 500};
  struct ClosedLoop {
    int mode;
    int16_t T_op;
    int T0, frac, index;
  } closed[] = {
      {amrnb::MR122, 50, 52, 3, 6 * 52 - 105 + 3},  // 53 wins, -3 moves down
      {amrnb::MR122, 120, 123, 0, 123 + 368},       // no fraction above 94
      {amrnb::MR74, 50, 52, 1, 3 * 52 - 58 + 1},    // 1/3: -2 becomes +1 of the lower lag
      {amrnb::MR74, 100, 103, 0, 103 + 112},        // above 84
  };
  for (const ClosedLoop& c : closed) {
    const int16_t T_op[2] = {c.T_op, c.T_op};
    int16_t prev = 0, frac = 9, resu3 = 9, index = -1;
    const int16_t T0 = QZ_BRV_AMREFR_amr_Pitch_fr(&prev, c.mode, T_op, excBuf.data() + 160, xn, h,
                                                  0, &frac, &resu3, &index);
    EXPECT_EQ(T0, c.T0) << c.mode << " " << c.T_op;
    EXPECT_EQ(frac, c.frac) << c.mode << " " << c.T_op;
    EXPECT_EQ(index, c.index) << c.mode << " " << c.T_op;
  }

  // Pitch-gain quantiser: entry 10 (15565) is the clipping limit.
  struct GainCase {
    int16_t limit, gain, index, quantised;
  } gains[] = {{32767, 16384, 11, 16384},
               {15565, 16384, 10, 15565},
               {15565, 15565, 10, 15565},
               {13926, 19661, 8, 13926}};
  for (const GainCase& g : gains) {
    int16_t gain = g.gain;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_q_gain_pitch(amrnb::MR74, g.limit, &gain), g.index) << g.limit;
    EXPECT_EQ(gain, g.quantised) << g.limit;
  }

  // MR475/MR515's second split searches every second entry and counts in pairs.
  const int16_t wf[3] = {8192, 8192, 8192};
  for (int entry : {154, 155, 510}) {
    int16_t r[3];
    std::memcpy(r, &QZ_BRV_AMREFR_amr_dico2_lsf_3[3 * entry], sizeof(r));
    const int16_t idx = QZ_BRV_AMREFR_amr_Vq_subvec3(r, QZ_BRV_AMREFR_amr_dico2_lsf_3, wf, 256, 1);
    if (entry % 2 == 0) {
      EXPECT_EQ(idx, entry / 2);
    }
    EXPECT_LT(idx, 256);
    EXPECT_EQ(0, std::memcmp(r, &QZ_BRV_AMREFR_amr_dico2_lsf_3[6 * idx], sizeof(r))) << entry;
  }

  // MR74/MR795: a pulse on track 4 sets bit 9 of the index and its sign goes to bit 3.
  struct PulseCase {
    int fourth;  // position of the fourth pulse (track 3 or 4), the others at 5, 6, 7
    int16_t index, sign;
  } pulses[] = {{9, 1 + 8 + 64 + 1024 + 512, 15}, {8, 1 + 8 + 64 + 1024, 15}};
  for (const PulseCase& p : pulses) {
    int16_t x[40] = {}, hvec[80] = {}, code[40], y[40], sign = 0;
    hvec[40] = 4096;  // the response follows a zero history
    x[5] = x[6] = x[7] = x[p.fourth] = 8000;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_code_4i40_17bits(x, &hvec[40], 60, 0, code, y, &sign), p.index)
        << p.fourth;
    EXPECT_EQ(sign, p.sign) << p.fourth;
  }
}

// A cross-correlation <xn, y1> that saturates is taken again on y1 / 4, so its exponent drops by
// 2 (one factor of 1/4), in AMR and EFR frames alike: xn of 5500 against y1 of 5000 gives
// <y1, y1> = 2e9 (no saturation), <xn, y1> = 2.2e9 (saturated), a gain of 1.1 (18022 in Q14)
// rather than the 1.2 limit.
TEST(AmrnbEncPitch, GainWhenTheCrossCorrelationSaturates) {
  int16_t xn[40], y1[40];
  std::fill(std::begin(xn), std::end(xn), 5500);
  std::fill(std::begin(y1), std::end(y1), 5000);
  for (int mode : {amrnb::MR795, amrnb::MR122}) {
    int16_t g_coeff[4];
    EXPECT_EQ(QZ_BRV_AMREFR_amr_G_pitch(static_cast<int16_t>(mode), xn, y1, g_coeff), 18020)
        << mode;
    // Each correlation as mantissa * 2^(exponent + 1): 30518 * 2^16 = 2.0e9, 16785 * 2^17 =
    // 2.2e9.
    EXPECT_EQ(g_coeff[0], 30518);
    EXPECT_EQ(g_coeff[1], 15);
    EXPECT_EQ(g_coeff[2], 16785);
    EXPECT_EQ(g_coeff[3], 16);
  }
}

// The joint LSF searches against the standard's search written out with the saturating
// operators, over random residual pairs and weights that reach the extremes (weights and
// differences of -32768, where mult saturates; sums that saturate), plain and signed.
TEST(AmrnbEncLpc, JointSearchesEqualTheSaturatingSearch) {
  auto Reference = [](const int16_t* r1, const int16_t* r2, const int16_t* dico, const int16_t* wf1,
                      const int16_t* wf2, int size, bool withSign) {
    using namespace zev_bop;
    int32_t best = kMax32;
    int index = 0;
    for (int i = 0; i < size; i++) {
      for (int neg = 0; neg <= (withSign ? 1 : 0); neg++) {
        const int16_t* p = &dico[4 * i];
        const int16_t r[4] = {r1[0], r1[1], r2[0], r2[1]}, w[4] = {wf1[0], wf1[1], wf2[0], wf2[1]};
        int32_t dist = 0;
        for (int k = 0; k < 4; k++) {
          const int16_t t = mult(w[k], neg ? add(r[k], p[k]) : sub(r[k], p[k]));
          dist = L_mac(dist, t, t);
        }
        if (dist < best) {
          best = dist;
          index = withSign ? 2 * i + neg : i;
        }
      }
    }
    return index;
  };
  // mult(-32768, -32768) is 32767: entry 0 is then nearer (2 * 32767^2) than entry 1
  // (2 * (32766^2 + 362^2)), which an unsaturated 32768 would have put behind it.
  {
    const int16_t dico4[16] = {32767,  0,      0, 0, 32765,  -363,   0, 0,
                               -32768, -32768, 0, 0, -32768, -32768, 0, 0};
    int16_t r1[2] = {-1, 0}, r2[2] = {0, 0};
    const int16_t wf1[2] = {-32768, 32767}, wf2[2] = {0, 0};
    EXPECT_EQ(Reference(r1, r2, dico4, wf1, wf2, 4, false), 0);
    EXPECT_EQ(QZ_BRV_AMREFR_amr_Vq_subvec(r1, r2, dico4, wf1, wf2, 4), 0);
  }
  uint32_t seed = 11;
  auto Next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  const int16_t extremes[] = {-32768, 32767, 0, -1};
  std::vector<int16_t> dico(4 * 64);
  for (int trial = 0; trial < 200; trial++) {
    for (int16_t& v : dico) {
      v = Next(8) == 0 ? extremes[Next(4)] : static_cast<int16_t>(Next(65536) - 32768);
    }
    int16_t r1[2], r2[2], wf1[2], wf2[2];
    for (int16_t* v : {&r1[0], &r1[1], &r2[0], &r2[1], &wf1[0], &wf1[1], &wf2[0], &wf2[1]}) {
      *v = Next(4) == 0 ? extremes[Next(4)] : static_cast<int16_t>(Next(65536) - 32768);
    }
    for (bool withSign : {false, true}) {
      int16_t a1[2] = {r1[0], r1[1]}, a2[2] = {r2[0], r2[1]};
      const int want = Reference(r1, r2, dico.data(), wf1, wf2, 63, withSign);
      const int got = withSign ? QZ_BRV_AMREFR_amr_Vq_subvec_s(a1, a2, dico.data(), wf1, wf2, 63)
                               : QZ_BRV_AMREFR_amr_Vq_subvec(a1, a2, dico.data(), wf1, wf2, 63);
      ASSERT_EQ(got, want) << "trial " << trial << (withSign ? " signed" : "");
    }
  }
}

}  // namespace

namespace {

// Enhanced speech coding (16-bit input, the chosen input filter, MR122's end-of-frame
// analysis) decoded by opencore keeps the segmental SNR of the standard setting within 1 dB,
// each against its own filtered input (the decoded frame lags the input by the look-ahead).
TEST(AmrnbEncEnhance, DecodedSpeechKeepsItsSegmentalSnr) {
  constexpr int kLookAhead = 40;
  const Pcm speech = SpeechAt8k(4.0);
  auto SnrOf = [&](int mode, int enhance, int preProcess) {
    QZ_BRV_AMRENC_Params p = Defaults(mode);
    p.enhance = static_cast<uint8_t>(enhance);
    p.preProcess = static_cast<uint8_t>(preProcess);
    Instance enc;
    EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
    std::vector<Frame> frames;
    for (size_t f = 0; f + kFrame <= speech.size(); f += kFrame) {
      std::vector<int16_t> prm = enc.Encode(speech.data() + f);
      Frame if1(QZ_BRV_AMR_IF1_MAX, 0);
      QZ_BRV_AMREFR_amr_prm2if1(mode, prm.data(), if1.data(), 0, mode);
      frames.push_back(codec_test::If1ToStorage(if1));
    }
    // Reference: the input as the coder sees it, through the setting's filters.
    Pcm ref = speech;
    amrnb::PreProcState a{}, b{};
    for (size_t f = 0; f + kFrame <= ref.size(); f += kFrame) {
      int16_t* x = &ref[f];
      if (!enhance) {
        for (int i = 0; i < kFrame; i++) x[i] = static_cast<int16_t>(x[i] & 0xFFF8);
      }
      if (preProcess != 2) QZ_BRV_AMREFR_amr_Pre_Process(&a, x, preProcess == 3 ? 2 : 1);
      if (preProcess >= 2) QZ_BRV_AMREFR_amr_Pre_Process(&b, x, 3);
    }
    return codec_test::SegSnr(ref, codec_test::OpencoreAmrnbDecode(frames), kLookAhead);
  };
  for (int mode : {amrnb::MR475, amrnb::MR795, amrnb::MR122}) {
    const double standard = SnrOf(mode, 0, 1);
    for (int pre : {1, 2, 3}) {
      const double enhanced = SnrOf(mode, 1, pre);
      EXPECT_GT(enhanced, standard - 1.0) << "mode " << mode << " filter " << pre;
    }
  }
}

}  // namespace
