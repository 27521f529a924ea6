// Playout through what a mobile path, a busy phone and a careless far end do to the arrivals: a
// path that holds the packets and then delivers them at once, a receiving process held off the
// processor, a far end whose RTP clock runs at twice and then half the codec's, and a second of
// junk payloads. Far ends coded by spandsp (G.722), opencore-amrnb (AMR) and bcg729 (G.729) send
// espeak-ng speech; what a channel played is held, as a listener hears it, against the clip and
// against what a clean call plays.
#include <random>
#include <sstream>

#include "playout_fixture.h"

namespace zevtest {
namespace {

// A seam in what a channel played: a cut of whole audio (the tap log's "drain") or a scaling in
// time ("time_scale"), where it was heard and how long it lasts there (a cut's fade, `fade`
// samples; a scaling's samples played).
struct Seam {
    bool cut;
    size_t at, took;  // heard
    size_t samples;   // of the decoder's, that went or were scaled
};
// The seams of a channel's tap log: the decoder's samples were heard from the tick playout first
// played (`lead` samples into what the channel played), less what went before them.
std::vector<Seam> Seams(const std::string &log, size_t lead, size_t fade)
{
    std::vector<Seam> seams;
    int64_t gone = 0;
    std::istringstream events(log);
    for (std::string line; std::getline(events, line);) {
        const auto field = [&](const char *key) -> int64_t {
            const size_t k = line.find(std::string("\"") + key + "\":");
            return k == std::string::npos ? 0 : std::stoll(line.substr(k + std::strlen(key) + 3));
        };
        const bool cut = line.find("\"event\":\"drain\"") != std::string::npos;
        if (!cut && line.find("\"event\":\"time_scale\"") == std::string::npos) {
            continue;
        }
        const int64_t samples = field("samples"), played = cut ? 0 : field("played");
        const int64_t at = static_cast<int64_t>(lead) + field("sample") - gone;
        seams.push_back({cut, static_cast<size_t>(at), static_cast<size_t>(cut ? fade : played),
                         static_cast<size_t>(samples)});
        gone += samples - played;
    }
    return seams;
}

// The seams of what channel ch played at `rate` (heardSize samples heard), from its taps in
// the engine's tap folder: its played samples' file and its tap log.
void TappedSeams(const nuvtest::ScratchDir &taps, int32_t ch, int rate, size_t heardSize,
                 size_t fade, std::vector<Seam> *seams)
{
    Pcm tap;
    int32_t tapRate = 0;
    const std::string name = "ch" + std::to_string(ch);
    ASSERT_TRUE(
        ReadWavFile(taps / (name + "_played_" + std::to_string(rate) + ".wav"), &tap, &tapRate));
    ASSERT_LE(tap.size(), heardSize);
    *seams =
        Seams(nuvtest::ReadFile(taps / (name + "_events.jsonl")), heardSize - tap.size(), fade);
}

// The speech sent from 1 s after the path is clear again (and from half a second after), as
// heard, is as good as a clean call's (its segmental SNR against the clip at most 3 dB below
// that of the outside decoding) and comes within the delay of a calm path: a path that holds the packets 0.2 to 2 s and then delivers them
// at once (none lost), and a receiving process held off the processor 0.3 and 1 s (its socket
// read before the engine's first tick after it, after the engine caught up on its missed ticks,
// or in pieces while a slow catch-up holds the engine's lock). A spike's own length must not
// become the delay kept, nor its backlog be played late and chopped.
TEST_F(Playout, SpeechAfterADelaySpikeOrAStallIsHeardAsOnACleanCall)
{
    enum class Kind {
        kPathHolds,
        kPathHoldsInPieces,
        kStallReadFirst,
        kStallReadLate,
        kStallReadInPieces
    };
    struct Case {
        const char *what;
        Kind kind;
        int64_t lengthMs;
    };
    const Case cases[] = {
        {"the path holds 200 ms", Kind::kPathHolds, 200},
        {"the path holds 300 ms", Kind::kPathHolds, 300},
        {"the path holds 1 s", Kind::kPathHolds, 1000},
        {"the path holds 2 s", Kind::kPathHolds, 2000},
        // Read in three pieces 30 ms apart (a receive thread that shares the processor): still
        // one spike, not spikes that recur.
        {"the path holds 1 s, its packets come in three pieces", Kind::kPathHoldsInPieces, 1000},
        {"the receiver stalls 300 ms, its socket read after the missed ticks", Kind::kStallReadLate,
         300},
        {"the receiver stalls 1 s, its socket read first", Kind::kStallReadFirst, 1000},
        {"the receiver stalls 1 s, its socket read after the missed ticks", Kind::kStallReadLate,
         1000},
        // A third of the backlog read before the engine's first tick after the stall; then each
        // missed tick takes 3 ms, and the receive thread gets the engine's lock between every
        // fifth of them for four packets.
        {"the receiver stalls 1 s, its socket read in pieces while the engine catches up",
         Kind::kStallReadInPieces, 1000},
    };
    const FarEnd f = G722FarEnd(7.0);
    const int64_t delay = CodecDelay(f);
    constexpr int64_t kAtMs = 2000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t ch = Receiver(G722Codec(), f.rate);
        Relay path(ch);
        const int64_t clearMs = kAtMs + c.lengthMs;
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sent = SentMs(k);
            int64_t at = sent + kPathMs;
            if ((c.kind == Kind::kPathHolds || c.kind == Kind::kPathHoldsInPieces) &&
                sent >= kAtMs && sent < clearMs) {
                const int64_t piece = (sent - kAtMs) * 3 / c.lengthMs;
                at = clearMs + (c.kind == Kind::kPathHoldsInPieces ? 30 * piece : 0);
            }
            path.Queue(at, Packet(f, 9, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.Ticks(static_cast<int>(kAtMs / 10), [&] { Collect(); });
        if (c.kind == Kind::kStallReadFirst || c.kind == Kind::kStallReadLate) {
            path.Stall(c.lengthMs, c.kind == Kind::kStallReadLate);
        }
        if (c.kind == Kind::kStallReadInPieces) {
            path.Stall(c.lengthMs, true);
            path.Deliver(17);
            for (int k = 0; path.CatchingUp() && !HasFatalFailure(); ++k) {
                path.Tick();
                Collect();
                path.Pass(3);
                if (k % 5 == 4) {
                    path.Deliver(4);
                }
            }
        }
        const int64_t endMs = clearMs + 2000 + kNormalDelayMs + 200;
        while (path.NowMs() < endMs && !HasFatalFailure()) {
            path.Tick();
            Collect();
        }
        // The clip's second from 1 s after the path cleared, and its half second from 0.5 s
        // after (the decoder has found its feet after the packets passed over), against the
        // clean call's.
        for (const auto &[firstMs, lastMs] : {std::pair{1000, 2000}, std::pair{500, 1000}}) {
            SCOPED_TRACE("speech sent " + std::to_string(firstMs) + " ms after");
            const size_t from = f.Samples(clearMs + firstMs), to = f.Samples(clearMs + lastMs);
            const double clean = SegmentalSnr(f.clip, f.decoded, from, to, delay, f.rate);
            const Match m =
                Locate(f.clip, heard_[ch], from, to, delay, delay + f.Samples(600), f.rate);
            EXPECT_GE(m.snr, clean - 3.0) << "clean call " << clean << " dB";
            EXPECT_LE((m.lag - delay) * 1000 / f.rate, kNormalDelayMs) << "ms of delay";
        }
        EXPECT_LE(Stats(ch).usTargetDelayMs, kDefaultTargetMs) << "the delay kept";
        Drop(ch);
    }
}

// A receiving process held off the processor 0.3 and 1 s that reads its socket before the
// engine's first tick after the stall had every packet in time for the ticks it missed, which
// the engine then runs one after another and the speaker takes in their places: nothing of the
// speech is dropped or concealed, and the speech across the stall is heard as on a clean call at
// the delay of a calm path. (Taken for a backlog at the present, the stall's audio had gone, and
// the missed ticks ran the buffer dry.)
TEST_F(Playout, AStallWhoseSocketWasReadFirstLosesNothing)
{
    const FarEnd f = G722FarEnd(6.0);
    const int64_t delay = CodecDelay(f);
    constexpr int64_t kAtMs = 2000;
    for (const int64_t stallMs : {300, 1000}) {
        SCOPED_TRACE(std::to_string(stallMs) + " ms");
        const int32_t ch = Receiver(G722Codec(), f.rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            path.Queue(SentMs(k) + kPathMs, Packet(f, 9, k, static_cast<uint32_t>(160 * k)),
                       ZEV_PACK_RTP);
        }
        path.Ticks(static_cast<int>(kAtMs / 10), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU before = Stats(ch);
        path.Stall(stallMs, false);
        const int64_t endMs = kAtMs + stallMs + 1500;
        while (path.NowMs() < endMs && !HasFatalFailure()) {
            path.Tick();
            Collect();
        }
        const _ZEV_CHANNEL_STATISTICS_STRU after = Stats(ch);
        EXPECT_EQ(after.uiDrainedMs, before.uiDrainedMs) << "ms of speech dropped";
        EXPECT_EQ(after.uiConcealedFrames, before.uiConcealedFrames);
        EXPECT_EQ(after.uiUnderruns, before.uiUnderruns);
        const size_t from = f.Samples(kAtMs - 500), to = f.Samples(kAtMs + stallMs + 1000);
        const double clean = SegmentalSnr(f.clip, f.decoded, from, to, delay, f.rate);
        const Match m = Locate(f.clip, heard_[ch], from, to, delay, delay + f.Samples(600), f.rate);
        EXPECT_GE(m.snr, clean - 1.0) << "clean call " << clean << " dB";
        EXPECT_LE((m.lag - delay) * 1000 / f.rate, kNormalDelayMs) << "ms of delay";
        Drop(ch);
    }
}

// Stalls that come again and again (a busy phone, a path that holds its packets 120 ms every
// 1.5 s): from the third one on, the delay kept covers them and the speech plays through them
// without a gap; a single spike before them, 1 s long, did not raise the delay (the test
// above), and the stalls raise it no further than they need.
TEST_F(Playout, StallsThatRecurAreCoveredByTheDelay)
{
    const FarEnd f = G722FarEnd(10.0);
    const int32_t ch = Receiver(G722Codec(), f.rate);
    Relay path(ch);
    constexpr int64_t kEveryMs = 1500, kHeldMs = 120;
    for (size_t k = 0; k < f.payloads.size(); ++k) {
        const int64_t sent = SentMs(k);
        const int64_t into = sent % kEveryMs;
        const int64_t at = sent >= kEveryMs && into < kHeldMs ? sent - into + kHeldMs : sent;
        path.Queue(at + kPathMs, Packet(f, 9, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
    }
    path.Ticks(static_cast<int>(4 * kEveryMs / 10 + 20), [&] { Collect(); });
    const _ZEV_CHANNEL_STATISTICS_STRU third = Stats(ch);
    EXPECT_GE(third.usTargetDelayMs, kHeldMs);
    EXPECT_LE(third.usTargetDelayMs, kHeldMs + 60);
    path.Ticks(static_cast<int>(2 * kEveryMs / 10), [&] { Collect(); });
    const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
    EXPECT_EQ(s.uiUnderruns, third.uiUnderruns) << "the stalls after the third";
    EXPECT_EQ(s.uiConcealedFrames, third.uiConcealedFrames);
    Drop(ch);
}

// A far end's path that held its packets half a second clears at once: the delay that is left
// goes, time compressed and, once it lasted, whole packets cut. Across each cut a loud steady
// sound goes on as if nothing had gone: a tone (440 Hz at -6 dBFS peak) and a chord (A, C and E,
// no period a scaling finds), 8 and 16 kHz. No step from one sample to the next is larger than the far end's own
// decoding takes, and the tone's phase after the cut's seam is within 10 degrees of its phase
// before. A plain cut of the whole packets jumps by what their length is off the sound's periods.
TEST_F(Playout, ACutKeepsASteadySoundWhole)
{
    struct Case {
        const char *what;
        bool wide;  // G.722, else PCMU
        std::vector<double> hz;
    };
    const Case cases[] = {{"a tone, PCMU", false, {440}},
                          {"a tone, G.722", true, {440}},
                          {"a chord, PCMU", false, {440, 523.25, 659.26}},
                          {"a chord, G.722", true, {440, 523.25, 659.26}}};
    constexpr int64_t kHeldMs = 530, kClearsMs = 3000, kSeconds = 11;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nuvtest::ScratchDir taps;  // the engine's taps, a channel's own
        StopEngine();
        StartEngine("", "", taps.Path(), SpeechCodecsInitRecord());
        const int rate = c.wide ? 16000 : 8000;
        std::vector<double> wave(static_cast<size_t>(rate) * (kSeconds + 1));
        double peak = 0;
        for (size_t i = 0; i < wave.size(); ++i) {
            for (size_t k = 0; k < c.hz.size(); ++k) {
                wave[i] += std::sin(2 * M_PI * c.hz[k] * static_cast<double>(i) / rate + k);
            }
            peak = std::max(peak, std::abs(wave[i]));
        }
        Pcm clip(wave.size());
        for (size_t i = 0; i < wave.size(); ++i) {
            clip[i] = static_cast<int16_t>(std::lround(wave[i] * 16384 / peak));
        }
        FarEnd f = c.wide ? G722FarEnd(clip) : PcmuFarEnd(clip);
        if (!c.wide) {
            f.decoded.resize(f.clip.size());
            g711_state_t *g = g711_init(nullptr, G711_ULAW);
            std::vector<uint8_t> codes(f.clip.size());
            g711_encode(g, codes.data(), f.clip.data(), static_cast<int>(codes.size()));
            g711_decode(g, f.decoded.data(), codes.data(), static_cast<int>(codes.size()));
            g711_free(g);
        }
        const auto largestStep = [](const Pcm &x, size_t from, size_t to) {
            int most = 0;
            for (size_t i = from; i + 1 < std::min(to, x.size()); ++i) {
                most = std::max(most, std::abs(x[i + 1] - x[i]));
            }
            return most;
        };
        const int own = largestStep(f.decoded, f.Samples(100), f.decoded.size() - f.Samples(100));
        const int32_t ch =
            Receiver(c.wide ? G722Codec() : Codec("PCMU", 0, 8000, 64000, 160), rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sent = SentMs(k);
            path.Queue(
                sent < kClearsMs ? std::min(sent + kHeldMs, kClearsMs + kPathMs) : sent + kPathMs,
                Packet(f, c.wide ? 9 : 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.Ticks(static_cast<int>(kSeconds * 100), [&] { Collect(); });
        Drop(ch);  // the channel's taps are whole
        const Pcm &heard = heard_[ch];
        std::vector<Seam> seams;
        ASSERT_NO_FATAL_FAILURE(TappedSeams(taps, ch, rate, heard.size(), f.Samples(4), &seams));
        // The tone's phase over pcm[from, from + n) (its least-squares fit), in degrees.
        const double w = 2 * M_PI * c.hz[0] / rate;
        const auto phaseOf = [&](size_t from, size_t n) {
            double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
            for (size_t i = from; i < from + n; ++i) {
                const double t = w * static_cast<double>(i), x = heard[i];
                cc += std::cos(t) * std::cos(t);
                ss += std::sin(t) * std::sin(t);
                cs += std::cos(t) * std::sin(t);
                xc += x * std::cos(t);
                xs += x * std::sin(t);
            }
            return std::atan2(xs * cc - xc * cs, xc * ss - xs * cs) * 180 / M_PI;
        };
        const size_t block = f.Samples(5);
        size_t cuts = 0, held = 0;
        int step = 0;
        double worst = 0;
        for (size_t i = 0; i < seams.size(); ++i) {
            const Seam &s = seams[i];
            if (!s.cut || s.at < block || s.at + s.took + block > heard.size()) {
                continue;
            }
            ++cuts;
            // From the sample before the seam to the last of its fade, which the decoder's own
            // next samples follow (a time scaling's seam may begin there).
            step = std::max(step, largestStep(heard, s.at - 1, s.at + s.took));
            // The phase over 5 ms before the seam and over the fade's last 2.5 ms, unless a time
            // scaling's seam lies there too.
            const size_t tail = f.Samples(5) / 2;
            const auto near = [&](const Seam &o) {
                return o.at < s.at + s.took && o.at + o.took + block > s.at;
            };
            if (c.hz.size() > 1 || (i > 0 && near(seams[i - 1])) ||
                (i + 1 < seams.size() && near(seams[i + 1]))) {
                continue;
            }
            ++held;
            worst = std::max(worst, std::abs(std::remainder(phaseOf(s.at + s.took - tail, tail) -
                                                                phaseOf(s.at - block, block),
                                                            360.0)));
        }
        std::printf(
            "%s: %zu cuts (%zu away from time scaling); largest step %d (its own %d), "
            "phase off by %.1f degrees\n",
            c.what, cuts, held, step, own, worst);
        EXPECT_GT(cuts, 0u);
        if (c.hz.size() == 1) {
            EXPECT_GT(held, 0u) << "no cut away from time scaling";
        }
        // A sample of the fade lies between two the coding rounded: 2 % for G.711's steps.
        EXPECT_LE(step, own * 102 / 100);
        EXPECT_LE(worst, 10.0);
    }
}

// Noisy speech (a noise floor well above the quiet floor all through, so that every packet is
// talk) from a path that held its packets half a second and then cleared: the delay left goes
// with no two cuts of whole audio closer than 100 ms in what is heard (cuts closer than that
// chop a word; the quiet packets between words had gone every 40 ms), none of it by compressing
// the noise between words regardless of its pitch, and it still goes: the delay is the least
// again within 8 s. PCMU and G.722.
TEST_F(Playout, CutsInsideTalkAreSpacedByATenthOfASecond)
{
    constexpr int64_t kHeldMs = 530, kClearsMs = 3000, kSeconds = 12;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "G.722" : "PCMU");
        nuvtest::ScratchDir taps;
        StopEngine();
        StartEngine("", "", taps.Path(), SpeechCodecsInitRecord());
        const int rate = wide ? 16000 : 8000;
        Pcm clip = wide ? Speech(kSeconds + 1) : Narrowband(Speech(kSeconds + 1));
        std::mt19937 noise(7);
        std::uniform_int_distribution<int> floor(-350, 350);  // about 200 rms
        for (int16_t &x : clip) {
            x = static_cast<int16_t>(std::clamp(x + floor(noise), -32768, 32767));
        }
        const FarEnd f = wide ? G722FarEnd(clip) : PcmuFarEnd(clip);
        const int32_t ch = Receiver(wide ? G722Codec() : Codec("PCMU", 0, 8000, 64000, 160), rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sent = SentMs(k);
            path.Queue(
                sent < kClearsMs ? std::min(sent + kHeldMs, kClearsMs + kPathMs) : sent + kPathMs,
                Packet(f, wide ? 9 : 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.Ticks(static_cast<int>(kSeconds * 100), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        Drop(ch);
        const Pcm &heard = heard_[ch];
        std::vector<Seam> seams;
        ASSERT_NO_FATAL_FAILURE(TappedSeams(taps, ch, rate, heard.size(), f.Samples(4), &seams));
        size_t cuts = 0, gone = 0, floorOnly = 0;
        int64_t closest = INT64_MAX;
        const Seam *last = nullptr;
        for (const Seam &c : seams) {
            if (!c.cut) {
                // A compression of the noise floor alone (under twice its RMS).
                double sum = 0;
                for (size_t i = c.at; i < c.at + c.took && i < heard.size(); ++i) {
                    sum += static_cast<double>(heard[i]) * heard[i];
                }
                floorOnly +=
                    c.took < c.samples && sum < 400.0 * 400.0 * static_cast<double>(c.took) ? 1 : 0;
                continue;
            }
            ++cuts;
            gone += c.samples;
            if (last != nullptr) {
                closest = std::min(closest, static_cast<int64_t>(c.at - last->at));
            }
            last = &c;
        }
        std::printf(
            "%s: %zu cuts, %zu ms cut, %u ms compressed (%zu of the noise alone), "
            "closest %lld ms apart\n",
            wide ? "G.722" : "PCMU", cuts, gone * 1000 / static_cast<size_t>(rate),
            s.uiTimeCompressedMs, floorOnly, static_cast<long long>(closest * 1000 / rate));
        EXPECT_GT(cuts, 1u);
        EXPECT_GE(closest, f.Samples(100));
        // Nor is the excess taken out of the noise between words by compressing it whatever it
        // holds: it is no silence (it had been, 4 to 8 times here).
        EXPECT_EQ(floorOnly, 0u) << "compressions of the noise floor alone";
        // The delay heard at the end: the clip's last second found within a calm path's delay.
        const size_t from = f.Samples((kSeconds - 2) * 1000), to = f.Samples((kSeconds - 1) * 1000);
        const Match m = Locate(f.clip, heard, from, to, 0, f.Samples(600), f.rate);
        EXPECT_LE(m.lag * 1000 / f.rate, kNormalDelayMs) << "ms of delay";
    }
}

// A far end whose timestamps step twice as far as its payloads last (a G.722 far end clocking
// 16000 Hz) from its first packet on, then half as far, then as the codec's: the payloads'
// length is what plays, the timestamps only order them, and from 300 ms into each stretch what
// is heard is what a clean call plays (the outside decoding of the payloads; AMR's against its
// clip says little, its post-filter moves the waveform) within the delay of a calm path.
TEST_F(Playout, AFarEndClockingTwiceOrHalfTheCodecsRateIsHeard)
{
    struct Row {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;
        FarEnd (*make)(double);
        uint32_t step;  // RTP units of a 20 ms packet
    };
    const Row rows[] = {
        {"G.722 (spandsp)", G722Codec(), G722FarEnd, 160},
        {"AMR (opencore-amrnb)", Codec("AMR", 97, 8000, 12200, 160), AmrFarEnd, 160},
    };
    // The step of each stretch of packets, as a multiple of the codec's (in halves).
    struct Stretch {
        size_t first;  // packet
        uint32_t halves;
    };
    // From the first packet on (the far end's clock is never the codec's until it changes).
    const Stretch stretches[] = {{0, 4}, {120, 1}, {240, 2}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const FarEnd f = r.make(7.0);
        const int32_t ch = Receiver(r.codec, f.rate);
        Relay path(ch);
        uint32_t ts = 0x10000;
        for (size_t k = 0; k < 350; ++k) {
            path.Queue(SentMs(k) + kPathMs,
                       Packet(f, static_cast<uint8_t>(r.codec.iPayloadType), k, ts), ZEV_PACK_RTP);
            uint32_t halves = 2;
            for (const Stretch &s : stretches) {
                halves = k >= s.first ? s.halves : halves;
            }
            ts += r.step * halves / 2;
        }
        // The interarrival jitter, read at the far end's clock: none on this path at the end of
        // the stretches where its timestamps step twice and half as far (at the codec's clock
        // 20 and 10 ms).
        std::vector<uint32_t> jitterMs;
        path.Ticks(350 * kFarPacketMs / 10 + 30, [&] {
            Collect();
            if (path.NowMs() == SentMs(119) || path.NowMs() == SentMs(239)) {
                jitterMs.push_back(Stats(ch).uiJitterMs);
            }
        });
        EXPECT_EQ(jitterMs, std::vector<uint32_t>(2, 0));
        for (size_t s = 0; s < std::size(stretches); ++s) {
            SCOPED_TRACE("packets from " + std::to_string(stretches[s].first));
            const int64_t firstMs = SentMs(stretches[s].first) + 300;
            const int64_t lastMs =
                s + 1 < std::size(stretches) ? SentMs(stretches[s + 1].first) : 7000;
            const Match m = Locate(f.decoded, heard_[ch], f.Samples(firstMs), f.Samples(lastMs), 0,
                                   f.Samples(600), f.rate);
            EXPECT_GE(m.snr, kSameSpeechDb);
            EXPECT_LE(m.lag * 1000 / f.rate, kNormalDelayMs) << "ms of delay";
        }
        Drop(ch);
    }
}

// One second of junk in a G.729 stream: payloads of 2 to 200 random bytes in place of 50 packets
// (up to 20 frames in a 20 ms packet). A payload longer than its packet's time is invalid, the
// concealment after it lasts the time that passed, and from 1 s after the junk what is heard
// equals what a channel that got the stream clean plays.
TEST_F(Playout, JunkPayloadsDoNotOutlastTheirTime)
{
    const FarEnd f = G729FarEnd(6.0);
    const _ZEV_CODEC_PARAMS_STRU g729 = G729Codec();
    const int32_t clean = Receiver(g729, f.rate);
    const int32_t junked = Receiver(g729, f.rate);
    Relay path(junked);
    std::mt19937 rng(29);
    std::uniform_int_distribution<size_t> size(2, 200);
    constexpr size_t kJunkFrom = 100, kJunkTo = 150;  // 2 s to 3 s
    // Junk payloads of whole G.729 frames (10 bytes each, a 2-byte SID frame at the end) that
    // would last longer than two packets' time (four frames).
    uint32_t longer = 0;
    for (size_t k = 0; k < f.payloads.size(); ++k) {
        const auto ts = static_cast<uint32_t>(160 * k);
        const int64_t at = SentMs(k) + kPathMs;
        path.Queue(at, Packet(f, 18, k, ts), ZEV_PACK_RTP, clean);
        std::vector<uint8_t> sent = Packet(f, 18, k, ts);
        if (k >= kJunkFrom && k < kJunkTo) {
            sent.resize(12 + size(rng));
            for (size_t i = 12; i < sent.size(); ++i) {
                sent[i] = static_cast<uint8_t>(rng());
            }
            const size_t len = sent.size() - 12;
            const bool whole = len % 10 == 0 || len % 10 == 2;
            longer += whole && len / 10 + (len % 10 == 2 ? 1 : 0) > 4 ? 1 : 0;
        }
        path.Queue(at, sent, ZEV_PACK_RTP);
    }
    ASSERT_GT(longer, 3u) << "the junk holds payloads of many frames";
    const _ZEV_CHANNEL_STATISTICS_STRU before = Stats(junked);
    path.Ticks(static_cast<int>(f.payloads.size()) * kFarPacketMs / 10 + 30, [&] { Collect(); });
    const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(junked);
    // Two frames (20 ms) concealed for a refused payload, and a few for the time the junk that
    // decoded took beyond its own (before, a 200-byte payload played and was concealed for
    // 200 ms).
    EXPECT_LE(s.uiConcealedFrames - before.uiConcealedFrames, 2 * (kJunkTo - kJunkFrom) + 10);
    // The good packets decode to two frames each, the junk to four at most.
    const auto junk = static_cast<uint32_t>(kJunkTo - kJunkFrom);
    EXPECT_LE(s.uiDecodedFrames - before.uiDecodedFrames,
              2 * (static_cast<uint32_t>(f.payloads.size()) - junk) + 4 * junk);
    EXPECT_GE(s.uiRtpInvalid, longer);
    // From 1 s after the junk to its second after: the clean channel's sound at a calm delay.
    const size_t from = f.Samples(SentMs(kJunkTo) + 1000), to = from + f.Samples(1000);
    const Match m = AgainstClean(f, heard_[clean], heard_[junked], from, to, 100, 300);
    EXPECT_GE(m.snr, kSameSpeechDb);
    EXPECT_LE(m.lag * 1000 / f.rate, 100) << "ms behind the clean channel";
    Drop(clean);
    Drop(junked);
}

// A stray packet numbered a few before the stream's first, when that first is numbered near 0
// (its number would wrap below the first): dropped as late, and the call plays on as a clean
// one does (it had emptied the buffer and taken every later packet for a late one).
TEST_F(Playout, AStrayPacketFromBeforeTheFirstIsDroppedAsLate)
{
    const FarEnd f = G729FarEnd(3.0);
    const _ZEV_CODEC_PARAMS_STRU g729 = G729Codec();
    const int32_t clean = Receiver(g729, f.rate);
    const int32_t stray = Receiver(g729, f.rate);
    Relay path(stray);
    const auto packet = [&](size_t k, uint16_t seq) {
        return RtpPacket(18, k == 0, seq, static_cast<uint32_t>(160 * k), 0x5EED, f.payloads[k]);
    };
    for (size_t k = 0; k < f.payloads.size(); ++k) {
        const int64_t at = SentMs(k) + kPathMs;
        path.Queue(at, packet(k, static_cast<uint16_t>(2 + k)), ZEV_PACK_RTP, clean);
        path.Queue(at, packet(k, static_cast<uint16_t>(2 + k)), ZEV_PACK_RTP);
        if (k == 5) {
            path.Queue(at, packet(0, static_cast<uint16_t>(2 - 8)), ZEV_PACK_RTP);
        }
    }
    path.Ticks(static_cast<int>(f.payloads.size()) * kFarPacketMs / 10 + 30, [&] { Collect(); });
    EXPECT_GE(Stats(stray).uiPacketsDiscarded, 1u);
    const size_t from = f.Samples(1000), to = from + f.Samples(1500);
    const Match m = AgainstClean(f, heard_[clean], heard_[stray], from, to, 100, 100);
    EXPECT_GE(m.snr, kSameSpeechDb);
    Drop(clean);
    Drop(stray);
}

}  // namespace
}  // namespace zevtest
