// The G.729 codec fed anything: no path may read or write out of bounds or misbehave, and
// every decoded frame is 80 samples.
//
// Input layout: byte 0 chooses the path (its low two bits) and carries a loss pattern (its
// upper six bits, one bit per frame in turn); the rest is the path's data.
//   0: parameter words and frame types straight into the decoder: per frame one byte of
//      frame type (as a signed value: 0 speech, 1 SID, any other a missing frame), then 10
//      bytes of parameter words (big-endian).
//   1: received payloads through the split and decode slots: per payload one byte of length,
//      then that many bytes; each item is decoded, or lost by the pattern.
//   2, 3: samples (16-bit, little-endian) through the encode slot with VAD/DTX off (2) or on
//      (3), and each frame back through the split and decode slots.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "g729_decoder.h"
#include "zev_g729.h"

namespace {

struct Plugin {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  void* enc = nullptr;
  void* dec = nullptr;
  uint8_t losses;
  int frame = 0;
  explicit Plugin(uint8_t loss_pattern, uint8_t vad) : losses(loss_pattern) {
    ZEV_G729_GetAddr(&t);
    _ZEV_CODEC_INFO_STRU info{};
    t->pfnGetCodecInfo(&info);
    info.ucEncVadDtx = vad;
    if (t->pfnCreateEncoder(&enc) != ZEV_CODEC_OK ||
        t->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &info) != ZEV_CODEC_OK ||
        t->pfnCreateDecoder(&dec) != ZEV_CODEC_OK ||
        t->pfnDecoderControl(dec, ZEV_CODEC_CTRL_INIT, &info) != ZEV_CODEC_OK)
      __builtin_trap();
  }
  ~Plugin() {
    t->pfnDestroyEncoder(enc);
    t->pfnDestroyDecoder(dec);
  }
  bool Lost() { return (losses >> (frame++ % 6)) & 1; }

  // One payload through split, then its items through decode.
  void Receive(const uint8_t* payload, int32_t length) {
    std::vector<uint8_t> buffer(static_cast<size_t>(length > 0 ? length : 1));
    _ZEV_CODEC_FRAME_ITEM_STRU items[24];
    int32_t count = -1;
    const int32_t rc = t->pfnSplitPayload(dec, payload, length, buffer.data(), items, &count);
    if (rc != ZEV_CODEC_OK) {
      if (length != 0) __builtin_trap();
      return;
    }
    if (count < 0 || count > 24) __builtin_trap();
    for (int32_t i = 0; i < count; ++i) {
      if (items[i].pucData < buffer.data() ||
          items[i].pucData + items[i].iLen > buffer.data() + buffer.size())
        __builtin_trap();
      int16_t pcm[80];
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm;
      io.iFrameType = items[i].iFrameType;
      io.pucPayload = items[i].pucData;
      io.iPayloadLen = items[i].iLen;
      if (t->pfnDecode(dec, &io, Lost() ? 1 : 0) != ZEV_CODEC_OK || io.iSampleNum != 80)
        __builtin_trap();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int path = data[0] & 3;
  const uint8_t losses = static_cast<uint8_t>(data[0] >> 2);
  ++data;
  --size;

  if (path == 0) {
    G729AB_DEC_STATE st;
    std::memset(&st, 0, sizeof(st));
    QZ_BRV_G729AB_Init_decoder(&st);
    for (size_t at = 0; at + 11 <= size; at += 11) {
      Word16 words[5];
      for (int k = 0; k < 5; ++k)
        words[k] = static_cast<Word16>(data[at + 1 + 2 * k] << 8 | data[at + 2 + 2 * k]);
      st.frame_type = static_cast<int8_t>(data[at]);
      Word16 pcm[80];
      if (QZ_BRV_G729AB_Decode(&st, words, pcm) != 0) __builtin_trap();
    }
    return 0;
  }

  if (path == 1) {
    Plugin p(losses, 0);
    for (size_t at = 0; at < size;) {
      const size_t length = data[at++];
      const size_t have = size - at < length ? size - at : length;
      p.Receive(data + at, static_cast<int32_t>(have));
      at += have;
    }
    return 0;
  }

  Plugin p(losses, path == 3 ? 1 : 0);
  int16_t pcm[80];
  for (size_t at = 0; at + 160 <= size; at += 160) {
    for (int i = 0; i < 80; ++i)
      pcm[i] = static_cast<int16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
    uint8_t out[10];
    _ZEV_CODEC_ENCODE_IO_STRU io{};
    io.psPcm = pcm;
    io.iSampleNum = 80;
    io.pucOut = out;
    if (p.t->pfnEncode(p.enc, &io) != ZEV_CODEC_OK) __builtin_trap();
    const bool sizes_match = (io.iFrameType == 0 && io.iOutLen == 10) ||
                             (io.iFrameType == 1 && io.iOutLen == 2 && path == 3) ||
                             (io.iFrameType == 2 && io.iOutLen == 0 && path == 3);
    if (!sizes_match) __builtin_trap();
    if (io.iOutLen > 0) {
      p.Receive(out, io.iOutLen);
    } else {
      int16_t decoded[80];
      _ZEV_CODEC_DECODE_IO_STRU dio{};
      dio.psPcm = decoded;
      if (p.t->pfnDecode(p.dec, &dio, 1) != ZEV_CODEC_OK) __builtin_trap();
    }
  }
  return 0;
}
