/* G.729 Annex A/B (8000 Hz, 10 ms frames, 8000 bit/s, RTP payload type 18) as a codec plug-in
 * of the audio engine: 10-byte speech frames, and with voice activity detection and
 * discontinuous transmission 2-byte silence-description frames and comfort noise. */
#ifndef ZEV_G729_H
#define ZEV_G729_H

#include "zev_codec_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the address of the G.729 codec table in *table_out; a null table_out is ignored. */
ZEV_CODEC_API void ZEV_G729_GetAddr(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_G729_H */
