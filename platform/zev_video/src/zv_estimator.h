#ifndef ZV_ESTIMATOR_H_
#define ZV_ESTIMATOR_H_

// The receive side's estimate of the bandwidth a stream's path carries (message 620): it falls
// below what gets through when a queue builds on the path or packets are lost, and rises again
// while the path is clear. Delay that only varies around a level (a radio link's jitter) or
// jumps for a moment and comes back (a spike) does not move it, nor does a pause or an outage
// of the path; beside a loss-based flow that keeps a shared buffer full it goes by loss. How it
// moves is told in zv_estimator.cpp and the engine's README.
//
// Nothing here reads a clock or takes a lock: the caller gives every time (microseconds on one
// steady clock) and serialises the calls, so the tests drive it with made-up arrivals.

#include <cstdint>
#include <deque>

namespace zv {

class RateEstimator {
public:
    // What the delay of the frame groups says about the path.
    enum class Signal {
        kNormal,    // no queue building
        kOveruse,   // a queue builds (or stands without draining): the sender must slow down
        kUnderuse,  // a queue drains: hold until it is gone
    };

    // A media packet as it arrived: its RTP time (90 kHz) and its size in bytes.
    void OnPacket(int64_t arrivalUs, uint32_t rtpTime, uint32_t bytes);
    // A packet taken in sequence, after `lost` numbers that never came.
    void OnSequence(uint32_t lost);
    // The stream started over (another sender or numbering): its delays start afresh.
    void RestartDelay();
    // Moves the estimate on to nowUs (call it at least every 100 ms); true when it fell, so that
    // a report is due at once.
    bool Update(int64_t nowUs);

    bool HaveEstimate() const { return haveEstimate_; }
    uint32_t EstimateKbps() const;
    Signal LastSignal() const { return signal_; }
    // The filtered queueing delay above the path's own, its trend and the threshold the trend
    // is held against (the latter two in ms a second), as of the last frame group.
    double QueueMs() const { return queueMs_; }
    double TrendMsPerS() const { return trendMsPerS_; }
    double ThresholdMsPerS() const;
    // The bit rate of the last second's packets, and of the last second the path delivered in
    // (a pause in the arrivals counted short).
    double IncomingBps(int64_t nowUs) const;
    double DeliveredBps(int64_t nowUs) const;

private:
    struct Group {
        uint32_t rtpTime;
        int64_t sendUs;          // its RTP time on the sender's clock, unwrapped
        int64_t firstArrivalUs;  // when its first packet came
    };
    struct TrackSample {
        int64_t arrivalUs;
        double smoothMs;  // the smoothed delay track at this group
    };
    struct Arrival {
        int64_t atUs;
        int64_t sendUs;  // its frame's RTP time on the sender's clock, unwrapped
        uint32_t bytes;
    };

    double RateBps(int64_t fromUs, int64_t nowUs) const;
    void GroupPacket(int64_t arrivalUs, uint32_t rtpTime, int64_t sinceLast);
    void CloseGroup();
    double GateSpike(double deltaMs, int64_t atUs);
    void Detect(int64_t nowUs);
    bool Shared(int64_t nowUs, double baseMs, double queuedMs);

    // packets and the rate they make
    std::deque<Arrival> arrivals_;
    int64_t firstPacketUs_ = -1;
    int64_t lastArrivalUs_ = 0;
    bool afterGap_ = false;  // nothing came for a while: the next numbers missing are its
    // frame groups
    bool haveGroup_ = false;
    Group group_{};
    int64_t unwrapped_ = 0;  // RTP time of the open group, unwrapped (90 kHz)
    bool havePrevious_ = false;
    Group previous_{};  // the last group closed
    // the delay track: the sum of the groups' delay variations, spikes held aside
    double trackMs_ = 0;
    double smoothMs_ = 0;
    std::deque<TrackSample> track_;  // the last 10 s
    // the path's variation: the running median of the change between groups' variations
    double variationMs_ = 0;
    bool haveDelta_ = false;
    double lastDeltaMs_ = 0;
    double lastRawDeltaMs_ = 0;
    int64_t jumpedAtUs_ = INT64_MIN / 2;  // when it last rose at once after calm
    double calmVariationMs_ = 0;          // what it was then
    int calmGroups_ = 0;                  // groups in a row whose change was calm
    int jumpGroups_ = 0;                  // groups since the jump
    // a spike: a jump held aside until the delay is back
    double spikeMs_ = 0;
    int64_t spikeAtUs_ = 0;        // when the path let the packets go again
    double spikeFromMs_ = 0;       // the track when it came
    double spikeVariationMs_ = 0;  // the path's variation then
    uint32_t spikeLost_ = 0;       // packets lost since
    // the signal
    Signal signal_ = Signal::kNormal;
    int overuseGroups_ = 0;
    double queueMs_ = 0;
    double trendMsPerS_ = 0;
    // a queue that stands through cuts: another flow's
    int64_t standingSinceUs_ = -1;
    int cutsWhileStanding_ = 0;
    double standingFromBps_ = 0;  // the estimate when it began to stand
    double peakQueueMs_ = 0;      // the longest queue since
    bool shared_ = false;
    double sharedBaseMs_ = 0;  // the track where the path's own delay was
    // loss over the current second
    uint32_t expected_ = 0, lost_ = 0;
    int64_t lossStartUs_ = -1;
    double lossFraction_ = 0;
    int lossySeconds_ = 0;  // seconds in a row shared and lossy beyond the hold
    // the estimate
    bool haveEstimate_ = false;
    double estimateBps_ = 0;
    double limitBps_ = 0;  // what the path delivered at the last cut by a queue; 0 once passed
    int64_t lastUpdateUs_ = -1;
    int64_t lastDecreaseUs_ = -1;
};

}  // namespace zv

#endif
