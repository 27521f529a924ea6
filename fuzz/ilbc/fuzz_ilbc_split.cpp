// Received iLBC payloads of any length and content through the split and decode slots (over
// the test double of the codec, which reads every byte it is given), with losses chosen by
// the input: no slot may read or write out of bounds.
//
// Input layout: byte 0 = loss pattern (bit i: item i of each run of eight lost; bit 7 also
// places the payload inside the split buffer), then the payload bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ilbc_double.h"
#include "zev_ilbc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ilbc_double::Reset();  // the double's call record starts empty for every input
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_iLBC_GetAddr(&t);
  void* dec = nullptr;
  if (t->pfnCreateDecoder(&dec) != ZEV_CODEC_OK) std::abort();
  const uint8_t losses = data[0];
  const int32_t length = static_cast<int32_t>(size - 1);
  // The split buffer holds the payload; with bit 7 the payload is read from inside it.
  std::vector<uint8_t> buffer(size + 8);
  const uint8_t* payload = data + 1;
  if (losses & 0x80) {
    std::memcpy(buffer.data() + 8, data + 1, size - 1);
    payload = buffer.data() + 8;
  }
  _ZEV_CODEC_FRAME_ITEM_STRU items[12];
  int32_t count = -1;
  if (t->pfnSplitPayload(dec, payload, length, buffer.data(), items, &count) == ZEV_CODEC_OK) {
    if (count < 0 || count > 12) std::abort();
    int16_t pcm[240 + 1];
    for (int32_t i = 0; i < count; ++i) {
      if (items[i].pucData + items[i].iLen > buffer.data() + buffer.size()) std::abort();
      pcm[240] = 0x5a5a;
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm;
      io.pucPayload = items[i].pucData;
      io.iPayloadLen = items[i].iLen;
      t->pfnDecode(dec, &io, (losses >> (i % 7)) & 1);
      if (pcm[240] != 0x5a5a) std::abort();
    }
  }
  t->pfnDestroyDecoder(dec);
  return 0;
}
