/* iLBC (RFC 3951, 8000 Hz, 20 ms frames of 38 bytes or 30 ms frames of 50 bytes, RTP payload
 * type 98) as a codec plug-in of the audio engine. The codec itself is libilbc: without it at
 * build time both create slots fail with 202. */
#ifndef ZEV_ILBC_H
#define ZEV_ILBC_H

#include "zev_codec_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the address of the iLBC codec table in *table_out; a null table_out is ignored. */
ZEV_CODEC_API void ZEV_iLBC_GetAddr(const _ZEV_CODEC_FUNCS_STRU **table_out);

#ifdef __cplusplus
}
#endif

#endif /* ZEV_ILBC_H */
