// Benchmarks of the timer service.
//
// Start+stop: what a caller pays to arm and disarm a relative timer (validation under the
// index lock and two posted deferred calls), beside arming and disarming a POSIX timer
// (timer_settime on a SIGEV_NONE timer), the system's own per-timer interface.
//
// Tick cost: the CPU time of the timer thread per second of wall time, read from its thread
// CPU clock over five seconds (three times; the median is the figure), with no timer, with 2000 armed timers that do not expire in the
// window, and with 2000 periodic timers of 100 ms to 2 s that keep expiring.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "nuv_os_adapter.h"

namespace {

void Nothing(void *) {}

void BM_RelTimerStartStop(benchmark::State &state)
{
    OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(Nothing, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    if (h == nullptr) {
        state.SkipWithError("no timer");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(OSAK_StartRelTimer(h, 60000, nullptr));
        benchmark::DoNotOptimize(OSAK_StopRelTimer_Safe(h, nullptr, nullptr));
    }
    OSAK_FreeRelTimer(h);
    OSAK_StopTimerTask();
}
BENCHMARK(BM_RelTimerStartStop);

void BM_PosixTimerArmDisarm(benchmark::State &state)
{
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_NONE;
    timer_t t;
    if (timer_create(CLOCK_MONOTONIC, &ev, &t) != 0) {
        state.SkipWithError("timer_create");
        return;
    }
    struct itimerspec arm {};
    arm.it_value.tv_sec = 60;
    struct itimerspec disarm {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(timer_settime(t, 0, &arm, nullptr));
        benchmark::DoNotOptimize(timer_settime(t, 0, &disarm, nullptr));
    }
    timer_delete(t);
}
BENCHMARK(BM_PosixTimerArmDisarm);

int64_t ThreadCpuNs(pthread_t thread)
{
    clockid_t clock;
    struct timespec ts;
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
        return -1;
    }
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MonoNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Arg 0: timers; arg 1: 0 armed far beyond the window, 1 periodic and expiring.
void BM_TickThreadCpu(benchmark::State &state)
{
    const int timers = static_cast<int>(state.range(0));
    const bool expiring = state.range(1) != 0;
    std::vector<OSAK_RelTimerHandle> handles;
    for (int i = 0; i < timers; ++i) {
        OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(
            Nothing, expiring ? OSAK_RELTM_PERIODIC : OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
        if (h == nullptr) {
            state.SkipWithError("no timer");
            return;
        }
        // Spread over the wheel: near lists, far lists and several revolutions.
        uint32_t ms = expiring ? 100 + static_cast<uint32_t>(i * 953 % 1900)
                               : 100000 + static_cast<uint32_t>(i * 7919 % 50000);
        OSAK_StartRelTimer(h, ms, nullptr);
        handles.push_back(h);
    }
    OSAK_StartTimerTask(nullptr, nullptr);
    pthread_t tick = petimer_getTreadId();
    double pct = 0;
    for (auto _ : state) {
        int64_t cpu0 = ThreadCpuNs(tick);
        int64_t wall0 = MonoNs();
        struct timespec window = {5, 0};
        nanosleep(&window, nullptr);  // measuring a window of wall time, not synchronising
        int64_t cpu1 = ThreadCpuNs(tick);
        int64_t wall1 = MonoNs();
        pct = 100.0 * static_cast<double>(cpu1 - cpu0) / static_cast<double>(wall1 - wall0);
    }
    state.counters["tick_cpu_pct"] = pct;
    for (OSAK_RelTimerHandle h : handles) {
        OSAK_FreeRelTimer(h);
    }
    OSAK_StopTimerTask();
}
BENCHMARK(BM_TickThreadCpu)
    ->Args({0, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
