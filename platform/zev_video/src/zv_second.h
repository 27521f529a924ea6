#ifndef ZV_SECOND_H_
#define ZV_SECOND_H_

// A stream's once-a-second figures (bit rate, frame rate): what was counted since the window
// began, turned into rates over the time the window really lasted when a tick closes it. The
// engine's tick comes every 20 ms, but on a loaded machine its thread may be held back for a
// few tenths of a second: a window of 1.4 s read as one second would overstate its rate by 40 %.
//
// Nothing here reads a clock or takes a lock: the caller gives every time and serialises the
// calls, so the tests drive it on a made-up clock.

#include <chrono>
#include <cstdint>

namespace zv {

class SecondWindow {
public:
    using Time = std::chrono::steady_clock::time_point;

    explicit SecondWindow(Time start) : start_(start) {}

    void AddBytes(uint64_t n) { bytes_ += n; }
    void AddFrame() { ++frames_; }

    // At a tick: once a second or more has passed since the window began, its rates become the
    // last second's and a new window begins at `now` (true). Before that, nothing changes.
    bool Roll(Time now)
    {
        if (now - start_ < std::chrono::seconds(1)) {
            return false;
        }
        const double secs = std::chrono::duration<double>(now - start_).count();
        kbps_ = static_cast<uint32_t>(static_cast<double>(bytes_) * 8 / 1000 / secs);
        fps_ = static_cast<double>(frames_) / secs;
        Restart(now);
        return true;
    }
    // Nothing counted, a new window from `now`; the last second's rates stay.
    void Restart(Time now)
    {
        start_ = now;
        bytes_ = 0;
        frames_ = 0;
    }

    // The last closed window's bit rate (kbit/s, rounded down) and frames a second.
    uint32_t Kbps() const { return kbps_; }
    double Fps() const { return fps_; }

private:
    Time start_;
    uint64_t bytes_ = 0;
    uint32_t frames_ = 0;
    uint32_t kbps_ = 0;
    double fps_ = 0;
};

}  // namespace zv

#endif
