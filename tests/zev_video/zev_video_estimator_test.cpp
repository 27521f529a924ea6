// The receive-bandwidth estimate (message 620) fed made-up arrivals on a simulated clock: a
// sender of 15 frames a second through a bottleneck with a drop-tail queue and audio beside the
// video, the estimate going back to the sender as its TMMBR, as in a call. Nothing waits in
// real time.

#include "../../platform/zev_video/src/zv_estimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace zvtest {
namespace {

using zv::RateEstimator;

constexpr int64_t kMs = 1000;
constexpr int64_t kS = 1000000;

// One call's video from the sender to the estimate and back, 1 ms a step.
class PathSim {
public:
    // The bottleneck: 0 kbit/s for none; its queue holds queueMs at its rate.
    double capKbps = 0;
    double queueMs = 250;
    double audioKbps = 84;  // G.722 in SRTP with its headers, through the same bottleneck
    double lossRate = 0;    // random loss of the video before the bottleneck (a policer)
    // The receiving process held off the processor for stallMs every stallEveryMs (0: never):
    // what comes meanwhile is seen at once when it runs again.
    int64_t stallMs = 0, stallEveryMs = 0;
    // The sender: its most, the floor its TMMBR handling keeps (63 x 1024 bit/s), and whether it
    // follows the reports at all (they reach it feedbackMs after they leave).
    double maxKbps = 1073;
    bool follows = true;
    int64_t feedbackMs = 100;

    struct Second {
        int framesSent = 0, framesWhole = 0;
        int audioSent = 0, audioLost = 0;
        double sentKbps = 0;    // the video the sender sent
        double maxQueueMs = 0;  // the longest a packet waited at the bottleneck
        uint32_t lastReport = 0;
        bool fell = false;  // a report came early, the estimate having fallen
    };
    std::vector<Second> seconds;
    std::vector<uint32_t> reports;  // every report, in order
    RateEstimator est;

    // The seconds as a table, for a failure's message.
    std::string Table() const
    {
        std::string out =
            "\n  s  sent kbit/s  frames whole/sent  audio lost/sent  queue ms  report";
        char line[128];
        for (size_t i = 0; i < seconds.size(); i++) {
            const Second &s = seconds[i];
            snprintf(line, sizeof(line), "\n %2zu %11.0f %11d/%2d %13d/%2d %9.1f %7u%s", i,
                     s.sentKbps, s.framesWhole, s.framesSent, s.audioLost, s.audioSent,
                     s.maxQueueMs, s.lastReport, s.fell ? " fell" : "");
            out += line;
        }
        return out;
    }

    void RunTo(double endS)
    {
        for (const int64_t end = static_cast<int64_t>(endS * kS); now_ < end; now_ += kMs) {
            Step();
        }
    }
    double SenderKbps() const { return std::min(rateKbps_, maxKbps); }
    // The mean over seconds [from, to) of a figure of the per-second records.
    template <class F>
    double Mean(int from, int to, F f) const
    {
        double sum = 0;
        for (int s = from; s < to; s++) {
            sum += f(seconds.at(static_cast<size_t>(s)));
        }
        return sum / (to - from);
    }

private:
    struct Delivery {
        int64_t seenUs;
        uint32_t rtpTime;
        uint32_t bytes;
        uint32_t lostBefore;
        size_t frame;
    };

    Second &Now() { return seconds[static_cast<size_t>(now_ / kS)]; }
    // Through the bottleneck: the arrival time, or -1 when its queue is full.
    int64_t Link(uint32_t bytes)
    {
        const int64_t propagation = 20 * kMs;
        if (capKbps <= 0) {
            return now_ + propagation;
        }
        const int64_t start = std::max(now_, linkFreeUs_);
        if (start - now_ > static_cast<int64_t>(queueMs * kMs)) {
            return -1;
        }
        Now().maxQueueMs = std::max(Now().maxQueueMs, static_cast<double>(start - now_) / kMs);
        linkFreeUs_ = start + static_cast<int64_t>((bytes + 28) * 8 * 1000.0 / capKbps);
        return linkFreeUs_ + propagation;
    }
    // When the receiving process sees what arrived at `at`.
    int64_t Seen(int64_t at) const
    {
        if (stallEveryMs == 0) {
            return at;
        }
        const int64_t phase = at % (stallEveryMs * kMs);
        return phase < stallMs * kMs ? at - phase + stallMs * kMs : at;
    }
    void SendFrame()
    {
        const size_t frame = frameParts_.size();
        const uint32_t rtp = static_cast<uint32_t>(frame * 6000);
        uint32_t left = static_cast<uint32_t>(SenderKbps() * 1000 / 8 / 15);
        frameParts_.push_back(0);
        Now().framesSent++;
        Now().sentKbps += left * 8 / 1000.0;
        while (left > 0) {
            const uint32_t bytes = std::min<uint32_t>(left, 1188) + 12;
            left -= bytes - 12;
            frameParts_[frame]++;
            const int64_t at =
                std::uniform_real_distribution<>(0, 1)(rng_) < lossRate ? -1 : Link(bytes);
            if (at < 0) {
                lostSince_++;
                continue;
            }
            deliveries_.push_back({Seen(at), rtp, bytes, lostSince_, frame});
            lostSince_ = 0;
        }
    }
    void Step()
    {
        if (seconds.size() <= static_cast<size_t>(now_ / kS)) {
            seconds.emplace_back();
        }
        if (!pendingRates_.empty() && pendingRates_.front().first <= now_) {
            const double floor = 63 * 1.024;
            rateKbps_ = std::max(floor, pendingRates_.front().second * 1.024);
            pendingRates_.pop_front();
        }
        if (now_ % (20 * kMs) == 0) {
            Now().audioSent++;
            if (Link(static_cast<uint32_t>(audioKbps * 1000 / 8 / 50) - 28) < 0) {
                Now().audioLost++;
            }
        }
        if (now_ >= nextFrameUs_) {
            SendFrame();
            nextFrameUs_ += kS / 15;
        }
        while (!deliveries_.empty() && deliveries_.front().seenUs <= now_) {
            const Delivery &d = deliveries_.front();
            est.OnPacket(d.seenUs, d.rtpTime, d.bytes);
            est.OnSequence(d.lostBefore);
            if (--frameParts_[d.frame] == 0) {
                seconds[static_cast<size_t>(d.frame / 15)].framesWhole++;
            }
            deliveries_.pop_front();
        }
        if (now_ % (20 * kMs) == 0) {
            const bool fell = est.Update(now_);
            if (est.HaveEstimate() && (fell || now_ - lastReportUs_ >= kS)) {
                lastReportUs_ = now_;
                reports.push_back(est.EstimateKbps());
                Now().lastReport = est.EstimateKbps();
                Now().fell = Now().fell || fell;
                if (follows) {
                    pendingRates_.emplace_back(now_ + feedbackMs * kMs, est.EstimateKbps());
                }
            }
        }
    }

    int64_t now_ = 0;
    int64_t nextFrameUs_ = 0;
    int64_t linkFreeUs_ = 0;
    int64_t lastReportUs_ = 0;
    double rateKbps_ = 1e9;  // what the reports allow
    uint32_t lostSince_ = 0;
    std::mt19937 rng_{7};
    std::deque<Delivery> deliveries_;
    std::vector<int> frameParts_;  // packets of each frame not (yet) arrived
    std::deque<std::pair<int64_t, double>> pendingRates_;
};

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

// The sender at 1073 kbit/s meets a bottleneck of 1000, then 256 kbit/s with audio beside the
// video: the queue grows, the estimate falls below what gets through within a second and a
// half, and from 5 s after the cap on the sender stays under what the path leaves the video,
// the queue short, no audio lost and the frames whole, the video still using most of the path.
TEST(EstimatorTest, GrowingQueueSettlesTheSenderUnderTheCap)
{
    struct Case {
        double capKbps;
        int64_t stallMs, stallEveryMs;
    } cases[] = {{1000, 0, 0}, {256, 0, 0}, {1000, 60, 700}, {256, 60, 700}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capKbps << " kbit/s, held off " << c.stallMs);
        PathSim sim;
        sim.stallMs = c.stallMs;
        sim.stallEveryMs = c.stallEveryMs;
        sim.RunTo(3);
        ASSERT_GE(sim.SenderKbps(), 1000);
        sim.capKbps = c.capKbps;
        sim.RunTo(18);
        SCOPED_TRACE(sim.Table());
        // What the path leaves the video, in the sender's units of 1024 bit/s.
        const double room = (c.capKbps - sim.audioKbps) / 1.024;
        bool below = false;
        for (int s = 3; s < 5; s++) {
            below = below || sim.seconds[s].lastReport < room;
        }
        EXPECT_TRUE(below) << "reports at 3 and 4 s: " << sim.seconds[3].lastReport << ", "
                           << sim.seconds[4].lastReport;
        for (int s = 8; s < 18; s++) {
            SCOPED_TRACE(s);
            const PathSim::Second &sec = sim.seconds[static_cast<size_t>(s)];
            EXPECT_EQ(sec.audioLost, 0);
            EXPECT_LT(sec.maxQueueMs, 150);
            EXPECT_GE(sec.framesWhole, sec.framesSent - 1);
        }
        const double sent = sim.Mean(8, 18, [](const PathSim::Second &s) { return s.sentKbps; });
        EXPECT_LT(sent, c.capKbps - sim.audioKbps);
        EXPECT_GT(sent, 0.7 * (c.capKbps - sim.audioKbps));
    }
}

// Loss without a queue (a policer): over 10 % the estimate falls below what comes and does
// not grow while the loss goes on; 2 to 10 % holds it; without loss it grows again.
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
}

// After a cap lifts the estimate grows again: at most a quarter a second, never beyond what
// came and a quarter (no overshoot), up to the sender's own rate within 12 s.
TEST(EstimatorTest, RecoveryAfterTheCapGrowsWithoutOvershoot)
{
    PathSim sim;
    sim.RunTo(2);
    sim.capKbps = 256;
    sim.RunTo(10);
    ASSERT_LT(sim.SenderKbps(), 256);
    sim.capKbps = 0;
    sim.RunTo(24);
    SCOPED_TRACE(sim.Table());
    int reached = -1;
    for (int s = 10; s < 24; s++) {
        SCOPED_TRACE(s);
        const PathSim::Second &now = sim.seconds[static_cast<size_t>(s)];
        const PathSim::Second &before = sim.seconds[static_cast<size_t>(s - 1)];
        EXPECT_FALSE(now.fell);
        EXPECT_LE(now.lastReport, before.lastReport * 1.26 + 1);
        EXPECT_LE(now.lastReport, 1.25 * 1.024 * std::max(now.sentKbps, before.sentKbps) + 10);
        if (reached < 0 && now.sentKbps >= 1073 - 1) {
            reached = s;
        }
    }
    EXPECT_GE(reached, 0);
    EXPECT_LE(reached, 22);
}

// The delay signal itself, open loop: a queue that grows is overuse, one that drains underuse,
// one that stands at 150 ms without draining overuse; a clear path stays normal, also when the
// receiving process, held off, sees two frames late and together.
TEST(EstimatorTest, DelaySignalFollowsTheQueue)
{
    struct Case {
        const char *name;
        double growMsPerS;  // the queue's growth after 1 s of clear path
        double holdMs;      // the queue it holds at (0: none)
        bool heldOff;       // the receiving process held off for 100 ms near the end
        RateEstimator::Signal want;
    } cases[] = {
        {"growing 50 ms/s", 50, 0, false, RateEstimator::Signal::kOveruse},
        {"draining 80 ms/s from 300 ms", -80, 300, false, RateEstimator::Signal::kUnderuse},
        {"standing at 150 ms", 0, 150, false, RateEstimator::Signal::kOveruse},
        {"clear", 0, 0, false, RateEstimator::Signal::kNormal},
        {"clear, a late burst", 0, 0, true, RateEstimator::Signal::kNormal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RateEstimator est;
        for (int frame = 0; frame < 45; frame++) {
            const int64_t sent = frame * kS / 15;
            // The first second is clear: it shows the path's own delay.
            const double queueMs =
                sent < kS ? 0 : std::max(0.0, c.holdMs + c.growMsPerS * (sent - kS) / kS);
            int64_t at = sent + 20 * kMs + static_cast<int64_t>(queueMs * kMs);
            if (c.heldOff && (frame == 40 || frame == 41)) {
                // The receiving process held off: frames 40 and 41 seen together, late.
                at = 40 * kS / 15 + 120 * kMs;
            }
            for (int p = 0; p < 3; p++) {
                est.OnPacket(at + p * 100, static_cast<uint32_t>(frame * 6000), 1200);
            }
        }
        EXPECT_EQ(est.LastSignal(), c.want)
            << "queue " << est.QueueMs() << " ms, slope " << est.SlopeMsPerS() << " ms/s";
    }
}

}  // namespace
}  // namespace zvtest
