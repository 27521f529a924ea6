#ifndef OSAK_DEADLINE_H_
#define OSAK_DEADLINE_H_

#include <stdint.h>
#include <time.h>

namespace osak {

constexpr long kNanosPerSecond = 1000000000L;

// Absolute deadline on the given clock, seconds and nanoseconds from now. The nanoseconds part
// is carried into the seconds so that it stays below one second, as the timed waits demand.
inline timespec DeadlineAfter(clockid_t clock, int64_t seconds, long nanos)
{
    timespec now{};
    clock_gettime(clock, &now);
    now.tv_sec += static_cast<time_t>(seconds);
    now.tv_nsec += nanos;
    if (now.tv_nsec >= kNanosPerSecond) {
        now.tv_nsec -= kNanosPerSecond;
        now.tv_sec += 1;
    }
    return now;
}

// The same for a time-out in milliseconds.
inline timespec DeadlineAfterMs(clockid_t clock, uint32_t ms)
{
    return DeadlineAfter(clock, ms / 1000u, static_cast<long>(ms % 1000u) * 1000000L);
}

}  // namespace osak

#endif
