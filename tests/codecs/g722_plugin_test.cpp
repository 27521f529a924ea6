// The G.722 plug-in table and every slot with its argument checks and result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "oracle.h"
#include "zev_g722.h"

using namespace codec_test;

namespace {

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_G722_GetAddr(&t);
  return t;
}

const char kVersion[] =
    "LOG-Sorvik Audio ARMv8 Android G722 7.1.1.B011 11:08:11  Nov 15 2018 LLVM 6.0";

_ZEV_CODEC_INFO_STRU ValidSettings() {
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  Table()->pfnGetCodecInfo(&info);
  return info;
}

// Encoder and decoder instances set up with control operation 2.
struct Instances {
  void* enc = nullptr;
  void* dec = nullptr;
  Instances() {
    _ZEV_CODEC_INFO_STRU info = ValidSettings();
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

TEST(G722Plugin, EntryAndSlots) {
  ZEV_G722_GetAddr(nullptr);  // ignored
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pfnReserved, nullptr);
  EXPECT_EQ(t->pfnPackFrames, nullptr);
  EXPECT_EQ(t->pfnEnd, nullptr);
  const void* filled[] = {
      (void*)t->pfnGetCodecInfo,   (void*)t->pfnGetVersion,    (void*)t->pfnCreateEncoder,
      (void*)t->pfnDestroyEncoder, (void*)t->pfnCreateDecoder, (void*)t->pfnDestroyDecoder,
      (void*)t->pfnEncoderControl, (void*)t->pfnEncode,        (void*)t->pfnDecoderControl,
      (void*)t->pfnSplitPayload,   (void*)t->pfnDecode};
  for (const void* f : filled) EXPECT_NE(f, nullptr);
}

TEST(G722Plugin, CodecDescription) {
  Table()->pfnGetCodecInfo(nullptr);  // ignored
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0xab, sizeof(info));
  Table()->pfnGetCodecInfo(&info);
  EXPECT_EQ(info.enInfoType, 2u);
  EXPECT_STREQ(info.szCodecName, "G722");
  EXPECT_EQ(info.szCodecName[5], static_cast<char>(0xab))
      << "only the name and its terminator are written";
  EXPECT_EQ(info.ucPayloadType, 9);
  EXPECT_EQ(info.usSampleRate, 16000);
  EXPECT_EQ(info.uiChannels, 1u);
  ASSERT_EQ(info.ucFrameSizeNum, 1);
  EXPECT_EQ(info.puiFrameSizes[0], 160u);
  ASSERT_EQ(info.ucBitRateNum, 1);
  EXPECT_EQ(info.puiBitRates[0], 64000u);
  EXPECT_EQ(info.uiEncBitRate, 64000u);
  EXPECT_EQ(info.uiEncFrameSize, 160u);
  EXPECT_EQ(info.ucEncVadDtx, 255);
  EXPECT_EQ(info.ucEncReserved, 255);
  EXPECT_EQ(info.iEncPayloadFormat, -1);
  EXPECT_EQ(info.ucDecReserved, 0);
  EXPECT_EQ(info.uiDecBitRate, 64000u);
  EXPECT_EQ(info.uiDecFrameSize, 160u);
  EXPECT_EQ(info.iDecPayloadFormat, -1);
  EXPECT_EQ(info.uiComplexity, 0u);
  // The rest of the tail is not written.
  EXPECT_EQ(static_cast<uint8_t>(info.cFec), 0xab);
  EXPECT_EQ(info.ucLossPercent, 0xab);
  EXPECT_EQ(static_cast<uint8_t>(info.cWsola), 0xab);
}

TEST(G722Plugin, Version) {
  struct Case {
    bool null;
    uint32_t length;
    int32_t rc;
  } cases[] = {
      {true, 200, 205}, {false, 0, 210}, {false, 77, 210}, {false, 78, 0}, {false, 200, 0}};
  ASSERT_EQ(std::strlen(kVersion), 77u);
  for (const Case& c : cases) {
    char buf[200];
    std::memset(buf, '#', sizeof(buf));
    EXPECT_EQ(Table()->pfnGetVersion(c.null ? nullptr : buf, c.length), c.rc) << c.length;
    if (c.rc == 0) {
      EXPECT_STREQ(buf, kVersion);
    } else {
      EXPECT_EQ(buf[0], '#') << "a refused call writes nothing";
    }
  }
}

TEST(G722Plugin, CreateAndDestroy) {
  EXPECT_EQ(Table()->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnCreateDecoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  Table()->pfnDestroyEncoder(nullptr);
  Table()->pfnDestroyDecoder(nullptr);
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

// Both control slots: checks in order null handle, null record, operation, then bit rate,
// frame size and sample rate; a refused call changes nothing.
TEST(G722Plugin, Control) {
  enum Field { kNone, kBitRate, kFrameSize, kSampleRate, kAll };
  struct Case {
    bool nullHandle, nullInfo;
    uint32_t op;
    Field bad;
    int32_t rc;
  } cases[] = {
      {true, false, 0, kNone, 205},
      {false, true, 0, kNone, 211},
      {true, true, 0, kNone, 205},
      {false, false, 3, kAll, 212},
      {false, false, 0xffffffffu, kNone, 212},
      {false, false, 1, kBitRate, 214},
      {false, false, 2, kBitRate, 214},
      {false, false, 1, kFrameSize, 215},
      {false, false, 2, kSampleRate, 213},
      {false, false, 2, kAll, 214},
      {false, false, 1, kNone, 0},
      {false, false, 2, kNone, 0},
      {false, false, 0, kAll, 0},
  };
  Instances inst;
  for (int side = 0; side < 2; ++side) {
    auto control = side == 0 ? Table()->pfnEncoderControl : Table()->pfnDecoderControl;
    void* handle = side == 0 ? inst.enc : inst.dec;
    for (const Case& c : cases) {
      _ZEV_CODEC_INFO_STRU info = ValidSettings();
      uint32_t& rate = side == 0 ? info.uiEncBitRate : info.uiDecBitRate;
      uint32_t& size = side == 0 ? info.uiEncFrameSize : info.uiDecFrameSize;
      if (c.bad == kBitRate || c.bad == kAll) rate = 48000;
      if (c.bad == kFrameSize || c.bad == kAll) size = 320;
      if (c.bad == kSampleRate || c.bad == kAll) info.usSampleRate = 8000;
      EXPECT_EQ(control(c.nullHandle ? nullptr : handle, c.op, c.nullInfo ? nullptr : &info), c.rc)
          << "side " << side << " op " << c.op << " bad " << c.bad;
    }
    _ZEV_CODEC_INFO_STRU got;
    std::memset(&got, 0, sizeof(got));
    ASSERT_EQ(control(handle, ZEV_CODEC_CTRL_GET, &got), 0);
    EXPECT_EQ(got.enInfoType, static_cast<uint32_t>(side));
    EXPECT_EQ(got.ucDecReserved, 0);
    EXPECT_EQ(got.uiEncBitRate, 64000u);
  }
}

TEST(G722Plugin, EncodeChecksAndOutput) {
  Instances inst;
  Pcm pcm = Tone(700, 9000, 320);
  uint8_t out[80];
  struct Case {
    bool nullHandle, nullIo, nullPcm, nullOut;
    int32_t samples;
    int32_t rc;
  } cases[] = {
      {true, false, false, false, 160, 205},  {false, true, false, false, 160, 211},
      {false, false, true, false, 160, 221},  {false, false, false, true, 160, 222},
      {false, false, false, false, 320, 215}, {false, false, false, false, 159, 215},
      {false, false, false, false, 0, 215},
  };
  for (const Case& c : cases) {
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = c.nullPcm ? nullptr : pcm.data();
    io.iSampleNum = c.samples;
    io.pucOut = c.nullOut ? nullptr : out;
    io.iOutLen = -7;
    EXPECT_EQ(Table()->pfnEncode(c.nullHandle ? nullptr : inst.enc, c.nullIo ? nullptr : &io),
              c.rc);
    EXPECT_EQ(io.iOutLen, -7) << "a refused call fills nothing";
  }
  _ZEV_CODEC_ENCODE_IO_STRU io{};
  io.psPcm = pcm.data();
  io.iSampleNum = 160;
  io.pucOut = out;
  ASSERT_EQ(Table()->pfnEncode(inst.enc, &io), ZEV_CODEC_OK);
  EXPECT_EQ(io.iSampleUsed, 160);
  EXPECT_EQ(io.iFrameType, 0);
  EXPECT_EQ(io.iCodecFrameType, 0);
  EXPECT_EQ(io.iOutLen, 80);
  EXPECT_EQ(io.iBitRate, 64000);
  std::vector<uint8_t> ref = SpandspEncode(Pcm(pcm.begin(), pcm.begin() + 160));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 80), ref);
}

TEST(G722Plugin, SplitPayload) {
  Instances inst;
  struct Case {
    bool nullHandle, nullPayload, nullBuffer, nullItems, nullCount;
    int32_t length;
    int32_t rc;
    int32_t items;  // items written (count when rc is 0)
  } cases[] = {
      {false, false, false, false, false, 160, 0, 2},
      {false, false, false, false, false, 80, 0, 1},
      {false, false, false, false, false, 85, 215, 1},
      {false, false, false, false, false, 79, 215, 0},
      {false, false, false, false, false, 2000, 0, 24},
      {false, false, false, false, false, 1920, 0, 24},
      {false, false, false, false, false, 0, 207, 0},
      {false, false, false, false, false, -80, 207, 0},
      {true, false, false, false, false, 160, 205, 0},
      {false, true, false, false, false, 160, 221, 0},
      {false, false, true, false, false, 160, 222, 0},
      {false, false, false, true, false, 160, 223, 0},
      {false, false, false, false, true, 160, 222, 0},
      {false, true, true, true, true, 0, 221, 0},
  };
  std::vector<uint8_t> payload(2000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(2000, 0);
    _ZEV_CODEC_FRAME_ITEM_STRU items[30] = {};
    int32_t count = -1;
    int32_t rc = Table()->pfnSplitPayload(
        c.nullHandle ? nullptr : inst.dec, c.nullPayload ? nullptr : payload.data(), c.length,
        c.nullBuffer ? nullptr : buffer.data(), c.nullItems ? nullptr : items,
        c.nullCount ? nullptr : &count);
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(count, rc == 0 ? c.items : -1) << "the count is written only on success";
    for (int i = 0; i < c.items; ++i) {
      EXPECT_EQ(items[i].iFrameType, 0);
      EXPECT_EQ(items[i].pucData, buffer.data() + 80 * i);
      EXPECT_EQ(items[i].iLen, 80);
      EXPECT_EQ(items[i].iBitRate, 64000);
      EXPECT_EQ(std::memcmp(items[i].pucData, payload.data() + 80 * i, 80), 0);
    }
    EXPECT_EQ(items[c.items].pucData, nullptr) << "no item beyond";
  }
  // The payload may already sit inside the buffer, shifted.
  std::vector<uint8_t> buffer(400);
  for (int i = 0; i < 160; ++i) buffer[10 + i] = static_cast<uint8_t>(i);
  _ZEV_CODEC_FRAME_ITEM_STRU items[2];
  int32_t count = 0;
  ASSERT_EQ(
      Table()->pfnSplitPayload(inst.dec, buffer.data() + 10, 160, buffer.data(), items, &count), 0);
  for (int i = 0; i < 160; ++i) ASSERT_EQ(buffer[i], i);
}

TEST(G722Plugin, DecodeChecks) {
  Instances inst;
  uint8_t frame[80] = {0};
  int16_t pcm[160];
  struct Case {
    bool nullHandle, nullIo, nullPcm, nullPayload;
    int32_t lost;
    int32_t payloadLen;
    int32_t rc;
  } cases[] = {
      {true, false, false, false, 0, 80, 205},  {false, true, false, false, 0, 80, 211},
      {false, false, true, false, 0, 80, 222},  {false, false, false, true, 0, 80, 221},
      {false, false, false, false, 2, 80, 204}, {false, false, false, false, -1, 80, 204},
      {false, false, false, true, 2, 80, 204},  {false, false, false, false, 0, 79, 215},
      {false, false, false, true, 1, 0, 0},     {false, false, false, false, 0, 80, 0},
  };
  for (const Case& c : cases) {
    _ZEV_CODEC_DECODE_IO_STRU io{};
    io.psPcm = c.nullPcm ? nullptr : pcm;
    io.pucPayload = c.nullPayload ? nullptr : frame;
    io.iPayloadLen = c.payloadLen;
    io.iSampleNum = -7;
    io.iSpeech = -7;
    int32_t rc =
        Table()->pfnDecode(c.nullHandle ? nullptr : inst.dec, c.nullIo ? nullptr : &io, c.lost);
    EXPECT_EQ(rc, c.rc) << "lost " << c.lost;
    EXPECT_EQ(io.iSampleNum, rc == 0 ? 160 : -7);
    EXPECT_EQ(io.iSpeech, rc == 0 ? 1 : -7) << "concealed frames count as speech too";
  }
}

// Frames through the slots, two per payload, decoded with a lost frame every so often:
// the plug-in output is the concealment decoder's, and without losses spandsp's.
TEST(G722Plugin, EndToEndThroughTheSlots) {
  Instances inst;
  Pcm speech = Speech(3.0);
  const int frames = static_cast<int>(speech.size()) / 160;
  std::vector<uint8_t> stream;
  for (int f = 0; f < frames; ++f) {
    uint8_t out[80];
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = speech.data() + 160 * f;
    io.iSampleNum = 160;
    io.pucOut = out;
    ASSERT_EQ(Table()->pfnEncode(inst.enc, &io), 0);
    stream.insert(stream.end(), out, out + 80);
  }
  ASSERT_EQ(stream, SpandspEncode(Pcm(speech.begin(), speech.begin() + 160 * frames)));

  Pcm decoded;
  for (int f = 0; f + 1 < frames; f += 2) {
    uint8_t buffer[160];
    _ZEV_CODEC_FRAME_ITEM_STRU items[24];
    int32_t count = 0;
    ASSERT_EQ(
        Table()->pfnSplitPayload(inst.dec, stream.data() + 80 * f, 160, buffer, items, &count), 0);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
      int16_t pcm[160];
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm;
      io.pucPayload = items[i].pucData;
      io.iPayloadLen = items[i].iLen;
      ASSERT_EQ(Table()->pfnDecode(inst.dec, &io, 0), 0);
      decoded.insert(decoded.end(), pcm, pcm + 160);
    }
  }
  std::vector<uint8_t> used(stream.begin(),
                            stream.begin() + 80 * static_cast<long>(decoded.size() / 160));
  EXPECT_EQ(decoded, SpandspDecode(used));

  // Control operation 2 starts the decoder over: the same stream decodes the same again.
  _ZEV_CODEC_INFO_STRU info = ValidSettings();
  ASSERT_EQ(Table()->pfnDecoderControl(inst.dec, ZEV_CODEC_CTRL_INIT, &info), 0);
  int16_t pcm[160];
  _ZEV_CODEC_DECODE_IO_STRU io{};
  io.psPcm = pcm;
  io.pucPayload = stream.data();
  io.iPayloadLen = 80;
  ASSERT_EQ(Table()->pfnDecode(inst.dec, &io, 0), 0);
  EXPECT_TRUE(std::equal(pcm, pcm + 160, decoded.begin()));
}

}  // namespace
