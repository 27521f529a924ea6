// The timer thread's start and stop, deferred-call lists, the operation history and the
// service hooks, through the exported API.

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "tmr_test_util.h"

namespace tmrtest {
namespace {

using TimerTaskTest = TimerTest;

TEST_F(TimerTaskTest, StartTwiceRunsOneThread)
{
    pthread_t first = 0;
    pthread_t second = 0;
    ASSERT_EQ(OSAK_StartTimerTask(&first, nullptr), 0);
    ASSERT_EQ(OSAK_StartTimerTask(&second, nullptr), 0);
    EXPECT_TRUE(pthread_equal(first, second));
    EXPECT_TRUE(pthread_equal(first, petimer_getTreadId()));
}

TEST_F(TimerTaskTest, StopAndStartAgain)
{
    EXPECT_EQ(OSAK_StopTimerTask(), -1);  // nothing runs
    Counter fired;
    OSAK_RelTimerHandle h = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_PERIODIC, __LINE__, __FILE__);
    ASSERT_NE(h, nullptr);  // starts the service
    ASSERT_EQ(OSAK_StartRelTimer(h, 10, &fired), 0);
    ASSERT_TRUE(fired.WaitFor(2));
    EXPECT_EQ(OSAK_StopTimerTask(), 0);  // releases the running timer too
    EXPECT_EQ(OSAK_StopTimerTask(), -1);
    EXPECT_EQ(g_reltmNum, 0);
    EXPECT_EQ(petimer_getTreadId(), pthread_t{});
    EXPECT_EQ(OSAK_StartRelTimer(h, 10, &fired), 22);
    // A new creation starts a fresh service with new tables.
    Counter again;
    OSAK_RelTimerHandle h2 = OSAK_CreateRelTimerM(AddOne, OSAK_RELTM_ONESHOT, __LINE__, __FILE__);
    ASSERT_NE(h2, nullptr);
    ASSERT_EQ(OSAK_StartRelTimer(h2, 10, &again), 0);
    ASSERT_TRUE(again.WaitFor(1));
    EXPECT_EQ(OSAK_FreeRelTimer(h2), 0);
}

struct StopInside {
    std::atomic<int> result{0};
    Counter done;
};

TEST_F(TimerTaskTest, StopFromTheTimerThreadIsRefused)
{
    StopInside s;
    ASSERT_EQ(OSAK_StartRelTimer_Simple(
                  10,
                  [](void *u) {
                      StopInside *p = static_cast<StopInside *>(u);
                      p->result = OSAK_StopTimerTask();
                      p->done.Add();
                  },
                  &s),
              0);
    ASSERT_TRUE(s.done.WaitFor(1));
    EXPECT_EQ(s.result.load(), -1);
}

TEST_F(TimerTaskTest, TableSizesChangeOnlyWhileStopped)
{
    ASSERT_EQ(OSAK_StartTimerTask(nullptr, nullptr), 0);
    OSAK_TMRSetMaxReltmNum(500);
    OSAK_TMRSetMaxAbstmNum(500);
    EXPECT_EQ(ulMaxReltmNum, 2000u);
    EXPECT_EQ(ulMaxAbstmNum, 2000u);
}

TEST_F(TimerTaskTest, DebugHookReceivesTheStartLine)
{
    DebugLines::Get().clear();
    osak_timer_debug("dropped %d\n", 1);  // no hook yet
    OSAK_TimerRegDebugTrace(DebugLines::Hook);
    ASSERT_EQ(OSAK_StartTimerTask(nullptr, nullptr), 0);
    osak_timer_debug("value %d\n", 42);
    EXPECT_EQ(DebugLines::Get(),
              (std::vector<std::string>{"Timer initialize success.\n", "value 42\n"}));
}

// ---- Deferred-call lists ---------------------------------------------------------------------

struct Trace {
    std::vector<int> calls;
    OSAK_S_TaskletList *list = nullptr;
};
Trace *g_trace = nullptr;
void Record(void *arg)
{
    g_trace->calls.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
}
void RecordAndRepost(void *arg)
{
    Record(arg);
    // Posting to the list being run: runs in the next run, not now, and does not deadlock.
    EXPECT_EQ(tsklet_invokelater(g_trace->list, Record, reinterpret_cast<void *>(99)), 0);
}
void *Arg(int n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

TEST(Tasklets, RunInPostingOrderWithFirstInFront)
{
    Trace trace;
    g_trace = &trace;
    OSAK_S_TaskletList list;
    trace.list = &list;
    ASSERT_EQ(tsklet_init(&list), 0);
    EXPECT_EQ(tsklet_invokelater(&list, Record, Arg(1)), 0);
    EXPECT_EQ(tsklet_invokelater(&list, RecordAndRepost, Arg(2)), 0);
    EXPECT_EQ(tsklet_invokefirst(&list, Record, Arg(0)), 0);
    EXPECT_EQ(tsklet_invokelater(&list, Record, Arg(3)), 0);
    EXPECT_EQ(tsklet_invokeall(&list), 0);
    EXPECT_EQ(trace.calls, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tsklet_invokeall(&list), 0);
    EXPECT_EQ(trace.calls, (std::vector<int>{0, 1, 2, 3, 99}));
    EXPECT_EQ(tsklet_invokeall(&list), 0);  // empty
    EXPECT_EQ(trace.calls.size(), 5u);
    // Delinit releases what is pending without running it.
    EXPECT_EQ(tsklet_invokelater(&list, Record, Arg(7)), 0);
    EXPECT_EQ(tsklet_delinit(&list), 0);
    EXPECT_EQ(trace.calls.size(), 5u);
    EXPECT_EQ(tsklet_invokelater(nullptr, Record, nullptr), 22);
    EXPECT_EQ(tsklet_invokeall(nullptr), 22);
}

// ---- Operation history -----------------------------------------------------------------------

const char kHeading[] =
    "Timer operate history:\n"
    "          Time    Operate     Param1     Param2   Tid TName\n";

TEST(OperateHistory, EmptyHistoryWritesOnlyTheHeading)
{
    OSAK_InitOperateHistory();
    char buf[4096];
    OSAK_DumpOperateHistory(buf, sizeof(buf));
    EXPECT_STREQ(buf, kHeading);
}

TEST(OperateHistory, ListsThe512NewestNewestFirst)
{
    OSAK_InitOperateHistory();
    for (int i = 1; i <= 600; ++i) {
        OSAK_S_OperateRec rec{};
        rec.iOperate = i % 2 == 0 ? OSAK_OPREC_DELETE : OSAK_OPREC_CREATE;
        rec.iTime = 360000 + 6100 + i;  // 1 h 1 min 1 s plus i x 10 ms
        rec.iTid = i;
        std::snprintf(rec.szTName, sizeof(rec.szTName), "t%d", i);
        rec.ulParam1 = static_cast<uint32_t>(i);
        rec.ulParam2 = 0xABCD;
        OSAK_AddOperateRec(&rec);
    }
    std::vector<char> buf(64 * 1024);
    OSAK_DumpOperateHistory(buf.data(), static_cast<uint32_t>(buf.size()));
    std::string text(buf.data());
    ASSERT_EQ(text.compare(0, std::strlen(kHeading), kHeading), 0);
    std::vector<std::string> lines;
    size_t at = std::strlen(kHeading);
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 512u);
    EXPECT_EQ(lines.front(), "  0001:01:07(000)   DeleteTm 0x00000258 0x0000abcd   600 t600");
    EXPECT_EQ(lines.back(), "  0001:01:01(890)   CreateTm 0x00000059 0x0000abcd    89 t89");
    // A small buffer stops the listing without overrunning it.
    char small[200];
    std::memset(small, 'x', sizeof(small));
    OSAK_DumpOperateHistory(small, 150);
    EXPECT_LT(std::strlen(small), 150u);
    EXPECT_EQ(small[199], 'x');
}

TEST(OperateHistory, UnknownOperationsAreNamedUndefined)
{
    OSAK_InitOperateHistory();
    OSAK_S_OperateRec rec{};
    rec.iOperate = 7;
    OSAK_AddOperateRec(&rec);
    OSAK_AddOperateRec(nullptr);
    char buf[512];
    OSAK_DumpOperateHistory(buf, sizeof(buf));
    EXPECT_NE(std::strstr(buf, " undefined 0x00000000"), nullptr) << buf;
}

// ---- Thread registration hook ----------------------------------------------------------------

TEST(SysCtrlRegTaskTid, CallsTheHookOrPrints)
{
    static std::string s_name;
    static unsigned long s_tid;
    ASSERT_EQ(OSAK_SYSCTRL_RegSysCtrlRegTaskTid([](const char *name, unsigned long tid) {
                  s_name = name;
                  s_tid = tid;
                  return 5;
              }),
              0);
    EXPECT_EQ(OSAK_SysCtrlRegTaskTid("worker", 1234), 5);
    EXPECT_EQ(s_name, "worker");
    EXPECT_EQ(s_tid, 1234ul);
    OSAK_SYSCTRL_RegSysCtrlRegTaskTid(nullptr);
    testing::internal::CaptureStdout();
    int printed = OSAK_SysCtrlRegTaskTid("worker", 1234);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "OSAK_SysCtrlRegTaskTid worker, thread id is 1234\n");
    EXPECT_EQ(printed, static_cast<int>(out.size()));
}

}  // namespace
}  // namespace tmrtest
