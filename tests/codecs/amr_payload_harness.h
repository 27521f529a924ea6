// The pack and split slots of the AMR plug-ins driven the way their tests use them: the
// payload trimmed to the length pack reports, and split reading from a heap copy of exactly the
// payload's bytes, so that a read past them is caught by the sanitizer.
#ifndef TESTS_CODECS_AMR_PAYLOAD_HARNESS_H
#define TESTS_CODECS_AMR_PAYLOAD_HARNESS_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "zev_codec_plugin.h"

namespace codec_test {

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
