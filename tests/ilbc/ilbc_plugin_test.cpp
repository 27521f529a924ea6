// The iLBC plug-in over a double of its codec interface: the slots, their checks and codes,
// the split of received payloads and which codec calls each slot makes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ilbc_double.h"
#include "zev_ilbc.h"

namespace {

using Calls = std::vector<std::string>;

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_iLBC_GetAddr(&t);
  return t;
}

_ZEV_CODEC_INFO_STRU Settings(uint32_t frame, uint32_t bit_rate) {
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  Table()->pfnGetCodecInfo(&info);
  info.uiEncFrameSize = info.uiDecFrameSize = frame;
  info.uiEncBitRate = info.uiDecBitRate = bit_rate;
  return info;
}

class IlbcPlugin : public testing::Test {
 protected:
  void SetUp() override {
    ilbc_double::Reset();
    ASSERT_EQ(Table()->pfnCreateEncoder(&enc_), ZEV_CODEC_OK);
    ASSERT_EQ(Table()->pfnCreateDecoder(&dec_), ZEV_CODEC_OK);
    ilbc_double::Calls().clear();
  }
  void TearDown() override {
    Table()->pfnDestroyEncoder(enc_);
    Table()->pfnDestroyDecoder(dec_);
  }
  int Split(const std::vector<uint8_t>& payload, std::vector<uint8_t>* buffer,
            std::vector<_ZEV_CODEC_FRAME_ITEM_STRU>* items) {
    buffer->assign(payload.size() + 16, 0xAB);
    items->assign(16, _ZEV_CODEC_FRAME_ITEM_STRU{});
    int32_t count = -1;
    const int rc =
        Table()->pfnSplitPayload(dec_, payload.data(), static_cast<int32_t>(payload.size()),
                                 buffer->data(), items->data(), &count);
    items->resize(count < 0 ? 0 : count);
    return rc;
  }
  void* enc_ = nullptr;
  void* dec_ = nullptr;
};

TEST_F(IlbcPlugin, TableDescriptionAndVersion) {
  ZEV_iLBC_GetAddr(nullptr);
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  EXPECT_EQ(t->pfnPackFrames, nullptr);
  EXPECT_EQ(t->pfnEnd, nullptr);
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0x5c, sizeof(info));
  t->pfnGetCodecInfo(&info);
  t->pfnGetCodecInfo(nullptr);
  EXPECT_EQ(info.enInfoType, ZEV_CODEC_INFO_DESCRIPTION);
  EXPECT_STREQ(info.szCodecName, "iLBC");
  EXPECT_EQ(info.ucPayloadType, 98);
  EXPECT_EQ(info.usSampleRate, 8000);
  EXPECT_EQ(info.uiChannels, 1u);
  ASSERT_EQ(info.ucFrameSizeNum, 2);
  EXPECT_EQ(info.puiFrameSizes[0], 240u);
  EXPECT_EQ(info.puiFrameSizes[1], 160u);
  ASSERT_EQ(info.ucBitRateNum, 2);
  EXPECT_EQ(info.puiBitRates[0], 13333u);
  EXPECT_EQ(info.puiBitRates[1], 15200u);
  EXPECT_EQ(info.uiEncBitRate, 15200u);
  EXPECT_EQ(info.uiEncFrameSize, 160u);
  EXPECT_EQ(info.uiDecBitRate, 15200u);
  EXPECT_EQ(info.uiDecFrameSize, 160u);
  EXPECT_EQ(info.ucEncVadDtx, 255);
  EXPECT_EQ(info.ucEncReserved, 255);
  EXPECT_EQ(info.ucDecReserved, 255);
  EXPECT_EQ(info.iEncPayloadFormat, -1);
  EXPECT_EQ(info.iDecPayloadFormat, -1);
  EXPECT_EQ(info.uiComplexity, 0x5c5c5c5cu);  // the tail is not written
  EXPECT_EQ(info.cWsola, 0x5c);

  const std::string text =
      "LOG-Sorvik Audio ARMv8 Android iLBC 7.1.1.B011 11:18:55  Nov 15 2018 LLVM 6.0";
  ASSERT_EQ(text.size(), 77u);
  char buf[100];
  std::memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(t->pfnGetVersion(buf, 77), ZEV_CODEC_ERR_BAD_VALUE);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(t->pfnGetVersion(buf, 78), ZEV_CODEC_OK);
  EXPECT_EQ(std::string(buf), text);
  EXPECT_EQ(t->pfnGetVersion(nullptr, 78), ZEV_CODEC_ERR_NULL_HANDLE);
}

TEST_F(IlbcPlugin, CreateInitialisesInTwentyMillisecondMode) {
  void* e = nullptr;
  void* d = nullptr;
  ASSERT_EQ(Table()->pfnCreateEncoder(&e), ZEV_CODEC_OK);
  ASSERT_EQ(Table()->pfnCreateDecoder(&d), ZEV_CODEC_OK);
  EXPECT_EQ(ilbc_double::Calls(),
            (Calls{"create enc", "init enc 20", "create dec", "init dec 20"}));
  Table()->pfnDestroyEncoder(e);
  Table()->pfnDestroyDecoder(d);
  Table()->pfnDestroyEncoder(nullptr);
  EXPECT_EQ(Table()->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);

  ilbc_double::fail_create = true;
  e = d = &e;
  EXPECT_EQ(Table()->pfnCreateEncoder(&e), ZEV_CODEC_ERR_NO_MEMORY);
  EXPECT_EQ(Table()->pfnCreateDecoder(&d), ZEV_CODEC_ERR_NO_MEMORY);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(d, nullptr);
}

TEST_F(IlbcPlugin, Control) {
  struct Case {
    uint32_t op, frame, bit_rate;
    int code;
    const char* init;  // the codec call it makes, if any
  };
  const Case cases[] = {
      {1, 160, 15200, ZEV_CODEC_OK, "20"},
      {2, 240, 13333, ZEV_CODEC_OK, "30"},
      {1, 160, 13333, ZEV_CODEC_ERR_BAD_VALUE, nullptr},
      {2, 240, 15200, ZEV_CODEC_ERR_BAD_VALUE, nullptr},
      {1, 320, 15200, ZEV_CODEC_ERR_BAD_VALUE, nullptr},
      {3, 160, 15200, ZEV_CODEC_ERR_BAD_VALUE, nullptr},
      {0xffffffffu, 160, 15200, ZEV_CODEC_ERR_BAD_VALUE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " " << c.frame << "/" << c.bit_rate);
    for (bool encoder : {true, false}) {
      ilbc_double::Calls().clear();
      _ZEV_CODEC_INFO_STRU info = Settings(c.frame, c.bit_rate);
      auto control = encoder ? Table()->pfnEncoderControl : Table()->pfnDecoderControl;
      EXPECT_EQ(control(encoder ? enc_ : dec_, c.op, &info), c.code);
      Calls want;
      if (c.init) want.push_back(std::string("init ") + (encoder ? "enc " : "dec ") + c.init);
      EXPECT_EQ(ilbc_double::Calls(), want);
    }
  }
  // Operation 0 reports the instance's mode (30 ms after the cases above).
  _ZEV_CODEC_INFO_STRU got;
  std::memset(&got, 0, sizeof(got));
  ASSERT_EQ(Table()->pfnEncoderControl(enc_, 0, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.enInfoType, ZEV_CODEC_INFO_ENCODER);
  EXPECT_EQ(got.uiEncFrameSize, 240u);
  EXPECT_EQ(got.uiEncBitRate, 13333u);
  ASSERT_EQ(Table()->pfnDecoderControl(dec_, 0, &got), ZEV_CODEC_OK);
  EXPECT_EQ(got.enInfoType, ZEV_CODEC_INFO_DECODER);
  EXPECT_EQ(got.uiDecFrameSize, 240u);
  EXPECT_EQ(got.uiDecBitRate, 13333u);
  EXPECT_EQ(got.uiEncFrameSize, 160u);
  EXPECT_EQ(got.uiEncBitRate, 15200u);
  EXPECT_EQ(Table()->pfnEncoderControl(nullptr, 0, &got), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnDecoderControl(dec_, 0, nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
}

TEST_F(IlbcPlugin, EncodeOneFramePerCall) {
  struct Case {
    int mode, samples, code;
  };
  const Case cases[] = {{20, 480, ZEV_CODEC_OK},
                        {20, 160, ZEV_CODEC_OK},
                        {20, 100, ZEV_CODEC_ERR_SAMPLE_NUM},
                        {20, 2000, ZEV_CODEC_ERR_SAMPLE_NUM},
                        {20, 0, ZEV_CODEC_ERR_SAMPLE_NUM},
                        {20, 1920, ZEV_CODEC_OK},
                        {30, 240, ZEV_CODEC_OK},
                        {30, 160, ZEV_CODEC_ERR_SAMPLE_NUM},
                        {30, 1920, ZEV_CODEC_OK},
                        {30, -240, ZEV_CODEC_ERR_SAMPLE_NUM}};
  std::vector<int16_t> pcm(2000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(0x100 + i);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " ms, " << c.samples << " samples");
    _ZEV_CODEC_INFO_STRU info = Settings(c.mode == 30 ? 240 : 160, c.mode == 30 ? 13333 : 15200);
    ASSERT_EQ(Table()->pfnEncoderControl(enc_, 1, &info), ZEV_CODEC_OK);
    ilbc_double::Calls().clear();
    uint8_t out[64];
    std::memset(out, 0, sizeof(out));
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = pcm.data();
    io.iSampleNum = c.samples;
    io.pucOut = out;
    io.iCodecFrameType = 77;
    ASSERT_EQ(Table()->pfnEncode(enc_, &io), c.code);
    if (c.code != ZEV_CODEC_OK) {
      EXPECT_TRUE(ilbc_double::Calls().empty());
      continue;
    }
    const int bytes = c.mode == 30 ? 50 : 38;
    EXPECT_EQ(ilbc_double::Calls(), Calls{"encode " + std::to_string(c.mode)});
    EXPECT_EQ(io.iSampleUsed, c.mode == 30 ? 240 : 160);
    EXPECT_EQ(io.iOutLen, bytes);
    EXPECT_EQ(io.iFrameType, 0);
    EXPECT_EQ(io.iBitRate, c.mode == 30 ? 13333 : 15200);
    EXPECT_EQ(io.iCodecFrameType, 77);  // not written
    EXPECT_EQ(out[0], 0xE0 + c.mode / 10);
    EXPECT_EQ(out[1], 0x00);  // the first sample, 0x100
    EXPECT_EQ(out[bytes - 1], 0xEE);
    EXPECT_EQ(out[bytes], 0);
  }
  _ZEV_CODEC_ENCODE_IO_STRU io{};
  EXPECT_EQ(Table()->pfnEncode(enc_, &io), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnEncode(nullptr, &io), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnEncode(enc_, nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
}

TEST_F(IlbcPlugin, SplitPayloads) {
  struct Case {
    int length;
    int items, item_len;
    const char* reinit;  // the decoder's re-initialisation, if any
  };
  // In order: the decoder starts in mode 20.
  const Case cases[] = {
      {76, 2, 38, nullptr},           {100, 2, 50, "init dec 30"}, {80, 2, 38, "init dec 20"},
      {1900, 8, 50, "init dec 30"},   {50, 1, 50, nullptr},        {38, 1, 38, "init dec 20"},
      {38 * 13 + 5, 12, 38, nullptr}, {20, 0, 38, nullptr},        {50, 1, 50, "init dec 30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ilbc_double::Calls().clear();
    std::vector<uint8_t> payload(c.length);
    for (int i = 0; i < c.length; ++i) payload[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> buffer;
    std::vector<_ZEV_CODEC_FRAME_ITEM_STRU> items;
    ASSERT_EQ(Split(payload, &buffer, &items), ZEV_CODEC_OK);
    EXPECT_EQ(ilbc_double::Calls(), c.reinit ? Calls{c.reinit} : Calls{});
    ASSERT_EQ(static_cast<int>(items.size()), c.items);
    for (int i = 0; i < c.items; ++i) {
      EXPECT_EQ(items[i].iFrameType, -1);
      EXPECT_EQ(items[i].iBitRate, -1);
      EXPECT_EQ(items[i].iLen, c.item_len);
      EXPECT_EQ(items[i].pucData, buffer.data() + i * c.item_len);
      EXPECT_EQ(std::memcmp(items[i].pucData, payload.data() + i * c.item_len, c.item_len), 0);
    }
    // Only the bytes of the items are copied.
    const size_t copied = static_cast<size_t>(c.items) * c.item_len;
    for (size_t i = copied; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << i;
  }
}

TEST_F(IlbcPlugin, SplitChecksAndOverlap) {
  std::vector<uint8_t> buf(200);
  _ZEV_CODEC_FRAME_ITEM_STRU items[12];
  int32_t count = 0;
  auto split = Table()->pfnSplitPayload;
  EXPECT_EQ(split(dec_, nullptr, 38, buf.data(), items, &count), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(split(nullptr, buf.data(), 38, buf.data(), items, &count), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(split(dec_, buf.data(), 38, nullptr, items, &count), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(split(dec_, buf.data(), 38, buf.data(), nullptr, &count), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(split(dec_, buf.data(), 38, buf.data(), items, nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(split(dec_, buf.data(), 0, buf.data(), items, &count), ZEV_CODEC_ERR_EMPTY_PAYLOAD);
  EXPECT_EQ(split(dec_, buf.data(), -5, buf.data(), items, &count), ZEV_CODEC_ERR_EMPTY_PAYLOAD);
  // The payload lies inside the buffer, ten bytes in: the frames move to its start intact.
  for (int i = 0; i < 200; ++i) buf[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(split(dec_, buf.data() + 10, 76, buf.data(), items, &count), ZEV_CODEC_OK);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < 76; ++i) ASSERT_EQ(buf[i], i + 10);
}

TEST_F(IlbcPlugin, Decode) {
  int16_t pcm[260];
  auto fill = [&] {
    for (int16_t& s : pcm) s = 0x3333;
  };
  std::vector<uint8_t> frame(50, 0);
  frame[0] = 5;
  _ZEV_CODEC_DECODE_IO_STRU io{};
  io.psPcm = pcm;
  io.pucPayload = frame.data();

  struct Case {
    int lost, len;
    int code;
    const char* call;
    int first, speech;  // first sample written (0x3333: untouched), iSpeech after
  };
  const Case cases[] = {
      {0, 38, ZEV_CODEC_OK, "decode 20 38", 2005, 1},
      {1, 0, ZEV_CODEC_OK, "conceal 20", -7, 9},
      {3, 38, ZEV_CODEC_OK, nullptr, 0, 9},
      {-1, 38, ZEV_CODEC_OK, nullptr, 0, 9},
      {0, 37, ZEV_CODEC_ERR_BAD_VALUE, nullptr, 0x3333, 9},
      {0, 50, ZEV_CODEC_ERR_BAD_VALUE, nullptr, 0x3333, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lost " << c.lost << " len " << c.len);
    fill();
    ilbc_double::Calls().clear();
    io.iPayloadLen = c.len;
    io.iSpeech = 9;
    io.iSampleNum = -3;
    EXPECT_EQ(Table()->pfnDecode(dec_, &io, c.lost), c.code);
    EXPECT_EQ(ilbc_double::Calls(), c.call ? Calls{c.call} : Calls{});
    EXPECT_EQ(pcm[0], c.first);
    EXPECT_EQ(io.iSpeech, c.speech);
    EXPECT_EQ(io.iSampleNum, c.code == ZEV_CODEC_OK ? 160 : -3);
    EXPECT_EQ(pcm[160], 0x3333);
  }
  // A frame the codec refuses: refused, output untouched.
  ilbc_double::fail_decode = true;
  fill();
  io.iPayloadLen = 38;
  EXPECT_EQ(Table()->pfnDecode(dec_, &io, 0), ZEV_CODEC_ERR_BAD_VALUE);
  EXPECT_EQ(pcm[0], 0x3333);
  ilbc_double::fail_decode = false;
  // 30 ms mode: 240 samples; lost 1 needs no payload.
  _ZEV_CODEC_INFO_STRU info = Settings(240, 13333);
  ASSERT_EQ(Table()->pfnDecoderControl(dec_, 2, &info), ZEV_CODEC_OK);
  io.iPayloadLen = 50;
  ASSERT_EQ(Table()->pfnDecode(dec_, &io, 0), ZEV_CODEC_OK);
  EXPECT_EQ(io.iSampleNum, 240);
  EXPECT_EQ(pcm[239], 3005 + 239);
  io.pucPayload = nullptr;
  ASSERT_EQ(Table()->pfnDecode(dec_, &io, 1), ZEV_CODEC_OK);
  EXPECT_EQ(Table()->pfnDecode(dec_, &io, 0), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnDecode(nullptr, &io, 1), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(Table()->pfnDecode(dec_, nullptr, 1), ZEV_CODEC_ERR_NULL_HANDLE);
  io.psPcm = nullptr;
  EXPECT_EQ(Table()->pfnDecode(dec_, &io, 1), ZEV_CODEC_ERR_NULL_HANDLE);
}

}  // namespace
