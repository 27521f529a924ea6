// The playout on the playout benchmark's network profiles (bench/zev_audio/playout_traces.h, the
// shorter calls of its quick set) on the engine's clock: no profile may come out worse on both
// the delay of the speech heard and the share of talk concealed than the figures below, which
// this playout gave when they were committed. A change that trades one for the other shows in
// the benchmark's table beside speexdsp; one that loses on both fails here.
#include <cstdio>

#include "engine_fixture.h"
#include "playout_traces.h"

namespace zevtest {
namespace {

struct Committed {
    const char *name;  // the profile and its codec
    double meanDelayMs;
    double concealedPct;
};
// How far a figure may move before it counts as worse.
constexpr double kDelaySlackMs = 10, kConcealedSlackPct = 0.5;
const Committed kCommitted[] = {
    {"clean PCMU", 48, 0.0},                  // p95 80 ms, 0.0 % passed over, 0 ms scaled
    {"clean G.722", 49, 0.0},                 // p95 80 ms, 0.0 % passed over, 0 ms scaled
    {"uniform 20 PCMU", 72, 0.0},             // p95 90 ms, 0.0 % passed over, 0 ms scaled
    {"uniform 60 PCMU", 96, 0.0},             // p95 110 ms, 0.4 % passed over, 0 ms scaled
    {"uniform 120 PCMU", 140, 1.1},           // p95 146 ms, 2.5 % passed over, 15 ms scaled
    {"uniform 60 G.722", 91, 0.0},            // p95 100 ms, 0.0 % passed over, 0 ms scaled
    {"Pareto 20 PCMU", 100, 1.4},             // p95 114 ms, 2.2 % passed over, 23 ms scaled
    {"Pareto 60 PCMU", 150, 2.4},             // p95 163 ms, 6.2 % passed over, 69 ms scaled
    {"Pareto 120 PCMU", 195, 5.2},            // p95 231 ms, 6.4 % passed over, 126 ms scaled
    {"Pareto 60 G.722", 140, 7.7},            // p95 157 ms, 11.2 % passed over, 62 ms scaled
    {"spike 200 PCMU", 60, 0.0},              // p95 80 ms, 0.0 % passed over, 0 ms scaled
    {"spike 500 PCMU", 62, 0.2},              // p95 80 ms, 1.3 % passed over, 0 ms scaled
    {"spike 1000 PCMU", 64, 10.3},            // p95 80 ms, 17.9 % passed over, 0 ms scaled
    {"spike 2000 PCMU", 60, 22.3},            // p95 80 ms, 32.1 % passed over, 0 ms scaled
    {"spike 500 every 10 s G.722", 50, 8.3},  // p95 80 ms, 4.8 % passed over, 0 ms scaled
    {"loss 5 % + 60 PCMU", 103, 3.2},         // p95 130 ms, 3.1 % passed over, 0 ms scaled
    {"loss 5 % + 60 G.722", 105, 5.9},        // p95 130 ms, 2.9 % passed over, 0 ms scaled
    {"loss in bursts PCMU", 71, 4.1},         // p95 90 ms, 5.3 % passed over, 0 ms scaled
    {"clock +0.50 % PCMU", 52, 0.1},          // p95 103 ms, 0.4 % passed over, 0 ms scaled
    {"clock -0.50 % PCMU", 56, 0.0},          // p95 85 ms, 0.5 % passed over, 98 ms scaled
    {"clock +0.05 % PCMU", 47, 0.0},          // p95 91 ms, 0.0 % passed over, 0 ms scaled
    {"clock -0.05 % PCMU", 56, 0.0},          // p95 89 ms, 0.1 % passed over, 17 ms scaled
    {"120 ms packets + 60 PCMU", 190, 1.6},   // p95 190 ms, 0.0 % passed over, 0 ms scaled
    {"180 ms packets + 60 PCMU", 269, 0.6},   // p95 275 ms, 3.4 % passed over, 33 ms scaled
    {"packets 20 -> 60 ms G.722", 86, 0.0},   // p95 90 ms, 1.3 % passed over, 0 ms scaled
    {"DTX far end PCMU", 74, 0.0},            // p95 90 ms, 0.0 % passed over, 0 ms scaled
    {"stall 300 PCMU", 90, 0.0},              // p95 90 ms, 0.0 % passed over, 0 ms scaled
    {"stall 1000 PCMU", 90, 0.0},             // p95 90 ms, 0.0 % passed over, 0 ms scaled

    // One move each on these short calls, at 5 s.
    {"moves every 10 s, clean PCMU", 49, 0.0},       // p95 80 ms, 0.0 % passed over, 0 ms scaled
    {"moves every 10 s, uniform 60 PCMU", 90, 0.0},  // p95 90 ms, 0.0 % passed over, 0 ms scaled
    {"moves every 10 s, Pareto 60 PCMU", 153, 4.4},  // p95 197 ms, 4.1 % passed over, 60 ms scaled
};

class PlayoutProfiles : public ManualEngine, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override { StartEngine("", "", ""); }
};

TEST_P(PlayoutProfiles, NoWorseOnBothDelayAndConcealmentThanCommitted)
{
    const zevbench::Profile p = zevbench::Profiles(true)[GetParam()];
    const std::string name = p.name + " " + zevbench::CodecName(p.codec);
    const zevbench::Trace t = zevbench::MakeTrace(p, Speech(p.seconds + 1.0));
    const zevbench::Result r = zevbench::Measure(t, zevbench::PlayThroughEngine(t, p.codec));
    std::printf("{\"%s\", %.0f, %.1f},  // p95 %.0f ms, %.1f %% passed over, %u ms scaled\n",
                name.c_str(), r.meanDelayMs, 100 * r.concealedShare, r.p95DelayMs,
                100 * r.passedShare, r.scaledMs);
    const Committed *c = nullptr;
    for (const Committed &k : kCommitted) {
        c = name == k.name ? &k : c;
    }
    ASSERT_NE(c, nullptr) << name << " has no committed figures";
    EXPECT_FALSE(r.meanDelayMs > c->meanDelayMs + kDelaySlackMs &&
                 100 * r.concealedShare > c->concealedPct + kConcealedSlackPct)
        << name << ": " << r.meanDelayMs << " ms and " << 100 * r.concealedShare
        << " % concealed against " << c->meanDelayMs << " ms and " << c->concealedPct << " %";
}

INSTANTIATE_TEST_SUITE_P(Profiles, PlayoutProfiles,
                         ::testing::Range<size_t>(0, zevbench::Profiles(true).size()));

}  // namespace
}  // namespace zevtest
