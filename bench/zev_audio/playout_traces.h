// Arrival traces of a far end's packets on named network profiles, made from a seed, played
// through the engine's playout on its hand-driven clock, and what a listener heard measured
// against what the far end said: the delay of the speech heard, the share of talk concealed, the
// speech passed over or dropped. The playout benchmark runs every profile beside speexdsp's
// adaptive jitter buffer; the playout's regression test runs some of them.
#ifndef BENCH_ZEV_AUDIO_PLAYOUT_TRACES_H
#define BENCH_ZEV_AUDIO_PLAYOUT_TRACES_H

#include <cstdint>
#include <string>
#include <vector>

#include "zev_codec_plugin.h"

namespace zevbench {

using Pcm = std::vector<int16_t>;

// G.722 decoded as this product decodes it, through the engine's plug-in, 80 bytes (10 ms) a
// frame: the reference and every player's audio go through the same decoder, so that a sample
// one decoder saturates and another wraps does not read as a fault of one player.
class G722Decoder {
public:
    G722Decoder();
    ~G722Decoder();
    G722Decoder(const G722Decoder &) = delete;
    G722Decoder &operator=(const G722Decoder &) = delete;
    // Appends the decoding of the whole frames of codes[0, n) to `out`.
    void Decode(const uint8_t *codes, size_t n, Pcm &out);

private:
    const _ZEV_CODEC_FUNCS_STRU *codec_ = nullptr;
    void *decoder_ = nullptr;
};

enum class Codec { kPcmu, kG722 };
enum class Jitter { kNone, kUniform, kPareto };

struct Profile {
    std::string name;
    Codec codec = Codec::kPcmu;
    int seconds = 30;
    int packetMs = 20;
    // From changeAtMs on the far end sends packets of changedPacketMs (0: no change).
    int changedPacketMs = 0;
    int changeAtMs = 0;
    Jitter jitter = Jitter::kNone;
    int jitterMs = 0;
    double lossShare = 0;    // packets lost at random
    bool burstLoss = false;  // lost in bursts instead (about 5 % in runs of two to five)
    double clockShare = 0;   // the far end's clock this much fast (negative: slow)
    bool dtx = false;        // nothing sent in the pauses between talk spurts
    struct Hold {            // the path holds what is sent from atMs for ms, then lets it go
        int atMs, ms;
    };
    std::vector<Hold> spikes;
    std::vector<Hold> stalls;  // the receiving process is held off the processor
    // The receiving channel is made again at these times, as the audio service restarts it when
    // the far end moves: stopped and deleted, made with the same codecs and started.
    std::vector<int> movesAtMs;
    uint32_t seed = 1;
};

// The profiles of the benchmark; `quick` the shorter set of the regression test (the same
// networks on calls of 8 s, the three-minute clocks cut to 30 s).
std::vector<Profile> Profiles(bool quick);

// One packet the far end sent: its payload, its RTP time and sequence, when it reaches the
// receiver (ms on its clock; -1 lost), and the first clip sample it holds.
struct Packet {
    std::vector<uint8_t> payload;
    uint32_t ts = 0;
    uint16_t seq = 0;
    bool marker = false;
    int64_t arrivalMs = -1;
    size_t first = 0, samples = 0;
};

struct Trace {
    int rate = 8000;
    Pcm reference;                // the far end's speech as a clean decoder (ours) gives it
    Pcm speechMask;               // 1 for each 20 ms block of reference that is talk
    double clock = 1;             // the far end's clock against the receiver's
    std::vector<Packet> packets;  // in the order they arrive
    std::vector<Profile::Hold> stalls;
    std::vector<int> movesAtMs;
    int64_t endMs = 0;
};

// Speech of 16 kHz made by espeak-ng and sox, cached in `dir`; a harmonic test signal without
// them.
Pcm MakeSpeech(const std::string &dir, double seconds);
Trace MakeTrace(const Profile &p, const Pcm &speech16k);

// What a listener heard, 10 ms a tick from the first tick on (the first one heard at 10 ms).
struct Heard {
    Pcm pcm;
    uint32_t scaledMs = 0;  // time the player compressed or expanded
};

// The trace through the engine's playout (a channel of the codec on the engine's hand-driven
// clock; the engine must be started with the G.722 plug-in and the hand-driven clock).
Heard PlayThroughEngine(const Trace &t, Codec codec);

struct Result {
    double meanDelayMs = 0, p95DelayMs = 0;
    double concealedShare = 0;  // of the talk heard: filled in place of speech
    double passedShare = 0;     // of the speech sent: never heard
    uint32_t scaledMs = 0;
};
Result Measure(const Trace &t, const Heard &h);

const char *CodecName(Codec c);

}  // namespace zevbench

#endif
