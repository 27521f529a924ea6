// Absolute timers in real time through the exported API: a one-shot calendar timer, pattern
// validation and handle validation.

#include <time.h>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using AbsTimerTest = TimerTest;

TEST_F(AbsTimerTest, SelfFreeingTimerFiresOnceAndIsRefusedAfterwards)
{
    Counter fired;
    OSAK_AbsTimerHandle h = OSAK_CreateAbsTimerM(AddOne, OSAK_ABSTM_ONESHOT_FREE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_abstmNum, 1);
    struct tm any = AnyTime();
    ASSERT_EQ(OSAK_StartAbsTimer(h, &any, &fired), 0);
    ASSERT_TRUE(fired.WaitFor(1));  // examined once a second
    EXPECT_TRUE(Eventually([] { return __atomic_load_n(&g_abstmNum, __ATOMIC_RELAXED) == 0; }));
    EXPECT_EQ(OSAK_StartAbsTimer(h, &any, &fired), 22);
    EXPECT_EQ(fired.Get(), 1);
}

TEST_F(AbsTimerTest, PatternsAreValidated)
{
    OSAK_AbsTimerHandle h = OSAK_CreateAbsTimerM(AddOne, OSAK_ABSTM_PERIODIC);
    ASSERT_NE(h, nullptr);
    struct Case {
        int sec, min, hour, mday, mon, year;
        int result;
    };
    const Case cases[] = {
        {0, 0, 0, 31, 4, -1, 22},    // 31 April
        {0, 0, 0, 29, 2, 2023, 22},  // not a leap year
        {0, 0, 0, 29, 2, 2024, 0},  {-1, -1, 24, -1, -1, -1, 22},
        {0, 0, 0, 1, 12, 2030, 0},  {0, 0, 0, 1, 1, 1969, 22},
    };
    for (const Case &c : cases) {
        struct tm t = nuvtest::Calendar(c.sec, c.min, c.hour, c.mday, c.mon, c.year);
        EXPECT_EQ(OSAK_StartAbsTimer(h, &t, nullptr), c.result)
            << c.mday << "/" << c.mon << "/" << c.year << " " << c.hour;
    }
    EXPECT_EQ(OSAK_StartAbsTimer(h, nullptr, nullptr), 22);
    EXPECT_EQ(OSAK_FreeAbsTimer(h, nullptr), 0);
}

TEST_F(AbsTimerTest, InvalidHandlesAreRefused)
{
    OSAK_AbsTimerHandle live = OSAK_CreateAbsTimerM(AddOne, OSAK_ABSTM_PERIODIC);
    OSAK_AbsTimerHandle freed = OSAK_CreateAbsTimerM(AddOne, OSAK_ABSTM_PERIODIC);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(freed, nullptr);
    ASSERT_EQ(OSAK_FreeAbsTimer(freed, nullptr), 0);
    // Non-zero memory outside the table: followed blindly it would be taken for a node.
    uintptr_t fake = reinterpret_cast<uintptr_t>(&fake);
    struct Case {
        const char *what;
        OSAK_AbsTimerHandle h;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"outside the table", &fake},
        {"inside a slot", reinterpret_cast<char *>(live) + 2},
        {"past the table", g_szAbsTimer + ulMaxAbstmNum},
        {"freed", freed},
    };
    struct tm any = AnyTime();
    void *back = nullptr;
    for (const Case &k : cases) {
        EXPECT_EQ(OSAK_StartAbsTimer(k.h, &any, nullptr), 22) << k.what;
        EXPECT_EQ(OSAK_StopAbsTimer_Safe(k.h, nullptr, nullptr), 22) << k.what;
        EXPECT_EQ(OSAK_StopAbsTimer_SafeEx(k.h, nullptr, nullptr, &back), 22) << k.what;
        EXPECT_EQ(OSAK_FreeAbsTimer(k.h, nullptr), 22) << k.what;
    }
    EXPECT_EQ(OSAK_StopAbsTimer_SafeEx(live, nullptr, nullptr, nullptr), 22);
    EXPECT_EQ(petimer_relAbsIndex(&fake), 22);
    EXPECT_EQ(OSAK_CreateAbsTimerM(nullptr, 0), nullptr);
    EXPECT_EQ(OSAK_FreeAbsTimer(live, nullptr), 0);
}

}  // namespace
}  // namespace tmrtest
