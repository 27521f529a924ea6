// The RTC media objects' lifetime: objects made, opened with three windows and deleted, with
// nothing of them left; a thread that does not end keeping its object past the delete; messages
// posted just before a deletion; host threads posting and using the registry while objects come
// and go.
#include <chrono>
#include <future>
#include <thread>

#include "process_counts.h"
#include "rtc_media_fixture.h"

namespace {

using rtcmtest::RtcMediaTest;
using rtcmtest::VideoEngine;
using rtcmtest::VideoStream;

// Whether the video objects' threads (empty packets and RTCP, "com.media.video...", and picture
// feeders) come to be gone: a thread just joined may be listed a moment longer
// (process_counts.h).
bool VideoThreadsGone()
{
    return proccount::ThreadsSettle([](const std::vector<std::string> &names) {
        return proccount::NamedFrom(names, "com.media.video") == 0 &&
               proccount::Named(names, "RTCVActiveCaptu") == 0;
    });
}

class RtcLifetimeTest : public RtcMediaTest {
protected:
    void SetUp() override
    {
        RtcMediaTest::SetUp();
        LoadVideo();
        for (void *&w : windows_) {
            w = ZevVideoSim_CreateWindow(160, 120);
        }
        table_.ulNum = 3;
        for (uint32_t i = 0; i < 3; ++i) {
            table_.astWnd[i].ulSsrc = 11 + i;
            table_.astWnd[i].ulRender = reinterpret_cast<uintptr_t>(windows_[i]);
            table_.astWnd[i].ulWidth = 160;
            table_.astWnd[i].ulHeight = 120;
        }
    }
    void TearDown() override
    {
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        RtcMediaTest::TearDown();
    }

    void *windows_[3] = {};
    tagMEDIA_S_DOWN_STREAM_INFO table_ = {};
};

// 50 cycles of create, open, three windows, delete: no thread, engine object or memory left.
TEST_F(RtcLifetimeTest, ObjectsLeaveNothingBehind)
{
    const uint32_t objects = VideoEngine().uiObjects;
    const tagMEDIA_STREAM_PARAMS stream = VideoStream(512, 7, 1);
    for (int cycle = 0; cycle < 50; ++cycle) {
        uint32_t id = 0;
        ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
        CMedia *media = CMedia::GetMediaObjectById(id);
        ASSERT_EQ(media->OpenStream(&stream), 0);
        tagMEDIA_S_SVC_STREAM update = {1, 1, &table_};
        ASSERT_EQ(media->UpdateStream(&update), 0);
        DrainVideo(log_);
        // The capture (the local render has no window) and three decoders, encoders, renders.
        ASSERT_EQ(VideoEngine().uiObjects, objects + 1 + 9) << cycle;
        ASSERT_EQ(CMedia::DeleteMediaObject(id), 0);
        ASSERT_TRUE(VideoThreadsGone()) << cycle;
        ASSERT_EQ(VideoEngine().uiObjects, objects) << cycle;
        log_.Clear();
    }
}

// A delete whose object's empty-packet thread is held in an outside call (the host's log
// function) answers after its wait and keeps the object, whose thread goes on using it, until
// the thread has ended; a later delete (of id 0) then frees it.
TEST_F(RtcLifetimeTest, AThreadThatDoesNotEndKeepsItsObjectPastTheDelete)
{
    struct ShortWait {
        uint32_t defaultMs = RtcMediaSetDeleteWaitMs(50);
        ~ShortWait() { RtcMediaSetDeleteWaitMs(defaultMs); }
    } shortWait;
    const uint32_t objects = VideoEngine().uiObjects;
    constexpr auto kBound = std::chrono::milliseconds(nuvtest::kBoundMs);
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    // No socket pair is open: the first empty packet cannot leave, which the thread logs.
    log_.OnLine("err>SendEmptyPacket(ssrc 77)", [&] {
        held.set_value();
        released.wait_for(kBound);
    });
    uint32_t id = 0;
    ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
    const tagMEDIA_STREAM_PARAMS stream = VideoStream(512, 77, 1);
    ASSERT_EQ(CMedia::GetMediaObjectById(id)->OpenStream(&stream), 0);
    ASSERT_EQ(held.get_future().wait_for(kBound), std::future_status::ready);

    EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
    EXPECT_TRUE(log_.Once("has a thread running after 50 ms, deleted later", mediatest::kErr));
    EXPECT_TRUE(log_.Once("err>thread com.media.video.emptyPktSendThread(", mediatest::kErr));
    EXPECT_EQ(CMedia::GetMediaObjectById(id), nullptr);
    EXPECT_EQ(VideoEngine().uiObjects, objects + 1);  // its capture
    release.set_value();
    // Each delete looks again, without waiting, at the objects set aside.
    EXPECT_TRUE(nuvtest::Eventually([&] {
        EXPECT_EQ(CMedia::DeleteMediaObject(0), 0);
        return VideoEngine().uiObjects == objects;
    }));
    EXPECT_TRUE(VideoThreadsGone());
}

// A 145 posted just before the deletion runs before it or is dropped, never on a freed object.
TEST_F(RtcLifetimeTest, AWindowTablePostedBeforeTheDeletion)
{
    const uint32_t objects = VideoEngine().uiObjects;
    size_t ran = 0;
    size_t dropped = 0;
    for (int i = 0; i < 100; ++i) {
        uint32_t id = 0;
        ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
        tagMEDIA_S_SVC_STREAM update = {1, 1, &table_};
        ASSERT_EQ(CMedia::GetMediaObjectById(id)->UpdateStream(&update), 0);
        ASSERT_EQ(CMedia::DeleteMediaObject(id), 0);
        if (i % 10 == 9) {
            DrainVideo(log_);
            ran += log_.With("Handle Msg MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM").size();
            dropped += log_.With("is gone: message 0x91 dropped").size();
            log_.Clear();
        }
    }
    EXPECT_EQ(ran + dropped, 100u);
    EXPECT_EQ(VideoEngine().uiObjects, objects);
}

// Host threads post 143 to 145 to objects of their own and use the registry while the test's
// objects come and go (for ThreadSanitizer).
TEST_F(RtcLifetimeTest, HostThreadsBesideObjectsComingAndGoing)
{
    const tagMEDIA_STREAM_PARAMS stream = VideoStream(512, 7, 1);
    auto cycle = [&](int i) {
        uint32_t id = 0;
        ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
        CMedia *media = CMedia::GetMediaObjectById(id);
        ASSERT_NE(media, nullptr);
        tagMEDIA_VIDEO_CAPTURE_INFO capture = {};
        capture.uiParamMask = 0x4;
        capture.ucRotation = static_cast<uint8_t>(i % 4);
        tagMEDIA_VIDEO_RENDER_INFO render = {};
        render.uiParamMask = 0x4;
        render.ucDisplayMode = static_cast<uint8_t>(i % 2);
        tagMEDIA_S_SVC_STREAM update = {1, 1, &table_};
        EXPECT_EQ(media->SetVideoCaptureInfo(&capture), 0);
        EXPECT_EQ(media->SetVideoLclRenderInfo(&render), 0);
        EXPECT_EQ(media->UpdateStream(&update), 0);
        if (i % 3 == 0) {
            EXPECT_EQ(media->OpenStream(&stream), 0);
        }
        for (uint32_t other = 1; other <= 8; ++other) {
            (void)CMedia::GetMediaObjectById(other);  // the look-up only: others may delete
        }
        ASSERT_EQ(CMedia::DeleteMediaObject(id), 0);
    };
    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t) {
        hosts.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                cycle(t * 10 + i);
            }
        });
    }
    for (std::thread &t : hosts) {
        t.join();
    }
    DrainVideo(log_);
    EXPECT_TRUE(VideoThreadsGone());
    EXPECT_TRUE(rtcmtest::Registry().m_mapMedia.empty());
}

}  // namespace
