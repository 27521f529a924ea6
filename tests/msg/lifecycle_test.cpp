// The monitor started and stopped again and again, each time with modules in use: every
// queue, the area and every module context go with it.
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

}  // namespace
