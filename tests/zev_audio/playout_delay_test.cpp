// The delay playout keeps, brought back down and regrown while the far end talks: after jitter
// ends, the delay the jitter needed goes without cutting the speech that came in time; a far end
// whose clock runs half a percent slow or fast plays on at the target without running dry. Far
// ends coded by spandsp (G.711, G.722) send espeak-ng speech through the tests' relay on the
// engine's clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "playout_fixture.h"

namespace zevtest {
namespace {

class PlayoutDelay : public Playout {
protected:
    // Each of f's packets, PCMU, late on the path by a Pareto draw of shape 1.5 (its least
    // `least` ms, at most `most`).
    static void QueueParetoLate(Relay &path, const FarEnd &f, unsigned seed, double least,
                                double most)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const double x = std::min(least * std::pow(u(rng), -1.0 / 1.5) - least, most);
            path.Queue(SentMs(k) + kPathMs + static_cast<int64_t>(std::ceil(x)),
                       Packet(f, 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
    }
};

// What a channel did tick by tick: the audio it held and the delay it aimed at, the audio it
// dropped and what its playout counted.
struct Trace {
    std::vector<uint16_t> heldMs, targetMs;
    std::vector<uint32_t> drainedMs;  // in that tick
    _ZEV_CHANNEL_STATISTICS_STRU last{};

    void Note(const _ZEV_CHANNEL_STATISTICS_STRU &s)
    {
        heldMs.push_back(s.usBufferDelayMs);
        targetMs.push_back(s.usTargetDelayMs);
        drainedMs.push_back(s.uiDrainedMs - last.uiDrainedMs);
        last = s;
    }
    // The least audio held over each 200 ms from tick `from` on, less the target then.
    std::vector<int> LeastAboveTarget(size_t from) const
    {
        std::vector<int> out;
        for (size_t t = from; t + 20 <= heldMs.size(); t += 20) {
            const auto least =
                *std::min_element(heldMs.begin() + static_cast<std::ptrdiff_t>(t),
                                  heldMs.begin() + static_cast<std::ptrdiff_t>(t + 20));
            out.push_back(static_cast<int>(least) - static_cast<int>(targetMs[t + 19]));
        }
        return out;
    }
};

// 120 ms of jitter for 20 s, then none, while the far end speaks throughout: packets that
// overtake each other, and a path whose delay moves every 200 ms (its queue keeps their order).
// The delay the jitter needed goes without a cut of more than 40 ms (the old playout held on to
// it and, once the target had fallen far enough, dropped what was held beyond it in one piece in
// the middle of a talk spurt), the delay is back at the target of a calm path (the least, a tick)
// within 6 s, and the
// speech from then on is heard as on a clean call. So too after stalls of 300 ms every 1.5 s,
// which the delay covers while they come and for the ten seconds it remembers them.
TEST_F(PlayoutDelay, AfterJitterEndsNoSpeechIsCutAndTheDelayComesBack)
{
    constexpr int64_t kJitterEndsMs = 20000, kJitterMs = 120, kStallMs = 300;
    struct Row {
        const char *what;
        int64_t everyMs;  // the path's delay changes after so long (0: for each packet)
        bool stalls;      // instead, the path holds its packets kStallMs every 1.5 s
        int64_t backMs;   // after the jitter ended
    };
    const Row rows[] = {{"packets overtake each other", 0, false, 6000},
                        {"the delay moves", 200, false, 6000},
                        {"stalls of 300 ms", 0, true, 15000}};
    const FarEnd f = G722FarEnd((kJitterEndsMs + 15000 + 2500) / 1000.0);
    const int64_t delay = CodecDelay(f);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int64_t endMs = kJitterEndsMs + r.backMs + 2500;
        const int32_t ch = Receiver(G722Codec(), f.rate);
        Relay path(ch);
        std::mt19937 rng(5);
        std::uniform_int_distribution<int64_t> jitter(0, kJitterMs);
        int64_t extra = 0, queueFree = 0;
        for (size_t k = 0; SentMs(k) < endMs; ++k) {
            const int64_t sent = SentMs(k), into = sent % 1500;
            if (r.stalls) {
                extra = sent >= 1500 && into < kStallMs ? kStallMs - into : 0;
            } else if (r.everyMs == 0 || sent % r.everyMs == 0) {
                extra = jitter(rng);
            }
            extra = sent < kJitterEndsMs ? extra : 0;
            queueFree = std::max(queueFree, sent + kPathMs + extra);
            path.Queue(r.everyMs == 0 && !r.stalls ? sent + kPathMs + extra : queueFree,
                       Packet(f, 9, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        Trace trace;
        path.Ticks(static_cast<int>(endMs / 10), [&] {
            Collect();
            trace.Note(Stats(ch));
        });
        const size_t end = static_cast<size_t>(kJitterEndsMs / 10);
        const _ZEV_CHANNEL_STATISTICS_STRU &s = trace.last;
        uint32_t cut = 0, dropped = 0;
        for (size_t t = end; t < trace.drainedMs.size(); ++t) {
            cut = std::max(cut, trace.drainedMs[t]);
            dropped += trace.drainedMs[t];
        }
        double held = 0;
        for (size_t t = 100; t < end; ++t) {
            held += trace.heldMs[t];
        }
        std::printf(
            "%s: %.2f %% of frames concealed, %.0f ms held on average; "
            "after it %u ms dropped, the longest cut %u ms, %u ms compressed\n",
            r.what, 100.0 * s.uiConcealedFrames / (s.uiConcealedFrames + s.uiDecodedFrames),
            held / static_cast<double>(end - 100), dropped, cut, s.uiTimeCompressedMs);
        EXPECT_LE(cut, 40u) << "ms cut at once";
        const std::vector<int> after = trace.LeastAboveTarget(end);
        size_t backMs = 0;
        for (size_t w = 0; w < after.size(); ++w) {
            if (after[w] > 40 || trace.targetMs[end + 20 * w + 19] != kCalmTargetMs) {
                backMs = (w + 1) * 200;
            }
        }
        std::printf("%s: back at the target %zu ms after the jitter ended\n", r.what, backMs);
        EXPECT_LE(backMs, static_cast<size_t>(r.backMs));
        // From then on, the speech as a clean call plays it.
        const size_t from = f.Samples(kJitterEndsMs + r.backMs), to = f.Samples(endMs - 500);
        const double clean = SegmentalSnr(f.clip, f.decoded, from, to, delay, f.rate);
        const Match m = Locate(f.clip, heard_[ch], from, to, delay, delay + f.Samples(600), f.rate);
        EXPECT_GE(m.snr, clean - 3.0) << "clean call " << clean << " dB";
        EXPECT_LE((m.lag - delay) * 1000 / f.rate, kNormalDelayMs) << "ms of delay";
        Drop(ch);
    }
}

// A G.711 far end whose clock runs 0.5 % slow (a packet every 20.1 ms, its timestamps stepping
// 20 ms) or 0.5 % fast (19.9 ms) for 90 s: no more underruns than a far end on time and one, and
// the delay within 40 ms of the target throughout. The old playout ran dry every 6 s or so on the
// slow one, a break of 20 to 80 ms each time, mostly in speech. A far end 0.05 % slow (read on
// the ticks, its packets come a tick later every 20 s) keeps less delay than the one 0.5 % slow
// and does not run dry either (it had kept as much, and run dry six times as its least delay went
// back to a calm path's between the steps).
TEST_F(PlayoutDelay, AFarEndClockHalfAPercentSlowOrFastPlaysOnAtTheTarget)
{
    constexpr int64_t kSeconds = 90;
    const FarEnd f = PcmuFarEnd(kSeconds + 1.0);
    const _ZEV_CODEC_PARAMS_STRU pcmu = Codec("PCMU", 0, 8000, 64000, 160);
    struct Row {
        const char *what;
        int64_t everyUs;
        uint16_t mostTargetMs;  // at the end
    };
    // A far end slow by 0.05 % keeps less than one slow by 0.5 %: its drift needs less.
    const Row rows[] = {{"on time", 20000, kCalmTargetMs},
                        {"0.5 % slow", 20100, 40},
                        {"0.05 % slow", 20010, 35},
                        {"0.5 % fast", 19900, kCalmTargetMs}};
    uint32_t onTime = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t ch = Receiver(pcmu, f.rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sentMs = static_cast<int64_t>(k + 1) * r.everyUs / 1000;
            path.Queue(sentMs + kPathMs, Packet(f, 0, k, static_cast<uint32_t>(160 * k)),
                       ZEV_PACK_RTP);
        }
        Trace trace;
        path.Ticks(static_cast<int>(kSeconds * 100), [&] { trace.Note(Stats(ch)); });
        const _ZEV_CHANNEL_STATISTICS_STRU &s = trace.last;
        // From the least delay learned on: the target falls once the arrivals showed the far
        // end's clock, and the delay follows it within three seconds (two of excess, then the
        // excess goes).
        size_t settled = 100;
        for (size_t t = 1; t < trace.targetMs.size(); ++t) {
            if (std::abs(trace.targetMs[t] - trace.targetMs[t - 1]) > 20) {
                settled = std::max<size_t>(settled, t + 300);
            }
        }
        std::printf("%s: judged from %zu ms in\n", r.what, settled * 10);
        const std::vector<int> above = trace.LeastAboveTarget(settled);
        const auto [lo, hi] = std::minmax_element(above.begin(), above.end());
        std::printf(
            "%s: %u underruns, %u frames concealed, %u ms dropped, %u ms compressed, "
            "%u ms expanded, the least held %d to %d ms from the target, the target %u ms\n",
            r.what, s.uiUnderruns, s.uiConcealedFrames, s.uiDrainedMs, s.uiTimeCompressedMs,
            s.uiTimeExpandedMs, *lo, *hi, s.usTargetDelayMs);
        if (r.everyUs == 20000) {
            onTime = s.uiUnderruns;
        }
        EXPECT_LE(s.uiUnderruns, onTime + 1);
        EXPECT_GE(*lo, -40);
        EXPECT_LE(*hi, 40);
        EXPECT_LE(s.usTargetDelayMs, r.mostTargetMs);
        Drop(ch);
    }
}

// A far end on time over a calm path: once the arrivals showed the path calm (4 s in), the delay
// held while it was unknown goes at once, nothing left to wait for: down at the calm target
// within a second of it (it had waited for two more seconds of excess: down 1.8 s after it),
// and in that second only with silent packets: what goes is no jitter's excess but the wait for
// the path to be known (a soft end of a word, 20 dB below the talk, had gone among the first
// packets taken out, and what was heard across its seam was no speech said).
TEST_F(PlayoutDelay, OnANewlyLearnedCalmPathTheUnknownPathsDelayGoesAtOnce)
{
    constexpr int64_t kSeconds = 10;
    nuvtest::ScratchDir taps;  // the decoder's samples and its tap log: what each cut took
    StopEngine();
    StartEngine("", "", taps.Path(), SpeechCodecsInitRecord());
    const FarEnd f = PcmuFarEnd(kSeconds + 1.0);
    const int32_t ch = Receiver(Codec("PCMU", 0, 8000, 64000, 160), f.rate);
    Relay path(ch);
    for (size_t k = 0; k < f.payloads.size(); ++k) {
        path.Queue(SentMs(k) + kPathMs, Packet(f, 0, k, static_cast<uint32_t>(160 * k)),
                   ZEV_PACK_RTP);
    }
    Trace trace;
    path.Ticks(static_cast<int>(kSeconds * 100), [&] { trace.Note(Stats(ch)); });
    size_t learned = 0;
    while (learned < trace.targetMs.size() && trace.targetMs[learned] != kCalmTargetMs) {
        ++learned;
    }
    ASSERT_LT(learned, trace.targetMs.size()) << "the calm target never came";
    const std::vector<int> above = trace.LeastAboveTarget(learned);
    size_t downMs = above.size() * 200;
    for (size_t w = above.size(); w-- > 0 && above[w] <= 20;) {
        downMs = w * 200;
    }
    std::printf("calm target from %zu ms in, the delay down at it %zu ms later\n", learned * 10,
                downMs);
    EXPECT_LE(downMs, 1000u);
    Drop(ch);  // the channel's taps are whole
    const std::string name = "ch" + std::to_string(ch);
    Pcm decoded;
    int32_t rate = 0;
    ASSERT_TRUE(ReadWavFile(taps / (name + "_decoder_out_8000.wav"), &decoded, &rate));
    std::istringstream events(nuvtest::ReadFile(taps / (name + "_events.jsonl")));
    size_t cuts = 0;
    for (std::string line; std::getline(events, line);) {
        const auto field = [&](const char *key) -> int64_t {
            const size_t k = line.find(std::string("\"") + key + "\":");
            return k == std::string::npos ? -1 : std::stoll(line.substr(k + std::strlen(key) + 3));
        };
        const int64_t ms = field("ms");
        if (line.find("\"event\":\"drain\"") == std::string::npos ||
            ms >= static_cast<int64_t>(learned * 10) + 1000) {
            continue;
        }
        const auto from = static_cast<size_t>(field("sample"));
        const auto n = static_cast<size_t>(field("samples"));
        ASSERT_LE(from + n, decoded.size());
        double sum = 0;
        for (size_t i = from; i < from + n; ++i) {
            sum += static_cast<double>(decoded[i]) * decoded[i];
        }
        const double rms = n == 0 ? 0 : std::sqrt(sum / static_cast<double>(n));
        std::printf("a cut at %lld ms: %zu samples, RMS %.0f\n", static_cast<long long>(ms), n,
                    rms);
        EXPECT_LE(rms, 30.0) << "a cut of talk at " << ms << " ms";
        ++cuts;
    }
    EXPECT_GT(cuts, 0u) << "the delay went without a cut";
}

// A far end on time over a calm path, its packets handed over just before the tick that can
// play them (a receive thread, each at its arrival) or just after it (after each tick): once the
// path is learned calm, the first play in that tick, heard a path and a packet after they were
// said (they had waited a whole packet more: 20 ms later than speexdsp's buffer on the same
// path), the second a tick later, and neither runs dry. After the path held its packets longer
// than the arrivals are remembered (2.5 s), the first play on in that tick again (the start had
// kept two packets of the burst, a packet more until a quiet one went two seconds later).
TEST_F(PlayoutDelay, OnACalmPathPacketsThatComeBeforeTheTickPlayInIt)
{
    constexpr double kSeconds = 10.0;
    struct Row {
        const char *what;
        bool atArrival;  // each packet handed over at its arrival, before the tick due then
        int64_t holdMs;  // the path holds what is sent from 5 s on for so long
        int64_t mostMs;  // the delay heard beyond the codec's from 0.1 s after it, at most
    };
    // The timeline heard starts with the first tick's audio: its lag is a tick short of the delay.
    const Row rows[] = {{"before the tick", true, 0, kPathMs + kFarPacketMs - 10},
                        {"after the tick", false, 0, kPathMs + kFarPacketMs + 10},
                        {"before the tick, after a hold", true, 2500, kPathMs + kFarPacketMs - 10}};
    const FarEnd f = G722FarEnd(kSeconds);
    const int64_t delay = CodecDelay(f);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t ch = Receiver(G722Codec(), f.rate);
        Relay path(ch);
        constexpr int64_t kHoldFromMs = 5000;
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sent = SentMs(k);
            const int64_t at = sent >= kHoldFromMs && sent < kHoldFromMs + r.holdMs
                                   ? kHoldFromMs + r.holdMs + kPathMs
                                   : sent + kPathMs;
            path.Queue(at, Packet(f, 9, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        const int ticks = static_cast<int>(kSeconds * 100);
        if (r.atArrival) {
            path.TicksTakingEachAtItsArrival(ticks, [&] { Collect(); });
        } else {
            path.Ticks(ticks, [&] { Collect(); });
        }
        const size_t from = f.Samples(kHoldFromMs + r.holdMs + 100), to = f.Samples(9500);
        const Match m = Locate(f.clip, heard_[ch], from, to, delay, delay + f.Samples(200), f.rate);
        const int64_t ms = (m.lag - delay) * 1000 / f.rate;
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        std::printf("%s: heard %lld ms after it was said, beyond the codec's delay; %u underruns\n",
                    r.what, static_cast<long long>(ms), s.uiUnderruns);
        EXPECT_LE(ms, r.mostMs);
        EXPECT_GE(m.snr, kSameSpeechDb - 10) << "the speech found";
        EXPECT_EQ(s.uiUnderruns, r.holdMs == 0 ? 0u : 1u);
        Drop(ch);
    }
}

// On that calm path, handed over before the tick, the path holds what is sent for 300 ms at 5 s
// and again at 8 s: the first hold finds no packet held and is heard as long as it lasts; after
// it the path keeps the packet the burst left, and the second is heard a packet shorter (with
// no packet held after the first either, both had gone silent for as long).
TEST_F(PlayoutDelay, OnACalmPathASpikeThatComesAgainFindsAPacketHeld)
{
    constexpr double kSeconds = 10.0;
    constexpr int64_t kHoldMs = 300;
    const int64_t holds[] = {5000, 8000};
    const FarEnd f = G722FarEnd(kSeconds);
    const int32_t ch = Receiver(G722Codec(), f.rate);
    Relay path(ch);
    for (size_t k = 0; k < f.payloads.size(); ++k) {
        int64_t at = SentMs(k) + kPathMs;
        for (int64_t h : holds) {
            if (SentMs(k) >= h && SentMs(k) < h + kHoldMs) {
                at = h + kHoldMs + kPathMs;
            }
        }
        path.Queue(at, Packet(f, 9, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
    }
    path.TicksTakingEachAtItsArrival(static_cast<int>(kSeconds * 100), [&] { Collect(); });
    // The ticks of silence the channel played around each hold.
    const Pcm &heard = heard_[ch];
    const size_t tick = static_cast<size_t>(f.rate / 100);
    int64_t silentMs[2] = {0, 0};
    for (size_t i = 0; i < 2; ++i) {
        for (size_t t = static_cast<size_t>(holds[i] / 10);
             t < static_cast<size_t>((holds[i] + kHoldMs + 200) / 10) &&
             (t + 1) * tick <= heard.size();
             ++t) {
            const auto first = heard.begin() + static_cast<std::ptrdiff_t>(t * tick);
            silentMs[i] += std::all_of(first, first + static_cast<std::ptrdiff_t>(tick),
                                       [](int16_t x) { return x == 0; })
                               ? 10
                               : 0;
        }
    }
    std::printf("silent %lld ms at the first hold, %lld ms at the second\n",
                static_cast<long long>(silentMs[0]), static_cast<long long>(silentMs[1]));
    EXPECT_GT(silentMs[0], 0);
    EXPECT_LE(silentMs[1], silentMs[0] - kFarPacketMs);
    Drop(ch);
}

// Packets taken as they come (a receive thread of their own), the engine ticking between them:
// after a path held them 200 ms on a calm path, whose least delay (a tick) is shorter than a
// packet, playout starts again and plays on as a channel on the same path without the hold (the
// start had kept the newest packet alone: each new one moved it on before it had waited, and
// playout never began again); under heavy-tailed jitter, where now and then one straggler lands
// together with packets on time, the target covers the jitter, not the stragglers (such a
// landing had counted as a burst that recurred: the target rose to the stragglers' own delay);
// a far end 0.5 % fast with up to 10 ms of jitter plays 60 s without running dry (a pitch period
// compressed for an excess smaller than it had taken the delay below what the arrivals needed).
TEST_F(PlayoutDelay, PacketsTakenAsTheyComePlayOnAfterAHoldStragglersAndAFastFarEnd)
{
    constexpr double kSeconds = 14.0;
    const FarEnd f = PcmuFarEnd(kSeconds);
    const _ZEV_CODEC_PARAMS_STRU pcmu = Codec("PCMU", 0, 8000, 64000, 160);
    {
        SCOPED_TRACE("a hold of 200 ms");
        const int32_t clean = Receiver(pcmu, f.rate);
        const int32_t ch = Receiver(pcmu, f.rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t sent = SentMs(k);
            const int64_t at = sent >= 8000 && sent < 8200 ? 8200 + kPathMs : sent + kPathMs;
            path.Queue(sent + kPathMs, Packet(f, 0, k, static_cast<uint32_t>(160 * k)),
                       ZEV_PACK_RTP, clean);
            path.Queue(at, Packet(f, 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.TicksTakingEachAtItsArrival(static_cast<int>(kSeconds * 100), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch), c = Stats(clean);
        std::printf("a hold of 200 ms: %u frames decoded (%u without it), target %u ms\n",
                    s.uiDecodedFrames, c.uiDecodedFrames, s.usTargetDelayMs);
        // The hold's packets older than the target are passed over, no more.
        EXPECT_GE(s.uiDecodedFrames + 2 * 12, c.uiDecodedFrames);
        Drop(clean);
        Drop(ch);
    }
    {
        SCOPED_TRACE("Pareto jitter");
        const int32_t ch = Receiver(pcmu, f.rate);
        Relay path(ch);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Its least 15 ms, shape 1.5, at most 300 ms: 19 in 20 packets within 96 ms.
        std::vector<int64_t> late;
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const double x = std::min(15.0 * std::pow(u(rng), -1.0 / 1.5) - 15.0, 300.0);
            late.push_back(static_cast<int64_t>(std::ceil(x)));
            path.Queue(SentMs(k) + kPathMs + late.back(),
                       Packet(f, 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        std::vector<int64_t> sorted = late;
        std::sort(sorted.begin(), sorted.end());
        const int64_t p97 = sorted[sorted.size() * 97 / 100];
        uint16_t most = 0;
        int tick = 0;
        path.TicksTakingEachAtItsArrival(static_cast<int>(kSeconds * 100), [&] {
            Collect();
            if (++tick > 300) {
                most = std::max(most, Stats(ch).usTargetDelayMs);
            }
        });
        std::printf("Pareto jitter: the target at most %u ms after 3 s, 97 in 100 within %lld ms\n",
                    most, static_cast<long long>(p97));
        EXPECT_LE(most, p97 + 20);
        Drop(ch);
    }
    {
        SCOPED_TRACE("a far end 0.5 % fast");
        constexpr int64_t kFastSeconds = 60;
        const FarEnd fast = PcmuFarEnd(kFastSeconds + 1.0);
        const int32_t ch = Receiver(pcmu, fast.rate);
        Relay path(ch);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int64_t> jitter(0, 10);
        for (size_t k = 0; k < fast.payloads.size(); ++k) {
            path.Queue(static_cast<int64_t>(k + 1) * 19900 / 1000 + kPathMs + jitter(rng),
                       Packet(fast, 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.TicksTakingEachAtItsArrival(static_cast<int>(kFastSeconds * 100), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        std::printf("a far end 0.5 %% fast: %u underruns, %u ms dropped, %u ms compressed\n",
                    s.uiUnderruns, s.uiDrainedMs, s.uiTimeCompressedMs);
        EXPECT_EQ(s.uiUnderruns, 0u);
        Drop(ch);
    }
}

// Under jitter with a long tail (each packet late by a Pareto draw: its least 5 ms, shape 1.5, at
// most 100 ms), one packet in a hundred lands at the cap, a few seconds apart: the delay kept for
// them is not let down between them, so that the next one is dropped late: over five such calls
// of 40 s, no more than one packet in 70 comes too late to play (with a floor that forgot them
// after three seconds, 166 of 10250 did; 133 with it).
TEST_F(PlayoutDelay, UnderALongTailTheDelayIsKeptBetweenItsLatestLandings)
{
    constexpr double kSeconds = 40.0;
    const FarEnd f = PcmuFarEnd(kSeconds + 1.0);
    const _ZEV_CODEC_PARAMS_STRU pcmu = Codec("PCMU", 0, 8000, 64000, 160);
    uint32_t late = 0, packets = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        const int32_t ch = Receiver(pcmu, f.rate);
        Relay path(ch);
        QueueParetoLate(path, f, seed, 5, 100);
        path.TicksTakingEachAtItsArrival(static_cast<int>(kSeconds * 100), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        std::printf("seed %u: %u of %zu packets late, target %u ms at the end\n", seed,
                    s.uiLatePackets, f.payloads.size(), s.usTargetDelayMs);
        late += s.uiLatePackets;
        packets += static_cast<uint32_t>(f.payloads.size());
        Drop(ch);
    }
    std::printf("a long tail: %u of %u packets late\n", late, packets);
    EXPECT_LE(late * 70, packets);
}

// Under a tail that reaches far (each packet late by a Pareto draw: its least 30 ms, shape 1.5, at
// most 600 ms), the one packet in a hundred beyond 300 ms does not hold the call at the highest
// target it reached: over five calls of 60 s, the delay held after their first 20 s is 330 ms at
// most on average (304 ms; 407 ms while any landing held it), and no more than one packet in 30
// comes too late to play (428 of 15250; 323 while any landing held the delay).
TEST_F(PlayoutDelay, AFarReachingTailHoldsNoDelayForItsLatestPackets)
{
    constexpr double kSeconds = 60.0;
    constexpr int kFromTick = 2000;  // 20 s: the target has seen its tail
    const FarEnd f = PcmuFarEnd(kSeconds + 1.0);
    const _ZEV_CODEC_PARAMS_STRU pcmu = Codec("PCMU", 0, 8000, 64000, 160);
    uint64_t held = 0, ticks = 0;
    uint32_t late = 0, packets = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        const int32_t ch = Receiver(pcmu, f.rate);
        Relay path(ch);
        QueueParetoLate(path, f, seed, 30, 600);
        uint64_t sum = 0;
        int tick = 0;
        path.TicksTakingEachAtItsArrival(static_cast<int>(kSeconds * 100), [&] {
            Collect();
            if (++tick > kFromTick) {
                sum += Stats(ch).usBufferDelayMs;
            }
        });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        const auto n = static_cast<uint64_t>(tick - kFromTick);
        std::printf("seed %u: %llu ms held on average after 20 s, %u of %zu packets late\n", seed,
                    static_cast<unsigned long long>(sum / n), s.uiLatePackets, f.payloads.size());
        held += sum;
        ticks += n;
        late += s.uiLatePackets;
        packets += static_cast<uint32_t>(f.payloads.size());
        Drop(ch);
    }
    std::printf("a far-reaching tail: %llu ms held on average, %u of %u packets late\n",
                static_cast<unsigned long long>(held / ticks), late, packets);
    EXPECT_LE(held / ticks, 330u);
    EXPECT_LE(late * 30, packets);
}

// Forged packets at the stream's own SSRC, numbered 50 ahead of the genuine packet they come
// with and timestamped a second ahead of it or behind (one, or three half a second apart), on a
// path of 20 ms with up to 20 ms of jitter: the delay stays what a channel without them keeps
// (its target at most 20 ms above, what it plays the same speech at the same time within 30 ms),
// and no genuine speech is passed over. One such packet had set the path's least transit for the
// two seconds it was remembered: the delay fell below the playout's own floor, or rose to a
// second and cost seconds of speech to catch up.
TEST_F(PlayoutDelay, ForgedTimestampsMoveNeitherTheDelayNorTheSpeech)
{
    struct Row {
        const char *what;
        int32_t aheadTs;  // of the genuine packet's timestamp
        int count;
    };
    const Row rows[] = {{"one a second ahead", 8000, 1},
                        {"one a second behind", -8000, 1},
                        {"three a second ahead", 8000, 3},
                        {"three a second behind", -8000, 3}};
    constexpr double kSeconds = 8.0;
    constexpr size_t kForgedFrom = 150;  // 3 s
    const FarEnd f = G722FarEnd(kSeconds);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const int32_t clean = Receiver(G722Codec(), f.rate);
        const int32_t ch = Receiver(G722Codec(), f.rate);
        Relay path(ch);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int64_t> jitter(0, 20);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            const int64_t at = SentMs(k) + kPathMs + jitter(rng);
            const auto ts = static_cast<uint32_t>(160 * k);
            path.Queue(at, Packet(f, 9, k, ts), ZEV_PACK_RTP, clean);
            path.Queue(at, Packet(f, 9, k, ts), ZEV_PACK_RTP);
            if (k >= kForgedFrom && (k - kForgedFrom) % 25 == 0 &&
                (k - kForgedFrom) / 25 < static_cast<size_t>(r.count)) {
                path.Queue(at,
                           RtpPacket(9, false, static_cast<uint16_t>(1000 + k + 50),
                                     ts + static_cast<uint32_t>(r.aheadTs), 0x5EED, f.payloads[k]),
                           ZEV_PACK_RTP);
            }
        }
        uint16_t most[2] = {0, 0};
        path.Ticks(static_cast<int>(kSeconds * 100) + 30, [&] {
            Collect();
            for (int i = 0; i < 2; ++i) {
                most[i] = std::max(most[i], Stats(i == 0 ? clean : ch).usTargetDelayMs);
            }
        });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        std::printf("%s: the target at most %u ms (%u without them), %u ms dropped\n", r.what,
                    most[1], most[0], s.uiDrainedMs);
        EXPECT_LE(most[1], most[0] + 20);
        EXPECT_EQ(s.uiDrainedMs, Stats(clean).uiDrainedMs) << "ms of speech passed over";
        const Match m =
            AgainstClean(f, heard_[clean], heard_[ch], f.Samples(SentMs(kForgedFrom)),
                         f.Samples(static_cast<int64_t>(kSeconds * 1000) - 300), 30, 30);
        EXPECT_GE(m.snr, kSameSpeechDb);
        EXPECT_LE(std::abs(m.lag), static_cast<int64_t>(f.Samples(30))) << "samples later";
        Drop(clean);
        Drop(ch);
    }
}

// A voiced sound held for 20 s (a vowel at 125 Hz and its harmonics, loud throughout) from far
// ends 0.5 % slow and fast: the delay is kept by time expanded and compressed at the pitch alone
// (nothing dropped, no underrun), and every tick heard is the wave itself at some phase, never
// with a jump in it (a packet cut out, 2.5 periods, would put half a period's jump into the tick;
// segmental SNR against the wave within one period, 20 dB at least).
TEST_F(PlayoutDelay, TimeScaledAtThePitchKeepsTheWave)
{
    constexpr int64_t kSeconds = 20;
    constexpr int kPeriod = 64;  // 8000 Hz / 125 Hz
    Pcm wave(kPeriod);
    for (int i = 0; i < kPeriod; ++i) {
        double v = 0;
        for (int h = 1; h <= 8; ++h) {
            v += 6000.0 / h * std::sin(2 * M_PI * h * i / kPeriod + h);
        }
        wave[static_cast<size_t>(i)] = static_cast<int16_t>(v);
    }
    Pcm clip;
    while (clip.size() < static_cast<size_t>(kSeconds + 1) * 8000) {
        clip.insert(clip.end(), wave.begin(), wave.end());
    }
    const FarEnd f = PcmuFarEnd(clip);
    // The wave's own G.711 coding, as a clean call plays it.
    Pcm coded(kPeriod * 2);
    g711_state_t *g = g711_init(nullptr, G711_ULAW);
    std::vector<uint8_t> codes(coded.size());
    g711_encode(g, codes.data(), clip.data(), static_cast<int>(codes.size()));
    g711_decode(g, coded.data(), codes.data(), static_cast<int>(codes.size()));
    g711_free(g);
    // The engine's taps, to hold its tap of what a channel played against what it played.
    nuvtest::ScratchDir taps;
    StopEngine();
    StartEngine("", "", taps.Path(), SpeechCodecsInitRecord());
    for (const int64_t everyUs : {20100, 19900}) {
        SCOPED_TRACE(everyUs > 20000 ? "slow" : "fast");
        const int32_t ch = Receiver(Codec("PCMU", 0, 8000, 64000, 160), f.rate);
        Relay path(ch);
        for (size_t k = 0; k < f.payloads.size(); ++k) {
            path.Queue((static_cast<int64_t>(k) + 1) * everyUs / 1000 + kPathMs,
                       Packet(f, 0, k, static_cast<uint32_t>(160 * k)), ZEV_PACK_RTP);
        }
        path.Ticks(static_cast<int>(kSeconds * 100), [&] { Collect(); });
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats(ch);
        EXPECT_EQ(s.uiUnderruns, 0u);
        EXPECT_EQ(s.uiDrainedMs, 0u);
        EXPECT_GE(everyUs > 20000 ? s.uiTimeExpandedMs : s.uiTimeCompressedMs, 60u);
        const Pcm &heard = heard_[ch];
        // The tick's SNR against the wave at a phase; each tick is looked for at the phase the
        // one before ended at (a period taken out or put in keeps it), else at every phase.
        const auto snrAt = [&](size_t at, int phase) {
            double signal = 0, noise = 0;
            for (size_t i = 0; i < 80; ++i) {
                const double r = coded[(i + static_cast<size_t>(phase)) % kPeriod];
                signal += r * r;
                noise += (r - heard[at + i]) * (r - heard[at + i]);
            }
            return noise == 0 ? 99.0 : 10 * std::log10(signal / noise);
        };
        size_t jumps = 0;
        int phase = 0;
        for (size_t at = 8000; at + 80 <= heard.size(); at += 80, phase = (phase + 80) % kPeriod) {
            if (snrAt(at, phase) >= 20) {
                continue;
            }
            double best = -99;
            for (int lag = 0; lag < kPeriod; ++lag) {
                if (snrAt(at, lag) > best) {
                    best = snrAt(at, lag);
                    phase = lag;
                }
            }
            jumps += best < 20 ? 1 : 0;
        }
        std::printf("%s far end: %u ms compressed, %u ms expanded, %zu ticks off the wave\n",
                    everyUs > 20000 ? "slow" : "fast", s.uiTimeCompressedMs, s.uiTimeExpandedMs,
                    jumps);
        EXPECT_EQ(jumps, 0u);
        Drop(ch);  // the channel's taps are whole
        Pcm tap;
        int32_t rate = 0;
        const std::string played = taps / ("ch" + std::to_string(ch) + "_played_8000.wav");
        ASSERT_TRUE(ReadWavFile(played, &tap, &rate));
        // What the channel played, from the tick it first played audio.
        const size_t first = heard.size() - std::min(heard.size(), tap.size());
        EXPECT_TRUE(std::equal(tap.begin(), tap.end(), heard.begin() + first, heard.end()))
            << "the tap of what was played is not what was played";
    }
}

}  // namespace
}  // namespace zevtest
