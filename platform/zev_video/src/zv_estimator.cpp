// The receive-bandwidth estimate. Three rules move it, as a phone's engine moves its own:
//
// Delay gradient. The packets of one frame share an RTP time and leave the sender together, so
// each frame is one group. A group's one-way delay is the arrival of its first packet less its
// RTP time on the sender's clock (the offset between the clocks is unknown and drops out); the
// first packet waits only for what was queued before the frame, not for the frame's own other
// packets. Noise on a loaded machine only ever adds delay, so each group's floor, the least delay
// of the groups of the last 250 ms, shows the queue that stands: a process held off the
// processor delays a few groups and never all of 250 ms. Frames seen in one burst (within 5 ms of
// the packet before, faster than they were sent) were held up together and make one group with
// the least of their delays. The queue is the last floor above the least delay of the last 10 s
// (the path's own); whether it grows, the floors' least-squares slope over the last second.
// Overuse, once two groups in a row show it: a queue of 10 ms or more growing by 10 ms a second
// or more, or one of 100 ms or more that does not drain. Underuse: a queue of 10 ms or more
// draining faster than 10 ms a second.
//
// AIMD. Overuse cuts the estimate to 0.85 of what came in over the last 500 ms (below what the
// bottleneck carried, so its queue drains), less the share that drains the standing queue in
// 2 s (at most to half), at most every 500 ms, and notes the path's limit (what came, or the
// estimate cut if larger). Underuse holds it. On a clear path it grows 25 % a second, 8 % a
// second from 0.7 to 1.15 times the noted limit, and stays within 1.25 times what came in over
// the last second (a sender that sends less than it may neither drives it up nor is promised
// more than it showed the path carries); a rate that came in 15 % above the noted limit shows
// the path grew, and the limit is forgotten.
//
// Loss. Over each second, more than 10 % of the packets lost cuts the estimate to (1 - loss / 2)
// times what came in (a policer drops without queueing); more than 2 % holds it.

#include "zv_estimator.h"

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

constexpr int64_t kSecondUs = 1000000;
constexpr int64_t kDecreaseWindowUs = 500000;  // what came in, for a cut
constexpr int64_t kTrendWindowUs = 1000000;    // the groups the slope is taken over
constexpr size_t kTrendMinGroups = 5;
constexpr int64_t kTrendMinSpanUs = 300000;
constexpr int64_t kFloorWindowUs = 250000;   // a group's delay floor: the least of these
constexpr int64_t kBaseWindowUs = 10000000;  // the least delay of these is the path's own
constexpr int kOveruseGroups = 2;      // overuse counts once this many groups in a row show it
constexpr int64_t kPauseUs = 3000000;  // after a pause this long the delays start afresh
constexpr int64_t kBurstUs = 5000;     // frames seen this close together came in one burst
constexpr int32_t kMaxFrameStep = 3 * 90000;  // a larger step of the RTP time is a new clock
constexpr double kQueueMs = 10;
constexpr double kStandingMs = 100;
constexpr double kSlopeMsPerS = 10;
constexpr double kBackOff = 0.85;
constexpr double kDrainS = 2;  // a cut leaves room to drain the standing queue in this
constexpr double kDeepestCut = 0.5;
constexpr int64_t kDecreaseSpacingUs = 500000;
constexpr double kGrowth = 1.25;      // per second on a clear path
constexpr double kGrowthNear = 1.08;  // per second near the noted limit
constexpr double kNearLow = 0.7, kNearHigh = 1.15;
constexpr double kHeadroom = 1.25;
constexpr double kLossCut = 0.10, kLossHold = 0.02;
constexpr uint32_t kLossMinPackets = 10;  // fewer in a second tell nothing
constexpr double kMinBps = 16000;

}  // namespace

// The bit rate of the packets that came after fromUs and by nowUs (the arrivals kept: a second).
double RateEstimator::RateBps(int64_t fromUs, int64_t nowUs) const
{
    uint64_t bytes = 0;
    for (auto it = arrivals_.rbegin(); it != arrivals_.rend() && it->atUs > fromUs; ++it) {
        bytes += it->atUs <= nowUs ? it->bytes : 0;
    }
    return static_cast<double>(bytes) * 8e6 / static_cast<double>(nowUs - fromUs);
}

double RateEstimator::IncomingBps(int64_t nowUs) const
{
    return RateBps(nowUs - kSecondUs, nowUs);
}

void RateEstimator::OnPacket(int64_t arrivalUs, uint32_t rtpTime, uint32_t bytes)
{
    if (firstPacketUs_ < 0) {
        firstPacketUs_ = arrivalUs;
    }
    arrivals_.push_back({arrivalUs, bytes});
    while (arrivals_.front().atUs <= arrivalUs - kSecondUs) {
        arrivals_.pop_front();
    }
    const int64_t sinceLast = arrivalUs - lastArrivalUs_;
    lastArrivalUs_ = arrivalUs;
    if (!haveGroup_) {
        haveGroup_ = true;
        unwrapped_ = 0;
        group_ = Group{rtpTime, 0, arrivalUs};
        return;
    }
    const int32_t step = static_cast<int32_t>(rtpTime - group_.rtpTime);
    if (step <= 0) {
        return;  // the frame's later packets, or an earlier frame's overtaken ones
    }
    const int64_t sendUs = (unwrapped_ + step) * 100 / 9;
    if (step <= kMaxFrameStep && sinceLast < kBurstUs &&
        arrivalUs - group_.firstArrivalUs < sendUs - group_.sendUs) {
        // Frames that were held up together (a receiving process held off, a batch of the
        // network's) and came in one burst, faster than they were sent: one group, whose delay
        // is its last frame's, the least of them.
        unwrapped_ += step;
        group_.rtpTime = rtpTime;
        group_.sendUs = sendUs;
        return;
    }
    CloseGroup();
    if (step > kMaxFrameStep) {
        // The sender's clock jumped: delays before and after do not compare.
        delays_.clear();
        unwrapped_ = 0;
    } else {
        unwrapped_ += step;
    }
    group_ = Group{rtpTime, unwrapped_ * 100 / 9, arrivalUs};
}

void RateEstimator::OnSequence(uint32_t lost)
{
    expected_ += lost + 1;
    lost_ += lost;
}

void RateEstimator::RestartDelay()
{
    haveGroup_ = false;
    delays_.clear();
    signal_ = Signal::kNormal;
    overuseGroups_ = 0;
    queueMs_ = slopeMsPerS_ = 0;
}

void RateEstimator::CloseGroup()
{
    const int64_t at = group_.firstArrivalUs;
    if (!delays_.empty() && at - delays_.back().arrivalUs > kPauseUs) {
        delays_.clear();
    }
    const int64_t delay = at - group_.sendUs;
    int64_t floor = delay;
    for (auto it = delays_.rbegin(); it != delays_.rend() && it->arrivalUs > at - kFloorWindowUs;
         ++it) {
        floor = std::min(floor, it->delayUs);
    }
    delays_.push_back({at, delay, floor});
    while (delays_.front().arrivalUs < at - kBaseWindowUs) {
        delays_.pop_front();
    }
    Detect(at);
}

void RateEstimator::Detect(int64_t nowUs)
{
    int64_t base = delays_.front().delayUs;
    // The floors' least squares over the last second, in seconds and milliseconds from its
    // first group.
    size_t n = 0;
    int64_t x0 = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const DelaySample &d : delays_) {
        base = std::min(base, d.delayUs);
        if (d.arrivalUs < nowUs - kTrendWindowUs) {
            continue;
        }
        if (n == 0) {
            x0 = d.arrivalUs;
        }
        const double x = static_cast<double>(d.arrivalUs - x0) / 1e6;
        const double y = static_cast<double>(d.floorUs - delays_.back().floorUs) / 1e3;
        n++;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    queueMs_ = static_cast<double>(delays_.back().floorUs - base) / 1e3;
    const double spread = sxx - sx * sx / static_cast<double>(n);
    const bool enough = n >= kTrendMinGroups && nowUs - x0 >= kTrendMinSpanUs && spread > 0;
    slopeMsPerS_ = enough ? (sxy - sx * sy / static_cast<double>(n)) / spread : 0;
    const bool overuse = enough && ((queueMs_ >= kQueueMs && slopeMsPerS_ >= kSlopeMsPerS) ||
                                    (queueMs_ >= kStandingMs && slopeMsPerS_ > -kSlopeMsPerS));
    overuseGroups_ = overuse ? overuseGroups_ + 1 : 0;
    if (overuseGroups_ >= kOveruseGroups) {
        signal_ = Signal::kOveruse;
    } else if (enough && queueMs_ >= kQueueMs && slopeMsPerS_ <= -kSlopeMsPerS) {
        signal_ = Signal::kUnderuse;
    } else {
        signal_ = Signal::kNormal;
    }
}

uint32_t RateEstimator::EstimateKbps() const
{
    return static_cast<uint32_t>(std::lround(estimateBps_ / 1000));
}

void RateEstimator::Decrease(int64_t nowUs, double targetBps, double incomingBps)
{
    // The path's limit lies between what got through and what was allowed: growth slows
    // from 0.7 of the larger on, so that a cut made deep by a late stretch of packets is soon
    // made good.
    congestionBps_ = std::max(incomingBps, estimateBps_);
    estimateBps_ = std::max(targetBps, kMinBps);
    lastDecreaseUs_ = nowUs;
}

bool RateEstimator::Update(int64_t nowUs)
{
    while (!arrivals_.empty() && arrivals_.front().atUs <= nowUs - kSecondUs) {
        arrivals_.pop_front();
    }
    const double incoming = IncomingBps(nowUs);
    if (!haveEstimate_) {
        // The first estimate after a second of packets: what came, and a quarter more.
        if (firstPacketUs_ < 0 || nowUs - firstPacketUs_ < kSecondUs) {
            return false;
        }
        haveEstimate_ = true;
        estimateBps_ = std::max(kHeadroom * incoming, kMinBps);
        lastUpdateUs_ = lossStartUs_ = nowUs;
        expected_ = lost_ = 0;
        return false;
    }
    const double dt =
        std::min(std::max(static_cast<double>(nowUs - lastUpdateUs_) / 1e6, 0.0), 1.0);
    lastUpdateUs_ = nowUs;

    bool lossCut = false;
    if (nowUs - lossStartUs_ >= kSecondUs) {
        lossFraction_ = expected_ >= kLossMinPackets
                            ? static_cast<double>(lost_) / static_cast<double>(expected_)
                            : 0;
        lossCut = lossFraction_ > kLossCut;
        expected_ = lost_ = 0;
        lossStartUs_ = nowUs;
    }
    // A signal of groups a second old says nothing of the path now.
    const Signal signal = delays_.empty() || nowUs - delays_.back().arrivalUs > kTrendWindowUs
                              ? Signal::kNormal
                              : signal_;
    const bool mayCut = lastDecreaseUs_ < 0 || nowUs - lastDecreaseUs_ >= kDecreaseSpacingUs;
    if ((signal == Signal::kOveruse || lossCut) && mayCut) {
        // What got through lately: the bottleneck's rate while its queue was full.
        const double recent = RateBps(nowUs - kDecreaseWindowUs, nowUs);
        double target = estimateBps_;
        if (signal == Signal::kOveruse) {
            const double cut = std::max(kBackOff - queueMs_ / 1e3 / kDrainS, kDeepestCut);
            target = std::min(target, cut * recent);
        }
        if (lossCut) {
            target = std::min(target, (1 - lossFraction_ / 2) * recent);
        }
        if (target < estimateBps_) {
            Decrease(nowUs, target, recent);
            return true;
        }
        return false;
    }
    if (signal != Signal::kNormal || lossFraction_ > kLossHold) {
        return false;  // hold while a queue drains, some loss goes on, or a cut waits its turn
    }
    if (congestionBps_ > 0 && incoming > kNearHigh * congestionBps_) {
        congestionBps_ = 0;  // more got through than where it congested: the path grew
    }
    const bool near = congestionBps_ > 0 && estimateBps_ > kNearLow * congestionBps_ &&
                      estimateBps_ < kNearHigh * congestionBps_;
    const double grown = estimateBps_ * std::pow(near ? kGrowthNear : kGrowth, dt);
    estimateBps_ = std::max(std::min(grown, kHeadroom * incoming), kMinBps);
    return false;
}

}  // namespace zv
