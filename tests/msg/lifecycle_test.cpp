// The monitor started and stopped again and again, each time with modules in use: every
// queue, the area and every module context go with it; modules left when it stops keep the
// area until they are destroyed.
#include <chrono>

#include "msg_test_util.h"
#include "osak_timer.h"

namespace {

uint32_t CountCall(MSG_S_Block *m)
{
    static_cast<void>(m);
    return 0;
}

TEST(MonitorLifecycle, HundredStartsAndStops)
{
    const int rounds = msgtest::Slow() ? 20 : 100;
    OSAK_StartTimerTask(nullptr, nullptr);
    const int32_t timers = __atomic_load_n(&g_reltmNum, __ATOMIC_ACQUIRE);
    for (int i = 0; i < rounds; ++i) {
        {
            msgtest::Monitor monitor;
            ASSERT_TRUE(monitor.Running()) << i;
            msgtest::Module a("nuv_media");
            msgtest::Module b("nuv_media_v");
            ASSERT_EQ(a.Result(), 0u) << i;
            ASSERT_EQ(b.Result(), 0u) << i;
            ASSERT_EQ(OSAK_MSG_RegisterMIDByName("nuv_media_v", 2, CountCall), 0u);
            std::vector<uint8_t> v = msgtest::Pattern(6000, i);
            ASSERT_EQ(
                OSAK_MSG_AsynSend(v.data(), 6000, "nuv_media", 0, "nuv_media_v", 2, 3, nullptr),
                0u);
            ASSERT_EQ(OSAK_MSG_GetAndDispatchByName("nuv_media_v", 1), 0u);
            ASSERT_EQ(OSAK_MSG_UnRegMIDByName("nuv_media_v", 2), 0u);
        }
        ASSERT_EQ(OSAK_MSGP_IsRuning(), 0u);
        ASSERT_EQ(g_msg_curnum, 0u) << i;
        ASSERT_EQ(g_msg_list, nullptr) << i;
        ASSERT_EQ(g_stShareMem.ulState, 0u) << i;
        ASSERT_EQ(g_stShareMem.pBlock, nullptr) << i;
        ASSERT_EQ(g_msg_ModuleHead.ulRefCount, 0u) << i;
        ASSERT_EQ(MSG_GetFirstModuleHead(), nullptr) << i;
    }
    // Each monitor's watch timer is freed (the timer thread applies the free at its next tick).
    EXPECT_TRUE(msgtest::Eventually(
        [timers] { return __atomic_load_n(&g_reltmNum, __ATOMIC_ACQUIRE) == timers; }));
    OSAK_StopTimerTask();
}

// A host that stops the monitor while its modules still exist (one dispatched by a thread of
// its own, as a media thread is, one idle with a handler), and maybe starts another monitor:
// the thread's receive fails and it unregisters and destroys its module, the idle module is
// used and destroyed afterwards, all on the removed area, which lasts (ASan checks every read)
// until the last of them detaches; the destructions do not wait for the stopped monitor's
// answer.
TEST(MonitorLifecycle, ModulesLeftWhenTheMonitorStopsAreDestroyedAfterIt)
{
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "another monitor started" : "no monitor");
        auto monitor = std::make_unique<msgtest::Monitor>();
        ASSERT_TRUE(monitor->Running());
        ASSERT_EQ(OSAK_MSG_Init("left_run", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_Init("left_idle", 0xFFFF, 64), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("left_run", 2, CountCall), 0u);
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("left_idle", 3, CountCall), 0u);
        void *area = msg_GetShm();
        ASSERT_NE(area, nullptr);
        std::atomic<bool> left{false};
        std::atomic<uint32_t> threadResult{0};
        std::thread run([&] {
            uint32_t r = 0;
            do {
                r = OSAK_MSG_GetAndDispatchByName("left_run", 0);
            } while (r == 0 || r == OSAK_MSG_ERR_NO_MSG);
            threadResult.store(OSAK_MSG_UnRegMIDByName("left_run", 2) |
                               OSAK_MSG_DestroyByName("left_run"));
            left.store(true);
        });
        monitor.reset();
        if (restart) {
            monitor = std::make_unique<msgtest::Monitor>();
            EXPECT_TRUE(monitor->Running());
        }
        const auto start = std::chrono::steady_clock::now();
        uint32_t word = 0;
        EXPECT_NE(OSAK_MSG_AsynSend(&word, sizeof(word), "left_idle", 0, "left_run", 2, 3, nullptr),
                  0u);
        EXPECT_EQ(OSAK_MSG_UnRegMIDByName("left_idle", 3), 0u);
        EXPECT_EQ(OSAK_MSG_DestroyByName("left_idle"), 0u);
        EXPECT_TRUE(msgtest::Eventually([&] { return left.load(); }));
        run.join();
        EXPECT_EQ(threadResult.load(), 0u);
        // The monitor's ten seconds of polling would show here.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count(),
                  5000);
        EXPECT_EQ(MSG_GetFirstModuleHead(), nullptr);
        EXPECT_EQ(nuv_MSG_ShmDt(area), 1) << "the removed area went with its last detach";
        if (restart) {
            // The new monitor's area serves new modules.
            msgtest::Module again("left_run");
            EXPECT_EQ(again.Result(), 0u);
        } else {
            EXPECT_EQ(g_stShareMem.pBlock, nullptr);
        }
    }
}

}  // namespace
