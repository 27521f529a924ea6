// The receive-bandwidth estimate. It tells a queue that builds on the path from delay that only
// varies (a radio link's jitter, a receiving process held off the processor) or jumps and comes
// back (a spike: a link that holds everything a moment, a handover), and moves as a phone's
// engine moves its own:
//
// Frame groups. The packets of one frame share an RTP time and leave the sender together, so
// each frame is one group, timed by its first packet (which waits only for what was queued
// before the frame). Frames seen in one burst (within 5 ms of the packet before, faster than
// they were sent: a receiving process held off, or a link that let go what it held) make one
// group, timed by its last frame.
//
// Delay track. Each group's delay variation is its arrival less the previous group's, less the
// same for their send (RTP) times: what the path added to the delay in between. The track is
// their sum (the one-way delay up to an unknown offset), smoothed over the last groups; its
// trend is the least-squares slope over the last second, its queue its height above its least
// over the last 10 s (the path's own delay).
//
// Spikes. A variation larger than 40 ms and six of the path's usual ones is held aside, not put
// on the track: a queue that this stream builds grows group after group, so the groups after
// the jump still show it (over three thresholds, below). Falls beyond the path's variation while
// it is held are its way back and come off it. When the delay is back where it was, the jump and
// its way back both go. When packets are lost meanwhile it was a queue that filled and dropped:
// the track takes the jump. When it stood a second without loss, the path got longer (a
// handover, another route): the jump goes, and the delay from then on is the path's own. A
// backlog that the link lets go at its own rate drains by less per group than a return: what
// would take the track below where it stood at the jump comes off the jump too, so the track
// never dips there (a dip would read, once the jump went back on, as a queue standing 10 s).
//
// Threshold. The path's variation is the running median of the change from one group's delay
// variation to the next (a queue that grows steadily changes it little, jitter much), moving
// 1/16 a group. After calm (under 5 ms) a change over twice it is taken at once and for a second
// it rises by half a group, so jitter that starts mid-call has the threshold where it belongs
// before its first second has passed (the delay's level rises by half the jitter meanwhile, and
// would read as a queue). When the delay is calm again at once (three calm changes within five
// groups: one late burst, a receiving process held off), it goes back to what it was. The
// variation a spike came with stays its tolerance while it is held: its edges vary the delay
// much. The trend counts against twice it, and no less than 10 ms a second: jitter of 60 ms
// leaves the trend under it, a queue that keeps growing crosses it.
//
// Overuse, once two groups in a row show it: a trend over the threshold with a queue of 5 ms
// (for a second after the variation rose at once after calm, a queue beyond three variations:
// the delay's level rises by half the new jitter meanwhile);
// over half of it with a queue above three variations (and 20 ms); a queue of 100 ms that does
// not drain. While a spike is held (the track stands where the delay was before it, give or take
// the delay's variation at the jump), only a trend over three thresholds. Underuse: a trend
// under minus the threshold with a queue of 5 ms.
//
// Delivered. What the path delivered is the rate of the last second it delivered in: a gap in
// the arrivals counts 250 ms at most, so a pause or an outage does not empty the window, and
// packets that came faster than they were sent (a backlog let go at once) count over the time
// they were sent in.
//
// AIMD. Overuse cuts the estimate to 0.85 of what the path delivered, less the share that
// drains in 2 s what of the queue is beyond three variations (at most to half), at most every
// 500 ms, and reports at once; what the path delivered is noted as its limit. A spike alone
// cuts nothing, so notes nothing. Underuse holds the estimate. On a clear path it grows 25 % a
// second, 8 % a second from 0.95 to 1.1 times the noted limit (forgotten once passed), and
// stays within 1.25 times what the path delivered: a sender that sends less than it may neither
// drives it up nor is promised more than it showed the path carries.
//
// Shared queue. A queue of 50 ms that stands 3 s through three cuts that took the estimate
// below 0.6 of what it was, and is still 0.8 of its longest, is not this stream's (its own would
// drain after such cuts): a loss-based flow keeps the buffer full. Until the delay is back at
// where the path's own was, the delay signals nothing and the estimate goes by loss alone, cut
// over 30 % and held over 10 % (frames meet the full buffer as bursts), as the flow beside it
// does; it notes no limit. Two things end it whenever the flow leaves: a delay that falls
// (trend under -10 ms a second) holds the estimate, so it does not fill the room before the
// flow's backlog has drained; and loss over 10 % three seconds in a row cuts, a buffer kept full
// by this stream alone (the flow's sawtooth lets it go now and then), so the queue drains.
//
// Loss. Over each second, more than 10 % of the packets lost cuts the estimate to (1 - loss / 2)
// times what the path delivered (a policer drops without queueing); more than 2 % holds it. The
// numbers missing first after a gap of 250 ms in the arrivals are the gap's (an outage) and do
// not count.
//
// Floor. It never falls below 63 kbit/s, the least the sender's handling of a TMMBR leaves it:
// asking for less moves nothing, and the way back up would start from below what is sent.

#include "zv_estimator.h"

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

constexpr int64_t kSecondUs = 1000000;
// groups
constexpr int64_t kPauseUs = 3000000;         // after a pause this long the delays start afresh
constexpr int64_t kBurstUs = 5000;            // frames seen this close together came in one burst
constexpr int32_t kMaxFrameStep = 3 * 90000;  // a larger step of the RTP time is a new clock
// the track and its trend
constexpr double kSmoothing = 0.8;           // of the track, per group
constexpr int64_t kTrendWindowUs = 1000000;  // the groups the trend is taken over
constexpr size_t kTrendMinGroups = 5;
constexpr int64_t kTrendMinSpanUs = 300000;
constexpr int64_t kBaseWindowUs = 10000000;  // the least of the track over this is the path's own
// the path's variation and the threshold
constexpr double kVariationStart = 30;  // ms: it starts high and comes down to the path's
constexpr double kVariationMin = 0.5;
constexpr double kVariationRise = 1.0 / 16;  // of the running median, per group
constexpr double kVariationFall = 1.0 / 16;
// After calm (under kCalmMs) a change kJumpVariations times the variation is taken at once.
constexpr double kCalmMs = 5;
constexpr double kJumpVariations = 2;
constexpr int64_t kJumpFollowUs = 1000000;  // and for this long it rises by kJumpRise a group
constexpr double kJumpRise = 1.0 / 2;
constexpr int kCalmGroups = 3;              // calm changes in a row that undo the jump
constexpr double kThresholdVariations = 2;  // ms a second per ms of variation
constexpr double kThresholdMinMsPerS = 10;
// spikes
constexpr double kSpikeMinMs = 40;
constexpr double kSpikeVariations = 6;
constexpr double kReturnMinMs = 50;  // a fall this large (and beyond the variation) is its return
constexpr double kBackMinMs = 20;    // the delay is back within this (and the variation)
constexpr double kBackVariations = 3;
constexpr int64_t kSpikeHoldUs = 1000000;
constexpr uint32_t kSpikeLostPackets = 2;  // a spike holds packets back and loses none
constexpr double kHeldThresholds = 3;
// the signal
constexpr int kOveruseGroups = 2;  // overuse counts once this many groups in a row show it
constexpr double kQueueMs = 5;
constexpr double kQueuedMinMs = 20;
constexpr double kQueuedVariations = 3;
constexpr double kStandingMs = 100;
constexpr double kSharedQueueMs = 50;  // a queue this long that stands through cuts is shared
constexpr int64_t kSharedAfterUs = 3000000;
constexpr int kSharedCuts = 3;
constexpr double kSharedFall = 0.6;  // of the estimate when the queue began to stand
constexpr double kSharedPeak = 0.8;  // of the longest queue since, still standing
// the estimate
constexpr double kBackOff = 0.85;
constexpr double kDrainS = 2;  // a cut leaves room to drain the standing queue in this
constexpr double kDeepestCut = 0.5;
constexpr int64_t kDecreaseSpacingUs = 500000;
constexpr int64_t kDeliveredWindowUs = 1000000;  // of time the path delivered in
constexpr int64_t kGapUs = 250000;               // a longer gap between arrivals counts this long
constexpr int64_t kArrivalsKeptUs = 3000000;
constexpr double kGrowth = 1.25;      // per second on a clear path
constexpr double kGrowthNear = 1.08;  // per second near the noted limit
constexpr double kNearLow = 0.95, kNearHigh = 1.1;
constexpr double kHeadroom = 1.25;
constexpr double kLossCut = 0.10, kLossHold = 0.02;
// Beside a loss-based flow that keeps the buffer full, drop-tail loss comes with the share:
// frames that come as bursts meet the full buffer more often than the flow's own packets.
constexpr double kSharedLossCut = 0.30, kSharedLossHold = 0.10;
constexpr int kSharedLossySeconds = 3;    // seconds in a row over the hold that cut
constexpr double kSharedFallMsPerS = 10;  // a delay falling faster holds: the buffer drains
constexpr uint32_t kLossMinPackets = 10;  // fewer in a second tell nothing
constexpr double kMinBps = 63000;         // reported as 63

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

// The bit rate of the last second the path delivered in: a gap in the arrivals (a hold, an
// outage) counts kGapUs at most, so one second's pause does not empty the window; and packets
// that came faster than they were sent (what a link held and let go at once) count over the
// time they were sent in.
double RateEstimator::DeliveredBps(int64_t nowUs) const
{
    uint64_t bytes = 0;
    int64_t active = 0, later = nowUs;
    int64_t sent = 0, laterSendUs = 0;
    for (auto it = arrivals_.rbegin(); it != arrivals_.rend(); ++it) {
        if (it->atUs > nowUs) {
            continue;
        }
        const int64_t gap = std::min(later - it->atUs, kGapUs);
        if (active + gap > kDeliveredWindowUs) {
            break;
        }
        if (bytes != 0) {
            sent += std::min(std::max<int64_t>(laterSendUs - it->sendUs, 0), kGapUs);
        }
        laterSendUs = it->sendUs;
        active += gap;
        bytes += it->bytes;
        later = it->atUs;
    }
    return static_cast<double>(bytes) * 8e6 /
           static_cast<double>(std::max(kDeliveredWindowUs, sent));
}

double RateEstimator::ThresholdMsPerS() const
{
    return std::max(kThresholdMinMsPerS, kThresholdVariations * variationMs_);
}

void RateEstimator::OnPacket(int64_t arrivalUs, uint32_t rtpTime, uint32_t bytes)
{
    if (firstPacketUs_ < 0) {
        firstPacketUs_ = arrivalUs;
        variationMs_ = kVariationStart;
    }
    const int64_t sinceLast = arrivalUs - lastArrivalUs_;
    lastArrivalUs_ = arrivalUs;
    afterGap_ = afterGap_ || sinceLast >= kGapUs;
    GroupPacket(arrivalUs, rtpTime, sinceLast);
    arrivals_.push_back({arrivalUs, group_.sendUs, bytes});
    while (arrivals_.front().atUs <= arrivalUs - kArrivalsKeptUs) {
        arrivals_.pop_front();
    }
}

void RateEstimator::GroupPacket(int64_t arrivalUs, uint32_t rtpTime, int64_t sinceLast)
{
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
        // Frames that were held up together and came in one burst, faster than they were
        // sent: one group, timed by its last frame (the least delayed of them).
        unwrapped_ += step;
        group_.rtpTime = rtpTime;
        group_.sendUs = sendUs;
        return;
    }
    CloseGroup();
    if (step > kMaxFrameStep) {
        // The sender's clock jumped: delays before and after do not compare.
        havePrevious_ = false;
        unwrapped_ = 0;
    } else {
        unwrapped_ += step;
    }
    group_ = Group{rtpTime, unwrapped_ * 100 / 9, arrivalUs};
}

void RateEstimator::OnSequence(uint32_t lost)
{
    if (afterGap_) {
        // The first numbers missing after a gap in the arrivals are the gap's: the path was
        // out, which says nothing of what it carries when it is there.
        afterGap_ = false;
        lost = 0;
    }
    expected_ += lost + 1;
    lost_ += lost;
    spikeLost_ += lost;
}

void RateEstimator::RestartDelay()
{
    haveGroup_ = false;
    havePrevious_ = false;
    track_.clear();
    spikeMs_ = 0;
    signal_ = Signal::kNormal;
    overuseGroups_ = 0;
    queueMs_ = trendMsPerS_ = 0;
    shared_ = false;
    standingSinceUs_ = -1;
}

// What of a group's delay variation goes on the track: a spike's jump is held aside until the
// delay is back, or until it is plain that it stays.
double RateEstimator::GateSpike(double deltaMs, int64_t atUs)
{
    if (spikeMs_ <= 0) {
        if (deltaMs <= std::max(kSpikeMinMs, kSpikeVariations * variationMs_)) {
            return deltaMs;
        }
        spikeMs_ = deltaMs;
        spikeAtUs_ = atUs;
        spikeFromMs_ = trackMs_;
        spikeVariationMs_ = variationMs_;
        spikeLost_ = 0;
        return 0;
    }
    // Within the delay's variation as it was before the jump (its edges vary it much).
    const double tolerance = std::max(kBackMinMs, kBackVariations * spikeVariationMs_);
    if (deltaMs < -std::max(kReturnMinMs, kBackVariations * variationMs_)) {
        const double back = std::min(spikeMs_, -deltaMs);
        spikeMs_ -= back;
        deltaMs += back;
    }
    // A backlog the link lets go at its own rate comes back by less per group: what would
    // take the track below where it stood when the jump came is the jump's way back too.
    const double below = spikeFromMs_ - tolerance - (trackMs_ + deltaMs);
    if (below > 0) {
        const double back = std::min(spikeMs_, below);
        spikeMs_ -= back;
        deltaMs += back;
    }
    const bool back = trackMs_ + deltaMs + spikeMs_ <= spikeFromMs_ + tolerance;
    if (back || spikeLost_ > kSpikeLostPackets) {
        // Back where it was (what is left of the jump is the delay's own variation), or it lost
        // packets (a queue that filled): the track takes the delay as it is.
        deltaMs += spikeMs_;
        spikeMs_ = 0;
    } else if (atUs - spikeAtUs_ > kSpikeHoldUs) {
        spikeMs_ = 0;  // it stood, losing nothing: the path got longer, its delay is the path's own
    }
    return deltaMs;
}

void RateEstimator::CloseGroup()
{
    const Group g = group_;
    if (!havePrevious_ || g.firstArrivalUs - previous_.firstArrivalUs > kPauseUs) {
        // The first group, or the first after a pause or a restart: the track starts afresh.
        havePrevious_ = true;
        previous_ = g;
        track_.clear();
        trackMs_ = smoothMs_ = 0;
        spikeMs_ = 0;
        shared_ = false;
        standingSinceUs_ = -1;
        haveDelta_ = false;
        return;
    }
    const double deltaMs = static_cast<double>((g.firstArrivalUs - previous_.firstArrivalUs) -
                                               (g.sendUs - previous_.sendUs)) /
                           1000.0;
    previous_ = g;
    const double gated = GateSpike(deltaMs, g.firstArrivalUs);
    if (haveDelta_) {
        // A running median: an outlier moves it no more than any other group.
        const double change = std::fabs(gated - lastDeltaMs_);
        const bool following = g.firstArrivalUs - jumpedAtUs_ < kJumpFollowUs;
        jumpGroups_++;
        // Calm by the delay as it came (a spike held aside leaves the gated changes calm).
        calmGroups_ = std::fabs(deltaMs - lastRawDeltaMs_) < kCalmMs ? calmGroups_ + 1 : 0;
        if (variationMs_ < kCalmMs && change > kJumpVariations * variationMs_ && spikeMs_ <= 0) {
            calmVariationMs_ = variationMs_;
            variationMs_ = change;
            jumpedAtUs_ = g.firstArrivalUs;
            jumpGroups_ = 0;
        } else if (following && calmGroups_ >= kCalmGroups && jumpGroups_ <= kCalmGroups + 2) {
            // Calm again at once: one late burst (a receiving process held off), not jitter.
            variationMs_ = calmVariationMs_;
            jumpedAtUs_ = INT64_MIN / 2;
        } else {
            variationMs_ *= change > variationMs_ ? 1 + (following ? kJumpRise : kVariationRise)
                                                  : 1 - kVariationFall;
        }
        variationMs_ = std::max(variationMs_, kVariationMin);
    }
    haveDelta_ = true;
    lastDeltaMs_ = gated;
    lastRawDeltaMs_ = deltaMs;
    trackMs_ += gated;
    smoothMs_ = track_.empty() ? trackMs_ : kSmoothing * smoothMs_ + (1 - kSmoothing) * trackMs_;
    track_.push_back({g.firstArrivalUs, smoothMs_});
    while (track_.front().arrivalUs < g.firstArrivalUs - kBaseWindowUs) {
        track_.pop_front();
    }
    Detect(g.firstArrivalUs);
}

void RateEstimator::Detect(int64_t nowUs)
{
    // The smoothed track's least squares over the last second, in seconds and milliseconds
    // from its first group and its last value.
    double base = track_.back().smoothMs;
    size_t n = 0;
    int64_t x0 = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TrackSample &t : track_) {
        base = std::min(base, t.smoothMs);
        if (t.arrivalUs < nowUs - kTrendWindowUs) {
            continue;
        }
        if (n == 0) {
            x0 = t.arrivalUs;
        }
        const double x = static_cast<double>(t.arrivalUs - x0) / 1e6;
        const double y = t.smoothMs - track_.back().smoothMs;
        n++;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    queueMs_ = track_.back().smoothMs - base;
    const double spread = sxx - sx * sx / static_cast<double>(n);
    const bool enough = n >= kTrendMinGroups && nowUs - x0 >= kTrendMinSpanUs && spread > 0;
    trendMsPerS_ = enough ? (sxy - sx * sy / static_cast<double>(n)) / spread : 0;
    const double threshold = ThresholdMsPerS();
    const double queued = std::max(kQueuedMinMs, kQueuedVariations * variationMs_);
    if (Shared(nowUs, base, queued)) {
        // A delay that falls is the buffer draining (the flow beside backed off, or left): hold
        // until it has drained, rather than fill the room before the flow's backlog is gone.
        overuseGroups_ = 0;
        signal_ = enough && trendMsPerS_ < -kSharedFallMsPerS ? Signal::kUnderuse : Signal::kNormal;
        return;
    }
    // While the variation follows a jump after calm, the delay's level moves by half the new
    // jitter: only a queue beyond the new variation counts.
    const bool following = nowUs - jumpedAtUs_ < kJumpFollowUs;
    bool overuse = (queueMs_ >= (following ? queued : kQueueMs) && trendMsPerS_ > threshold) ||
                   (queueMs_ >= queued && trendMsPerS_ > threshold / 2) ||
                   (queueMs_ >= kStandingMs && trendMsPerS_ > -threshold);
    if (spikeMs_ > 0) {
        // While a spike is held the track stands where the delay was before it, give or take
        // the delay's variation at its edge: only a queue that grows fast on top of it counts.
        overuse = queueMs_ >= kQueueMs && trendMsPerS_ > kHeldThresholds * threshold;
    }
    overuse = overuse && enough;
    overuseGroups_ = overuse ? overuseGroups_ + 1 : 0;
    if (overuseGroups_ >= kOveruseGroups) {
        signal_ = Signal::kOveruse;
    } else if (enough && queueMs_ >= kQueueMs && trendMsPerS_ < -threshold) {
        signal_ = Signal::kUnderuse;
    } else {
        signal_ = Signal::kNormal;
    }
}

// Whether a queue stands that is not this stream's: it stood kSharedAfterUs through cuts that
// would have drained a queue of its own in 2 s (a loss-based flow beside it that keeps the
// buffer full). Until the delay is back at the path's own, the delay says nothing of this
// stream's share: the estimate goes by loss alone, as the flow beside it does.
bool RateEstimator::Shared(int64_t nowUs, double baseMs, double queuedMs)
{
    const double delayMs = track_.back().smoothMs;
    if (shared_) {
        shared_ = delayMs > sharedBaseMs_ + queuedMs;
        return shared_;
    }
    if (queueMs_ < kSharedQueueMs) {
        standingSinceUs_ = -1;
        return false;
    }
    if (standingSinceUs_ < 0) {
        standingSinceUs_ = nowUs;
        standingFromBps_ = estimateBps_;
        cutsWhileStanding_ = 0;
        peakQueueMs_ = queueMs_;
        return false;
    }
    peakQueueMs_ = std::max(peakQueueMs_, queueMs_);
    // Cuts that took it well down left a queue of its own draining from its peak by now.
    if (nowUs - standingSinceUs_ >= kSharedAfterUs && cutsWhileStanding_ >= kSharedCuts &&
        estimateBps_ <= kSharedFall * standingFromBps_ && queueMs_ >= kSharedPeak * peakQueueMs_) {
        shared_ = true;
        sharedBaseMs_ = baseMs;
        standingSinceUs_ = -1;
        limitBps_ = 0;
    }
    return shared_;
}

uint32_t RateEstimator::EstimateKbps() const
{
    return static_cast<uint32_t>(std::lround(estimateBps_ / 1000));
}

bool RateEstimator::Update(int64_t nowUs)
{
    while (!arrivals_.empty() && arrivals_.front().atUs <= nowUs - kArrivalsKeptUs) {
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
        // Loss over the shared hold second after second is a buffer this stream keeps full (a
        // flow's sawtooth lets it go now and then): it cuts, so that the queue drains and the
        // delay comes back to the path's own once the flow has gone.
        lossySeconds_ = shared_ && lossFraction_ > kSharedLossHold ? lossySeconds_ + 1 : 0;
        lossCut = lossFraction_ > (shared_ ? kSharedLossCut : kLossCut) ||
                  lossySeconds_ >= kSharedLossySeconds;
        expected_ = lost_ = 0;
        lossStartUs_ = nowUs;
    }
    // A signal of groups a second old says nothing of the path now.
    const bool fresh = !track_.empty() && nowUs - track_.back().arrivalUs <= kTrendWindowUs;
    const Signal signal = fresh ? signal_ : Signal::kNormal;
    const bool mayCut = lastDecreaseUs_ < 0 || nowUs - lastDecreaseUs_ >= kDecreaseSpacingUs;
    if ((signal == Signal::kOveruse || lossCut) && mayCut) {
        const double delivered = DeliveredBps(nowUs);
        double target = estimateBps_;
        if (signal == Signal::kOveruse) {
            // What of the queue is more than the delay's own variation drains in kDrainS.
            const double queued =
                std::max(queueMs_ - std::max(kQueuedMinMs, kQueuedVariations * variationMs_), 0.0);
            const double cut = std::max(kBackOff - queued / 1e3 / kDrainS, kDeepestCut);
            target = std::min(target, cut * delivered);
        }
        if (lossCut) {
            target = std::min(target, (1 - lossFraction_ / 2) * delivered);
        }
        target = std::max(target, kMinBps);
        if (target >= estimateBps_) {
            return false;
        }
        estimateBps_ = target;
        lastDecreaseUs_ = nowUs;
        limitBps_ = shared_ ? 0 : delivered;
        cutsWhileStanding_++;
        return true;
    }
    if (signal != Signal::kNormal || lossFraction_ > (shared_ ? kSharedLossHold : kLossHold)) {
        return false;  // hold while a queue drains, some loss goes on, or a cut waits its turn
    }
    if (limitBps_ > 0 && estimateBps_ > kNearHigh * limitBps_) {
        limitBps_ = 0;  // passed where it congested without a queue: the path grew
    }
    const bool near = limitBps_ > 0 && estimateBps_ > kNearLow * limitBps_;
    // Within what the path delivered and a quarter (over a window a pause does not empty).
    const double grown = estimateBps_ * std::pow(near ? kGrowthNear : kGrowth, dt);
    estimateBps_ = std::max(std::min(grown, kHeadroom * DeliveredBps(nowUs)), kMinBps);
    return false;
}

}  // namespace zv
