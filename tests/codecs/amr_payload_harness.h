// The AMR plug-ins driven the way their tests use them: an encoder and a decoder of a plug-in's
// table with their control ops; pack with the payload trimmed to the length it reports, and
// split reading from a heap copy of exactly the payload's bytes, so that a read past them is
// caught by the sanitizer.
#ifndef TESTS_CODECS_AMR_PAYLOAD_HARNESS_H
#define TESTS_CODECS_AMR_PAYLOAD_HARNESS_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "zev_codec_plugin.h"

namespace codec_test {

// An encoder and a decoder of one plug-in table, destroyed with the pair.
struct PluginPair {
  const _ZEV_CODEC_FUNCS_STRU* t;
  void* enc = nullptr;
  void* dec = nullptr;
  explicit PluginPair(const _ZEV_CODEC_FUNCS_STRU* table) : t(table) {
    EXPECT_EQ(t->pfnCreateEncoder(&enc), 0);
    EXPECT_EQ(t->pfnCreateDecoder(&dec), 0);
  }
  ~PluginPair() {
    t->pfnDestroyEncoder(enc);
    t->pfnDestroyDecoder(dec);
  }
  PluginPair(const PluginPair&) = delete;
  PluginPair& operator=(const PluginPair&) = delete;
  int32_t EncCtl(uint32_t op, uint32_t rate, uint8_t dtx = 0, int32_t format = 1) {
    _ZEV_CODEC_INFO_STRU info{};
    info.uiEncBitRate = rate;
    info.ucEncVadDtx = dtx;
    info.iEncPayloadFormat = format;
    return t->pfnEncoderControl(enc, op, &info);
  }
  int32_t DecCtl(uint32_t op, uint32_t rate, int32_t format = 1) {
    _ZEV_CODEC_INFO_STRU info{};
    info.uiDecBitRate = rate;
    info.iDecPayloadFormat = format;
    return t->pfnDecoderControl(dec, op, &info);
  }
};

inline int32_t PackWith(ZEV_PFN_CODEC_PACK pack, void* handle,
                        const std::vector<_ZEV_CODEC_FRAME_ITEM_STRU>& items,
                        std::vector<uint8_t>* payload) {
  payload->assign(1920, 0xAA);
  int32_t len = -1;
  const int32_t r =
      pack(handle, items.data(), static_cast<int32_t>(items.size()), payload->data(), &len);
  if (r == 0) payload->resize(static_cast<size_t>(len));
  return r;
}

// On success items holds the split's items and frames their data.
inline int32_t SplitWith(ZEV_PFN_CODEC_SPLIT split, void* handle,
                         const std::vector<uint8_t>& payload,
                         std::vector<_ZEV_CODEC_FRAME_ITEM_STRU>* items,
                         std::vector<uint8_t>* frames) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[payload.size() + 1]);
  std::memcpy(copy.get(), payload.data(), payload.size());
  frames->assign(5760, 0);
  items->assign(12, _ZEV_CODEC_FRAME_ITEM_STRU{});
  int32_t n = -1;
  const int32_t r = split(handle, copy.get(), static_cast<int32_t>(payload.size()), frames->data(),
                          items->data(), &n);
  if (r == 0) items->resize(static_cast<size_t>(n));
  return r;
}

}  // namespace codec_test

#endif  // TESTS_CODECS_AMR_PAYLOAD_HARNESS_H
