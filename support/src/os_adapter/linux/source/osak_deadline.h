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

}  // namespace osak

#endif
