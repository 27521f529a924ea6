// The files a host names to an RTC media object's video (the local render's start image, the
// picture of a picture capture), of every kind: none holds up the video thread, a deletion or
// the stop of the threads; a good file's picture reaches the engine.
#include "nuv_test_host_files.h"
#include "rtc_media_fixture.h"
#include "rtc_video_fixture.h"

namespace {

using rtcmtest::RtcMediaTest;

class RtcVideoFilesTest : public RtcMediaTest {
protected:
    void SetUp() override
    {
        RtcMediaTest::SetUp();
        LoadVideo();
        window_ = ZevVideoSim_CreateWindow(320, 240);
    }
    void TearDown() override
    {
        RtcMediaTest::TearDown();
        ZevVideoSim_DestroyWindow(window_);
    }
    // The object's start image, or its capture's picture, is the file at `path`; the local
    // render shows in window_.
    void UseFile(CMedia *media, bool startImage, const std::string &path)
    {
        tagMEDIA_VIDEO_RENDER_INFO render;
        memset(&render, 0, sizeof(render));
        render.uiParamMask = 0x1;
        render.hWindow = window_;
        tagMEDIA_VIDEO_CAPTURE_INFO capture;
        memset(&capture, 0, sizeof(capture));
        if (startImage) {
            render.uiParamMask |= 0x8;
            snprintf(render.acStartImage, sizeof(render.acStartImage), "%s", path.c_str());
        } else {
            capture.uiParamMask = 0x2 | 0x8;
            capture.enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
            snprintf(capture.acPicturePath, sizeof(capture.acPicturePath), "%s", path.c_str());
            EXPECT_EQ(media->SetVideoCaptureInfo(&capture), 0);
        }
        EXPECT_EQ(media->SetVideoLclRenderInfo(&render), 0);
    }

    static ZEV_VIDEO_SIM_WINDOW WindowState(void *w)
    {
        ZEV_VIDEO_SIM_WINDOW s{};
        EXPECT_EQ(ZevVideoSim_GetWindow(w, &s, nullptr, 0), ZEV_V_OK);
        return s;
    }

    void *window_ = nullptr;
    nuvtest::ScratchDir dir_;
};

TEST_F(RtcVideoFilesTest, NoKindOfFileHoldsTheVideoThreadOrADeletion)
{
    const std::string bgr = dir_ / "pic.bgr";
    const std::string picture =
        rtcvtest::PyBmp(dir_, "pic.bmp", 112, 96, 24, "--bgr '" + bgr + "'");
    const std::string bytes = nuvtest::ReadFile(picture);
    nuvtest::HostFileKinds kinds(dir_, picture);
    const tagMEDIA_STREAM_PARAMS stream = rtcmtest::VideoStream(512, 7);
    for (const nuvtest::HostFileKinds::Kind &kind : kinds.All()) {
        for (bool startImage : {true, false}) {
            SCOPED_TRACE(kind.what + (startImage ? ", start image" : ", capture picture"));
            uint32_t id = 0;
            ASSERT_EQ(CMedia::CreateMediaObject(id), 0);
            CMedia *media = CMedia::GetMediaObjectById(id);
            UseFile(media, startImage, kind.path);
            ASSERT_EQ(media->OpenStream(&stream), 0);
            // The video thread answers the next request: the open has ended.
            nuvtest::CallOnThread &drained = kinds.Run([this] {
                DrainVideo(log_);
                return 0;
            });
            ASSERT_TRUE(drained.Wait(nuvtest::kBoundMs));
            if (startImage) {
                const ZEV_VIDEO_SIM_WINDOW w = WindowState(window_);
                EXPECT_EQ(w.uiStartImageLength, kind.taken ? bytes.size() : 0u);
                EXPECT_EQ(w.uiStartImageCrc, kind.taken ? rtcvtest::Crc32(bytes) : 0u);
            } else {
                // The feeder hands the picture, or the default frame, once the file answered.
                const ZEV_V_HANDLE capture = media->m_pVideo->m_pCapture->m_hCapture.load();
                ZEV_VIDEO_SIM_INPUT input{};
                ASSERT_TRUE(nuvtest::Eventually([&] {
                    return ZevVideoSim_GetLastInput(capture, &input, nullptr, 0) == ZEV_V_OK;
                }));
                // The picture (three bytes a pixel), or the all-zero record of the default frame.
                EXPECT_EQ(input.uiFormat, kind.taken ? 201u : 0u);
                if (kind.taken) {
                    EXPECT_EQ(input.uiWidth, 112u);
                    EXPECT_EQ(input.uiCrc, rtcvtest::Crc32(nuvtest::ReadFile(bgr)));
                }
            }
            // The deletion joins the feeder and waits for what the video thread does for the
            // object: it answers.
            nuvtest::CallOnThread &deleted =
                kinds.Run([id] { return static_cast<int>(CMedia::DeleteMediaObject(id)); });
            ASSERT_TRUE(deleted.Wait(nuvtest::kBoundMs));
            EXPECT_EQ(deleted.Result(), 0);
        }
    }
    // The threads stop and start again.
    EXPECT_EQ(rtctest::MediaMsg().Finish(), 0);
    EXPECT_EQ(rtctest::MediaMsg().Init(), 0);
}

}  // namespace
