// The Opus plug-in table and its slots against libopus called directly: packets of a plain
// encoder set up as control operation 2 says, decodes of a plain decoder, the repacketizer's
// joins; the checks and result codes as one table of cases.
#include <gtest/gtest.h>
#include <opus.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "opus_signals.h"
#include "zev_opus.h"

namespace codec_test {
namespace {

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_OPUS_GetAddr(&t);
  return t;
}

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android OPUS 7.1.1.B011 12:31:11 Nov 15 2018 LLVM6.0";
const char kMediaVersion[] =
    "LOG-Sorvik Audio ARMv6 Android OPUS 7.1.1.B011 09:58:54 Nov 15 2018 rvds4.0";

_ZEV_CODEC_INFO_STRU Description(int rate) {
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  info.usSampleRate = static_cast<uint16_t>(rate);
  Table()->pfnGetCodecInfo(&info);
  return info;
}

struct Deleter {
  void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
  void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};

// Encoder and decoder instances through the slots, set up with control operation 2.
struct Instances {
  void* enc = nullptr;
  void* dec = nullptr;
  explicit Instances(const _ZEV_CODEC_INFO_STRU& enc_info) : Instances(enc_info, enc_info) {}
  Instances(const _ZEV_CODEC_INFO_STRU& enc_info, const _ZEV_CODEC_INFO_STRU& dec_info) {
    _ZEV_CODEC_INFO_STRU e = enc_info, d = dec_info;
    EXPECT_EQ(Table()->pfnCreateEncoder(&enc), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnCreateDecoder(&dec), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &e), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnDecoderControl(dec, ZEV_CODEC_CTRL_INIT, &d), ZEV_CODEC_OK);
  }
  ~Instances() {
    Table()->pfnDestroyEncoder(enc);
    Table()->pfnDestroyDecoder(dec);
  }
  int Encode(const int16_t* pcm, int n, Packet* out, int* frame_type = nullptr) {
    uint8_t buf[1500];
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = pcm;
    io.iSampleNum = n;
    io.pucOut = buf;
    const int rc = Table()->pfnEncode(enc, &io);
    if (rc == ZEV_CODEC_OK) out->assign(buf, buf + io.iOutLen);
    if (frame_type != nullptr) *frame_type = io.iFrameType;
    return rc;
  }
  int Decode(const Packet& p, int lost, std::vector<int16_t>* pcm) {
    pcm->assign(2880, 0);
    _ZEV_CODEC_DECODE_IO_STRU io{};
    io.psPcm = pcm->data();
    io.pucPayload = p.empty() ? nullptr : p.data();
    io.iPayloadLen = static_cast<int32_t>(p.size());
    const int rc = Table()->pfnDecode(dec, &io, lost);
    EXPECT_EQ(io.iSpeech, 1);
    pcm->resize(io.iSampleNum > 0 ? io.iSampleNum : 0);
    return rc;
  }
};

// A plain libopus encoder set up as control operation 2 says.
// The plug-in codes at least 24 kbit/s while in-band FEC is on: below it libopus codes none.
constexpr opus_int32 kFecBitRate = 24000;

std::unique_ptr<OpusEncoder, Deleter> PlainEncoder(const _ZEV_CODEC_INFO_STRU& info) {
  const int rate = info.usSampleRate;
  std::unique_ptr<OpusEncoder, Deleter> e(
      opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, nullptr));
  const int complexity[3] = {1, 5, 10};
  const opus_int32 asked = static_cast<opus_int32>(info.uiEncBitRate);
  opus_encoder_ctl(e.get(),
                   OPUS_SET_BITRATE(info.cFec == 1 && asked < kFecBitRate ? kFecBitRate : asked));
  opus_encoder_ctl(e.get(), OPUS_SET_BANDWIDTH(OPUS_AUTO));
  opus_encoder_ctl(e.get(), OPUS_SET_VBR(1));
  opus_encoder_ctl(e.get(), OPUS_SET_VBR_CONSTRAINT(0));
  opus_encoder_ctl(e.get(), OPUS_SET_COMPLEXITY(complexity[info.uiComplexity]));
  opus_encoder_ctl(e.get(), OPUS_SET_INBAND_FEC(info.cFec));
  if (rate <= 16000) opus_encoder_ctl(e.get(), OPUS_SET_DTX(info.ucEncVadDtx));
  opus_encoder_ctl(e.get(), OPUS_SET_PACKET_LOSS_PERC(info.ucLossPercent));
  opus_encoder_ctl(e.get(), OPUS_SET_LSB_DEPTH(16));
  opus_encoder_ctl(e.get(), OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_ARG));
  return e;
}

TEST(OpusPlugin, EntryAndSlots) {
  ZEV_OPUS_GetAddr(nullptr);  // ignored
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pfnSplitPayload, nullptr);
  EXPECT_EQ(t->pfnEnd, nullptr);
  const void* filled[] = {
      (void*)t->pfnGetCodecInfo,   (void*)t->pfnReserved,       (void*)t->pfnGetVersion,
      (void*)t->pfnCreateEncoder,  (void*)t->pfnDestroyEncoder, (void*)t->pfnCreateDecoder,
      (void*)t->pfnDestroyDecoder, (void*)t->pfnEncoderControl, (void*)t->pfnPackFrames,
      (void*)t->pfnEncode,         (void*)t->pfnDecoderControl, (void*)t->pfnDecode};
  for (const void* f : filled) EXPECT_NE(f, nullptr);
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
  t->pfnGetCodecInfo(nullptr);  // ignored
  t->pfnDestroyEncoder(nullptr);
  t->pfnDestroyDecoder(nullptr);
  EXPECT_EQ(t->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(t->pfnCreateDecoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);

  // Version: the whole text with its zero, or nothing at all.
  char buf[128];
  EXPECT_EQ(t->pfnGetVersion(nullptr, 100), ZEV_CODEC_ERR_NULL_HANDLE);
  std::memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(t->pfnGetVersion(buf, sizeof(kVersion) - 1), ZEV_CODEC_ERR_VERSION_BUF);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(t->pfnGetVersion(buf, sizeof(kVersion)), ZEV_CODEC_OK);
  EXPECT_STREQ(buf, kVersion);
}

TEST(OpusPlugin, DescriptionPerRate) {
  struct Row {
    int given, rate, frame, low, high, vad_dtx;
  };
  const Row rows[] = {
      {8000, 8000, 160, 6000, 12000, 0},      {12000, 12000, 240, 6000, 15000, 0},
      {16000, 16000, 320, 7000, 30000, 0},    {24000, 24000, 480, 22000, 31000, 255},
      {48000, 48000, 960, 32000, 64000, 255}, {44100, 16000, 320, 7000, 30000, 0},
      {0, 16000, 320, 7000, 30000, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.given);
    _ZEV_CODEC_INFO_STRU info;
    std::memset(&info, 0xee, sizeof(info));
    info.usSampleRate = static_cast<uint16_t>(r.given);
    Table()->pfnGetCodecInfo(&info);
    EXPECT_EQ(info.enInfoType, ZEV_CODEC_INFO_DESCRIPTION);
    EXPECT_STREQ(info.szCodecName, "opus");
    EXPECT_EQ(info.ucPayloadType, 112);
    EXPECT_EQ(info.usSampleRate, r.rate);
    EXPECT_EQ(info.uiChannels, 1u);
    ASSERT_EQ(info.ucFrameSizeNum, 1);
    EXPECT_EQ(info.puiFrameSizes[0], static_cast<uint32_t>(r.frame));
    ASSERT_EQ(info.ucBitRateNum, 10);
    EXPECT_EQ(info.puiBitRates[0], static_cast<uint32_t>(r.low));
    EXPECT_EQ(info.puiBitRates[9], static_cast<uint32_t>(r.high));
    EXPECT_EQ(info.uiEncBitRate, static_cast<uint32_t>(r.high));
    EXPECT_EQ(info.uiDecBitRate, static_cast<uint32_t>(r.high));
    EXPECT_EQ(info.uiEncFrameSize, static_cast<uint32_t>(r.frame));
    EXPECT_EQ(info.uiDecFrameSize, static_cast<uint32_t>(r.frame));
    EXPECT_EQ(info.ucEncVadDtx, r.vad_dtx);
    EXPECT_EQ(info.ucEncReserved, 255);
    EXPECT_EQ(info.ucDecReserved, 255);
    EXPECT_EQ(info.iEncPayloadFormat, -1);
    EXPECT_EQ(info.iDecPayloadFormat, -1);
    EXPECT_EQ(info.uiComplexity, 0u);
    EXPECT_EQ(info.cFec, 0);
    EXPECT_EQ(info.ucLossPercent, 0);
    EXPECT_EQ(info.cWsola, 0);
    EXPECT_EQ(info.aucReserved[0], 0xee);  // the reserved bytes stay
  }
}

// Control checks in their order, for both sides, as one table: each case changes the valid
// 16000 Hz settings and names the code that the encoder and the decoder give.
TEST(OpusPlugin, ControlChecksInOrder) {
  struct Case {
    const char* what;
    void (*change)(_ZEV_CODEC_INFO_STRU*);
    int op;
    int enc_code, dec_code;
  };
  const Case cases[] = {
      {"op 3", [](_ZEV_CODEC_INFO_STRU* i) { i->usSampleRate = 1; }, 3, 212, 212},
      {"rate", [](_ZEV_CODEC_INFO_STRU* i) { i->usSampleRate = 44100; }, 2, 213, 213},
      {"rate before bit rate",
       [](_ZEV_CODEC_INFO_STRU* i) {
         i->usSampleRate = 32000;
         i->uiEncBitRate = i->uiDecBitRate = 1;
       },
       1, 213, 213},
      {"bit rate low", [](_ZEV_CODEC_INFO_STRU* i) { i->uiEncBitRate = i->uiDecBitRate = 6999; }, 2,
       214, 214},
      {"bit rate high", [](_ZEV_CODEC_INFO_STRU* i) { i->uiEncBitRate = i->uiDecBitRate = 30001; },
       1, 214, 214},
      {"bit rate negative when signed",
       [](_ZEV_CODEC_INFO_STRU* i) { i->uiEncBitRate = i->uiDecBitRate = 0x80000000u; }, 2, 214,
       214},
      {"48000 Hz at 31000",
       [](_ZEV_CODEC_INFO_STRU* i) {
         *i = Description(48000);
         i->uiEncBitRate = i->uiDecBitRate = 31000;
       },
       2, 214, 214},
      {"frame 640", [](_ZEV_CODEC_INFO_STRU* i) { i->uiEncFrameSize = i->uiDecFrameSize = 640; }, 1,
       215, 215},
      {"vad/dtx 2", [](_ZEV_CODEC_INFO_STRU* i) { i->ucEncVadDtx = 2; }, 2, 216, 0},
      {"complexity 3", [](_ZEV_CODEC_INFO_STRU* i) { i->uiComplexity = 3; }, 2, 217, 217},
      {"fec 2", [](_ZEV_CODEC_INFO_STRU* i) { i->cFec = 2; }, 1, 218, 218},
      {"loss 101", [](_ZEV_CODEC_INFO_STRU* i) { i->ucLossPercent = 101; }, 2, 219, 219},
      {"wsola 2", [](_ZEV_CODEC_INFO_STRU* i) { i->cWsola = 2; }, 2, 0, 238},
      {"complexity before fec",
       [](_ZEV_CODEC_INFO_STRU* i) {
         i->uiComplexity = 9;
         i->cFec = 5;
         i->cWsola = 7;
       },
       1, 217, 217},
      {"not set values",
       [](_ZEV_CODEC_INFO_STRU* i) {
         i->ucEncVadDtx = 255;
         i->cFec = -1;
         i->ucLossPercent = 255;
         i->cWsola = -1;
       },
       1, 0, 0},
      {"48000 Hz at 32000",
       [](_ZEV_CODEC_INFO_STRU* i) {
         *i = Description(48000);
         i->uiEncBitRate = i->uiDecBitRate = 32000;
       },
       2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instances inst(Description(16000));
    _ZEV_CODEC_INFO_STRU info = Description(16000);
    c.change(&info);
    EXPECT_EQ(Table()->pfnEncoderControl(inst.enc, c.op, &info), c.enc_code);
    EXPECT_EQ(Table()->pfnDecoderControl(inst.dec, c.op, &info), c.dec_code);
  }
  Instances inst(Description(16000));
  _ZEV_CODEC_INFO_STRU info = Description(16000);
  EXPECT_EQ(Table()->pfnEncoderControl(nullptr, 0, &info), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnDecoderControl(nullptr, 0, &info), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnEncoderControl(inst.enc, 0, nullptr), ZEV_CODEC_ERR_NULL_RECORD);
  EXPECT_EQ(Table()->pfnDecoderControl(inst.dec, 9, nullptr), ZEV_CODEC_ERR_NULL_RECORD);
}

// In-band FEC on codes at least 24 kbit/s, also at 8000 and 12000 Hz whose rates end below it:
// the encoder reads back the rate it codes at, takes that rate while FEC is on and refuses it
// without, and FEC off codes the rate asked for again. The packets then carry FEC (their LBRR
// flag, RFC 6716 4.2.3: the second bit after a one-frame SILK packet's table-of-contents byte).
TEST(OpusPlugin, FecCodesAtTheRateLibopusCodesItFrom) {
  for (int rate : {8000, 12000}) {
    SCOPED_TRACE(rate);
    _ZEV_CODEC_INFO_STRU info = Description(rate);
    const uint32_t top = info.uiEncBitRate;
    ASSERT_LT(top, static_cast<uint32_t>(kFecBitRate));
    info.cFec = 1;
    info.ucLossPercent = 10;
    Instances inst(info);
    _ZEV_CODEC_INFO_STRU got;
    ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
    EXPECT_EQ(got.uiEncBitRate, static_cast<uint32_t>(kFecBitRate));
    const Pcm pcm = SpeechAt(rate, 1.5);
    const int frame = rate / 50;
    int fec = 0;
    for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
      Packet p;
      ASSERT_EQ(inst.Encode(&pcm[at], frame, &p), ZEV_CODEC_OK);
      fec += p.size() >= 2 && (p[0] >> 3) < 16 && (p[0] & 3) == 0 && (p[1] & 0x40) != 0;
    }
    EXPECT_GE(fec, 10) << "packets with FEC";

    _ZEV_CODEC_INFO_STRU asked = info;
    asked.uiEncBitRate = kFecBitRate;
    EXPECT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &asked), ZEV_CODEC_OK);
    asked.uiEncBitRate = kFecBitRate + 1;
    EXPECT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &asked),
              ZEV_CODEC_ERR_BIT_RATE);
    asked.uiEncBitRate = kFecBitRate;
    asked.cFec = 0;
    EXPECT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &asked),
              ZEV_CODEC_ERR_BIT_RATE);
    asked.uiEncBitRate = top;
    ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &asked), ZEV_CODEC_OK);
    ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
    EXPECT_EQ(got.uiEncBitRate, top);
    EXPECT_EQ(got.cFec, 0);
  }
}

TEST(OpusPlugin, ControlReadBacks) {
  _ZEV_CODEC_INFO_STRU set = Description(24000);
  set.uiEncBitRate = set.uiDecBitRate = 26000;
  set.uiComplexity = 1;
  set.cFec = 1;
  set.ucLossPercent = 15;
  set.ucEncVadDtx = 1;
  set.cWsola = 1;
  Instances inst(set);
  _ZEV_CODEC_INFO_STRU got;
  std::memset(&got, 0, sizeof(got));
  ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.enInfoType, ZEV_CODEC_INFO_ENCODER);
  EXPECT_EQ(got.usSampleRate, 24000);
  EXPECT_EQ(got.uiEncBitRate, 26000u);
  EXPECT_EQ(got.uiEncFrameSize, 480u);
  EXPECT_EQ(got.uiComplexity, 1u);
  EXPECT_EQ(got.cFec, 1);
  EXPECT_EQ(got.ucLossPercent, 15);
  EXPECT_EQ(got.ucEncVadDtx, 1);  // kept aside at 24000 Hz, read back as asked
  EXPECT_EQ(got.puiBitRates[0], 22000u);

  std::memset(&got, 0, sizeof(got));
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.enInfoType, ZEV_CODEC_INFO_DECODER);
  EXPECT_EQ(got.usSampleRate, 24000);
  EXPECT_EQ(got.cFec, 1);
  EXPECT_EQ(got.cWsola, 1);
  EXPECT_EQ(got.uiDecBitRate, 31000u);  // the default of the codec's info slot

  // Operation 1 on the decoder: FEC -1 leaves the delay on, WSOLA -1 arrives as 255 (on).
  _ZEV_CODEC_INFO_STRU change = set;
  change.cFec = -1;
  change.cWsola = -1;
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_SET, &change), ZEV_CODEC_OK);
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.cFec, 1);
  EXPECT_EQ(got.cWsola, -1);
  change.cFec = 0;
  change.cWsola = 0;
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_SET, &change), ZEV_CODEC_OK);
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_GET, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.cFec, 0);
  EXPECT_EQ(got.cWsola, 0);
}

// Operation 2 then encode equals a plain encoder set up the same way; operation 1 halfway
// equals the same requests on the plain one; a plain decoder's output equals the decode slot's.
TEST(OpusPlugin, EncodeAndDecodeEqualPlainLibopus) {
  for (int rate : kOpusRates) {
    SCOPED_TRACE(rate);
    _ZEV_CODEC_INFO_STRU info = Description(rate);
    info.uiComplexity = 1;
    info.cFec = 1;
    info.ucLossPercent = 10;
    info.ucEncVadDtx = rate <= 16000 ? 1 : 255;
    Instances inst(info, Description(rate));  // the decoder without FEC delay and WSOLA
    auto plain = PlainEncoder(info);
    std::unique_ptr<OpusDecoder, Deleter> plain_dec(opus_decoder_create(rate, 1, nullptr));
    Pcm pcm = SpeechAt(rate, 1.5);
    pcm.resize(pcm.size() + rate / 2, 0);
    const int frame = rate / 50;
    const int frames = static_cast<int>(pcm.size()) / frame;
    for (int f = 0; f < frames; ++f) {
      SCOPED_TRACE(f);
      if (f == frames / 2) {
        info.uiEncBitRate = info.puiBitRates[3];
        info.uiComplexity = 2;
        info.cFec = 0;
        info.ucLossPercent = 30;
        ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &info), ZEV_CODEC_OK);
        opus_encoder_ctl(plain.get(), OPUS_SET_BITRATE(info.uiEncBitRate));
        opus_encoder_ctl(plain.get(), OPUS_SET_COMPLEXITY(10));
        opus_encoder_ctl(plain.get(), OPUS_SET_INBAND_FEC(0));
        opus_encoder_ctl(plain.get(), OPUS_SET_PACKET_LOSS_PERC(30));
      }
      Packet ours;
      int frame_type = -1;
      ASSERT_EQ(inst.Encode(&pcm[f * frame], frame, &ours, &frame_type), ZEV_CODEC_OK);
      uint8_t buf[1500];
      const int n = opus_encode(plain.get(), &pcm[f * frame], frame, buf, sizeof(buf));
      ASSERT_EQ(ours, Packet(buf, buf + n));
      EXPECT_EQ(frame_type == 2, n == 1);

      // Every seventh packet lost: concealment over the last packet duration.
      const int lost = f % 7 == 6;
      std::vector<int16_t> got, want(2880);
      ASSERT_EQ(inst.Decode(lost ? Packet() : ours, lost, &got), ZEV_CODEC_OK);
      const int m = lost ? opus_decode(plain_dec.get(), nullptr, 0, want.data(), frame, 0)
                         : opus_decode(plain_dec.get(), buf, n, want.data(), 3 * frame, 0);
      want.resize(m);
      ASSERT_EQ(got, want);
    }
  }
}

TEST(OpusPlugin, EncodeChecks) {
  Instances inst(Description(16000));
  const Pcm pcm = SpeechAt(16000, 0.1);
  Packet p;
  _ZEV_CODEC_ENCODE_IO_STRU io{};
  uint8_t out[1500];
  io.psPcm = pcm.data();
  io.pucOut = out;
  io.iSampleNum = 320;
  EXPECT_EQ(Table()->pfnEncode(nullptr, &io), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnEncode(inst.enc, nullptr), ZEV_CODEC_ERR_NULL_RECORD);
  io.psPcm = nullptr;
  EXPECT_EQ(Table()->pfnEncode(inst.enc, &io), ZEV_CODEC_ERR_NULL_INPUT);
  io.psPcm = pcm.data();
  io.pucOut = nullptr;
  EXPECT_EQ(Table()->pfnEncode(inst.enc, &io), ZEV_CODEC_ERR_NULL_OUTPUT);
  // 200 is no frame size; 160 is one, but shorter than the 320 configured: the codec would
  // read past it. Both are refused with the encoder untouched.
  Instances twin(Description(16000));
  for (int n : {200, 160}) EXPECT_EQ(inst.Encode(pcm.data(), n, &p), ZEV_CODEC_ERR_FRAME_SIZE);
  Packet a, b;
  ASSERT_EQ(inst.Encode(pcm.data(), 320, &a), ZEV_CODEC_OK);
  ASSERT_EQ(twin.Encode(pcm.data(), 320, &b), ZEV_CODEC_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(inst.Encode(pcm.data(), 960, &p), ZEV_CODEC_OK);  // longer is fine: 320 are read
}

// A 20 ms packet at 16000 Hz, then a loss: 320 samples.
TEST(OpusPlugin, DecodeChecks) {
  Instances inst(Description(16000));
  const Pcm pcm = SpeechAt(16000, 0.1);
  Packet p;
  ASSERT_EQ(inst.Encode(pcm.data(), 320, &p), ZEV_CODEC_OK);
  std::vector<int16_t> out;
  ASSERT_EQ(inst.Decode(p, 0, &out), ZEV_CODEC_OK);
  EXPECT_EQ(out.size(), 320u);
  ASSERT_EQ(inst.Decode(Packet(), 1, &out), ZEV_CODEC_OK);  // null payload with lost 1
  EXPECT_EQ(out.size(), 320u);
  // A stereo packet: the decoder refuses it, the slot reports 215 with the count.
  Packet stereo = p;
  stereo[0] |= 0x04;
  _ZEV_CODEC_DECODE_IO_STRU io{};
  int16_t buf[960];
  io.psPcm = buf;
  io.pucPayload = stereo.data();
  io.iPayloadLen = static_cast<int32_t>(stereo.size());
  EXPECT_EQ(Table()->pfnDecode(inst.dec, &io, 0), ZEV_CODEC_ERR_FRAME_SIZE);
  EXPECT_EQ(io.iSampleNum, -1);
  EXPECT_EQ(io.iSpeech, 1);
  EXPECT_EQ(Table()->pfnDecode(nullptr, &io, 0), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnDecode(inst.dec, nullptr, 0), ZEV_CODEC_ERR_NULL_RECORD);
  io.psPcm = nullptr;
  EXPECT_EQ(Table()->pfnDecode(inst.dec, &io, 0), ZEV_CODEC_ERR_NULL_OUTPUT);
}

// Packets of a plain encoder; constant bit rate pads them to size (code 3 framing), variable
// bit rate leaves single frames in code 0.
std::vector<Packet> PlainPackets(int rate, int count, int bit_rate, int force_mode, int vbr = 1) {
  std::unique_ptr<OpusEncoder, Deleter> e(
      opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, nullptr));
  opus_encoder_ctl(e.get(), OPUS_SET_BITRATE(bit_rate));
  opus_encoder_ctl(e.get(), OPUS_SET_VBR(vbr));
  if (force_mode != 0) opus_encoder_ctl(e.get(), 11002, force_mode);
  const Pcm pcm = SpeechAt(rate, 0.5, 0.5);
  std::vector<Packet> out;
  const int frame = rate / 50;
  for (int f = 0; f < count; ++f) {
    uint8_t buf[1500];
    const int n = opus_encode(e.get(), &pcm[(f + 5) * frame], frame, buf, sizeof(buf));
    out.emplace_back(buf, buf + n);
  }
  return out;
}

int Pack(void* enc, const std::vector<Packet*>& packets, uint8_t* payload, int32_t* len) {
  std::vector<_ZEV_CODEC_FRAME_ITEM_STRU> items(packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    items[i].pucData = packets[i]->data();
    items[i].iLen = static_cast<int32_t>(packets[i]->size());
  }
  return Table()->pfnPackFrames(enc, items.data(), static_cast<int32_t>(items.size()), payload,
                                len);
}

TEST(OpusPlugin, PackJoinsPacketsThatDecodeAsTheSingleOnes) {
  constexpr int kRate = 16000;
  Instances inst(Description(kRate));
  auto packets = PlainPackets(kRate, 6, 20000, 1000);
  for (int count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    std::vector<Packet*> some;
    for (int i = 0; i < count; ++i) some.push_back(&packets[i]);
    uint8_t payload[1500];
    int32_t len = -1;
    ASSERT_EQ(Pack(inst.enc, some, payload, &len), ZEV_CODEC_OK);
    if (count == 1) {
      EXPECT_EQ(Packet(payload, payload + len), packets[0]);
    }
    EXPECT_EQ(opus_packet_get_nb_frames(payload, len), count);
    // The joined payload decodes to the single packets' decodes in a row.
    std::unique_ptr<OpusDecoder, Deleter> one(opus_decoder_create(kRate, 1, nullptr));
    std::unique_ptr<OpusDecoder, Deleter> each(opus_decoder_create(kRate, 1, nullptr));
    std::vector<int16_t> joined(2880), singles;
    joined.resize(opus_decode(one.get(), payload, len, joined.data(), 2880, 0));
    for (Packet* p : some) {
      int16_t buf[960];
      const int n = opus_decode(each.get(), p->data(), p->size(), buf, 960, 0);
      singles.insert(singles.end(), buf, buf + n);
    }
    EXPECT_EQ(joined, singles);
  }

  uint8_t payload[1500];
  int32_t len = -1;
  std::vector<Packet*> four = {&packets[0], &packets[1], &packets[2], &packets[3]};
  EXPECT_EQ(Pack(inst.enc, four, payload, &len), ZEV_CODEC_ERR_FRAME_NUM);
  _ZEV_CODEC_FRAME_ITEM_STRU none[1] = {};
  EXPECT_EQ(Table()->pfnPackFrames(inst.enc, none, 0, payload, &len), ZEV_CODEC_ERR_FRAME_NUM);
  // Packets of different modes do not join.
  auto celt = PlainPackets(kRate, 1, 20000, 1002);
  EXPECT_EQ(Pack(inst.enc, {&packets[0], &celt[0]}, payload, &len), ZEV_CODEC_ERR_REPACKETIZE);
  // A join over 1500 bytes is refused and no length stored.
  auto big = PlainPackets(48000, 3, 256000, 1002, 0);
  ASSERT_GT(big[0].size() + big[1].size() + big[2].size(), 1500u);
  len = -7;
  EXPECT_EQ(Pack(inst.enc, {&big[0], &big[1], &big[2]}, payload, &len), ZEV_CODEC_ERR_REPACKETIZE);
  EXPECT_EQ(len, -7);

  _ZEV_CODEC_FRAME_ITEM_STRU item{};
  item.pucData = packets[0].data();
  item.iLen = static_cast<int32_t>(packets[0].size());
  EXPECT_EQ(Table()->pfnPackFrames(nullptr, &item, 1, payload, &len), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnPackFrames(inst.enc, nullptr, 1, payload, &len), ZEV_CODEC_ERR_NULL_FRAMES);
  EXPECT_EQ(Table()->pfnPackFrames(inst.enc, &item, 1, nullptr, &len),
            ZEV_CODEC_ERR_NULL_PAYLOAD_BUF);
  EXPECT_EQ(Table()->pfnPackFrames(inst.enc, &item, 1, payload, nullptr),
            ZEV_CODEC_ERR_NULL_LENGTH);
  item.pucData = nullptr;
  EXPECT_EQ(Table()->pfnPackFrames(inst.enc, &item, 1, payload, &len), ZEV_CODEC_ERR_REPACKETIZE);
}

// The audio service and the media library each export their own entry, bound locally, and
// nothing else of the codecs.
std::string Output(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof(buf), f) != nullptr) out += buf;
  pclose(f);
  return out;
}

TEST(OpusPlugin, LibrariesExportTheirOwnEntries) {
  const std::string lib = std::string(NUV_BINARY_DIR) + "/lib/";
  const std::string audio = lib + "libZEV_SVC_Audio.so", media = lib + "libZEV_Media.so";
  const std::string nm = "nm -D --defined-only ";
  const std::string audio_syms = Output(nm + audio + " | awk '{print $3}' | sort");
  EXPECT_NE(audio_syms.find("ZEV_OPUS_GetAddr\n"), std::string::npos) << audio_syms;
  EXPECT_NE(audio_syms.find("ZEV_iLBC_GetAddr\n"), std::string::npos) << audio_syms;
  const std::string media_syms = Output(nm + media + " | awk '{print $3}'");
  EXPECT_NE(media_syms.find("ZEV_OPUS_GetAddr\n"), std::string::npos);
  for (const std::string& syms : {audio_syms, media_syms}) {
    for (const char* inner : {"QZ_BRV_OPUS", "QZ_BRV_ILBC", "ZEV_OPUS_Encode", "ZEV_iLBC_Decode",
                              "opus_decode", "wsola"})
      EXPECT_EQ(syms.find(inner), std::string::npos) << inner;
  }
  for (const std::string& so : {audio, media}) {
    EXPECT_NE(Output("readelf --dyn-syms -W " + so + " | grep ZEV_OPUS_GetAddr").find("PROTECTED"),
              std::string::npos)
        << so;
  }

  // Both loaded in one process: each hands out its own table, with its own version text.
  void* a = dlopen(audio.c_str(), RTLD_NOW | RTLD_GLOBAL);
  void* m = dlopen(media.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(a, nullptr) << dlerror();
  ASSERT_NE(m, nullptr) << dlerror();
  auto get_a = reinterpret_cast<ZEV_PFN_CODEC_GETADDR>(dlsym(a, "ZEV_OPUS_GetAddr"));
  auto get_m = reinterpret_cast<ZEV_PFN_CODEC_GETADDR>(dlsym(m, "ZEV_OPUS_GetAddr"));
  ASSERT_NE(get_a, nullptr);
  ASSERT_NE(get_m, nullptr);
  const _ZEV_CODEC_FUNCS_STRU *ta = nullptr, *tm = nullptr;
  get_a(&ta);
  get_m(&tm);
  ASSERT_NE(ta, tm);
  char va[128], vm[128];
  ASSERT_EQ(ta->pfnGetVersion(va, sizeof(va)), ZEV_CODEC_OK);
  ASSERT_EQ(tm->pfnGetVersion(vm, sizeof(vm)), ZEV_CODEC_OK);
  EXPECT_STREQ(va, kVersion);
  EXPECT_STREQ(vm, kMediaVersion);
  // Both stay loaded: the media library's static objects live as long as it does.
}

}  // namespace
}  // namespace codec_test
