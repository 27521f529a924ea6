/* G.722 (64 kbit/s, 16000 Hz, 10 ms frames of 80 bytes, RTP payload type 9) as a codec
 * plug-in of the audio engine, with wideband loss concealment in the decoder. */
#ifndef ZEV_G722_H
#define ZEV_G722_H

#include "zev_codec_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the address of the G.722 codec table in *table_out; a null table_out is ignored. */
ZEV_CODEC_API void ZEV_G722_GetAddr(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_G722_H */
