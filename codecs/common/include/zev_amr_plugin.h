// What the AMR narrowband and wideband plug-in adapters share besides the payload: their
// description (slot 0) written from a few figures, and the version slot over a fixed text.
#ifndef ZEV_AMR_PLUGIN_H
#define ZEV_AMR_PLUGIN_H

#include <cstdint>
#include <cstring>

#include "zev_codec_plugin.h"

namespace zev_amr_plugin {

struct Description {
  const char* name;  // at most 29 characters
  uint8_t payload_type;
  uint16_t sample_rate;
  const uint32_t* frame_size;  // the one frame size, static
  const uint32_t* rates;       // static list
  uint8_t rate_count;
  uint32_t default_rate;
  int32_t payload_format;  // the default of both sides
};

// Slot 0: the description with the defaults in the encoder and decoder fields; the Opus tail
// is left alone.
inline void Describe(const Description& d, _ZEV_CODEC_INFO_STRU* info) {
  if (info == nullptr) return;
  info->enInfoType = ZEV_CODEC_INFO_DESCRIPTION;
  std::memcpy(info->szCodecName, d.name, std::strlen(d.name) + 1);
  info->ucPayloadType = d.payload_type;
  info->usSampleRate = d.sample_rate;
  info->uiChannels = 1;
  info->ucFrameSizeNum = 1;
  info->puiFrameSizes = d.frame_size;
  info->ucBitRateNum = d.rate_count;
  info->puiBitRates = d.rates;
  info->uiEncBitRate = d.default_rate;
  info->uiEncFrameSize = *d.frame_size;
  info->ucEncVadDtx = 0;
  info->ucEncReserved = 255;
  info->iEncPayloadFormat = d.payload_format;
  info->ucDecReserved = 255;
  info->uiDecBitRate = d.default_rate;
  info->uiDecFrameSize = *d.frame_size;
  info->iDecPayloadFormat = d.payload_format;
}

// Slot 2: the whole text and its terminator, or nothing when the buffer is shorter.
template <size_t N>
int32_t WriteVersion(const char (&text)[N], char* buffer, uint32_t length) {
  if (buffer == nullptr) return ZEV_CODEC_ERR_NULL_HANDLE;
  if (length < N) return ZEV_CODEC_ERR_VERSION_BUF;
  std::memcpy(buffer, text, N);
  return ZEV_CODEC_OK;
}

}  // namespace zev_amr_plugin

#endif  // ZEV_AMR_PLUGIN_H
