#ifndef NUV_CLOCK_HOOKS_H_
#define NUV_CLOCK_HOOKS_H_

// The test executable defines clock_gettime and settimeofday itself. Being part of the
// executable, these definitions come first in symbol lookup, so the adapter library calls
// them instead of the C library's. That lets a test step the wall clock, pin the monotonic
// clock to a chosen reading, and see what the adapter would have set the system clock to -
// without touching the machine's clock.

#include <atomic>
#include <cstdint>
#include <sys/time.h>

namespace nuvtest {

struct ClockHooks {
    // Added to every CLOCK_REALTIME reading (a wall-clock step as the adapter sees it).
    static std::atomic<int64_t> realtimeShiftSec;
    // When set, CLOCK_MONOTONIC reads exactly monoSec/monoNsec.
    static std::atomic<bool> monoFixed;
    static std::atomic<int64_t> monoSec;
    static std::atomic<int64_t> monoNsec;
    // When non-negative, CLOCK_MONOTONIC keeps its real seconds but reads this many nanoseconds.
    static std::atomic<int64_t> monoPinnedNsec;

    // What settimeofday was last asked to do; the real clock is never set.
    static std::atomic<int> setCalls;
    static timeval lastTime;
    static bool lastHadTime;
    static int lastMinutesWest;
    static bool lastHadZone;

    static void Reset();
};

// Restores the real clocks when a test scope ends.
struct ClockHooksScope {
    ClockHooksScope() { ClockHooks::Reset(); }
    ~ClockHooksScope() { ClockHooks::Reset(); }
};

}  // namespace nuvtest

#endif
