// The receive-bandwidth estimate (message 620) fed made-up arrivals on a simulated clock: a
// sender of 15 frames a second through a bottleneck with a drop-tail queue and audio beside the
// video, then a radio link's jitter and delay spikes, the estimate going back to the sender as
// its TMMBR, as in a call. Nothing waits in real time.

#include "zv_path_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zvtest {
namespace {

using zv::RateEstimator;

// A clear path, the sender at 500 kbit/s of its own accord: each report is what came and a
// quarter more, and it never falls, also while the receiving process is held off the
// processor now and then (it then sees a burst of late packets at once).
TEST(EstimatorTest, ClearPathReportsWhatComesAndAQuarter)
{
    struct Case {
        const char *name;
        int64_t stallMs, stallEveryMs;
    } cases[] = {{"steady", 0, 0},
                 {"held off 80 ms each 0.9 s", 80, 900},
                 {"held off 250 ms each 2.3 s", 250, 2300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PathSim sim;
        sim.maxKbps = 500;
        sim.stallMs = c.stallMs;
        sim.stallEveryMs = c.stallEveryMs;
        sim.RunTo(12);
        ASSERT_GE(sim.reports.size(), 11u);
        // A second that ends while the process is held off misses what waits for it.
        const double low = 625 * (1 - c.stallMs / 1000.0) - 10;
        for (uint32_t r : sim.reports) {
            EXPECT_GE(r, low);
            EXPECT_LE(r, 625 + 10);
        }
        for (const PathSim::Second &s : sim.seconds) {
            EXPECT_FALSE(s.fell);
        }
    }
}

// No bottleneck, but a phone's radio link: steady jitter up to 60 ms, or delay spikes of 250 ms
// for half a second every 6 s (or of 90 ms every 3 s), without loss. Neither is a queue that
// builds: the sender keeps (nearly) its whole rate from the first seconds on.
TEST(EstimatorTest, JitterAndSpikesKeepTheRate)
{
    struct Case {
        const char *name;
        double jitterMs;
        int64_t spikeMs, spikeEveryMs;
        double keeps;  // of the sender's own rate, at the least
    } cases[] = {
        {"jitter 20 ms", 20, 0, 0, 0.85},
        {"jitter 40 ms", 40, 0, 0, 0.85},
        {"jitter 60 ms", 60, 0, 0, 0.85},
        {"spikes of 250 ms each 6 s", 0, 250, 6000, 0.70},
        {"spikes of 250 ms each 6 s, jitter 20 ms", 20, 250, 6000, 0.70},
        {"spikes of 90 ms each 3 s", 0, 90, 3000, 0.70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PathSim sim;
        sim.jitterMs = c.jitterMs;
        sim.spikeMs = c.spikeMs;
        sim.spikeEveryMs = c.spikeEveryMs;
        sim.RunTo(40);
        SCOPED_TRACE(sim.Table());
        EXPECT_GE(sim.Lowest(3, 40), c.keeps * kSenderMaxKbps);
    }
}

// The sender at 1073 kbit/s meets a bottleneck of 1000, 500 or 256 kbit/s with the audio beside
// the video, clear or behind 40 ms of jitter (or with the receiving process held off now and
// then): the queue grows, the sender is held under what the path leaves the video within 2 s,
// and from 5 s after the cap on it stays under it, using at least three quarters of it; on a
// clear radio link the queue stays short, no audio is lost and the frames come whole.
TEST(EstimatorTest, GrowingQueueSettlesTheSenderUnderTheCap)
{
    struct Case {
        double capKbps, jitterMs;
        int64_t stallMs, stallEveryMs;
    } cases[] = {{1000, 0, 0, 0}, {500, 0, 0, 0},  {256, 0, 0, 0},     {1000, 40, 0, 0},
                 {500, 40, 0, 0}, {256, 40, 0, 0}, {1000, 0, 60, 700}, {256, 0, 60, 700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capKbps << " kbit/s, jitter " << c.jitterMs
                                        << " ms, held off " << c.stallMs << " ms");
        PathSim sim;
        sim.jitterMs = c.jitterMs;
        sim.stallMs = c.stallMs;
        sim.stallEveryMs = c.stallEveryMs;
        sim.RunTo(3);
        ASSERT_GE(sim.SenderKbps(), 1000);
        sim.capKbps = c.capKbps;
        sim.RunTo(18);
        SCOPED_TRACE(sim.Table());
        const double room = c.capKbps - sim.audioKbps;
        const double under = sim.FirstUnder(room, 3);
        EXPECT_GE(under, 3);
        EXPECT_LE(under, 5);
        const double sent = sim.Mean(8, 18, [](const PathSim::Second &s) { return s.sentKbps; });
        EXPECT_LT(sent, room);
        EXPECT_GE(sent, 0.75 * room);
        int audioLost = 0, audioSent = 0;
        for (int s = 8; s < 18; s++) {
            SCOPED_TRACE(s);
            const PathSim::Second &sec = sim.seconds[static_cast<size_t>(s)];
            audioLost += sec.audioLost;
            audioSent += sec.audioSent;
            if (c.jitterMs == 0) {
                EXPECT_EQ(sec.audioLost, 0);
                EXPECT_LT(sec.maxQueueMs, 150);
                EXPECT_GE(sec.framesWhole, sec.framesSent - 1);
            }
        }
        EXPECT_LE(audioLost, audioSent / 100);
    }
}

// Loss without a queue (a policer): over 10 % the estimate falls below what comes and does
// not grow while the loss goes on; 2 to 10 % holds it; without loss it grows again. Heavy loss
// takes it down to 63 kbit/s, the least the sender is held at, and no further.
TEST(EstimatorTest, LossBoundsTheEstimate)
{
    PathSim sim;
    sim.follows = false;  // the sender keeps 800 kbit/s: the loss is the path's own
    sim.maxKbps = 800;
    sim.RunTo(3);
    sim.lossRate = 0.2;
    sim.RunTo(7);
    sim.lossRate = 0.05;
    sim.RunTo(10);
    sim.lossRate = 0;
    sim.RunTo(13);
    sim.lossRate = 0.9;
    sim.RunTo(20);
    sim.lossRate = 0;
    sim.RunTo(23);
    SCOPED_TRACE(sim.Table());
    // What comes through: 800 kbit/s and 1 % of RTP headers, less the loss.
    EXPECT_NEAR(sim.seconds[2].lastReport, 808 * 1.25, 10);
    // 20 % lost: below the sender's rate from the first second with the loss on, falling on to
    // below what comes through.
    EXPECT_LE(sim.seconds[4].lastReport, 800);
    for (int s = 5; s < 7; s++) {
        EXPECT_LE(sim.seconds[s].lastReport, sim.seconds[s - 1].lastReport);
    }
    EXPECT_LE(sim.seconds[6].lastReport, 808 * 0.8);
    // 5 % lost: held.
    EXPECT_EQ(sim.seconds[9].lastReport, sim.seconds[7].lastReport);
    // None lost: growing again, up to what comes and a quarter.
    EXPECT_GT(sim.seconds[12].lastReport, sim.seconds[9].lastReport);
    EXPECT_LE(sim.seconds[12].lastReport, 808 * 1.25 + 10);
    // 90 % lost: down to 63, never below; up again once a second goes by without loss.
    EXPECT_EQ(*std::min_element(sim.reports.begin(), sim.reports.end()), 63u);
    EXPECT_EQ(sim.seconds[19].lastReport, 63u);
    EXPECT_GT(sim.seconds[22].lastReport, 63u);
}

// After a cap lifts the estimate grows again: at most a quarter a second, never beyond what
// came and a quarter (no overshoot), back to 90 % of the sender's own rate within 10 s of a
// 500 kbit/s cap lifting (also behind 40 ms of jitter), within 12 s of 256.
TEST(EstimatorTest, RecoveryAfterTheCapGrowsWithoutOvershoot)
{
    struct Case {
        double capKbps, jitterMs, share, withinS;
    } cases[] = {{500, 0, 0.9, 10}, {500, 40, 0.9, 10}, {256, 0, 0.9, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capKbps << " kbit/s, jitter " << c.jitterMs);
        PathSim sim;
        sim.jitterMs = c.jitterMs;
        sim.RunTo(2);
        sim.capKbps = c.capKbps;
        sim.RunTo(10);
        ASSERT_LT(sim.SenderKbps(), c.capKbps);
        sim.capKbps = 0;
        sim.RunTo(24);
        SCOPED_TRACE(sim.Table());
        for (int s = 11; s < 24; s++) {
            SCOPED_TRACE(s);
            const PathSim::Second &now = sim.seconds[static_cast<size_t>(s)];
            const PathSim::Second &before = sim.seconds[static_cast<size_t>(s - 1)];
            EXPECT_FALSE(now.fell);
            EXPECT_LE(now.lastReport, before.lastReport * 1.26 + 1);
            EXPECT_LE(now.lastReport, 1.25 * 1.024 * std::max(now.sentKbps, before.sentKbps) + 10);
        }
        const double back = sim.FirstAtLeast(c.share * kSenderMaxKbps - 1, 10);
        EXPECT_GE(back, 10);
        EXPECT_LE(back, 10 + c.withinS);
    }
}

// The delay signal itself, open loop, over 4 s of frames: a queue that grows is overuse, one
// that drains underuse, one that built up to 150 ms and stands overuse; neither a clear path,
// nor one whose receiving process sees two frames late and together, nor 60 ms of jitter, nor
// a spike of 250 ms, nor a path 150 ms longer from one frame on ever reads as overuse.
TEST(EstimatorTest, DelaySignalFollowsTheQueue)
{
    using Signal = RateEstimator::Signal;
    struct Case {
        const char *name;
        double (*delayMs)(double sentS, double jitter);  // the queue and the path's delay
        Signal want;                                     // at the end
        bool everOver;                                   // overuse before the end allowed
    } cases[] = {
        {"growing 50 ms/s", [](double t, double) { return t < 1 ? 0 : 50 * (t - 1); },
         Signal::kOveruse, true},
        {"built up to 300 ms, draining 80 ms/s",
         [](double t, double) { return t < 1   ? 0
                                       : t < 2 ? 300 * (t - 1)
                                               : 300 - 80 * (t - 2); },
         Signal::kUnderuse, true},
        {"built up to 150 ms, standing",
         [](double t, double) { return t < 1 ? 0 : std::min(150.0, 150 * (t - 1)); },
         Signal::kOveruse, true},
        {"clear", [](double, double) { return 0.0; }, Signal::kNormal, false},
        {"clear, a late burst", [](double t, double) { return t > 2.6 && t < 2.75 ? 120.0 : 0; },
         Signal::kNormal, false},
        {"jitter 60 ms", [](double, double u) { return 60 * u; }, Signal::kNormal, false},
        {"a spike of 250 ms", [](double t, double) { return t >= 2 && t < 2.5 ? 250.0 : 0; },
         Signal::kNormal, false},
        {"150 ms longer from 2 s on", [](double t, double) { return t < 2 ? 0 : 150.0; },
         Signal::kNormal, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(3);
        RateEstimator est;
        int64_t last = 0;
        bool over = false;
        for (int frame = 0; frame < 60; frame++) {
            const int64_t sent = frame * kS / 15;
            const double u = std::uniform_real_distribution<>(0, 1)(rng);
            const double delayMs = c.delayMs(static_cast<double>(sent) / kS, u);
            // In order, as the radio link keeps them.
            int64_t at = sent + 20 * kMs + static_cast<int64_t>(delayMs * kMs);
            at = std::max(at, last);
            last = at;
            for (int p = 0; p < 3; p++) {
                est.OnPacket(at + p * 100, static_cast<uint32_t>(frame * 6000), 1200);
            }
            over = over || (frame < 59 && est.LastSignal() == Signal::kOveruse);
        }
        EXPECT_EQ(est.LastSignal(), c.want)
            << "queue " << est.QueueMs() << " ms, trend " << est.TrendMsPerS() << " ms/s against "
            << est.ThresholdMsPerS();
        if (!c.everOver) {
            EXPECT_FALSE(over);
        }
    }
}

// The profiles of the estimate's table (bench_zev_estimator) that a row's bounds are held to,
// over a few seeds of the path's randomness.
struct Bounds {
    const char *profile;
    double lowestPct;  // at least
    double backS;      // at most (and not -1)
    double usedLow, usedHigh;
    double queueMs;  // at most
};
void HoldToBounds(const Bounds &b)
{
    SCOPED_TRACE(b.profile);
    const std::vector<Profile> all = AllProfiles();
    const auto p = std::find_if(all.begin(), all.end(),
                                [&b](const Profile &q) { return q.name == b.profile; });
    ASSERT_NE(p, all.end());
    for (uint32_t seed = 1; seed <= 3; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const ProfileRow r = RunProfile(*p, seed);
        SCOPED_TRACE(r.table);
        EXPECT_GE(r.lowestPct, b.lowestPct);
        EXPECT_GE(r.backS, 0);
        EXPECT_LE(r.backS, b.backS);
        EXPECT_GE(r.usedPct, b.usedLow);
        EXPECT_LE(r.usedPct, b.usedHigh);
        EXPECT_LE(r.queueMs, b.queueMs);
    }
}

// A link that holds everything for half a second to two seconds and then lets it go (at once,
// or at its own rate of 2000 kbit/s), or loses everything for a second: nothing says the path
// carries less. The sender keeps 70 % of its rate or more and is back at 90 % within 3 s of the
// path's return (seen: 100 %, back at once; half a second let go at the link's rate dips to
// 84 % and is back after 2.9 s; the last round's estimate fell to 6 %, back after 13 s or
// never).
TEST(EstimatorTest, PauseOrOutageIsNoCongestion)
{
    const Bounds cases[] = {
        {"hold 0.5 s at T+10, let go at once", 70, 3, 90, 101, 0},
        {"hold 0.5 s at T+10, let go at 2000 kbit/s", 70, 3, 90, 101, 0},
        {"hold 1.0 s at T+10, let go at once", 70, 3, 90, 101, 0},
        {"hold 1.0 s at T+10, let go at 2000 kbit/s", 70, 3, 90, 101, 0},
        {"hold 2.0 s at T+10, let go at once", 70, 3, 90, 101, 0},
        {"hold 2.0 s at T+10, let go at 2000 kbit/s", 70, 3, 90, 101, 0},
        {"outage 1 s at T+10", 70, 3, 90, 101, 0},
    };
    for (const Bounds &b : cases) {
        HoldToBounds(b);
    }
}

// A cap of 500 kbit/s that arrives with a hold of a second still settles the sender under what
// it leaves the video within 2 s of the path's return, using 75 % of it or more.
TEST(EstimatorTest, CapArrivingWithAPauseSettles)
{
    HoldToBounds({"cap 500 with a 1 s hold at T+10, at once", 0, 2, 75, 100, 150});
    HoldToBounds({"cap 500 with a 1 s hold at T+10, at 2000", 0, 2, 75, 100, 150});
}

// Jitter of 40 or 60 ms that starts after 8 s of a calm path: the threshold follows the delay's
// new variation within a few groups, so the sender keeps 85 % of its rate or more and is back
// at 90 % within 3 s (seen: 100 %; the last round's estimate 56 to 69 %, back after up to
// 9 s).
TEST(EstimatorTest, JitterStartingMidCallKeepsTheRate)
{
    HoldToBounds({"jitter 40 ms from T+8", 85, 3, 95, 101, 0});
    HoldToBounds({"jitter 60 ms from T+8", 85, 3, 95, 101, 0});
}

// A Reno-like download through the same 1000 kbit/s drop-tail bottleneck for 30 s keeps the
// queue full: cut after cut would leave the video nothing, so once the queue stood through
// three cuts the estimate goes by loss alone. The video keeps a third of the bottleneck or more
// (seen 46 %; the last round's estimate 14 %), is back at 90 % of what the cap leaves it within
// 5 s of the download's end (seen 4.1 s; 13.9), and the queue it keeps then stays under 100 ms
// (median of each second's longest wait; seen 68 ms).
//
// Whatever the phase of the flow's sawtooth when it stops (the path has no randomness here, so
// the start moves instead, T+5.0 to T+5.9), and also when the bottleneck narrows to 800 kbit/s
// as it stops, the estimate leaves that mode: the video is back within 10 s (for 800: under what
// it leaves) and the queue it keeps is under 100 ms (seen: back within 6.5 s, queues of 87 ms at
// most). Before, a start at T+5.4 grew the video into the room while the flow's backlog drained,
// then kept 1073 kbit/s in 916 to the call's end, the queue full and a fifth of it lost, loss that
// neither cut nor let it grow.
TEST(EstimatorTest, DownloadBesideTheCallLeavesTheVideoItsShare)
{
    HoldToBounds({"download at 1000 kbit/s, T+5 for 30 s", 0, 5, 33.3, 100, 100});
    const std::vector<Profile> all = AllProfiles();
    for (const Profile &row : all) {
        if (row.kind != Profile::kDownload) {
            continue;
        }
        for (int tenths = 0; tenths < 10; tenths++) {
            Profile p = row;
            p.eventS += tenths / 10.0;
            p.endS += tenths / 10.0;
            SCOPED_TRACE(testing::Message() << p.name << ", starting at T+" << std::fixed
                                            << std::setprecision(1) << p.eventS);
            const ProfileRow r = RunProfile(p);
            SCOPED_TRACE(r.table);
            EXPECT_GE(r.backS, 0);
            EXPECT_LE(r.backS, 10);
            EXPECT_LT(r.queueMs, 100);
        }
    }
}

}  // namespace
}  // namespace zvtest
