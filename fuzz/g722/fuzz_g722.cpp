// Received G.722 payloads of any length and content through the split and decode slots, with
// losses chosen by the input: no slot may read or write out of bounds or misbehave.
//
// Input layout: byte 0 = loss pattern (bit i: frame i of each payload of eight lost),
// then the payload bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zev_g722.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_G722_GetAddr(&t);
  void* dec = nullptr;
  if (t->pfnCreateDecoder(&dec) != ZEV_CODEC_OK) return 0;
  _ZEV_CODEC_INFO_STRU info{};
  t->pfnGetCodecInfo(&info);
  t->pfnDecoderControl(dec, ZEV_CODEC_CTRL_INIT, &info);

  uint8_t losses = data[0];
  const uint8_t* payload = data + 1;
  int32_t length = static_cast<int32_t>(size - 1);
  std::vector<uint8_t> buffer(size);
  _ZEV_CODEC_FRAME_ITEM_STRU items[24];
  int32_t count = 0;
  if (t->pfnSplitPayload(dec, payload, length, buffer.data(), items, &count) == ZEV_CODEC_OK) {
    int16_t pcm[160];
    for (int32_t i = 0; i < count; ++i) {
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm;
      io.pucPayload = items[i].pucData;
      io.iPayloadLen = items[i].iLen;
      t->pfnDecode(dec, &io, (losses >> (i % 8)) & 1);
    }
  }
  t->pfnDestroyDecoder(dec);
  return 0;
}
