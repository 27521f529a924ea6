#ifndef VIDEO_CTL_FIXTURE_H_
#define VIDEO_CTL_FIXTURE_H_

// Video control against the probe service libraries: the service started with video, the hook
// that records every post, and the video thread's id. Both video objects live as long as the
// library: each test ends with their keep-alive threads stopped and their settings put back.

#include "ctl_post_log.h"
#include "service_fixture.h"

namespace videoctl {

using ctltest::kHandle;
using ctltest::PostLog;

// The keep-alive thread's name as the kernel keeps it.
constexpr char kKeepAliveName[] = "vidEmptySendThr";

class VideoCtlTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(0, 1)), 0u);
        // The start's last step runs on the video thread.
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        videoTid_ = svcprobe::CallsOf("MMVEnableNetAte").at(0).tid;
        svcprobe::Reset();
        CVideo::SetVideoITMSGCallback(&PostLog::Hook);
        PostLog::Get().Clear();
    }
    void TearDown() override
    {
        for (CVideo *video : {Main(), Data()}) {
            video->vidStopRTPKeepAliveThread();
            video->SetKeepAliveInterval(0);
            video->m_uiCloseBoundMs = 15000;
        }
        ServiceTest::TearDown();
    }
    static CVideo *Main() { return svctest::Service()->GetVideoPtr(); }
    static CVideo *Data() { return svctest::Service()->GetDataPtr(); }
    // Everything posted to the video thread before has run to its end once this returns: a
    // channel close waits for its handler, which calls no service function.
    static bool DrainVideo()
    {
        void *handle = kHandle;
        return Data()->Close(&handle, 0) == 0;
    }

    pid_t videoTid_ = 0;
};

}  // namespace videoctl

#endif
