// Channel handles: opening and closing them, refused handles, and opens and closes on several
// threads while the engine thread searches the channels.
#include <atomic>
#include <thread>

#include "audio_test_util.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

TEST(InstanceBeforeInitTest, OpenIsRefusedAndLeavesTheHandle)
{
    LogSink::On();
    LogSink::Get().Clear();
    void *h = reinterpret_cast<void *>(0x1234);
    EXPECT_EQ(MMAOpenChannel(&h), 2u);
    EXPECT_EQ(h, reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(LogSink::Get().Count("mma is uninit!"), 1u);
    EXPECT_EQ(MMACloseChannel(nullptr), 3u);
}

using InstanceTest = ServiceTest;

TEST_F(InstanceTest, OpenAndCloseHandles)
{
    EXPECT_EQ(MMAOpenChannel(nullptr), 4u);
    void *a = nullptr;
    void *b = nullptr;
    ASSERT_EQ(MMAOpenChannel(&a), 0u);
    ASSERT_EQ(MMAOpenChannel(&b), 0u);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(MMAGetAudioPktRedNumInPxt(a), 1u);  // listed, outside any tunnel
    EXPECT_EQ(MMACloseChannel(a), 0u);
    EXPECT_EQ(MMAGetAudioPktRedNumInPxt(a), 1u);
    EXPECT_EQ(LogSink::Get().Count("can not find the instance!"), 1u);
    EXPECT_EQ(MMACloseChannel(b), 0u);
}

TEST_F(InstanceTest, RefusedHandlesFreeNothing)
{
    // A handle that is not listed is refused, never freed: closing it twice or closing a
    // caller's own object would otherwise hand foreign memory to the allocator.
    alignas(16) unsigned char stackObject[512] = {};
    EXPECT_EQ(MMACloseChannel(stackObject), 1u);
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    EXPECT_EQ(MMACloseChannel(h), 0u);
    EXPECT_EQ(MMACloseChannel(h), 1u);
    EXPECT_EQ(MMACloseChannel(nullptr), 3u);
    EXPECT_EQ(LogSink::Get().Count("can not find the instance!"), 2u);
    EXPECT_EQ(LogSink::Get().Count("handle is null"), 1u);
    EXPECT_EQ(MMAModifyTrans(stackObject, reinterpret_cast<tagMMATRANS *>(stackObject)), 1u);
}

TEST_F(InstanceTest, CloseAfterExitStillFrees)
{
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    ASSERT_EQ(MMAExit(), 0u);
    EXPECT_EQ(MMACloseChannel(h), 0u);
    tagMMAINITPARAMS init = InitParams();
    ASSERT_EQ(MMAInit(&init), 0u);
}

TEST_F(InstanceTest, OpensAndClosesOnFourThreadsAgainstEngineSearches)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<bool> stop{false};
    // The engine thread walks the list for every howling notification.
    std::thread raiser([&stop] {
        uint32_t word = 1;
        while (!stop.load()) {
            ASSERT_EQ(ZevAudioSim_RaiseNotify(ZEV_VQE_HOWL_UP_FLAG_NOTIFY, &word, 4), 0);
            ASSERT_EQ(ZevAudioSim_WaitTicks(1, 2000), 0);
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < kRounds; ++i) {
                void *h[3] = {};
                for (void *&one : h) {
                    ASSERT_EQ(MMAOpenChannel(&one), 0u);
                }
                EXPECT_EQ(MMAModifyTrans(h[1], reinterpret_cast<tagMMATRANS *>(&h)), 0u);
                for (void *one : h) {
                    ASSERT_EQ(MMACloseChannel(one), 0u);
                }
            }
        });
    }
    for (std::thread &w : workers) {
        w.join();
    }
    stop.store(true);
    raiser.join();
    EXPECT_TRUE(events_.Of(MMA_HOWL_STATUS).empty());
}

}  // namespace
}  // namespace audiotest
