// A session's stream while the engine's thread raises receive estimates (message 620): the host
// sets windows and closes the stream meanwhile (run under ThreadSanitizer by scripts/test
// --tsan).
#include <atomic>
#include <thread>

#include "session_video_fixture.h"

namespace {

using SessionThreadsTest = sessionvideo::SessionVideoTest;

TEST_F(SessionThreadsTest, EstimatesWhileTheHostSetsWindowsAndCloses)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    req.stVideo.bTmmbrEnabled = 1;
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> raised{0};
    std::thread engine([&] {
        for (uint32_t kbps = 100; !stop; kbps = kbps % 900 + 100) {
            (void)ZevVideoSim_InjectMessage(620, nullptr, &kbps, sizeof(kbps));
            ++raised;
            std::this_thread::yield();
        }
    });
    // Windows come and go: one, the other, both.
    for (uint32_t round = 0; round < 30; ++round) {
        tagMEDIA_S_DOWN_STREAM_INFO windows =
            Windows(round % 2 == 0 ? window2_ : window_, 0x5000 + round % 3);
        if (round % 5 == 4) {
            windows.astWnd[1] = windows.astWnd[0];
            windows.astWnd[1].ulRender = reinterpret_cast<uintptr_t>(window2_);
            windows.astWnd[1].ulSsrc = 0x6000;
            windows.ulNum = 2;
        }
        EXPECT_EQ(s->MediaSessionSetAllDownStream(&windows), 0u);
    }
    EXPECT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    const uint32_t before = raised;
    EXPECT_TRUE(nuvtest::Eventually([&] { return raised > before + 10; }));
    svctest::Service()->GetSessionManager()->DeleteSession(id);
    stop = true;
    engine.join();
    EXPECT_TRUE(nuvtest::Eventually([this] { return Tasks() == tasks_; }))
        << Tasks() << " tasks, " << tasks_ << " before";
}

}  // namespace
