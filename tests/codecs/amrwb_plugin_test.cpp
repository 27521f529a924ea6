// The AMR wideband plug-in through its table: description and version, every slot's refusals and
// the control checks in their order as one table, DTX switched on by op 1, decode of lost, short
// and empty frames, and whole paths: encode, pack, split and decode equal to the core fed
// directly, and our payloads cut into storage frames decoded by opencore-amrwb's D_IF_decode to
// the samples of our decode slot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "amr_payload_harness.h"
#include "amrwb_dec_oracle.h"
#include "zev_amrwb.h"

namespace {

using Item = _ZEV_CODEC_FRAME_ITEM_STRU;
using codec_test::Pcm;
using codec_test::Storage;

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_AMRWB_GetAddr(&t);
  return t;
}

struct Codec : codec_test::PluginPair {
  Codec() : PluginPair(Table()) {}
  _ZEV_CODEC_INFO_STRU EncGet() {
    _ZEV_CODEC_INFO_STRU info{};
    EXPECT_EQ(t->pfnEncoderControl(enc, 0, &info), 0);
    return info;
  }
  _ZEV_CODEC_INFO_STRU DecGet() {
    _ZEV_CODEC_INFO_STRU info{};
    EXPECT_EQ(t->pfnDecoderControl(dec, 0, &info), 0);
    return info;
  }
  // Encodes 320 samples; the frame's item on success.
  int32_t Encode(const int16_t* pcm, std::vector<uint8_t>* frame, Item* item) {
    frame->assign(64, 0);
    _ZEV_CODEC_ENCODE_IO_STRU io{pcm, 320, 0, 0, 0, frame->data(), 0, 0};
    const int32_t r = t->pfnEncode(enc, &io);
    *item = {io.iCodecFrameType, frame->data(), io.iOutLen, io.iBitRate};
    return r;
  }
  int32_t Decode(const Item& it, int16_t* out, int32_t* speech = nullptr) {
    _ZEV_CODEC_DECODE_IO_STRU d{out, 0, -1, it.iFrameType, it.pucData, it.iLen, it.iBitRate};
    const int32_t r = t->pfnDecode(dec, &d, 0);
    if (speech != nullptr) *speech = d.iSpeech;
    return r;
  }
};

QZ_BRV_AMRWB_EncState& EncState(void* enc) {
  return *static_cast<QZ_BRV_AMRWB_EncState*>(static_cast<ZEV_AMRWB_INST_STRU*>(enc)->state);
}

Pcm Pieces(std::initializer_list<const char*> names) {
  Pcm pcm;
  for (const codec_test::CorpusPiece& p : codec_test::Corpus(16000)) {
    for (const char* n : names) {
      if (p.name == n) pcm.insert(pcm.end(), p.pcm.begin(), p.pcm.end());
    }
  }
  return pcm;
}

TEST(AmrwbPlugin, DescriptionAndVersion) {
  const _ZEV_CODEC_FUNCS_STRU* t = Table();
  ASSERT_NE(t, nullptr);
  ZEV_AMRWB_GetAddr(nullptr);
  for (const void* slot :
       {reinterpret_cast<const void*>(t->pfnPackFrames),
        reinterpret_cast<const void*>(t->pfnSplitPayload),
        reinterpret_cast<const void*>(t->pfnEncode), reinterpret_cast<const void*>(t->pfnDecode)}) {
    EXPECT_NE(slot, nullptr);
  }
  EXPECT_EQ(t->pfnEnd, nullptr);
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
  _ZEV_CODEC_INFO_STRU info{};
  std::memset(&info, 0x5A, sizeof(info));
  t->pfnGetCodecInfo(&info);
  t->pfnGetCodecInfo(nullptr);
  EXPECT_EQ(info.enInfoType, 2u);
  EXPECT_STREQ(info.szCodecName, "AMR-WB");
  EXPECT_EQ(info.ucPayloadType, 110);
  EXPECT_EQ(info.usSampleRate, 16000);
  EXPECT_EQ(info.uiChannels, 1u);
  ASSERT_EQ(info.ucFrameSizeNum, 1);
  EXPECT_EQ(info.puiFrameSizes[0], 320u);
  ASSERT_EQ(info.ucBitRateNum, 9);
  for (int m = 0; m < 9; ++m) {
    EXPECT_EQ(info.puiBitRates[m], static_cast<uint32_t>(QZ_BRV_ARM_AMRWB_BitRateTbl[m]));
  }
  EXPECT_EQ(info.uiEncBitRate, 23850u);
  EXPECT_EQ(info.uiDecBitRate, 23850u);
  EXPECT_EQ(info.uiEncFrameSize, 320u);
  EXPECT_EQ(info.uiDecFrameSize, 320u);
  EXPECT_EQ(info.ucEncVadDtx, 0);
  EXPECT_EQ(info.ucEncReserved, 255);
  EXPECT_EQ(info.ucDecReserved, 255);
  EXPECT_EQ(info.iEncPayloadFormat, 1);
  EXPECT_EQ(info.iDecPayloadFormat, 1);
  EXPECT_EQ(info.cWsola, 0x5A);  // the tail is not ours
  char text[128];
  std::memset(text, '#', sizeof(text));
  ASSERT_EQ(t->pfnGetVersion(text, sizeof(text)), 0);
  EXPECT_STREQ(text, "LOG-Sorvik Audio ARMv8 Android AMRWB 7.1.1.B011 10:42:33 Nov 15 2018");
  const uint32_t need = static_cast<uint32_t>(std::strlen(text) + 1);
  char shorter[128];
  std::memset(shorter, '#', sizeof(shorter));
  EXPECT_EQ(t->pfnGetVersion(shorter, need - 1), ZEV_CODEC_ERR_VERSION_BUF);
  EXPECT_EQ(shorter[0], '#');
  EXPECT_EQ(t->pfnGetVersion(shorter, need), 0);
  EXPECT_EQ(t->pfnGetVersion(nullptr, 128), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(t->pfnCreateEncoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(t->pfnCreateDecoder(nullptr), ZEV_CODEC_ERR_NULL_HANDLE);
  t->pfnDestroyEncoder(nullptr);
  t->pfnDestroyDecoder(nullptr);
}

// Every slot's refusals in the order of its checks (each case fails the earlier checks' later
// ones too), and what a created instance reports before and after its settings.
TEST(AmrwbPlugin, SlotsRefuseInTheirOrder) {
  Codec c;
  const _ZEV_CODEC_FUNCS_STRU* t = c.t;
  // Right after creation: bit rate 0, DTX 0, payload format 0.
  _ZEV_CODEC_INFO_STRU got = c.EncGet();
  EXPECT_EQ(got.enInfoType, 0u);
  EXPECT_EQ(got.uiEncBitRate, 0u);
  EXPECT_EQ(got.ucEncVadDtx, 0);
  EXPECT_EQ(got.iEncPayloadFormat, 0);
  got = c.DecGet();
  EXPECT_EQ(got.enInfoType, 1u);
  EXPECT_EQ(got.uiDecBitRate, 0u);
  EXPECT_EQ(got.iDecPayloadFormat, 0);

  Pcm pcm(640, 1200);
  const Pcm kept = pcm;
  uint8_t out[64];
  int16_t samples[320];
  const uint8_t frame[60] = {};
  auto enc_io = [&](int32_t n, const int16_t* p = nullptr, uint8_t* o = nullptr) {
    return _ZEV_CODEC_ENCODE_IO_STRU{p != nullptr ? p : pcm.data(), n, 0, 0, 0,
                                     o != nullptr ? o : out,        0, 0};
  };
  auto encode = [&](_ZEV_CODEC_ENCODE_IO_STRU io) { return t->pfnEncode(c.enc, &io); };
  auto decode = [&](int32_t type, int32_t rate, int32_t len = 60) {
    _ZEV_CODEC_DECODE_IO_STRU d{samples, 0, 0, type, frame, len, rate};
    return t->pfnDecode(c.dec, &d, 0);
  };
  auto info = [](uint32_t rate, uint8_t dtx, int32_t format) {
    _ZEV_CODEC_INFO_STRU i{};
    i.uiEncBitRate = i.uiDecBitRate = rate;
    i.ucEncVadDtx = dtx;
    i.iEncPayloadFormat = i.iDecPayloadFormat = format;
    return i;
  };
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t want;
  };
  _ZEV_CODEC_INFO_STRU bad = info(12000, 2, 5);
  const Case cases[] = {
      {"encode before op 2", [&] { return encode(enc_io(320)); }, ZEV_CODEC_ERR_CODEC},
      {"decode before op 2", [&] { return decode(0, 0); }, ZEV_CODEC_ERR_CODEC},
      // Encoder control: handle, record, op, then DTX, format and rate.
      {"enc null handle", [&] { return t->pfnEncoderControl(nullptr, 3, nullptr); },
       ZEV_CODEC_ERR_NULL_HANDLE},
      {"enc null info", [&] { return t->pfnEncoderControl(c.enc, 3, nullptr); },
       ZEV_CODEC_ERR_NULL_RECORD},
      {"enc op 3 before the settings", [&] { return t->pfnEncoderControl(c.enc, 3, &bad); },
       ZEV_CODEC_ERR_CTRL_OP},
      {"enc DTX 2 first", [&] { return c.EncCtl(2, 12000, 2, 5); }, ZEV_CODEC_ERR_VAD_DTX},
      {"enc op 1 DTX 2 first", [&] { return c.EncCtl(1, 12000, 2, 5); }, ZEV_CODEC_ERR_VAD_DTX},
      {"enc then the format", [&] { return c.EncCtl(2, 12000, 1, 2); },
       ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"enc format -1", [&] { return c.EncCtl(1, 23850, 1, -1); }, ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"enc then the rate", [&] { return c.EncCtl(2, 12000, 1, 1); }, ZEV_CODEC_ERR_BIT_RATE},
      {"enc op 1 rate", [&] { return c.EncCtl(1, 0, 1, 1); }, ZEV_CODEC_ERR_BIT_RATE},
      // Decoder control: handle, record (204), op, then format and rate.
      {"dec null handle", [&] { return t->pfnDecoderControl(nullptr, 3, nullptr); },
       ZEV_CODEC_ERR_NULL_HANDLE},
      {"dec null info", [&] { return t->pfnDecoderControl(c.dec, 3, nullptr); },
       ZEV_CODEC_ERR_BAD_VALUE},
      {"dec op 3 before the settings", [&] { return t->pfnDecoderControl(c.dec, 3, &bad); },
       ZEV_CODEC_ERR_CTRL_OP},
      {"dec format first", [&] { return c.DecCtl(2, 12000, 2); }, ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"dec format -1", [&] { return c.DecCtl(1, 6600, -1); }, ZEV_CODEC_ERR_PAYLOAD_FORMAT},
      {"dec then the rate", [&] { return c.DecCtl(2, 12000, 0); }, ZEV_CODEC_ERR_BIT_RATE},
      // Encode: handle, record (204), samples (221), output (222), then the count.
      {"encode null handle", [&] { return t->pfnEncode(nullptr, nullptr); },
       ZEV_CODEC_ERR_NULL_HANDLE},
      {"encode null io", [&] { return t->pfnEncode(c.enc, nullptr); }, ZEV_CODEC_ERR_BAD_VALUE},
      {"encode null samples",
       [&] {
         _ZEV_CODEC_ENCODE_IO_STRU io{nullptr, 0, 0, 0, 0, nullptr, 0, 0};
         return t->pfnEncode(c.enc, &io);
       },
       ZEV_CODEC_ERR_NULL_INPUT},
      {"encode null output",
       [&] {
         _ZEV_CODEC_ENCODE_IO_STRU io{pcm.data(), 0, 0, 0, 0, nullptr, 0, 0};
         return t->pfnEncode(c.enc, &io);
       },
       ZEV_CODEC_ERR_NULL_OUTPUT},
      {"encode 0 samples", [&] { return encode(enc_io(0)); }, ZEV_CODEC_ERR_SAMPLE_NUM},
      {"encode 100 samples", [&] { return encode(enc_io(100)); }, ZEV_CODEC_ERR_SAMPLE_NUM},
      {"encode 3841 samples", [&] { return encode(enc_io(3841)); }, ZEV_CODEC_ERR_SAMPLE_NUM},
      {"encode 4160 samples", [&] { return encode(enc_io(4160)); }, ZEV_CODEC_ERR_SAMPLE_NUM},
      // Decode: handle, record (211), output (222), then what the core refuses.
      {"decode null handle", [&] { return t->pfnDecode(nullptr, nullptr, 0); },
       ZEV_CODEC_ERR_NULL_HANDLE},
      {"decode null io", [&] { return t->pfnDecode(c.dec, nullptr, 0); },
       ZEV_CODEC_ERR_NULL_RECORD},
      {"decode null output",
       [&] {
         _ZEV_CODEC_DECODE_IO_STRU d{nullptr, 0, 0, 0, frame, 60, 23850};
         return t->pfnDecode(c.dec, &d, 0);
       },
       ZEV_CODEC_ERR_NULL_OUTPUT},
      // Settings, then what they allow.
      {"enc init", [&] { return c.EncCtl(2, 23850, 0, 1); }, ZEV_CODEC_OK},
      {"dec init", [&] { return c.DecCtl(2, 19850, 0); }, ZEV_CODEC_OK},
      {"encode 640 samples", [&] { return encode(enc_io(640)); }, ZEV_CODEC_OK},
      {"decode frame type 8", [&] { return decode(8, 23850); }, ZEV_CODEC_ERR_CODEC},
      {"decode frame type -1", [&] { return decode(-1, 23850); }, ZEV_CODEC_ERR_CODEC},
      {"decode speech at an unknown rate", [&] { return decode(0, 12000); }, ZEV_CODEC_ERR_CODEC},
      {"decode no data at an unknown rate", [&] { return decode(3, 12000); }, ZEV_CODEC_OK},
      {"decode speech", [&] { return decode(0, 23850); }, ZEV_CODEC_OK},
  };
  for (const Case& k : cases) EXPECT_EQ(k.call(), k.want) << k.what;
  EXPECT_EQ(pcm, kept);  // the caller's samples are never written
  // The refusals changed nothing: the settings are those of the two inits.
  got = c.EncGet();
  EXPECT_EQ(got.uiEncBitRate, 23850u);
  EXPECT_EQ(got.ucEncVadDtx, 0);
  EXPECT_EQ(got.iEncPayloadFormat, 1);
  got = c.DecGet();
  EXPECT_EQ(got.uiDecBitRate, 19850u);
  EXPECT_EQ(got.iDecPayloadFormat, 0);
  // Op 1 takes DTX, rate and format; the decoder's op 1 takes rate and format.
  ASSERT_EQ(c.EncCtl(1, 6600, 1, 0), 0);
  got = c.EncGet();
  EXPECT_EQ(got.uiEncBitRate, 6600u);
  EXPECT_EQ(got.ucEncVadDtx, 1);
  EXPECT_EQ(got.iEncPayloadFormat, 0);
  ASSERT_EQ(c.DecCtl(1, 8850, 1), 0);
  got = c.DecGet();
  EXPECT_EQ(got.uiDecBitRate, 8850u);
  EXPECT_EQ(got.iDecPayloadFormat, 1);
}

// Encode: 640 samples code one frame; the byte count and frame types of speech, and silence with
// DTX on at 23.85 kbit/s reaching SID and no-data frames; the caller's samples stay as they are.
TEST(AmrwbPlugin, EncodeFramesAndTypes) {
  Codec c;
  ASSERT_EQ(c.EncCtl(2, 23850, 1, 1), 0);
  Pcm speech = Pieces({"speech -26 dBov"});
  Pcm silence = Pieces({"digital silence"});
  ASSERT_GE(speech.size(), 640u);
  const Pcm kept = speech;
  uint8_t out[64];
  _ZEV_CODEC_ENCODE_IO_STRU io{speech.data(), 640, 0, 0, 0, out, 0, 0};
  ASSERT_EQ(c.t->pfnEncode(c.enc, &io), 0);
  EXPECT_EQ(io.iSampleUsed, 320);
  EXPECT_EQ(io.iFrameType, 0);
  EXPECT_EQ(io.iCodecFrameType, 0);
  EXPECT_EQ(io.iOutLen, 60);
  EXPECT_EQ(io.iBitRate, 23850);
  EXPECT_EQ(speech, kept);
  bool sid = false, held = false;
  for (size_t f = 0; f + 320 <= silence.size(); f += 320) {
    io = {&silence[f], 320, 0, 0, 0, out, 0, 0};
    ASSERT_EQ(c.t->pfnEncode(c.enc, &io), 0);
    if (io.iFrameType == 1) {
      sid = true;
      EXPECT_TRUE(io.iCodecFrameType == 1 || io.iCodecFrameType == 2);
      EXPECT_EQ(io.iOutLen, 5);
    } else if (io.iFrameType == 2) {
      held = true;
      EXPECT_EQ(io.iCodecFrameType, 3);
      EXPECT_EQ(io.iOutLen, 0);
    }
  }
  EXPECT_TRUE(sid);
  EXPECT_TRUE(held);
}

// Op 1 switching DTX on resets the detector and the DTX states once; a second op 1 with DTX on
// leaves them running.
TEST(AmrwbPlugin, DtxSwitchedOnResetsOnce) {
  Codec c;
  ASSERT_EQ(c.EncCtl(2, 12650, 0, 1), 0);
  QZ_BRV_AMRWB_VadState fresh_vad{};
  QZ_BRV_AMRWB_wb_vad_reset(&fresh_vad);
  QZ_BRV_AMRWB_DtxEncState fresh_dtx{};
  QZ_BRV_AMRWB_dtx_enc_reset(&fresh_dtx);
  const Pcm speech = Pieces({"speech -26 dBov"});
  std::vector<uint8_t> frame;
  Item it{};
  auto run = [&](size_t from) {
    for (size_t f = from; f < from + 25 * 320; f += 320) {
      ASSERT_EQ(c.Encode(&speech[f], &frame, &it), 0);
    }
  };
  auto is_fresh = [&] {
    const QZ_BRV_AMRWB_EncState& st = EncState(c.enc);
    return std::memcmp(&st.vadSt, &fresh_vad, sizeof(fresh_vad)) == 0 &&
           std::memcmp(&st.dtx_encSt, &fresh_dtx, sizeof(fresh_dtx)) == 0;
  };
  run(0);
  ASSERT_FALSE(is_fresh());
  ASSERT_EQ(c.EncCtl(1, 12650, 1, 1), 0);
  EXPECT_TRUE(is_fresh());
  run(25 * 320);
  ASSERT_FALSE(is_fresh());
  ASSERT_EQ(c.EncCtl(1, 12650, 1, 1), 0);
  EXPECT_FALSE(is_fresh());
}

// Decode: a lost frame (or a null payload) is no data whatever the record holds; a short or
// empty speech frame is read only as far as its length and concealed, not counted as speech.
TEST(AmrwbPlugin, DecodeLostShortAndEmptyFrames) {
  const Pcm speech = Pieces({"speech -26 dBov"});
  Codec c;
  ASSERT_EQ(c.EncCtl(2, 23850, 0, 1), 0);
  ASSERT_EQ(c.DecCtl(2, 23850, 1), 0);
  std::vector<std::vector<uint8_t>> frames(10);
  std::vector<Item> items(10);
  for (size_t f = 0; f < frames.size(); ++f) {
    ASSERT_EQ(c.Encode(&speech[f * 320], &frames[f], &items[f]), 0);
  }
  struct Case {
    const char* what;
    int32_t lost, len, type;
    bool payload;
    int32_t direct_class, direct_len;  // what the core fed directly gets
    int32_t speech;
  };
  const Case cases[] = {
      {"good speech", 0, 60, 0, true, 0, 60, 1},    {"lost", 1, 60, 0, true, 3, 0, 0},
      {"lost, bad type", 1, 60, 99, true, 3, 0, 0}, {"null payload", 0, 60, 0, false, 3, 0, 0},
      {"short speech", 0, 10, 0, true, 0, 10, 0},   {"empty speech", 0, 0, 0, true, 0, 0, 0},
      {"negative length", 0, -5, 0, true, 0, 0, 0}, {"degraded speech", 0, 60, 4, true, 4, 60, 0},
      {"bad speech", 0, 60, 6, true, 6, 60, 0},     {"good speech again", 0, 60, 0, true, 0, 60, 1},
  };
  codec_test::WbDecoder direct;
  size_t f = 0;
  for (const Case& k : cases) {
    // Exactly len bytes on the heap, so that a read past them is seen.
    const size_t n = k.len > 0 ? static_cast<size_t>(k.len) : 0;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n + 1]);
    std::memcpy(bytes.get(), frames[f].data(), n);
    _ZEV_CODEC_DECODE_IO_STRU d{nullptr, 0,    -1, k.type, k.payload ? bytes.get() : nullptr,
                                k.len,   23850};
    int16_t got[320];
    d.psPcm = got;
    ASSERT_EQ(c.t->pfnDecode(c.dec, &d, k.lost), 0) << k.what;
    EXPECT_EQ(d.iSampleNum, 320) << k.what;
    EXPECT_EQ(d.iSpeech, k.speech) << k.what;
    codec_test::WbFrame w;
    w.frameClass = k.direct_class;
    w.bitRate = 23850;
    w.bytes.assign(frames[f].begin(), frames[f].begin() + k.direct_len);
    int16_t want[320];
    ASSERT_EQ(direct.Decode(w, want), 0) << k.what;
    EXPECT_EQ(0, std::memcmp(got, want, sizeof(got))) << k.what;
    ++f;
  }
}

// Speech and pauses with DTX on through encode, pack (three frames a payload), split and decode,
// equal to the core's encoder and decoder fed directly, in both payload formats, with the rate
// changed by op 1 half way.
TEST(AmrwbPlugin, WholePathEqualsTheCore) {
  const Pcm pcm = Pieces({"speech -26 dBov", "digital silence", "noise -30 dBov"});
  const size_t frames = pcm.size() / 320;
  for (int format : {0, 1}) {
    Codec c;
    ASSERT_EQ(c.EncCtl(2, 8850, 1, format), 0);
    ASSERT_EQ(c.DecCtl(2, 8850, format), 0);
    codec_test::WbEncoderOurs enc(true);
    codec_test::WbDecoder dec;
    int mode = 1;
    for (size_t f = 0; f + 3 <= frames; f += 3) {
      if (f == frames / 2 / 3 * 3) {
        ASSERT_EQ(c.EncCtl(1, 19850, 1, format), 0);
        mode = 6;
      }
      std::vector<std::vector<uint8_t>> bytes(3);
      std::vector<Item> items;
      int16_t direct[3][320];
      for (size_t k = 0; k < 3; ++k) {
        Item it{};
        ASSERT_EQ(c.Encode(&pcm[(f + k) * 320], &bytes[k], &it), 0);
        items.push_back(it);
        const codec_test::WbCoded coded = enc.Encode(&pcm[(f + k) * 320], mode);
        ASSERT_EQ(coded.type, it.iFrameType) << "frame " << f + k;
        const codec_test::WbFrame w = codec_test::WbToCodec(codec_test::WbToStorage(coded));
        ASSERT_EQ(dec.Decode(w, direct[k]), 0);
      }
      std::vector<uint8_t> payload;
      ASSERT_EQ(codec_test::PackWith(c.t->pfnPackFrames, c.enc, items, &payload), 0);
      std::vector<Item> got;
      std::vector<uint8_t> area;
      ASSERT_EQ(codec_test::SplitWith(c.t->pfnSplitPayload, c.dec, payload, &got, &area), 0);
      ASSERT_EQ(got.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        int16_t samples[320];
        ASSERT_EQ(c.Decode(got[k], samples), 0);
        ASSERT_EQ(0, std::memcmp(samples, direct[k], sizeof(samples)))
            << "format " << format << " frame " << f + k;
      }
    }
  }
}

// Our encoder's payloads (octet-aligned, 1 to 4 frames) cut into storage frames (each ToC entry
// with F cleared, then its frame) and decoded by opencore-amrwb: the same samples as our decode
// slot gives for the split items, every mode, DTX off and on, with no frame lost.
TEST(AmrwbPlugin, PayloadsDecodeAlikeWithOpencore) {
  const Pcm pcm = Pieces({"speech -26 dBov", "speech in noise", "digital silence"});
  const size_t frames = pcm.size() / 320;
  for (bool dtx : {false, true}) {
    for (uint32_t mode = 0; mode < 9; ++mode) {
      const auto rate = static_cast<uint32_t>(QZ_BRV_ARM_AMRWB_BitRateTbl[mode]);
      Codec c;
      ASSERT_EQ(c.EncCtl(2, rate, dtx ? 1 : 0, 1), 0);
      ASSERT_EQ(c.DecCtl(2, rate, 1), 0);
      void* ref = D_IF_init();
      size_t differ = 0, total = 0;
      size_t f = 0;
      for (size_t n = 1; f + n <= frames; n = n % 4 + 1) {
        std::vector<std::vector<uint8_t>> bytes(n);
        std::vector<Item> items;
        for (size_t k = 0; k < n; ++k, ++f) {
          Item it{};
          ASSERT_EQ(c.Encode(&pcm[f * 320], &bytes[k], &it), 0);
          items.push_back(it);
        }
        std::vector<uint8_t> payload;
        ASSERT_EQ(codec_test::PackWith(c.t->pfnPackFrames, c.enc, items, &payload), 0);
        std::vector<Item> got;
        std::vector<uint8_t> area;
        ASSERT_EQ(codec_test::SplitWith(c.t->pfnSplitPayload, c.dec, payload, &got, &area), 0);
        ASSERT_EQ(got.size(), n);
        size_t at = 1 + n;  // CMR byte, then one ToC byte per frame
        for (size_t k = 0; k < n; ++k) {
          const uint8_t toc = payload[1 + k] & 0x7F;
          const int ft = (toc >> 3) & 15;
          const size_t len = ft <= 9 ? static_cast<size_t>(got[k].iLen) : 0;
          ASSERT_LE(at + len, payload.size());
          Storage s = {toc};
          s.insert(s.end(), payload.begin() + static_cast<long>(at),
                   payload.begin() + static_cast<long>(at + len));
          at += len;
          s.resize(64, 0);
          int16_t want[320];
          D_IF_decode(ref, s.data(), want, 0);
          int16_t samples[320];
          ASSERT_EQ(c.Decode(got[k], samples), 0);
          differ += std::memcmp(samples, want, sizeof(samples)) != 0 ? 1 : 0;
          ++total;
        }
        ASSERT_EQ(at, payload.size());
      }
      D_IF_exit(ref);
      EXPECT_EQ(differ, 0u) << "mode " << mode << (dtx ? " dtx" : "") << ": " << differ << " of "
                            << total << " frames differ";
    }
  }
}

}  // namespace
