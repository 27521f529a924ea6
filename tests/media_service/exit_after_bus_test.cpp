// Hosts that end their process after stopping the bus, each case in a child process (a death
// test), whose exit runs the layer's exit handler; the sanitizers fail the child on any use of
// what the bus freed. First the quick start's order (MEDIA_Uninit, then OSAK_MSGP_Uninit with
// the monitor's thread joined, then exit) while a media thread cannot be stopped: the stop
// answers 1, and the exit handler, which stops again, finds the bus gone, posts nothing and
// waits its bound for the thread once more.
#include <pthread.h>
#include <stdlib.h>

#include "nuv_media_api.h"
#include "nuv_test_files.h"
#include "osak_msg.h"
#include "probe_journal.h"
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
