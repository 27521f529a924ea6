#ifndef ZV_ESTIMATOR_H_
#define ZV_ESTIMATOR_H_

// The receive side's estimate of the bandwidth a stream's path carries (message 620): it falls
// below what gets through when the queueing delay grows or packets are lost, and rises again
// while the path is clear. How it moves is told in zv_estimator.cpp and the engine's README.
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
    // The queueing delay that stood over the last 250 ms of frame groups, and its slope over
    // the last second.
    double QueueMs() const { return queueMs_; }
    double SlopeMsPerS() const { return slopeMsPerS_; }
    // The bit rate of the last second's packets.
    double IncomingBps(int64_t nowUs) const;

private:
    struct Group {
        uint32_t rtpTime;
        int64_t sendUs;          // its RTP time on the sender's clock, unwrapped
        int64_t firstArrivalUs;  // when its first packet came
    };
    struct DelaySample {
        int64_t arrivalUs;
        int64_t delayUs;  // arrival less send time: the one-way delay, up to an unknown offset
        int64_t floorUs;  // the least delay of the groups of the 250 ms up to this one
    };
    struct Arrival {
        int64_t atUs;
        uint32_t bytes;
    };

    double RateBps(int64_t fromUs, int64_t nowUs) const;
    void CloseGroup();
    void Detect(int64_t nowUs);
    void Decrease(int64_t nowUs, double targetBps, double incomingBps);

    // packets and the rate they make
    std::deque<Arrival> arrivals_;
    int64_t firstPacketUs_ = -1;
    int64_t lastArrivalUs_ = 0;
    // frame groups
    bool haveGroup_ = false;
    Group group_{};
    int64_t unwrapped_ = 0;  // RTP time of the open group, unwrapped (90 kHz)
    std::deque<DelaySample> delays_;
    Signal signal_ = Signal::kNormal;
    int overuseGroups_ = 0;
    double queueMs_ = 0;
    double slopeMsPerS_ = 0;
    // loss over the current second
    uint32_t expected_ = 0, lost_ = 0;
    int64_t lossStartUs_ = -1;
    double lossFraction_ = 0;
    // the estimate
    bool haveEstimate_ = false;
    double estimateBps_ = 0;
    double congestionBps_ = 0;  // what got through at the last decrease; 0 once passed
    int64_t lastUpdateUs_ = -1;
    int64_t lastDecreaseUs_ = -1;
};

}  // namespace zv

#endif
