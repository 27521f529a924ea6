// Hosts that stop the bus before the layer. Most end their process after it, each case in a
// child process (a death test), whose exit runs the layer's exit handler; the sanitizers fail
// the child on any use of what the bus freed. First the quick start's order (MEDIA_Uninit, then
// OSAK_MSGP_Uninit with the monitor's thread joined, then exit) while a media thread cannot be
// stopped: the stop answers 1, and the exit handler, which stops again, finds the bus gone,
// posts nothing and waits its bound for the thread once more.
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nuv_media_api.h"
#include "nuv_test_files.h"
#include "osak_msg.h"
#include "probe_journal.h"
#include "rtc_media.h"
#include "service_fixture.h"

namespace {

void *RunMonitor(void *)
{
    (void)OSAK_MSGP_Main();
    return nullptr;
}

// The video thread is held in the video service for good; each step that fails ends the child
// with its own code.
void StopInQuickStartOrderWithAThreadHeld()
{
    pthread_t monitor;
    if (pthread_create(&monitor, nullptr, RunMonitor, nullptr) != 0 ||
        !nuvtest::Eventually([] { return OSAK_MSGP_IsRuning() == 1; })) {
        _exit(10);
    }
    svcprobe::Hold("MMVEnableNetAte");
    const _MediaInit init = svctest::MakeInit(1, 1);
    if (MEDIA_Init(&init) != MEDIA_RET_OK || !svcprobe::WaitHeld("MMVEnableNetAte")) {
        _exit(11);
    }
    if (MEDIA_Uninit() != MEDIA_RET_FAIL) {
        _exit(12);
    }
    if (OSAK_MSGP_Uninit() != 0 || pthread_join(monitor, nullptr) != 0) {
        _exit(13);
    }
    exit(0);  // the exit handler runs here
}

TEST(ExitAfterBusTest, TheExitHandlerLeavesAGoneBusAloneAfterAFailedStop)
{
    nuvtest::ThreadsafeDeathTests();
    EXPECT_EXIT(StopInQuickStartOrderWithAThreadHeld(), ::testing::ExitedWithCode(0), "");
}

// A host that stops the bus (OSAK_MSGP_Uninit, the monitor's thread joined) while the layer
// still runs, then ends its process. The media threads lose their queues with the bus and
// leave; what they and the exit handler still do on their way out must touch nothing the bus
// freed, and the stop waits for them.
struct BusFirst {
    const char *what;
    bool held;    // the video thread is inside a call of the service when the bus stops
    bool uninit;  // the host calls MEDIA_Uninit after the bus stopped (it must answer 0)
};

void StopTheBusFirst(const BusFirst &c)
{
    pthread_t monitor;
    if (pthread_create(&monitor, nullptr, RunMonitor, nullptr) != 0 ||
        !nuvtest::Eventually([] { return OSAK_MSGP_IsRuning() == 1; })) {
        _exit(10);
    }
    if (c.held) {
        svcprobe::Hold("MMVEnableNetAte");
    }
    const _MediaInit init = svctest::MakeInit(1, 1);
    if (MEDIA_Init(&init) != MEDIA_RET_OK) {
        _exit(11);
    }
    if (c.held ? !svcprobe::WaitHeld("MMVEnableNetAte")
               : !svcprobe::WaitCalls("MMVEnableNetAte", 1)) {
        _exit(14);
    }
    if (OSAK_MSGP_Uninit() != 0 || pthread_join(monitor, nullptr) != 0) {
        _exit(12);
    }
    if (c.held) {
        svcprobe::Release("MMVEnableNetAte");  // the thread goes back to its removed queue
    }
    if (c.uninit && MEDIA_Uninit() != MEDIA_RET_OK) {
        _exit(13);
    }
    exit(0);  // the exit handler runs here
}

TEST(BusStoppedFirstTest, TheLayersThreadsAndItsExitLeaveTheGoneBusClean)
{
    nuvtest::ThreadsafeDeathTests();
    const BusFirst cases[] = {
        {"the host never stops the layer", false, false},
        {"a media thread inside a call when the bus stops", true, false},
        {"MEDIA_Uninit after the bus stopped", false, true},
        {"MEDIA_Uninit after the bus stopped under a media thread's call", true, true},
    };
    for (const BusFirst &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(StopTheBusFirst(c), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace

// In this process: the host stops the bus while the layer runs, then calls MEDIA_Uninit. The
// media threads lose their queues with the bus and leave; the stop waits for them and posts
// nothing, since the queue its exit message would go to went with the bus (a post there fails
// and says so on the message threads' log, "RTCMedia"). The stop's thread writes no error line
// to that log, whether the threads had left before it, or one of them was inside a call of the
// service when the bus stopped and comes back from it as the stop runs.
class BusStoppedBeforeUninitTest : public svctest::ServiceTest,
                                   public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        _tagMediaFullLogInfo log;
        memset(&log, 0, sizeof(log));
        strncpy(log.szLogPath, dir_.Path().c_str(), sizeof(log.szLogPath) - 1);
        log.uiLogSwitch = 1;
        log.ucLogLevel = 3;
        log.uiLogMaxSizeKB = 1024;
        log.uiLogFileCount = 1;
        ASSERT_EQ(CMedia::SetMediaLogParams(&log), 0);
    }
    void TearDown() override
    {
        _tagMediaFullLogInfo off;
        memset(&off, 0, sizeof(off));
        (void)CMedia::SetMediaLogParams(&off);  // -1: closed
        ServiceTest::TearDown();
    }
    // The error lines of the "RTCMedia" log written by the thread tid.
    std::vector<std::string> ErrorLinesOf(long tid) const
    {
        std::vector<std::string> found;
        std::istringstream lines(nuvtest::ReadFile(dir_.Path() + "/rtc_media.log"));
        const std::string thread = "/T:" + std::to_string(tid) + "]";
        for (std::string line; std::getline(lines, line);) {
            if (line.find(thread) != std::string::npos && line.find("[Err]") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    nuvtest::ScratchDir dir_;
};

TEST_P(BusStoppedBeforeUninitTest, TheStopPostsNothingAndWaitsForTheThreads)
{
    const bool held = GetParam();
    if (held) {
        svcprobe::Hold("MMVEnableNetAte");
    }
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    ASSERT_TRUE(held ? svcprobe::WaitHeld("MMVEnableNetAte")
                     : svcprobe::WaitCalls("MMVEnableNetAte", 1));
    m_monitor.reset();  // the host stops the bus, its monitor's thread joined
    std::atomic<long> stopTid{0};
    std::atomic<int> answer{-1};
    std::thread stop([&] {
        stopTid = syscall(SYS_gettid);
        answer = MEDIA_Uninit();
    });
    if (held) {
        svcprobe::Release("MMVEnableNetAte");  // before or during the stop's wait
    }
    stop.join();
    EXPECT_EQ(answer.load(), MEDIA_RET_OK);
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    const std::vector<std::string> errors = ErrorLinesOf(stopTid.load());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Threads, BusStoppedBeforeUninitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("OneHeldInACall")
                                               : std::string("LeftBeforeTheStop");
                         });
