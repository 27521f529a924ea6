// The G.729 plug-in table and every slot with its argument checks and result codes, the byte
// order of the payload, and the cutting of received payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "g729_decoder.h"
#include "g729_encoder.h"
#include "g729_oracle.h"
#include "zev_g729.h"

using namespace codec_test;

namespace {

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_G729_GetAddr(&t);
  return t;
}

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android G729AB 7.1.1.B011 11:10:59 Nov 15 2018 LLVM6.0";

_ZEV_CODEC_INFO_STRU ValidSettings(uint8_t vad = 0) {
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  Table()->pfnGetCodecInfo(&info);
  info.ucEncVadDtx = vad;
  return info;
}

// Encoder and decoder instances set up with control operation 2.
struct Instances {
  void* enc = nullptr;
  void* dec = nullptr;
  explicit Instances(uint8_t vad = 0) {
    _ZEV_CODEC_INFO_STRU info = ValidSettings(vad);
    EXPECT_EQ(Table()->pfnCreateEncoder(&enc), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnCreateDecoder(&dec), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &info), ZEV_CODEC_OK);
    EXPECT_EQ(Table()->pfnDecoderControl(dec, ZEV_CODEC_CTRL_INIT, &info), ZEV_CODEC_OK);
  }
  ~Instances() {
    Table()->pfnDestroyEncoder(enc);
    Table()->pfnDestroyDecoder(dec);
  }
};

// One frame through slot 9: its payload, and the record as the slot left it.
struct Encoded {
  int32_t rc;
  _ZEV_CODEC_ENCODE_IO_STRU io;
  std::vector<uint8_t> bytes;
};

Encoded EncodeFrame(void* enc, const int16_t* pcm) {
  Encoded e{};
  uint8_t out[16];
  std::memset(out, 0xee, sizeof(out));
  e.io.psPcm = pcm;
  e.io.iSampleNum = 80;
  e.io.pucOut = out;
  e.rc = Table()->pfnEncode(enc, &e.io);
  e.bytes.assign(out, out + (e.rc == 0 ? e.io.iOutLen : 0));
  EXPECT_EQ(out[e.bytes.size()], 0xee) << "nothing is written beyond the frame";
  return e;
}

// One frame item (or a lost frame) through slot 12.
struct Decoded {
  int32_t rc;
  int32_t speech;
  Pcm pcm;
};

Decoded DecodeFrame(void* dec, const std::vector<uint8_t>& bytes, int32_t type, int32_t lost) {
  Decoded d{0, 0, Pcm(80)};
  _ZEV_CODEC_DECODE_IO_STRU io{};
  io.psPcm = d.pcm.data();
  io.iFrameType = type;
  io.pucPayload = bytes.empty() ? nullptr : bytes.data();
  io.iPayloadLen = static_cast<int32_t>(bytes.size());
  io.iBitRate = 8000;
  d.rc = Table()->pfnDecode(dec, &io, lost);
  d.speech = io.iSpeech;
  if (d.rc == 0) {
    EXPECT_EQ(io.iSampleNum, 80);
  }
  return d;
}

TEST(G729Plugin, EntryAndSlots) {
  ZEV_G729_GetAddr(nullptr);  // ignored
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pfnPackFrames, nullptr);
  EXPECT_EQ(t->pfnEnd, nullptr);
  const void* filled[] = {
      (void*)t->pfnGetCodecInfo,   (void*)t->pfnReserved,       (void*)t->pfnGetVersion,
      (void*)t->pfnCreateEncoder,  (void*)t->pfnDestroyEncoder, (void*)t->pfnCreateDecoder,
      (void*)t->pfnDestroyDecoder, (void*)t->pfnEncoderControl, (void*)t->pfnEncode,
      (void*)t->pfnDecoderControl, (void*)t->pfnSplitPayload,   (void*)t->pfnDecode};
  for (const void* f : filled) EXPECT_NE(f, nullptr);
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
}

TEST(G729Plugin, CodecDescription) {
  Table()->pfnGetCodecInfo(nullptr);  // ignored
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0xab, sizeof(info));
  Table()->pfnGetCodecInfo(&info);
  EXPECT_EQ(info.enInfoType, 2u);
  EXPECT_STREQ(info.szCodecName, "G729");
  EXPECT_EQ(info.szCodecName[5], static_cast<char>(0xab))
      << "only the name and its terminator are written";
  EXPECT_EQ(info.ucPayloadType, 18);
  EXPECT_EQ(info.usSampleRate, 8000);
  EXPECT_EQ(info.uiChannels, 1u);
  ASSERT_EQ(info.ucFrameSizeNum, 1);
  EXPECT_EQ(info.puiFrameSizes[0], 80u);
  ASSERT_EQ(info.ucBitRateNum, 1);
  EXPECT_EQ(info.puiBitRates[0], 8000u);
  EXPECT_EQ(info.uiEncBitRate, 8000u);
  EXPECT_EQ(info.uiEncFrameSize, 80u);
  EXPECT_EQ(info.ucEncVadDtx, 0);
  EXPECT_EQ(info.ucEncReserved, 255);
  EXPECT_EQ(info.iEncPayloadFormat, -1);
  EXPECT_EQ(info.ucDecReserved, 255);
  EXPECT_EQ(info.uiDecBitRate, 8000u);
  EXPECT_EQ(info.uiDecFrameSize, 80u);
  EXPECT_EQ(info.iDecPayloadFormat, -1);
  // The tail is not written.
  EXPECT_EQ(info.uiComplexity, 0xababababu);
  EXPECT_EQ(static_cast<uint8_t>(info.cFec), 0xab);
  EXPECT_EQ(info.ucLossPercent, 0xab);
  EXPECT_EQ(static_cast<uint8_t>(info.cWsola), 0xab);
}

TEST(G729Plugin, Version) {
  struct Case {
    bool null;
    uint32_t length;
    int32_t rc;
  } cases[] = {{true, 200, 205}, {true, 0, 205}, {false, 0, 204},
               {false, 77, 204}, {false, 78, 0}, {false, 200, 0}};
  ASSERT_EQ(std::strlen(kVersion), 77u);
  for (const Case& c : cases) {
    char buf[200];
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(Table()->pfnGetVersion(c.null ? nullptr : buf, c.length), c.rc) << c.length;
    if (c.rc == 0) {
      EXPECT_STREQ(buf, kVersion);
      EXPECT_EQ(buf[78], '#') << "the text and its terminator only";
    } else {
      EXPECT_EQ(buf[0], '#') << "a refused call writes nothing";
    }
  }
}

TEST(G729Plugin, CreateAndDestroy) {
  EXPECT_EQ(Table()->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnCreateDecoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  Table()->pfnDestroyEncoder(nullptr);
  Table()->pfnDestroyDecoder(nullptr);
  // Both states start as zero bytes (the decoder's too, so that a decode before control
  // operation 2 reads defined memory).
  void* enc = nullptr;
  void* dec = nullptr;
  ASSERT_EQ(Table()->pfnCreateEncoder(&enc), ZEV_CODEC_OK);
  ASSERT_EQ(Table()->pfnCreateDecoder(&dec), ZEV_CODEC_OK);
  const auto* enc_state = *static_cast<G729AB_ENC_STATE* const*>(enc);  // the holder's pointer
  const std::vector<uint8_t> zeros(sizeof(G729AB_ENC_STATE) + sizeof(G729AB_DEC_STATE), 0);
  EXPECT_EQ(std::memcmp(enc_state, zeros.data(), sizeof(G729AB_ENC_STATE)), 0);
  EXPECT_EQ(std::memcmp(dec, zeros.data(), sizeof(G729AB_DEC_STATE)), 0);
  Table()->pfnDestroyEncoder(enc);
  Table()->pfnDestroyDecoder(dec);
  // Many independent instances at once (leaks would show under the address sanitizer).
  std::vector<void*> handles(16, nullptr);
  for (size_t i = 0; i < handles.size(); ++i) {
    auto create = i % 2 ? Table()->pfnCreateDecoder : Table()->pfnCreateEncoder;
    ASSERT_EQ(create(&handles[i]), ZEV_CODEC_OK);
    ASSERT_NE(handles[i], nullptr);
  }
  for (size_t i = 0; i < handles.size(); ++i)
    (i % 2 ? Table()->pfnDestroyDecoder : Table()->pfnDestroyEncoder)(handles[i]);
}

// Both control slots: null handle and record first, then the operation, the bit rate and frame
// size, and (encoder) the VAD/DTX byte; the sample rate is not looked at. A refused call
// changes nothing.
TEST(G729Plugin, Control) {
  enum Field { kNone, kBitRate, kFrameSize, kSampleRate, kVad2, kVad255, kAll };
  struct Case {
    bool nullHandle, nullInfo;
    uint32_t op;
    Field bad;
    int32_t enc_rc, dec_rc;
  } cases[] = {
      {true, false, 0, kNone, 205, 205},       {false, true, 0, kNone, 205, 205},
      {true, true, 2, kNone, 205, 205},        {false, false, 3, kNone, 204, 204},
      {false, false, 3, kAll, 204, 204},       {false, false, 0xffffffffu, kNone, 204, 204},
      {false, false, 1, kBitRate, 204, 204},   {false, false, 2, kBitRate, 204, 204},
      {false, false, 1, kFrameSize, 204, 204}, {false, false, 2, kFrameSize, 204, 204},
      {false, false, 1, kVad2, 204, 0},        {false, false, 2, kVad2, 204, 0},
      {false, false, 2, kVad255, 204, 0},      {false, false, 2, kSampleRate, 0, 0},
      {false, false, 0, kAll, 0, 0},           {false, false, 1, kNone, 0, 0},
      {false, false, 2, kNone, 0, 0},
  };
  Instances inst;
  for (int side = 0; side < 2; ++side) {
    auto control = side == 0 ? Table()->pfnEncoderControl : Table()->pfnDecoderControl;
    void* handle = side == 0 ? inst.enc : inst.dec;
    for (const Case& c : cases) {
      _ZEV_CODEC_INFO_STRU info = ValidSettings();
      uint32_t& rate = side == 0 ? info.uiEncBitRate : info.uiDecBitRate;
      uint32_t& size = side == 0 ? info.uiEncFrameSize : info.uiDecFrameSize;
      if (c.bad == kBitRate || c.bad == kAll) rate = 16000;
      if (c.bad == kFrameSize || c.bad == kAll) size = 160;
      if (c.bad == kSampleRate || c.bad == kAll) info.usSampleRate = 16000;
      if (c.bad == kVad2 || c.bad == kAll) info.ucEncVadDtx = 2;
      if (c.bad == kVad255) info.ucEncVadDtx = 255;
      EXPECT_EQ(control(c.nullHandle ? nullptr : handle, c.op, c.nullInfo ? nullptr : &info),
                side == 0 ? c.enc_rc : c.dec_rc)
          << "side " << side << " op " << c.op << " bad " << c.bad;
    }
    _ZEV_CODEC_INFO_STRU got;
    std::memset(&got, 0, sizeof(got));
    ASSERT_EQ(control(handle, ZEV_CODEC_CTRL_GET, &got), 0);
    EXPECT_EQ(got.enInfoType, static_cast<uint32_t>(side));
    EXPECT_STREQ(got.szCodecName, "G729");
    EXPECT_EQ(got.uiEncBitRate, 8000u);
    EXPECT_EQ(got.ucEncVadDtx, 0);
  }

  // Operation 1 sets the switch that operation 0 reports; a refused operation 1 keeps it.
  _ZEV_CODEC_INFO_STRU info = ValidSettings(1);
  ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &info), 0);
  info.ucEncVadDtx = 2;
  ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_SET, &info), 204);
  _ZEV_CODEC_INFO_STRU got = ValidSettings();
  ASSERT_EQ(Table()->pfnEncoderControl(inst.enc, ZEV_CODEC_CTRL_GET, &got), 0);
  EXPECT_EQ(got.ucEncVadDtx, 1);
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_GET, &got), 0);
  EXPECT_EQ(got.ucEncVadDtx, 0) << "the decoder reports no switch";
}

TEST(G729Plugin, EncodeChecks) {
  Instances inst;
  const Pcm pcm = Tone(700, 9000, 160, 8000);
  uint8_t out[16];
  struct Case {
    bool nullHandle, nullIo, nullPcm, nullOut;
    int32_t samples;
    int32_t rc;
  } cases[] = {
      {true, false, false, false, 80, 205},   {false, true, false, false, 80, 205},
      {false, false, true, false, 80, 205},   {false, false, false, true, 80, 205},
      {true, false, true, true, 160, 205},    {false, false, false, false, 160, 206},
      {false, false, false, false, 79, 206},  {false, false, false, false, 0, 206},
      {false, false, false, false, -80, 206},
  };
  for (const Case& c : cases) {
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = c.nullPcm ? nullptr : pcm.data();
    io.iSampleNum = c.samples;
    io.pucOut = c.nullOut ? nullptr : out;
    io.iOutLen = -7;
    io.iFrameType = -7;
    EXPECT_EQ(Table()->pfnEncode(c.nullHandle ? nullptr : inst.enc, c.nullIo ? nullptr : &io), c.rc)
        << c.samples;
    EXPECT_EQ(io.iOutLen, -7) << "a refused call fills nothing";
    EXPECT_EQ(io.iFrameType, -7);
  }
}

// The payload is the codec's parameter words, most significant byte first; the record
// reports the frame type and size, 8000 bit/s and 80 samples used for every frame type.
TEST(G729Plugin, EncodeOutput) {
  const Pcm speech = Speech(2.0, 8000);
  for (uint8_t vad = 0; vad < 2; ++vad) {
    Instances inst(vad);
    G729AB_ENC_STATE st;
    QZ_BRV_G729AB_Init_encoder(&st, vad);
    int seen[3] = {0, 0, 0};
    for (size_t at = 0; at + 80 <= speech.size(); at += 80) {
      const Encoded e = EncodeFrame(inst.enc, &speech[at]);
      ASSERT_EQ(e.rc, 0);
      Word16 words[5] = {0};
      QZ_BRV_G729AB_Encode(&st, &speech[at], words);
      const int type = e.io.iFrameType;
      ASSERT_TRUE(type >= 0 && type <= 2);
      ++seen[type];
      EXPECT_EQ(e.io.iCodecFrameType, type);
      EXPECT_EQ(e.io.iOutLen, type == 0 ? 10 : type == 1 ? 2 : 0);
      EXPECT_EQ(e.io.iBitRate, 8000);
      EXPECT_EQ(e.io.iSampleUsed, 80);
      EXPECT_EQ(type, st.frame_type);
      for (size_t i = 0; i < e.bytes.size(); ++i)
        ASSERT_EQ(e.bytes[i],
                  static_cast<uint8_t>(static_cast<uint16_t>(words[i / 2]) >> (i % 2 ? 0 : 8)))
            << "frame " << at / 80 << " byte " << i;
      if (type == 1) {
        EXPECT_EQ(e.bytes[1] & 1, 0) << "a SID frame's 16th bit is 0";
      }
    }
    if (vad == 0) {
      EXPECT_EQ(seen[1] + seen[2], 0) << "without VAD/DTX every frame is speech";
    } else {
      EXPECT_GT(seen[1], 0) << "the speech has pauses";
      EXPECT_GT(seen[2], 0);
    }
  }
}

TEST(G729Plugin, SplitChecks) {
  Instances inst;
  uint8_t payload[10] = {0}, buffer[32];
  _ZEV_CODEC_FRAME_ITEM_STRU items[24];
  int32_t count = -1;
  struct Case {
    bool nullHandle, nullPayload, nullBuffer, nullItems, nullCount;
    int32_t length;
    int32_t rc;
  } cases[] = {
      {false, true, false, false, false, 10, 205}, {true, false, false, false, false, 10, 205},
      {false, false, true, false, false, 10, 205}, {false, false, false, true, false, 10, 205},
      {false, false, false, false, true, 10, 205}, {false, true, true, true, true, 0, 205},
      {false, false, false, false, false, 0, 207},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Table()->pfnSplitPayload(
                  c.nullHandle ? nullptr : inst.dec, c.nullPayload ? nullptr : payload, c.length,
                  c.nullBuffer ? nullptr : buffer, c.nullItems ? nullptr : items,
                  c.nullCount ? nullptr : &count),
              c.rc);
    EXPECT_EQ(count, -1) << "the count is written only on success";
  }
}

// A payload is cut into 10-byte speech items while 10 bytes remain, then 2-byte SID items, at
// most 24; only the bytes that the items cover are copied, and a last single byte is dropped.
TEST(G729Plugin, SplitPayload) {
  Instances inst;
  struct Case {
    int32_t length;
    std::vector<int> items;  // item lengths
  } cases[] = {
      {22, {10, 10, 2}},
      {14, {10, 2, 2}},
      {300, std::vector<int>(24, 10)},
      {245, std::vector<int>(24, 10)},
      {10, {10}},
      {2, {2}},
      {12, {10, 2}},
      {21, {10, 10}},
      {1, {}},
      {-5, {}},
  };
  std::vector<uint8_t> payload(300);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    std::vector<uint8_t> buffer(320, 0xee);
    _ZEV_CODEC_FRAME_ITEM_STRU items[25] = {};
    int32_t count = -1;
    ASSERT_EQ(
        Table()->pfnSplitPayload(inst.dec, payload.data(), c.length, buffer.data(), items, &count),
        0);
    ASSERT_EQ(count, static_cast<int32_t>(c.items.size()));
    size_t at = 0;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(items[i].iFrameType, c.items[i] == 10 ? 0 : 1);
      EXPECT_EQ(items[i].pucData, buffer.data() + at);
      EXPECT_EQ(items[i].iLen, c.items[i]);
      EXPECT_EQ(items[i].iBitRate, 8000);
      at += static_cast<size_t>(c.items[i]);
    }
    EXPECT_EQ(items[c.items.size()].pucData, nullptr) << "no item beyond";
    EXPECT_TRUE(
        std::equal(buffer.begin(), buffer.begin() + static_cast<long>(at), payload.begin()));
    for (size_t i = at; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], 0xee) << "byte " << i << " is not covered by an item";
  }
  // The payload may already sit inside the buffer, shifted.
  std::vector<uint8_t> buffer(64);
  for (int i = 0; i < 22; ++i) buffer[5 + i] = static_cast<uint8_t>(i);
  _ZEV_CODEC_FRAME_ITEM_STRU items[3];
  int32_t count = 0;
  ASSERT_EQ(Table()->pfnSplitPayload(inst.dec, buffer.data() + 5, 22, buffer.data(), items, &count),
            0);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 22; ++i) ASSERT_EQ(buffer[i], i);
}

TEST(G729Plugin, DecodeChecks) {
  Instances inst;
  uint8_t frame[10] = {0};
  int16_t pcm[80];
  struct Case {
    bool nullHandle, nullIo, nullPcm, nullPayload;
    int32_t lost;
    int32_t payloadLen;
    int32_t rc;
  } cases[] = {
      {true, false, false, false, 0, 10, 205}, {false, true, false, false, 0, 10, 205},
      {false, false, true, false, 0, 10, 205}, {false, false, false, true, 0, 10, 205},
      {false, false, false, true, 2, 10, 205}, {false, false, false, true, 1, 0, 0},
      {false, false, false, true, 1, 10, 0},   {false, false, false, true, 0, 0, 0},
      {false, false, false, false, 0, 10, 0},  {false, false, false, false, -1, 10, 0},
  };
  for (const Case& c : cases) {
    _ZEV_CODEC_DECODE_IO_STRU io{};
    io.psPcm = c.nullPcm ? nullptr : pcm;
    io.pucPayload = c.nullPayload ? nullptr : frame;
    io.iPayloadLen = c.payloadLen;
    io.iSampleNum = -7;
    io.iSpeech = -7;
    const int32_t rc =
        Table()->pfnDecode(c.nullHandle ? nullptr : inst.dec, c.nullIo ? nullptr : &io, c.lost);
    EXPECT_EQ(rc, c.rc) << "lost " << c.lost << " length " << c.payloadLen;
    EXPECT_EQ(io.iSampleNum, rc == 0 ? 80 : -7);
  }
}

// Decoding leaves the caller's payload as it was: the same bytes decode the same way again.
// An item shorter than its frame type needs is decoded as a missing frame, and a lost value
// other than 0 and 1 counts as a received frame.
TEST(G729Plugin, DecodeReadsThePayloadOnly) {
  const Pcm speech = Speech(1.0, 8000);
  const auto frames = OurG729Encode(speech, false);
  ASSERT_GE(frames.size(), 40u);

  struct Case {
    const char* what;
    size_t keep;   // bytes of each item handed over
    int32_t lost;  // lost argument of each call
    bool as_lost;  // decodes as a run of missing frames
  } cases[] = {
      {"whole items", 10, 0, false},
      {"lost 2 is received", 10, 2, false},
      {"lost -1 is received", 10, -1, false},
      {"9 bytes of speech", 9, 0, true},
      {"no bytes", 0, 0, true},
      {"lost 1", 10, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instances a, b;
    for (size_t f = 0; f < 40; ++f) {
      std::vector<uint8_t> item(frames[f].begin(), frames[f].begin() + static_cast<long>(c.keep));
      const std::vector<uint8_t> before = item;
      const Decoded got = DecodeFrame(a.dec, item, 0, c.lost);
      ASSERT_EQ(got.rc, 0);
      EXPECT_EQ(item, before) << "frame " << f << ": the payload was changed";
      const Decoded want =
          c.as_lost ? DecodeFrame(b.dec, {}, 0, 1) : DecodeFrame(b.dec, frames[f], 0, 0);
      ASSERT_EQ(got.pcm, want.pcm) << "frame " << f;
      EXPECT_EQ(got.speech, want.speech);
    }
  }

  // The same bytes twice on two fresh decoders give the same output.
  Instances a;
  const std::vector<uint8_t>& item = frames[10];
  const Decoded first = DecodeFrame(a.dec, item, 0, 0);
  _ZEV_CODEC_INFO_STRU info = ValidSettings();
  ASSERT_EQ(Table()->pfnDecoderControl(a.dec, ZEV_CODEC_CTRL_INIT, &info), 0);
  const Decoded again = DecodeFrame(a.dec, item, 0, 0);
  EXPECT_EQ(first.pcm, again.pcm);
}

// The speech flag: 1 for speech and for a lost frame concealed as speech, 0 for SID frames,
// for the comfort noise that a lost frame continues after one, and for frames without data.
TEST(G729Plugin, DecodeSpeechFlag) {
  Instances inst(1);
  const Pcm silence(80 * 3, 0);
  const Pcm speech = Speech(0.5, 8000);
  std::vector<std::vector<uint8_t>> sid_frames, speech_frames;
  for (int f = 0; f < 3; ++f) sid_frames.push_back(EncodeFrame(inst.enc, &silence[80 * f]).bytes);
  ASSERT_EQ(sid_frames[0].size(), 2u);
  for (size_t at = 0; at + 80 <= speech.size(); at += 80) {
    const auto bytes = EncodeFrame(inst.enc, &speech[at]).bytes;
    if (bytes.size() == 10) speech_frames.push_back(bytes);
  }
  ASSERT_FALSE(speech_frames.empty());

  struct Step {
    const std::vector<uint8_t>* frame;  // null: lost
    int32_t type;
    int32_t speech;
  } steps[] = {
      {&speech_frames[0], 0, 1}, {nullptr, 0, 1},
      {&sid_frames[0], 1, 0},    {nullptr, 0, 0},
      {nullptr, 0, 0},           {&speech_frames[1 % speech_frames.size()], 0, 1},
      {&sid_frames[0], 1, 0},    {&speech_frames[0], 0, 1},
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    const Step& s = steps[i];
    const Decoded d =
        s.frame ? DecodeFrame(inst.dec, *s.frame, s.type, 0) : DecodeFrame(inst.dec, {}, 0, 1);
    ASSERT_EQ(d.rc, 0);
    EXPECT_EQ(d.speech, s.speech) << "step " << i;
  }
}

// Speech with pauses through the slots, VAD/DTX on: several frames per payload cut by slot 11
// and decoded by slot 12 with the untransmitted frames as lost ones, equal to the decoder fed
// directly; control operation 2 starts the decoder over.
TEST(G729Plugin, EndToEndThroughTheSlots) {
  const Pcm speech = Speech(4.0, 8000);
  const auto frames = OurG729Encode(speech, true);
  Instances inst;
  Pcm decoded;
  size_t f = 0;
  while (f < frames.size()) {
    if (frames[f].empty()) {
      const Decoded d = DecodeFrame(inst.dec, {}, 0, 1);
      decoded.insert(decoded.end(), d.pcm.begin(), d.pcm.end());
      ++f;
      continue;
    }
    // Up to three speech frames, or one SID frame, per payload.
    std::vector<uint8_t> payload;
    for (int n = 0; n < 3 && f < frames.size() && frames[f].size() == 10; ++n, ++f)
      payload.insert(payload.end(), frames[f].begin(), frames[f].end());
    if (payload.empty()) payload = frames[f++];
    uint8_t buffer[32];
    _ZEV_CODEC_FRAME_ITEM_STRU items[24];
    int32_t count = 0;
    ASSERT_EQ(Table()->pfnSplitPayload(inst.dec, payload.data(),
                                       static_cast<int32_t>(payload.size()), buffer, items, &count),
              0);
    for (int32_t i = 0; i < count; ++i) {
      int16_t pcm[80];
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm;
      io.iFrameType = items[i].iFrameType;
      io.pucPayload = items[i].pucData;
      io.iPayloadLen = items[i].iLen;
      ASSERT_EQ(Table()->pfnDecode(inst.dec, &io, 0), 0);
      decoded.insert(decoded.end(), pcm, pcm + 80);
    }
  }
  EXPECT_EQ(decoded, OurG729Decode(frames));

  _ZEV_CODEC_INFO_STRU info = ValidSettings();
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_INIT, &info), 0);
  const Decoded d = DecodeFrame(inst.dec, frames[0], frames[0].size() == 10 ? 0 : 1, 0);
  EXPECT_TRUE(std::equal(d.pcm.begin(), d.pcm.end(), decoded.begin()));
}

}  // namespace
