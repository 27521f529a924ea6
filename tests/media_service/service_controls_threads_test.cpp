// The service's capability setters, session controls and volume setters from several host
// threads over the probe services, beside the engines' events (ThreadSanitizer watches the
// templates, the sessions and the dispatchers).
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "notify_fixture.h"

namespace {

using notifytest::kNtfAudioHandle;
using notifytest::kNtfVideoHandle;

class ServiceControlsThreadsTest : public notifytest::NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        audio_ = *svctest::Service()->GetAudioParamsPtr();
        video_ = *svctest::Service()->GetVideoParamsPtr();
    }
    void TearDown() override
    {
        {
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            *svctest::Service()->GetAudioParamsPtr() = audio_;
            *svctest::Service()->GetVideoParamsPtr() = video_;
        }
        NotifyTest::TearDown();
    }

    CMediaAudioParams audio_;
    CMediaVideoParams video_;
};

// A thread named `name` (as the kernel keeps it, for the sanitizer's reports) that runs `step`
// until `end`.
std::thread ControlsThreadUntil(const char *name, std::chrono::steady_clock::time_point end,
                                std::function<void(uint32_t)> step)
{
    return std::thread([name, end, step] {
        pthread_setname_np(pthread_self(), name);
        for (uint32_t k = 0; std::chrono::steady_clock::now() < end; ++k) {
            step(k);
        }
    });
}

// For a second: one host thread sets the capabilities of the session and of the templates
// holding the service mutex, as the host's entries do; another runs the session's controls, the
// volume setters, the capture index queries and session creation (which copies the templates);
// the engines' events of the session's handles are dispatched meanwhile.
TEST_F(ServiceControlsThreadsTest, CapabilitiesChangeBesideControlsAndEvents)
{
    uint32_t id = 0;
    AddSession(&id);
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    CMediaService *s = svctest::Service();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<std::thread> threads;
    threads.push_back(ControlsThreadUntil("ctl-caps", end, [s, id](uint32_t k) {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        for (uint32_t target : {id, 0u}) {
            CSetAudioCaps audio;
            audio.m_uiSessionId = target;
            audio.m_iInGain = static_cast<int32_t>(k % 20);
            audio.m_iOptionAnc = static_cast<int32_t>(k % 3);
            audio.m_iDvo = static_cast<int32_t>(k % 2);
            (void)s->SetAudioCaps(&audio);
            CSetVideoCaps video;
            video.m_uiSessionId = target;
            video.m_iCaptureIndex = static_cast<int32_t>(k % 2);
            video.m_Params.m_Device.m_uiFlag = 1;
            video.m_Params.m_Device.m_uiCaptureId = k % 2;
            video.m_Params.m_LocalRender.m_uiParamMask = 4;
            video.m_Params.m_LocalRender.m_uiMirrorType = k % 3;
            (void)s->SetVideoCaps(&video);
        }
    }));
    threads.push_back(ControlsThreadUntil("ctl-channel", end, [s, id](uint32_t k) {
        (void)s->SetMixingAudio(id, k % 2);
        (void)s->GetMixingAudio(id);
        (void)s->SetConfMute(id, k % 2);
        (void)s->SetAudioDownANR(id, k % 2);
        s->StartAntiLossCaps(id, 1 + k % 2, 3, MEDIA_DIR_SEND);
        (void)s->RecvTmmbr(id, 0, 300 + k % 100);
        (void)s->SetFaceBeauty(id, k % 4);
        CReDial redial;
        redial.m_uiSessionId = id;
        redial.m_uiDigit = k % 10;
        (void)s->ReDial(&redial);
        CMediaParserVolume volume;
        volume.m_uiVolume = k % 100;
        (void)s->SetSpeakerVolume(&volume);
        (void)s->SetMicroPhoneVolume(&volume);
        unsigned int index = 0;
        (void)s->GetVideoIndex(id, &index);
        (void)s->GetVideoIndex(0, &index);
        unsigned int other = 0;
        if (s->CreateSession(other) == 0) {
            (void)s->DeleteSession(other);
        }
    }));
    const float mos = 3.5f;
    tagMMVNETINFO net{1, 2, 3, 4, 5, 6};
    threads.push_back(ControlsThreadUntil("ctl-events", end, [&](uint32_t) {
        Raise(1, kNtfAudioHandle, MMA_MOS, notifytest::NtfBytes(mos));
        Raise(1, kNtfAudioHandle, MMA_NET_QUALITY, notifytest::NtfWords({3}));
        Raise(2, kNtfVideoHandle, MMV_NET_INFO, notifytest::NtfBytes(net));
    }));
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_FALSE(host_.Got().empty());
    EXPECT_EQ(s->GetSessionManager()->m_mapSession.size(), 1u);
}

}  // namespace
