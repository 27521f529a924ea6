// The GSM EFR receive side of the narrowband decoder and the GSM EFR tables. No outside decoder
// of EFR is packaged, so these tests hold it to what can be shown without one: the tables
// against the GSM data (gsm_efr_tables.json), the receive DTX control word over frame
// sequences, the EFR speech decoder against the MR122 decoder that it shares (same filters,
// same excitation, code gains at half the scale), its concealed pitch gains, its output, resets
// and homing, comfort noise against the interpolation and the SID gains, the own concealment's
// EFR switch, and the receive DTX memory that the AMR and EFR sides share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "amrnb_dec.h"
#include "amrnb_dec_harness.h"
#include "amrnb_oracle.h"
#include "amrnb_tables.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

using amrnb::DecoderState;
using amrnb::EfrDtxDecState;
using codec_test::Frame;
using codec_test::Pcm;

// MR122 parameter frames of the speech corpus from opencore's encoder.
const std::vector<std::vector<int16_t>>& Mr122Frames() {
  static const std::vector<std::vector<int16_t>> frames = [] {
    const Pcm all = codec_test::CorpusSignal(8000);
    const Pcm speech(all.begin(), all.begin() + 160 * 200);
    std::vector<std::vector<int16_t>> out;
    for (const Frame& f : codec_test::OpencoreAmrnbEncode(speech, 7, false)) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(f, false);
      std::vector<int16_t> prm(QZ_BRV_AMR_MAX_PRM);
      QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(in.bits, prm.data(), 7);
      out.push_back(prm);
    }
    return out;
  }();
  return frames;
}

// The list of integers under a key of gsm_efr_tables.json.
std::vector<int> EfrJson(const std::string& key) {
  const std::string dir = GSM_EFR_TESTDATA;
  std::ifstream in(dir + "/gsm_efr_tables.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  const size_t at = json.find("\"" + key + "\"");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << key << " in " << dir << "/gsm_efr_tables.json";
    return {};
  }
  std::vector<int> values;
  const char* p = json.c_str() + json.find('[', at) + 1;
  while (*p != ']') {
    char* end = nullptr;
    values.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    p = end + std::strspn(end, ", \n");
  }
  return values;
}

// ---- Tables ----------------------------------------------------------------------------------

TEST(EfrTables, EqualTheGsmDataAndFitTheParameterWidths) {
  const std::vector<int> width = EfrJson("serial_bits_per_parameter");
  ASSERT_EQ(width.size(), 57u);
  for (int k = 0; k < 57; ++k) EXPECT_EQ(QZ_BRV_AMREFR_amr_bitno[7][k], width[k]) << k;
  const int16_t* dhf = QZ_BRV_AMREFR_ef_dhf_mask;
  EXPECT_EQ(std::vector<int>(dhf, dhf + 57), EfrJson("decoder_homing_frame"));
  EXPECT_EQ(QZ_BRV_AMREFR_amr_dhf[8], dhf);
  const int16_t* f = QZ_BRV_AMREFR_ef_interp_factor;
  EXPECT_EQ(std::vector<int>(f, f + 24), EfrJson("comfort_noise_interpolation_factors"));
  for (int k = 0; k < 57; ++k) {
    EXPECT_TRUE(dhf[k] >= 0 && dhf[k] < 1 << width[k]) << k;
    const int16_t sid = k < 5 ? 0 : QZ_BRV_AMREFR_ef_SID_codeword[k - 5];
    EXPECT_TRUE(sid >= 0 && sid < 1 << width[k]) << k;
  }
}

// A frame of zeros but for the SID code word sets exactly the 95 listed bits of the serial
// frame (each parameter most significant bit first): none in an LSF index or a code gain.
TEST(EfrTables, SidCodeWordSetsTheListedSerialBits) {
  int16_t prm[57] = {};
  std::memcpy(&prm[5], QZ_BRV_AMREFR_ef_SID_codeword, sizeof(QZ_BRV_AMREFR_ef_SID_codeword));
  uint8_t bytes[31];
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, bytes, 7);
  std::vector<int> set;
  for (int k = 0; k < 244; ++k) {
    if ((bytes[k / 8] >> (7 - k % 8)) & 1) set.push_back(k);
  }
  EXPECT_EQ(set, EfrJson("sid_codeword_serial_bit_positions"));
  EXPECT_EQ(set.size(), 95u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(QZ_BRV_AMREFR_ef_SID_codeword[13 * s + 12], 0);
}

// EFR receive words of amr_Decode's flagsIn: bad flag (bit 5), SID code (bits 6-7) and the
// time-alignment flag (bit 8).
constexpr uint16_t kBad = 0x20;
constexpr uint16_t kTaf = 0x100;
constexpr uint16_t Sid(int code) { return static_cast<uint16_t>(code << 6); }

// A decoder state block reset for EFR (or AMR) with the given concealment mode.
struct Block {
  alignas(8) uint8_t bytes[QZ_BRV_AMRDEC_STATE_SIZE] = {};
  explicit Block(bool efr = true, uint8_t plcMode = 4) {
    QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    p.plcMode = plcMode;
    QZ_BRV_AMREFR_AMR_DEC_reset(bytes, &p);
    if (efr) Reset(true);
  }
  DecoderState* st() { return reinterpret_cast<DecoderState*>(bytes); }
  void Reset(bool efr) {
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = bytes;
    io.flagsIn = static_cast<uint16_t>(QZ_BRV_AMREFR_IN_RESET | (efr ? QZ_BRV_AMREFR_IN_EFR : 0));
    QZ_BRV_AMREFR_amr_Decode(&io);
  }
  // One frame through the frame entry; returns the entry's result.
  int32_t Decode(const int16_t* prm, uint16_t flags, int16_t* pcm, uint16_t* flagsOut = nullptr,
                 bool efr = true) {
    QZ_BRV_AMREFR_FrameIO io{};
    io.state = bytes;
    io.input = const_cast<int16_t*>(prm);
    io.output = pcm;
    io.flagsIn = static_cast<uint16_t>(7 | flags | (efr ? QZ_BRV_AMREFR_IN_EFR : 0));
    const int32_t n = QZ_BRV_AMREFR_amr_Decode(&io);
    if (flagsOut != nullptr) *flagsOut = io.flagsOut;
    return n;
  }
};

// ---- Receive DTX control ------------------------------------------------------------------

struct RxFrame {
  int16_t bfi, sid, taf;
};
constexpr RxFrame G{0, 0, 0};   // good speech
constexpr RxFrame S{0, 2, 0};   // valid SID
constexpr RxFrame I{1, 2, 0};   // SID with the bad flag: invalid
constexpr RxFrame I1{0, 1, 0};  // SID code 1: invalid
constexpr RxFrame I3{0, 3, 0};  // SID code 3: invalid
constexpr RxFrame U0{1, 0, 0};  // unusable, nothing was due
constexpr RxFrame U1{1, 0, 1};  // unusable where a SID was due

std::vector<RxFrame> Seq(std::initializer_list<std::vector<RxFrame>> parts) {
  std::vector<RxFrame> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<RxFrame> Times(RxFrame f, int n) { return std::vector<RxFrame>(n, f); }

TEST(EfrRxDtx, ControlWordOverFrameSequences) {
  using namespace amrnb;
  struct Case {
    const char* what;
    std::vector<RxFrame> frames;
    int16_t ctrl;
    int16_t rxDtxState;  // -1: not checked
  };
  // After a reset the decoder assumes a long speech period, so its first pause refreshes the
  // SID quantiser memories; "S, G" leaves a short one behind.
  const Case cases[] = {
      {"bad frame in speech keeps speech", {G, U1}, RX_SP_FLAG, 23},
      {"first SID after reset", {S}, RX_FIRST_SID_UPDATE | RX_UPD_SID_QUANT_MEM, 23},
      {"first SID after short speech", Seq({{S}, Times(G, 5), {S}}), RX_FIRST_SID_UPDATE, 23},
      {"invalid first SID (bad flag)", {S, G, I}, RX_FIRST_SID_UPDATE | RX_INVALID_SID_FRAME, 23},
      {"invalid first SID (code 1)", {S, G, I1}, RX_FIRST_SID_UPDATE | RX_INVALID_SID_FRAME, 23},
      {"invalid first SID (code 3)", {S, G, I3}, RX_FIRST_SID_UPDATE | RX_INVALID_SID_FRAME, 23},
      {"SID update", {S, U0, S}, RX_CONT_SID_UPDATE, 0},
      {"invalid SID update", {S, U0, S, I}, RX_CONT_SID_UPDATE | RX_INVALID_SID_FRAME, 1},
      {"nothing sent", {S, U0, S, U0, U0}, RX_CNI_BFI | RX_NO_TRANSMISSION, 2},
      {"interpolation state stops at 23", Seq({{S, U0, S}, Times(U0, 30)}),
       RX_CNI_BFI | RX_NO_TRANSMISSION, 23},
      {"lost SID", {S, U1}, RX_CNI_BFI | RX_LOST_SID_FRAME, -1},
      {"two lost SIDs mute", {S, U1, U0, U1}, RX_CNI_BFI | RX_LOST_SID_FRAME | RX_DTX_MUTING, -1},
      {"a SID ends the muting count", {S, U1, S, U1}, RX_CNI_BFI | RX_LOST_SID_FRAME, -1},
      {"first speech after comfort noise", {S, U0, G}, RX_SP_FLAG | RX_FIRST_SP_FLAG, 23},
      {"first speech after muting",
       {S, U1, U1, G},
       RX_SP_FLAG | RX_FIRST_SP_FLAG | RX_PREV_DTX_MUTING,
       23},
      {"second speech frame", {S, U0, G, G}, RX_SP_FLAG, 23},
      {"SID after 31 speech frames", Seq({{S}, Times(G, 31), {S}}),
       RX_FIRST_SID_UPDATE | RX_UPD_SID_QUANT_MEM, 23},
      {"SID after 29 speech frames", Seq({{S}, Times(G, 29), {S}}), RX_FIRST_SID_UPDATE, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EfrDtxDecState st;
    QZ_BRV_AMREFR_ef_dtx_dec_reset(&st);
    for (const RxFrame& f : c.frames) {
      st.L_pn_seed_rx = 12345;
      QZ_BRV_AMREFR_ef_Dtx_Rx(&st, f.taf, f.bfi, f.sid);
    }
    EXPECT_EQ(st.rxdtx_ctrl, c.ctrl);
    if (c.rxDtxState >= 0) {
      EXPECT_EQ(st.rx_dtx_state, c.rxDtxState);
    }
    // The noise seed restarts exactly when the SID quantiser memories are refreshed.
    EXPECT_EQ(st.L_pn_seed_rx == 0x70816958, (c.ctrl & RX_UPD_SID_QUANT_MEM) != 0);
  }
}

TEST(EfrRxDtx, BadFrameStateMachine) {
  struct Case {
    const char* what;
    std::vector<RxFrame> frames;
    int16_t state, prev_bf;
  };
  const Case cases[] = {
      {"bad frames count", {G, U0, U0, U0}, 3, 0},
      {"and stop at 6", Seq({{G}, Times(U0, 9)}), 6, 0},
      {"good after 6", Seq({{G}, Times(U0, 9), {G}}), 5, 0},
      {"good after fewer", {G, U0, U0, G}, 0, 0},
      {"speech after comfort noise", {S, U0, G}, 5, 0},
      {"speech after muting", {S, U1, U1, G}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b;
    for (const RxFrame& f : c.frames) {
      const int16_t word = static_cast<int16_t>(f.bfi << 1 | f.sid << 2 | f.taf << 4);
      QZ_BRV_AMREFR_ef_D_Dtxprc(b.st(), f.bfi, word);
    }
    EXPECT_EQ(b.st()->state, c.state);
    EXPECT_EQ(b.st()->prev_bf, c.prev_bf);
  }
}

TEST(EfrRxDtx, HistoriesAndTheirMeans) {
  // LSF history: the mean of each frame's two LSF sets (halves added), newest first, seven
  // frames kept.
  Word16 hist[7 * 10];
  for (int i = 0; i < 70; i++) hist[i] = 1000;
  Word16 a[10], b[10];
  for (int k = 1; k <= 8; ++k) {
    for (int j = 0; j < 10; j++) {
      a[j] = static_cast<Word16>(1000 * k + j);
      b[j] = static_cast<Word16>(1000 * k + j + 2);
    }
    QZ_BRV_AMREFR_ef_update_lsf_history(a, b, hist);
  }
  for (int i = 0; i < 7; i++) EXPECT_EQ(hist[i * 10 + 3], 1000 * (8 - i) + 3) << i;
  // Their mean: (2+...+8)·1000 / 7 + 3 = 5003, within the rounding of 1/7.
  Word16 mean[10];
  QZ_BRV_AMREFR_ef_update_lsf_p_CN(hist, mean);
  EXPECT_NEAR(mean[3], 5003, 1);

  // Code gain history: a ring of 28; its mean of frame means.
  Word16 gains[28] = {}, index = 0;
  for (int i = 0; i < 30; i++) QZ_BRV_AMREFR_ef_update_gain_code_history(800, gains, &index);
  EXPECT_EQ(index, 2);
  EXPECT_NEAR(QZ_BRV_AMREFR_ef_update_gcode0_CN(gains), 800, 2);
  // An index left by the AMR side of the shared memory stays inside the ring.
  for (Word16 bad : {Word16(-3), Word16(28), Word16(30000)}) {
    index = bad;
    QZ_BRV_AMREFR_ef_update_gain_code_history(5, gains, &index);
    EXPECT_EQ(gains[0], 5);
    EXPECT_EQ(index, 1);
    gains[0] = 800;
  }
}

TEST(EfrRxDtx, ComfortNoiseInnovation) {
  Word32 seed = 0x70816958;
  for (int n = 0; n < 200; ++n) {
    Word16 code[40];
    QZ_BRV_AMREFR_ef_build_CN_code(code, &seed);
    // Ten pulses of ±4096, pulse k on a position k + 10·m.
    for (int k = 0; k < 10; ++k) {
      int pulses = 0;
      for (int m = 0; m < 4; ++m) {
        const int16_t v = code[k + 10 * m];
        if (v != 0) {
          EXPECT_TRUE(v == 4096 || v == -4096);
          ++pulses;
        }
      }
      ASSERT_EQ(pulses, 1) << n << " " << k;
    }
  }
  // The register keeps 31 bits.
  EXPECT_EQ(seed & ~0x7FFFFFFF, 0);
}

// ---- Speech frames -----------------------------------------------------------------------

// Good EFR frames decode with the MR122 decoder: the same LP filters, the same excitation
// history (pitch gain at a quarter with a shift of 3 against a half with 2) and code gains at
// half the MR122 scale.
TEST(EfrSpeech, SharesTheMR122Decoder) {
  Block efr(true), amr(false);
  int compared = 0;
  for (const std::vector<int16_t>& frame : Mr122Frames()) {
    std::vector<int16_t> p1 = frame, p2 = frame;
    int16_t s1[160], s2[160], a1[44], a2[44];
    ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(efr.st(), 7, p1.data(), 0, 1, s1, a1, 4), 0);
    ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(amr.st(), 7, p2.data(), 0, 0, s2, a2, 4), 0);
    // A saturated synthesis scales one history and not the other; the corpus has none.
    ASSERT_FALSE(efr.st()->synthRescaled || amr.st()->synthRescaled);
    ASSERT_EQ(std::memcmp(a1, a2, sizeof(a1)), 0) << compared;
    ASSERT_EQ(std::memcmp(efr.st()->old_exc, amr.st()->old_exc, sizeof(amr.st()->old_exc)), 0)
        << compared;
    ASSERT_EQ(std::memcmp(efr.st()->past_lsf_q, amr.st()->past_lsf_q, 20), 0);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(efr.st()->past_qua_en[i], amr.st()->past_qua_en[i]) << compared << " " << i;
      ASSERT_EQ(efr.st()->past_qua_en_MR122[i], amr.st()->past_qua_en_MR122[i]) << compared;
    }
    const int g = efr.st()->past_gain_code;
    ASSERT_EQ(amr.st()->past_gain_code, g > 16383 ? 32767 : 2 * g) << compared;
    // The EFR code gain history holds the frame's four gains.
    const int last = (efr.st()->efrDtx.buf_p_rx + 27) % 28;
    ASSERT_EQ(efr.st()->efrDtx.gain_code_old_rx[last], g);
    ASSERT_EQ(efr.st()->efrDtx.gain_code_old_CN, g);
    ++compared;
  }
  EXPECT_EQ(compared, 200);
}

TEST(EfrSpeech, ConcealedPitchGainsHaveTheirTwoLowBitsCleared) {
  Block b;
  std::mt19937 rng(5);
  int concealed = 0;
  for (const std::vector<int16_t>& frame : Mr122Frames()) {
    const bool bad = rng() % 3 == 0;
    int16_t pcm[160];
    uint16_t flags = 0;
    ASSERT_EQ(b.Decode(frame.data(), bad ? kBad : 0, pcm, &flags), 160);
    EXPECT_EQ((flags & QZ_BRV_AMREFR_OUT_BAD) != 0, bad);
    if (!bad) continue;
    // The frame's four concealed gains are the newest of the five kept.
    for (int i = 1; i < 5; ++i) {
      ASSERT_EQ(b.st()->pbuf[i] & 3, 0);
      concealed += b.st()->pbuf[i] != 0;
    }
  }
  EXPECT_GT(concealed, 50);
}

// EFR output is the post-filtered synthesis doubled with saturation, with no output high-pass,
// and 13-bit; a byte copy of the state decodes the frame the same way step by step.
TEST(EfrSpeech, OutputDoubledAnd13Bit) {
  Block b;
  int saturated = 0;
  for (size_t f = 0; f < Mr122Frames().size(); ++f) {
    std::vector<int16_t> prm = Mr122Frames()[f];
    // Louder frames: the last LSF split raised, the code gains at their top.
    if (f % 10 == 9) {
      for (int s = 0; s < 4; ++s) prm[5 + 13 * s + 12] = 31;
    }
    Block copy(b);
    int16_t pcm[160], want[160], A_t[44];
    uint16_t flags = 0;
    ASSERT_EQ(b.Decode(prm.data(), 0, pcm, &flags), 160);
    EXPECT_EQ(flags, 7);
    ASSERT_GE(QZ_BRV_AMREFR_amr_decoder_eplc(copy.st(), 7, prm.data(), 0, 1, want, A_t, 4), 0);
    QZ_BRV_AMREFR_amr_Post_Filter(copy.st(), 7, want, A_t, 1);
    for (int i = 0; i < 160; ++i) {
      const int doubled = 2 * want[i];
      const int sat = doubled > 32767 ? 32767 : doubled < -32768 ? -32768 : doubled;
      saturated += sat != doubled;
      ASSERT_EQ(pcm[i], static_cast<int16_t>(sat & ~7)) << f << " " << i;
    }
  }
  EXPECT_GT(saturated, 0);
}

// An EFR frame whose synthesis saturates keeps that synthesis, as GSM 06.60 gives it: each
// subframe is the saturating synthesis filter of the frame's excitation, which stays in the
// history unscaled. The same parameters in an MR122 frame take the AMR rescue (the subframe
// redone on a quarter of the excitation).
TEST(EfrSpeech, SaturatedSynthesisIsKeptAsIs) {
  Block efr, amr(false);
  int16_t synth[160], A_t[44], s2[160], a2[44];
  for (size_t f = 0; f < 10; ++f) {
    std::vector<int16_t> p1 = Mr122Frames()[f], p2 = Mr122Frames()[f];
    ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(efr.st(), 7, p1.data(), 0, 1, synth, A_t, 4), 0);
    ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(amr.st(), 7, p2.data(), 0, 0, s2, a2, 4), 0);
  }
  // A loud frame: code gains at their top, pitch gains at most 0.5 (so that the synthesis
  // filters the excitation itself, not a sharpened one).
  std::vector<int16_t> prm = Mr122Frames()[10];
  for (int s = 0; s < 4; ++s) {
    prm[5 + 13 * s + 1] = std::min<int16_t>(prm[5 + 13 * s + 1], 3);
    prm[5 + 13 * s + 12] = 31;
  }
  Word16 mem[10];
  std::memcpy(mem, efr.st()->mem_syn, sizeof(mem));
  std::vector<int16_t> p1 = prm, p2 = prm;
  ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(efr.st(), 7, p1.data(), 0, 1, synth, A_t, 4), 0);
  ASSERT_EQ(QZ_BRV_AMREFR_amr_decoder_eplc(amr.st(), 7, p2.data(), 0, 0, s2, a2, 4), 0);
  EXPECT_TRUE(amr.st()->synthRescaled);
  EXPECT_FALSE(efr.st()->synthRescaled);
  const int16_t* exc = efr.st()->old_exc;  // the frame's excitation
  int overflowing = 0, clipped = 0;
  for (int k = 0; k < 4; ++k) {
    int16_t y[40];
    overflowing += QZ_BRV_AMREFR_amr_Syn_filt_ov(&A_t[11 * k], &exc[40 * k], y, mem);
    QZ_BRV_AMREFR_amr_Syn_filt(&A_t[11 * k], &exc[40 * k], y, mem);
    ASSERT_EQ(std::memcmp(y, &synth[40 * k], sizeof(y)), 0) << "subframe " << k;
    std::memcpy(mem, &y[30], sizeof(mem));
  }
  for (int16_t x : synth) clipped += x == 32767 || x == -32768;
  EXPECT_GT(overflowing, 0);
  EXPECT_GT(clipped, 0);
}

TEST(EfrSpeech, EfrCodeGainMemoryUpdate) {
  struct Case {
    const char* what;
    Word16 bfi, prev_bf, state, gain;
    Word16 wantGain, wantPrevGc;
  };
  // prev_gc starts at 100.
  const Case cases[] = {
      {"good after bad in state 4: limited", 0, 1, 4, 500, 100, 100},
      {"good after bad in state 4, below prev_gc", 0, 1, 4, 60, 60, 60},
      {"good after bad in another state", 0, 1, 3, 500, 500, 500},
      {"good after good", 0, 0, 4, 500, 500, 500},
      {"bad frame", 1, 1, 4, 500, 500, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b;
    b.st()->prev_gc = 100;
    Word16 g = c.gain;
    QZ_BRV_AMREFR_efr_ec_gain_code_update(b.st(), c.bfi, c.prev_bf, &g, c.state);
    EXPECT_EQ(g, c.wantGain);
    EXPECT_EQ(b.st()->prev_gc, c.wantPrevGc);
    EXPECT_EQ(b.st()->past_gain_code, c.wantGain);
    EXPECT_EQ(b.st()->gbuf[4], c.wantGain);
  }
}

// ---- Resets, homing, comfort noise -----------------------------------------------------------

TEST(EfrFrames, ResetsChooseTheReceiveDtx) {
  Block b(false);
  int16_t pcm[160];
  for (int f = 0; f < 5; ++f) b.Decode(Mr122Frames()[f].data(), 0, pcm, nullptr, false);
  b.Reset(true);
  const EfrDtxDecState& e = b.st()->efrDtx;
  EXPECT_EQ(e.rxdtx_ctrl, amrnb::RX_SP_FLAG);
  EXPECT_EQ(e.rx_dtx_state, 23);
  EXPECT_EQ(e.L_pn_seed_rx, 0x70816958);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(std::memcmp(&e.lsf_old_rx[10 * i], QZ_BRV_AMREFR_amr_mean_lsf_5, 20), 0);
  }
  EXPECT_EQ(b.st()->efrFrameEnergy, -32768);
  // A reset for AMR puts the AMR receive DTX back (its seed lies in the same place).
  b.Reset(false);
  EXPECT_EQ(b.st()->dtx.L_pn_seed_rx, 0x70816958);
  EXPECT_EQ(b.st()->dtx.dtxGlobalState, amrnb::DTX);
}

bool IsEncoderHomingFrame(const int16_t* pcm) {
  return std::all_of(pcm, pcm + 160, [](int16_t x) { return x == 0x0008; });
}

// Right after a reset the EFR decoder homing frame gives the encoder homing frame and leaves
// the decoder homed; after speech it is decoded first, then resets the decoder.
TEST(EfrFrames, HomingFrameAfterResetAndAfterSpeech) {
  const int16_t* homing = QZ_BRV_AMREFR_ef_dhf_mask;
  Block b;
  int16_t pcm[160], want[160];
  uint16_t flags = 0;
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(b.Decode(homing, 0, pcm, &flags), 160);
    EXPECT_EQ(flags, QZ_BRV_AMREFR_OUT_HOMED | 7);
    EXPECT_TRUE(IsEncoderHomingFrame(pcm));
  }
  const auto& frames = Mr122Frames();
  for (int f = 0; f < 20; ++f) b.Decode(frames[f].data(), 0, pcm);
  Block copy(b);
  ASSERT_EQ(b.Decode(homing, 0, pcm, &flags), 160);
  EXPECT_EQ(flags, QZ_BRV_AMREFR_OUT_HOMED | 7);
  copy.Decode(homing, QZ_BRV_AMREFR_IN_NO_HOMING, want);
  EXPECT_EQ(std::memcmp(pcm, want, sizeof(pcm)), 0);
  EXPECT_FALSE(IsEncoderHomingFrame(pcm));
  Block fresh;
  for (int f = 20; f < 30; ++f) {
    uint16_t freshFlags = 0;
    b.Decode(frames[f].data(), 0, pcm, &flags);
    fresh.Decode(frames[f].data(), 0, want, &freshFlags);
    ASSERT_EQ(std::memcmp(pcm, want, sizeof(pcm)), 0) << f;
    ASSERT_EQ(flags, freshFlags);
  }
  // With the bad flag it is no homing frame.
  ASSERT_EQ(b.Decode(homing, kBad, pcm, &flags), 160);
  EXPECT_EQ(flags, QZ_BRV_AMREFR_OUT_BAD | 7);
}

// A homing frame with one bit off in any of its words: after speech (the whole frame tested)
// it is decoded and resets nothing; right after a reset only the first subframe's 18 words are
// tested, so only a difference there makes it speech.
TEST(EfrFrames, OneBitOffInAnyWordIsNoHomingFrame) {
  const auto& frames = Mr122Frames();
  for (int w = 0; w < 57; ++w) {
    SCOPED_TRACE(w);
    int16_t prm[57], pcm[160];
    std::memcpy(prm, QZ_BRV_AMREFR_ef_dhf_mask, sizeof(prm));
    prm[w] ^= 1;
    uint16_t flags = 0;
    Block speech;
    for (int f = 0; f < 3; ++f) speech.Decode(frames[f].data(), 0, pcm);
    speech.Decode(prm, 0, pcm, &flags);
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(speech.st()->reset_flag_old, 0);
    Block reset;
    reset.Decode(prm, 0, pcm, &flags);
    const bool inFirstSubframe = w < QZ_BRV_AMREFR_amr_prmnofsf[7];
    EXPECT_EQ(flags, inFirstSubframe ? 7 : QZ_BRV_AMREFR_OUT_HOMED | 7);
    EXPECT_EQ(IsEncoderHomingFrame(pcm), !inFirstSubframe);
  }
}

// ---- Comfort noise -------------------------------------------------------------------------------

// A SID frame as the far end's coder sends it: a speech frame's LSF indices, the SID code word
// and the gain index in every subframe.
std::vector<int16_t> SidFrame(const std::vector<int16_t>& speech, int16_t gainIndex) {
  std::vector<int16_t> prm = speech;
  std::memcpy(&prm[5], QZ_BRV_AMREFR_ef_SID_codeword, sizeof(QZ_BRV_AMREFR_ef_SID_codeword));
  for (int s = 0; s < 4; ++s) prm[5 + 13 * s + 12] = gainIndex;
  return prm;
}

// new·f + old·(1 - f), f = factor / 32768, rounded half up: what the Q15 form must give.
int Interpolated(int oldValue, int newValue, int factor) {
  const int64_t sum = int64_t{newValue} * factor + int64_t{oldValue} * (32768 - factor);
  return static_cast<int>(std::floor((sum + 16384) / 32768.0));
}

// Over a SID update and the frames with nothing sent after it, the LSFs and the code gain move
// from the old comfort-noise values to the new ones by the factor of the insertion state.
TEST(EfrComfortNoise, ParametersMoveByTheFactorOfTheInsertionState) {
  const std::vector<int> factor = EfrJson("comfort_noise_interpolation_factors");
  ASSERT_EQ(factor.size(), 24u);
  // The formula over the whole 16-bit range; a state from the AMR side of the shared memory
  // counts as 23.
  for (int state : {0, 11, 23}) {
    for (auto v : {std::pair<int, int>{-32768, 32767}, {32767, -32768}, {1384, 1384}}) {
      EXPECT_EQ(QZ_BRV_AMREFR_ef_interpolate_CN_param(v.first, v.second, state),
                Interpolated(v.first, v.second, factor[state]));
    }
  }
  EXPECT_EQ(QZ_BRV_AMREFR_ef_interpolate_CN_param(0, 1000, -1),
            QZ_BRV_AMREFR_ef_interpolate_CN_param(0, 1000, 23));

  Block b;
  const auto& frames = Mr122Frames();
  int16_t pcm[160];
  uint16_t flags = 0;
  for (int f = 0; f < 30; ++f) b.Decode(frames[f].data(), 0, pcm);
  const int16_t none[57] = {};
  b.Decode(SidFrame(frames[30], 16).data(), Sid(2), pcm);
  for (int f = 0; f < 3; ++f) b.Decode(none, kBad, pcm);
  const EfrDtxDecState& e = b.st()->efrDtx;
  const std::vector<int16_t> update = SidFrame(frames[60], 22);
  for (int state = 0; state < 24; ++state) {
    ASSERT_EQ(b.Decode(state == 0 ? update.data() : none, state == 0 ? Sid(2) : kBad, pcm, &flags),
              160);
    if (state != 0 && state != 11 && state != 23) continue;
    SCOPED_TRACE(state);
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(e.rx_dtx_state, state);
    EXPECT_NE(std::memcmp(e.lsf_old_CN, e.lsf_new_CN, sizeof(e.lsf_new_CN)), 0);
    EXPECT_NE(e.gain_code_old_CN, e.gain_code_new_CN);
    for (int j = 0; j < 10; ++j) {
      EXPECT_EQ(b.st()->past_lsf_q[j],
                Interpolated(e.lsf_old_CN[j], e.lsf_new_CN[j], factor[state]))
          << j;
    }
    // The gain of subframe 0 serves all four.
    const int gain = Interpolated(e.gain_code_old_CN, e.gain_code_new_CN, factor[state]);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(b.st()->gbuf[k], gain);
  }
}

double FrameDb(const int16_t* pcm) {
  double e = 0;
  for (int i = 0; i < 160; ++i) e += static_cast<double>(pcm[i]) * pcm[i];
  return 10 * std::log10(e / 160 + 1e-9);
}

// The comfort noise's level follows the SID gain: SIDs with the same LSFs and gain factors 6 dB
// apart give output 6 dB apart once the interpolation has reached the new SID; lost SIDs mute.
TEST(EfrComfortNoise, OutputLevelFollowsTheSidGain) {
  Block b;
  const auto& frames = Mr122Frames();
  int16_t pcm[160];
  const int16_t none[57] = {};
  for (int f = 0; f < 30; ++f) b.Decode(frames[f].data(), 0, pcm);
  // Mean level of n frames with nothing sent (after the given SID, if any).
  auto Level = [&](const std::vector<int16_t>* sid, int n) {
    if (sid != nullptr) {
      EXPECT_EQ(b.Decode(sid->data(), Sid(amrnb::EfrSidCode(sid->data())), pcm), 160);
    }
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(b.Decode(none, kBad, pcm), 160);
      sum += FrameDb(pcm);
    }
    return sum / n;
  };
  const std::vector<int16_t> low = SidFrame(frames[30], 16), high = SidFrame(frames[30], 22);
  const double a = Level(&low, 30);
  Level(&high, 23);
  const double c = Level(nullptr, 10);
  const double want = 20 * std::log10(static_cast<double>(QZ_BRV_AMREFR_amr_qua_gain_code[22 * 3]) /
                                      QZ_BRV_AMREFR_amr_qua_gain_code[16 * 3]);
  EXPECT_NEAR(c - a, want, 1.0) << a << " " << c;
  EXPECT_GT(a, 20.0);  // comfort noise, not silence
  // Two lost SIDs (a SID was due: time alignment) mute the noise by 30057/32768 per subframe.
  for (int k = 0; k < 2; ++k) b.Decode(none, kBad | kTaf, pcm);
  EXPECT_EQ(b.st()->efrDtx.rxdtx_ctrl & amrnb::RX_DTX_MUTING, amrnb::RX_DTX_MUTING);
  Level(nullptr, 10);
  EXPECT_LT(FrameDb(pcm), c - 25);
}

// A SID frame's memories: its LSFs become the new comfort-noise LSFs and the prediction memory
// is cleared; a SID update moves the new ones to the old; a lost SID takes the newest for both.
// Speech after the pause starts in the state the control word says.
TEST(EfrComfortNoise, SidFramesUpdateTheirMemories) {
  Block b(true, 5);
  int16_t pcm[160];
  uint16_t flags = 0;
  const auto& frames = Mr122Frames();
  for (int f = 0; f < 20; ++f) ASSERT_EQ(b.Decode(frames[f].data(), 0, pcm, &flags), 160);
  const EfrDtxDecState& e = b.st()->efrDtx;
  Word16 newCn[10];

  ASSERT_EQ(b.Decode(SidFrame(frames[20], 20).data(), Sid(2), pcm, &flags), 160);
  EXPECT_EQ(flags, 7);
  EXPECT_GT(FrameDb(pcm), 20.0);
  EXPECT_EQ(e.rxdtx_ctrl & amrnb::RX_FIRST_SID_UPDATE, amrnb::RX_FIRST_SID_UPDATE);
  for (int16_t r : b.st()->past_r_q) EXPECT_EQ(r, 0);
  EXPECT_NE(std::memcmp(e.lsf_new_CN, QZ_BRV_AMREFR_amr_mean_lsf_5, 20), 0);
  std::memcpy(newCn, e.lsf_new_CN, sizeof(newCn));
  EXPECT_EQ(b.st()->efrFrameEnergy, -32768);
  EXPECT_EQ(b.st()->plc.plcOn, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.st()->past_qua_en_MR122[i], -2381);

  EXPECT_EQ(b.Decode(frames[21].data(), kBad, pcm, &flags), 160);
  EXPECT_EQ(b.Decode(SidFrame(frames[22], 20).data(), Sid(2), pcm, &flags), 160);
  EXPECT_EQ(e.rxdtx_ctrl, amrnb::RX_CONT_SID_UPDATE);
  EXPECT_EQ(std::memcmp(e.lsf_old_CN, newCn, sizeof(newCn)), 0);
  EXPECT_EQ(b.Decode(frames[23].data(), kBad | kTaf, pcm, &flags), 160);
  EXPECT_EQ(std::memcmp(e.lsf_old_CN, e.lsf_new_CN, sizeof(newCn)), 0);
  EXPECT_EQ(std::memcmp(b.st()->past_lsf_q, e.lsf_new_CN, sizeof(newCn)), 0);
  EXPECT_EQ(e.gain_code_old_CN, e.gain_code_new_CN);

  ASSERT_EQ(b.Decode(frames[24].data(), 0, pcm, &flags), 160);
  EXPECT_EQ(flags, 7);
  EXPECT_EQ(b.st()->state, 5);
  EXPECT_EQ(e.rxdtx_ctrl, amrnb::RX_SP_FLAG | amrnb::RX_FIRST_SP_FLAG);
}

// Speech frames keep the LSF history as GSM 06.60 does: a bad speech frame enters the newest
// good comfort-noise LSFs in place of its concealed ones, and every speech frame, good or bad,
// leaves its LSFs as the old comfort-noise LSFs.
TEST(EfrComfortNoise, SpeechFramesKeepTheLsfHistoryAsGsm0660) {
  Block b;
  int16_t pcm[160];
  const auto& frames = Mr122Frames();
  for (int f = 0; f < 20; ++f) ASSERT_EQ(b.Decode(frames[f].data(), 0, pcm), 160);
  ASSERT_EQ(b.Decode(SidFrame(frames[20], 20).data(), Sid(2), pcm), 160);
  const EfrDtxDecState& e = b.st()->efrDtx;
  Word16 newCn[10];
  std::memcpy(newCn, e.lsf_new_CN, sizeof(newCn));

  ASSERT_EQ(b.Decode(frames[21].data(), 0, pcm), 160);
  EXPECT_EQ(std::memcmp(e.lsf_old_CN, b.st()->past_lsf_q, sizeof(newCn)), 0);
  Word16 newest[10];
  std::memcpy(newest, e.lsf_old_rx, sizeof(newest));

  ASSERT_EQ(b.Decode(frames[22].data(), kBad, pcm), 160);
  EXPECT_EQ(e.rxdtx_ctrl & amrnb::RX_SP_FLAG, amrnb::RX_SP_FLAG);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(e.lsf_old_rx[i], (newCn[i] >> 1) * 2) << i;  // the mean of two halves
    EXPECT_EQ(e.lsf_old_rx[10 + i], newest[i]) << i;
  }
  EXPECT_NE(std::memcmp(b.st()->past_lsf_q, newCn, sizeof(newCn)), 0);
  EXPECT_EQ(std::memcmp(e.lsf_old_CN, b.st()->past_lsf_q, sizeof(newCn)), 0);
}

// ---- Own concealment -------------------------------------------------------------------------

TEST(EfrFrames, OwnConcealmentSwitchFollowsTheFrameEnergy) {
  Block b(true, 5);
  int16_t pcm[160];
  uint16_t flags = 0;
  const auto& frames = Mr122Frames();
  for (int f = 0; f < 60; ++f) ASSERT_EQ(b.Decode(frames[f].data(), 0, pcm, &flags), 160);
  // Every speech frame stores its log energy.
  EXPECT_NE(b.st()->efrFrameEnergy, -32768);
  EXPECT_NE(b.st()->efrFrameEnergy, 0);
  // A burst: under the own concealment each bad frame counts on in its state.
  const int16_t before = b.st()->plc.plcOn;
  for (int k = 0; k < 8; ++k) {
    ASSERT_EQ(b.Decode(frames[60 + k].data(), kBad, pcm, &flags), 160);
    EXPECT_EQ(flags, QZ_BRV_AMREFR_OUT_BAD | 7);
    if (before == 1) {
      EXPECT_EQ(b.st()->plc.lostCount, k + 1);
    }
  }
  // A frame far quieter than the one before turns the own concealment off.
  Block q(true, 5);
  for (int f = 0; f < 60; ++f) q.Decode(frames[f].data(), 0, pcm, &flags);
  q.st()->efrFrameEnergy = 32767;
  q.Decode(frames[60].data(), 0, pcm, &flags);
  EXPECT_EQ(q.st()->plc.plcOn, 0);
}

// The AMR and EFR receive DTX share one memory and the EFR flag may change from frame to frame
// without a reset: frames of both kinds, good, bad, SID and lost, decode without leaving their
// arrays (checked by the sanitizers) and stay 13-bit.
TEST(EfrFrames, SwitchingBetweenAmrAndEfrWithoutReset) {
  std::mt19937 rng(11);
  for (uint8_t plcMode : {4, 5, 6}) {
    Block b(false, plcMode);
    for (int f = 0; f < 400; ++f) {
      std::vector<int16_t> prm = Mr122Frames()[f % Mr122Frames().size()];
      if (rng() % 4 == 0) {
        for (int16_t& p : prm) p = static_cast<int16_t>(rng());
      }
      const bool efr = rng() % 2 == 0;
      uint16_t flags = efr ? static_cast<uint16_t>((rng() % 16) << 4 | (rng() % 2) << 8)
                           : static_cast<uint16_t>((rng() % 8) << 4);
      int16_t pcm[160];
      const int32_t n = b.Decode(prm.data(), flags, pcm, nullptr, efr);
      ASSERT_EQ(n, 160);
      for (int16_t s : pcm) ASSERT_EQ(s & 7, 0);
      // An EFR speech frame has used the gain history index: it is back inside its ring.
      const EfrDtxDecState& e = b.st()->efrDtx;
      if (efr && n == 160) {
        ASSERT_GE(e.buf_p_rx, 0);
        ASSERT_LT(e.buf_p_rx, 28);
      }
    }
  }
}

}  // namespace
