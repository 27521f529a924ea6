// Far ends that stop sending in silence: bcg729 (G.729 Annex B), opencore-amrnb (AMR) and
// vo-amrwbenc (AMR-WB), each with its voice activity detection and discontinuous transmission,
// code tone bursts with quiet noise between them and send what their coder gives (speech frames,
// SID frames, nothing) through a path with a little jitter. The engine plays every talk spurt
// from its first packet at its length, refuses none as late, and plays the codec's comfort noise
// in the gaps.
#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>

extern "C" {
#include <bcg729/encoder.h>  // the header does not say so itself
}

#include "relay.h"

namespace zevtest {
namespace {

using Payloads = std::vector<std::vector<uint8_t>>;  // one per frame; empty: nothing sent

// bcg729 with VAD: a 10-byte speech frame, a 2-byte SID frame or nothing per 10 ms.
Payloads G729b(const Pcm &pcm)
{
    Payloads out;
    bcg729EncoderChannelContextStruct *enc = initBcg729EncoderChannel(1);
    for (size_t at = 0; at + 80 <= pcm.size(); at += 80) {
        uint8_t bits[10];
        uint8_t len = 0;
        bcg729Encoder(enc, &pcm[at], bits, &len);
        out.emplace_back(bits, bits + len);
    }
    closeBcg729EncoderChannel(enc);
    return out;
}

// opencore-amrnb at 12.2 kbit/s with DTX, 20 ms frames.
Payloads AmrDtx(const Pcm &pcm)
{
    Payloads out;
    void *enc = Encoder_Interface_init(1);
    for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
        uint8_t frame[64];
        const int n = Encoder_Interface_Encode(enc, MR122, &pcm[at], frame, 0);
        out.push_back(OctetAligned(frame, n));
    }
    Encoder_Interface_exit(enc);
    return out;
}

// vo-amrwbenc at 23.85 kbit/s (mode 8) with DTX, 20 ms frames.
Payloads AmrWbDtx(const Pcm &pcm)
{
    Payloads out;
    void *enc = E_IF_init();
    for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
        uint8_t frame[64];
        const int n = E_IF_encode(enc, 8, &pcm[at], frame, 1);
        out.push_back(OctetAligned(frame, n));
    }
    E_IF_exit(enc);
    return out;
}

// The far end's signal: bursts of two tones with quiet noise (about -65 dBFS) around them.
struct Burst {
    int startMs, lengthMs;
};
const Burst kBursts[] = {{600, 600}, {1900, 400}, {3000, 800}};
constexpr int kSignalMs = 4500;

Pcm Signal(int rate)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-30, 30);
    Pcm pcm(static_cast<size_t>(rate) * kSignalMs / 1000);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const int ms = static_cast<int>(i * 1000 / static_cast<size_t>(rate));
        double v = noise(rng);
        for (const Burst &b : kBursts) {
            if (ms >= b.startMs && ms < b.startMs + b.lengthMs) {
                v = 6000 * std::sin(2 * M_PI * 440 * t) + 6000 * std::sin(2 * M_PI * 1100 * t);
            }
        }
        pcm[i] = static_cast<int16_t>(v);
    }
    return pcm;
}

// What the channel played, 10 ms a tick: a recording of its decoded side.
std::vector<Pcm> *g_played = nullptr;

void OnPlayed(int32_t, const int16_t *pcm, int32_t n, int32_t)
{
    g_played->emplace_back(pcm, pcm + n);
}

double Rms(const Pcm &block)
{
    double sum = 0;
    for (int16_t v : block) {
        sum += static_cast<double>(v) * v;
    }
    return block.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(block.size()));
}

class Dtx : public ManualEngine {};

TEST_F(Dtx, TalkSpurtsPlayWholeAndTheGapsCarryComfortNoise)
{
    struct Row {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;
        int rate;     // samples per second
        int clock;    // RTP
        int frameMs;  // one frame a packet
        Payloads (*code)(const Pcm &);
    };
    const Row rows[] = {
        {"G.729 Annex B (bcg729)", Codec("G729", 18, 8000, 8000, 80), 8000, 8000, 10, G729b},
        {"AMR (opencore-amrnb)", Codec("AMR", 97, 8000, 12200, 160), 8000, 8000, 20, AmrDtx},
        // AMR-WB's packet size is counted at 8000 Hz.
        {"AMR-WB (vo-amrwbenc)", Codec("AMR-WB", 98, 16000, 23850, 160), 16000, 16000, 20,
         AmrWbDtx},
    };
    StartEngine("", "", "", SpeechCodecsInitRecord());
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        int32_t ch = -1;
        ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
        ASSERT_EQ(ZEV_SetAMR_dec_format(ch, 1), 0);  // octet-aligned
        ASSERT_EQ(ZEV_SetRecvPayloadType(ch, &r.codec), 0);
        ASSERT_EQ(ZEV_StartListen(ch), 0);
        ASSERT_EQ(ZEV_StartPlayout(ch), 0);
        std::vector<Pcm> played;
        g_played = &played;
        _ZEV_CODEC_PARAMS_STRU l16 = Codec("L16", 0, r.rate, 0, 0);
        ZEV_PFN_RECORD_CALLBACK sinkFn = OnPlayed;
        _ZEV_FILE_PARAMS_STRU sink = {ZEV_FILE_CALLBACK, &sinkFn, 0};
        ASSERT_EQ(ZEV_StartRecording(ch, &sink, &l16, 1), 0);

        // The far end: each frame leaves when it is whole, over a path of 20 to 60 ms.
        Relay path(ch);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int64_t> delay(20, 60);
        const Payloads frames = r.code(Signal(r.rate));
        uint16_t seq = 1000;
        bool sentLast = false;
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t> &f = frames[i];
            if (f.empty()) {
                sentLast = false;
                continue;
            }
            const uint32_t ts = static_cast<uint32_t>(i * static_cast<size_t>(r.clock) *
                                                      static_cast<size_t>(r.frameMs) / 1000);
            const int64_t sentMs = static_cast<int64_t>(i + 1) * r.frameMs;
            path.Queue(sentMs + delay(rng),
                       RtpPacket(static_cast<uint8_t>(r.codec.iPayloadType), !sentLast, seq++, ts,
                                 0x5EED, f),
                       ZEV_PACK_RTP);
            sentLast = true;
        }
        ASSERT_LT(seq - 1000u, frames.size()) << "the coder sent nothing in silence";
        // Each tick either played 10 ms or nothing (digital silence).
        std::vector<Pcm> timeline;
        path.Ticks(kSignalMs / 10 + 30, [&] {
            timeline.push_back(played.empty() ? Pcm(static_cast<size_t>(r.rate / 100), 0)
                                              : played.back());
            played.clear();
        });
        g_played = nullptr;
        ASSERT_EQ(ZEV_StopRecording(ch), 0);

        // Talk spurts: runs of loud ticks, their lengths as sent.
        std::vector<std::pair<size_t, size_t>> spurts;  // first tick, ticks
        for (size_t t = 0; t < timeline.size(); ++t) {
            if (Rms(timeline[t]) < 1000) {
                continue;
            }
            if (spurts.empty() || spurts.back().first + spurts.back().second != t) {
                spurts.emplace_back(t, 0);
            }
            ++spurts.back().second;
        }
        ASSERT_EQ(spurts.size(), std::size(kBursts));
        int least = INT_MAX, most = 0;
        for (size_t k = 0; k < spurts.size(); ++k) {
            EXPECT_NEAR(static_cast<int>(spurts[k].second) * 10, kBursts[k].lengthMs, 20)
                << "talk spurt " << k;
            const int late = static_cast<int>(spurts[k].first) * 10 - kBursts[k].startMs;
            std::printf("%s: talk spurt %zu heard %d ms after it was said\n", r.what, k, late);
            least = std::min(least, late);
            most = std::max(most, late);
        }
        // Each spurt at the delay of the path's own least and the target: not at its first
        // packet's jitter on top (up to 40 ms here).
        EXPECT_LE(most - least, 10) << "ms between the spurts' delays";
        // Between the spurts, from 100 ms after one to its next: comfort noise, quieter than the
        // spurts, never a tick of digital silence.
        for (size_t k = 0; k + 1 < spurts.size(); ++k) {
            for (size_t t = spurts[k].first + spurts[k].second + 10; t < spurts[k + 1].first; ++t) {
                bool heard = false;
                for (int16_t v : timeline[t]) {
                    heard = heard || v != 0;
                }
                EXPECT_TRUE(heard) << "digital silence at tick " << t << " after spurt " << k;
            }
        }
        _ZEV_CHANNEL_STATISTICS_STRU s;
        ASSERT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        EXPECT_EQ(s.uiLatePackets, 0u);
        EXPECT_EQ(s.uiPacketsDiscarded, 0u);
        EXPECT_EQ(s.uiPacketsLost, 0u);
        EXPECT_EQ(s.uiPacketsReceived, seq - 1000u);
        EXPECT_GT(s.uiComfortNoiseFrames, 0u);
        ASSERT_EQ(ZEV_DeleteChannel(ch), 0);
    }
}

}  // namespace
}  // namespace zevtest
