#include "clock_hooks.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace nuvtest {

std::atomic<int64_t> ClockHooks::realtimeShiftSec{0};
std::atomic<bool> ClockHooks::monoFixed{false};
std::atomic<int64_t> ClockHooks::monoSec{0};
std::atomic<int64_t> ClockHooks::monoNsec{0};
std::atomic<int64_t> ClockHooks::monoPinnedNsec{-1};
std::atomic<int> ClockHooks::setCalls{0};
timeval ClockHooks::lastTime{};
bool ClockHooks::lastHadTime = false;
int ClockHooks::lastMinutesWest = 0;
bool ClockHooks::lastHadZone = false;

void ClockHooks::Reset()
{
    realtimeShiftSec = 0;
    monoFixed = false;
    monoPinnedNsec = -1;
    setCalls = 0;
    lastTime = timeval{};
    lastHadTime = false;
    lastMinutesWest = 0;
    lastHadZone = false;
}

}  // namespace nuvtest

using nuvtest::ClockHooks;

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id,
                                                                    struct timespec *tp) noexcept
{
    int r = static_cast<int>(syscall(SYS_clock_gettime, id, tp));
    if (r != 0) {
        return r;
    }
    if (id == CLOCK_REALTIME) {
        tp->tv_sec += static_cast<time_t>(ClockHooks::realtimeShiftSec.load());
    } else if (id == CLOCK_MONOTONIC) {
        if (ClockHooks::monoFixed) {
            tp->tv_sec = static_cast<time_t>(ClockHooks::monoSec.load());
            tp->tv_nsec = static_cast<long>(ClockHooks::monoNsec.load());
        } else if (ClockHooks::monoPinnedNsec >= 0) {
            tp->tv_nsec = static_cast<long>(ClockHooks::monoPinnedNsec.load());
        }
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int settimeofday(
    const struct timeval *tv, const struct timezone *tz) noexcept
{
    ClockHooks::lastHadTime = tv != nullptr;
    if (tv != nullptr) {
        ClockHooks::lastTime = *tv;
    }
    ClockHooks::lastHadZone = tz != nullptr;
    if (tz != nullptr) {
        ClockHooks::lastMinutesWest = tz->tz_minuteswest;
    }
    ++ClockHooks::setCalls;
    return 0;
}
