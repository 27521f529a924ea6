#ifndef MANUAL_CLOCK_H_
#define MANUAL_CLOCK_H_

// A hand-turned clock for the timer thread. The thread's sleep blocks until the test lets it
// wake after a chosen number of milliseconds; hooks and callbacks may advance the clock to
// stand for time they spend. One pass of the tick loop is then: the thread sleeps, the test
// releases it with the time slept, the hooks run, and the thread sleeps again.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "tmr_clock.h"
#include "../tmr_test_util.h"

namespace tmrtest {

class ManualClock {
public:
    static ManualClock &Get()
    {
        static ManualClock s_clock;
        return s_clock;
    }

    // Installs the clock, starting at the given tick and wall-clock readings.
    void Install(uint32_t ulTickMs, uint32_t ulWallSec)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ulNowMs = ulTickMs;
            m_ulWallSec = ulWallSec;
            m_ullSleeps = 0;
            m_ullReleases = 0;
            m_bFreeRun = false;
        }
        tmr_SetClock(&s_stTable);
    }

    // Lets the thread run freely (each sleep passes at once), stops it, restores the system
    // clocks.
    void StopAndUninstall()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bFreeRun = true;
            m_cond.notify_all();
        }
        OSAK_StopTimerTask();
        tmr_SetClock(nullptr);
    }

    // Waits until the thread is in a sleep that was not released yet; the requested sleep in
    // microseconds, or 0 when the bound ran out.
    uint32_t WaitSleeping()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        bool bOk = m_cond.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                   [&] { return m_ullSleeps > m_ullReleases; });
        EXPECT_TRUE(bOk) << "the timer thread did not come back to its sleep";
        return bOk ? m_ulRequestedUs : 0;
    }

    // One pass: the pending sleep lasts ulSleptMs, then the hooks run and the thread sleeps
    // again. Returns the sleep requested by the next pass (microseconds).
    uint32_t Pass(uint32_t ulSleptMs)
    {
        WaitSleeping();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ulNowMs += ulSleptMs;
            m_ullReleases = m_ullSleeps;
            m_cond.notify_all();
        }
        return WaitSleeping();
    }

    // Time spent by a hook or callback, or a wall-clock step.
    void AdvanceMs(uint32_t ulMs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ulNowMs += ulMs;
    }
    void SetWallSec(uint32_t ulSec)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ulWallSec = ulSec;
    }
    uint32_t WallSec()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ulWallSec;
    }

private:
    static uint32_t TickMs() { return Get().NowMs(); }
    static void SleepUs(uint32_t ulUs) { Get().Sleep(ulUs); }
    static uint32_t Wall() { return Get().WallSec(); }

    uint32_t NowMs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ulNowMs;
    }

    void Sleep(uint32_t ulUs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_bFreeRun) {
            m_ulNowMs += ulUs / 1000;
            return;
        }
        m_ulRequestedUs = ulUs;
        uint64_t ullMine = ++m_ullSleeps;
        m_cond.notify_all();
        // Bounded like every wait: a test that forgets its thread lets it go after the bound.
        bool bReleased = m_cond.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                         [&] { return m_ullReleases >= ullMine || m_bFreeRun; });
        if (!bReleased) {
            m_ullReleases = ullMine;
            m_ulNowMs += ulUs / 1000;
        }
    }

    static const TmrClock s_stTable;

    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint32_t m_ulNowMs = 0;
    uint32_t m_ulWallSec = 0;
    uint32_t m_ulRequestedUs = 0;
    uint64_t m_ullSleeps = 0;
    uint64_t m_ullReleases = 0;
    bool m_bFreeRun = false;
};

inline const TmrClock ManualClock::s_stTable = {ManualClock::TickMs, ManualClock::SleepUs,
                                                ManualClock::Wall};

// Fixture: the timer thread runs on the hand-turned clock and sleeps at the start of a test.
class ManualTimerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kStartMs = 0xFFFFF000u;  // wraps during the tests
    static constexpr uint32_t kStartWall = 1700000000u;

    void SetUp() override
    {
        Clock().Install(kStartMs, kStartWall);
        ASSERT_EQ(OSAK_StartTimerTask(nullptr, nullptr), 0);
        Clock().WaitSleeping();
    }
    void TearDown() override
    {
        Clock().StopAndUninstall();
        OSAK_TimerRegDebugTrace(nullptr);
        EXPECT_EQ(__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED), 0);
        EXPECT_EQ(__atomic_load_n(&g_abstmNum, __ATOMIC_RELAXED), 0);
    }
    static ManualClock &Clock() { return ManualClock::Get(); }

    // n passes of exactly one tick each.
    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            Clock().Pass(10);
        }
    }
};

}  // namespace tmrtest

// Read-outs inside the library (not exported).
uint32_t reltmr_Cursor(void);
bool abstmr_PatternOf(OSAK_AbsTimerHandle hTimer, struct tm *pstOut);

#endif
