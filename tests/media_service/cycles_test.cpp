// Starts and stops while host threads post to the media threads and raise engine events: every
// post either runs on its media thread or is refused, and nothing races (ThreadSanitizer).
#include <atomic>
#include <thread>

#include "service_fixture.h"

namespace {

using svctest::ServiceTest;

class CyclesTest : public ServiceTest {};

TEST_F(CyclesTest, FiftyStartsAndStopsWhileHostThreadsPost)
{
    constexpr int kCycles = 50;
    constexpr int kPosters = 3;
    std::atomic<bool> stop{false};
    std::atomic<long> refused{0};
    CVideo *video = svctest::Service()->GetVideoPtr();
    CAudio *audio = svctest::Service()->GetAudioPtr();
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
        posters.emplace_back([&stop, &refused, video, audio, t] {
            tagMMAZEVNOTIFY notify{};
            while (!stop.load()) {
                if (t == 0) {
                    video->EnableNetAte(9);
                } else if (CVideo::VideoAsynMsgCall(&CVideo::vidEnableNetAte, 9, 0, nullptr, 0) !=
                           0) {
                    refused.fetch_add(1);
                }
                CMediaService::OnAudioCallBack(nullptr, 20, audio, &notify, sizeof(notify));
                std::this_thread::yield();
            }
        });
    }
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u) << "cycle " << i;
        ASSERT_EQ(Stop(), 0u) << "cycle " << i;
        ASSERT_FALSE(CMediaMsg::IsAudioThreadAlive());
        ASSERT_FALSE(CMediaMsg::IsVideoThreadAlive());
    }
    stop.store(true);
    for (std::thread &p : posters) {
        p.join();
    }
    // Each start's own switch ran, on a video thread of its cycle.
    EXPECT_GE(svcprobe::CallsOf("MMVInit").size(), static_cast<size_t>(kCycles));
    EXPECT_GE(svcprobe::CallsOf("MMVEnableNetAte").size(), static_cast<size_t>(kCycles));
    EXPECT_GT(refused.load(), 0);
}

}  // namespace
