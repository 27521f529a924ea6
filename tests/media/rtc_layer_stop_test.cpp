// The RTC media layer used alone: its stop (MEDIA_Uninit without a MEDIA_Init) ends what
// SetMediaGlobalConfigs started, and the threads of the objects the host left, so that the
// host's bus can stop after it.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "nuv_media_api.h"
#include "process_counts.h"
#include "rtc_media_fixture.h"

namespace {

std::string Joined(const std::vector<std::string> &names)
{
    std::string all;
    for (const std::string &n : names) {
        all += " " + n;
    }
    return all;
}

class RtcLayerStopTest : public rtctest::RtcAudioTest {
protected:
    void TearDown() override
    {
        rtcmtest::ResetVideoLayer();
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        rtctest::RtcAudioTest::TearDown();
    }
    std::vector<void *> windows_;
};

// Two host threads make 20 media objects each, ask each for a stream (queued to the video
// thread), a capture, a local render and a window table, and delete it at once; then the layer
// stops and the bus monitor stops: the process has the threads it had before the start, and the
// sanitizers report nothing.
TEST_F(RtcLayerStopTest, TheStopEndsWhatTheStartStarted)
{
    auto monitor = std::make_unique<msgtest::Monitor>();
    ASSERT_TRUE(monitor->Running());
    rtcmtest::ResetVideoLayer();
    const std::vector<std::string> before = proccount::ThreadNames();
    _MediaInit init;
    memset(&init, 0, sizeof(init));
    init.uiAudioEnable = 1;
    init.uiVideoEnable = 1;
    CMedia::SetMediaGlobalConfigs(&init);
    ASSERT_TRUE(CMediaMsg::IsVideoThreadAlive());
    for (int i = 0; i < 2; ++i) {
        windows_.push_back(ZevVideoSim_CreateWindow(320, 240));
    }

    auto host = [this](uint32_t first) {
        for (uint32_t n = 0; n < 20; ++n) {
            uint32_t id = 0;
            ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
            CMedia *media = CMedia::GetMediaObjectById(id);
            ASSERT_NE(media, nullptr);
            const tagMEDIA_STREAM_PARAMS stream = rtcmtest::VideoStream(500, first + n * 16);
            (void)media->OpenStream(&stream);
            tagMEDIA_VIDEO_CAPTURE_INFO capture;
            memset(&capture, 0, sizeof(capture));
            capture.uiParamMask = 0x1;
            (void)media->SetVideoCaptureInfo(&capture);
            tagMEDIA_VIDEO_RENDER_INFO render;
            memset(&render, 0, sizeof(render));
            render.uiParamMask = 0x1;
            render.hWindow = windows_[first % 2];
            (void)media->SetVideoLclRenderInfo(&render);
            tagMEDIA_S_DOWN_STREAM_INFO windows;
            memset(&windows, 0, sizeof(windows));
            windows.ulNum = 1;
            windows.astWnd[0].ulRender = reinterpret_cast<uintptr_t>(windows_[(first + 1) % 2]);
            windows.astWnd[0].ulSsrc = first + n * 16 + 8;
            windows.astWnd[0].ulWidth = 320;
            windows.astWnd[0].ulHeight = 240;
            tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
            (void)media->UpdateStream(&down);
            EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
        }
    };
    std::thread a(host, 0x1000);
    std::thread b(host, 0x2001);
    a.join();
    b.join();

    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    std::vector<std::string> now;
    EXPECT_TRUE(proccount::ThreadsSettle(
        [&](const std::vector<std::string> &names) { return names.size() == before.size(); }, &now))
        << "before:" << Joined(before) << "\nafter:" << Joined(now);
    monitor.reset();
}

// Two objects the host has not deleted, each with its stream open on a picture capture: the stop
// ends their threads (empty packets, RTCP, the picture feeder) before it returns and keeps the
// objects, which the host deletes afterwards.
TEST_F(RtcLayerStopTest, TheStopEndsTheThreadsOfObjectsLeftBehind)
{
    mediatest::LogCapture log;
    auto monitor = std::make_unique<msgtest::Monitor>();
    ASSERT_TRUE(monitor->Running());
    rtcmtest::ResetVideoLayer();
    const std::vector<std::string> before = proccount::ThreadNames();
    _MediaInit init;
    memset(&init, 0, sizeof(init));
    init.uiVideoEnable = 1;
    CMedia::SetMediaGlobalConfigs(&init);
    uint32_t ids[2] = {};
    for (uint32_t &id : ids) {
        ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
        CMedia *media = CMedia::GetMediaObjectById(id);
        tagMEDIA_VIDEO_CAPTURE_INFO capture;
        memset(&capture, 0, sizeof(capture));
        capture.uiParamMask = 0x8 | 0x2;
        capture.enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
        snprintf(capture.acPicturePath, sizeof(capture.acPicturePath), "/nonexistent/%u.bmp", id);
        ASSERT_EQ(media->SetVideoCaptureInfo(&capture), 0);
        const tagMEDIA_STREAM_PARAMS stream = rtcmtest::VideoStream(500, 0x3000 + id * 16);
        ASSERT_EQ(media->OpenStream(&stream), 0);
    }
    // Both streams are open and both feeders feed.
    ASSERT_TRUE(nuvtest::Eventually([&] {
        return log.With("RTCPPacketSendThreadProcess enter").size() == 2 &&
               log.With("enter capture loop").size() == 2;
    })) << log.Dump();

    EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    // Each feeder's last line came before the stop returned.
    EXPECT_EQ(log.With("RTCVActiveCapture leave").size(), 2u);
    std::vector<std::string> now;
    EXPECT_TRUE(proccount::ThreadsSettle(
        [&](const std::vector<std::string> &names) {
            return proccount::NamedFrom(names, "com.media.video") == 0 &&
                   proccount::Named(names, "RTCVActiveCaptu") == 0 && names.size() == before.size();
        },
        &now))
        << "before:" << Joined(before) << "\nafter:" << Joined(now);
    for (uint32_t id : ids) {
        EXPECT_NE(CMedia::GetMediaObjectById(id), nullptr);
        EXPECT_EQ(CMedia::DeleteMediaObject(id), 0);
    }
    EXPECT_TRUE(rtcmtest::Registry().m_mapMedia.empty());
    monitor.reset();
}

}  // namespace
