// Relative timers on the hand-turned clock: the exact tick of every expiry, long durations
// without waiting, periodic timers on their grid, and the slow-callback report.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "manual_clock.h"

namespace tmrtest {
namespace {

// Records, per timer, the wheel tick of each expiry (the cursor while its bucket is turned).
struct TickLog {
    std::mutex mutex;
    std::map<uintptr_t, std::vector<uint32_t>> fires;

    static TickLog &Get()
    {
        static TickLog s_log;
        return s_log;
    }
    static void Fire(void *user)
    {
        TickLog &l = Get();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.fires[reinterpret_cast<uintptr_t>(user)].push_back(reltmr_Cursor());
    }
    std::vector<uint32_t> Of(uintptr_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return fires[id];
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        fires.clear();
    }
};

class RelTimerManualTest : public ManualTimerTest {
protected:
    void SetUp() override
    {
        ManualTimerTest::SetUp();
        TickLog::Get().Clear();
    }
    static OSAK_RelTimerHandle Make(uint32_t mode)
    {
        OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(TickLog::Fire, mode, __LINE__, __FILE__);
        EXPECT_NE(h, nullptr);
        return h;
    }
};

TEST_F(RelTimerManualTest, OneShotsFireOnceAtTheirTickWhateverTheDuration)
{
    struct Case {
        uint32_t ms;
        uint32_t ticks;
    };
    // Durations near and across the wheel's 1024 ticks, several revolutions, and an hour.
    const Case cases[] = {{10, 1},       {14, 1},         {15, 2},
                          {10230, 1023}, {10235, 1024},   {10245, 1025},
                          {20480, 2048}, {123456, 12346}, {3600000, 360000}};
    std::vector<OSAK_RelTimerHandle> handles;
    uint32_t c0 = reltmr_Cursor();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        handles.push_back(Make(OSAK_RELTM_ONESHOT));
        ASSERT_EQ(OSAK_StartRelTimer(handles.back(), cases[i].ms,
                                     reinterpret_cast<void *>(static_cast<uintptr_t>(i))),
                  0);
    }
    Ticks(1);  // applies the starts at tick c0
    // Then whole catch-up passes: the expiries keep their exact ticks.
    for (int i = 0; i < 40; ++i) {
        Clock().Pass(100000);
    }
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(TickLog::Get().Of(i), std::vector<uint32_t>{c0 + cases[i].ticks})
            << cases[i].ms << " ms";
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
}

TEST_F(RelTimerManualTest, DurationsThatWrapTheWheelFireOnceAtTheirTick)
{
    // Part-way round the wheel, tick by tick: 1023 ticks wait in a near list, 1024 and more in
    // a far list a revolution on, and every bucket index wraps past the wheel's end.
    Clock().Pass(7000);
    struct Case {
        uint32_t ms;
        uint32_t ticks;
    };
    const Case cases[] = {{10230, 1023}, {10235, 1024}, {10240, 1024},
                          {10250, 1025}, {20470, 2047}, {20480, 2048}};
    const size_t kCases = sizeof(cases) / sizeof(cases[0]);
    std::vector<OSAK_RelTimerHandle> handles;
    uint32_t c0 = reltmr_Cursor();
    for (size_t i = 0; i < kCases; ++i) {
        handles.push_back(Make(OSAK_RELTM_ONESHOT));
        ASSERT_EQ(OSAK_StartRelTimer(handles.back(), cases[i].ms,
                                     reinterpret_cast<void *>(static_cast<uintptr_t>(i))),
                  0);
    }
    Ticks(2050);
    // A revolution and more later, nothing has fired a second time.
    Clock().Pass(20480);
    for (size_t i = 0; i < kCases; ++i) {
        EXPECT_EQ(TickLog::Get().Of(i), std::vector<uint32_t>{c0 + cases[i].ticks})
            << cases[i].ms << " ms";
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
}

TEST_F(RelTimerManualTest, TwoThousandTimersFireOnceEachAtTheirTick)
{
    // Up to 1501 ticks, so that far lists of many nodes share buckets; half free themselves
    // after firing. Single-tick passes alternate with passes that catch up seven ticks.
    const int kTimers = 2000;
    std::vector<OSAK_RelTimerHandle> handles;
    std::vector<uint32_t> ticks;
    for (int i = 0; i < kTimers; ++i) {
        uint32_t mode = i % 2 == 0 ? OSAK_RELTM_ONESHOT : OSAK_RELTM_ONESHOT_FREE;
        handles.push_back(Make(mode));
        uint32_t ms = 10 + static_cast<uint32_t>(i * 37 % 15000);
        ticks.push_back(RoundedMs(ms) / 10);
        ASSERT_EQ(OSAK_StartRelTimer(handles.back(), ms,
                                     reinterpret_cast<void *>(static_cast<uintptr_t>(i))),
                  0);
    }
    uint32_t c0 = reltmr_Cursor();
    while (reltmr_Cursor() - c0 < 1510) {
        Ticks(3);
        Clock().Pass(70);
    }
    for (int i = 0; i < kTimers; ++i) {
        ASSERT_EQ(TickLog::Get().Of(i), std::vector<uint32_t>{c0 + ticks[i]}) << "timer " << i;
    }
    EXPECT_EQ(__atomic_load_n(&g_reltmNum, __ATOMIC_RELAXED), kTimers / 2);
    for (int i = 0; i < kTimers; i += 2) {
        EXPECT_EQ(OSAK_FreeRelTimer(handles[i]), 0);
    }
}

TEST_F(RelTimerManualTest, PeriodicTimerKeepsItsPeriod)
{
    // A 100 ms periodic timer fires every 10 ticks, not every 11, also when passes catch up.
    OSAK_RelTimerHandle h = Make(OSAK_RELTM_PERIODIC);
    uint32_t c0 = reltmr_Cursor();
    ASSERT_EQ(OSAK_StartRelTimer(h, 100, nullptr), 0);
    Ticks(45);
    Clock().Pass(30);
    Clock().Pass(70);
    Ticks(4);
    std::vector<uint32_t> want;
    for (uint32_t k = 1; k <= 5; ++k) {
        want.push_back(c0 + 10 * k);
    }
    EXPECT_EQ(TickLog::Get().Of(0), want);
    // A period of one tick fires at every tick.
    OSAK_RelTimerHandle fast = Make(OSAK_RELTM_PERIODIC);
    ASSERT_EQ(OSAK_StartRelTimer(fast, 10, reinterpret_cast<void *>(1)), 0);
    uint32_t c1 = reltmr_Cursor();
    Ticks(5);
    EXPECT_EQ(TickLog::Get().Of(1), (std::vector<uint32_t>{c1 + 1, c1 + 2, c1 + 3, c1 + 4}));
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
    EXPECT_EQ(OSAK_FreeRelTimer(fast), 0);
}

TEST_F(RelTimerManualTest, PeriodicTimerThatFellBehindFiresAtTheNextTick)
{
    OSAK_RelTimerHandle h = Make(OSAK_RELTM_PERIODIC);
    uint32_t c0 = reltmr_Cursor();
    ASSERT_EQ(OSAK_StartRelTimer(h, 20, nullptr), 0);
    Ticks(3);           // fires at c0 + 2
    Clock().Pass(100);  // ten ticks, c0 + 3 .. c0 + 12: fires at c0 + 4, re-armed next pass
    Ticks(3);           // the expiry due at c0 + 6 is late: c0 + 13, then c0 + 15
    EXPECT_EQ(TickLog::Get().Of(0), (std::vector<uint32_t>{c0 + 2, c0 + 4, c0 + 13, c0 + 15}));
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

TEST_F(RelTimerManualTest, StartAppliedInACatchUpPassCountsFromItsLastTick)
{
    OSAK_RelTimerHandle h = Make(OSAK_RELTM_ONESHOT);
    uint32_t c0 = reltmr_Cursor();
    ASSERT_EQ(OSAK_StartRelTimer(h, 10, nullptr), 0);
    Clock().Pass(30);  // three ticks, c0 .. c0 + 2: the timer is due one tick after c0 + 2
    EXPECT_TRUE(TickLog::Get().Of(0).empty());
    Ticks(1);
    EXPECT_EQ(TickLog::Get().Of(0), std::vector<uint32_t>{c0 + 3});
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

// The thread is held up for 40 ms between its clock reading and applying the posted calls (a
// hook that spends the time), and a start of 100 ms is posted meanwhile, as another thread
// would: it counts from when it was posted, 14 ticks on, not from the clock reading, which
// would expire it 40 ms early.
struct HeldUp {
    static OSAK_RelTimerHandle &Timer()
    {
        static OSAK_RelTimerHandle s_timer = nullptr;
        return s_timer;
    }
    static uint32_t &Cursor()
    {
        static uint32_t s_cursor = 0;
        return s_cursor;
    }
    static void Hook(int64_t)
    {
        if (Timer() == nullptr) {
            return;
        }
        Cursor() = reltmr_Cursor();
        ManualClock::Get().AdvanceMs(40);
        EXPECT_EQ(OSAK_StartRelTimer(Timer(), 100, reinterpret_cast<void *>(7)), 0);
        Timer() = nullptr;
    }
};

TEST_F(RelTimerManualTest, StartPostedWhileTheThreadIsHeldUpCountsFromItsPost)
{
    OSAK_RelTimerHandle h = Make(OSAK_RELTM_ONESHOT);
    // Registered after the service's hooks, so it runs first in the pass.
    ASSERT_EQ(petimer_register_tickhook(HeldUp::Hook, 1), 0);
    HeldUp::Timer() = h;
    Ticks(1);
    EXPECT_EQ(HeldUp::Timer(), nullptr);
    Ticks(20);
    EXPECT_EQ(TickLog::Get().Of(7), std::vector<uint32_t>{HeldUp::Cursor() + 14});
    EXPECT_EQ(petimer_deregister_tickhook(HeldUp::Hook), 0);
    EXPECT_EQ(OSAK_FreeRelTimer(h), 0);
}

void Spend150(void *)
{
    ManualClock::Get().AdvanceMs(150);
}
void Spend100(void *)
{
    ManualClock::Get().AdvanceMs(100);
}

TEST_F(RelTimerManualTest, SlowCallbackIsReportedWithItsCreator)
{
    DebugLines::Get().clear();
    OSAK_TimerRegDebugTrace(DebugLines::Hook);
    OSAK_RelTimerHandle slow = OSAK_CreateRelTimerM(Spend150, OSAK_RELTM_ONESHOT, 77, "caller.cpp");
    OSAK_RelTimerHandle ok = OSAK_CreateRelTimerM(Spend100, OSAK_RELTM_ONESHOT, 78, "caller.cpp");
    ASSERT_EQ(OSAK_StartRelTimer(slow, 10, nullptr), 0);
    ASSERT_EQ(OSAK_StartRelTimer(ok, 20, nullptr), 0);
    ASSERT_EQ(OSAK_StartRelTimer_Simple(30, Spend150, nullptr), 0);
    Ticks(1);
    Ticks(22);
    EXPECT_EQ(DebugLines::Get(),
              (std::vector<std::string>{
                  "warning: timer_timeout_proc execution time is too long! timer[caller.cpp:77] "
                  "takes time 150\n",
                  "warning: timer_timeout_proc execution time is too long! timer[:-559030611] "
                  "takes time 150\n"}));
    EXPECT_EQ(OSAK_FreeRelTimer(slow), 0);
    EXPECT_EQ(OSAK_FreeRelTimer(ok), 0);
}

}  // namespace
}  // namespace tmrtest
