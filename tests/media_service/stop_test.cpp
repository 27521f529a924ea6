// The stop of the media service: threads first, then the services' own stop and the unload; the
// work posted before the stop; and a thread that cannot be stopped.
#include <atomic>
#include <thread>

#include "nuv_test_files.h"
#include "service_fixture.h"

namespace {

using mediatest::kErr;
using svcprobe::CallRecord;
using svctest::ServiceTest;

class StopTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartBoth();
    }
};

TEST_F(StopTest, ThreadsEndBeforeTheServicesStopAndTheLibrariesAreUnbound)
{
    nuvtest::ScratchDir dir;
    CMediaLogSwitch log;
    log.m_uiSwitch = 1;
    log.m_strLogFile = dir / "service.log";
    ASSERT_EQ(svctest::Service()->OnLogSwitch(&log), 0);
    svcprobe::SetResult("MMAExit", 16);
    svcprobe::SetResult("MMVExit", 32);
    std::atomic<int> threadsAtExit{-1};
    svcprobe::OnCall("MMAExit", [&threadsAtExit] {
        threadsAtExit = static_cast<int>(svctest::TasksNamed(svctest::kAudioThreadName).size()) +
                        (CMediaMsg::IsVideoThreadAlive() ? 1 : 0);
    });

    EXPECT_EQ(Stop(), 48u);
    std::vector<std::string> names = svcprobe::Names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"MMAExit", "MMVExit"}))
        << ::testing::PrintToString(names);
    EXPECT_EQ(threadsAtExit.load(), 0);
    for (const char *exit : {"MMAExit", "MMVExit"}) {
        EXPECT_EQ(svcprobe::CallsOf(exit).at(0).tid, msgtest::ThreadId());
    }
    EXPECT_EQ(pfnMMAInit, nullptr);
    EXPECT_EQ(pfnMMVInit, nullptr);
    // The file logger is closed; mode and host function stay.
    EXPECT_EQ(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
    EXPECT_NE(nuvtest::ReadFile(dir / "service.log").find("UnInitialize Close log"),
              std::string::npos);

    // A later start runs the whole start again.
    svcprobe::Reset();
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    EXPECT_EQ(svcprobe::CallsOf("MMAInit").size(), 1u);
    EXPECT_EQ(svctest::TasksNamed(svctest::kAudioThreadName).size(), 1u);
}

// Each thread's exit message is the stop's own: noted at info level, and a clean stop logs no
// error line.
TEST_F(StopTest, ACleanStopLogsNoErrorLine)
{
    mediatest::LogCapture log;
    EXPECT_EQ(Stop(), 0u);
    for (const mediatest::LogLine &l : log.Get()) {
        EXPECT_NE(l.level, kErr) << l.text;
    }
    EXPECT_TRUE(log.Once("AUDIO MSG:MEDIA_MSG_EXIT_MEDIAMSG", mediatest::kInf));
    EXPECT_TRUE(log.Once("VIDEO MSG:MEDIA_MSG_EXIT_MEDIAMSG", mediatest::kInf));
}

// The exit message queues behind the work posted before the stop: all of it still runs.
TEST_F(StopTest, WorkPostedBeforeTheStopRunsFirst)
{
    constexpr int kQueued = 30;
    svcprobe::Hold("MMVEnableNetAte");
    CVideo *video = svctest::Service()->GetVideoPtr();
    video->EnableNetAte(100);
    ASSERT_TRUE(svcprobe::WaitHeld("MMVEnableNetAte"));
    for (int i = 1; i <= kQueued; ++i) {
        video->EnableNetAte(100 + i);
    }
    std::thread stopper([this] { EXPECT_EQ(Stop(), 0u); });
    // The stop waits for the video thread, which waits at the latch.
    EXPECT_TRUE(svcprobe::CallsOf("MMVExit").empty());
    svcprobe::Release("MMVEnableNetAte");
    stopper.join();

    std::vector<CallRecord> posted = svcprobe::CallsOf("MMVEnableNetAte");
    ASSERT_EQ(posted.size(), 2u + kQueued);
    for (int i = 0; i <= kQueued; ++i) {
        EXPECT_EQ(posted[1 + i].Arg<int>(0), 100 + i);
    }
    EXPECT_LT(posted.back().seq, svcprobe::CallsOf("MMVExit").at(0).seq);
}

// A video thread held inside the video service past the stop's bound is left running: the
// stop fails, and the video service is neither stopped nor unbound while the thread may be in
// it. Once the thread has ended, the next start and stop are whole again.
TEST_F(StopTest, AThreadThatDoesNotEndInTimeKeepsItsLibraryBound)
{
    svcprobe::Hold("MMVEnableNetAte");
    svctest::Service()->GetVideoPtr()->EnableNetAte(2);
    ASSERT_TRUE(svcprobe::WaitHeld("MMVEnableNetAte"));
    mediatest::LogCapture log;
    EXPECT_NE(Stop(), 0u);
    EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_TRUE(svcprobe::CallsOf("MMVExit").empty());
    EXPECT_EQ(svcprobe::CallsOf("MMAExit").size(), 1u);
    EXPECT_NE(pfnMMVInit, nullptr);
    EXPECT_EQ(pfnMMAInit, nullptr);
    EXPECT_TRUE(log.Once("video msg thread still runs: video lib kept", kErr));

    svcprobe::Release("MMVEnableNetAte");
    ASSERT_TRUE(nuvtest::Eventually([] {
        return svctest::TasksNamed(svctest::kAudioThreadName).empty() &&
               msg_findProc(msg_GetShm(), MEDIA_MSG_MODULE_VIDEO) == nullptr;
    }));
    ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 3));
    EXPECT_EQ(Stop(), 0u);
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(svcprobe::CallsOf("MMVExit").size(), 1u);
    EXPECT_EQ(pfnMMVInit, nullptr);
}

// A full queue refuses the exit message for the whole bound: the stop fails and the thread goes
// on serving; a later stop ends it.
TEST_F(StopTest, AnExitMessageThatCannotBePostedLeavesTheThreadServing)
{
    svcprobe::Hold("MMVEnableNetAte");
    svctest::Service()->GetVideoPtr()->EnableNetAte(2);
    ASSERT_TRUE(svcprobe::WaitHeld("MMVEnableNetAte"));
    // Filled with messages as short as the exit message, which the video thread ignores.
    int queued = 0;
    while (svctest::MediaMsg().MediaMsgAsynSend(109, 0, 0, 0, 0, nullptr, 0, MEDIA_MSG_MODULE_VIDEO,
                                                0, MEDIA_MSG_MODULE_VIDEO, 2, 3) == 0) {
        ASSERT_LT(++queued, 100000) << "the queue never fills";
    }
    mediatest::LogCapture log;
    EXPECT_EQ(Stop(), OSAK_MSG_ERR_SEND);
    EXPECT_TRUE(log.Once("MediaMsgAsynSend MEDIA_MSG_EXIT_MEDIAMSG failed:", kErr));
    EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_NE(pfnMMVInit, nullptr);

    // Released, the thread drains the queue and takes posts again.
    svcprobe::Release("MMVEnableNetAte");
    ASSERT_TRUE(nuvtest::Eventually(
        [] { return CVideo::VideoAsynMsgCall(&CVideo::vidEnableNetAte, 4, 0, nullptr, 0) == 0; }));
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 3));
    EXPECT_EQ(Stop(), 0u);
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    EXPECT_EQ(pfnMMVInit, nullptr);
}

}  // namespace
