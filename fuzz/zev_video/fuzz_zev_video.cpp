// Packets of any length and content into the video engine's decoders: RTP into a media
// decoder (with a feedback encoder and a window behind it), RTCP into it and into an RTCP-only
// decoder whose encoder is connected. Nothing may read or write out of bounds.
//
// Input layout: records of {flags (1 byte), length (2 bytes, little-endian), bytes}; flags
// bit 0: RTCP, bit 1: to the RTCP-only decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zev_video.h"
#include "zev_video_sim.h"

namespace {

int Drop(uint64_t, int, const uint8_t *, uint32_t)
{
    return 0;
}

struct Engine {
    ZEV_V_HANDLE dec = nullptr, fb = nullptr, rtcpDec = nullptr, enc = nullptr, render = nullptr;
    Engine()
    {
        ZEV_V_INIT_PARAMS p{};
        ZEV_V_Engine_Init(&p);
        ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA);
        ZEV_V_Encoder_Create(&fb, 1, ZEV_V_ROLE_RTCP);
        ZEV_V_Decoder_Create(&rtcpDec, 1, ZEV_V_ROLE_RTCP);
        ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA);
        ZEV_V_LOCAL_SSRC s{0, 0x11223344, 0x11223344};
        ZEV_V_Encoder_SetLocalSSRC(enc, &s);
        ZEV_V_Encoder_SetPktCallBack(fb, Drop, 0, nullptr);
        ZEV_V_Encoder_SetPktCallBack(enc, Drop, 0, nullptr);
        ZEV_V_Encoder_Connect(fb, dec);
        ZEV_V_Encoder_Connect(enc, rtcpDec);
        ZEV_V_Render_Create(&render, ZevVideoSim_CreateWindow(64, 48), 0);
        ZEV_V_Render_AddStream(render, dec);
        ZEV_V_Render_Start(render);
        ZEV_V_Decoder_Start(dec);
        ZEV_V_Decoder_Start(rtcpDec);
        ZEV_V_Encoder_Start(fb);
        ZEV_V_Encoder_Start(enc);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Engine engine;
    size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t flags = data[pos];
        size_t len = data[pos + 1] | (data[pos + 2] << 8);
        pos += 3;
        if (len > size - pos) {
            len = size - pos;
        }
        // An exact-size copy, so a read past the packet is caught.
        std::vector<uint8_t> pkt(data + pos, data + pos + len);
        pos += len;
        if (pkt.empty()) {
            continue;
        }
        ZEV_V_Decoder_InputPacket((flags & 2) != 0 ? engine.rtcpDec : engine.dec, pkt.data(),
                                  static_cast<uint32_t>(pkt.size()), flags & 1);
    }
    return 0;
}
