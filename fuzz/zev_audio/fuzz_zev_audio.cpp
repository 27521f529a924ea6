// Received packets of the audio engine: the first byte chooses RTP or RTCP, how many ticks to
// run afterwards (so that the jitter buffer, the split and decode slots and the RTCP reports see
// the packet too) and the channel, G.722's or Opus's (whose payload's table of contents playout
// reads); the rest is the datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_g722.h"
#include "zev_opus.h"

namespace {

// A listening, playing channel of the codec (16 kHz, 20 ms packets).
int32_t Open(const char *name, int32_t pt, int32_t bitRate)
{
    int32_t ch = -1;
    ZEV_CreateChannel(&ch);
    _ZEV_CODEC_PARAMS_STRU c;
    std::memset(&c, 0, sizeof(c));
    std::strcpy(c.cCodecName, name);
    c.iPayloadType = pt;
    c.iSampleFreq = 16000;
    c.iChannels = 1;
    c.iRate = bitRate;
    c.iPacketSize = 320;
    ZEV_SetRecvPayloadType(ch, &c);
    ZEV_SetDTMFPayloadType(ch, 101);
    ZEV_EnableRTCP(ch, 1);
    ZEV_StartListen(ch);
    ZEV_StartPlayout(ch);
    return ch;
}

int32_t Channel(bool opus)
{
    static int32_t channels[2] = {-1, -1};
    if (channels[0] < 0) {
        ZevAudioSim_SetManualClock(1);
        _ZEV_INITPARAMS_STRU init;
        std::memset(&init, 0, sizeof(init));
        init.uiVersion = 6;
        init.apfnCodec[1] = ZEV_OPUS_GetAddr;
        init.apfnCodec[3] = ZEV_G722_GetAddr;
        ZEV_Init(&init);
        channels[0] = Open("G722", 9, 64000);
        channels[1] = Open("opus", 111, 30000);
    }
    return channels[opus ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    int32_t ch = Channel((data[0] & 0x10) != 0);
    int32_t kind = data[0] & 1;
    int32_t ticks = (data[0] >> 1) & 7;
    if (size > 1) {
        // An exact-size copy, so that a read past the end is caught.
        uint8_t *copy = new uint8_t[size - 1];
        std::memcpy(copy, data + 1, size - 1);
        ZEV_PacketRecvEX(ch, copy, static_cast<int32_t>(size - 1), kind);
        delete[] copy;
    }
    ZevAudioSim_Step(ticks);
    return 0;
}
