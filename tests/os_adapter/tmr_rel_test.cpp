// Relative timers in real time, through the exported API: firing times on CLOCK_MONOTONIC,
// 2000 timers at once, stops from inside and outside callbacks, handles, limits.

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using RelTimerTest = TimerTest;

// One expiry record per timer: when it was started, when it fired, how often.
struct Shot {
    int64_t startUs = 0;
    uint32_t ms = 0;
    std::atomic<int> fires{0};
    std::atomic<int64_t> firstFireUs{0};
    Counter *done = nullptr;
};

void ShotFired(void *user)
{
    Shot *shot = static_cast<Shot *>(user);
    int64_t now = MonotonicUs();
    if (shot->fires.fetch_add(1) == 0) {
        shot->firstFireUs.store(now);
    }
    shot->done->Add();
}

TEST_F(RelTimerTest, OneShotsFireWithinATickOfTheirDueTime)
{
    const uint32_t durations[] = {10, 20, 30, 50, 100, 250, 500, 1000, 2000, 3000};
    const int kRepeats = 3;
    Counter done;
    std::vector<Shot> shots(sizeof(durations) / sizeof(durations[0]) * kRepeats);
    std::vector<OSAK_RelTimerHandle> handles;
    for (size_t i = 0; i < shots.size(); ++i) {
        shots[i].ms = durations[i % (sizeof(durations) / sizeof(durations[0]))];
        shots[i].done = &done;
        handles.push_back(OSAK_CreateRelTimerM(ShotFired, OSAK_RELTM_ONESHOT, __LINE__, __FILE__));
        ASSERT_NE(handles.back(), nullptr);
    }
    for (size_t i = 0; i < shots.size(); ++i) {
        shots[i].startUs = MonotonicUs();
        ASSERT_EQ(OSAK_StartRelTimer(handles[i], shots[i].ms, &shots[i]), 0);
    }
    ASSERT_TRUE(done.WaitFor(static_cast<int>(shots.size())));
    Lateness late;
    for (Shot &s : shots) {
        EXPECT_EQ(s.fires.load(), 1) << s.ms << " ms";
        late.Add(s.firstFireUs.load() - s.startUs - int64_t{s.ms} * 1000);
    }
    late.Check("one-shot");
    for (OSAK_RelTimerHandle h : handles) {
        EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    }
}

struct Periodic {
    int64_t startUs = 0;
    uint32_t ms = 0;
    int want = 0;
    std::mutex mutex;
    std::vector<int64_t> firesUs;
    Counter *done = nullptr;
};

void PeriodicFired(void *user)
{
    Periodic *p = static_cast<Periodic *>(user);
    int64_t now = MonotonicUs();
    bool reached;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        p->firesUs.push_back(now);
        reached = static_cast<int>(p->firesUs.size()) == p->want;
    }
    if (reached) {
        p->done->Add();
    }
}

TEST_F(RelTimerTest, PeriodicTimersKeepTheirPeriod)
{
    // With every period one tick too long, the 100 ms timer would be 150 ms late at its 15th
    // expiry and the 30 ms one 300 ms at its 30th.
    struct Case {
        uint32_t ms;
        int fires;
    };
    const Case cases[] = {{10, 100}, {30, 30}, {100, 15}, {700, 3}};
    Counter done;
    std::vector<Periodic> timers(sizeof(cases) / sizeof(cases[0]));
    std::vector<OSAK_RelTimerHandle> handles;
    for (size_t i = 0; i < timers.size(); ++i) {
        timers[i].ms = cases[i].ms;
        timers[i].want = cases[i].fires;
        timers[i].done = &done;
        handles.push_back(
            OSAK_CreateRelTimerM(PeriodicFired, OSAK_RELTM_PERIODIC, __LINE__, __FILE__));
        ASSERT_NE(handles.back(), nullptr);
    }
    for (size_t i = 0; i < timers.size(); ++i) {
        timers[i].startUs = MonotonicUs();
        ASSERT_EQ(OSAK_StartRelTimer(handles[i], timers[i].ms, &timers[i]), 0);
    }
    ASSERT_TRUE(done.WaitFor(static_cast<int>(timers.size())));
    for (OSAK_RelTimerHandle h : handles) {
        EXPECT_EQ(OSAK_StopRelTimer_Safe(h, nullptr, nullptr), 0);
        EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    }
    Lateness late;
    for (Periodic &p : timers) {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.ms == 10) {
            // One tick: in a pass that catches up several ticks it fires once, so its expiries
            // cannot be matched one to one. Its mean period shows the rate (20 ms if every
            // period were a tick too long).
            double meanUs =
                static_cast<double>(p.firesUs[p.want - 1] - p.firesUs[0]) / (p.want - 1);
            EXPECT_GE(meanUs, 9900.0);
            EXPECT_LE(meanUs, 12500.0);
            continue;
        }
        for (int k = 0; k < p.want; ++k) {
            late.Add(p.firesUs[k] - p.startUs - int64_t{k + 1} * p.ms * 1000);
        }
    }
    late.Check("periodic");
}

TEST_F(RelTimerTest, TwoThousandTimersNoneLostDoubledOrEarly)
{
    const int kTimers = 2000;
    Counter done;
    std::vector<Shot> shots(kTimers);
    std::vector<OSAK_RelTimerHandle> handles(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        // Half free themselves after firing.
        uint32_t mode = i % 2 == 0 ? OSAK_RELTM_ONESHOT : OSAK_RELTM_ONESHOT_FREE;
        handles[i] = OSAK_CreateRelTimerM(ShotFired, mode, __LINE__, __FILE__);
        ASSERT_NE(handles[i], nullptr) << i;
        shots[i].ms = 10 + static_cast<uint32_t>(i * 7 % 1500);
        shots[i].done = &done;
    }
    EXPECT_EQ(g_reltmNum, kTimers);
    EXPECT_EQ(OSAK_CreateRelTimerM(ShotFired, 0, __LINE__, __FILE__), nullptr) << "2001st";
    for (int i = 0; i < kTimers; ++i) {
        shots[i].startUs = MonotonicUs();
        ASSERT_EQ(OSAK_StartRelTimer(handles[i], shots[i].ms, &shots[i]), 0);
    }
    ASSERT_TRUE(done.WaitFor(kTimers));
    EXPECT_TRUE(Eventually([] { return __atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED) == 1000; }));
    WaitForSentinel(100);
    Lateness late;
    for (int i = 0; i < kTimers; ++i) {
        EXPECT_EQ(shots[i].fires.load(), 1) << "timer " << i;
        late.Add(shots[i].firstFireUs.load() - shots[i].startUs - int64_t{shots[i].ms} * 1000);
    }
    late.Check("2000 timers");
    for (int i = 0; i < kTimers; i += 2) {
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
}

TEST_F(RelTimerTest, DurationsThatWrapTheWheelFireOnceOnTime)
{
    // 1023 ticks waits in a near list, 1024 and 1025 in a far list one revolution on.
    const uint32_t durations[] = {10230, 10235, 10250};
    Counter done;
    std::vector<Shot> shots(3);
    std::vector<OSAK_RelTimerHandle> handles;
    for (size_t i = 0; i < shots.size(); ++i) {
        shots[i].ms = durations[i];
        shots[i].done = &done;
        handles.push_back(OSAK_CreateRelTimerM(ShotFired, OSAK_RELTM_ONESHOT, __LINE__, __FILE__));
        ASSERT_NE(handles.back(), nullptr);
        shots[i].startUs = MonotonicUs();
        ASSERT_EQ(OSAK_StartRelTimer(handles.back(), shots[i].ms, &shots[i]), 0);
    }
    ASSERT_TRUE(done.WaitFor(3));
    WaitForSentinel(50);
    Lateness late;
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].fires.load(), 1) << durations[i];
        // 10235 ms rounds to 1024 ticks: due at 10240 ms.
        late.Add(shots[i].firstFireUs.load() - shots[i].startUs -
                 int64_t{RoundedMs(durations[i])} * 1000);
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
    late.Check("wheel wrap");
}

}  // namespace
}  // namespace tmrtest
