// What the playout tests share: far ends coded by spandsp (G.722), opencore-amrnb (AMR) and
// bcg729 (G.729) sending espeak-ng speech, what a channel played tick by tick as a listener hears
// it, and the segmental SNR that holds it against the clip or against what a clean call plays.
#ifndef TESTS_ZEV_AUDIO_PLAYOUT_FIXTURE_H
#define TESTS_ZEV_AUDIO_PLAYOUT_FIXTURE_H

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <map>

extern "C" {
#include <bcg729/encoder.h>  // the header does not say so itself
}

#include "relay.h"

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp.h>

namespace zevtest {

inline constexpr int kFarPacketMs = 20;
inline constexpr int64_t kPathMs = 20;
// The delay of a call on a calm path: 20 ms of packet, 20 ms of path, the first buffer (60 ms)
// and up to a packet in hand, with room for a target a little above it.
inline constexpr int64_t kNormalDelayMs = 160;
// The delay the engine keeps on a path it does not know yet (its first), and on a calm path once
// a few seconds of its arrivals showed no far end running slow (its least).
inline constexpr uint16_t kDefaultTargetMs = 60;
inline constexpr uint16_t kCalmTargetMs = 10;
// Segmental SNR against what a clean call plays: the same speech (segments a decoder that took
// another road, after a concealed or skipped packet, plays a little differently stay above it).
inline constexpr double kSameSpeechDb = 25.0;

// A far end: what its coder was given, its frames and its 20 ms payloads, and for the codecs
// with an outside decoder its decoding, which is what a clean call plays.
struct FarEnd {
    int rate = 8000;  // of the clip and the decoding
    Pcm clip;
    Pcm decoded;  // empty when there is no outside decoder
    int frameMs = 20;
    // AMR's storage-format frames (a header byte laid out as the octet-aligned table-of-contents
    // entry, then the frame), else the payload bytes of each frame.
    std::vector<std::vector<uint8_t>> frames;
    bool amr = false;
    std::vector<std::vector<uint8_t>> payloads;

    size_t Samples(int64_t ms) const { return static_cast<size_t>(ms * rate / 1000); }
    // `count` frames from `first` as one payload: laid end to end (RFC 3551), or for AMR
    // octet-aligned (RFC 4867: no mode request, a table-of-contents entry per frame, each but the
    // last with its F bit, then the frames).
    std::vector<uint8_t> Pack(size_t first, size_t count) const
    {
        std::vector<uint8_t> p;
        if (amr) {
            p.push_back(0xF0);
            for (size_t i = first; i < first + count; ++i) {
                p.push_back(static_cast<uint8_t>((frames[i][0] & 0x7C) |
                                                 (i + 1 < first + count ? 0x80 : 0)));
            }
        }
        for (size_t i = first; i < first + count; ++i) {
            p.insert(p.end(), frames[i].begin() + (amr ? 1 : 0), frames[i].end());
        }
        return p;
    }
    // The 20 ms payloads from the frames.
    void Packetize()
    {
        const size_t n = static_cast<size_t>(kFarPacketMs / frameMs);
        for (size_t at = 0; at + n <= frames.size(); at += n) {
            payloads.push_back(Pack(at, n));
        }
    }
};

// 8000 Hz speech from the 16000 Hz clip: every second sample of a [1 2 1] / 4 low-pass.
inline Pcm Narrowband(const Pcm &wide)
{
    Pcm out(wide.size() / 2);
    for (size_t i = 1; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>((wide[2 * i - 1] + 2 * wide[2 * i] + wide[2 * i + 1]) / 4);
    }
    return out;
}

// Segmental SNR in dB of `heard` against ref's samples [from, to) when heard's sample i + lag is
// ref's sample i: the mean over 20 ms segments of each one's SNR, held within -10 and 35 dB, the
// silent segments of ref (below -50 dBFS) left out. A click or a silence counts for the segment
// it spoils, not for the whole.
inline double SegmentalSnr(const Pcm &ref, const Pcm &heard, size_t from, size_t to, int64_t lag,
                           int rate)
{
    const size_t segment = static_cast<size_t>(rate / 50);
    const double silent = segment * 104.0 * 104.0;  // -50 dBFS
    double sum = 0;
    int count = 0;
    to = std::min(to, ref.size());
    for (size_t at = from; at + segment <= to; at += segment) {
        double signal = 0, noise = 0;
        for (size_t i = at; i < at + segment; ++i) {
            const int64_t j = static_cast<int64_t>(i) + lag;
            const double r = ref[i];
            const double h = j >= 0 && j < static_cast<int64_t>(heard.size())
                                 ? heard[static_cast<size_t>(j)]
                                 : 0.0;
            signal += r * r;
            noise += (r - h) * (r - h);
        }
        if (signal < silent) {
            continue;
        }
        sum += noise == 0 ? 35.0 : std::clamp(10 * std::log10(signal / noise), -10.0, 35.0);
        ++count;
    }
    return count == 0 ? -10.0 : sum / count;
}

// The best segmental SNR of `heard` over the lags lo, lo + step, ... up to hi, and that lag.
struct Match {
    double snr = -99;
    int64_t lag = 0;
};
inline Match Best(const Pcm &ref, const Pcm &heard, size_t from, size_t to, int64_t lo, int64_t hi,
                  int64_t step, int rate)
{
    Match best;
    for (int64_t lag = lo; lag <= hi; lag += step) {
        const double snr = SegmentalSnr(ref, heard, from, to, lag, rate);
        if (snr > best.snr) {
            best = {snr, lag};
        }
    }
    return best;
}

// The best match of `heard` with ref over [from, to) at any lag from lo to hi, to the sample (a
// playout that scaled time at the pitch has moved its lag off the 10 ms grid): the envelopes
// (2.5 ms frames) find it within 20 ms, the waveforms' correlation over a quarter of a second
// within a few samples, the segmental SNR to the sample.
inline Match Locate(const Pcm &ref, const Pcm &heard, size_t from, size_t to, int64_t lo,
                    int64_t hi, int rate)
{
    to = std::min(to, ref.size());
    const auto at = [&](int64_t i) {
        return i >= 0 && i < static_cast<int64_t>(heard.size())
                   ? static_cast<double>(heard[static_cast<size_t>(i)])
                   : 0.0;
    };
    // The envelopes: ref's frames from `from`, heard's from `from + lo` on the lags' grid.
    const auto frame = static_cast<int64_t>(rate / 400);
    const auto frames = static_cast<size_t>((static_cast<int64_t>(to - from)) / frame);
    const auto lags = static_cast<size_t>((hi - lo) / frame + 1);
    std::vector<double> mine(frames), theirs(frames + lags);
    for (size_t k = 0; k < theirs.size(); ++k) {
        const int64_t first = static_cast<int64_t>(from) + static_cast<int64_t>(k) * frame;
        for (int64_t i = first; i < first + frame; ++i) {
            if (k < frames) {
                mine[k] += std::abs(ref[static_cast<size_t>(i)]);
            }
            theirs[k] += std::abs(at(i + lo));
        }
    }
    double best = -1;
    int64_t coarse = lo;
    for (size_t j = 0; j < lags; ++j) {
        double dot = 0, energy = 0;
        for (size_t k = 0; k < frames; ++k) {
            dot += mine[k] * theirs[k + j];
            energy += theirs[k + j] * theirs[k + j];
        }
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > best) {
            best = score;
            coarse = lo + static_cast<int64_t>(j) * frame;
        }
    }
    // The waveforms around it, lag by lag (on every 2nd or 4th sample of the probe).
    const size_t probe = std::min(to - from, static_cast<size_t>(rate / 4));
    const auto near = static_cast<int64_t>(rate / 50);
    const auto stride = static_cast<size_t>(std::max(1, rate / 4000));
    best = -1e300;
    int64_t fine = coarse;
    for (int64_t lag = std::max(lo, coarse - near); lag <= std::min(hi, coarse + near); ++lag) {
        double dot = 0, energy = 0;
        for (size_t i = from; i < from + probe; i += stride) {
            const double h = at(static_cast<int64_t>(i) + lag);
            dot += ref[i] * h;
            energy += h * h;
        }
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > best) {
            best = score;
            fine = lag;
        }
    }
    const auto few = static_cast<int64_t>(stride) + 1;
    return Best(ref, heard, from, to, std::max(lo, fine - few), std::min(hi, fine + few), 1, rate);
}

inline FarEnd G722FarEnd(Pcm clip)
{
    FarEnd f;
    f.rate = 16000;
    f.clip = std::move(clip);
    const std::vector<uint8_t> codes = SpandspG722Encode(f.clip);
    f.frameMs = 10;
    for (size_t at = 0; at + 80 <= codes.size(); at += 80) {
        f.frames.emplace_back(codes.begin() + static_cast<std::ptrdiff_t>(at),
                              codes.begin() + static_cast<std::ptrdiff_t>(at + 80));
    }
    f.decoded = SpandspG722Decode(codes);
    f.Packetize();
    return f;
}

inline FarEnd G722FarEnd(double seconds)
{
    return G722FarEnd(Speech(seconds));
}

// opencore-amrnb at 12.2 kbit/s without DTX.
inline FarEnd AmrFarEnd(double seconds)
{
    FarEnd f;
    f.clip = Narrowband(Speech(seconds));
    f.amr = true;
    void *enc = Encoder_Interface_init(0);
    void *dec = Decoder_Interface_init();
    for (size_t at = 0; at + 160 <= f.clip.size(); at += 160) {
        uint8_t frame[64];
        const int n = Encoder_Interface_Encode(enc, MR122, &f.clip[at], frame, 0);
        f.frames.emplace_back(frame, frame + n);
        int16_t pcm[160];
        Decoder_Interface_Decode(dec, frame, pcm, 0);
        f.decoded.insert(f.decoded.end(), pcm, pcm + 160);
    }
    Decoder_Interface_exit(dec);
    Encoder_Interface_exit(enc);
    f.Packetize();
    return f;
}

// bcg729 without VAD: 10-byte frames of 10 ms.
inline FarEnd G729FarEnd(double seconds)
{
    FarEnd f;
    f.clip = Narrowband(Speech(seconds));
    f.frameMs = 10;
    bcg729EncoderChannelContextStruct *enc = initBcg729EncoderChannel(0);
    for (size_t at = 0; at + 80 <= f.clip.size(); at += 80) {
        uint8_t bits[10];
        uint8_t len = 0;
        bcg729Encoder(enc, &f.clip[at], bits, &len);
        f.frames.emplace_back(bits, bits + len);
    }
    closeBcg729EncoderChannel(enc);
    f.Packetize();
    return f;
}

// spandsp's G.711 mu-law: 80 samples (10 ms) a frame.
inline FarEnd PcmuFarEnd(Pcm clip)
{
    FarEnd f;
    f.clip = std::move(clip);
    f.frameMs = 10;
    g711_state_t *g = g711_init(nullptr, G711_ULAW);
    for (size_t at = 0; at + 80 <= f.clip.size(); at += 80) {
        std::vector<uint8_t> frame(80);
        g711_encode(g, frame.data(), &f.clip[at], 80);
        f.frames.push_back(frame);
    }
    g711_free(g);
    f.Packetize();
    return f;
}

inline FarEnd PcmuFarEnd(double seconds)
{
    return PcmuFarEnd(Narrowband(Speech(seconds)));
}

// The G.729 channel that receives what G729FarEnd sends.
inline _ZEV_CODEC_PARAMS_STRU G729Codec()
{
    return Codec("G729", 18, 8000, 8000, 160);
}

// The best match of what a channel heard with the clean channel's sound over [from, to)
// samples, the heard one up to earlyMs ahead and lateMs behind.
inline Match AgainstClean(const FarEnd &f, const Pcm &clean, const Pcm &heard, size_t from,
                          size_t to, int64_t earlyMs, int64_t lateMs)
{
    const auto span = [&](int64_t ms) { return static_cast<int64_t>(f.Samples(ms)); };
    return Locate(clean, heard, from, to, -span(earlyMs), span(lateMs), f.rate);
}

// The lag of an outside decoding behind its clip (the codec's delay).
inline int64_t CodecDelay(const FarEnd &f)
{
    return Best(f.clip, f.decoded, f.Samples(500), f.Samples(2500), 0, f.rate / 50, 1, f.rate).lag;
}

// What each listened channel played, tick by tick: its recording of the decoded side, silence on
// a tick it played nothing.
inline std::map<int32_t, std::vector<Pcm>> *g_blocks = nullptr;

inline void OnHeard(int32_t ch, const int16_t *pcm, int32_t n, int32_t)
{
    (*g_blocks)[ch].emplace_back(pcm, pcm + n);
}

class Playout : public ManualEngine {
protected:
    void SetUp() override
    {
        g_blocks = &blocks_;
        StartEngine("", "", "", SpeechCodecsInitRecord());
    }
    void TearDown() override
    {
        StopEngine();
        g_blocks = nullptr;
        ManualEngine::TearDown();
    }
    // A channel receiving the codec, its played side listened to. With a send transport (as the
    // audio service opens a call's channel, which may carry on the call of one it deleted), what
    // is heard goes on from what the channel of that number played.
    int32_t Receiver(const _ZEV_CODEC_PARAMS_STRU &codec, int rate,
                     ZEV_PFN_SEND_TRANSPORT send = nullptr)
    {
        int32_t ch = -1;
        EXPECT_EQ(ZEV_CreateChannel(&ch), 0);
        if (send != nullptr) {
            EXPECT_EQ(ZEV_SetSendTransport(ch, send, nullptr), 0);
        }
        EXPECT_EQ(ZEV_SetAMR_dec_format(ch, 1), 0);  // octet-aligned
        EXPECT_EQ(ZEV_SetRecvPayloadType(ch, &codec), 0);
        EXPECT_EQ(ZEV_StartListen(ch), 0);
        EXPECT_EQ(ZEV_StartPlayout(ch), 0);
        _ZEV_CODEC_PARAMS_STRU l16 = Codec("L16", 0, rate, 0, 0);
        static ZEV_PFN_RECORD_CALLBACK sinkFn = OnHeard;
        _ZEV_FILE_PARAMS_STRU sink = {ZEV_FILE_CALLBACK, &sinkFn, 0};
        EXPECT_EQ(ZEV_StartRecording(ch, &sink, &l16, 1), 0);
        rates_[ch] = rate;
        if (send == nullptr) {
            heard_[ch].clear();
        }
        return ch;
    }
    // After each tick: each listened channel's block, or a tick of silence.
    void Collect()
    {
        for (auto &kv : rates_) {
            Pcm &timeline = heard_[kv.first];
            std::vector<Pcm> &got = blocks_[kv.first];
            if (got.empty()) {
                timeline.resize(timeline.size() + static_cast<size_t>(kv.second / 100), 0);
            }
            for (const Pcm &b : got) {
                timeline.insert(timeline.end(), b.begin(), b.end());
            }
            got.clear();
        }
    }
    void Drop(int32_t ch)
    {
        EXPECT_EQ(ZEV_StopRecording(ch), 0);
        EXPECT_EQ(ZEV_DeleteChannel(ch), 0);
        rates_.erase(ch);
        blocks_.erase(ch);
    }
    _ZEV_CHANNEL_STATISTICS_STRU Stats(int32_t ch)
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        EXPECT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        return s;
    }
    // Packet k of the far end as sent: whole 20 ms after its first sample, numbered from 1000.
    static std::vector<uint8_t> Packet(const FarEnd &f, uint8_t pt, size_t k, uint32_t ts)
    {
        return RtpPacket(pt, k == 0, static_cast<uint16_t>(1000 + k), ts, 0x5EED, f.payloads[k]);
    }
    static int64_t SentMs(size_t k) { return static_cast<int64_t>(k + 1) * kFarPacketMs; }

    std::map<int32_t, std::vector<Pcm>> blocks_;
    std::map<int32_t, int> rates_;
    std::map<int32_t, Pcm> heard_;
};

}  // namespace zevtest

#endif
