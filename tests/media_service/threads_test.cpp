// The two media message threads: their names and modules, the start without a bus monitor,
// and posted work on the right thread, in posting order.
#include <atomic>
#include <map>
#include <thread>

#include "service_fixture.h"

namespace {

using svcprobe::CallRecord;
using svctest::ServiceTest;

bool ModuleExists(const char *name)
{
    return msg_findProc(msg_GetShm(), name) != nullptr;
}

class ThreadsTest : public ServiceTest {};

TEST_F(ThreadsTest, ThreadsAndModulesLiveFromTheStartToTheStop)
{
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    pid_t videoTid = svcprobe::CallsOf("MMVEnableNetAte").at(0).tid;

    std::vector<pid_t> audio = svctest::TasksNamed(svctest::kAudioThreadName);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_NE(audio[0], videoTid);
    EXPECT_TRUE(svctest::TaskExists(videoTid));
    EXPECT_TRUE(ModuleExists(MEDIA_MSG_MODULE_AUDIO));
    EXPECT_TRUE(ModuleExists(MEDIA_MSG_MODULE_VIDEO));
    // The video thread keeps the name of the thread that started it.
    EXPECT_NE(nuvtest::ReadFile("/proc/self/task/" + std::to_string(videoTid) + "/comm"),
              std::string(svctest::kAudioThreadName) + "\n");

    ASSERT_EQ(Stop(), 0u);
    // Joined by the stop; a joined thread stays listed a moment (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return svctest::TasksNamed(svctest::kAudioThreadName).empty() &&
               !svctest::TaskExists(audio[0]) && !svctest::TaskExists(videoTid);
    }));
    EXPECT_FALSE(ModuleExists(MEDIA_MSG_MODULE_AUDIO));
    EXPECT_FALSE(ModuleExists(MEDIA_MSG_MODULE_VIDEO));
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
}

TEST_F(ThreadsTest, InitWhileTheThreadsRunReturnsAtOnce)
{
    mediatest::LogCapture log;
    ASSERT_EQ(Start(svctest::MakeInit(0, 0)), 0u);
    EXPECT_EQ(log.With("wait meidiamain msg init finish count: ").size(), 1u) << log.Dump();
    // The RTC media layer's object starts the same threads: nothing new is started.
    CMediaMsg other;
    EXPECT_EQ(other.Init(), 0);
    EXPECT_EQ(log.With("wait meidiamain msg init finish count: ").size(), 1u) << log.Dump();
    // One, once an earlier start's joined thread has left the list (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually(
        [] { return svctest::TasksNamed(svctest::kAudioThreadName).size() == 1; }));
}

TEST_F(ThreadsTest, EachThreadKnowsItselfAsTheMainThreadOfItsModule)
{
    std::atomic<int> answers{-1};
    svcprobe::OnCall("MMVEnableNetAte", [&answers] {
        answers =
            (CMediaMsg::IsMainVideoThread() ? 1 : 0) | (CMediaMsg::IsMainAudioThread() ? 2 : 0);
    });
    ASSERT_EQ(Start(svctest::MakeInit(0, 1)), 0u);
    // The action runs after the call is recorded: wait for its answer.
    ASSERT_TRUE(nuvtest::Eventually([&answers] { return answers.load() != -1; }));
    EXPECT_EQ(answers.load(), 1);
    EXPECT_FALSE(CMediaMsg::IsMainVideoThread());
    EXPECT_FALSE(CMediaMsg::IsMainAudioThread());
}

// Without a bus monitor neither thread can create its module: the start reports the bus's
// failure at once instead of waiting, and the next start, with a monitor, starts them.
TEST_F(ThreadsTest, StartWithoutMonitorFailsAndTheNextStartRetries)
{
    m_monitor.reset();
    mediatest::LogCapture log;
    EXPECT_EQ(Start(svctest::MakeInit(0, 0)), OSAK_MSG_ERR_SHM_AT);
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_TRUE(log.With("media msg thread init extra 5s!").empty());
    EXPECT_EQ(log.With("OSAK_MSG_Init err:").size(), 2u) << log.Dump();
    EXPECT_EQ(Stop(), 0u);

    m_monitor = std::make_unique<msgtest::Monitor>();
    ASSERT_TRUE(m_monitor->Running());
    EXPECT_EQ(Start(svctest::MakeInit(0, 0)), 0u);
    // One, once an earlier start's joined thread has left the list (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually(
        [] { return svctest::TasksNamed(svctest::kAudioThreadName).size() == 1; }));
}

// Posts from several host threads run on the media thread of their medium, one after the other,
// each thread's posts in the order it made them.
TEST_F(ThreadsTest, PostedWorkRunsOnTheMediaThreadInPostingOrder)
{
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kPosts = 40;
    svcprobe::CopyRecord("MMADoZevNotify", 0);
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    pid_t videoTid = svcprobe::CallsOf("MMVEnableNetAte").at(0).tid;
    pid_t audioTid = svctest::TasksNamed(svctest::kAudioThreadName).at(0);

    CVideo *video = svctest::Service()->GetVideoPtr();
    CAudio *audio = svctest::Service()->GetAudioPtr();
    std::vector<std::thread> posters;
    for (uint32_t t = 0; t < kThreads; ++t) {
        posters.emplace_back([t, video, audio] {
            for (uint32_t i = 0; i < kPosts; ++i) {
                uint32_t value = (t + 1) * 1000 + i;
                video->EnableNetAte(value);
                // Audio engine event 20 goes back to the audio service on the audio thread.
                tagMMAZEVNOTIFY notify{};
                notify.uiNotifyType = 8;
                memcpy(notify.aucData, &value, sizeof(value));
                CMediaService::OnAudioCallBack(nullptr, 20, audio, &notify, sizeof(notify));
            }
        });
    }
    for (std::thread &p : posters) {
        p.join();
    }
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1 + kThreads * kPosts));
    ASSERT_TRUE(svcprobe::WaitCalls("MMADoZevNotify", kThreads * kPosts));

    struct Medium {
        const char *name;
        pid_t tid;
        std::function<uint32_t(const CallRecord &)> value;
    } const media[] = {
        {"MMVEnableNetAte", videoTid,
         [](const CallRecord &c) { return static_cast<uint32_t>(c.Arg<int>(0)); }},
        {"MMADoZevNotify", audioTid,
         [](const CallRecord &c) {
             uint32_t v;
             memcpy(&v, c.Copy<tagMMAZEVNOTIFY>(0).aucData, sizeof(v));
             return v;
         }},
    };
    for (const Medium &m : media) {
        SCOPED_TRACE(m.name);
        std::map<uint32_t, std::vector<uint32_t>> byPoster;
        for (const CallRecord &c : svcprobe::CallsOf(m.name)) {
            EXPECT_EQ(c.tid, m.tid);
            uint32_t v = m.value(c);
            if (v >= 1000) {
                byPoster[v / 1000].push_back(v % 1000);
            }
        }
        ASSERT_EQ(byPoster.size(), kThreads);
        for (const auto &p : byPoster) {
            std::vector<uint32_t> expected(kPosts);
            for (uint32_t i = 0; i < kPosts; ++i) {
                expected[i] = i;
            }
            EXPECT_EQ(p.second, expected) << "poster " << p.first;
        }
    }
}

}  // namespace
