/* The bit rate a codec runs at for a bandwidth a host gives, read from the codec's own
 * description (slot 0, filled for the sample rate in question): its list of bit rates and its
 * default. The callers that choose a codec's rate (the audio service, the RTC media layer)
 * share this one rule, so that the rate they hand the engine is one the codec's control
 * operations take. */
#ifndef ZEV_CODEC_RATE_H
#define ZEV_CODEC_RATE_H

#include <stdint.h>
#include <string.h>

#include "zev_codec_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How a codec takes the rates of its list. */
typedef enum _ZEV_CODEC_RATES_ENUM {
  ZEV_CODEC_RATES_MODES = 0, /* only the listed rates (AMR's and AMR-WB's modes) */
  ZEV_CODEC_RATES_SPAN = 1   /* any rate from the lowest to the highest listed (Opus) */
} _ZEV_CODEC_RATES_ENUM;

/* The rate (bit/s) of the codec behind table at uiSampleRate (Hz) for a bandwidth of uiBitRate
 * bit/s, by the codec information it gives for that rate: 0 gives its default (uiEncBitRate);
 * modes give the highest listed rate at or below the bandwidth, the lowest when the bandwidth
 * is below them all; a span gives the bandwidth held within its ends. A table that describes
 * no list gives the bandwidth as it is. */
static inline uint32_t ZevCodecRateAt(const _ZEV_CODEC_FUNCS_STRU *table, uint32_t uiSampleRate,
                                      uint32_t uiBitRate, _ZEV_CODEC_RATES_ENUM enRates) {
  _ZEV_CODEC_INFO_STRU info;
  memset(&info, 0, sizeof(info));
  /* Opus describes itself per rate; a rate beyond 16 bits is none it codes. */
  info.usSampleRate = (uint16_t)(uiSampleRate > UINT16_MAX ? 0 : uiSampleRate);
  table->pfnGetCodecInfo(&info);
  if (uiBitRate == 0) return info.uiEncBitRate;
  if (info.puiBitRates == NULL || info.ucBitRateNum == 0) return uiBitRate;
  uint32_t lowest = info.puiBitRates[0], highest = info.puiBitRates[0], below = 0;
  for (uint8_t i = 0; i < info.ucBitRateNum; ++i) {
    const uint32_t rate = info.puiBitRates[i];
    if (rate < lowest) lowest = rate;
    if (rate > highest) highest = rate;
    if (rate <= uiBitRate && rate > below) below = rate;
  }
  if (enRates == ZEV_CODEC_RATES_SPAN) {
    return uiBitRate < lowest ? lowest : uiBitRate > highest ? highest : uiBitRate;
  }
  return below != 0 ? below : lowest;
}

/* A host's bandwidth in kbit/s as bit/s, held at the largest a codec record's signed rate
 * takes. */
static inline uint32_t ZevBandwidthBitRate(uint32_t uiKbps) {
  const uint64_t bps = (uint64_t)uiKbps * 1000u;
  return bps > INT32_MAX ? (uint32_t)INT32_MAX : (uint32_t)bps;
}

#ifdef __cplusplus
}
#endif

#endif /* ZEV_CODEC_RATE_H */
