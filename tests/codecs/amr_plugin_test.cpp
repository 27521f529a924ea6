// The AMR narrowband plug-in through its table: description and version, the control checks in
// their order, encode and decode with their refusals, and a whole path (encode, pack, split,
// decode) against the core's own encoder and decoder fed directly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "amr_payload_harness.h"
#include "amrnb_dec_harness.h"
#include "amrnb_enc_harness.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_AMR_GetAddr(&t);
  return t;
}

struct Codec : codec_test::PluginPair {
  Codec() : PluginPair(Table()) {}
};

TEST(AmrPlugin, DescriptionAndVersion) {
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pfnEnd, nullptr);
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
  _ZEV_CODEC_INFO_STRU info{};
  t->pfnGetCodecInfo(&info);
  EXPECT_STREQ(info.szCodecName, "AMR");
  EXPECT_EQ(info.ucPayloadType, 109);
  EXPECT_EQ(info.usSampleRate, 8000);
  EXPECT_EQ(info.ucBitRateNum, 8);
  EXPECT_EQ(info.puiBitRates[0], 4750u);
  EXPECT_EQ(info.puiBitRates[7], 12200u);
  EXPECT_EQ(info.puiFrameSizes[0], 160u);
  EXPECT_EQ(info.uiEncBitRate, 12200u);
  EXPECT_EQ(info.ucEncReserved, 255);
  EXPECT_EQ(info.iDecPayloadFormat, 0);
  char text[128];
  ASSERT_EQ(t->pfnGetVersion(text, sizeof(text)), 0);
  EXPECT_STREQ(text,
               "LOG-Sorvik Audio ARMv8 Android AMRNB 7.1.1.B011 10:23:57  Nov 15 2018  LLVM6.0");
  const uint32_t need = static_cast<uint32_t>(std::strlen(text) + 1);
  EXPECT_EQ(t->pfnGetVersion(text, need - 1), ZEV_CODEC_ERR_VERSION_BUF);
  EXPECT_EQ(t->pfnGetVersion(nullptr, 128), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(t->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  t->pfnDestroyEncoder(nullptr);
  t->pfnDestroyDecoder(nullptr);
}

TEST(AmrPlugin, ControlChecksInOrder) {
  Codec c;
  struct Case {
    const char* what;
    bool encoder;
    uint32_t op, rate;
    uint8_t dtx;
    int32_t format, want;
  };
  const Case cases[] = {
      {"op 3", true, 3, 12200, 0, 1, ZEV_CODEC_ERR_CTRL_OP},
      {"DTX 2 first", true, 2, 1, 2, 5, ZEV_CODEC_ERR_VAD_DTX},
      {"then the format", true, 2, 1, 0, -1, ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"then the rate", true, 2, 12000, 0, 1, ZEV_CODEC_ERR_BIT_RATE},
      {"init", true, 2, 12200, 0, 1, ZEV_CODEC_OK},
      {"op 1 changing nothing", true, 1, 12200, 0, 1, ZEV_CODEC_ERR_CODEC},
      {"op 1 with another format", true, 1, 4750, 0, 0, ZEV_CODEC_ERR_CODEC},
      {"op 1 with a new rate", true, 1, 4750, 0, 1, ZEV_CODEC_OK},
      {"op 1 switching DTX on", true, 1, 4750, 1, 1, ZEV_CODEC_OK},
      {"decoder op 3", false, 3, 12200, 0, 1, ZEV_CODEC_ERR_CTRL_OP},
      {"decoder format first", false, 2, 1, 0, 2, ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"decoder rate", false, 2, 1, 0, 1, ZEV_CODEC_ERR_BIT_RATE},
      {"decoder init", false, 2, 5900, 0, 0, ZEV_CODEC_OK},
      {"decoder op 1, new rate", false, 1, 10200, 0, 0, ZEV_CODEC_OK},
  };
  for (const Case& k : cases) {
    const int32_t got =
        k.encoder ? c.EncCtl(k.op, k.rate, k.dtx, k.format) : c.DecCtl(k.op, k.rate, k.format);
    EXPECT_EQ(got, k.want) << k.what;
  }
  _ZEV_CODEC_INFO_STRU info{};
  ASSERT_EQ(c.t->pfnEncoderControl(c.enc, 0, &info), 0);
  EXPECT_EQ(info.enInfoType, 0u);
  EXPECT_EQ(info.uiEncBitRate, 4750u);
  EXPECT_EQ(info.ucEncVadDtx, 1);
  EXPECT_EQ(info.iEncPayloadFormat, 1);
  // Decoder op 1 changes nothing: the rate and format of op 2 stay.
  ASSERT_EQ(c.t->pfnDecoderControl(c.dec, 0, &info), 0);
  EXPECT_EQ(info.enInfoType, 1u);
  EXPECT_EQ(info.uiDecBitRate, 5900u);
  EXPECT_EQ(info.iDecPayloadFormat, 0);
  EXPECT_EQ(c.t->pfnEncoderControl(nullptr, 0, &info), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(c.t->pfnDecoderControl(c.dec, 0, nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
}

TEST(AmrPlugin, EncodeAndDecodeEdges) {
  Codec c;
  std::vector<int16_t> pcm(320, 1000);
  const std::vector<int16_t> kept = pcm;
  uint8_t out[64];
  _ZEV_CODEC_ENCODE_IO_STRU io{pcm.data(), 320, 0, 0, 0, out, 0, 0};
  EXPECT_EQ(c.t->pfnEncode(c.enc, &io), ZEV_CODEC_ERR_CODEC);  // before op 2
  ASSERT_EQ(c.EncCtl(2, 12200), 0);
  ASSERT_EQ(c.t->pfnEncode(c.enc, &io), 0);
  EXPECT_EQ(io.iSampleUsed, 160);
  EXPECT_EQ(io.iFrameType, 0);
  EXPECT_EQ(io.iOutLen, 31);
  EXPECT_EQ(io.iBitRate, 12200);
  EXPECT_EQ(pcm, kept);
  for (int32_t n : {100, 0, 1921, 2080}) {
    io.iSampleNum = n;
    EXPECT_EQ(c.t->pfnEncode(c.enc, &io), ZEV_CODEC_ERR_SAMPLE_NUM) << n;
  }
  io.iSampleNum = 160;
  io.pucOut = nullptr;
  EXPECT_EQ(c.t->pfnEncode(c.enc, &io), ZEV_CODEC_ERR_NULL_HANDLE);

  ASSERT_EQ(c.DecCtl(2, 12200), 0);
  int16_t samples[160];
  std::vector<uint8_t> frame(out, out + 31);
  struct Case {
    const char* what;
    int32_t type, len, rate, lost;
    bool payload;
    int32_t speech;
  };
  const Case cases[] = {
      {"good speech", 0, 31, 12200, 0, true, 1},
      {"bad speech goes in as no data", 5, 31, 12200, 0, true, 0},
      {"bad SID goes in as no data", 6, 5, 12200, 0, true, 0},
      {"lost", 0, 31, 12200, 1, true, 0},
      {"no payload", 0, 31, 12200, 0, false, 0},
      {"unknown rate", 0, 31, 12000, 0, true, 0},
      {"too long", 0, 245, 12200, 0, true, 0},
      {"empty frame of good speech", 0, 0, 12200, 0, true, 1},
  };
  std::vector<uint8_t> big(245, 0x55);
  for (const Case& k : cases) {
    const uint8_t* p = k.payload ? (k.len > 31 ? big.data() : frame.data()) : nullptr;
    _ZEV_CODEC_DECODE_IO_STRU d{samples, 0, -1, k.type, p, k.len, k.rate};
    ASSERT_EQ(c.t->pfnDecode(c.dec, &d, k.lost), 0) << k.what;
    EXPECT_EQ(d.iSampleNum, 160) << k.what;
    EXPECT_EQ(d.iSpeech, k.speech) << k.what;
  }
  _ZEV_CODEC_DECODE_IO_STRU d{nullptr, 0, 0, 0, frame.data(), 31, 12200};
  EXPECT_EQ(c.t->pfnDecode(c.dec, &d, 0), ZEV_CODEC_ERR_NULL_HANDLE);
}

// Speech and pauses with DTX on, through encode, pack (two frames a payload), split and decode,
// equal to the core's encoder and decoder fed directly.
TEST(AmrPlugin, WholePathEqualsTheCore) {
  codec_test::Pcm pcm;
  for (const codec_test::CorpusPiece& p : codec_test::Corpus(8000)) {
    if (p.name == "speech -26 dBov" || p.name == "digital silence") {
      pcm.insert(pcm.end(), p.pcm.begin(), p.pcm.end());
    }
  }
  for (int format : {0, 1}) {
    Codec c;
    ASSERT_EQ(c.EncCtl(2, 7950, 1, format), 0);
    ASSERT_EQ(c.DecCtl(2, 7950, format), 0);
    amrnb_test::EncInstance enc;
    ASSERT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, amrnb_test::EncDefaults(5, 1)), 0);
    amrnb_test::ApiDecoder dec;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<_ZEV_CODEC_FRAME_ITEM_STRU> items;
    for (size_t f = 0; f + 1 < pcm.size() / 160; f += 2) {
      frames.assign(2, std::vector<uint8_t>(64));
      items.clear();
      int16_t direct[2][160];
      for (int k = 0; k < 2; ++k) {
        _ZEV_CODEC_ENCODE_IO_STRU io{&pcm[(f + k) * 160], 160, 0, 0, 0, frames[k].data(), 0, 0};
        ASSERT_EQ(c.t->pfnEncode(c.enc, &io), 0);
        items.push_back({io.iCodecFrameType, frames[k].data(), io.iOutLen, io.iBitRate});
        QZ_BRV_AMRENC_OutArgs out{};
        enc.Encode(&pcm[(f + k) * 160], &out);
        QZ_BRV_AMRDEC_InArgs in{};
        std::memcpy(in.bits, out.bits, sizeof(in.bits));
        in.frameType = out.txType;
        in.mode = out.txType == 3 ? 255 : 5;
        ASSERT_EQ(dec.Apply(in, direct[k]), 0);
      }
      uint8_t payload[1920];
      int32_t len = 0;
      ASSERT_EQ(c.t->pfnPackFrames(c.enc, items.data(), 2, payload, &len), 0);
      uint8_t area[5760];
      _ZEV_CODEC_FRAME_ITEM_STRU got[12];
      int32_t n = 0;
      ASSERT_EQ(c.t->pfnSplitPayload(c.dec, payload, len, area, got, &n), 0);
      ASSERT_EQ(n, 2);
      for (int k = 0; k < 2; ++k) {
        int16_t samples[160];
        _ZEV_CODEC_DECODE_IO_STRU d{
            samples, 0, 0, got[k].iFrameType, got[k].pucData, got[k].iLen, got[k].iBitRate};
        ASSERT_EQ(c.t->pfnDecode(c.dec, &d, 0), 0);
        ASSERT_EQ(0, std::memcmp(samples, direct[k], sizeof(samples)))
            << "format " << format << " frame " << f + k;
      }
    }
  }
}

}  // namespace
