/* Opus (8000 to 48000 Hz, 20 ms frames, RTP payload type 112) as a codec plug-in of the audio
 * engine, with FEC delay and WSOLA concealment in the decoder. */
#ifndef ZEV_OPUS_H
#define ZEV_OPUS_H

#include "zev_codec_plugin.h"

/* Two libraries carry this plug-in (the audio service and the media library); each binds its
 * own entry locally, so that each hands out its own table when both are loaded. */
#define ZEV_OPUS_API __attribute__((visibility("protected")))

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the address of the Opus codec table in *table_out; a null table_out is ignored. */
ZEV_OPUS_API void ZEV_OPUS_GetAddr(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_OPUS_H */
