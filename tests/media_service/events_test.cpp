// The event entries the services call: the drop of events without a user value, event 20 back to
// the medium's message thread, every other event to the service notify callback; and the frame
// relays.
#include <mutex>
#include <thread>

#include "service_fixture.h"

namespace {

using svcprobe::CallRecord;
using svctest::ServiceTest;

// What the service notify callback received.
std::mutex g_mutex;
std::vector<tagMediaserviceNtfStruct> g_notified;
std::vector<pid_t> g_notifyThreads;

void Notify(tagMediaserviceNtfStruct *ntf)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notified.push_back(*ntf);
    g_notifyThreads.push_back(msgtest::ThreadId());
}

std::vector<tagMediaserviceNtfStruct> Notified()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_notified;
}

class EventsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_notified.clear();
        g_notifyThreads.clear();
    }
};

using Entry = int (*)(void *, uint32_t, void *, void *, uint32_t);
struct EntryRow {
    const char *what;
    Entry entry;
    uint32_t mediaType;
} const kEntries[] = {
    {"audio", &CMediaService::OnAudioCallBack, 1},
    {"video", &CMediaService::OnVideoCallBack, 2},
    {"data", &CMediaService::OnDataCallBack, 3},
};

TEST_F(EventsTest, EventsWithoutUserValueAreDroppedAndOthersReachTheNotifyCallback)
{
    void *handle = reinterpret_cast<void *>(0x1234);
    int user = 0;
    uint8_t data[16] = {9};
    // Before the host registers its callback an event is dropped and the entry answers 0.
    for (const EntryRow &e : kEntries) {
        EXPECT_EQ(e.entry(handle, 7, &user, data, sizeof(data)), 0) << e.what;
    }
    svctest::Service()->SetNotifyCallback(&Notify);
    for (const EntryRow &e : kEntries) {
        SCOPED_TRACE(e.what);
        for (uint32_t event : {0u, 7u, 20u}) {
            EXPECT_EQ(e.entry(handle, event, nullptr, data, sizeof(data)), 1) << event;
        }
        EXPECT_EQ(e.entry(handle, 11, &user, data, sizeof(data)), 0);
    }
    std::vector<tagMediaserviceNtfStruct> got = Notified();
    ASSERT_EQ(got.size(), std::size(kEntries));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mediaType, kEntries[i].mediaType);
        EXPECT_EQ(got[i].handle, handle);
        EXPECT_EQ(got[i].eventId, 11u);
        EXPECT_EQ(got[i].userData, &user);
        EXPECT_EQ(got[i].eventData, data);
        EXPECT_EQ(got[i].dataLen, sizeof(data));
    }
    EXPECT_TRUE(svcprobe::Calls().empty());  // nothing was posted
}

// Event 20 goes to the medium's message thread as message 23 (107) with a copy of its data and
// never to the notify callback; the data of a data stream's event 20 is not special.
TEST_F(EventsTest, EngineEvent20GoesBackToTheServiceOnItsMessageThread)
{
    svctest::Service()->SetNotifyCallback(&Notify);
    svcprobe::CopyRecord("MMADoZevNotify", 0);
    svcprobe::CopyRecord("MMVDoZevNotify", 0, 8);
    ASSERT_NO_FATAL_FAILURE(StartBoth());

    tagMMAZEVNOTIFY audioEvent{};
    audioEvent.uiNotifyType = 8;
    audioEvent.aucData[0] = 42;
    uint8_t videoEvent[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int user = 0;
    EXPECT_EQ(CMediaService::OnAudioCallBack(nullptr, 20, &user, &audioEvent, sizeof(audioEvent)),
              0);
    EXPECT_EQ(CMediaService::OnVideoCallBack(nullptr, 20, &user, videoEvent, sizeof(videoEvent)),
              0);
    // The caller's data may go right away: the message carries a copy.
    memset(&audioEvent, 0, sizeof(audioEvent));
    memset(videoEvent, 0, sizeof(videoEvent));
    ASSERT_TRUE(svcprobe::WaitCalls("MMADoZevNotify", 1));
    ASSERT_TRUE(svcprobe::WaitCalls("MMVDoZevNotify", 1));
    auto audioCopy = svcprobe::CallsOf("MMADoZevNotify").at(0).Copy<tagMMAZEVNOTIFY>(0);
    EXPECT_EQ(audioCopy.uiNotifyType, 8u);
    EXPECT_EQ(audioCopy.aucData[0], 42);
    EXPECT_EQ(svcprobe::CallsOf("MMADoZevNotify").at(0).tid,
              svctest::TasksNamed(svctest::kAudioThreadName).at(0));
    CallRecord video = svcprobe::CallsOf("MMVDoZevNotify").at(0);
    EXPECT_EQ(video.copies.at(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(video.tid, svcprobe::CallsOf("MMVEnableNetAte").at(0).tid);

    EXPECT_EQ(CMediaService::OnDataCallBack(nullptr, 20, &user, videoEvent, sizeof(videoEvent)), 0);
    std::vector<tagMediaserviceNtfStruct> got = Notified();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mediaType, 3u);
    EXPECT_EQ(got[0].eventId, 20u);
}

// The services raise events on their own threads through the callbacks they were given at the
// start, with the control object as user value.
TEST_F(EventsTest, EventsRaisedThroughTheRegisteredCallbacksArriveOnTheRaisingThread)
{
    svctest::Service()->SetNotifyCallback(&Notify);
    ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
    CallRecord audioReg = svcprobe::CallsOf("MMASetCallback").at(0);
    CallRecord videoReg = svcprobe::CallsOf("MMVSetCallback").at(0);
    auto audioCallback = audioReg.Arg<MMA_PFN_CALLBACK>(0);
    auto videoCallback = videoReg.Arg<MMV_PFN_CALLBACK>(0);
    uint32_t level = 55;
    pid_t raiser = 0;
    std::thread engine([&] {
        raiser = msgtest::ThreadId();
        audioCallback(nullptr, MMA_MICROPHONE_LEVEL, audioReg.Arg<void *>(1), &level,
                      sizeof(level));
        videoCallback(nullptr, 9, videoReg.Arg<void *>(1), &level, sizeof(level));
    });
    engine.join();
    std::vector<tagMediaserviceNtfStruct> got = Notified();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].mediaType, 1u);
    EXPECT_EQ(got[0].eventId, static_cast<uint32_t>(MMA_MICROPHONE_LEVEL));
    EXPECT_EQ(got[0].userData, svctest::Service()->GetAudioPtr());
    EXPECT_EQ(got[1].mediaType, 2u);
    EXPECT_EQ(got[1].userData, svctest::Service()->GetVideoPtr());
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_notifyThreads, (std::vector<pid_t>{raiser, raiser}));
}

// The frame relays pass each frame to the host's slot, or drop it while none is set.
struct Frame {
    uint32_t width, height;
    char *data;
    uint32_t length;
};
std::vector<std::pair<int, Frame>> g_frames;
template <int Slot>
void HostFrame(uint32_t width, uint32_t height, char *data, uint32_t length)
{
    g_frames.push_back({Slot, {width, height, data, length}});
}

TEST(FrameRelay, FramesReachTheHostSlotOfTheirKind)
{
    using Relay = void (*)(uint32_t, uint32_t, char *, uint32_t);
    const Relay relays[] = {&CMediaService::OnLocalFrameCallBack,
                            &CMediaService::OnRemoteFrameCallBack,
                            &CMediaService::OnDataFrameCallBack};
    CMediaService *service = svctest::Service();
    char frame[4] = {};
    g_frames.clear();
    service->SetExRenderFrameCallBack(nullptr, nullptr, nullptr);
    for (Relay r : relays) {
        r(640, 360, frame, sizeof(frame));
    }
    EXPECT_TRUE(g_frames.empty());
    service->SetExRenderFrameCallBack(&HostFrame<0>, &HostFrame<1>, &HostFrame<2>);
    for (size_t i = 0; i < std::size(relays); ++i) {
        relays[i](640 + i, 360, frame, sizeof(frame));
    }
    service->SetExRenderFrameCallBack(nullptr, nullptr, nullptr);
    ASSERT_EQ(g_frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_frames[i].first, i);
        EXPECT_EQ(g_frames[i].second.width, 640u + i);
        EXPECT_EQ(g_frames[i].second.height, 360u);
        EXPECT_EQ(g_frames[i].second.data, frame);
        EXPECT_EQ(g_frames[i].second.length, sizeof(frame));
    }
}

}  // namespace
