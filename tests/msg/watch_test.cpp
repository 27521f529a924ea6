// The queue-block watch, one check at a time through its timer's callback.
#include "msg_test_util.h"
#include "osak_timer.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

struct Report {
    uint32_t queue;
    std::string name;
    uint64_t msgs;
};
std::vector<Report> g_reports;

void Hook(uint32_t queue, const char *name, MSG_S_QueueStat *st)
{
    g_reports.push_back({queue, name, st->ullMsgs});
}

uint32_t Nop(MSG_S_Block *)
{
    return 0;
}

class WatchTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        g_reports.clear();
        OSAK_MSG_RegMsgQBlock(Hook);
    }
    void TearDown() override
    {
        OSAK_MSG_RegMsgQBlock(nullptr);
        BusTest::TearDown();
    }
    // One check; the reports it made.
    static std::vector<Report> Check()
    {
        g_reports.clear();
        msg_MonitorTimerProcess(nullptr);
        return g_reports;
    }
};

TEST_F(WatchTest, UnreadQueueThatGrowsIsReportedUntilRead)
{
    Module w("w");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("w", 1, Nop), 0u);
    int32_t queue = msg_findProc(msg_GetShm(), "w")->iQueueID;
    uint32_t word = 0;
    auto post = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "w", 0, "w", 1, 3, nullptr), 0u);
        }
    };
    post(1);
    ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("w", 1), 0u);
    post(2);
    EXPECT_TRUE(Check().empty()) << "read since the last check: its values are stored";
    post(3);
    std::vector<Report> reports = Check();
    ASSERT_EQ(reports.size(), 1u) << "not read, holds more";
    EXPECT_EQ(reports[0].queue, static_cast<uint32_t>(queue));
    EXPECT_EQ(reports[0].name, "w");
    EXPECT_EQ(reports[0].msgs, 5u);
    EXPECT_EQ(Check().size(), 1u) << "again at the next check";
    EXPECT_EQ(msg_MonitorCheckMsgQBlock(nullptr), 0u);
    ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("w", 1), 0u);
    EXPECT_TRUE(Check().empty()) << "read: no longer reported";
    EXPECT_TRUE(Check().empty()) << "no more than at the last check";
}

// A removed module's queue leaves the watch.
TEST_F(WatchTest, RemovedQueueLeavesTheWatch)
{
    int32_t queue;
    {
        Module w("w");
        queue = msg_findProc(msg_GetShm(), "w")->iQueueID;
    }
    EXPECT_EQ(msg_MonitorDelMsgQ(queue), OSAK_MSG_ERR_PARA) << "already gone";
    EXPECT_TRUE(Check().empty());
}

TEST_F(WatchTest, PeriodIsAtLeastFifteenSeconds)
{
    EXPECT_EQ(g_msg_Config[MSG_CFG_WATCH_PERIOD], 60000u);
    uint32_t config[MSG_CFG_NUM];
    memcpy(config, msgtest::kDefaultConfig, sizeof(config));
    config[MSG_CFG_WATCH_PERIOD] = 10000;
    Restart(config);
    EXPECT_EQ(g_msg_Config[MSG_CFG_WATCH_PERIOD], 15000u);
}

// The tick thread runs a timer's callback under the timer service's hook lock; the watch's
// callback takes the watch lock there. The watch's start takes the two in the same order: it
// calls the timer service outside its lock. (Under ThreadSanitizer the other order, once both
// have been taken, is reported as a lock-order inversion.)
TEST_F(WatchTest, ItsStartAndItsTimerTakeTheLocksInOneOrder)
{
    std::atomic<bool> ran{false};
    OSAK_RelTimerHandle tick = OSAK_CreateRelTimerM(
        [](void *user) {
            msg_MonitorTimerProcess(nullptr);
            static_cast<std::atomic<bool> *>(user)->store(true);
        },
        OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(tick, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(tick, 10, &ran), 0);
    ASSERT_TRUE(msgtest::Eventually([&] { return ran.load(); }));
    Restart(msgtest::kDefaultConfig);
    // The watch started again: a queue that grows unread is reported.
    Module w("w");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("w", 1, Nop), 0u);
    uint32_t word = 0;
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "w", 0, "w", 1, 3, nullptr), 0u);
    ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("w", 1), 0u);
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "w", 0, "w", 1, 3, nullptr), 0u);
    EXPECT_TRUE(Check().empty());
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "w", 0, "w", 1, 3, nullptr), 0u);
    EXPECT_EQ(Check().size(), 1u);
    ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("w", 1), 0u);
    EXPECT_EQ(OSAK_FreeRelTimer(tick), 0);
}

TEST(Watch, WithoutAMonitor)
{
    msgtest::LogCapture log;
    EXPECT_EQ(msg_MonitorDelMsgQ(5), OSAK_MSG_ERR_NOT_INIT);
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_NOT_INIT, "monitor not init"));
    msg_MonitorTimerProcess(nullptr);  // nothing to look at
}

}  // namespace
