#ifndef NOTIFY_FIXTURE_H_
#define NOTIFY_FIXTURE_H_

// The notification road over the probe services: a test host registered, sessions that own two
// made-up handles, and the event callbacks the start gave the probe services, through which a
// test raises events as the services do.

#include <string.h>

#include <vector>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "notify_host.h"
#include "service_fixture.h"

namespace notifytest {

void *const kNtfAudioHandle = reinterpret_cast<void *>(0xA0D10);
void *const kNtfVideoHandle = reinterpret_cast<void *>(0x51DE0);

template <class T>
std::vector<uint8_t> NtfBytes(const T &value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof(value));
}

inline std::vector<uint8_t> NtfWords(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out(words.size() * 4);
    memcpy(out.data(), words.begin(), out.size());
    return out;
}

inline uint32_t NtfWordAt(const _CallBackParams &record, size_t offset)
{
    uint32_t w;
    memcpy(&w, reinterpret_cast<const uint8_t *>(&record) + offset, sizeof(w));
    return w;
}

inline float NtfFloatAt(const _CallBackParams &record, size_t offset)
{
    float f;
    memcpy(&f, reinterpret_cast<const uint8_t *>(&record) + offset, sizeof(f));
    return f;
}

class NotifyTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        host_.Register();
    }
    void TearDown() override
    {
        notifytest::Host::Unregister();
        MediaPlayFileListClear();
        CMediaSessionManager *manager = svctest::Service()->GetSessionManager();
        for (uint32_t id : sessions_) {
            CMediaSession *session = manager->GetSessionById(id);
            session->SetAudioHandle(nullptr);
            session->SetVideoHandle(nullptr);
            manager->DeleteSession(id);
        }
        ServiceTest::TearDown();
    }
    // A session of the service that owns the two handles.
    CMediaSession *AddSession(uint32_t *id)
    {
        CMediaSession *session = nullptr;
        *id = svctest::Service()->GetSessionManager()->CreatSession(&session);
        session->SetAudioHandle(kNtfAudioHandle);
        session->SetVideoHandle(kNtfVideoHandle);
        sessions_.push_back(*id);
        return session;
    }
    // Starts both media and takes the event callbacks the start gave the services.
    void StartAndTakeCallbacks()
    {
        ASSERT_NO_FATAL_FAILURE(StartBoth());
        svcprobe::CallRecord audio = svcprobe::CallsOf("MMASetCallback").at(0);
        svcprobe::CallRecord video = svcprobe::CallsOf("MMVSetCallback").at(0);
        audioCallback_ = audio.Arg<MMA_PFN_CALLBACK>(0);
        audioUser_ = audio.Arg<void *>(1);
        videoCallback_ = video.Arg<MMV_PFN_CALLBACK>(0);
        videoUser_ = video.Arg<void *>(1);
    }
    void Raise(uint32_t medium, void *handle, uint32_t event, std::vector<uint8_t> data)
    {
        void *p = data.empty() ? nullptr : data.data();
        const auto len = static_cast<uint32_t>(data.size());
        if (medium == 1) {
            audioCallback_(handle, event, audioUser_, p, len);
        } else {
            videoCallback_(handle, event, videoUser_, p, len);
        }
    }

    notifytest::Host host_;
    std::vector<uint32_t> sessions_;
    MMA_PFN_CALLBACK audioCallback_ = nullptr;
    void *audioUser_ = nullptr;
    MMV_PFN_CALLBACK videoCallback_ = nullptr;
    void *videoUser_ = nullptr;
};

}  // namespace notifytest

#endif
