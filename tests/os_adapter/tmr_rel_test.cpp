// Relative timers in real time, through the exported API: expiries against CLOCK_MONOTONIC and
// the tick thread's own passes, 2000 timers at once. Durations that wrap the wheel and the
// exact tick of each expiry are checked on the hand-turned clock (seam/).

#include <pthread.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using RelTimerTest = TimerTest;

// One expiry record per timer: when it was started, when it fired and in which pass of the
// tick loop, how often.
struct Shot {
    int64_t beforeUs = 0;  // read before the start call
    int64_t afterUs = 0;   // read after it returned
    uint32_t ms = 0;
    std::atomic<int> fires{0};
    std::atomic<int64_t> firstFireUs{0};
    std::atomic<int64_t> firstFirePass{-1};
    Counter *done = nullptr;

    int Start(OSAK_RelTimerHandle h)
    {
        beforeUs = MonotonicUs();
        int rc = OSAK_StartRelTimer(h, ms, this);
        afterUs = MonotonicUs();
        return rc;
    }
    // appliedIn: the pass that applied the start when it is known, else -1.
    Expiries::Expiry First(int64_t appliedIn) const
    {
        int64_t dueUs = int64_t{RoundedMs(ms)} * 1000;
        return {beforeUs + dueUs,    afterUs, appliedIn, appliedIn >= 0, dueUs, firstFireUs.load(),
                firstFirePass.load()};
    }
};

void ShotFired(void *user)
{
    Shot *shot = static_cast<Shot *>(user);
    int64_t now = MonotonicUs();
    if (shot->fires.fetch_add(1) == 0) {
        shot->firstFireUs.store(now);
        shot->firstFirePass.store(TickPace::Current());
    }
    shot->done->Add();
}

// Starts timers from a timer callback, so that the pass that applies the starts is known: the
// one after the callback's.
class Launcher {
public:
    explicit Launcher(std::function<int()> start) : m_start(std::move(start))
    {
        m_handle = OSAK_CreateRelTimerM(Fire, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
        EXPECT_NE(m_handle, nullptr);
    }
    ~Launcher() { EXPECT_EQ(OSAK_FreeRelTimer(m_handle), 0); }
    // True once the callback ran and every start it made succeeded.
    bool Launch()
    {
        if (OSAK_StartRelTimer(m_handle, 10, this) != 0 || !m_done.WaitFor(1)) {
            return false;
        }
        return m_result == 0;
    }
    int64_t AppliedIn() const { return m_pass + 1; }

private:
    static void Fire(void *user)
    {
        Launcher *l = static_cast<Launcher *>(user);
        l->m_pass = TickPace::Current();
        l->m_result = l->m_start();
        l->m_done.Add();
    }
    std::function<int()> m_start;
    OSAK_RelTimerHandle m_handle = nullptr;
    int64_t m_pass = -1;
    int m_result = -1;
    Counter m_done;
};

TEST_F(RelTimerTest, OneShotsFireInThePassThatReachesTheirTickAndKeepRealTime)
{
    const uint32_t durations[] = {10, 20, 30, 50, 100, 250, 500, 1000, 2000, 3000};
    const size_t kKinds = sizeof(durations) / sizeof(durations[0]);
    const int kRepeats = 3;
    Counter done;
    std::vector<Shot> shots(kKinds * kRepeats);
    std::vector<OSAK_RelTimerHandle> handles;
    for (size_t i = 0; i < shots.size(); ++i) {
        shots[i].ms = durations[i % kKinds];
        shots[i].done = &done;
        handles.push_back(OSAK_CreateRelTimerM(ShotFired, OSAK_RELTM_ONESHOT, __LINE__, __FILE__));
        ASSERT_NE(handles.back(), nullptr);
    }
    // The service runs once a timer exists; the pace hook goes in after it, to run first.
    TickPace pace;
    Launcher launcher([&] {
        int rc = 0;
        for (size_t i = 0; i < shots.size(); ++i) {
            rc |= shots[i].Start(handles[i]);
        }
        return rc;
    });
    ASSERT_TRUE(launcher.Launch());
    ASSERT_TRUE(done.WaitFor(static_cast<int>(shots.size())));
    WaitForSentinel(50);
    Expiries expiries;
    for (Shot &s : shots) {
        EXPECT_EQ(s.fires.load(), 1) << s.ms << " ms";
        expiries.Add(s.First(launcher.AppliedIn()));
    }
    expiries.Check("one-shot", pace.Passes());
    for (OSAK_RelTimerHandle h : handles) {
        EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    }
}

struct Periodic {
    int64_t beforeUs = 0;
    int64_t afterUs = 0;
    uint32_t ms = 0;
    int want = 0;
    std::mutex mutex;
    std::vector<int64_t> firesUs;
    std::vector<int64_t> firesPass;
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
        p->firesPass.push_back(TickPace::Current());
        reached = static_cast<int>(p->firesUs.size()) == p->want;
    }
    if (reached) {
        p->done->Add();
    }
}

TEST_F(RelTimerTest, PeriodicTimersKeepThePaceOfTheTickThread)
{
    // The k-th expiry is never a tick before start + k periods; the first comes in the pass
    // that reaches its tick, each later one in the first pass its tick allows after the
    // previous one. That a period is exactly its ticks, also when the thread falls behind, is
    // checked on the hand-turned clock.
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
    TickPace pace;
    Launcher launcher([&] {
        int rc = 0;
        for (size_t i = 0; i < timers.size(); ++i) {
            timers[i].beforeUs = MonotonicUs();
            rc |= OSAK_StartRelTimer(handles[i], timers[i].ms, &timers[i]);
            timers[i].afterUs = MonotonicUs();
        }
        return rc;
    });
    ASSERT_TRUE(launcher.Launch());
    ASSERT_TRUE(done.WaitFor(static_cast<int>(timers.size())));
    for (OSAK_RelTimerHandle h : handles) {
        EXPECT_EQ(OSAK_StopRelTimer_Safe(h, nullptr, nullptr), 0);
        EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    }
    WaitForSentinel(50);
    Expiries expiries;
    for (Periodic &p : timers) {
        std::lock_guard<std::mutex> lock(p.mutex);
        int64_t periodUs = int64_t{p.ms} * 1000;
        for (int k = 0; k < p.want; ++k) {
            int64_t from = k == 0 ? launcher.AppliedIn() : p.firesPass[k - 1];
            expiries.Add({p.beforeUs + (k + 1) * periodUs, p.afterUs, from, k == 0, periodUs,
                          p.firesUs[k], p.firesPass[k]});
        }
        if (p.ms == 10) {
            // One tick: it fires once in every pass, however many ticks a pass catches up.
            for (int k = 1; k < p.want; ++k) {
                EXPECT_EQ(p.firesPass[k], p.firesPass[k - 1] + 1) << "expiry " << k;
            }
        }
    }
    expiries.Check("periodic", pace.Passes());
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
    // Started from this thread while the tick thread runs: which pass applies each start is
    // a race, so each expiry is held to the first pass its tick allowed.
    TickPace pace;
    for (int i = 0; i < kTimers; ++i) {
        ASSERT_EQ(shots[i].Start(handles[i]), 0);
    }
    ASSERT_TRUE(done.WaitFor(kTimers));
    EXPECT_TRUE(Eventually([] { return __atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED) == 1000; }));
    WaitForSentinel(100);
    Expiries expiries;
    for (int i = 0; i < kTimers; ++i) {
        EXPECT_EQ(shots[i].fires.load(), 1) << "timer " << i;
        expiries.Add(shots[i].First(-1));
    }
    expiries.Check("2000 timers", pace.Passes());
    for (int i = 0; i < kTimers; i += 2) {
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
}

}  // namespace
}  // namespace tmrtest
