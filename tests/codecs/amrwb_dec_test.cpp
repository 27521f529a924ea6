// The wideband decoder's frame logic: the homing tables against opencore-amrwb's and
// vo-amrwbenc's, homing sequences against opencore's decoder, the frame cases the oracle
// cannot express, and the entry's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "amrwb_dec_oracle.h"
#include "amrwb_dsp.h"
#include "amrwb_tables.h"
#include "corpus.h"

// opencore-amrwb's decoder homing frames: the serial bits of each mode in 15-bit words, the
// last word left-aligned, the high-band gain bits of 23.85 kbit/s cleared.
extern "C" {
extern const int16_t dfh_M7k[], dfh_M9k[], dfh_M12k[], dfh_M14k[], dfh_M16k[], dfh_M18k[],
    dfh_M20k[], dfh_M23k[], dfh_M24k[];
}

namespace codec_test {
namespace {

std::vector<int> SerialBits(const int16_t* prms, int mode) {
  std::vector<int> bits;
  const int16_t* w = QZ_BRV_ARM_AMRWB_pNumberBitsTbl[mode];
  for (int i = 0; i < QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode]; ++i) {
    for (int b = w[i] - 1; b >= 0; --b) bits.push_back((prms[i] >> b) & 1);
  }
  return bits;
}

std::vector<int16_t> Params(const std::vector<uint8_t>& bytes, int mode) {
  std::vector<int16_t> p(QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode]);
  const uint8_t* c = bytes.data();
  int16_t off = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = static_cast<int16_t>(
        QZ_BRV_ARM_AMRWB_amrExtractBits(&c, &off, QZ_BRV_ARM_AMRWB_pNumberBitsTbl[mode][i]));
  }
  return p;
}

// The first `frames` frames of the corpus's speech at -26 dBov.
Pcm SpeechFrames(int frames) {
  Pcm pcm;
  for (const CorpusPiece& p : Corpus(16000)) {
    if (p.name == "speech -26 dBov") pcm = p.pcm;
  }
  pcm.resize(320 * static_cast<size_t>(frames));
  return pcm;
}

TEST(AmrwbDecHoming, TablesEqualOpencoresWords) {
  const int16_t* theirs[9] = {dfh_M7k,  dfh_M9k,  dfh_M12k, dfh_M14k, dfh_M16k,
                              dfh_M18k, dfh_M20k, dfh_M23k, dfh_M24k};
  for (int mode = 0; mode <= 8; ++mode) {
    std::vector<int16_t> row(QZ_BRV_AMRWB_Dhf[mode],
                             QZ_BRV_AMRWB_Dhf[mode] + QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode]);
    if (mode == 8) {
      for (int i : {19, 31, 43, 55}) row[i] = 0;
    }
    const std::vector<int> bits = SerialBits(row.data(), mode);
    for (size_t w = 0; w * 15 < bits.size(); ++w) {
      int v = 0;
      for (size_t b = w * 15; b < w * 15 + 15; ++b) v = (v << 1) | (b < bits.size() ? bits[b] : 0);
      EXPECT_EQ(static_cast<int16_t>(v), theirs[mode][w]) << "mode " << mode << " word " << w;
    }
  }
  EXPECT_EQ(QZ_BRV_AMRWB_Dhf[9], QZ_BRV_AMRWB_Dhf[8]);
  for (int mode = 0; mode <= 8; ++mode) {
    EXPECT_EQ(QZ_BRV_AMRWB_prmno[mode], QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode]);
  }
}

TEST(AmrwbDecHoming, VoEncodersHomingParametersFromReset) {
  const Pcm homing(320, 0x0008);
  for (int mode = 0; mode <= 8; ++mode) {
    const auto s = WbEncode(
        homing, [mode](size_t) { return mode; }, false);
    const std::vector<int16_t> p = Params(WbToCodec(s[0]).bytes, mode);
    for (size_t i = 0; i < p.size(); ++i) {
      if (mode == 8 && (i == 19 || i == 31 || i == 43 || i == 55)) continue;  // high-band gains
      EXPECT_EQ(p[i], QZ_BRV_AMRWB_Dhf[mode][i]) << "mode " << mode << " parameter " << i;
    }
  }
}

TEST(AmrwbDecHoming, HomedAndUnhomedSequencesEqualTheOracle) {
  const Pcm pcm = SpeechFrames(40);
  for (int mode = 0; mode <= 8; ++mode) {
    const auto speech = WbEncode(
        pcm, [mode](size_t) { return mode; }, false);
    const Storage home = WbEncode(
        Pcm(320, 0x0008), [mode](size_t) { return mode; }, false)[0];
    // Homed: two homing frames first; unhomed: one after speech, then another; a homing frame
    // that differs only in its high-band gains; a lost frame ends the homed state.
    std::vector<Storage> st = {home, home};
    st.insert(st.end(), speech.begin(), speech.begin() + 10);
    st.push_back(home);
    st.push_back(home);
    st.insert(st.end(), speech.begin() + 10, speech.begin() + 20);
    st.push_back(home);
    st.push_back(WbEmpty(kWbLost));
    st.push_back(home);
    st.insert(st.end(), speech.begin() + 20, speech.end());
    const std::vector<bool> eq = WbCompare(st);
    // The lost frame (25) and the one after it part from opencore's in their low bits (see the
    // loss tests); every other frame is equal.
    for (size_t f = 0; f < eq.size(); ++f) {
      if (f != 25 && f != 26) {
        EXPECT_TRUE(eq[f]) << "mode " << mode << " frame " << f;
      }
    }
    WbDecoder ours;
    int16_t out[320];
    ours.Decode(WbToCodec(st[0]), out);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(ours.result(), QZ_BRV_AMRWB_RES_HOMED | mode);
  }
}

TEST(AmrwbDecHoming, HighBandGainsTakeNoPartAndPartialMatchesDoNot) {
  std::vector<int16_t> row(QZ_BRV_AMRWB_Dhf[8], QZ_BRV_AMRWB_Dhf[8] + 56);
  for (int i : {19, 31, 43, 55}) row[i] = 9;
  std::vector<uint8_t> bytes(60);
  QZ_BRV_ARM_AMRWB_amrPackBits(row.data(), bytes.data(), 8);
  WbFrame f{0, 23850, bytes};
  WbDecoder d;
  int16_t out[320];
  d.Decode(f, out);
  EXPECT_EQ(out[100], 8);                       // homed: the first-subframe test matches
  row[50] = static_cast<int16_t>(row[50] ^ 1);  // the last range differs
  QZ_BRV_ARM_AMRWB_amrPackBits(row.data(), bytes.data(), 8);
  d.Decode(WbFrame{0, 23850, bytes}, out);  // still homed by the first subframe
  EXPECT_EQ(d.state().reset_flag_old, 1);
  WbDecoder u;  // not homed: the whole frame counts
  u.Decode(WbFrame{3, 0, {}}, out);
  u.Decode(WbFrame{0, 23850, bytes}, out);
  EXPECT_EQ(u.state().reset_flag_old, 0);
  EXPECT_EQ(QZ_BRV_AMRWB_dhf_test(row.data(), row.data() + 1, 0), 1);
}

// A decoder after a few frames of speech of one mode.
WbDecoder Warm(int mode, int frames, std::vector<Storage>* stream) {
  const Pcm pcm = SpeechFrames(60);
  *stream = WbEncode(
      pcm, [mode](size_t) { return mode; }, false);
  WbDecoder d;
  int16_t out[320];
  for (int f = 0; f < frames; ++f) d.Decode(WbToCodec((*stream)[f]), out);
  return d;
}

TEST(AmrwbDecFrames, CasesTheOracleCannotExpress) {
  std::vector<Storage> s;
  int16_t out[320];
  {  // No data in the speech state: concealed speech, 0x5000 plus the mode.
    WbDecoder d = Warm(4, 30, &s);
    d.Decode(WbFrame{3, 0, {}}, out);
    EXPECT_EQ(d.result(), 0x5000 | 4);
    EXPECT_EQ(d.state().dtx_decSt.dtxGlobalState, 0);
  }
  {  // Bad frames: state_bfh climbs to 6, each good frame halves it.
    WbDecoder d = Warm(2, 30, &s);
    for (int i = 0; i < 8; ++i) d.Decode(WbFrame{6, 12650, WbToCodec(s[30 + i]).bytes}, out);
    EXPECT_EQ(d.state().state_bfh, 6);
    EXPECT_EQ(d.result(), 0x4000 | 2);
    d.Decode(WbToCodec(s[40]), out);
    EXPECT_EQ(d.state().state_bfh, 3);
    d.Decode(WbFrame{4, 12650, WbToCodec(s[41]).bytes}, out);  // degraded
    EXPECT_EQ(d.result(), 0x4000 | 2);
    EXPECT_EQ(d.state().state_bfh, 4);
  }
  {  // First speech frame after comfort noise, and after muted comfort noise.
    for (int muted : {0, 1}) {
      WbDecoder d = Warm(2, 30, &s);
      std::vector<uint8_t> sid(5, 0x55);
      d.Decode(WbFrame{2, 12650, sid}, out);  // SID update
      EXPECT_EQ(d.result(), 0x2000 | 2);
      for (int i = 0; i < (muted != 0 ? 60 : 3); ++i) d.Decode(WbFrame{3, 0, {}}, out);
      EXPECT_EQ(d.state().dtx_decSt.dtxGlobalState, muted != 0 ? 2 : 1);
      EXPECT_EQ(d.state().first_frame, 1);  // the partial reset
      d.Decode(WbToCodec(s[40]), out);
      EXPECT_EQ(d.result(), 2);
      EXPECT_EQ(d.state().prev_bfi, 0);
      EXPECT_EQ(d.state().state_bfh, 5);  // set after comfort noise, muted or not
    }
  }
  {  // A SID bad frame right after speech is comfort noise; a SID never homes.
    WbDecoder d = Warm(8, 10, &s);
    d.Decode(WbFrame{7, 23850, std::vector<uint8_t>(5)}, out);
    EXPECT_EQ(d.result(), 0x2000 | 8);
  }
}

TEST(AmrwbDecFrames, PitchLagAndLtpFlag) {
  // Absolute lag indices near the top give T0_min 216 for the next relative subframe; the
  // LTP flag is read in modes 2..8 only.
  int16_t prms[56] = {};
  std::vector<uint8_t> bytes(60);
  for (int mode : {1, 2, 8}) {
    std::memcpy(prms, QZ_BRV_AMRWB_Dhf[mode],
                sizeof(int16_t) * QZ_BRV_ARM_AMRWB_NumberPrmsTbl[mode]);
    prms[0] = 1;
    prms[8] = static_cast<int16_t>(mode == 1 ? 255 : 511);  // lag 231
    QZ_BRV_ARM_AMRWB_amrPackBits(prms, bytes.data(), static_cast<int16_t>(mode));
    WbDecoder d;
    int16_t out[320];
    d.state().reset_flag_old = 0;
    d.Decode(WbFrame{0, QZ_BRV_ARM_AMRWB_BitRateTbl[mode], bytes}, out);
    // The relative subframe after it lies in 216..231.
    EXPECT_GE(d.state().lag_hist[2], 216) << mode;
    EXPECT_LE(d.state().lag_hist[2], 231) << mode;
  }
}

TEST(AmrwbDecEntry, ChecksAndLengthRule) {
  WbDecoder d;
  int16_t out[320];
  EXPECT_EQ(d.Decode(WbFrame{8, 6600, {}}, out), -1);
  EXPECT_EQ(d.Decode(WbFrame{-1, 6600, {}}, out), -1);
  EXPECT_EQ(d.Decode(WbFrame{0, 6601, std::vector<uint8_t>(17)}, out), -1);
  EXPECT_EQ(d.Decode(WbFrame{3, 6601, {}}, out), 0);  // no data takes any rate
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_decoder_main(nullptr, nullptr, nullptr), -1);
  QZ_BRV_AMRWB_Handle h{};
  QZ_BRV_AMRWB_DecInput in{};
  int16_t* o = out;
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_decoder_main(&h, &in, &o), -1);  // no state
  // Short frames are not read: a speech frame one byte short is lost, a short SID bad. ASan
  // sees any read past the buffer.
  for (int c : {0, 4, 6}) {
    WbDecoder e;
    e.Decode(WbFrame{c, 23850, std::vector<uint8_t>(59, 0xff)}, out);
    EXPECT_EQ(e.result(), 0x4000 | 0) << c;  // lost, rendered in the previous mode (0)
  }
  for (int c : {1, 2, 7}) {
    WbDecoder e;
    e.Decode(WbFrame{c, 6600, std::vector<uint8_t>(4, 0xff)}, out);
    EXPECT_EQ(e.result(), 0x2000) << c;
  }
  // A lost frame never reads its bytes.
  QZ_BRV_AMRWB_DecState st{};
  QZ_BRV_AMRWB_decode_init(&st);
  h.state = &st;
  in.frameType = 5;
  in.bitRate = 6600;
  in.payload = reinterpret_cast<const uint8_t*>(16);  // not a readable address
  EXPECT_EQ(QZ_BRV_ARM_AMRWB_decoder_main(&h, &in, &o), 0);
  for (int16_t v : out) EXPECT_EQ(v & 3, 0);
}

}  // namespace
}  // namespace codec_test
