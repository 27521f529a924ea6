#ifndef MMA_CODEC_SLOTS_H_
#define MMA_CODEC_SLOTS_H_

// The codec plug-in entry functions that MMAInit hands to the engine, by slot of the engine's
// start record: 1 iLBC, 2 Opus, 3 G.722, 4 G.729, 5 AMR, 6 AMR-WB; slots 0 and 7 to 9, and the
// slot of a codec this build does not carry, are null.

#include <stdint.h>

#include "zev_audio.h"

extern const ZEV_PFN_CODEC_GETADDR g_apfnMmaCodecSlots[ZEV_MAX_CODEC_SLOTS];

// The plug-in table of a service codec number (mma_codec.h); null for a codec the engine
// carries itself (G.711), one without a plug-in, or one this build does not carry.
const _ZEV_CODEC_FUNCS_STRU *MMACodecTable(int32_t iCodecNo);

#endif
