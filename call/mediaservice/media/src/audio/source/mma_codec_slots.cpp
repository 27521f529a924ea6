// The codec slots of the engine's start record. The build defines MMA_WITH_<codec> for each
// codec library it links into the service (audio_service.cmake); the others stay null.

#include "mma_codec_slots.h"

#include "mma_codec.h"

#if defined(MMA_WITH_ILBC)
#include "zev_ilbc.h"
#endif
#if defined(MMA_WITH_OPUS)
#include "zev_opus.h"
#endif
#if defined(MMA_WITH_G722)
#include "zev_g722.h"
#endif
#if defined(MMA_WITH_G729)
#include "zev_g729.h"
#endif
#if defined(MMA_WITH_AMR)
#include "zev_amrnb.h"
#endif
#if defined(MMA_WITH_AMRWB)
#include "zev_amrwb.h"
#endif

const ZEV_PFN_CODEC_GETADDR g_apfnMmaCodecSlots[ZEV_MAX_CODEC_SLOTS] = {
    nullptr,
#if defined(MMA_WITH_ILBC)
    ZEV_iLBC_GetAddr,
#else
    nullptr,
#endif
#if defined(MMA_WITH_OPUS)
    ZEV_OPUS_GetAddr,
#else
    nullptr,
#endif
#if defined(MMA_WITH_G722)
    ZEV_G722_GetAddr,
#else
    nullptr,
#endif
#if defined(MMA_WITH_G729)
    ZEV_G729_GetAddr,
#else
    nullptr,
#endif
#if defined(MMA_WITH_AMR)
    ZEV_AMR_GetAddr,
#else
    nullptr,
#endif
#if defined(MMA_WITH_AMRWB)
    ZEV_AMRWB_GetAddr,
#else
    nullptr,
#endif
    nullptr,           nullptr,
    nullptr,  // the list's end
};

namespace {

// The start record's slot of each codec number that has a plug-in.
struct SlotOfCodec {
    int32_t iCodecNo;
    int32_t iSlot;
};
constexpr SlotOfCodec kSlots[] = {
    {kMmaCodecIlbc, 1}, {kMmaCodecOpus, 2}, {kMmaCodecG722, 3},
    {kMmaCodecG729, 4}, {kMmaCodecAmr, 5},  {kMmaCodecAmrWb, 6},
};

}  // namespace

const _ZEV_CODEC_FUNCS_STRU *MMACodecTable(int32_t iCodecNo)
{
    for (const SlotOfCodec &s : kSlots) {
        if (s.iCodecNo == iCodecNo && g_apfnMmaCodecSlots[s.iSlot] != nullptr) {
            const _ZEV_CODEC_FUNCS_STRU *table = nullptr;
            g_apfnMmaCodecSlots[s.iSlot](&table);
            return table;
        }
    }
    return nullptr;
}
