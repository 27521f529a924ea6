// The narrowband decoder's interface and frame handling: control checks and reads, apply's
// frame-type and mode mapping, the stream format, two memory blocks, the state block as a
// complete byte copy, decoder homing, the bad-frame kinds that opencore cannot express, and
// the module routines whose edge cases the oracle streams do not reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "amrnb_dec.h"
#include "amrnb_dec_harness.h"
#include "amrnb_oracle.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

using amrnb_test::ApiDecoder;
using codec_test::Frame;
using codec_test::Pcm;

const Pcm& Speech() {
  static const Pcm pcm = [] {
    const Pcm all = codec_test::CorpusSignal(8000);
    return Pcm(all.begin(), all.begin() + 160 * 150);
  }();
  return pcm;
}

const std::vector<Frame>& Stream(int mode) {
  static std::vector<Frame> streams[8];
  if (streams[mode].empty()) streams[mode] = codec_test::OpencoreAmrnbEncode(Speech(), mode, false);
  return streams[mode];
}

std::vector<int16_t> Decode(ApiDecoder& dec, const QZ_BRV_AMRDEC_InArgs& in) {
  std::vector<int16_t> pcm(160);
  EXPECT_EQ(dec.Apply(in, pcm.data()), 0);
  return pcm;
}

TEST(AmrnbDecApi, ControlChecksInOrderAndLeavesTheInstanceOnFailure) {
  struct Case {
    const char* what;
    void (*change)(QZ_BRV_AMRDEC_Params&);
    int32_t want;
  };
  const Case cases[] = {
      {"defaults", [](QZ_BRV_AMRDEC_Params&) {}, 0},
      {"homing 2", [](QZ_BRV_AMRDEC_Params& p) { p.homing = 2; }, QZ_BRV_AMR_ERR_HOMING},
      {"homing before stream format",
       [](QZ_BRV_AMRDEC_Params& p) {
         p.homing = 2;
         p.streamFormat = 0;
       },
       QZ_BRV_AMR_ERR_HOMING},
      {"stream format 0", [](QZ_BRV_AMRDEC_Params& p) { p.streamFormat = 0; },
       QZ_BRV_AMR_ERR_STREAM_FMT},
      {"stream format 4", [](QZ_BRV_AMRDEC_Params& p) { p.streamFormat = 4; },
       QZ_BRV_AMR_ERR_STREAM_FMT},
      {"stream format before plc mode",
       [](QZ_BRV_AMRDEC_Params& p) {
         p.streamFormat = 9;
         p.plcMode = 0;
       },
       QZ_BRV_AMR_ERR_STREAM_FMT},
      {"plc mode 3", [](QZ_BRV_AMRDEC_Params& p) { p.plcMode = 3; }, QZ_BRV_AMR_ERR_PLC_MODE},
      {"plc mode 7", [](QZ_BRV_AMRDEC_Params& p) { p.plcMode = 7; }, QZ_BRV_AMR_ERR_PLC_MODE},
      {"plc mode before payload",
       [](QZ_BRV_AMRDEC_Params& p) {
         p.plcMode = 7;
         p.payloadFormat = 3;
       },
       QZ_BRV_AMR_ERR_PLC_MODE},
      {"payload format 3", [](QZ_BRV_AMRDEC_Params& p) { p.payloadFormat = 3; },
       QZ_BRV_AMR_ERR_PAYLOAD_FMT},
      {"plc mode 6, stream format 3, payload 0",
       [](QZ_BRV_AMRDEC_Params& p) {
         p.plcMode = 6;
         p.streamFormat = 3;
         p.payloadFormat = 0;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiDecoder dec;
    std::vector<uint8_t> before(static_cast<uint8_t*>(dec.state()),
                                static_cast<uint8_t*>(dec.state()) + QZ_BRV_AMRDEC_STATE_SIZE);
    QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    c.change(p);
    EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_INIT, &p), c.want);
    if (c.want != 0) {
      EXPECT_EQ(0, std::memcmp(before.data(), dec.state(), before.size()));
    } else {
      QZ_BRV_AMRDEC_Params got;
      ASSERT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_GET, &got), 0);
      EXPECT_EQ(got.plcMode, p.plcMode);
      EXPECT_EQ(got.streamFormat, p.streamFormat);
      EXPECT_EQ(got.payloadFormat, p.payloadFormat);
    }
  }
}

TEST(AmrnbDecApi, ReadSetAndLifecycle) {
  ApiDecoder dec;
  EXPECT_EQ(dec.handle().stateSize, QZ_BRV_AMRDEC_STATE_SIZE);
  EXPECT_EQ(dec.handle().fxns, &QZ_BRV_AMREFR_AMRDEC_IF);
  EXPECT_EQ(dec.handle().workMem, dec.handle().persistMem);

  // Read: every reserved byte 0xFF, the fields from the state.
  QZ_BRV_AMRDEC_Params got;
  std::memset(&got, 0, sizeof(got));
  ASSERT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_GET, &got), 0);
  EXPECT_EQ(got.homing, 1);
  EXPECT_EQ(got.plcMode, 4);
  EXPECT_EQ(got.streamFormat, 1);
  EXPECT_EQ(got.payloadFormat, 1);
  EXPECT_EQ(got.bitRate, 4750);
  for (uint8_t b : got.reserved0) EXPECT_EQ(b, 0xFF);
  for (uint8_t b : got.reserved1) EXPECT_EQ(b, 0xFF);
  for (uint8_t b : got.reserved2) EXPECT_EQ(b, 0xFF);

  // Set changes nothing and succeeds whatever the record says (the plug-in relies on it).
  std::vector<uint8_t> before(static_cast<uint8_t*>(dec.state()),
                              static_cast<uint8_t*>(dec.state()) + QZ_BRV_AMRDEC_STATE_SIZE);
  QZ_BRV_AMRDEC_Params junk;
  std::memset(&junk, 0xEE, sizeof(junk));
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_SET, &junk), 0);
  EXPECT_EQ(0, std::memcmp(before.data(), dec.state(), before.size()));
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), 3, &junk), QZ_BRV_ALG_ERR_BAD_CMD);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_GET, nullptr),
            QZ_BRV_ALG_ERR_NULL_PARAMS);

  // Apply before initialisation, control after delete.
  alignas(8) static uint8_t block[QZ_BRV_AMRDEC_STATE_SIZE];
  void* mem[2] = {block, nullptr};
  QZ_BRV_ALG_Handle h{};
  ASSERT_EQ(QZ_BRV_AMREFR_AMRDEC_create(mem, &h), 0);
  QZ_BRV_AMRDEC_InArgs in{};
  int16_t pcm[160];
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_apply(&h, &in, pcm, nullptr), QZ_BRV_ALG_ERR_NOT_INITED);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_delete(&h), 0);
  EXPECT_EQ(h.algState, QZ_BRV_ALG_STATE_DELETED);
  EXPECT_EQ(h.persistMem, nullptr);
  QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&h, QZ_BRV_AMR_CMD_INIT, &p), QZ_BRV_ALG_ERR_NOT_CREATED);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_create(mem, nullptr), QZ_BRV_ALG_ERR_NULL_HANDLE);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_delete(nullptr), QZ_BRV_ALG_ERR_NULL_HANDLE);
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_getVersion(nullptr), QZ_BRV_ALG_ERR_NULL_HANDLE);
  QZ_BRV_AMREFR_Version v;
  EXPECT_EQ(QZ_BRV_AMREFR_AMRDEC_getVersion(&v), 0);
  EXPECT_STREQ(v.version, "2.5.6");
  EXPECT_EQ(QZ_BRV_AMRDEC_TI_IALG.control, QZ_BRV_AMREFR_AMRDEC_IF.control);
}

// Frame type and mode of the input record: a mode above 7 or TX type 3 is a no-data frame of
// the previous mode; an unknown TX type is a bad frame (speech bad, or SID bad in comfort
// noise); the bit rate follows the decoded mode.
TEST(AmrnbDecApi, FrameTypeAndModeMapping) {
  const std::vector<Frame>& frames = Stream(5);
  struct Case {
    const char* what;
    uint8_t frameType, mode;
    uint8_t sameAsType, sameAsMode;  // the record that must decode identically
  };
  const Case cases[] = {
      {"speech with mode 9", 0, 9, 3, 0xFF},  {"no data with mode 0xFF", 3, 0xFF, 3, 5},
      {"no data with a mode", 3, 2, 3, 0xFF}, {"unknown type 9", 9, 5, 5, 5},
      {"unknown type 200", 200, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiDecoder a, b;
    for (size_t f = 0; f < 20; ++f) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
      ASSERT_EQ(Decode(a, in), Decode(b, in));
    }
    QZ_BRV_AMRDEC_InArgs x = amrnb_test::InArgsOf(frames[20], false), y = x;
    x.frameType = c.frameType;
    x.mode = c.mode;
    y.frameType = c.sameAsType;
    y.mode = c.sameAsMode;
    EXPECT_EQ(Decode(a, x), Decode(b, y));
    for (size_t f = 21; f < 25; ++f) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
      EXPECT_EQ(Decode(a, in), Decode(b, in));
    }
    QZ_BRV_AMRDEC_Params got;
    ASSERT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&a.handle(), QZ_BRV_AMR_CMD_GET, &got), 0);
    EXPECT_EQ(got.bitRate, 7950);
  }
  // The bit rate of every mode.
  const int32_t rates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
  for (int mode = 0; mode < 8; ++mode) {
    ApiDecoder dec;
    Decode(dec, amrnb_test::InArgsOf(Stream(mode)[0], false));
    QZ_BRV_AMRDEC_Params got;
    ASSERT_EQ(QZ_BRV_AMREFR_AMRDEC_control(&dec.handle(), QZ_BRV_AMR_CMD_GET, &got), 0);
    EXPECT_EQ(got.bitRate, rates[mode]) << mode;
  }
}

// An unknown frame type during comfort noise is a bad SID frame, not speech.
TEST(AmrnbDecApi, UnknownFrameTypeInComfortNoiseIsSidBad) {
  const Pcm noise = codec_test::AtLevel(codec_test::Noise(5, 1, 160 * 200), -45);
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(noise, 7, true);
  ApiDecoder a, b;
  size_t f = 0;
  for (; f < frames.size(); ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
    ASSERT_EQ(Decode(a, in), Decode(b, in));
    if (f > 10 && codec_test::StorageFrameType(frames[f]) >= 8) break;
  }
  ASSERT_LT(f, frames.size());
  QZ_BRV_AMRDEC_InArgs x{}, y{};
  x.frameType = 12;
  x.mode = 7;
  y.frameType = 6;  // SID bad
  y.mode = 7;
  EXPECT_EQ(Decode(a, x), Decode(b, y));
}

TEST(AmrnbDecApi, StreamFormats2And3DecodeEveryFrameAsGoodMR475) {
  const std::vector<Frame>& frames = Stream(0);
  for (uint8_t format : {2, 3}) {
    QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    p.streamFormat = format;
    ApiDecoder raw(p), plain;
    for (size_t f = 0; f < 30; ++f) {
      QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
      QZ_BRV_AMRDEC_InArgs odd = in;
      odd.frameType = static_cast<uint8_t>(f % 8);  // whatever the record says
      odd.mode = static_cast<uint8_t>(f % 12);
      ASSERT_EQ(Decode(raw, odd), Decode(plain, in)) << f;
    }
  }
}

// Two blocks: the frame runs on the working block and goes back to the persistent one; the
// samples equal those of a single block, and the persistent block is that block's state.
TEST(AmrnbDecApi, TwoMemoryBlocksDecodeAsOne) {
  const std::vector<Frame>& frames = Stream(7);
  ApiDecoder one, two(QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS, true);
  ASSERT_NE(two.handle().workMem, two.handle().persistMem);
  for (size_t f = 0; f < frames.size(); ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], f % 9 == 4);
    ASSERT_EQ(Decode(one, in), Decode(two, in)) << f;
  }
  EXPECT_EQ(0, std::memcmp(one.state(), two.handle().persistMem, QZ_BRV_AMRDEC_STATE_SIZE));
}

// The state block is the whole instance: a copy taken mid-stream continues identically.
TEST(AmrnbDecApi, StateBlockIsACompleteCopy) {
  const std::vector<Frame>& frames = Stream(4);
  ApiDecoder a;
  for (size_t f = 0; f < 60; ++f) Decode(a, amrnb_test::InArgsOf(frames[f], f % 7 == 3));
  ApiDecoder b;
  std::memcpy(b.state(), a.state(), QZ_BRV_AMRDEC_STATE_SIZE);
  for (size_t f = 60; f < frames.size(); ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], f % 7 == 3);
    ASSERT_EQ(Decode(a, in), Decode(b, in)) << f;
  }
}

// ---- Homing ----------------------------------------------------------------------------------

QZ_BRV_AMRDEC_InArgs HomingRecord(int mode) {
  QZ_BRV_AMRDEC_InArgs in{};
  in.mode = static_cast<uint8_t>(mode);
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(QZ_BRV_AMREFR_amr_dhf[mode], in.bits, mode);
  return in;
}

uint16_t DecodeFrame(void* state, const int16_t* prm, int mode, int16_t* pcm, uint16_t extra = 0) {
  QZ_BRV_AMREFR_FrameIO io{};
  io.state = state;
  io.input = const_cast<int16_t*>(prm);
  io.output = pcm;
  io.flagsIn = static_cast<uint16_t>(mode | extra);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), 160);
  return io.flagsOut;
}

// opencore's encoder turns the encoder homing frame into each mode's decoder homing frame.
TEST(AmrnbDecHoming, OpencoreEncodesTheHomingFrames) {
  const Pcm homing(160, 0x0008);
  for (int mode = 0; mode < 8; ++mode) {
    const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(homing, mode, false);
    ASSERT_EQ(frames.size(), 1u);
    const Frame if1 = codec_test::StorageToIf1(frames[0]);
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    int32_t rx = 0;
    ASSERT_EQ(QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, 0, 0, 0x1FF), mode);
    for (int i = 0; i < QZ_BRV_AMREFR_amr_prmno[mode]; ++i) {
      EXPECT_EQ(prm[i], QZ_BRV_AMREFR_amr_dhf[mode][i]) << mode << " word " << i;
    }
  }
}

TEST(AmrnbDecHoming, AfterResetAndAfterSpeech) {
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    ApiDecoder dec;
    int16_t pcm[160];
    // Right after a reset: the encoder homing frame comes out, the decoder stays homed.
    for (int k = 0; k < 2; ++k) {
      const uint16_t flags = DecodeFrame(dec.state(), QZ_BRV_AMREFR_amr_dhf[mode], mode, pcm);
      EXPECT_EQ(flags, QZ_BRV_AMREFR_OUT_HOMED | mode);
      for (int16_t s : pcm) ASSERT_EQ(s, 0x0008);
    }
    // After speech: decoded as the oracle decodes it, then reset.
    const std::vector<Frame>& frames = Stream(mode);
    std::vector<Frame> stream(frames.begin(), frames.begin() + 40);
    for (size_t f = 0; f < 40; ++f) Decode(dec, amrnb_test::InArgsOf(frames[f], false));
    std::vector<int16_t> homed = Decode(dec, HomingRecord(mode));
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    std::memcpy(prm, QZ_BRV_AMREFR_amr_dhf[mode], QZ_BRV_AMREFR_amr_prmno[mode] * 2);
    uint8_t if1[QZ_BRV_AMR_IF1_MAX];
    const int n = QZ_BRV_AMREFR_amr_prm2if1(mode, prm, if1, 0, mode);
    stream.push_back(codec_test::If1ToStorage(Frame(if1, if1 + n)));
    const Pcm want = codec_test::OpencoreAmrnbDecode(stream);
    EXPECT_TRUE(std::equal(homed.begin(), homed.end(), want.end() - 160));
    // The decoder is now as from reset: the next frames decode as a fresh decoder does.
    ApiDecoder fresh;
    for (size_t f = 41; f < 50; ++f) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
      ASSERT_EQ(Decode(dec, in), Decode(fresh, in)) << f;
    }
  }
}

TEST(AmrnbDecHoming, ResultFlagsAndTheNoHomingFlag) {
  ApiDecoder dec;
  int16_t pcm[160];
  const std::vector<Frame>& frames = Stream(7);
  amrnb_test::ApiDecoder ref;
  for (size_t f = 0; f < 10; ++f) Decode(dec, amrnb_test::InArgsOf(frames[f], false));
  // With the no-homing flag a homing frame is decoded and nothing is reset.
  const uint16_t flags =
      DecodeFrame(dec.state(), QZ_BRV_AMREFR_amr_dhf[7], 7, pcm, QZ_BRV_AMREFR_IN_NO_HOMING);
  EXPECT_EQ(flags, 7);
  // A homing frame announced only in the first subframe is decoded normally after speech.
  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  std::memcpy(prm, QZ_BRV_AMREFR_amr_dhf[7], sizeof(prm));
  prm[56] ^= 1;
  EXPECT_EQ(DecodeFrame(dec.state(), prm, 7, pcm), 7);
  // Bypass and reset calls.
  QZ_BRV_AMREFR_FrameIO io{};
  io.state = dec.state();
  io.input = prm;
  io.output = pcm;
  io.flagsIn = QZ_BRV_AMREFR_IN_BYPASS;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), 0);
  EXPECT_EQ(io.flagsOut, 0);
  io.flagsIn = QZ_BRV_AMREFR_IN_RESET;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Decode(&io), 0);
  EXPECT_EQ(io.flagsOut, 0);
  // After the reset call the decoder decodes as a fresh one.
  for (size_t f = 0; f < 10; ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
    ASSERT_EQ(Decode(dec, in), Decode(ref, in)) << f;
  }
}

// ---- Bad-frame kinds opencore cannot express --------------------------------------------------

TEST(AmrnbDecFrames, BadFrameKindsAndTheirFlags) {
  const std::vector<Frame>& frames = Stream(7);
  struct Case {
    const char* what;
    int rx;
    uint16_t flag;    // the result flag the frame must carry
    bool likeNoData;  // decodes exactly as a no-data frame
    bool likeGood;    // decodes exactly as the good frame
  };
  const Case cases[] = {
      {"speech good", 0, 0, false, true},
      // Outside background noise a degraded frame decodes as a good one; only its flag differs.
      {"speech degraded", 1, QZ_BRV_AMREFR_OUT_BAD, false, true},
      {"onset", 2, QZ_BRV_AMREFR_OUT_BAD, true, false},
      {"speech bad", 3, QZ_BRV_AMREFR_OUT_BAD, false, false},
      {"no data", 7, QZ_BRV_AMREFR_OUT_BAD | QZ_BRV_AMREFR_OUT_NO_DATA, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiDecoder a, good, nodata;
    int16_t prm[QZ_BRV_AMR_MAX_PRM];
    for (size_t f = 0; f < 30; ++f) {
      const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
      Decode(a, in);
      Decode(good, in);
      Decode(nodata, in);
    }
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[30], false);
    QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(in.bits, prm, 7);
    int16_t out[160], outGood[160], outNoData[160];
    const uint16_t flags = DecodeFrame(a.state(), prm, 7, out, static_cast<uint16_t>(c.rx << 4));
    EXPECT_EQ(flags, c.flag | 7);
    DecodeFrame(good.state(), prm, 7, outGood);
    DecodeFrame(nodata.state(), prm, 7, outNoData, 7 << 4);
    EXPECT_EQ(std::memcmp(out, outGood, sizeof(out)) == 0, c.likeGood);
    EXPECT_EQ(std::memcmp(out, outNoData, sizeof(out)) == 0, c.likeNoData);
  }
}

// A frame lost during comfort noise belongs to the receive DTX: comfort noise, not concealment.
TEST(AmrnbDecFrames, LossDuringComfortNoiseGivesComfortNoise) {
  const Pcm noise = codec_test::AtLevel(codec_test::Noise(9, 1, 160 * 200), -45);
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(noise, 4, true);
  ApiDecoder dec;
  int cn = 0;
  bool inComfortNoise = false;
  for (size_t f = 0; f < frames.size(); ++f) {
    const QZ_BRV_AMRDEC_InArgs in = amrnb_test::InArgsOf(frames[f], false);
    int16_t prm[QZ_BRV_AMR_MAX_PRM] = {};
    const int row = in.frameType == 2 ? 8 : (in.mode > 7 ? 0 : in.mode);
    QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(in.bits, prm, row);
    static const int kRx[4] = {0, 4, 5, 7};
    int16_t pcm[160];
    // Lose frames only once comfort noise runs (a SID first frame lost right after speech is
    // concealed as speech).
    const bool lost = inComfortNoise && in.frameType != 0;
    inComfortNoise = in.frameType != 0;
    const int rx = lost ? 3 : kRx[in.frameType];
    const uint16_t flags = DecodeFrame(dec.state(), prm, in.mode > 7 ? 0 : in.mode, pcm,
                                       static_cast<uint16_t>(rx << 4));
    if (lost) {
      EXPECT_TRUE(flags & QZ_BRV_AMREFR_OUT_CN) << f;
      EXPECT_FALSE(flags & QZ_BRV_AMREFR_OUT_BAD) << f;
      ++cn;
    }
  }
  EXPECT_GT(cn, 10);
}

// ---- Modules -----------------------------------------------------------------------------------

TEST(AmrnbDecModules, SynthesisOverflowIndication) {
  Word16 a[11] = {4096, -2000, 500, 0, 0, 0, 0, 0, 0, 0, 0};  // a stable filter
  Word16 mem[10] = {};
  Word16 x[40], y[40];
  for (int i = 0; i < 40; ++i) x[i] = static_cast<Word16>((i * 37 % 200) - 100);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Syn_filt_ov(a, x, y, mem), 0);
  Word16 y2[40];
  QZ_BRV_AMREFR_amr_Syn_filt(a, x, y2, mem);
  EXPECT_EQ(0, std::memcmp(y, y2, sizeof(y)));
  // -32768 times a leading coefficient of -32768.
  Word16 b[11] = {-32768, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  x[5] = -32768;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Syn_filt_ov(b, x, y, mem), 1);
  // A loud input saturates in the accumulation.
  for (int i = 0; i < 40; ++i) x[i] = 30000;
  EXPECT_EQ(QZ_BRV_AMREFR_amr_Syn_filt_ov(a, x, y, mem), 1);
}

TEST(AmrnbDecModules, MedianHomingTestAndPulses) {
  const Word16 v[9] = {5, -3, 9, 9, 0, 12, -7, 4, 1};
  EXPECT_EQ(QZ_BRV_AMREFR_amr_gmed_n(v, 5), 5);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_gmed_n(v, 9), 4);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_gmed_n(v, 1), 5);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_dhf_test(v, v, 0), 1);
  const Word16 w[3] = {5, -3, 8};
  EXPECT_EQ(QZ_BRV_AMREFR_amr_dhf_test(v, w, 2), 1);
  EXPECT_EQ(QZ_BRV_AMREFR_amr_dhf_test(v, w, 3), 0);
  // Ten pulses of +-4096 per comfort-noise subframe, one in each track position group.
  Word32 seed = 0x70816958;
  Word16 code[40];
  QZ_BRV_AMREFR_amr_build_CN_code(&seed, code);
  int pulses = 0;
  for (Word16 c : code) {
    if (c != 0) {
      EXPECT_TRUE(c == 4096 || c == -4096);
      ++pulses;
    }
  }
  EXPECT_EQ(pulses, 10);
  // No-data parameters come masked to their widths.
  Word16 nodataSeed = 21845;
  Word16 prm[57];
  QZ_BRV_AMREFR_amr_build_CN_param(&nodataSeed, QZ_BRV_AMREFR_amr_prmno[7],
                                   QZ_BRV_AMREFR_amr_bitno[7], prm);
  for (int i = 0; i < QZ_BRV_AMREFR_amr_prmno[7]; ++i) {
    EXPECT_GE(prm[i], 0);
    EXPECT_LT(prm[i], 1 << QZ_BRV_AMREFR_amr_bitno[7][i]);
  }
}

TEST(AmrnbDecModules, LsfLspRoundTripAndStableFilter) {
  const Word16 lsf[10] = {1384, 2077, 3420, 5108, 6742, 8122, 9863, 11092, 12714, 13701};
  Word16 lsp[10], back[10], a[11], refl[10];
  QZ_BRV_AMREFR_amr_Lsf_lsp(lsf, lsp);
  QZ_BRV_AMREFR_amr_Lsp_lsf(lsp, back);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(back[i], lsf[i], 8) << i;
  QZ_BRV_AMREFR_amr_Lsp_Az(lsp, a);
  EXPECT_EQ(a[0], 4096);
  QZ_BRV_AMREFR_amr_A_Refl(&a[1], refl);
  bool any = false;
  for (Word16 r : refl) {
    EXPECT_LT(r < 0 ? -r : r, 32767);
    any |= r != 0;
  }
  EXPECT_TRUE(any);
  // An unstable filter gives all-zero reflection coefficients.
  Word16 bad[10] = {5000, 0, 0, 0, 0, 0, 0, 0, 0, 5000};
  QZ_BRV_AMREFR_amr_A_Refl(bad, refl);
  for (Word16 r : refl) EXPECT_EQ(r, 0);
}

TEST(AmrnbDecModules, MR122PitchGainsHaveTheirTwoLowBitsCleared) {
  // Decode a stream and look at the pitch gain memory after every MR122 frame.
  const std::vector<Frame>& frames = Stream(7);
  ApiDecoder dec;
  for (size_t f = 0; f < frames.size(); ++f) {
    Decode(dec, amrnb_test::InArgsOf(frames[f], false));
    const auto* st = static_cast<const amrnb::DecoderState*>(dec.state());
    ASSERT_EQ(st->pbuf[4] & 3, 0) << f;
  }
}

}  // namespace
