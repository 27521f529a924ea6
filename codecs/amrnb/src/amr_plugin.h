// Slots of the AMR narrowband plug-in adapter, visible inside the codec library and to its
// tests. Handles are QZ_BRV_ALG_Handle instances of the core's encoder or decoder.
#ifndef AMR_PLUGIN_H
#define AMR_PLUGIN_H

#include <cstdint>

#include "zev_codec_plugin.h"

extern "C" {

int32_t ZEV_AMR_PackFrames(void* handle, const _ZEV_CODEC_FRAME_ITEM_STRU* items, int32_t count,
                           uint8_t* payload, int32_t* length_out);
int32_t ZEV_AMR_SplitPayload(void* handle, const uint8_t* payload, int32_t length, uint8_t* buffer,
                             _ZEV_CODEC_FRAME_ITEM_STRU* items, int32_t* count_out);

}  // extern "C"

#endif  // AMR_PLUGIN_H
