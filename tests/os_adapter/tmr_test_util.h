#ifndef TMR_TEST_UTIL_H_
#define TMR_TEST_UTIL_H_

// Helpers shared by the timer tests: counters and bounded waits, the sentinel timer, the tick
// thread's pace and expiries checked against it, and a fixture that leaves the timer service stopped and empty after every test.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nuv_os_adapter.h"
#include "osak_timer.h"
#include "test_support.h"

namespace tmrtest {

// Every wait in these tests ends after this long, loaded machine or not.
constexpr int kWaitMs = 20000;

using nuvtest::MonotonicUs;

// A duration as the timer service counts it: rounded to the nearest 10 ms, at least 10.
inline uint32_t RoundedMs(uint32_t ms)
{
    uint32_t ticks = (ms + 5) / 10;
    return ticks == 0 ? 10 : ticks * 10;
}

using nuvtest::Counter;

// A timer callback that counts its expiries on the Counter given as user data.
inline void AddOne(void *pCounter)
{
    static_cast<Counter *>(pCounter)->Add();
}

// A one-shot timer started last, due after everything else: once it fired, any late or
// doubled expiry of the timers started before it would have happened.
inline void WaitForSentinel(uint32_t ms)
{
    Counter fired;
    OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(h, ms, &fired), 0);
    ASSERT_TRUE(fired.WaitFor(1));
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

// An absolute-timer pattern that matches every second.
inline struct tm AnyTime()
{
    return nuvtest::Calendar(-1, -1, -1, -1, -1, -1);
}

// The lines the timer service hands to its debug hook (register DebugLines::Hook).
struct DebugLines {
    static std::vector<std::string> &Get()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static void Hook(const char *text) { Get().push_back(text); }
};

using nuvtest::Eventually;

// The tick thread's own pace, seen by a tick hook that runs first in every pass of the tick
// loop (hooks run newest first: install it once the timer service runs). On a loaded machine
// the thread wakes late, sometimes by many ticks, and a timer can only be blamed for what the
// passes of the thread that fires it show: the real-time tests measure expiries against these
// passes instead of against the wall clock alone.
class TickPace {
public:
    struct Pass {
        int64_t us;      // when the hook ran, on CLOCK_MONOTONIC
        int64_t ticks;   // ticks the pass handed to the hooks
        bool disturbed;  // preempted since the previous pass: `us` may be late by that
    };

    TickPace()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Log().clear();
            Log().reserve(1 << 16);
            LastSwitches() = -1;
            CurrentPass().store(-1);
        }
        EXPECT_EQ(petimer_register_tickhook(Hook, 1), 0);
    }
    ~TickPace() { petimer_deregister_tickhook(Hook); }
    TickPace(const TickPace &) = delete;
    TickPace &operator=(const TickPace &) = delete;

    // Index of the pass now running, for timer callbacks (-1 before the first).
    static int64_t Current() { return CurrentPass().load(); }

    std::vector<Pass> Passes()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Log();
    }

private:
    static void Hook(int64_t llTicks)
    {
        int64_t now = MonotonicUs();
        // Involuntary context switches of this thread: one since the previous pass may fall
        // between the loop's clock reading and this hook, which would make `now` late.
        struct rusage ru;
        long switches = getrusage(RUSAGE_THREAD, &ru) == 0 ? ru.ru_nivcsw : -2;
        std::lock_guard<std::mutex> lock(Mutex());
        bool disturbed = switches != LastSwitches() || switches < 0;
        LastSwitches() = switches;
        Log().push_back(Pass{now, llTicks, disturbed});
        CurrentPass().store(static_cast<int64_t>(Log().size()) - 1);
    }
    static std::mutex &Mutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::vector<Pass> &Log()
    {
        static std::vector<Pass> s_log;
        return s_log;
    }
    static long &LastSwitches()
    {
        static long s_switches = -1;
        return s_switches;
    }
    static std::atomic<int64_t> &CurrentPass()
    {
        static std::atomic<int64_t> s_pass{-1};
        return s_pass;
    }
};

// Expiries of relative timers in real time, checked against the tick thread's passes.
//
// A start is applied by the next pass and the timer expires d ticks after that pass's last
// tick, in the pass whose tick count reaches them. The tick loop reads a millisecond clock
// and pays a late wake-up back at once with extra ticks and a shorter next sleep, so its tick
// count stays within a tick of real time whatever the load; a timer started while such a lag
// is unpaid may fire by that much (and the clock's millisecond) early, never by a whole tick.
// Each expiry must
//  - not come a whole tick before its nominal time (start + k periods), load or not;
//  - when the pass that applied its start is known (a start made from a timer callback is
//    applied by the next pass), come in exactly the pass whose tick count reaches the due
//    tick;
//  - otherwise come in the first pass that the due tick allowed: before the pass that fired
//    it, no pass ran half a tick or more after d ticks from the latest pass that can have
//    applied its start. A thread that lost ticks or counted them too slowly fails this; a
//    thread that merely woke late under load does not.
// Over the whole run, real time less ten milliseconds per tick handed out must stay within a
// tick either way: the loop's clock and sleep keep real time.
constexpr int64_t kTickUs = 10000;
constexpr int64_t kEarliestUs = -(kTickUs + 1000);
// A timer that fired in the first pass its due tick allowed leaves, before that pass, no pass
// later than its due time less the tick count's lag against real time (below a tick): at most
// a millisecond after it. Half a tick is the bound.
constexpr int64_t kPaceLateUs = kTickUs / 2;
constexpr int64_t kPaceSpreadUs = 2 * kTickUs;

class Expiries {
public:
    struct Expiry {
        int64_t nominalUs;  // start (read before the start call) + k periods
        int64_t fromUs;     // read after the start call returned, when fromPass is -1
        int64_t fromPass;   // the pass that applied the start, or no earlier than it
        bool exact;         // fromPass is the pass that applied the start
        int64_t periodUs;   // the duration as the service rounds it
        int64_t firedUs;
        int64_t firedPass;
    };

    void Add(const Expiry &e) { m_all.push_back(e); }

    void Check(const char *what, const std::vector<TickPace::Pass> &passes)
    {
        ASSERT_FALSE(m_all.empty()) << what;
        ASSERT_FALSE(passes.empty()) << what;
        std::vector<int64_t> ticks(passes.size());  // handed out up to and with each pass
        for (size_t i = 0; i < passes.size(); ++i) {
            ticks[i] = (i == 0 ? 0 : ticks[i - 1]) + passes[i].ticks;
        }
        std::vector<int64_t> late;
        int64_t paceMax = INT64_MIN;
        for (const Expiry &e : m_all) {
            int64_t lateUs = e.firedUs - e.nominalUs;
            late.push_back(lateUs);
            EXPECT_GT(lateUs, kEarliestUs) << what << ": fired a whole tick early";
            size_t from =
                e.fromPass >= 0 ? static_cast<size_t>(e.fromPass) : FirstPassAt(passes, e.fromUs);
            ASSERT_LT(from, passes.size()) << what;
            ASSERT_GE(e.firedPass, 0) << what;
            size_t fired = static_cast<size_t>(e.firedPass);
            if (e.exact) {
                int64_t due = ticks[from] + e.periodUs / kTickUs;
                size_t want = from;
                while (want < passes.size() && ticks[want] < due) {
                    ++want;
                }
                EXPECT_EQ(fired, want) << what << ": not in the pass that reached its due tick";
                continue;
            }
            int64_t pace = PaceLateUs(passes, from, fired, e.periodUs);
            paceMax = std::max(paceMax, pace);
            EXPECT_LT(pace, kPaceLateUs) << what << ": a pass " << pace << " us after the due "
                                         << "time went by before the one that fired it";
        }
        int64_t spread = PaceSpreadUs(passes, ticks);
        EXPECT_LE(spread, kPaceSpreadUs) << what << ": the tick count drifted from real time";
        size_t disturbed = 0;
        for (const TickPace::Pass &p : passes) {
            disturbed += p.disturbed ? 1 : 0;
        }
        std::sort(late.begin(), late.end());
        std::string text = "lateness min " + std::to_string(late.front()) + " us, median " +
                           std::to_string(late[late.size() / 2]) + " us, max " +
                           std::to_string(late.back()) + " us; ";
        if (paceMax != INT64_MIN) {
            text += "against the passes max " + std::to_string(paceMax) + " us; ";
        }
        Report(what, text + "tick count spread " + std::to_string(spread) + " us over " +
                         std::to_string(passes.size()) + " passes, " + std::to_string(disturbed) +
                         " preempted");
    }

private:
    static size_t FirstPassAt(const std::vector<TickPace::Pass> &passes, int64_t us)
    {
        size_t i = 0;
        while (i < passes.size() && passes[i].us < us) {
            ++i;
        }
        return i;
    }
    // How long after pass `from` plus the duration the last undisturbed pass before the firing
    // one ran (minus the duration when there was none).
    static int64_t PaceLateUs(const std::vector<TickPace::Pass> &passes, size_t from, size_t fired,
                              int64_t durationUs)
    {
        int64_t last = INT64_MIN;
        for (size_t i = from + 1; i < fired && i < passes.size(); ++i) {
            if (!passes[i].disturbed) {
                last = passes[i].us;
            }
        }
        return last == INT64_MIN ? -durationUs : last - passes[from].us - durationUs;
    }
    // Real time less ten milliseconds per tick handed out since the first pass: its spread
    // over the undisturbed passes.
    static int64_t PaceSpreadUs(const std::vector<TickPace::Pass> &passes,
                                const std::vector<int64_t> &ticks)
    {
        int64_t lo = INT64_MAX;
        int64_t hi = INT64_MIN;
        for (size_t i = 1; i < passes.size(); ++i) {
            if (passes[i].disturbed) {
                continue;
            }
            int64_t off = passes[i].us - passes[0].us - (ticks[i] - ticks[0]) * kTickUs;
            lo = std::min(lo, off);
            hi = std::max(hi, off);
        }
        return hi >= lo ? hi - lo : 0;
    }
    static void Report(const char *key, const std::string &value)
    {
        ::testing::Test::RecordProperty(key, value);
        std::printf("%s: %s\n", key, value.c_str());
    }

    std::vector<Expiry> m_all;
};

// Restores the default table size when a test that changed it ends, however it ends.
struct RelLimit {
    explicit RelLimit(uint32_t max)
    {
        OSAK_StopTimerTask();
        OSAK_TMRSetMaxReltmNum(max);
    }
    ~RelLimit()
    {
        OSAK_StopTimerTask();
        OSAK_TMRSetMaxReltmNum(2000);
    }
};

// Stops the timer service after each test, so that every test starts from a stopped service
// with fresh tables, whether the tests run in one process or one process each.
class TimerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        OSAK_StopTimerTask();
        OSAK_TimerRegDebugTrace(nullptr);
        EXPECT_EQ(__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED), 0);
        EXPECT_EQ(__atomic_load_n(&g_abstmNum, __ATOMIC_RELAXED), 0);
    }
};

}  // namespace tmrtest

#endif
