// Shared pieces of the audio engine tests: start records, a hand-clocked engine with the G.722
// plug-in, a send transport that records packets, WAV and speech helpers.
#ifndef TESTS_ZEV_AUDIO_ENGINE_FIXTURE_H
#define TESTS_ZEV_AUDIO_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "nuv_test_files.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_amrnb.h"
#include "zev_amrwb.h"
#include "zev_g722.h"
#include "zev_g729.h"

namespace zevtest {

using Pcm = std::vector<int16_t>;

// A start record as the audio service fills it, with the given entries in slots 0 to 9.
inline _ZEV_INITPARAMS_STRU InitRecord(std::vector<ZEV_PFN_CODEC_GETADDR> slots = {})
{
    _ZEV_INITPARAMS_STRU p;
    std::memset(&p, 0, sizeof(p));
    p.uiVersion = 6;
    for (size_t i = 0; i < slots.size() && i < ZEV_MAX_CODEC_SLOTS; ++i) {
        p.apfnCodec[i] = slots[i];
    }
    return p;
}

// The service's record: G.722 in slot 3 (iLBC, Opus, G.729, AMR, AMR-WB are not built yet).
inline _ZEV_INITPARAMS_STRU G722InitRecord()
{
    return InitRecord({nullptr, nullptr, nullptr, ZEV_G722_GetAddr});
}

// G.722 and the codecs with discontinuous transmission: G.729 Annex B, AMR and AMR-WB.
inline _ZEV_INITPARAMS_STRU SpeechCodecsInitRecord()
{
    return InitRecord({nullptr, nullptr, nullptr, ZEV_G722_GetAddr, ZEV_G729_GetAddr,
                       ZEV_AMR_GetAddr, ZEV_AMRWB_GetAddr});
}

inline _ZEV_CODEC_PARAMS_STRU Codec(const char *name, int32_t pt, int32_t rate, int32_t bitRate,
                                    int32_t packetSize)
{
    _ZEV_CODEC_PARAMS_STRU c;
    std::memset(&c, 0, sizeof(c));
    std::strncpy(c.cCodecName, name, sizeof(c.cCodecName) - 1);
    c.iPayloadType = pt;
    c.iSampleFreq = rate;
    c.iChannels = 1;
    c.iRate = bitRate;
    c.iPacketSize = packetSize;
    return c;
}

// An SRTP setting of AES counter mode with keyLen bytes of key and salt made from keyByte, and
// HMAC-SHA1 with a tag of tagLen bytes, for SRTP and SRTCP.
inline ZEV_SRTP_SETTING_STRU SrtpSetting(uint32_t keyLen, uint32_t tagLen, uint8_t keyByte)
{
    ZEV_SRTP_SETTING_STRU st;
    std::memset(&st, 0, sizeof(st));
    st.uiCipherType = 1;
    st.uiCipherKeyLen = keyLen;
    st.uiAuthType = 3;
    st.uiAuthKeyLen = 20;
    st.uiRtpAuthTagLen = st.uiRtcpAuthTagLen = tagLen;
    st.uiRtpSecServ = st.uiRtcpSecServ = 3;
    for (uint32_t i = 0; i < keyLen; ++i) {
        st.aucKey[i] = static_cast<uint8_t>(keyByte + i * 7);
    }
    return st;
}

inline _ZEV_CODEC_PARAMS_STRU G722Codec()
{
    return Codec("G722", 9, 16000, 64000, 320);  // 20 ms packets
}

// One packet seen at a send transport, with the engine tick it left on.
struct Sent {
    int32_t channel;
    _ZEV_PACK_TYPE_ENUM kind;
    std::vector<uint8_t> data;
    uint64_t tick;
};

// Records every packet; when `peer` is 0 or more, hands RTP and RTCP on to that channel, except
// the RTP packets that `drop` selects (by their index among the RTP packets sent).
struct Wire {
    std::mutex mu;
    std::vector<Sent> sent;
    int32_t peer = -1;
    uint64_t tick = 0;
    uint32_t rtpCount = 0;
    bool (*drop)(uint32_t index) = nullptr;

    static void Transport(void *ctx, int32_t channel, const void *data, int32_t len,
                          _ZEV_PACK_TYPE_ENUM kind)
    {
        Wire *w = static_cast<Wire *>(ctx);
        const uint8_t *p = static_cast<const uint8_t *>(data);
        bool forward = false;
        {
            std::lock_guard<std::mutex> lock(w->mu);
            w->sent.push_back({channel, kind, std::vector<uint8_t>(p, p + len), w->tick});
            forward = w->peer >= 0;
            if (kind == ZEV_PACK_RTP) {
                uint32_t index = w->rtpCount++;
                if (w->drop != nullptr && w->drop(index)) {
                    forward = false;
                }
            }
        }
        if (forward) {
            ZEV_PacketRecvEX(w->peer, data, len, kind);
        }
    }

    std::vector<Sent> Of(_ZEV_PACK_TYPE_ENUM kind)
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<Sent> out;
        for (const Sent &s : sent) {
            if (s.kind == kind) {
                out.push_back(s);
            }
        }
        return out;
    }
};

// A storage-format AMR frame (a header byte laid out as the octet-aligned table-of-contents
// entry, then the frame) as a one-frame octet-aligned payload (RFC 4867): no mode request, then
// the frame. A frame of type 15 (no data) is not sent.
inline std::vector<uint8_t> OctetAligned(const uint8_t *frame, int len)
{
    if (len <= 0 || ((frame[0] >> 3) & 15) == 15) {
        return {};
    }
    std::vector<uint8_t> p = {0xF0};
    p.insert(p.end(), frame, frame + len);
    return p;
}

// Sets or clears an environment variable for the engine's next ZEV_Init.
inline void SetEnv(const char *name, const std::string &value)
{
    if (value.empty()) {
        unsetenv(name);
    } else {
        setenv(name, value.c_str(), 1);
    }
}

// No microphone, speaker or taps for the next ZEV_Init.
inline void ClearDevices()
{
    for (const char *name :
         {"ZEV_AUDIO_MIC", "ZEV_AUDIO_SPEAKER", "ZEV_AUDIO_SPEAKER_RATE", "ZEV_AUDIO_TAP_DIR"}) {
        unsetenv(name);
    }
}

// Mono 16-bit WAV reading and writing for test inputs and outputs.
bool ReadWavFile(const std::string &path, Pcm *pcm, int32_t *rate);
void WriteWavFile(const std::string &path, const Pcm &pcm, int32_t rate);

// About `seconds` of English speech at 16000 Hz from espeak-ng and sox (no dither), cached in
// the build tree. Fails the calling test when the tools are missing.
Pcm Speech(double seconds);

// spandsp's G.722 at 64 kbit/s over a whole signal, the outside reference.
std::vector<uint8_t> SpandspG722Encode(const Pcm &pcm);
Pcm SpandspG722Decode(const std::vector<uint8_t> &codes);

// Writes the packets to a pcap with text2pcap (UDP port `port`) and returns tshark's fields,
// one line per packet, tab-separated; several occurrences of a field are joined by commas.
std::vector<std::string> Tshark(const nuvtest::ScratchDir &dir, const std::vector<Sent> &packets,
                                int port, const std::string &proto, const std::string &fields,
                                const std::string &options = "");
std::vector<std::string> Split(const std::string &s, char sep = '\t');

// An RTP packet with the fixed 12-byte header and `payload` bytes of 0x55.
inline std::vector<uint8_t> Rtp(uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc,
                                size_t payload)
{
    std::vector<uint8_t> p(12 + payload, 0x55);
    p[0] = 0x80;
    p[1] = pt;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return p;
}

// RTP payload of a packet (fixed 12-byte header as the engine sends).
inline std::vector<uint8_t> Payload(const Sent &s)
{
    return std::vector<uint8_t>(s.data.begin() + 12, s.data.end());
}

inline uint16_t Seq(const Sent &s)
{
    return static_cast<uint16_t>(s.data[2] << 8 | s.data[3]);
}

inline uint32_t Be32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Starts the engine with the hand-driven clock and the devices given (empty: unset), and
// stops it at the end of the test.
class ManualEngine : public ::testing::Test {
protected:
    void StartEngine(const std::string &mic, const std::string &speaker,
                     const std::string &tapDir = "",
                     const _ZEV_INITPARAMS_STRU &init = G722InitRecord())
    {
        SetEnv("ZEV_AUDIO_MIC", mic);
        SetEnv("ZEV_AUDIO_SPEAKER", speaker);
        SetEnv("ZEV_AUDIO_SPEAKER_RATE", "");
        SetEnv("ZEV_AUDIO_TAP_DIR", tapDir);
        ASSERT_EQ(ZevAudioSim_SetManualClock(1), 0);
        ASSERT_EQ(ZEV_Init(&init), 0);
        started_ = true;
    }
    void StopEngine()
    {
        if (started_) {
            EXPECT_EQ(ZEV_Terminate(), 0);
            started_ = false;
        }
    }
    void TearDown() override
    {
        StopEngine();
        ZevAudioSim_FailNext("", 0);
        ZevAudioSim_SetManualClock(0);
    }
    // A channel with the G.722 codec both ways, its transport on `wire`.
    int32_t G722Channel(Wire *wire)
    {
        int32_t ch = -1;
        EXPECT_EQ(ZEV_CreateChannel(&ch), 0);
        _ZEV_CODEC_PARAMS_STRU c = G722Codec();
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        EXPECT_EQ(ZEV_SetSendCodec(ch, &c, &mode), 0);
        EXPECT_EQ(ZEV_SetRecvPayloadType(ch, &c), 0);
        EXPECT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, wire), 0);
        return ch;
    }
    // Steps the clock one tick at a time, telling the wires the tick number.
    void Step(int ticks, std::vector<Wire *> wires)
    {
        for (int i = 0; i < ticks; ++i) {
            for (Wire *w : wires) {
                std::lock_guard<std::mutex> lock(w->mu);
                ++w->tick;
            }
            ASSERT_EQ(ZevAudioSim_Step(1), 0);
        }
    }

    bool started_ = false;
};

}  // namespace zevtest

#endif
