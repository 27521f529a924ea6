// The tick loop on a hand-turned clock: the sleep it asks for and the ticks it hands to the
// hooks when hooks take time and sleeps overrun.

#include <mutex>
#include <vector>

#include "manual_clock.h"

namespace tmrtest {
namespace {

// A period-1 hook that records the ticks of every pass and may stand for busy time.
struct Recorder {
    std::mutex mutex;
    std::vector<int64_t> ticks;
    uint32_t busyMs = 0;  // spent by the next call

    static Recorder &Get()
    {
        static Recorder s_rec;
        return s_rec;
    }
    static void Hook(int64_t llTicks)
    {
        Recorder &r = Get();
        uint32_t busy;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            r.ticks.push_back(llTicks);
            busy = r.busyMs;
            r.busyMs = 0;
        }
        if (busy != 0) {
            ManualClock::Get().AdvanceMs(busy);
        }
    }
    std::vector<int64_t> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int64_t> out;
        out.swap(ticks);
        return out;
    }
    void SpendNext(uint32_t ms)
    {
        std::lock_guard<std::mutex> lock(mutex);
        busyMs = ms;
    }
};

class TickLoopTest : public ManualTimerTest {
protected:
    void SetUp() override
    {
        ManualTimerTest::SetUp();
        Recorder::Get().Take();
        ASSERT_EQ(petimer_register_tickhook(Recorder::Hook, 1), 0);
    }
    void TearDown() override
    {
        petimer_deregister_tickhook(Recorder::Hook);
        ManualTimerTest::TearDown();
    }
};

TEST_F(TickLoopTest, ExactSleepsGiveOneTickPerPass)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Clock().Pass(10), 10000u);
    }
    EXPECT_EQ(Recorder::Get().Take(), std::vector<int64_t>(5, 1));
}

TEST_F(TickLoopTest, OverrunsArePaidBackAsExtraTicks)
{
    // Every pass measures 13 ms asleep whatever it asked for: drift -3, -6, -9, -12 gives one
    // extra tick and -2, and so on. Each pass asks for the grid sleep less the unpaid overrun.
    std::vector<uint32_t> asked;
    for (int i = 0; i < 10; ++i) {
        asked.push_back(Clock().Pass(13));
    }
    EXPECT_EQ(Recorder::Get().Take(), (std::vector<int64_t>{1, 1, 1, 2, 1, 1, 2, 1, 1, 2}));
    EXPECT_EQ(asked,
              (std::vector<uint32_t>{7000, 4000, 1000, 8000, 5000, 2000, 9000, 6000, 3000, 10000}));
}

TEST_F(TickLoopTest, ShortenedSleepKeepsTheWheelOnTime)
{
    // Each sleep overruns what it asked for by 3 ms: the next one asks 3 ms less, so the passes
    // stay 10 ms apart and each turns the wheel once.
    uint32_t askedUs = 10000;
    for (int i = 0; i < 10; ++i) {
        askedUs = Clock().Pass(askedUs / 1000 + 3);
        EXPECT_EQ(askedUs, 7000u);
    }
    EXPECT_EQ(Recorder::Get().Take(), std::vector<int64_t>(10, 1));
}

TEST_F(TickLoopTest, HookTimeShortensTheNextSleepAndAddsTicks)
{
    Recorder::Get().SpendNext(25);
    EXPECT_EQ(Clock().Pass(10), 5000u);  // back on the 10 ms grid
    EXPECT_EQ(Clock().Pass(5), 10000u);
    EXPECT_EQ(Recorder::Get().Take(), (std::vector<int64_t>{1, 3}));
}

TEST_F(TickLoopTest, LongStallIsCaughtUpInOnePass)
{
    Clock().Pass(3600000);  // an hour asleep
    EXPECT_EQ(Recorder::Get().Take(), std::vector<int64_t>{360000});
}

std::vector<int64_t> g_slowCalls;
void SlowHook(int64_t llCount)
{
    g_slowCalls.push_back(llCount);  // the timer thread only; read after the thread sleeps
}

TEST_F(TickLoopTest, HookOfPeriod100RunsEveryHundredthPass)
{
    g_slowCalls.clear();
    ASSERT_EQ(petimer_register_tickhook(SlowHook, 100), 0);
    Ticks(250);
    EXPECT_EQ(g_slowCalls, (std::vector<int64_t>{100, 100}));
    // A catch-up pass crosses the period with more than 100 ticks: the hook gets them all.
    Clock().Pass(600);
    EXPECT_EQ(g_slowCalls, (std::vector<int64_t>{100, 100, 110}));
    EXPECT_EQ(petimer_deregister_tickhook(SlowHook), 0);
}

TEST_F(TickLoopTest, HookRegistrationIsCheckedAndRefusedFromInsideAHook)
{
    EXPECT_EQ(petimer_register_tickhook(SlowHook, 0), 22);
    EXPECT_EQ(petimer_register_tickhook(nullptr, 1), 22);
    EXPECT_EQ(petimer_deregister_tickhook(nullptr), 22);
    EXPECT_EQ(petimer_deregister_tickhook(SlowHook), 0);  // not registered: nothing to do
    static int s_result = -1;
    struct Inner {
        static void Hook(int64_t) { s_result = petimer_register_tickhook(SlowHook, 1); }
    };
    ASSERT_EQ(petimer_register_tickhook(Inner::Hook, 1), 0);
    Ticks(1);
    EXPECT_EQ(s_result, 22);
    EXPECT_EQ(petimer_deregister_tickhook(Inner::Hook), 0);
}

}  // namespace
}  // namespace tmrtest
