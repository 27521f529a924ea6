#ifndef TMR_TEST_UTIL_H_
#define TMR_TEST_UTIL_H_

// Helpers shared by the timer tests: counters and bounded waits, the sentinel timer, expiry
// lateness, and a fixture that leaves the timer service stopped and empty after every test.

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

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

// Lateness of timer expiries measured on CLOCK_MONOTONIC against their nominal due time
// (start + duration).
//
// By design a start is applied at the next tick and the timer expires d ticks later: up to one
// tick late. The tick loop reads a millisecond clock and pays a late wake-up back with a
// shorter next sleep, so a timer started right after a late wake-up may fire by that much (and
// the clock's millisecond) early, never by a whole tick. A loaded machine may wake the thread
// late as well: every expiry gets a generous bound, and the median must stay within one and a
// half ticks.
constexpr int64_t kEarliestUs = -10000;
constexpr int64_t kTickUs = 10000;
constexpr int64_t kLoadSlackUs = 80000;
constexpr int64_t kMedianLateUs = kTickUs + 5000;

class Lateness {
public:
    void Add(int64_t lateUs) { m_us.push_back(lateUs); }
    void Check(const char *what)
    {
        ASSERT_FALSE(m_us.empty()) << what;
        std::vector<int64_t> sorted = m_us;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(sorted.front(), kEarliestUs) << what << ": fired a whole tick early";
        EXPECT_LE(sorted.back(), kTickUs + kLoadSlackUs) << what << ": fired far too late";
        EXPECT_LE(sorted[sorted.size() / 2], kMedianLateUs) << what << ": median lateness";
        RecordProperty(what, "min " + std::to_string(sorted.front()) + " us, p10 " +
                                 std::to_string(sorted[sorted.size() / 10]) + " us, median " +
                                 std::to_string(sorted[sorted.size() / 2]) + " us, p90 " +
                                 std::to_string(sorted[sorted.size() * 9 / 10]) + " us, max " +
                                 std::to_string(sorted.back()) + " us");
    }

private:
    static void RecordProperty(const char *key, const std::string &value)
    {
        ::testing::Test::RecordProperty(key, value);
        std::printf("%s lateness: %s\n", key, value.c_str());
    }
    std::vector<int64_t> m_us;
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
