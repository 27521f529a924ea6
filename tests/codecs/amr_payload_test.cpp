// The AMR narrowband payload slots (pack and split) over the shared payload code: the sizes and
// bytes the payload format fixes, refusals, splits of odd payloads, pack-split round trips in
// both modes, and opencore-amrnb's storage frames as the outside reference of the octet-aligned
// form (a one-frame octet-aligned payload is 0xF0 followed by the storage frame), and its
// decoder as the reference of our decode slot over the split items.
//
// The SID mode indication: our payload sends it most significant bit first (as the payload
// format and the system's peers read it); opencore's storage frames carry it least significant
// bit first, so the comparisons reverse those three bits of SID frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "amr_payload_harness.h"
#include "amr_plugin.h"
#include "amrwb_plugin.h"
#include "amrnb_dec_harness.h"
#include "amrnb_enc_harness.h"
#include "amrnb_oracle.h"
#include "corpus.h"
#include "zev_amrnb.h"
#include "zev_amrwb.h"

namespace {

using codec_test::Frame;
using Item = _ZEV_CODEC_FRAME_ITEM_STRU;

constexpr int32_t kRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr int kBytes[9] = {12, 13, 15, 17, 19, 20, 26, 31, 5};

// An encoder and a decoder instance whose parameters carry the payload format.
struct Instances {
  amrnb_test::EncInstance enc;
  amrnb_test::ApiDecoder dec;
  explicit Instances(int format, int32_t dec_rate = 12200) : dec(DecParams(format, dec_rate)) {
    QZ_BRV_AMRENC_Params p = amrnb_test::EncDefaults(7, 0);
    p.payloadFormat = static_cast<uint8_t>(format);
    EXPECT_EQ(enc.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  }
  static QZ_BRV_AMRDEC_Params DecParams(int format, int32_t rate) {
    QZ_BRV_AMRDEC_Params p = QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS;
    p.payloadFormat = static_cast<uint8_t>(format);
    p.bitRate = rate;
    return p;
  }
  int32_t Pack(const std::vector<Item>& items, std::vector<uint8_t>* payload) {
    return codec_test::PackWith(ZEV_AMR_PackFrames, &enc.handle, items, payload);
  }
  int32_t Split(const std::vector<uint8_t>& payload, std::vector<Item>* items,
                std::vector<uint8_t>* frames) {
    return codec_test::SplitWith(ZEV_AMR_SplitPayload, &dec.handle(), payload, items, frames);
  }
};

// Frame data of every item, kept alive beside the items.
struct ItemSet {
  std::vector<std::vector<uint8_t>> data;
  std::vector<Item> items;
  void Add(int32_t code, int32_t rate, std::vector<uint8_t> bytes) {
    data.push_back(std::move(bytes));
    items.push_back(Item{code, nullptr, static_cast<int32_t>(data.back().size()), rate});
    for (size_t i = 0; i < items.size(); ++i) items[i].pucData = data[i].data();
  }
};

// Random frame bits of a speech mode (the padding bits zero) or the 35 bits of a SID.
std::vector<uint8_t> RandomFrame(std::mt19937* rng, int bits, int bytes) {
  std::vector<uint8_t> f(static_cast<size_t>(bytes), 0);
  for (int j = 0; j < bits; ++j) {
    if ((*rng)() & 1u) f[j / 8] |= static_cast<uint8_t>(0x80 >> (j % 8));
  }
  return f;
}

constexpr int kSpeechBits[8] = {95, 103, 118, 134, 148, 159, 204, 244};

TEST(AmrPayload, SizesAndBytesOfThePayloadFormat) {
  struct Case {
    const char* what;
    int32_t code;
    int32_t rate;
    int format;
    size_t length;
    std::vector<uint8_t> bytes;  // when given, the whole payload
  };
  const Case cases[] = {
      {"no data, bandwidth-efficient", 3, 12200, 0, 2, {0xF7, 0xC0}},
      {"no data, octet-aligned", 3, 12200, 1, 2, {0xF0, 0x7C}},
      {"12200, bandwidth-efficient", 0, 12200, 0, 32, {}},
      {"12200, octet-aligned", 0, 12200, 1, 33, {}},
      {"4750, bandwidth-efficient", 0, 4750, 0, 14, {}},
      {"4750, octet-aligned", 0, 4750, 1, 14, {}},
      {"SID, bandwidth-efficient", 1, 4750, 0, 7, {}},
      {"SID, octet-aligned", 1, 4750, 1, 7, {}},
  };
  for (const Case& c : cases) {
    Instances inst(c.format);
    ItemSet set;
    set.Add(c.code, c.rate, std::vector<uint8_t>(31, 0));
    std::vector<uint8_t> payload;
    ASSERT_EQ(inst.Pack(set.items, &payload), 0) << c.what;
    EXPECT_EQ(payload.size(), c.length) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(payload, c.bytes) << c.what;
    }
  }
}

TEST(AmrPayload, ThreeFramesBandwidthEfficientFollowWithoutPadding) {
  Instances inst(0);
  std::mt19937 rng(3);
  ItemSet set;
  for (int m : {0, 7, 2}) set.Add(0, kRates[m], RandomFrame(&rng, kSpeechBits[m], kBytes[m]));
  std::vector<uint8_t> payload;
  ASSERT_EQ(inst.Pack(set.items, &payload), 0);
  // 4 + 3 x 6 + 95 + 244 + 118 bits.
  EXPECT_EQ(payload.size(), static_cast<size_t>((4 + 18 + 95 + 244 + 118 + 7) / 8));
  uint32_t head = (payload[0] << 16) | (payload[1] << 8) | payload[2];
  // CMR 15, then F FT Q of each entry.
  EXPECT_EQ(head >> 20, 15u);
  EXPECT_EQ((head >> 14) & 63u, (1u << 5) | (0u << 1) | 1u);
  EXPECT_EQ((head >> 8) & 63u, (1u << 5) | (7u << 1) | 1u);
  EXPECT_EQ((head >> 2) & 63u, (0u << 5) | (2u << 1) | 1u);
}

TEST(AmrPayload, SidUpdateCarriesStiAndTheModeMostSignificantBitFirst) {
  for (int format : {0, 1}) {
    Instances inst(format);
    ItemSet set;
    set.Add(2, 12200, std::vector<uint8_t>(5, 0xFF));  // all 40 bits set in the item
    std::vector<uint8_t> payload;
    ASSERT_EQ(inst.Pack(set.items, &payload), 0);
    // The frame's bits after the CMR and the ToC entry (10 or 16 bits).
    const int start = format == 1 ? 16 : 10;
    auto bit = [&](int j) { return (payload[(start + j) / 8] >> (7 - (start + j) % 8)) & 1; };
    for (int j = 0; j < 35; ++j) ASSERT_EQ(bit(j), 1) << j;
    EXPECT_EQ(bit(35), 1);  // STI: update
    EXPECT_EQ((bit(36) << 2) | (bit(37) << 1) | bit(38), 7);
    // A first SID of mode 1 (5150): STI 0, then 001.
    set = ItemSet{};
    set.Add(1, 5150, std::vector<uint8_t>(5, 0));
    ASSERT_EQ(inst.Pack(set.items, &payload), 0);
    EXPECT_EQ((bit(35) << 3) | (bit(36) << 2) | (bit(37) << 1) | bit(38), 1);
  }
}

TEST(AmrPayload, PackRefusesWithoutWriting) {
  Instances inst(1);
  std::vector<uint8_t> frame(31, 0);
  const Item good{0, frame.data(), 31, 12200};
  struct Case {
    const char* what;
    std::vector<Item> items;
    int32_t want;
    int32_t count = -1;  // the number of items unless given
  };
  const Case cases[] = {
      {"no items", {good}, ZEV_CODEC_ERR_BAD_VALUE, 0},
      {"13 items", std::vector<Item>(13, good), ZEV_CODEC_ERR_BAD_VALUE},
      {"speech item shorter than its mode",
       {Item{0, frame.data(), 30, 12200}},
       ZEV_CODEC_ERR_BAD_VALUE},
      {"SID item shorter than 5 bytes", {Item{1, frame.data(), 4, 12200}}, ZEV_CODEC_ERR_BAD_VALUE},
      {"speech item without data", {Item{0, nullptr, 31, 12200}}, ZEV_CODEC_ERR_BAD_VALUE},
      {"speech item of no rate", {Item{0, frame.data(), 31, 12000}}, ZEV_CODEC_ERR_BAD_VALUE},
      {"SID item of no rate", {Item{2, frame.data(), 5, 0}}, ZEV_CODEC_ERR_BAD_VALUE},
      {"a bad item after good ones",
       {good, good, Item{4, frame.data(), 31, 1}},
       ZEV_CODEC_ERR_BAD_VALUE},
  };
  for (const Case& c : cases) {
    uint8_t payload[64];
    std::memset(payload, 0xAA, sizeof(payload));
    int32_t len = -7;
    const int32_t count = c.count >= 0 ? c.count : static_cast<int32_t>(c.items.size());
    EXPECT_EQ(ZEV_AMR_PackFrames(&inst.enc.handle, c.items.data(), count, payload, &len), c.want)
        << c.what;
    EXPECT_EQ(len, -7) << c.what;
    for (uint8_t b : payload) ASSERT_EQ(b, 0xAA) << c.what;
  }
  // No-data items need no data and no rate.
  std::vector<uint8_t> payload;
  EXPECT_EQ(inst.Pack({Item{3, nullptr, 0, 0}, Item{9, nullptr, 0, -1}}, &payload), 0);
  // Null pointers, then an encoder the core does not know.
  int32_t len = 0;
  uint8_t out[64];
  EXPECT_EQ(ZEV_AMR_PackFrames(nullptr, &good, 1, out, &len), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(ZEV_AMR_PackFrames(&inst.enc.handle, nullptr, 1, out, &len), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(ZEV_AMR_PackFrames(&inst.enc.handle, &good, 1, nullptr, &len),
            ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(ZEV_AMR_PackFrames(&inst.enc.handle, &good, 1, out, nullptr),
            ZEV_CODEC_ERR_NULL_HANDLE);
  QZ_BRV_ALG_Handle blank{};
  EXPECT_EQ(ZEV_AMR_PackFrames(&blank, &good, 1, out, &len), ZEV_CODEC_ERR_CODEC);
}

// Random item lists of every kind, packed and split again in both modes.
TEST(AmrPayload, SplitGivesBackThePackedItems) {
  std::mt19937 rng(11);
  for (int format : {0, 1}) {
    Instances inst(format, 7950);
    for (int trial = 0; trial < 300; ++trial) {
      ItemSet set;
      const int n = 1 + static_cast<int>(rng() % 12);
      for (int k = 0; k < n; ++k) {
        const int mode = static_cast<int>(rng() % 8);
        const int32_t code = static_cast<int32_t>(rng() % 9);  // 7 and 8: no data
        if (code == 1 || code == 2 || code == 6) {
          set.Add(code, kRates[mode], RandomFrame(&rng, 35, 5));
        } else if (code == 3 || code >= 7) {
          set.Add(code, 0, {});
        } else {
          set.Add(code, kRates[mode], RandomFrame(&rng, kSpeechBits[mode], kBytes[mode]));
        }
      }
      std::vector<uint8_t> payload, frames;
      ASSERT_EQ(inst.Pack(set.items, &payload), 0);
      std::vector<Item> got;
      ASSERT_EQ(inst.Split(payload, &got, &frames), 0);
      ASSERT_EQ(got.size(), set.items.size());
      const uint8_t* next = frames.data();
      for (size_t k = 0; k < got.size(); ++k) {
        const Item& want = set.items[k];
        const bool sid = want.iFrameType == 1 || want.iFrameType == 2 || want.iFrameType == 6;
        const bool speech = want.iFrameType == 0 || want.iFrameType == 4 || want.iFrameType == 5;
        // Degraded speech travels as good speech (Q 1); everything else keeps its code.
        const int32_t code = want.iFrameType == 4 ? 0 : (speech || sid ? want.iFrameType : 3);
        ASSERT_EQ(got[k].iFrameType, code) << trial << " item " << k;
        ASSERT_EQ(got[k].pucData, next);
        next += got[k].iLen;
        if (!speech && !sid) {
          EXPECT_EQ(got[k].iLen, 0);
          EXPECT_EQ(got[k].iBitRate, 7950);  // the decoder's rate
          continue;
        }
        ASSERT_EQ(got[k].iBitRate, want.iBitRate);
        ASSERT_EQ(got[k].iLen, want.iLen);
        std::vector<uint8_t> bytes(got[k].pucData, got[k].pucData + got[k].iLen);
        std::vector<uint8_t> expect(want.pucData, want.pucData + want.iLen);
        if (sid) {  // STI and the mode indication filled in
          int mode = 0;
          while (kRates[mode] != want.iBitRate) ++mode;
          expect[4] = static_cast<uint8_t>((expect[4] & 0xE0) | (want.iFrameType == 2 ? 0x10 : 0) |
                                           (mode << 1));
        }
        ASSERT_EQ(bytes, expect) << trial << " item " << k;
      }
    }
  }
}

TEST(AmrPayload, SplitOfOddPayloads) {
  std::mt19937 rng(5);
  for (int format : {0, 1}) {
    Instances inst(format, 5900);
    ItemSet set;
    set.Add(0, 12200, RandomFrame(&rng, 244, 31));
    set.Add(2, 6700, RandomFrame(&rng, 35, 5));
    set.Add(0, 4750, RandomFrame(&rng, 95, 12));
    std::vector<uint8_t> payload, frames;
    ASSERT_EQ(inst.Pack(set.items, &payload), 0);
    std::vector<Item> base;
    ASSERT_EQ(inst.Split(payload, &base, &frames), 0);
    const std::vector<uint8_t> base_frames = frames;

    // A requested mode is ignored.
    std::vector<uint8_t> cmr0 = payload;
    cmr0[0] &= 0x0F;
    std::vector<Item> got;
    ASSERT_EQ(inst.Split(cmr0, &got, &frames), 0);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(frames, base_frames);

    // Every shorter payload is refused, without reading past its length.
    for (size_t len = 1; len < payload.size(); ++len) {
      const std::vector<uint8_t> cut(payload.begin(), payload.begin() + static_cast<long>(len));
      EXPECT_EQ(inst.Split(cut, &got, &frames), ZEV_CODEC_ERR_CODEC) << format << " " << len;
    }
    EXPECT_EQ(ZEV_AMR_SplitPayload(&inst.dec.handle(), payload.data(), 0, frames.data(), got.data(),
                                   nullptr),
              ZEV_CODEC_ERR_NULL_HANDLE);
    int32_t n = -1;
    got.assign(12, Item{});
    EXPECT_EQ(
        ZEV_AMR_SplitPayload(&inst.dec.handle(), payload.data(), 0, frames.data(), got.data(), &n),
        ZEV_CODEC_ERR_EMPTY_PAYLOAD);
  }
}

// A payload of CMR 15 and the given ToC entries {F, FT} (Q 1), padded to a byte, then
// frame_bytes bytes of filler.
std::vector<uint8_t> TocPayload(bool octet_aligned, const std::vector<std::pair<int, int>>& toc,
                                size_t frame_bytes) {
  std::vector<int> bits = {1, 1, 1, 1};
  if (octet_aligned) bits.insert(bits.end(), 4, 0);
  for (const auto& [f, ft] : toc) {
    bits.push_back(f);
    for (int i = 3; i >= 0; --i) bits.push_back((ft >> i) & 1);
    bits.push_back(1);
    if (octet_aligned) bits.insert(bits.end(), 2, 0);
  }
  std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    out[i / 8] |= static_cast<uint8_t>(bits[i] << (7 - i % 8));
  }
  out.insert(out.end(), frame_bytes, 0x5A);
  return out;
}

// Tables of contents the split cannot follow to the frames are refused whole in both variants,
// nothing written; an invalid type as the first entry is a payload without frames.
TEST(AmrPayload, SplitRefusesTablesOfContentsItCannotFollow) {
  auto no_data = [](size_t n) {  // n no-data entries, the last with F 0
    std::vector<std::pair<int, int>> toc(n, {1, 15});
    toc.back().first = 0;
    return toc;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> toc;
    bool refused;
    int32_t count;
  };
  const Case cases[] = {
      {"invalid type first", {{0, 10}}, false, 0},
      {"invalid type after a speech entry", {{1, 7}, {0, 11}}, true, 0},
      {"invalid type after a speech entry, more said to follow",
       {{1, 2}, {1, 12}, {0, 7}},
       true,
       0},
      {"twelve entries", no_data(12), false, 12},
      {"thirteen entries", no_data(13), true, 0},
  };
  for (int format : {0, 1}) {
    Instances nb(format);
    QZ_BRV_AMRWB_Handle wb{};
    wb.payloadFormat = static_cast<uint8_t>(format);
    wb.bitRate = 23850;
    const struct {
      const char* name;
      ZEV_PFN_CODEC_SPLIT split;
      void* handle;
      int32_t refusal;
    } variants[] = {
        {"narrowband", ZEV_AMR_SplitPayload, &nb.dec.handle(), ZEV_CODEC_ERR_CODEC},
        {"wideband", ZEV_AMRWB_SplitPayload, &wb, ZEV_CODEC_ERR_EMPTY_PAYLOAD},
    };
    for (const auto& v : variants) {
      for (const Case& c : cases) {
        const std::string what =
            std::string(v.name) + ", format " + std::to_string(format) + ": " + c.what;
        const std::vector<uint8_t> payload = TocPayload(format == 1, c.toc, 128);
        std::vector<Item> items(12, Item{-9, nullptr, -9, -9});
        std::vector<uint8_t> frames(5760, 0xEE);
        int32_t n = -1;
        const int32_t r = v.split(v.handle, payload.data(), static_cast<int32_t>(payload.size()),
                                  frames.data(), items.data(), &n);
        if (c.refused) {
          EXPECT_EQ(r, v.refusal) << what;
          EXPECT_EQ(n, -1) << what;
          EXPECT_EQ(items[0].iLen, -9) << what;
          EXPECT_EQ(frames[0], 0xEE) << what;
        } else {
          EXPECT_EQ(r, 0) << what;
          EXPECT_EQ(n, c.count) << what;
        }
      }
    }
  }
}

// Reverses the three mode-indication bits of a SID storage frame (bits 36..38 of its payload).
Frame WithSidModeReversed(Frame f) {
  if (codec_test::StorageFrameType(f) != 8) return f;
  const int m = (f[5] >> 1) & 7;
  const int r = ((m & 1) << 2) | (m & 2) | ((m >> 2) & 1);
  f[5] = static_cast<uint8_t>((f[5] & ~0x0E) | (r << 1));
  return f;
}

class AmrPayloadOracle : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Our encoder's frames packed octet-aligned, one per payload, against opencore's storage frames;
// then payloads of 2 to 12 of them cut into storage frames against the same, and split again
// into our frames.
TEST_P(AmrPayloadOracle, OctetAlignedFramesAreStorageFrames) {
  const int mode = std::get<0>(GetParam());
  const bool dtx = std::get<1>(GetParam());
  codec_test::Pcm pcm;
  for (const codec_test::CorpusPiece& p : codec_test::Corpus(8000)) {
    if (p.name == "speech -26 dBov" || p.name == "digital silence" || p.name == "noise -30 dBov") {
      pcm.insert(pcm.end(), p.pcm.begin(), p.pcm.end());
    }
  }
  const std::vector<Frame> oracle = codec_test::OpencoreAmrnbEncode(pcm, mode, dtx);
  Instances inst(1);
  QZ_BRV_AMRENC_Params p = amrnb_test::EncDefaults(mode, dtx ? 1 : 0);
  p.payloadFormat = 1;
  ASSERT_EQ(inst.enc.Control(QZ_BRV_AMR_CMD_INIT, p), 0);
  ItemSet all;
  int sids = 0;
  for (size_t f = 0; f < oracle.size(); ++f) {
    QZ_BRV_AMRENC_OutArgs out{};
    ASSERT_EQ(QZ_BRV_AMREFR_AMRENC_apply(&inst.enc.handle, &pcm[f * 160], &out, nullptr), 0);
    const int n = out.txType == 3 ? 0 : out.byteCount;
    all.Add(out.txType, kRates[mode], std::vector<uint8_t>(out.bits, out.bits + n));
    ItemSet one;
    one.Add(out.txType, kRates[mode], std::vector<uint8_t>(out.bits, out.bits + n));
    std::vector<uint8_t> payload;
    ASSERT_EQ(inst.Pack(one.items, &payload), 0);
    Frame want = {0xF0};
    const Frame storage = WithSidModeReversed(oracle[f]);
    want.insert(want.end(), storage.begin(), storage.end());
    sids += out.txType == 1 || out.txType == 2 ? 1 : 0;
    ASSERT_EQ(payload, want) << "frame " << f << " type " << int{out.txType};
  }
  if (dtx) {
    EXPECT_GT(sids, 0);
  }
  // Payloads of 2 to 12 frames; the storage frames cut from them decode with opencore's decoder
  // to the samples our decode slot gives for the split items.
  const _ZEV_CODEC_FUNCS_STRU* table = nullptr;
  ZEV_AMR_GetAddr(&table);
  void* slot_dec = nullptr;
  ASSERT_EQ(table->pfnCreateDecoder(&slot_dec), 0);
  _ZEV_CODEC_INFO_STRU info{};
  info.uiDecBitRate = static_cast<uint32_t>(kRates[mode]);
  info.iDecPayloadFormat = 1;
  ASSERT_EQ(table->pfnDecoderControl(slot_dec, ZEV_CODEC_CTRL_INIT, &info), 0);
  std::vector<Frame> cuts;
  codec_test::Pcm ours;
  size_t f = 0;
  for (size_t n = 2; f + n <= all.items.size(); f += n, n = n % 12 + 1) {
    if (n == 1) continue;
    const std::vector<Item> items(all.items.begin() + static_cast<long>(f),
                                  all.items.begin() + static_cast<long>(f + n));
    std::vector<uint8_t> payload, frames;
    ASSERT_EQ(inst.Pack(items, &payload), 0);
    size_t pos = 1 + n;  // after the CMR and the table
    for (size_t k = 0; k < n; ++k) {
      const Frame storage = WithSidModeReversed(oracle[f + k]);
      Frame cut = {static_cast<uint8_t>(payload[1 + k] & 0x7C)};  // F cleared
      cut.insert(cut.end(), payload.begin() + static_cast<long>(pos),
                 payload.begin() + static_cast<long>(pos + storage.size() - 1));
      pos += storage.size() - 1;
      ASSERT_EQ(cut, storage) << "frame " << f + k;
      cuts.push_back(WithSidModeReversed(cut));
    }
    EXPECT_EQ(pos, payload.size());
    std::vector<Item> got;
    ASSERT_EQ(inst.Split(payload, &got, &frames), 0);
    ASSERT_EQ(got.size(), n);
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(got[k].iFrameType, items[k].iFrameType);
      int16_t pcm_out[160];
      _ZEV_CODEC_DECODE_IO_STRU d{
          pcm_out, 0, 0, got[k].iFrameType, got[k].pucData, got[k].iLen, got[k].iBitRate};
      ASSERT_EQ(table->pfnDecode(slot_dec, &d, 0), 0);
      ours.insert(ours.end(), pcm_out, pcm_out + 160);
      if (items[k].iFrameType != 0) continue;
      ASSERT_EQ(std::vector<uint8_t>(got[k].pucData, got[k].pucData + got[k].iLen),
                std::vector<uint8_t>(items[k].pucData, items[k].pucData + items[k].iLen));
    }
  }
  table->pfnDestroyDecoder(slot_dec);
  const codec_test::Pcm theirs = codec_test::OpencoreAmrnbDecode(cuts);
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); i += 160) {
    ASSERT_TRUE(std::equal(ours.begin() + static_cast<long>(i),
                           ours.begin() + static_cast<long>(i + 160),
                           theirs.begin() + static_cast<long>(i)))
        << "decoded frame " << i / 160;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AmrPayloadOracle,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Bool()));

}  // namespace
