#ifndef ZV_PATH_SIM_H_
#define ZV_PATH_SIM_H_

// A call's video path on a simulated clock, closed through the receive-bandwidth estimate: a
// sender of 15 frames a second through a bottleneck with a drop-tail queue (the audio beside the
// video, and a loss-based download when asked), then a radio link that may add jitter, spikes,
// a hold or an outage, each report going back to the sender as its TMMBR. The estimator tests
// and the estimator's table in bench/zev_video drive the same path.

#include "../../platform/zev_video/src/zv_estimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zvtest {

constexpr int64_t kMs = 1000;
constexpr int64_t kS = 1000000;
constexpr double kSenderMaxKbps = 1073;  // 960x540 at 15 frames a second

// One call's video from the sender to the estimate and back, 1 ms a step.
class PathSim {
public:
    // The bottleneck: 0 kbit/s for none; its queue holds queueMs at its rate.
    double capKbps = 0;
    double queueMs = 250;
    double audioKbps = 84;  // G.722 in SRTP with its headers, through the same bottleneck
    double lossRate = 0;    // random loss of the video before the bottleneck (a policer)
    // After the bottleneck, a radio link: each packet (audio too) delayed a further 0 to
    // jitterMs, uniform, and spikeMs more for spikeLengthMs every spikeEveryMs (0: none). The
    // link keeps the packets in order, as a real one does: one never overtakes the one before.
    double jitterMs = 0;
    int64_t spikeMs = 250, spikeLengthMs = 500, spikeEveryMs = 0;
    // The receiving process held off the processor for stallMs every stallEveryMs (0: never):
    // what comes meanwhile is seen at once when it runs again.
    int64_t stallMs = 0, stallEveryMs = 0;
    // The sender: its most, the floor its TMMBR handling keeps (63 x 1024 bit/s), and whether it
    // follows the reports at all (they reach it feedbackMs after they leave).
    double maxKbps = kSenderMaxKbps;
    bool follows = true;
    int64_t feedbackMs = 100;

    struct Second {
        int framesSent = 0, framesWhole = 0;
        int audioSent = 0, audioLost = 0;
        double sentKbps = 0;    // the video the sender sent
        double lowestKbps = 0;  // the least rate the sender was held at
        double maxQueueMs = 0;  // the longest a packet waited at the bottleneck
        double flowKbps = 0;    // what the download got through
        uint32_t lastReport = 0;
        bool fell = false;  // a report came early, the estimate having fallen
    };
    std::vector<Second> seconds;
    std::vector<uint32_t> reports;  // every report, in order
    zv::RateEstimator est;

    explicit PathSim(uint32_t seed = 7) : rng_(seed) {}

    // The radio link holds everything from fromS for holdS, losing nothing, and then lets it
    // go at once (releaseKbps 0) or at releaseKbps (a link that drains its backlog at its rate).
    void Hold(double fromS, double holdS, double releaseKbps = 0)
    {
        holdFromUs_ = static_cast<int64_t>(fromS * kS);
        holdToUs_ = holdFromUs_ + static_cast<int64_t>(holdS * kS);
        releaseKbps_ = releaseKbps;
    }
    // The radio link loses everything (audio too) from fromS for lengthS.
    void Outage(double fromS, double lengthS)
    {
        outageFromUs_ = static_cast<int64_t>(fromS * kS);
        outageToUs_ = outageFromUs_ + static_cast<int64_t>(lengthS * kS);
    }
    // A loss-based download (Reno: slow start, then a packet more each round trip, half on a
    // loss) through the same bottleneck from fromS to toS, of rttMs round trip without a queue.
    void Download(double fromS, double toS, double rttMs = 40)
    {
        flowFromUs_ = static_cast<int64_t>(fromS * kS);
        flowToUs_ = static_cast<int64_t>(toS * kS);
        flowRttUs_ = static_cast<int64_t>(rttMs * kMs);
    }

    // The seconds as a table, for a failure's message.
    std::string Table() const
    {
        std::string out =
            "\n  s  sent kbit/s  lowest  frames whole/sent  audio lost/sent  "
            "queue ms  flow  report";
        char line[160];
        for (size_t i = 0; i < seconds.size(); i++) {
            const Second &s = seconds[i];
            snprintf(line, sizeof(line), "\n %2zu %11.0f %7.0f %11d/%2d %13d/%2d %9.1f %5.0f %7u%s",
                     i, s.sentKbps, s.lowestKbps, s.framesWhole, s.framesSent, s.audioLost,
                     s.audioSent, s.maxQueueMs, s.flowKbps, s.lastReport, s.fell ? " fell" : "");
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
    // The first time (s) from fromS on at which the sender's rate was under (or at least) kbps;
    // -1 when it never was.
    double FirstUnder(double kbps, double fromS) const { return First(fromS, kbps, true); }
    double FirstAtLeast(double kbps, double fromS) const { return First(fromS, kbps, false); }
    // The least rate the sender was held at over seconds [from, to).
    double Lowest(int from, int to) const
    {
        double low = 1e9;
        for (int s = from; s < to; s++) {
            low = std::min(low, seconds.at(static_cast<size_t>(s)).lowestKbps);
        }
        return low;
    }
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
    // The median over seconds [from, to) of the longest wait at the bottleneck.
    double MedianQueueMs(int from, int to) const
    {
        std::vector<double> q;
        for (int s = from; s < to; s++) {
            q.push_back(seconds.at(static_cast<size_t>(s)).maxQueueMs);
        }
        std::sort(q.begin(), q.end());
        return q.empty() ? 0 : q[q.size() / 2];
    }

private:
    struct Delivery {
        int64_t seenUs;
        uint32_t rtpTime;
        uint32_t bytes;
        uint32_t lostBefore;
        size_t frame;
    };
    struct FlowEvent {
        int64_t atUs;
        bool lost;
        uint64_t seq;
    };

    double First(double fromS, double kbps, bool under) const
    {
        const int64_t from = static_cast<int64_t>(fromS * kS);
        double rate = 0;
        for (const auto &c : rateLog_) {
            if (c.first <= from) {
                rate = c.second;
            }
        }
        if (under ? rate < kbps : rate >= kbps) {
            return fromS;
        }
        for (const auto &c : rateLog_) {
            if (c.first > from && (under ? c.second < kbps : c.second >= kbps)) {
                return static_cast<double>(c.first) / kS;
            }
        }
        return -1;
    }
    Second &Now() { return seconds[static_cast<size_t>(now_ / kS)]; }
    // Into the bottleneck's queue: when the datagram leaves it, or -1 when the queue is full.
    int64_t Bottleneck(uint32_t bytes)
    {
        if (capKbps <= 0) {
            return now_;
        }
        const int64_t start = std::max(now_, linkFreeUs_);
        if (start - now_ > static_cast<int64_t>(queueMs * kMs)) {
            return -1;
        }
        Now().maxQueueMs = std::max(Now().maxQueueMs, static_cast<double>(start - now_) / kMs);
        linkFreeUs_ = start + static_cast<int64_t>((bytes + 28) * 8 * 1000.0 / capKbps);
        return linkFreeUs_;
    }
    // Through the bottleneck and the radio link: the arrival time, or -1 when the bottleneck's
    // queue is full or the link is out.
    int64_t Path(uint32_t bytes)
    {
        const int64_t propagation = 20 * kMs;
        int64_t out = Bottleneck(bytes);
        if (out < 0 || (out >= outageFromUs_ && out < outageToUs_)) {
            return -1;
        }
        if (out >= holdFromUs_ && (out < holdToUs_ || out < releaseFreeUs_)) {
            // Held, then let go at once or one after another at the link's rate.
            out = std::max(out, holdToUs_);
            if (releaseKbps_ > 0) {
                out = std::max(out, releaseFreeUs_) +
                      static_cast<int64_t>((bytes + 28) * 8 * 1000.0 / releaseKbps_);
                releaseFreeUs_ = out;
            }
        }
        int64_t extra =
            static_cast<int64_t>(std::uniform_real_distribution<>(0, jitterMs * kMs)(rng_));
        if (spikeEveryMs > 0 &&
            out % (spikeEveryMs * kMs) >= (spikeEveryMs - spikeLengthMs) * kMs) {
            extra += spikeMs * kMs;
        }
        radioUs_ = std::max(radioUs_, out + extra);
        return radioUs_ + propagation;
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
                std::uniform_real_distribution<>(0, 1)(rng_) < lossRate ? -1 : Path(bytes);
            if (at < 0) {
                lostSince_++;
                continue;
            }
            deliveries_.push_back({Seen(at), rtp, bytes, lostSince_, frame});
            lostSince_ = 0;
        }
    }
    // The download: acknowledgements and losses that came back, then what its window lets it
    // send. A loss is heard a round trip after the drop (the duplicate acknowledgements of the
    // packets behind it) and halves the window once per window of data.
    void StepDownload()
    {
        constexpr uint32_t kSegment = 1472;  // 1500 on the wire
        while (!flowEvents_.empty() && flowEvents_.front().atUs <= now_) {
            const FlowEvent e = flowEvents_.front();
            flowEvents_.pop_front();
            inFlight_--;
            if (e.lost) {
                if (e.seq >= recoverSeq_) {
                    cwnd_ = std::max(cwnd_ / 2, 2.0);
                    ssthresh_ = cwnd_;
                    recoverSeq_ = flowSeq_;
                }
                continue;
            }
            cwnd_ += cwnd_ < ssthresh_ ? 1 : 1 / cwnd_;
            Now().flowKbps += kSegment * 8 / 1000.0;
        }
        if (now_ < flowFromUs_ || now_ >= flowToUs_) {
            return;
        }
        while (inFlight_ < cwnd_) {
            const int64_t out = Bottleneck(kSegment);
            const int64_t heard = (out < 0 ? std::max(now_, linkFreeUs_) : out) + flowRttUs_;
            flowEvents_.push_back({std::max(heard, lastHeardUs_), out < 0, flowSeq_++});
            lastHeardUs_ = flowEvents_.back().atUs;
            inFlight_++;
        }
    }
    void Step()
    {
        if (seconds.size() <= static_cast<size_t>(now_ / kS)) {
            seconds.emplace_back();
            seconds.back().lowestKbps = SenderKbps();
        }
        if (!pendingRates_.empty() && pendingRates_.front().first <= now_) {
            const double floor = 63 * 1.024;
            rateKbps_ = std::max(floor, pendingRates_.front().second * 1.024);
            pendingRates_.pop_front();
            rateLog_.emplace_back(now_, SenderKbps());
            Now().lowestKbps = std::min(Now().lowestKbps, SenderKbps());
        }
        StepDownload();
        if (now_ % (20 * kMs) == 0) {
            Now().audioSent++;
            if (Path(static_cast<uint32_t>(audioKbps * 1000 / 8 / 50) - 28) < 0) {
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
    int64_t radioUs_ = 0;  // when the radio link let the last packet go
    int64_t lastReportUs_ = 0;
    double rateKbps_ = 1e9;  // what the reports allow
    uint32_t lostSince_ = 0;
    // the radio link's hold and outage
    int64_t holdFromUs_ = INT64_MAX, holdToUs_ = INT64_MAX, releaseFreeUs_ = 0;
    double releaseKbps_ = 0;
    int64_t outageFromUs_ = INT64_MAX, outageToUs_ = INT64_MAX;
    // the download
    int64_t flowFromUs_ = INT64_MAX, flowToUs_ = INT64_MAX, flowRttUs_ = 40 * kMs;
    double cwnd_ = 2, ssthresh_ = 1e9;
    int inFlight_ = 0;
    uint64_t flowSeq_ = 0, recoverSeq_ = 0;
    int64_t lastHeardUs_ = 0;
    std::deque<FlowEvent> flowEvents_;
    std::mt19937 rng_;
    std::deque<Delivery> deliveries_;
    std::vector<int> frameParts_;  // packets of each frame not (yet) arrived
    std::deque<std::pair<int64_t, double>> pendingRates_;
    std::vector<std::pair<int64_t, double>> rateLog_;  // each rate the sender was held at
};

// A case of the path and what the estimate made of it: the table every change of the estimate
// is held against (bench/zev_video prints it; the tests bound its rows).
struct Profile {
    enum Kind {
        kJitter,    // jitter (or spikes) from eventS on; 0: from the first packet
        kHold,      // the link holds everything lengthS at eventS (let go at releaseKbps)
        kOutage,    // the link loses everything lengthS at eventS
        kCap,       // a bottleneck of capKbps from eventS on (behind jitterMs)
        kCapStep,   // capKbps from 3 s, cap2Kbps from eventS on
        kDownload,  // capKbps from the start, a download beside the call for lengthS from eventS
                    // (cap2Kbps, when given, from its end on)
    };
    std::string name;
    Kind kind;
    double eventS = 10, lengthS = 0;
    double capKbps = 0, cap2Kbps = 0;
    double jitterMs = 0;
    int64_t spikeMs = 0, spikeEveryMs = 0;
    double releaseKbps = 0;
    double endS = 30;
};

struct ProfileRow {
    double lowestPct;   // the least the sender was held at, of its rate before (or of the room)
    double backS;       // from the path's return (the cap, the download's end) to 90 % of it
                        // (for a cap: under the room); -1 never
    double usedPct;     // the sender's mean rate after it, of the rate before (or of the room)
    double queueMs;     // the median of each second's longest wait at the bottleneck after it
    std::string table;  // the seconds
};

inline ProfileRow RunProfile(const Profile &p, uint32_t seed = 7)
{
    PathSim sim(seed);
    sim.spikeMs = p.spikeMs;
    sim.spikeEveryMs = p.spikeEveryMs;
    const int end = static_cast<int>(p.endS);
    const double returnS = p.eventS + p.lengthS;
    ProfileRow row{};
    // From the last rate at or above 90 % of `ref` before fromS: how long until it is there
    // again (0 when it never left).
    auto back = [&sim](double ref, double fromS) {
        const double under = sim.FirstUnder(0.9 * ref, fromS);
        if (under < 0) {
            return 0.0;
        }
        const double at = sim.FirstAtLeast(0.9 * ref, under);
        return at < 0 ? -1.0 : std::max(at - fromS, 0.0);
    };
    switch (p.kind) {
    case Profile::kJitter: {
        const double from = std::max(p.eventS, 3.0);
        sim.RunTo(p.eventS);
        const double before = p.eventS > 0 ? sim.SenderKbps() : kSenderMaxKbps;
        sim.jitterMs = p.jitterMs;
        sim.RunTo(p.endS);
        row.lowestPct = 100 * sim.Lowest(static_cast<int>(from), end) / before;
        row.backS = back(before, from);
        row.usedPct = 100 * sim.Mean(static_cast<int>(from), end, [](const PathSim::Second &s) {
            return s.sentKbps;
        }) / before;
        break;
    }
    case Profile::kHold:
    case Profile::kOutage: {
        // A cap, when given, arrives with the hold.
        if (p.kind == Profile::kHold) {
            sim.Hold(p.eventS, p.lengthS, p.releaseKbps);
        } else {
            sim.Outage(p.eventS, p.lengthS);
        }
        sim.jitterMs = p.jitterMs;
        sim.RunTo(p.eventS);
        const double before = sim.SenderKbps();
        sim.capKbps = p.capKbps;
        sim.RunTo(p.endS);
        row.lowestPct = 100 * sim.Lowest(static_cast<int>(p.eventS), end) / before;
        const int after = static_cast<int>(std::ceil(returnS));
        const auto sent = [](const PathSim::Second &s) { return s.sentKbps; };
        if (p.capKbps > 0) {
            const double room = p.capKbps - sim.audioKbps;
            const double under = sim.FirstUnder(room, returnS);
            row.backS = under < 0 ? -1 : under - returnS;
            row.usedPct = 100 * sim.Mean(after + 3, end, sent) / room;
            row.queueMs = sim.MedianQueueMs(after + 3, end);
        } else {
            row.backS = back(before, returnS);
            row.usedPct = 100 * sim.Mean(after, end, sent) / before;
        }
        break;
    }
    case Profile::kCap:
    case Profile::kCapStep: {
        sim.jitterMs = p.jitterMs;
        const bool step = p.kind == Profile::kCapStep;
        sim.RunTo(step ? 3 : p.eventS);
        sim.capKbps = p.capKbps;
        if (step) {
            sim.RunTo(p.eventS);
            sim.capKbps = p.cap2Kbps;
        }
        sim.RunTo(p.endS);
        const double room = sim.capKbps - sim.audioKbps;
        const double settled = static_cast<int>(p.eventS) + 5;
        if (!step || p.cap2Kbps < p.capKbps) {
            const double under = sim.FirstUnder(room, p.eventS);
            row.backS = under < 0 ? -1 : under - p.eventS;
        } else {
            const double at = sim.FirstAtLeast(0.9 * room, p.eventS);
            row.backS = at < 0 ? -1 : at - p.eventS;
        }
        row.lowestPct = 100 * sim.Lowest(static_cast<int>(settled), end) / room;
        row.usedPct = 100 * sim.Mean(static_cast<int>(settled), end, [](const PathSim::Second &s) {
            return s.sentKbps;
        }) / room;
        row.queueMs = sim.MedianQueueMs(static_cast<int>(settled), end);
        break;
    }
    case Profile::kDownload: {
        sim.capKbps = p.capKbps;
        sim.Download(p.eventS, returnS);
        sim.RunTo(returnS);
        sim.capKbps = p.cap2Kbps > 0 ? p.cap2Kbps : p.capKbps;
        sim.RunTo(p.endS);
        const double room = sim.capKbps - sim.audioKbps;
        const int from = static_cast<int>(p.eventS), to = static_cast<int>(returnS);
        row.lowestPct = 100 * sim.Lowest(from, to) / kSenderMaxKbps;
        // Back at 90 % of what the cap leaves the video; under it when the cap fell.
        const double at = p.cap2Kbps > 0 && p.cap2Kbps < p.capKbps
                              ? sim.FirstUnder(room, returnS)
                              : sim.FirstAtLeast(0.9 * room, returnS);
        row.backS = at < 0 ? -1 : at - returnS;
        // The share of the bottleneck over the download.
        row.usedPct = 100 * sim.Mean(from, to, [](const PathSim::Second &s) {
            return s.sentKbps;
        }) / p.capKbps;
        // Once the download's own backlog has left the queue.
        row.queueMs = sim.MedianQueueMs(to + 1, end);
        break;
    }
    }
    row.table = sim.Table();
    return row;
}

// Every case the estimate is judged over.
inline std::vector<Profile> AllProfiles()
{
    using P = Profile;
    std::vector<Profile> all = {
        {"jitter 20 ms from the start", P::kJitter, 0, 0, 0, 0, 20},
        {"jitter 40 ms from the start", P::kJitter, 0, 0, 0, 0, 40},
        {"jitter 60 ms from the start", P::kJitter, 0, 0, 0, 0, 60},
        {"jitter 40 ms from T+8", P::kJitter, 8, 0, 0, 0, 40},
        {"jitter 60 ms from T+8", P::kJitter, 8, 0, 0, 0, 60},
        {"spikes 250 ms each 6 s", P::kJitter, 0, 0, 0, 0, 0, 250, 6000, 0, 40},
        {"spikes 250 ms each 6 s, jitter 20", P::kJitter, 0, 0, 0, 0, 20, 250, 6000, 0, 40},
        {"spikes 90 ms each 3 s", P::kJitter, 0, 0, 0, 0, 0, 90, 3000, 0, 40},
    };
    for (double hold : {0.5, 1.0, 2.0}) {
        for (double release : {0.0, 2000.0}) {
            char name[80];
            snprintf(name, sizeof(name), "hold %.1f s at T+10, let go %s", hold,
                     release > 0 ? "at 2000 kbit/s" : "at once");
            all.push_back({name, P::kHold, 10, hold, 0, 0, 0, 0, 0, release});
        }
    }
    all.push_back({"outage 1 s at T+10", P::kOutage, 10, 1});
    for (double jitter : {0.0, 40.0}) {
        for (double cap : {1000.0, 500.0, 256.0}) {
            char name[80];
            snprintf(name, sizeof(name), "cap %.0f at T+3%s", cap, jitter > 0 ? ", jitter 40" : "");
            all.push_back({name, P::kCap, 3, 0, cap, 0, jitter, 0, 0, 0, 18});
        }
    }
    all.push_back({"cap 1000, 500 from T+13", P::kCapStep, 13, 0, 1000, 500, 0, 0, 0, 0, 30});
    all.push_back({"cap 500, 1000 from T+13", P::kCapStep, 13, 0, 500, 1000, 0, 0, 0, 0, 30});
    all.push_back({"cap 500 with a 1 s hold at T+10, at once", P::kHold, 10, 1, 500});
    all.push_back(
        {"cap 500 with a 1 s hold at T+10, at 2000", P::kHold, 10, 1, 500, 0, 0, 0, 0, 2000});
    all.push_back(
        {"download at 1000 kbit/s, T+5 for 30 s", P::kDownload, 5, 30, 1000, 0, 0, 0, 0, 0, 50});
    all.push_back({"download T+5 for 30 s, cap 800 at its end", P::kDownload, 5, 30, 1000, 800, 0,
                   0, 0, 0, 50});
    return all;
}

}  // namespace zvtest

#endif
