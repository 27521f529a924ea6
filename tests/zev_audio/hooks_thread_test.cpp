// Unregistering a chip hook waits until no call into it is running (the threaded engine calls
// the hook on its own thread).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "engine_fixture.h"

namespace zevtest {
namespace {

std::mutex g_mu;
std::condition_variable g_cv;
bool g_entered = false;
bool g_release = false;
std::atomic<bool> g_released{false};

int BlockingHook(void *, int8_t *in, int32_t len, int8_t *out, int32_t *outLen)
{
    std::unique_lock<std::mutex> lock(g_mu);
    g_entered = true;
    g_cv.notify_all();
    g_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_release; });
    std::memcpy(out, in, static_cast<size_t>(len));
    *outLen = len;
    return 0;
}

TEST(ChipHooks, UnregisteringWaitsForTheCallInProgress)
{
    nuvtest::ScratchDir dir;
    ClearDevices();
    SetEnv("ZEV_AUDIO_MIC", "tone:440:-6");
    _ZEV_INITPARAMS_STRU init = G722InitRecord();
    ASSERT_EQ(ZEV_Init(&init), 0);
    Wire w;
    int32_t ch = -1;
    ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
    _ZEV_CODEC_PARAMS_STRU c = G722Codec();
    _ZEV_ENCODE_MODE_STRU mode = {0, 0};
    ASSERT_EQ(ZEV_SetSendCodec(ch, &c, &mode), 0);
    ASSERT_EQ(ZEV_SetSendTransport(ch, &Wire::Transport, &w), 0);
    ASSERT_EQ(ZEV_RegDateEncrypt(0, BlockingHook), 0);
    ASSERT_EQ(ZEV_StartSend(ch), 0);
    {
        std::unique_lock<std::mutex> lock(g_mu);
        ASSERT_TRUE(g_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_entered; }));
    }
    std::atomic<bool> returned{false};
    bool releasedFirst = false;
    std::thread unreg([&] {
        EXPECT_EQ(ZEV_UnRegDateEncrypt(), 0);
        releasedFirst = g_released.load();
        returned = true;
    });
    {
        std::lock_guard<std::mutex> lock(g_mu);
        g_released = true;
        g_release = true;
    }
    g_cv.notify_all();
    unreg.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(releasedFirst) << "returned while the hook was still running";
    EXPECT_EQ(ZEV_Terminate(), 0);
    ClearDevices();
}

}  // namespace
}  // namespace zevtest
