#ifndef AUDIO_CTL_FIXTURE_H_
#define AUDIO_CTL_FIXTURE_H_

// Audio control against the probe service libraries: the service started with audio, the hook
// that records every post, and the audio thread's id.

#include "ctl_post_log.h"
#include "service_fixture.h"

namespace audioctl {

using ctltest::A;
using ctltest::Arg;
using ctltest::Bytes;
using ctltest::kAny;
using ctltest::kHandle;
using ctltest::Pattern;
using ctltest::Posted;
using ctltest::PostLog;

class AudioCtlTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
        CAudio::SetAudioITMSGCallback(&PostLog::Hook);
        PostLog::Get().Clear();
        std::vector<pid_t> audio = svctest::TasksNamed(svctest::kAudioThreadName);
        ASSERT_EQ(audio.size(), 1u);
        audioTid_ = audio[0];
    }
    void TearDown() override
    {
        Audio()->m_uiCloseBoundMs = 5000;
        ServiceTest::TearDown();
    }
    static CAudio *Audio() { return svctest::Service()->GetAudioPtr(); }

    pid_t audioTid_ = 0;
};

}  // namespace audioctl

#endif
