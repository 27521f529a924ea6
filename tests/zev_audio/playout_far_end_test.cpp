// Far ends as a phone meets them: any packet time RFC 3551 lets them send, whatever this side
// sends itself, and payloads at the stream's own SSRC that carry nothing or more than their packet
// can last. Far ends coded by spandsp (G.711, G.722), bcg729 (G.729A), opencore-amrnb (AMR) and
// vo-amrwbenc (AMR-WB) send espeak-ng speech; what a channel played is held against the clip and
// against what a channel playing the same far end's 20 ms packets plays.
#include <opus/opus.h>
#include <vo-amrwbenc/enc_if.h>

#include <cstdio>
#include <random>

#include "playout_fixture.h"
#include "zev_opus.h"

namespace zevtest {
namespace {

// vo-amrwbenc at 23.85 kbit/s (mode 8) without DTX: 20 ms frames.
FarEnd AmrWbFarEnd(double seconds)
{
    FarEnd f;
    f.rate = 16000;
    f.clip = Speech(seconds);
    f.amr = true;
    void *enc = E_IF_init();
    for (size_t at = 0; at + 320 <= f.clip.size(); at += 320) {
        uint8_t frame[64];
        const int n = E_IF_encode(enc, 8, &f.clip[at], frame, 0);
        f.frames.emplace_back(frame, frame + n);
    }
    E_IF_exit(enc);
    f.Packetize();
    return f;
}

// The codecs' records at a packet time, and their RTP clocks (RFC 3551: 8000 for G.722).
struct CodecKind {
    const char *name;
    int32_t pt;
    int32_t rate;
    int32_t bitRate;
    int32_t sizePerMs;  // packet size per ms (AMR-WB's counted at 8000 Hz)
    uint32_t clock;
    FarEnd (*make)(double);

    _ZEV_CODEC_PARAMS_STRU At(int packetMs) const
    {
        return Codec(name, pt, rate, bitRate, sizePerMs * packetMs);
    }
};
const CodecKind kPcmu = {"PCMU", 0, 8000, 64000, 8, 8000, PcmuFarEnd};
const CodecKind kG722 = {"G722", 9, 16000, 64000, 16, 8000, G722FarEnd};
const CodecKind kG729 = {"G729", 18, 8000, 8000, 8, 8000, G729FarEnd};
const CodecKind kAmr = {"AMR", 97, 8000, 12200, 8, 8000, AmrFarEnd};
const CodecKind kAmrWb = {"AMR-WB", 98, 16000, 23850, 8, 16000, AmrWbFarEnd};

// A far end's packets over a calm path to channel `to`: 20 ms ones, and from fromMs to toMs of
// its speech packets of longMs (none: 20 ms throughout), each sent when whole.
struct PacketTimes {
    int64_t fromMs = 0, toMs = 0;
    int longMs = 20;
};
void QueuePacketTimes(Relay *path, const FarEnd &f, const CodecKind &codec, int32_t to,
                      const PacketTimes &t);

class PlayoutFarEnd : public Playout {
protected:
    // The far end's call to endMs into two channels: one given its 20 ms packets throughout
    // (*clean), the other (returned) its packet times `t`; with `leastMs` both keep at least that
    // delay (the host's jitter-buffer bounds), whatever the path shows.
    int32_t PlayPacketTimes(const FarEnd &f, const CodecKind &codec, const PacketTimes &t,
                            int64_t endMs, int32_t *clean, uint32_t leastMs = 0)
    {
        *clean = Receiver(codec.At(20), f.rate);
        const int32_t ch = Receiver(codec.At(20), f.rate);
        if (leastMs != 0) {
            _ZEV_JITTER_BUF_PARAMS_STRU jb = {leastMs, 1000, 0};
            EXPECT_EQ(ZEV_SetJitterBufParams(*clean, 1, &jb), 0);
            EXPECT_EQ(ZEV_SetJitterBufParams(ch, 1, &jb), 0);
        }
        Relay path(ch);
        QueuePacketTimes(&path, f, codec, *clean, {});
        QueuePacketTimes(&path, f, codec, ch, t);
        path.Ticks(static_cast<int>(endMs / 10) + 40, [&] { Collect(); });
        return ch;
    }
};

void QueuePacketTimes(Relay *path, const FarEnd &f, const CodecKind &codec, int32_t to,
                      const PacketTimes &t)
{
    const auto frameTs = codec.clock * static_cast<uint32_t>(f.frameMs) / 1000;
    uint16_t seq = 1000;
    for (size_t first = 0; first < f.frames.size();) {
        const int64_t atMs = static_cast<int64_t>(first) * f.frameMs;
        const bool longer = atMs >= t.fromMs && atMs < t.toMs;
        const size_t per = static_cast<size_t>((longer ? t.longMs : 20) / f.frameMs);
        if (first + per > f.frames.size()) {
            break;
        }
        path->Queue(static_cast<int64_t>(first + per) * f.frameMs + kPathMs,
                    RtpPacket(static_cast<uint8_t>(codec.pt), first == 0, seq++,
                              static_cast<uint32_t>(first) * frameTs, 0x5EED, f.Pack(first, per)),
                    ZEV_PACK_RTP, to);
        first += per;
    }
}

// A far end's packets of any time from 10 to 240 ms into a channel opened at 20 ms, and 20 ms
// packets into channels opened at 120 and 180 ms: from its first packet on, the speech is heard
// as on a clean call (its segmental SNR against the clip at most 3 dB below that of the same far
// end's 20 ms packets into a 20 ms channel) and is that call's sound. A packet lasts what its
// payload holds, whatever this side sends; a packet refused had refused every one after it.
TEST_F(PlayoutFarEnd, AnyPacketTimeAFarEndSendsIsHeard)
{
    struct Row {
        const CodecKind *codec;
        int farMs;      // the far end's packet time
        int channelMs;  // the channel's own
    };
    const Row rows[] = {
        {&kPcmu, 10, 20},   {&kPcmu, 40, 20},  {&kPcmu, 60, 20},  {&kPcmu, 80, 20},
        {&kPcmu, 100, 20},  {&kPcmu, 120, 20}, {&kPcmu, 140, 20}, {&kPcmu, 160, 20},
        {&kPcmu, 180, 20},  {&kG722, 180, 20}, {&kG729, 180, 20}, {&kAmr, 240, 20},
        {&kAmrWb, 240, 20}, {&kPcmu, 20, 120}, {&kPcmu, 20, 180},
    };
    constexpr double kSeconds = 4.0;
    std::map<const CodecKind *, FarEnd> ends;
    for (const Row &r : rows) {
        const std::string what = std::string(r.codec->name) + " at " + std::to_string(r.farMs) +
                                 " ms into a channel of " + std::to_string(r.channelMs) + " ms";
        SCOPED_TRACE(what);
        if (ends.count(r.codec) == 0) {
            ends[r.codec] = r.codec->make(kSeconds);
        }
        const FarEnd &f = ends[r.codec];
        const int32_t clean = Receiver(r.codec->At(20), f.rate);
        const int32_t ch = Receiver(r.codec->At(r.channelMs), f.rate);
        Relay path(ch);
        const auto frameTs = r.codec->clock * static_cast<uint32_t>(f.frameMs) / 1000;
        for (const auto &[to, packetMs] : {std::pair{clean, 20}, std::pair{ch, r.farMs}}) {
            const size_t per = static_cast<size_t>(packetMs / f.frameMs);
            for (size_t j = 0; (j + 1) * per <= f.frames.size(); ++j) {
                path.Queue(static_cast<int64_t>(j + 1) * packetMs + kPathMs,
                           RtpPacket(static_cast<uint8_t>(r.codec->pt), j == 0,
                                     static_cast<uint16_t>(1000 + j),
                                     static_cast<uint32_t>(j * per) * frameTs, 0x5EED,
                                     f.Pack(j * per, per)),
                           ZEV_PACK_RTP, to);
            }
        }
        path.Ticks(static_cast<int>(kSeconds * 100) + r.farMs / 10 + 40, [&] { Collect(); });
        // From the far end's first speech to its last packet.
        const size_t from = f.Samples(200);
        const size_t to = f.Samples(static_cast<int64_t>(kSeconds * 1000) - 300);
        const int64_t most = f.Samples(r.farMs + 400);
        const int64_t cleanLag = Locate(f.clip, heard_[clean], from, to, 0, most, f.rate).lag;
        const int64_t lag = Locate(f.clip, heard_[ch], from, to, 0, most, f.rate).lag;
        const double cleanSnr = SegmentalSnr(f.clip, heard_[clean], from, to, cleanLag, f.rate);
        const double snr = SegmentalSnr(f.clip, heard_[ch], from, to, lag, f.rate);
        const double same = SegmentalSnr(heard_[clean], heard_[ch], from + cleanLag, to + cleanLag,
                                         lag - cleanLag, f.rate);
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        std::printf(
            "%s: %.1f dB against the clip (clean call %.1f dB), %.1f dB against the clean "
            "call, %u invalid, %u concealed, %u/%u ms compressed/expanded, %u underruns, %u "
            "drained\n",
            what.c_str(), snr, cleanSnr, same, s.uiRtpInvalid, s.uiConcealedFrames,
            s.uiTimeCompressedMs, s.uiTimeExpandedMs, s.uiUnderruns, s.uiDrainedMs);
        EXPECT_GE(snr, cleanSnr - 3.0);
        EXPECT_GE(same, kSameSpeechDb);
        EXPECT_EQ(s.uiRtpInvalid, 0u);
        Drop(clean);
        Drop(ch);
    }
}

// A far end that lengthens its packet time mid-call (a re-INVITE that changes ptime, a phone
// that bundles frames as its network degrades) and goes back: its first longer packet is kept
// aside as longer than its packets, the next one agrees with it (as long, a timestamp step of that
// length), and both play: every packet is decoded, none counted invalid, and from 200 ms after
// the change the speech is heard as on a clean call (its segmental SNR against the clip at most
// 3 dB below that of a channel given the far end's 20 ms packets throughout); so again after the
// change back. A refused packet had changed nothing the next one was judged by: the far end was
// silent to the end of the call. A lone longer packet that no packet after it bears out (a junk
// one) never plays: it is counted invalid, its time is not decoded, and the 20 ms packets after
// it are heard as on a clean call.
TEST_F(PlayoutFarEnd, AFarEndThatChangesItsPacketTimeIsHeardAgain)
{
    struct Row {
        const CodecKind *codec;
        int longMs;
        bool lone;  // one longer packet only
    };
    const Row rows[] = {
        {&kG722, 60, false}, {&kPcmu, 120, false}, {&kAmr, 60, false},  {&kAmrWb, 120, false},
        {&kG729, 60, false}, {&kG722, 60, true},   {&kPcmu, 120, true},
    };
    constexpr int64_t kLongFromMs = 1500, kLongToMs = 3000, kEndMs = 4500;
    for (const Row &r : rows) {
        const std::string what = std::string(r.codec->name) + " 20 -> " + std::to_string(r.longMs) +
                                 (r.lone ? " once" : "") + " -> 20 ms";
        SCOPED_TRACE(what);
        const FarEnd f = r.codec->make(kEndMs / 1000.0);
        int32_t clean = -1;
        const int64_t toMs = r.lone ? kLongFromMs + r.longMs : kLongToMs;
        const int32_t ch =
            PlayPacketTimes(f, *r.codec, {kLongFromMs, toMs, r.longMs}, kEndMs, &clean);
        std::vector<std::pair<int64_t, int64_t>> spans = {{toMs + 200, kEndMs - 300}};
        if (!r.lone) {
            spans.insert(spans.begin(), {kLongFromMs + 200, toMs});
        }
        std::string figures;
        for (const auto &[fromMs, spanToMs] : spans) {
            SCOPED_TRACE("from " + std::to_string(fromMs) + " ms");
            const size_t from = f.Samples(fromMs), to = f.Samples(spanToMs);
            const int64_t most = f.Samples(r.longMs + 400);
            const int64_t cleanLag = Locate(f.clip, heard_[clean], from, to, 0, most, f.rate).lag;
            const int64_t lag = Locate(f.clip, heard_[ch], from, to, 0, most, f.rate).lag;
            const double cleanSnr = SegmentalSnr(f.clip, heard_[clean], from, to, cleanLag, f.rate);
            const double snr = SegmentalSnr(f.clip, heard_[ch], from, to, lag, f.rate);
            char line[96];
            std::snprintf(line, sizeof(line), " from %lld ms %.1f dB (clean call %.1f dB);",
                          static_cast<long long>(fromMs), snr, cleanSnr);
            figures += line;
            EXPECT_GE(snr, cleanSnr - 3.0);
        }
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch), c = Stats(clean);
        std::printf("%s:%s %u invalid, %u/%u frames decoded\n", what.c_str(), figures.c_str(),
                    s.uiRtpInvalid, s.uiDecodedFrames, c.uiDecodedFrames);
        EXPECT_EQ(s.uiRtpInvalid, r.lone ? 1u : 0u);
        if (r.lone) {
            EXPECT_LT(s.uiDecodedFrames, c.uiDecodedFrames);
        } else {
            EXPECT_EQ(s.uiDecodedFrames, c.uiDecodedFrames);
        }
        Drop(clean);
        Drop(ch);
    }
}

// A far end that lengthens its packet time on a calm path and keeps it: its longer packets leave
// when whole, so that they come later after their first sample by the difference, which is no
// lateness of the path. Nothing is dropped, compressed or expanded for it, and from 2.5 s after
// the change the speech is heard behind a channel given 20 ms packets by that difference (a
// packet's transit had been measured at its first sample: for two seconds the longer packets
// looked late by the difference, then the path as much faster, and the delay kept was cut and
// put back). Both channels keep a least delay of 60 ms, so that what playout takes out would be
// the packet time's doing, not a calm path's least delay coming down. The first longer packet,
// kept aside until the next one bore it out, is heard as far as it is still in time (it had been
// passed over): at least its last 40 ms, with the 200 ms after them as on a clean call. Judged on
// G.711, whose decoder keeps no state: a G.722 decoder comes out of the concealment while the
// far end's first longer packet is on its way with a state of its own for a while.
TEST_F(PlayoutFarEnd, ALongerPacketTimeIsNoLatenessOfThePath)
{
    struct Row {
        const CodecKind *codec;
        int longMs;
        bool judgeFirst;  // whether what was heard of the first longer packet is judged
    };
    const Row rows[] = {{&kG722, 60, false}, {&kPcmu, 120, true}};
    constexpr int64_t kLongFromMs = 1500, kEndMs = 7000;
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.codec->name) + " 20 -> " + std::to_string(r.longMs) + " ms");
        const FarEnd f = r.codec->make(kEndMs / 1000.0);
        int32_t clean = -1;
        const int32_t ch =
            PlayPacketTimes(f, *r.codec, {kLongFromMs, kEndMs, r.longMs}, kEndMs, &clean, 60);
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        EXPECT_EQ(s.uiDrainedMs, 0u);
        EXPECT_EQ(s.uiTimeCompressedMs, 0u);
        EXPECT_EQ(s.uiTimeExpandedMs, 0u);
        const size_t from = f.Samples(kLongFromMs + 2500), to = f.Samples(kEndMs - 500);
        const int64_t most = f.Samples(r.longMs + 400);
        const int64_t cleanLag = Locate(f.clip, heard_[clean], from, to, 0, most, f.rate).lag;
        const int64_t lag = Locate(f.clip, heard_[ch], from, to, 0, most, f.rate).lag;
        const int64_t behindMs = (lag - cleanLag) * 1000 / f.rate;
        // The first longer packet's last 40 ms and the 200 ms after them.
        const size_t firstFrom = f.Samples(kLongFromMs + r.longMs - 40);
        const size_t firstTo = f.Samples(kLongFromMs + r.longMs + 200);
        const Match first = Locate(f.clip, heard_[ch], firstFrom, firstTo, 0, most, f.rate);
        const double cleanFirst =
            Locate(f.clip, heard_[clean], firstFrom, firstTo, 0, most, f.rate).snr;
        std::printf(
            "%s 20 -> %d ms: %lld ms behind the 20 ms packets; from the first longer "
            "one's last 40 ms %.1f dB (clean call %.1f dB)\n",
            r.codec->name, r.longMs, static_cast<long long>(behindMs), first.snr, cleanFirst);
        EXPECT_NEAR(behindMs, r.longMs - 20, 10);
        if (r.judgeFirst) {
            EXPECT_GE(first.snr, cleanFirst - 3.0) << "the first longer packet";
        }
        Drop(clean);
        Drop(ch);
    }
}

// A far end's stack sends packets at the stream's SSRC that carry nothing (a keep-alive), one
// byte, or 1,500 bytes (more than a whole packet of G.722 frames; with G.711, ten times what its
// step lasts), each numbered one ahead of the genuine packet before it, for 2 s: the genuine
// packets with those numbers play as on a clean call, the decoder decodes as many frames a second
// during and after as a clean channel (within 10 %), the delay stays the clean channel's, a
// keep-alive is not even counted invalid. Such packets had been concealed for 120 ms each, and
// drains of seconds and restarts of playout followed.
TEST_F(PlayoutFarEnd, EmptyShortAndOversizedPayloadsAtTheStreamsSsrcChangeNothing)
{
    struct Row {
        const CodecKind *codec;
        size_t junkBytes;
    };
    const Row rows[] = {{&kG722, 0}, {&kG722, 1}, {&kG722, 1500}, {&kPcmu, 0}, {&kPcmu, 1500}};
    constexpr double kSeconds = 6.0;
    constexpr size_t kJunkFrom = 100, kJunkTo = 200;  // 2 s to 4 s
    std::map<const CodecKind *, FarEnd> ends;
    for (const Row &r : rows) {
        const std::string what = std::string(r.codec->name) + " with payloads of " +
                                 std::to_string(r.junkBytes) + " bytes";
        SCOPED_TRACE(what);
        if (ends.count(r.codec) == 0) {
            ends[r.codec] = r.codec->make(kSeconds);
        }
        const FarEnd &f = ends[r.codec];
        const int32_t clean = Receiver(r.codec->At(20), f.rate);
        const int32_t ch = Receiver(r.codec->At(20), f.rate);
        Relay path(ch);
        const uint32_t step = r.codec->clock / 50;
        std::mt19937 rng(7);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t at = SentMs(k) + kPathMs;
            const auto ts = static_cast<uint32_t>(k) * step;
            path.Queue(at, Packet(f, static_cast<uint8_t>(r.codec->pt), k, ts), ZEV_PACK_RTP,
                       clean);
            path.Queue(at, Packet(f, static_cast<uint8_t>(r.codec->pt), k, ts), ZEV_PACK_RTP);
            if (k >= kJunkFrom && k < kJunkTo) {
                std::vector<uint8_t> junk(r.junkBytes);
                for (uint8_t &b : junk) {
                    b = static_cast<uint8_t>(rng());
                }
                path.Queue(at,
                           RtpPacket(static_cast<uint8_t>(r.codec->pt), false,
                                     static_cast<uint16_t>(1000 + k + 1), ts + step, 0x5EED, junk),
                           ZEV_PACK_RTP);
            }
        }
        // Decoded frames and the most audio held, per second, on both channels.
        struct Second {
            uint32_t frames[2] = {0, 0};
            uint32_t heldMs[2] = {0, 0};
        };
        std::vector<Second> seconds;
        uint32_t frames[2] = {0, 0};
        path.Ticks(static_cast<int>(kSeconds * 100) + 30, [&] {
            Collect();
            if (path.NowMs() % 1000 == 0) {
                seconds.emplace_back();
            }
            if (seconds.empty()) {
                return;
            }
            for (int i = 0; i < 2; ++i) {
                const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(i == 0 ? clean : ch);
                seconds.back().frames[i] += s.uiDecodedFrames - frames[i];
                frames[i] = s.uiDecodedFrames;
                seconds.back().heldMs[i] =
                    std::max<uint32_t>(seconds.back().heldMs[i], s.usBufferDelayMs);
            }
        });
        std::string figures;
        for (size_t sec = 1; sec + 1 < seconds.size(); ++sec) {
            SCOPED_TRACE("second " + std::to_string(sec + 1));
            const Second &s = seconds[sec];
            figures += " " + std::to_string(s.frames[1]) + "/" + std::to_string(s.frames[0]) +
                       " frames, " + std::to_string(s.heldMs[1]) + "/" +
                       std::to_string(s.heldMs[0]) + " ms;";
            EXPECT_GE(s.frames[1] * 10, s.frames[0] * 9);
            EXPECT_LE(s.frames[1] * 10, s.frames[0] * 11);
            EXPECT_LE(s.heldMs[1], s.heldMs[0] + 10);
        }
        std::printf("%s, seconds 2 to 5 (junk, clean):%s\n", what.c_str(), figures.c_str());
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        EXPECT_EQ(s.usTargetDelayMs, Stats(clean).usTargetDelayMs);
        EXPECT_EQ(s.uiUnderruns, Stats(clean).uiUnderruns);
        EXPECT_EQ(s.uiRtpInvalid, r.junkBytes == 0 ? 0u : kJunkTo - kJunkFrom) << "invalid";
        // What the junked channel played during the junk and after it is the clean channel's.
        for (const auto &[firstMs, lastMs] :
             {std::pair{SentMs(kJunkFrom), SentMs(kJunkTo)},
              std::pair{SentMs(kJunkTo), static_cast<int64_t>(kSeconds * 1000) - 300}}) {
            const Match m = AgainstClean(f, heard_[clean], heard_[ch], f.Samples(firstMs),
                                         f.Samples(lastMs), 0, 0);
            EXPECT_GE(m.snr, kSameSpeechDb) << "from " << firstMs << " ms";
        }
        Drop(clean);
        Drop(ch);
    }
}

// The engine with the Opus plug-in beside the others.
class PlayoutOpus : public Playout {
protected:
    void SetUp() override
    {
        g_blocks = &blocks_;
        StartEngine("", "", "", InitRecord({nullptr, ZEV_OPUS_GetAddr, nullptr, ZEV_G722_GetAddr}));
    }
};

// Opus channels opened at 20, 40 and 60 ms receiving a far end's libopus packets of 10, 20, 40
// and 60 ms (16 kHz speech, timestamps at the channel's 16 kHz, or at RFC 7587's 48 kHz, which
// the channel learns from the steps): every one plays from its first packet, the speech heard at
// the clip's level (within 6 dB) from half a second on. A payload whose length only its decoder
// knows had counted as this side's packet: with shorter packets the start never waited its
// target and the channel stayed silent for the whole call (so still at 48 kHz, where a packet
// not yet decoded counted at the shorter of this side's and its step: three times its own, its
// clock not known; its table of contents tells).
TEST_F(PlayoutOpus, EveryPacketTimeIsHeardFromTheFirstPacket)
{
    constexpr double kSeconds = 3.0;
    const Pcm clip = Speech(kSeconds);
    const auto level = [](const Pcm &pcm, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to && i < pcm.size(); ++i) {
            sum += static_cast<double>(pcm[i]) * pcm[i];
        }
        return 10 * std::log10(sum / static_cast<double>(to - from) + 1);
    };
    for (int channelMs : {20, 40, 60}) {
        for (int farMs : {10, 20, 40, 60}) {
            for (uint32_t tsRate : {16000u, 48000u}) {
                const std::string what = "a channel of " + std::to_string(channelMs) +
                                         " ms receiving " + std::to_string(farMs) +
                                         " ms packets, timestamps at " + std::to_string(tsRate);
                SCOPED_TRACE(what);
                const int32_t ch =
                    Receiver(Codec("opus", 111, 16000, 30000, 16 * channelMs), 16000);
                Relay path(ch);
                int err = 0;
                OpusEncoder *enc = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &err);
                ASSERT_EQ(err, OPUS_OK);
                opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
                const auto frame = static_cast<size_t>(16 * farMs);
                uint32_t packets = 0;
                for (size_t at = 0; at + frame <= clip.size(); at += frame, ++packets) {
                    std::vector<uint8_t> payload(1500);
                    const int n =
                        opus_encode(enc, &clip[at], static_cast<int>(frame), payload.data(),
                                    static_cast<opus_int32>(payload.size()));
                    ASSERT_GT(n, 0);
                    payload.resize(static_cast<size_t>(n));
                    path.Queue(
                        static_cast<int64_t>((at + frame) / 16) + kPathMs,
                        RtpPacket(111, at == 0, static_cast<uint16_t>(1000 + packets),
                                  static_cast<uint32_t>(at) * (tsRate / 16000), 0x5EED, payload),
                        ZEV_PACK_RTP);
                }
                opus_encoder_destroy(enc);
                path.Ticks(static_cast<int>(kSeconds * 100) + 40, [&] { Collect(); });
                const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
                const size_t from = 16 * 500, to = clip.size() - 16 * 300;
                const double heard = level(heard_[ch], from + 16 * 200, to + 16 * 200);
                const double said = level(clip, from, to);
                std::printf("%s: heard at %.1f dB against %.1f, %u underruns\n", what.c_str(),
                            heard, said, s.uiUnderruns);
                EXPECT_GE(heard, said - 6.0);
                EXPECT_LE(s.uiUnderruns, 1u) << "the call's end";
                Drop(ch);
            }
        }
    }
}

}  // namespace
}  // namespace zevtest
