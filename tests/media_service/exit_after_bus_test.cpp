// A host that ends its process in the quick start's order (MEDIA_Uninit, then OSAK_MSGP_Uninit
// with the monitor's thread joined, then exit) while a media thread cannot be stopped: the stop
// answers 1, and the layer's exit handler, which stops again, finds the bus gone and leaves it
// alone. The case runs in a child process (a death test), whose exit runs the handler; the
// sanitizers fail the child on any use of what the bus freed.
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

}  // namespace
