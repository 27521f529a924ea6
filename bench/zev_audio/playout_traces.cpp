// How the traces are made and measured (playout_traces.h). Random numbers come from mt19937
// through our own mapping to [0, 1), so a seed gives the same trace with any standard library.
#include "playout_traces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "zev_audio.h"
#include "zev_audio_sim.h"
#include "zev_g722.h"

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp.h>

namespace zevbench {
namespace {

class Random {
public:
    explicit Random(uint32_t seed) : rng_(seed) {}
    double Uniform() { return (static_cast<double>(rng_()) + 0.5) / 4294967296.0; }
    double Between(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::mt19937 rng_;
};

Profile Make(const std::string &name, Codec codec, int seconds)
{
    Profile p;
    p.name = name;
    p.codec = codec;
    p.seconds = seconds;
    return p;
}

Profile Jittered(const std::string &name, Codec codec, int seconds, Jitter kind, int ms)
{
    Profile p = Make(name, codec, seconds);
    p.jitter = kind;
    p.jitterMs = ms;
    return p;
}

// 8000 Hz speech from 16000 Hz: every second sample of a [1 2 1] / 4 low-pass.
Pcm Narrowband(const Pcm &wide)
{
    Pcm out(wide.size() / 2);
    for (size_t i = 1; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>((wide[2 * i - 1] + 2 * wide[2 * i] + wide[2 * i + 1]) / 4);
    }
    return out;
}

// Talk spurts of 1 to 2.5 s between pauses of 0.3 to 1 s, faded in and out over 5 ms: the gain
// of each sample.
std::vector<float> Spurts(size_t n, int rate, Random &rnd)
{
    std::vector<float> gain(n, 0.0f);
    const auto ramp = static_cast<size_t>(rate / 200);
    size_t at = 0;
    while (at < n) {
        const auto on = static_cast<size_t>(rnd.Between(1.0, 2.5) * rate);
        for (size_t i = 0; i < on && at + i < n; ++i) {
            const size_t edge = std::min(i, on - 1 - i);
            gain[at + i] = edge < ramp ? static_cast<float>(edge) / static_cast<float>(ramp) : 1.0f;
        }
        at += on + static_cast<size_t>(rnd.Between(0.3, 1.0) * rate);
    }
    return gain;
}

double Energy(const Pcm &pcm, size_t from, size_t n)
{
    double sum = 0;
    for (size_t i = from; i < from + n && i < pcm.size(); ++i) {
        sum += static_cast<double>(pcm[i]) * pcm[i];
    }
    return sum;
}

}  // namespace

G722Decoder::G722Decoder()
{
    ZEV_G722_GetAddr(&codec_);
    _ZEV_CODEC_INFO_STRU info;
    std::memset(&info, 0, sizeof(info));
    if (codec_->pfnCreateDecoder(&decoder_) != ZEV_CODEC_OK) {
        std::abort();
    }
    // As the engine sets a decoder up: its own settings, initialised.
    codec_->pfnDecoderControl(decoder_, ZEV_CODEC_CTRL_GET, &info);
    codec_->pfnDecoderControl(decoder_, ZEV_CODEC_CTRL_INIT, &info);
}

G722Decoder::~G722Decoder()
{
    codec_->pfnDestroyDecoder(decoder_);
}

void G722Decoder::Decode(const uint8_t *codes, size_t n, Pcm &out)
{
    constexpr size_t kFrameBytes = 80, kFrameSamples = 160;
    for (size_t at = 0; at + kFrameBytes <= n; at += kFrameBytes) {
        _ZEV_CODEC_DECODE_IO_STRU io;
        std::memset(&io, 0, sizeof(io));
        const size_t was = out.size();
        out.resize(was + kFrameSamples);
        io.psPcm = out.data() + was;
        io.pucPayload = codes + at;
        io.iPayloadLen = static_cast<int32_t>(kFrameBytes);
        io.iBitRate = 64000;
        codec_->pfnDecode(decoder_, &io, 0);
    }
}

const char *CodecName(Codec c)
{
    return c == Codec::kPcmu ? "PCMU" : "G.722";
}

std::vector<Profile> Profiles(bool quick)
{
    const int call = quick ? 8 : 60;
    const int clock = quick ? 30 : 180;
    const Codec u = Codec::kPcmu, g = Codec::kG722;
    std::vector<Profile> out;
    out.push_back(Make("clean", u, call));
    out.push_back(Make("clean", g, call));
    for (int ms : {20, 60, 120}) {
        out.push_back(Jittered("uniform " + std::to_string(ms), u, call, Jitter::kUniform, ms));
    }
    out.push_back(Jittered("uniform 60", g, call, Jitter::kUniform, 60));
    for (int ms : {20, 60, 120}) {
        out.push_back(Jittered("Pareto " + std::to_string(ms), u, call, Jitter::kPareto, ms));
    }
    out.push_back(Jittered("Pareto 60", g, call, Jitter::kPareto, 60));
    for (int ms : {200, 500, 1000, 2000}) {
        Profile p = Make("spike " + std::to_string(ms), u, call);
        p.spikes.push_back({call * 1000 / 2, ms});
        out.push_back(p);
    }
    {
        Profile p = Make("spike 500 every 10 s", g, quick ? 16 : 40);
        for (int at = 5000; at < p.seconds * 1000; at += 10000) {
            p.spikes.push_back({at, 500});
        }
        out.push_back(p);
    }
    for (Codec c : {u, g}) {
        Profile p = Jittered("loss 5 % + 60", c, call, Jitter::kUniform, 60);
        p.lossShare = 0.05;
        out.push_back(p);
    }
    {
        Profile p = Jittered("loss in bursts", u, call, Jitter::kUniform, 10);
        p.burstLoss = true;
        out.push_back(p);
    }
    for (double share : {0.005, -0.005, 0.0005, -0.0005}) {
        char name[48];
        std::snprintf(name, sizeof(name), "clock %+.2f %%", share * 100);
        Profile p = Jittered(name, u, clock, Jitter::kUniform, 10);
        p.clockShare = share;
        out.push_back(p);
    }
    for (int ms : {120, 180}) {
        Profile p =
            Jittered(std::to_string(ms) + " ms packets + 60", u, call, Jitter::kUniform, 60);
        p.packetMs = ms;
        out.push_back(p);
    }
    {
        Profile p = Jittered("packets 20 -> 60 ms", g, call, Jitter::kUniform, 10);
        p.changedPacketMs = 60;
        p.changeAtMs = call * 1000 / 2;
        out.push_back(p);
    }
    {
        Profile p = Jittered("DTX far end", u, call, Jitter::kUniform, 20);
        p.dtx = true;
        out.push_back(p);
    }
    for (int ms : {300, 1000}) {
        Profile p = Jittered("stall " + std::to_string(ms), u, call, Jitter::kUniform, 10);
        p.stalls.push_back({call * 1000 / 2, ms});
        out.push_back(p);
    }
    for (Jitter j : {Jitter::kNone, Jitter::kUniform, Jitter::kPareto}) {
        const char *net = j == Jitter::kNone      ? "clean"
                          : j == Jitter::kUniform ? "uniform 60"
                                                  : "Pareto 60";
        Profile p = Jittered(std::string("moves every 10 s, ") + net, u, call, j,
                             j == Jitter::kNone ? 0 : 60);
        for (int at = 5000; at < p.seconds * 1000; at += 10000) {
            p.movesAtMs.push_back(at);
        }
        out.push_back(p);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].seed = static_cast<uint32_t>(1000 + i);
    }
    return out;
}

Pcm MakeSpeech(const std::string &dir, double seconds)
{
    const std::string raw = dir + "/playout_speech.raw";
    std::ifstream probe(raw, std::ios::binary);
    if (!probe) {
        // -D: sox would dither with a fresh seed every run.
        const std::string wav = dir + "/playout_speech.wav";
        const std::string cmd =
            "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav +
            "' \"The quick brown fox jumps over the lazy dog. Voice over internet protocol "
            "carries wideband speech at sixteen kilohertz. She sells sea shells by the sea "
            "shore.\" >/dev/null 2>&1 && sox -D '" +
            wav + "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw +
            ".part' >/dev/null 2>&1 && mv -f '" + raw + ".part' '" + raw + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::remove(raw.c_str());
        }
    }
    Pcm base;
    std::ifstream in(raw, std::ios::binary);
    for (int16_t s; in.read(reinterpret_cast<char *>(&s), sizeof(s));) {
        base.push_back(s);
    }
    if (base.empty()) {
        for (int i = 0; i < 16000; ++i) {
            const double f0 = 120 + 30 * std::sin(i * 0.0004);
            base.push_back(static_cast<int16_t>(6000 * std::sin(i * f0 * 2 * M_PI / 16000) +
                                                2000 * std::sin(i * f0 * 6 * M_PI / 16000)));
        }
    }
    Pcm pcm;
    const auto want = static_cast<size_t>(seconds * 16000);
    while (pcm.size() < want) {
        pcm.insert(pcm.end(), base.begin(), base.end());
    }
    pcm.resize(want);
    return pcm;
}

Trace MakeTrace(const Profile &p, const Pcm &speech16k)
{
    Random rnd(p.seed);
    Trace t;
    t.rate = p.codec == Codec::kPcmu ? 8000 : 16000;
    t.clock = 1.0 + p.clockShare;
    t.stalls = p.stalls;
    t.movesAtMs = p.movesAtMs;
    Pcm clip = p.codec == Codec::kPcmu ? Narrowband(speech16k) : speech16k;
    clip.resize(static_cast<size_t>(p.seconds) * static_cast<size_t>(t.rate));
    const std::vector<float> gain = Spurts(clip.size(), t.rate, rnd);
    for (size_t i = 0; i < clip.size(); ++i) {
        clip[i] = static_cast<int16_t>(std::lround(clip[i] * gain[i]));
    }
    // The codes of the whole clip (one byte a sample, or a byte for two), and their decoding.
    std::vector<uint8_t> codes;
    if (p.codec == Codec::kPcmu) {
        for (int16_t s : clip) {
            codes.push_back(linear_to_ulaw(s));
            t.reference.push_back(ulaw_to_linear(codes.back()));
        }
    } else {
        g722_encode_state_t *enc = g722_encode_init(nullptr, 64000, 0);
        codes.resize(clip.size() / 2);
        codes.resize(static_cast<size_t>(
            g722_encode(enc, codes.data(), clip.data(), static_cast<int>(clip.size()))));
        g722_encode_free(enc);
        G722Decoder().Decode(codes.data(), codes.size(), t.reference);
    }
    const size_t block = static_cast<size_t>(t.rate / 50);
    const double speech = block * 184.0 * 184.0;  // -45 dBFS
    for (size_t at = 0; at + block <= t.reference.size(); at += block) {
        t.speechMask.push_back(
            gain[at + block / 2] > 0.5f && Energy(t.reference, at, block) > speech ? 1 : 0);
    }
    const size_t bytesPerSample = p.codec == Codec::kPcmu ? 2 : 1;  // halves of a byte
    const int rtpPerSample = p.codec == Codec::kPcmu ? 1 : 2;       // G.722's 8000 Hz RTP clock
    bool bad = false, quiet = false;
    uint16_t seq = 1000;
    for (size_t first = 0; first < clip.size();) {
        const bool changed =
            p.changedPacketMs != 0 && static_cast<int64_t>(first) * 1000 / t.rate >= p.changeAtMs;
        const auto samples =
            static_cast<size_t>((changed ? p.changedPacketMs : p.packetMs) * t.rate / 1000);
        if (first + samples > clip.size()) {
            break;
        }
        Packet k;
        k.first = first;
        k.samples = samples;
        k.ts = static_cast<uint32_t>(first / static_cast<size_t>(rtpPerSample));
        const size_t from = first * bytesPerSample / 2, n = samples * bytesPerSample / 2;
        k.payload.assign(codes.begin() + static_cast<std::ptrdiff_t>(from),
                         codes.begin() + static_cast<std::ptrdiff_t>(from + n));
        first += samples;
        bool silent = true;
        for (size_t i = k.first; i < k.first + samples && silent; ++i) {
            silent = gain[i] == 0.0f;
        }
        if (p.dtx && silent) {
            quiet = true;
            continue;
        }
        k.marker = quiet || k.first == 0;
        quiet = false;
        k.seq = seq++;
        // Sent when its last sample is made, on the far end's clock.
        const double sentMs = static_cast<double>(first) * 1000 / t.rate / t.clock;
        double late = 0;
        if (p.jitter == Jitter::kUniform) {
            late = rnd.Uniform() * p.jitterMs;
        } else if (p.jitter == Jitter::kPareto) {
            const double least = p.jitterMs / 4.0;
            late = std::min(least * std::pow(rnd.Uniform(), -1.0 / 1.5) - least, 5.0 * p.jitterMs);
        }
        double arrival = sentMs + late;
        for (const Profile::Hold &s : p.spikes) {
            if (sentMs >= s.atMs && sentMs < s.atMs + s.ms) {
                arrival = std::max(arrival, static_cast<double>(s.atMs + s.ms));
            }
        }
        bool lost = p.lossShare > 0 && rnd.Uniform() < p.lossShare;
        if (p.burstLoss) {
            bad = bad ? rnd.Uniform() >= 0.3 : rnd.Uniform() < 0.015;
            lost = bad;
        }
        k.arrivalMs = lost ? -1 : static_cast<int64_t>(std::ceil(arrival));
        t.packets.push_back(std::move(k));
    }
    std::stable_sort(t.packets.begin(), t.packets.end(),
                     [](const Packet &a, const Packet &b) { return a.arrivalMs < b.arrivalMs; });
    t.endMs = static_cast<int64_t>(p.seconds) * 1000 + 3000;
    return t;
}

namespace {

std::map<int32_t, Pcm> *g_heard = nullptr;

void OnHeard(int32_t ch, const int16_t *pcm, int32_t n, int32_t)
{
    Pcm &got = (*g_heard)[ch];
    got.insert(got.end(), pcm, pcm + n);
}

// The send transport of a channel that sends nothing: a channel has one to be carried on.
void NoSend(void *, int32_t, const void *, int32_t, _ZEV_PACK_TYPE_ENUM) {}

_ZEV_CODEC_PARAMS_STRU EngineCodec(Codec c)
{
    _ZEV_CODEC_PARAMS_STRU p;
    std::memset(&p, 0, sizeof(p));
    const bool pcmu = c == Codec::kPcmu;
    std::strcpy(p.cCodecName, pcmu ? "PCMU" : "G722");
    p.iPayloadType = pcmu ? 0 : 9;
    p.iSampleFreq = pcmu ? 8000 : 16000;
    p.iChannels = 1;
    p.iRate = 64000;
    p.iPacketSize = pcmu ? 160 : 320;
    return p;
}

uint32_t Scaled(int32_t ch)
{
    _ZEV_CHANNEL_STATISTICS_STRU s;
    std::memset(&s, 0, sizeof(s));
    ZEV_GetChannelStatistics(ch, &s);
    return s.uiTimeCompressedMs + s.uiTimeExpandedMs;
}

std::vector<uint8_t> Rtp(uint8_t pt, const Packet &k)
{
    std::vector<uint8_t> b(12);
    b[0] = 0x80;
    b[1] = static_cast<uint8_t>(pt | (k.marker ? 0x80 : 0));
    b[2] = static_cast<uint8_t>(k.seq >> 8);
    b[3] = static_cast<uint8_t>(k.seq);
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<uint8_t>(k.ts >> (24 - 8 * i));
        b[8 + i] = static_cast<uint8_t>(0x5EED5EEDu >> (24 - 8 * i));
    }
    b.insert(b.end(), k.payload.begin(), k.payload.end());
    return b;
}

}  // namespace

Heard PlayThroughEngine(const Trace &t, Codec codec)
{
    std::map<int32_t, Pcm> heard;
    g_heard = &heard;
    int32_t ch = -1;
    const _ZEV_CODEC_PARAMS_STRU c = EngineCodec(codec);
    _ZEV_CODEC_PARAMS_STRU l16;
    std::memset(&l16, 0, sizeof(l16));
    std::strcpy(l16.cCodecName, "L16");
    l16.iSampleFreq = t.rate;
    l16.iChannels = 1;
    static ZEV_PFN_RECORD_CALLBACK sinkFn = OnHeard;
    _ZEV_FILE_PARAMS_STRU sink = {ZEV_FILE_CALLBACK, &sinkFn, 0};
    // As the audio service opens a channel for the call, and closes it.
    const auto open = [&] {
        ZEV_CreateChannel(&ch);
        ZEV_SetSendTransport(ch, NoSend, nullptr);
        _ZEV_ENCODE_MODE_STRU mode = {0, 0};
        ZEV_SetSendCodec(ch, &c, &mode);
        ZEV_SetRecvPayloadType(ch, &c);
        ZEV_StartListen(ch);
        ZEV_StartPlayout(ch);
        ZEV_StartRecording(ch, &sink, &l16, 1);
    };
    const auto close = [&] {
        ZEV_StopRecording(ch);
        ZEV_StopListen(ch);
        ZEV_StopPlayout(ch);
        ZEV_DeleteChannel(ch);
    };
    open();
    const uint8_t pt = static_cast<uint8_t>(c.iPayloadType);
    Heard out;
    const size_t tick = static_cast<size_t>(t.rate / 100);
    size_t next = 0, stall = 0, move = 0;
    // `clock` is the engine's (the last tick's time, or later while it is held off the
    // processor). Each packet is taken at its own arrival, the engine's clock moved on to it
    // first, and a tick takes what arrived up to its own time, as speexdsp's loop below does: a
    // receive thread hands packets over as they come, not after the next tick.
    int64_t now = 0, due = 10, clock = 0;
    const auto deliver = [&] {
        for (; next < t.packets.size() && t.packets[next].arrivalMs <= now; ++next) {
            if (t.packets[next].arrivalMs >= 0) {
                if (t.packets[next].arrivalMs > clock) {
                    ZevAudioSim_Stall(static_cast<int32_t>(t.packets[next].arrivalMs - clock));
                    clock = t.packets[next].arrivalMs;
                }
                const std::vector<uint8_t> b = Rtp(pt, t.packets[next]);
                ZEV_PacketRecvEX(ch, b.data(), static_cast<int32_t>(b.size()), ZEV_PACK_RTP);
            }
        }
    };
    while (due <= t.endMs) {
        if (stall < t.stalls.size() && t.stalls[stall].atMs <= now) {
            // Held off the processor: the socket's backlog is read before the missed ticks run.
            ZevAudioSim_Stall(static_cast<int32_t>(now + t.stalls[stall].ms - clock));
            now += t.stalls[stall++].ms;
            clock = now;
            deliver();
        }
        if (move < t.movesAtMs.size() && t.movesAtMs[move] <= now) {
            ++move;
            out.scaledMs += Scaled(ch);
            close();
            open();
        }
        now = std::max(now, due);
        due += 10;
        deliver();
        ZevAudioSim_Step(1);
        clock = std::max(clock, now);
        Pcm &got = heard[ch];
        if (got.empty()) {
            got.resize(tick, 0);
        }
        out.pcm.insert(out.pcm.end(), got.begin(), got.end());
        got.clear();
    }
    out.scaledMs += Scaled(ch);
    ZEV_SetSendTransport(ch, nullptr, nullptr);  // the call ends: nothing to carry on
    close();
    g_heard = nullptr;
    return out;
}

namespace {

// Sums of a signal's samples and squares up to each index, for the energy of any window.
struct Sums {
    std::vector<double> sq;
    explicit Sums(const std::vector<float> &x) : sq(x.size() + 1, 0.0)
    {
        for (size_t i = 0; i < x.size(); ++i) {
            sq[i + 1] = sq[i] + static_cast<double>(x[i]) * x[i];
        }
    }
    double Of(size_t from, size_t n) const { return sq[from + n] - sq[from]; }
};

std::vector<float> Floats(const Pcm &pcm)
{
    return std::vector<float>(pcm.begin(), pcm.end());
}

// Averages of `d` samples from `phase` on: the signals the wide search looks at.
std::vector<float> Decimated(const std::vector<float> &x, size_t d, size_t phase = 0)
{
    std::vector<float> out(x.size() > phase ? (x.size() - phase) / d : 0);
    for (size_t i = 0; i < out.size(); ++i) {
        float s = 0;
        for (size_t j = 0; j < d; ++j) {
            s += x[phase + i * d + j];
        }
        out[i] = s / static_cast<float>(d);
    }
    return out;
}

// The few best coarse lags, each the best of its neighbourhood (lags closer than `apart` are
// one candidate).
class Candidates {
public:
    static constexpr size_t kMost = 4;
    Candidates(double least, int64_t apart) : apart_(apart) { score_.fill(least); }

    void Offer(int64_t lag, double score)
    {
        size_t slot = kMost;
        for (size_t k = 0; k < kMost; ++k) {
            if (lag_[k] >= 0 && std::llabs(lag_[k] - lag) < apart_) {
                if (score <= score_[k]) {
                    return;
                }
                slot = k;
                break;
            }
        }
        if (slot == kMost) {
            slot = static_cast<size_t>(std::min_element(score_.begin(), score_.end()) -
                                       score_.begin());
            if (score <= score_[slot]) {
                return;
            }
        }
        lag_[slot] = lag;
        score_[slot] = score;
    }
    const std::array<int64_t, kMost> &Lags() const { return lag_; }

private:
    int64_t apart_;
    std::array<int64_t, kMost> lag_{{-1, -1, -1, -1}};
    std::array<double, kMost> score_{};
};

// Normalised correlation of heard[h, h + n) with ref[r, r + n).
double Correlation(const std::vector<float> &heard, const Sums &hs, const std::vector<float> &ref,
                   const Sums &rs, size_t h, size_t r, size_t n)
{
    if (r + n > ref.size() || h + n > heard.size()) {
        return -1;
    }
    double dot = 0;
    for (size_t i = 0; i < n; ++i) {
        dot += static_cast<double>(heard[h + i]) * ref[r + i];
    }
    const double e = hs.Of(h, n) * rs.Of(r, n);
    return e > 0 ? dot / std::sqrt(e) : -1;
}

}  // namespace

// Each 20 ms block heard is found in the reference: near where the block before it was, else
// over the last 2.5 s (on 2 kHz averages first, at every lag, then to the sample around the
// best few). A block found at a place of talk is speech heard, its delay the time it was heard
// less the time its first sample was said; a block not found (or silent) where the talk went on
// is concealed, and so is one found only as a repeat of audio heard just before. Talk never
// found is passed over; a silent half before the playout went on further ahead, where there was
// nothing to hear, is not concealed as well.
Result Measure(const Trace &t, const Heard &h)
{
    constexpr double kMatch = 0.9, kHalfMatch = 0.95;
    const size_t block = static_cast<size_t>(t.rate / 50);
    const size_t d = static_cast<size_t>(t.rate / 2000);
    const std::vector<float> ref = Floats(t.reference), heard = Floats(h.pcm);
    const Sums rs(ref), hs(heard);
    // The reference's averages from each of the d phases: a lag off the grid of one phase's
    // averages (a compression by a pitch period stops anywhere) lies on another's.
    std::vector<std::vector<float>> ref2;
    std::vector<Sums> rs2;
    for (size_t phase = 0; phase < d; ++phase) {
        ref2.push_back(Decimated(ref, d, phase));
        rs2.emplace_back(ref2.back());
    }
    const std::vector<float> heard2 = Decimated(heard, d);
    const Sums hs2(heard2);
    const double silent = block * 104.0 * 104.0;      // -50 dBFS
    const double talkEnergy = block * 184.0 * 184.0;  // -45 dBFS
    const auto wide = static_cast<int64_t>(t.rate) * 5 / 2;
    // What was heard of the reference, in 2.5 ms pieces.
    const size_t piece = static_cast<size_t>(t.rate / 400);
    std::vector<char> covered(t.reference.size() / piece + 1, 0);
    std::vector<double> delays;
    size_t concealed = 0, talk = 0;
    // The lag of a block: how far behind the heard sample `at` its reference sample lies, at
    // reference samples at the receiver's rate (the far end's clock may run fast or slow).
    const auto refAt = [&](size_t at, int64_t lag) {
        return static_cast<int64_t>(std::llround(static_cast<double>(at) * t.clock)) - lag;
    };
    const auto inRef = [&](int64_t r) {
        return r >= 0 && static_cast<size_t>(r) + block <= ref.size();
    };
    int64_t lag = -1;  // of the last block found
    // Each half heard: the lag it was found at (-1: not found) and the lag of the last half
    // found before it.
    struct Half {
        size_t h;
        int64_t found, before;
    };
    std::vector<Half> halves;
    const size_t half = block / 2;
    const auto near = static_cast<int64_t>(t.rate / 200);
    // The lag in [lo, hi] at which heard[h, h + n) is found best above `best`, which it raises
    // (-1: at none).
    const auto search = [&](size_t h, size_t n, int64_t lo, int64_t hi, double &best) {
        int64_t found = -1;
        for (int64_t l = std::max<int64_t>(lo, 0); l <= hi; ++l) {
            const int64_t r = refAt(h, l);
            if (!inRef(r)) {
                continue;
            }
            const double c = Correlation(heard, hs, ref, rs, h, static_cast<size_t>(r), n);
            if (c > best) {
                best = c;
                found = l;
            }
        }
        return found;
    };
    // The lag within 5 ms of `around` at which the half from heard sample h is found (-1: none).
    const auto halfNear = [&](size_t h, int64_t around) {
        double most = kHalfMatch;
        return around < 0 || hs.Of(h, half) <= silent / 2
                   ? int64_t{-1}
                   : search(h, half, around - near, around + near, most);
    };
    for (size_t at = 0; at + block <= heard.size(); at += block) {
        int64_t found = -1;
        double best = kMatch;
        if (hs.Of(at, block) > silent) {
            if (lag >= 0) {
                found = search(at, block, lag - near, lag + near, best);
            }
            if (found < 0) {
                // The wide search: every lag on the averages, then the samples around the best
                // few. Periodic speech has a coarse peak a pitch period or two either side of the
                // true lag, and the averages may rank one of those first.
                const size_t a2 = at / d, n2 = block / d;
                const int64_t r0 = refAt(at, 0), span = 2 * static_cast<int64_t>(d);
                Candidates best2(0.5, span);
                for (int64_t l = 0; l <= wide && r0 - l >= 0; ++l) {
                    const auto r = static_cast<size_t>(r0 - l);
                    const size_t phase = r % d, r2 = r / d;
                    if (r2 + n2 > ref2[phase].size()) {
                        continue;
                    }
                    best2.Offer(l, Correlation(heard2, hs2, ref2[phase], rs2[phase], a2, r2, n2));
                }
                for (int64_t mid : best2.Lags()) {
                    const int64_t l =
                        mid < 0 ? -1 : search(at, block, mid - span, mid + span, best);
                    found = l >= 0 ? l : found;
                }
            }
        }
        // A block found, or each half of it found near the lag before (a seam of time scaling
        // or a cut inside the block); counted in halves.
        for (size_t part = 0; part < 2; ++part) {
            const size_t h = at + part * half;
            const int64_t l = found >= 0 ? found : halfNear(h, lag);
            halves.push_back({h, l, lag});
            lag = l >= 0 ? l : lag;
        }
    }
    // A repeat: halves found at a lag risen by more than 2 ms (the shortest pitch period) from
    // the one before, with the lag back where it was within 100 ms. That is a concealment's
    // pitch periods copied from audio heard before, played in place of speech that was lost, or
    // a block part silence found by chance far back (an expansion's lag stays risen): each half
    // is heard only where it is found at the lag before, else concealed under it.
    const auto rise = static_cast<int64_t>(t.rate / 500);
    constexpr size_t kRepeatHalves = 10;
    for (size_t i = 0; i < halves.size(); ++i) {
        const int64_t base = halves[i].before;
        if (halves[i].found < 0 || base < 0 || halves[i].found <= base + rise) {
            continue;
        }
        size_t j = i + 1;
        while (j < halves.size() && j <= i + kRepeatHalves &&
               (halves[j].found < 0 || halves[j].found > base + rise)) {
            ++j;
        }
        if (j < halves.size() && j <= i + kRepeatHalves &&
            std::llabs(halves[j].found - base) <= rise) {
            for (size_t k = i; k < j; ++k) {
                halves[k] = {halves[k].h, halfNear(halves[k].h, base), base};
            }
            i = j - 1;
        }
    }
    // The lag of the next half found after each (-1: none).
    std::vector<int64_t> after(halves.size(), -1);
    for (size_t i = halves.size(); i-- > 1;) {
        after[i - 1] = halves[i].found >= 0 ? halves[i].found : after[i];
    }
    const auto talkAt = [&](size_t h, int64_t l) {
        const int64_t r = refAt(h, l);
        return l >= 0 && inRef(r) && rs.Of(static_cast<size_t>(r), half) > talkEnergy / 2;
    };
    for (size_t i = 0; i < halves.size(); ++i) {
        const Half &x = halves[i];
        if (x.found >= 0) {
            const auto r = static_cast<size_t>(refAt(x.h, x.found));
            for (size_t q = (r + piece / 2) / piece; q < (r + half) / piece; ++q) {
                covered[q] = 1;
            }
            if (rs.Of(r, half) > talkEnergy / 2) {
                const double heardMs = 10.0 + static_cast<double>(x.h) * 1000 / t.rate;
                const double saidMs = static_cast<double>(r) * 1000 / t.rate / t.clock;
                delays.push_back(heardMs - saidMs);
                ++talk;
            }
            continue;
        }
        // Where the talk would have been heard had the delay stayed.
        if (!talkAt(x.h, x.before)) {
            continue;
        }
        // A half left quiet where the playout went on from further ahead in the speech (quiet
        // audio cut, the lag after it lower): under that lag nothing was there to hear, and the
        // talk under the lag before was cut, passed over.
        const bool cut = after[i] >= 0 && after[i] < x.before - rise;
        if (cut && hs.Of(x.h, half) <= silent / 2 && !talkAt(x.h, after[i])) {
            continue;
        }
        ++concealed;
        ++talk;
    }
    Result out;
    if (!delays.empty()) {
        double sum = 0;
        for (double v : delays) {
            sum += v;
        }
        out.meanDelayMs = sum / static_cast<double>(delays.size());
        std::vector<double> sorted = delays;
        const size_t k = sorted.size() * 95 / 100;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                         sorted.end());
        out.p95DelayMs = sorted[k];
    }
    out.concealedShare = talk == 0 ? 0 : static_cast<double>(concealed) / static_cast<double>(talk);
    // Talk from the first block heard to 1 s before the end of the speech.
    size_t spoken = 0, passed = 0;
    const size_t last = t.speechMask.size() > 50 ? t.speechMask.size() - 50 : 0;
    for (size_t b = 0; b < last; ++b) {
        if (t.speechMask[b] != 0) {
            size_t heardPieces = 0;
            for (size_t q = b * block / piece; q < (b + 1) * block / piece; ++q) {
                heardPieces += covered[q] != 0 ? 1 : 0;
            }
            ++spoken;
            // Less than half of the block heard: passed over.
            passed += heardPieces * piece * 2 < block ? 1 : 0;
        }
    }
    out.passedShare = spoken == 0 ? 0 : static_cast<double>(passed) / static_cast<double>(spoken);
    out.scaledMs = h.scaledMs;
    return out;
}

}  // namespace zevbench
