// The media API on many threads over the probe services: starts and stops while host threads
// make tested calls, an engine thread raises events that the host hands back, and the host
// registers its callbacks again; two starts at once start once.
#include <atomic>
#include <thread>
#include <vector>

#include "api_fixture.h"

namespace {

using apitest::ApiTest;

TEST_F(ApiTest, StartsAndStopsWhileHostThreadsCallAndEventsFlow)
{
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
    CAudio *audio = svctest::Service()->GetAudioPtr();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // The engine's event thread.
    threads.emplace_back([&] {
        uint32_t mode = 1;
        while (!stop.load()) {
            (void)CMediaService::OnAudioCallBack(nullptr, MMA_EARPIECE_MODE, audio, &mode,
                                                 sizeof(mode));
            std::this_thread::yield();
        }
    });
    // Host threads with tested calls: each answers as started or not started.
    _MediaConfig config = {};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            char version[128];
            char tc[128];
            while (!stop.load()) {
                const int r = t == 0   ? MEDIA_GetVersion(version, 128, tc, 128)
                              : t == 1 ? MEDIA_UpdateLogParams(2, 100)
                              : t == 2 ? MEDIA_Config(&config)
                                       : MEDIA_UpdateZevLogParams(1, 10, 1, 10);
                EXPECT_TRUE(r == MEDIA_RET_OK || r == MEDIA_RET_NOT_INIT) << t << ": " << r;
            }
        });
    }
    // The host registers its callbacks again meanwhile.
    threads.emplace_back([&] {
        while (!stop.load()) {
            EXPECT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
            EXPECT_EQ(MEDIA_SetNotifyCallbackEx(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
        }
    });

    const _MediaInit init = svctest::MakeInit(1, 1);
    for (size_t cycle = 1; cycle <= 10; ++cycle) {
        SCOPED_TRACE(cycle);
        std::thread other([&init] { EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_OK); });
        EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        other.join();
        EXPECT_EQ(svcprobe::CallsOf("MMAInit").size(), cycle);
        EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    }
    EXPECT_TRUE(host.WaitType(MEDIA_NTF_AUDIO_EARPIECE_MODE, 1, nuvtest::kBoundMs));
    stop.store(true);
    for (std::thread &t : threads) {
        t.join();
    }
}

}  // namespace
