// Absolute timers on a hand-set wall clock: which seconds are examined after stalls and clock
// steps, one-shot modes, and the pattern as stored.

#include <time.h>

#include <mutex>
#include <vector>

#include "manual_clock.h"

namespace tmrtest {
namespace {

Counter *g_fires = nullptr;
void CountFire(void *)
{
    g_fires->Add();
}

class AbsTimerManualTest : public ManualTimerTest {
protected:
    void SetUp() override
    {
        ManualTimerTest::SetUp();
        g_fires = &m_fires;
    }
    // One examination: a pass of 100 ticks runs the absolute hook once.
    void Examine(uint32_t wallSec)
    {
        Clock().SetWallSec(wallSec);
        Clock().Pass(1000);
    }
    static struct tm CalendarOf(uint32_t sec)  // month 1..12, full year
    {
        time_t t = static_cast<time_t>(sec);
        struct tm out;
        localtime_r(&t, &out);
        out.tm_mon += 1;
        out.tm_year += 1900;
        return out;
    }

    Counter m_fires;
};

TEST_F(AbsTimerManualTest, CatchUpCoversAtMostSixtySeconds)
{
    OSAK_AbsTimerHandle h = OSAK_CreateAbsTimerM(CountFire, OSAK_ABSTM_PERIODIC);
    ASSERT_NE(h, nullptr);
    struct tm any = AnyTime();
    ASSERT_EQ(OSAK_StartAbsTimer(h, &any, nullptr), 0);
    struct Case {
        int64_t step;  // wall-clock change since the previous examination, seconds
        int fires;
    };
    const Case cases[] = {
        {0, 1},              // first examination: the current second only
        {0, 0},              // same second again: nothing new
        {1, 1},   {5, 5},    // a 5 s stall: every second caught up
        {60, 60},            // the most that is caught up
        {61, 1},             // a larger jump: the current second only
        {90, 1},  {-30, 1},  // a backward step: the current second only
        {3, 3},
    };
    uint32_t wall = ManualTimerTest::kStartWall;
    int total = 0;
    for (const Case &c : cases) {
        wall = static_cast<uint32_t>(wall + c.step);
        Examine(wall);
        total += c.fires;
        EXPECT_EQ(m_fires.Get(), total) << "after a step of " << c.step << " s";
    }
    EXPECT_EQ(OSAK_FreeAbsTimer(h, nullptr), 0);
}

TEST_F(AbsTimerManualTest, OneShotModes)
{
    const uint32_t at = kStartWall + 3;
    struct tm when = CalendarOf(at);
    OSAK_AbsTimerHandle kept = OSAK_CreateAbsTimerM(CountFire, OSAK_ABSTM_ONESHOT);
    OSAK_AbsTimerHandle freed = OSAK_CreateAbsTimerM(CountFire, OSAK_ABSTM_ONESHOT_FREE);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(freed, nullptr);
    ASSERT_EQ(OSAK_StartAbsTimer(kept, &when, nullptr), 0);
    ASSERT_EQ(OSAK_StartAbsTimer(freed, &when, nullptr), 0);
    EXPECT_EQ(g_abstmNum, 2);
    Examine(kStartWall);
    EXPECT_EQ(m_fires.Get(), 0);
    Examine(kStartWall + 10);  // the window covers the matching second: each fires once
    EXPECT_EQ(m_fires.Get(), 2);
    EXPECT_EQ(OSAK_StartAbsTimer(freed, &when, nullptr), 22);
    EXPECT_EQ(g_abstmNum, 2);  // released by the next examination
    Examine(kStartWall + 11);
    EXPECT_EQ(g_abstmNum, 1);
    // The kept one left the list; started again with "any", it fires again.
    struct tm any = AnyTime();
    ASSERT_EQ(OSAK_StartAbsTimer(kept, &any, nullptr), 0);
    Examine(kStartWall + 12);
    Examine(kStartWall + 14);
    EXPECT_EQ(m_fires.Get(), 3);
    EXPECT_EQ(OSAK_FreeAbsTimer(kept, nullptr), 0);
}

TEST_F(AbsTimerManualTest, PatternIsStoredInBrokenDownForm)
{
    OSAK_AbsTimerHandle h = OSAK_CreateAbsTimerM(CountFire, OSAK_ABSTM_PERIODIC);
    ASSERT_NE(h, nullptr);
    struct tm p = AnyTime();
    p.tm_mon = 12;
    p.tm_year = 2030;
    ASSERT_EQ(OSAK_StartAbsTimer(h, &p, nullptr), 0);
    Examine(kStartWall);
    struct tm stored {};
    ASSERT_TRUE(abstmr_PatternOf(h, &stored));
    EXPECT_EQ(stored.tm_mon, 11);
    EXPECT_EQ(stored.tm_year, 130);
    EXPECT_EQ(stored.tm_mday, -1);
    EXPECT_EQ(OSAK_FreeAbsTimer(h, nullptr), 0);
}

TEST_F(AbsTimerManualTest, StopAppliesAtTheNextExaminationAndCallsCompletion)
{
    OSAK_AbsTimerHandle h = OSAK_CreateAbsTimerM(CountFire, OSAK_ABSTM_PERIODIC);
    ASSERT_NE(h, nullptr);
    struct tm any = AnyTime();
    int user = 0;
    ASSERT_EQ(OSAK_StartAbsTimer(h, &any, &user), 0);
    Examine(kStartWall);
    EXPECT_EQ(m_fires.Get(), 1);
    Counter done;
    void *back = nullptr;
    ASSERT_EQ(OSAK_StopAbsTimer_SafeEx(h, AddOne, &done, &back), 0);
    EXPECT_EQ(back, &user);
    Examine(kStartWall + 2);
    EXPECT_EQ(done.Get(), 1);
    EXPECT_EQ(m_fires.Get(), 1);
    EXPECT_EQ(OSAK_FreeAbsTimer(h, nullptr), 0);
}

}  // namespace
}  // namespace tmrtest
