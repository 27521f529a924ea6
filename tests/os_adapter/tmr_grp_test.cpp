// Timer groups: their result codes, one timer per running member, and the member's index and
// value at every expiry.

#include <mutex>
#include <utility>
#include <vector>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using TimerGroupTest = TimerTest;

struct GroupLog {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    Counter count;
};
GroupLog *g_log = nullptr;

void OnMember(uint32_t index, uint32_t value)
{
    {
        std::lock_guard<std::mutex> lock(g_log->mutex);
        g_log->calls.push_back({index, value});
    }
    g_log->count.Add();
}

TEST_F(TimerGroupTest, ResultCodes)
{
    OSAK_S_RelTimerGrp *grp = nullptr;
    EXPECT_EQ(OSAK_InitReltimerGrp(nullptr, 2, OnMember), 0x20160032u);
    EXPECT_EQ(OSAK_InitReltimerGrp(&grp, 2, nullptr), 0x20160037u);
    EXPECT_EQ(OSAK_InitReltimerGrp(&grp, 2001, OnMember), 0x20160034u);
    EXPECT_EQ(OSAK_InitReltimerGrp(&grp, 0, OnMember), 0x20160036u);
    ASSERT_EQ(OSAK_InitReltimerGrp(&grp, 2, OnMember), 0u);
    ASSERT_NE(grp, nullptr);

    struct StartCase {
        OSAK_S_RelTimerGrp *grp;
        uint32_t index;
        uint8_t mode;
        uint32_t code;
    };
    const StartCase starts[] = {
        {nullptr, 0, 0, 0x20160039u},
        {grp, 2, 0, 0x2016003Bu},
        {grp, 0, 2, 0x2016003Cu},
    };
    for (const StartCase &c : starts) {
        EXPECT_EQ(OSAK_StartRelTimerofGrp(c.grp, c.index, 50, 7, c.mode), c.code);
    }
    struct StopCase {
        OSAK_S_RelTimerGrp *grp;
        uint32_t index;
        uint32_t code;
    };
    const StopCase stops[] = {
        {nullptr, 0, 0x20160040u}, {grp, 2, 0x20160042u}, {grp, 1, 0x20160044u},  // not running
    };
    for (const StopCase &c : stops) {
        EXPECT_EQ(OSAK_StopRelTimerofGrp(c.grp, c.index), c.code);
    }
    EXPECT_EQ(OSAK_FreeRelTimerGrp(nullptr), 0x20160046u);

    // A group whose valid flag is not 1.
    OSAK_S_RelTimerGrp stale = *grp;
    stale.ulValid = 0;
    EXPECT_EQ(OSAK_StartRelTimerofGrp(&stale, 0, 50, 7, 0), 0x20160039u);
    EXPECT_EQ(OSAK_StopRelTimerofGrp(&stale, 0), 0x20160041u);
    EXPECT_EQ(OSAK_FreeRelTimerGrp(&stale), 0x20160047u);
    EXPECT_EQ(OSAK_FreeRelTimerGrp(grp), 0u);
}

TEST_F(TimerGroupTest, MemberArrayTooLargeForMemory)
{
    // With the limit raised to the largest count, the member array's size must not wrap.
    RelLimit limit(0xFFFFFFFFu);
    OSAK_S_RelTimerGrp *grp = nullptr;
    EXPECT_EQ(OSAK_InitReltimerGrp(&grp, 0x10000000u, OnMember), 0x20160036u);
    EXPECT_EQ(grp, nullptr);
    // Nor may the slot table's: the service cannot start, so no timer is made.
    EXPECT_EQ(OSAK_CreateRelTimerM([](void *) {}, 0, __LINE__, __FILE__), nullptr);
}

TEST_F(TimerGroupTest, MembersFireWithTheirIndexAndValue)
{
    static GroupLog log;  // outlives a last expiry racing the end of the test
    g_log = &log;
    OSAK_S_RelTimerGrp *grp = nullptr;
    ASSERT_EQ(OSAK_InitReltimerGrp(&grp, 3, OnMember), 0u);
    ASSERT_EQ(OSAK_StartRelTimerofGrp(grp, 2, 20, 0xBEEF, 0), 0u);
    int32_t live = g_reltmNum;
    // Starting a running member again changes nothing and makes no second timer.
    EXPECT_EQ(OSAK_StartRelTimerofGrp(grp, 2, 500, 1, 1), 0u);
    EXPECT_EQ(g_reltmNum, live);
    ASSERT_TRUE(log.count.WaitFor(3));
    EXPECT_EQ(OSAK_StopRelTimerofGrp(grp, 2), 0u);
    EXPECT_EQ(grp->pstMembers[2].hTimer, nullptr);
    EXPECT_EQ(grp->pstMembers[2].ulRunning, 0u);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        for (const auto &call : log.calls) {
            EXPECT_EQ(call, (std::pair<uint32_t, uint32_t>{2, 0xBEEF}));
        }
    }
    // Members may run again; freeing the group frees the running ones.
    ASSERT_EQ(OSAK_StartRelTimerofGrp(grp, 0, 10000, 5, 1), 0u);
    ASSERT_EQ(OSAK_StartRelTimerofGrp(grp, 1, 10000, 6, 0), 0u);
    EXPECT_EQ(g_reltmNum, 2);
    EXPECT_EQ(OSAK_FreeRelTimerGrp(grp), 0u);
    EXPECT_EQ(g_reltmNum, 0);
}

void Nothing(void *) {}

TEST_F(TimerGroupTest, FailedStartKeepsNoTimer)
{
    // With no slot left a member's timer cannot be made; nothing stays recorded and a later
    // start, once a slot is free, works.
    RelLimit limit(2);
    OSAK_S_RelTimerGrp *grp = nullptr;
    ASSERT_EQ(OSAK_InitReltimerGrp(&grp, 2, OnMember), 0u);
    OSAK_RelTimerHandle other = OSAK_CreateRelTimerM(Nothing, 0, __LINE__, __FILE__);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(OSAK_StartRelTimerofGrp(grp, 0, 10000, 1, 0), 0u);
    EXPECT_EQ(OSAK_StartRelTimerofGrp(grp, 1, 10000, 2, 0), 0x2016003Du);
    EXPECT_EQ(grp->pstMembers[1].hTimer, nullptr);
    EXPECT_EQ(grp->pstMembers[1].ulRunning, 0u);
    EXPECT_EQ(g_reltmNum, 2);
    EXPECT_EQ(OSAK_FreeRelTimer(other), 0);
    EXPECT_EQ(OSAK_StartRelTimerofGrp(grp, 1, 10000, 2, 0), 0u);
    EXPECT_EQ(OSAK_FreeRelTimerGrp(grp), 0u);
}

}  // namespace
}  // namespace tmrtest
