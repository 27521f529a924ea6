// The AMR wideband payload slots (pack and split): vo-amrwbenc's storage frames as outside
// frames (a one-frame octet-aligned payload is 0xF0 followed by the storage frame), split and
// packed again in both payload modes, all nine modes with their SIDs; the sizes the payload
// format fixes; the wideband refusal codes and the SID whose mode indication names no mode.
#include <gtest/gtest.h>

#include <vector>

#include "amr_payload_harness.h"
#include "amrwb_dec_oracle.h"
#include "amrwb_plugin.h"
#include "corpus.h"

namespace {

using Item = _ZEV_CODEC_FRAME_ITEM_STRU;
using codec_test::Storage;

struct Instance {
  QZ_BRV_AMRWB_Handle h{};
  Instance(int format, uint32_t rate) {
    h.payloadFormat = static_cast<uint8_t>(format);
    h.bitRate = rate;
  }
  int32_t Pack(const std::vector<Item>& items, std::vector<uint8_t>* payload) {
    return codec_test::PackWith(ZEV_AMRWB_PackFrames, &h, items, payload);
  }
  int32_t Split(const std::vector<uint8_t>& payload, std::vector<Item>* items,
                std::vector<uint8_t>* frames) {
    return codec_test::SplitWith(ZEV_AMRWB_SplitPayload, &h, payload, items, frames);
  }
};

std::vector<uint8_t> Bytes(const Item& it) {
  return std::vector<uint8_t>(it.pucData, it.pucData + it.iLen);
}

TEST(AmrwbPayload, VoAmrwbencFramesSplitAndPackAgain) {
  codec_test::Pcm pcm;
  for (const codec_test::CorpusPiece& p : codec_test::Corpus(16000)) {
    if (p.name == "speech -26 dBov" || p.name == "digital silence" || p.name == "noise -30 dBov") {
      pcm.insert(pcm.end(), p.pcm.begin(), p.pcm.end());
    }
  }
  Instance oa(1, 12650);
  Instance be(0, 12650);
  for (int mode = 0; mode <= 8; ++mode) {
    const std::vector<Storage> frames = codec_test::WbEncode(
        pcm, [mode](size_t) { return mode; }, true);
    int sids = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
      const Storage& s = frames[f];
      const int ft = codec_test::WbType(s);
      std::vector<uint8_t> payload = {0xF0};
      payload.insert(payload.end(), s.begin(), s.end());
      std::vector<Item> items;
      std::vector<uint8_t> area;
      ASSERT_EQ(oa.Split(payload, &items, &area), 0) << mode << " " << f;
      ASSERT_EQ(items.size(), 1u);
      const Item it = items[0];
      // The codec-order frame of the test's own conversion.
      const codec_test::WbFrame want = codec_test::WbToCodec(s);
      if (ft <= 8) {
        EXPECT_EQ(it.iFrameType, 0);
        EXPECT_EQ(it.iBitRate, QZ_BRV_ARM_AMRWB_BitRateTbl[ft]);
        ASSERT_EQ(Bytes(it), want.bytes) << mode << " " << f;
      } else if (ft == 9) {
        ++sids;
        EXPECT_EQ(it.iFrameType, want.frameClass);  // 1 first, 2 update
        EXPECT_EQ(it.iBitRate, QZ_BRV_ARM_AMRWB_BitRateTbl[mode]);
        ASSERT_EQ(Bytes(it), std::vector<uint8_t>(s.begin() + 1, s.end()));
      } else {
        EXPECT_EQ(it.iFrameType, 3);
        EXPECT_EQ(it.iBitRate, 12650);
      }
      std::vector<uint8_t> again;
      ASSERT_EQ(oa.Pack(items, &again), 0);
      ASSERT_EQ(again, payload) << mode << " " << f;
      // Bandwidth-efficient, the same items.
      ASSERT_EQ(be.Pack(items, &again), 0);
      std::vector<Item> back;
      std::vector<uint8_t> area2;
      ASSERT_EQ(be.Split(again, &back, &area2), 0);
      ASSERT_EQ(back.size(), 1u);
      EXPECT_EQ(back[0].iFrameType, it.iFrameType);
      EXPECT_EQ(back[0].iBitRate, it.iBitRate);
      ASSERT_EQ(Bytes(back[0]), Bytes(it));
    }
    EXPECT_GT(sids, 0) << mode;
  }
}

TEST(AmrwbPayload, SizesRefusalsAndSidModes) {
  std::vector<uint8_t> frame(60, 0x5A);
  const Item top{0, frame.data(), 60, 23850};
  for (int format : {0, 1}) {
    Instance inst(format, 8850);
    std::vector<uint8_t> payload;
    ASSERT_EQ(inst.Pack({top}, &payload), 0);
    EXPECT_EQ(payload.size(), format == 1 ? 62u : 61u);
    // Shorter payloads are refused with the wideband code.
    std::vector<Item> items;
    std::vector<uint8_t> area;
    for (size_t len = 1; len < payload.size(); ++len) {
      const std::vector<uint8_t> cut(payload.begin(), payload.begin() + static_cast<long>(len));
      ASSERT_EQ(inst.Split(cut, &items, &area), ZEV_CODEC_ERR_EMPTY_PAYLOAD) << len;
    }
    // A SID whose mode indication is above 8 becomes a no-data item with the decoder's rate.
    const Item sid{2, frame.data(), 5, 23850};
    ASSERT_EQ(inst.Pack({sid, top}, &payload), 0);
    const int mode_bit = (format == 1 ? 24 : 16) + 36;  // the indication's first bit
    std::vector<uint8_t> odd = payload;
    for (int j = 0; j < 4; ++j) {
      odd[(mode_bit + j) / 8] |= static_cast<uint8_t>(0x80 >> ((mode_bit + j) % 8));
    }
    ASSERT_EQ(inst.Split(payload, &items, &area), 0);
    EXPECT_EQ(items[0].iFrameType, 2);
    EXPECT_EQ(items[0].iBitRate, 23850);
    ASSERT_EQ(inst.Split(odd, &items, &area), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].iFrameType, 3);
    EXPECT_EQ(items[0].iBitRate, 8850);
    EXPECT_EQ(items[1].iFrameType, 0);
    EXPECT_EQ(inst.h.lastFrameType, 0);
    // Bad speech and bad SID travel with Q 0 and come back with their codes.
    ASSERT_EQ(
        inst.Pack({Item{6, frame.data(), 60, 23850}, Item{7, frame.data(), 5, 6600}}, &payload), 0);
    ASSERT_EQ(inst.Split(payload, &items, &area), 0);
    EXPECT_EQ(items[0].iFrameType, 6);
    EXPECT_EQ(items[1].iFrameType, 7);
    EXPECT_EQ(inst.h.lastFrameType, 7);
  }
  // The wideband codes of null arguments, in the order they are checked.
  Instance inst(1, 23850);
  uint8_t out[64];
  int32_t n = 0;
  Item items[12];
  EXPECT_EQ(ZEV_AMRWB_PackFrames(nullptr, &top, 1, out, &n), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(ZEV_AMRWB_PackFrames(&inst.h, nullptr, 1, out, &n), ZEV_CODEC_ERR_WB_NULL_FRAMES);
  EXPECT_EQ(ZEV_AMRWB_PackFrames(&inst.h, &top, 1, nullptr, &n), ZEV_CODEC_ERR_WB_NULL_OUT);
  EXPECT_EQ(ZEV_AMRWB_PackFrames(&inst.h, &top, 1, out, nullptr), ZEV_CODEC_ERR_WB_NULL_LENGTH);
  EXPECT_EQ(ZEV_AMRWB_PackFrames(&inst.h, &top, 13, out, &n), ZEV_CODEC_ERR_BAD_VALUE);
  EXPECT_EQ(ZEV_AMRWB_PackFrames(&inst.h, &top, 0, out, &n), ZEV_CODEC_ERR_BAD_VALUE);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(nullptr, out, 2, out, items, &n), ZEV_CODEC_ERR_NULL_HANDLE);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(&inst.h, nullptr, 2, out, items, &n),
            ZEV_CODEC_ERR_WB_NULL_PAYLOAD);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(&inst.h, out, 2, nullptr, items, &n),
            ZEV_CODEC_ERR_WB_NULL_FRAMES);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(&inst.h, out, 2, out, nullptr, &n), ZEV_CODEC_ERR_WB_NULL_OUT);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(&inst.h, out, 2, out, items, nullptr),
            ZEV_CODEC_ERR_WB_NULL_LENGTH);
  EXPECT_EQ(ZEV_AMRWB_SplitPayload(&inst.h, out, 0, out, items, &n), ZEV_CODEC_ERR_EMPTY_PAYLOAD);
}

}  // namespace
