// The playout benchmark's measure of heard speech (bench/zev_audio/playout_traces.h) on audio made
// from its reference by hand: what a player really played is read as heard, at every lag it may
// stop at, and what it filled in place of speech is still read as concealed.
#include <algorithm>
#include <cmath>
#include <random>

#include "engine_fixture.h"
#include "playout_traces.h"

namespace zevtest {
namespace {

constexpr size_t kRate = 8000, kBlock = kRate / 50, kHalf = kBlock / 2;
constexpr size_t kLag = 3 * kBlock;  // the heard audio's delay at first

// Talk with its energy in a band of some 300 Hz about 1.5 kHz: averages of four samples read it
// two samples off (three eighths of its period) with the opposite sign, and on the grid of one
// phase's averages seldom above one half at any lag near the true one, as they read a voiced
// block's upper harmonics.
zevbench::Pcm Talk(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    zevbench::Pcm out(n);
    double envelope = 0;
    for (size_t i = 0; i < n; ++i) {
        envelope = 0.7 * envelope + 0.3 * noise(rng);
        out[i] = static_cast<int16_t>(
            std::lround(20000 * envelope * std::cos(2 * M_PI * 1500.0 * i / kRate)));
    }
    return out;
}

zevbench::Trace TraceOf(const zevbench::Pcm &reference)
{
    zevbench::Trace t;
    t.rate = static_cast<int>(kRate);
    t.reference = reference;
    for (size_t at = 0; at + kBlock <= reference.size(); at += kBlock) {
        double e = 0;
        for (size_t i = at; i < at + kBlock; ++i) {
            e += static_cast<double>(reference[i]) * reference[i];
        }
        t.speechMask.push_back(e > kBlock * 184.0 * 184.0 ? 1 : 0);
    }
    return t;
}

// The heard audio: a silent start of kLag, then the reference's pieces in turn.
struct Piece {
    enum Kind { kFrom, kSilence, kRepeat } kind;
    size_t from, n;  // reference samples from `from` (kFrom); n samples of silence or repeated
};
zevbench::Heard Play(const zevbench::Pcm &reference, const std::vector<Piece> &pieces)
{
    zevbench::Heard h;
    h.pcm.assign(kLag, 0);
    for (const Piece &p : pieces) {
        if (p.kind == Piece::kFrom) {
            h.pcm.insert(h.pcm.end(), reference.begin() + static_cast<std::ptrdiff_t>(p.from),
                         reference.begin() + static_cast<std::ptrdiff_t>(p.from + p.n));
        } else if (p.kind == Piece::kSilence) {
            h.pcm.resize(h.pcm.size() + p.n, 0);
        } else {
            // The last n samples heard, again: a concealment copying what came before.
            const zevbench::Pcm last(h.pcm.end() - static_cast<std::ptrdiff_t>(p.n), h.pcm.end());
            h.pcm.insert(h.pcm.end(), last.begin(), last.end());
        }
    }
    return h;
}

TEST(PlayoutMeasure, ReadsWhatWasPlayedAsHeardAndWhatWasFilledInAsConcealed)
{
    // Talk for 2 s, a soft tail of 40 ms that a playout cuts as quiet, 0.5 s of silence and talk
    // again.
    const size_t cutAt = 2 * kRate, tail = 320, pause = kRate / 2;
    zevbench::Pcm ref = Talk(cutAt, 1);
    for (size_t i = 0; i < tail; ++i) {
        ref.push_back(static_cast<int16_t>(i % 2 == 0 ? 400 : -400));  // -38 dBFS
    }
    ref.resize(ref.size() + pause, 0);
    const zevbench::Pcm more = Talk(2 * kRate, 2);
    ref.insert(ref.end(), more.begin(), more.end());
    const size_t again = cutAt + tail + pause, end = ref.size() - kRate;
    const zevbench::Trace t = TraceOf(ref);
    using K = Piece::Kind;
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
        int concealedHalves;
        size_t leastLag;  // where the heard audio ends up
    } cases[] = {
        {"every sample once", {{K::kFrom, 0, end}}, 0, kLag},
        // A compression by a pitch period stops the lag off the averages' grid.
        {"62 samples compressed out",
         {{K::kFrom, 0, kRate}, {K::kFrom, kRate + 62, end - kRate - 62}},
         0,
         kLag - 62},
        {"the quiet tail cut",
         {{K::kFrom, 0, cutAt}, {K::kFrom, cutAt + tail, end - cutAt - tail}},
         0,
         kLag - tail},
        {"a block of silence in place of talk",
         {{K::kFrom, 0, kRate},
          {K::kSilence, 0, kBlock},
          {K::kFrom, kRate + kBlock, end - kRate - kBlock}},
         2,
         kLag},
        {"the block before repeated in place of talk",
         {{K::kFrom, 0, kRate},
          {K::kRepeat, 0, kBlock},
          {K::kFrom, kRate + kBlock, end - kRate - kBlock}},
         2,
         kLag},
        // Silence where talk was, the playout going on further ahead where there is talk as well.
        {"silence, then the talk cut",
         {{K::kFrom, 0, kRate},
          {K::kSilence, 0, kBlock},
          {K::kFrom, kRate + 3 * kBlock, end - kRate - 3 * kBlock}},
         2,
         kLag - 2 * kBlock},
    };
    for (const Case &c : cases) {
        const zevbench::Heard h = Play(ref, c.pieces);
        const zevbench::Result r = zevbench::Measure(t, h);
        // Each half block of talk heard or concealed, from the first heard to the last.
        double talkHalves = 0;
        for (size_t at = kLag; at + kHalf <= h.pcm.size(); at += kHalf) {
            talkHalves += at - kLag < cutAt || at - kLag >= again ? 1 : 0;
        }
        EXPECT_NEAR(r.concealedShare * talkHalves, c.concealedHalves, 0.5) << c.what;
        // Heard 10 ms after the tick's start, at the lags the audio had.
        const auto ms = [](size_t lag) { return 10.0 + lag * 1000.0 / kRate; };
        EXPECT_GE(r.meanDelayMs, ms(c.leastLag) - 1) << c.what;
        EXPECT_LE(r.meanDelayMs, ms(kLag) + 1) << c.what;
    }
}

class PlayoutMeasureG722 : public ManualEngine {
protected:
    void SetUp() override { StartEngine("", "", ""); }
};

// Speech loud enough that the decoded audio reaches full scale: our decoder saturates there
// where another wraps around, and the engine's audio over a clean path is read as heard.
TEST_F(PlayoutMeasureG722, FullScaleSpeechOverACleanPathIsAllHeard)
{
    zevbench::Profile p;
    p.name = "loud";
    p.codec = zevbench::Codec::kG722;
    p.seconds = 6;
    zevbench::Pcm loud = Speech(p.seconds + 1.0);
    for (int16_t &s : loud) {
        s = static_cast<int16_t>(std::max(-32768, std::min(32767, 8 * s)));
    }
    const zevbench::Trace t = zevbench::MakeTrace(p, loud);
    const zevbench::Result r =
        zevbench::Measure(t, zevbench::PlayThroughEngine(t, zevbench::Codec::kG722));
    EXPECT_EQ(r.concealedShare, 0);
}

}  // namespace
}  // namespace zevtest
