// Received wideband frames of any content, length, class and rate through the decoder's entry.
// One decoder lives across inputs, so that damaged frames meet every decoder state. The
// payload is copied into a buffer of exactly the given length, so that any read past it is
// seen; every output sample must have its two low bits clear.
//
// Input layout: byte 0 = frame class (any value, also outside 0..7), byte 1 = rate (below 9:
// that mode's rate, else a rate outside the table), then the payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zev_amrwb.h"

namespace {

constexpr int32_t kRates[9] = {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};

struct Decoder {
    QZ_BRV_AMRWB_DecState state{};
    QZ_BRV_AMRWB_Handle handle{};
    Decoder()
    {
        QZ_BRV_AMRWB_decode_init(&state);
        handle.state = &state;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static Decoder dec;
    const size_t n = size - 2;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[n > 0 ? n : 1]);
    if (n > 0)
        std::memcpy(payload.get(), data + 2, n);
    QZ_BRV_AMRWB_DecInput in{};
    in.payload = payload.get();
    in.length = static_cast<int32_t>(n);
    in.frameType = static_cast<int8_t>(data[0]);
    in.bitRate = data[1] < 9 ? kRates[data[1]] : 1000 + data[1];
    int16_t pcm[QZ_BRV_AMRWB_L_FRAME16K] = {};
    int16_t *out = pcm;
    if (QZ_BRV_ARM_AMRWB_decoder_main(&dec.handle, &in, &out) == 0) {
        for (int16_t s : pcm) {
            if (s & 3)
                std::abort();
        }
    }
    return 0;
}
