// The encoder with DTX on: against opencore-amrnb's encoder with DTX on (frame types, speech
// and SID parameters of every frame, over the corpus with pauses, in every mode and with mode
// changes), and the detector and transmit DTX routines on their own: the hangover and SID
// schedule, the SID parameter limits, the no-data output record, resets and positions kept
// inside their arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "amrnb_enc.h"
#include "amrnb_enc_dtx.h"
#include "amrnb_enc_harness.h"
#include "amrnb_oracle.h"
#include "amrnb_tables.h"
#include "corpus.h"
#include "signals.h"
#include "zev_amrnb.h"

namespace {

using amrnb_test::EncDefaults;
using amrnb_test::EncInstance;
using amrnb_test::OracleParams;
using codec_test::Frame;
using codec_test::Pcm;

constexpr int kFrame = 160;
constexpr int kFtSid = 8;
constexpr int kFtNoData = 15;
constexpr int kRxSidFirst = 4;

void Append(Pcm& to, const Pcm& what) { to.insert(to.end(), what.begin(), what.end()); }

// The corpus without the full-scale square wave (where opencore wraps instead of saturating),
// each piece followed by a pause of silence or quiet noise, so that speech, hangovers, SID
// first, no data and SID updates all occur, and the pauses start from every kind of signal.
Pcm CorpusWithPauses() {
  Pcm pcm;
  int k = 0;
  for (const codec_test::CorpusPiece& piece : codec_test::Corpus(8000)) {
    if (piece.name == "square full scale") continue;
    Append(pcm, piece.pcm);
    const int pause = (k % 3 == 0 ? 40 : 25) * kFrame;
    Append(pcm, k % 2 == 0 ? codec_test::Silence(pause)
                           : codec_test::Noise(static_cast<uint32_t>(k + 1), 60.0, pause));
    k++;
  }
  return pcm;
}

// Encodes with opencore and with ours (cmd 1 at every mode change); returns the first frame
// that differs in frame type or parameters, or -1.
int FirstDifference(const Pcm& pcm, const std::vector<int>& modes, const std::string& what) {
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(pcm, modes, true);
  EncInstance enc;
  EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, EncDefaults(modes[0], 1)), 0);
  int seen[4] = {};
  for (size_t f = 0; f < oracle.size(); ++f) {
    const int mode = modes[f % modes.size()];
    if (f > 0 && mode != modes[(f - 1) % modes.size()]) {
      EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, EncDefaults(mode, 1)), 0);
    }
    QZ_BRV_AMRENC_OutArgs out{};
    const std::vector<int16_t> got = enc.Encode(pcm.data() + f * kFrame, &out);
    const int ft = codec_test::StorageFrameType(oracle[f]);
    const int wantTx = ft == kFtNoData ? 3 : (ft == kFtSid ? -1 : 0);
    bool same = wantTx == 3 ? out.txType == 3 : true;
    if (wantTx == 0) same = out.txType == 0 && got == OracleParams(oracle[f]);
    if (wantTx == -1) {
      int32_t rx = 0;
      std::vector<int16_t> want = OracleParams(oracle[f], &rx);
      want.resize(5);  // the reader sizes it by the mode indication
      same = out.txType == (rx == kRxSidFirst ? 1 : 2) && got == want;
    }
    seen[out.txType & 3]++;
    if (!same) {
      ADD_FAILURE() << what << " mode " << mode << " frame " << f << ": opencore type " << ft
                    << ", ours " << int(out.txType);
      return static_cast<int>(f);
    }
  }
  // The stream went through every frame type.
  for (int t = 0; t < 4; t++) EXPECT_GT(seen[t], 0) << what << " frame type " << t;
  return -1;
}

class AmrnbEncDtxOracle : public ::testing::TestWithParam<int> {};

TEST_P(AmrnbEncDtxOracle, CorpusWithPausesEqualsOpencore) {
  static const Pcm pcm = CorpusWithPauses();
  EXPECT_EQ(FirstDifference(pcm, {GetParam()}, "corpus"), -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, AmrnbEncDtxOracle, ::testing::Range(0, 8));

// Every frame of a short stream with the mode changed every few frames, through pauses.
TEST(AmrnbEncDtxOracleSwitch, ModeChangesThroughPauses) {
  Pcm pcm = codec_test::AtLevel(codec_test::Speech(3.0, 8000), -26);
  Append(pcm, codec_test::Silence(60 * kFrame));
  Append(pcm, codec_test::AtLevel(codec_test::Speech(2.0, 8000), -36));
  Append(pcm, codec_test::Noise(7, 200.0, 50 * kFrame));
  std::vector<int> modes;
  for (size_t f = 0; f < pcm.size() / kFrame; f++) modes.push_back(static_cast<int>(f / 4 * 3 % 8));
  EXPECT_EQ(FirstDifference(pcm, modes, "switching"), -1);
}

// Switched on by cmd 1 in the middle of silence, DTX starts from its reset: seven frames coded
// as speech (the hangover), then SID first, two frames without data and a SID update, then
// an update every eighth frame. No-data records carry mode 0xFF and the SID byte count.
TEST(AmrnbEncDtx, SwitchedOnDuringSilence) {
  EncInstance enc;
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, EncDefaults(4, 0)), 0);
  const Pcm silence = codec_test::Silence(kFrame);
  for (int f = 0; f < 5; f++) enc.Encode(silence.data());
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_SET, EncDefaults(4, 1)), 0);
  const amrnb::Vad1State* vad = amrnb::Vad1Of(enc.State()->vad);
  EXPECT_EQ(vad->vadType, 1);
  EXPECT_EQ(vad->bckr_est[0], 150);
  const std::vector<int> want = {0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 2, 3};
  for (size_t f = 0; f < want.size(); f++) {
    QZ_BRV_AMRENC_OutArgs out{};
    enc.Encode(silence.data(), &out);
    ASSERT_EQ(out.txType, want[f]) << "frame " << f;
    EXPECT_EQ(out.frameType, want[f]);
    EXPECT_EQ(out.mode, want[f] == 3 ? 0xFF : 4);
    EXPECT_EQ(out.byteCount, want[f] == 0 ? (148 + 7) / 8 : 5);
    EXPECT_EQ(out.bitRate, 7400);
  }
}

// The frame entry reports the frame type in its flags and returns 5 for every SID row.
TEST(AmrnbEncDtx, FrameEntryFlagsOfComfortNoiseFrames) {
  EncInstance enc;
  ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, EncDefaults(7, 1)), 0);
  for (int f = 0; f < 9; f++) {
    Pcm silence = codec_test::Silence(kFrame);
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    QZ_BRV_AMREFR_FrameIO frame{};
    frame.state = enc.State();
    frame.input = silence.data();
    frame.output = prm;
    frame.flagsIn = 7 | 1 << 4;
    QZ_BRV_AMRENC_OutArgs out{};
    const int32_t n = QZ_BRV_AMREFR_amr_Encode(&frame, &out);
    const int tx = f < 7 ? 0 : (f == 7 ? 1 : 3);
    EXPECT_EQ(frame.flagsOut, (f < 7 ? 7 : 8) | tx << 4) << f;
    EXPECT_EQ(n, f < 7 ? 57 : 5) << f;
  }
}

struct HandlerCase {
  const char* what;
  int16_t hangover, elapsed, vad;
  int16_t wantMode, wantFlag, wantHangover, wantElapsed;
};

// The hangover handler: speech restarts the hangover; a hangover frame is coded as MRDTX at
// once when the last SID analysis is recent (elapsed + hangover below 30); the end of the
// hangover asks for a SID analysis.
TEST(AmrnbEncDtx, HangoverHandler) {
  const HandlerCase cases[] = {
      {"speech", 3, 100, 1, 7, 0, 7, 101},
      {"hangover, old analysis", 7, 32767, 0, 7, 0, 6, 32767},
      {"hangover, analysis 20 frames ago", 7, 20, 0, 8, 0, 6, 21},
      {"hangover, analysis 23 frames ago", 7, 23, 0, 7, 0, 6, 24},
      {"hangover, analysis 22 frames ago", 7, 22, 0, 8, 0, 6, 23},
      {"end of hangover", 0, 40, 0, 8, 1, 0, 0},
  };
  for (const HandlerCase& c : cases) {
    amrnb::AmrTxDtxState st;
    QZ_BRV_AMREFR_amr_dtx_enc_reset(&st);
    st.dtxHangoverCount = c.hangover;
    st.decAnaElapsedCount = c.elapsed;
    Word16 mode = 7;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_tx_dtx_handler(&st, c.vad, &mode), c.wantFlag) << c.what;
    EXPECT_EQ(mode, c.wantMode) << c.what;
    EXPECT_EQ(st.dtxHangoverCount, c.wantHangover) << c.what;
    EXPECT_EQ(st.decAnaElapsedCount, c.wantElapsed) << c.what;
  }
}

// A short burst of speech inside a pause: its first non-speech frame is MRDTX at once when the
// last SID analysis lies fewer than 24 frames back, else the hangover is coded as speech.
TEST(AmrnbEncDtx, ShortBurstAfterRecentSid) {
  for (int gap : {10, 23, 24, 30}) {
    amrnb::AmrTxDtxState st;
    QZ_BRV_AMREFR_amr_dtx_enc_reset(&st);
    st.dtxHangoverCount = 0;
    Word16 mode = 2;
    ASSERT_EQ(QZ_BRV_AMREFR_amr_tx_dtx_handler(&st, 0, &mode), 1);  // the SID analysis
    for (int f = 1; f < gap; f++) {
      mode = 2;
      QZ_BRV_AMREFR_amr_tx_dtx_handler(&st, 1, &mode);  // the burst
    }
    mode = 2;
    EXPECT_EQ(QZ_BRV_AMREFR_amr_tx_dtx_handler(&st, 0, &mode), 0);
    EXPECT_EQ(mode, gap < 24 ? amrnb::MRDTX : 2) << "gap " << gap;
  }
}

// SID parameters: the energy index stays within 0..63 and the gain predictor at or below 0
// for any history; without the SID flag the last SID's words are repeated.
TEST(AmrnbEncDtx, SidParameterLimitsAndRepeat) {
  struct Case {
    int16_t logEn;
    int16_t wantIndex, wantPred, wantPredMR122;
  };
  const Case cases[] = {
      {32767, 63, 0, 0},           // loudest: index 63, predictor at its upper limit
      {-32768, 0, -11560, -1921},  // below any level: index 0 (the predictor's -14436 limit
                                   // lies below what index 0 gives)
      {0, 10, -9000, -1495},       // (0 + 2560 + 128) >> 8 = 10
  };
  for (const Case& c : cases) {
    amrnb::AmrTxDtxState st;
    QZ_BRV_AMREFR_amr_dtx_enc_reset(&st);
    for (int16_t& e : st.log_en_hist) e = c.logEn;
    Word16 past_rq[10] = {}, pred[8] = {}, prm[5] = {};
    QZ_BRV_AMREFR_amr_dtx_enc(&st, 1, past_rq, pred, prm);
    EXPECT_EQ(prm[4], c.wantIndex) << c.logEn;
    EXPECT_EQ(pred[0], c.wantPred) << c.logEn;
    EXPECT_EQ(pred[3], c.wantPred) << c.logEn;
    EXPECT_EQ(pred[4], c.wantPredMR122) << c.logEn;
    EXPECT_EQ(pred[7], c.wantPredMR122) << c.logEn;
    if (c.wantIndex == 0) continue;
    // Without the flag: the same words, the predictor untouched.
    for (int16_t& e : st.log_en_hist) e = -32768;
    for (int16_t& l : st.lsp_hist) l = 1000;
    Word16 again[5] = {}, pred2[8] = {};
    QZ_BRV_AMREFR_amr_dtx_enc(&st, 0, past_rq, pred2, again);
    EXPECT_EQ(std::vector<int16_t>(again, again + 5), std::vector<int16_t>(prm, prm + 5));
    EXPECT_EQ(pred2[0], 0);
  }
}

// The SID schedule: SID first after speech, then no data with an update every eighth frame.
TEST(AmrnbEncDtx, SidSynchronisation) {
  amrnb::SidSyncState st;
  QZ_BRV_AMREFR_amr_sid_sync_reset(&st);
  std::vector<int> got;
  for (int f = 0; f < 22; f++) {
    Word16 tx = -1;
    QZ_BRV_AMREFR_amr_sid_sync(&st, f < 2 || f == 14 ? 7 : amrnb::MRDTX, &tx);
    got.push_back(tx);
  }
  const std::vector<int> want = {0, 0, 1, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 2, 0, 1, 3, 3, 2, 3, 3, 3};
  EXPECT_EQ(got, want);
}

// The history slot is read from shared words: out of range (as another detector or the EFR
// transmit DTX may leave it) it restarts at the first slot instead of writing past the history.
TEST(AmrnbEncDtx, HistorySlotKeptInsideItsArray) {
  for (int16_t ptr : {int16_t{7}, int16_t{8}, int16_t{-3}, int16_t{32767}}) {
    amrnb::AmrTxDtxState st;
    QZ_BRV_AMREFR_amr_dtx_enc_reset(&st);
    st.hist_ptr = ptr;
    Word16 lsp[10];
    for (int i = 0; i < 10; i++) lsp[i] = static_cast<Word16>(100 * i);
    const Pcm silence = codec_test::Silence(kFrame);
    QZ_BRV_AMREFR_amr_dtx_buffer(&st, lsp, silence.data());
    const int slot = ptr == 7 ? 0 : 1;
    EXPECT_EQ(st.hist_ptr, slot) << ptr;
    EXPECT_EQ(st.lsp_hist[slot * 10 + 9], 900) << ptr;
  }
}

// The detector: silent input decides 0 at once and clears the burst and complex counters;
// both resets restore the start values, and only one of them keeps the type word.
TEST(AmrnbVad1, SilenceAndResets) {
  std::vector<int16_t> words(64, 0x5555);
  amrnb::Vad1State* st = amrnb::Vad1Of(words.data());
  QZ_BRV_AMREFR_vad1_reset(st);
  EXPECT_EQ(st->vadType, 0x5555);
  EXPECT_EQ(st->corr_hp_fast, 13106);
  EXPECT_EQ(st->best_corr_hp, 13106);
  EXPECT_EQ(st->ave_level[8], 150);
  EXPECT_EQ(st->sub_level[8], 0);
  st->burst_count = 3;
  st->hang_count = 5;
  st->complex_hang_timer = 120;
  const Pcm silence = codec_test::Silence(kFrame + 40);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_vad1(st, silence.data() + 40), 0);
  EXPECT_EQ(st->burst_count, 0);
  EXPECT_EQ(st->hang_count, 0);
  EXPECT_EQ(st->complex_hang_timer, 0);
  QZ_BRV_AMREFR_amr_vad1_reset(st);
  EXPECT_EQ(st->vadType, 0);
}

// A speech burst leaves a hangover after its end: 7 frames after at least 4 speech frames
// over a noise level above 100, 4 frames after at least 5 at or below it; a complex signal
// held past 100 frames keeps the decision at 1 for 250 frames.
TEST(AmrnbVad1, HangoverLengths) {
  struct Case {
    const char* what;
    int16_t background, burst;
    int wantHang;
  };
  const Case cases[] = {{"noisy, 4-frame burst", 500, 4, 7},
                        {"noisy, 3-frame burst", 500, 3, 0},
                        {"quiet, 5-frame burst", 40, 5, 4},
                        {"quiet, 4-frame burst", 40, 4, 0}};
  // Frames are made loud (speech) or as loud as the background (not speech) by the band
  // levels handed to the decision directly.
  for (const Case& c : cases) {
    std::vector<int16_t> words(64, 0);
    amrnb::Vad1State* st = amrnb::Vad1Of(words.data());
    QZ_BRV_AMREFR_vad1_reset(st);
    for (int16_t& b : st->bckr_est) b = c.background;
    st->stat_count = 20;
    int16_t loud[9], quiet[9];
    for (int i = 0; i < 9; i++) {
      loud[i] = 16000;
      quiet[i] = c.background;
    }
    for (int f = 0; f < c.burst; f++) {
      EXPECT_EQ(QZ_BRV_AMREFR_amr_vad_decision(st, loud, 1 << 24), 1) << c.what;
      for (int16_t& b : st->bckr_est) b = c.background;  // hold the background
    }
    int hang = 0;
    while (hang < 20 && QZ_BRV_AMREFR_amr_vad_decision(st, quiet, 1 << 24) == 1) {
      for (int16_t& b : st->bckr_est) b = c.background;
      hang++;
    }
    EXPECT_EQ(hang, c.wantHang) << c.what;
  }
  std::vector<int16_t> words(64, 0);
  amrnb::Vad1State* st = amrnb::Vad1Of(words.data());
  QZ_BRV_AMREFR_vad1_reset(st);
  st->complex_hang_timer = 101;
  st->corr_hp_fast = st->best_corr_hp = 30000;
  int16_t quiet[9];
  for (int16_t& q : quiet) q = 150;
  int ones = 0;
  for (int f = 0; f < 300; f++) {
    st->best_corr_hp = 0;  // the correlation falls at once: only the hangover holds
    ones += QZ_BRV_AMREFR_amr_vad_decision(st, quiet, 1 << 24);
  }
  EXPECT_EQ(ones, 250);
}

}  // namespace

namespace {

// The resets of the interface and of a homing frame start the detector and the transmit DTX
// afresh and write the configured detector type into the detector's first word: after a homing
// frame in a DTX stream the whole state equals a freshly initialised encoder's.
TEST(AmrnbEncDtx, ResetsStartDetectorAndDtxAfresh) {
  for (int vadType : {1, 3}) {
    QZ_BRV_AMRENC_Params p = EncDefaults(5, 1);
    p.homing = 1;
    p.vadType = static_cast<uint8_t>(vadType);
    EncInstance fresh, used;
    ASSERT_EQ(fresh.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
    ASSERT_EQ(used.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
    EXPECT_EQ(fresh.State()->vad[0], vadType);
    const amrnb::AmrTxDtxState* dtx = amrnb::TxDtxOf(fresh.State()->txDtx);
    EXPECT_EQ(dtx->dtxHangoverCount, 7);
    EXPECT_EQ(dtx->decAnaElapsedCount, 32767);
    EXPECT_EQ(dtx->sid.sid_update_counter, 3);
    EXPECT_EQ(dtx->lsp_hist[79], -26000);

    Pcm input = codec_test::AtLevel(codec_test::Speech(1.0, 8000), -26);
    Append(input, codec_test::Silence(20 * kFrame));
    Append(input, Pcm(kFrame, 0x0008));
    for (size_t f = 0; f < input.size() / kFrame; f++) used.Encode(input.data() + f * kFrame);
    EXPECT_EQ(std::memcmp(used.State(), fresh.State(), QZ_BRV_AMRENC_STATE_SIZE), 0) << vadType;
  }
}

}  // namespace
