// The local render and preview over the stand-in's in-memory windows: pictures drawn, the start
// image, the display settings as the window sees them, and the host frame callback without a
// window.

#include <zlib.h>

#include "nuv_test_files.h"
#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;
using svtest::Window;
using svtest::Word;

// An instance with a window, taken down (render, then capture) at the end.
class LocalRenderTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        window_ = ZevVideoSim_CreateWindow(640, 480);
        ASSERT_NE(window_, nullptr);
        svtest::UseLocalWindow(inst_.Get(), window_);
    }
    void TearDown() override
    {
        inst_->ulStartSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
        StopLocalRender(inst_.Get());
        inst_->ulOpenSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
        CloseLocalRender(inst_.Get());
        rig_.Down();
        ServiceTest::TearDown();
        ZevVideoSim_DestroyWindow(window_);
    }
    void UseCamera() { svtest::UseCamera(inst_.Get()); }

    void *window_ = nullptr;
    ListedInstance inst_;
    CaptureRig rig_{inst_.Get()};
};

TEST_F(LocalRenderTest, PreviewDrawsTheCameraIntoTheWindow)
{
    UseCamera();
    EXPECT_EQ(StartLocalPreview(inst_.Get()), 1u);
    EXPECT_EQ(inst_->ulChannelOpened & 3u, 3u);
    EXPECT_EQ(inst_->ulChannelStarted & 3u, 3u);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 5000), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW first = Window(window_);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, first.uiFrames + 2, 5000), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW later = Window(window_);
    EXPECT_GT(later.uiLastFrameNumber, first.uiLastFrameNumber);
    EXPECT_EQ(later.uiCrcFailures, 0u);
    EXPECT_EQ(later.hSource, inst_->hCapture);
    EXPECT_EQ(later.uiFrameRate, 15u);
    std::vector<svtest::Event> ev = EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].hMmv, inst_.Get());
    EXPECT_EQ(ev[0].uiLength, 4u);
    EXPECT_EQ(Word(ev[0], 0), 1u);

    // Stopping the capture asks for the view to go.
    inst_->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
    StopCapture(inst_.Get());
    ev = EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(Word(ev[1], 0), 0u);
}

TEST_F(LocalRenderTest, PreviewStreamRaisesItsOwnRefreshEvent)
{
    UseCamera();
    inst_->bPreview = 1;
    StartLocalPreview(inst_.Get());
    EXPECT_EQ(EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW).size(), 0u);
    std::vector<svtest::Event> ev = EventLog::Get().Of(MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(Word(ev[0], 0), 1u);
}

TEST_F(LocalRenderTest, StartImageOutlivesItsFile)
{
    nuvtest::ScratchDir dir;
    std::string image(5000, '\0');
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<char>(i * 31);
    }
    nuvtest::WriteFile(dir / "start.bmp", image);
    snprintf(inst_->acLclStartImage, sizeof(inst_->acLclStartImage), "%s",
             (dir / "start.bmp").c_str());
    inst_->enCaptureType = MMV_CAPTURE_DEFAULT;
    ASSERT_EQ(rig_.Open(), 1u);
    inst_->ulOpenSwitch |= MMV_SWITCH_LOCAL_RENDER;
    ASSERT_EQ(OpenLocalRender(inst_.Get()), 1u);
    ASSERT_EQ(remove((dir / "start.bmp").c_str()), 0);
    inst_->ulStartSwitch |= MMV_SWITCH_LOCAL_RENDER;
    ASSERT_EQ(StartLocalRender(inst_.Get()), 1u);
    ZEV_VIDEO_SIM_WINDOW w = Window(window_);
    EXPECT_EQ(w.bStarted, 1u);
    EXPECT_EQ(w.bStartImageShown, 1u);
    EXPECT_EQ(w.uiStartImageLength, image.size());
    EXPECT_EQ(w.uiStartImageCrc,
              static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef *>(image.data()),
                                          static_cast<uInt>(image.size()))));
}

TEST_F(LocalRenderTest, ReopenReplacesTheRender)
{
    inst_->enCaptureType = MMV_CAPTURE_DEFAULT;
    ASSERT_EQ(rig_.Open(), 1u);
    inst_->ulOpenSwitch |= MMV_SWITCH_LOCAL_RENDER;
    ASSERT_EQ(OpenLocalRender(inst_.Get()), 1u);
    ZEV_V_HANDLE first = inst_->hLclRender;
    uint32_t objects = svtest::EngineObjects();
    VideoLogCapture logs;
    ASSERT_EQ(OpenLocalRender(inst_.Get()), 1u);
    EXPECT_EQ(svtest::EngineObjects(), objects);
    EXPECT_EQ(logs.Count("reopen local render"), 1u);
    EXPECT_EQ(Window(window_).hRender, inst_->hLclRender);
    EXPECT_NE(first, nullptr);
    // Without a window nothing is made; without a capture the render holds no stream.
    inst_->hLclWindow = nullptr;
    logs.Clear();
    EXPECT_EQ(OpenLocalRender(inst_.Get()), 1u);
    EXPECT_EQ(logs.Count("err>>but the window is null"), 1u);
}

TEST_F(LocalRenderTest, DisplaySettingsAsTheWindowSeesThem)
{
    inst_->enCaptureType = MMV_CAPTURE_DEFAULT;
    ASSERT_EQ(rig_.Open(), 1u);
    inst_->ulOpenSwitch |= MMV_SWITCH_LOCAL_RENDER;
    ASSERT_EQ(OpenLocalRender(inst_.Get()), 1u);
    struct Case {
        uint32_t display, mirror, rotate, orientation;
        uint32_t mode, bMirror, degrees, windowOrientation;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},   {1, 2, 1, 0, 1, 1, 90, 0}, {2, 1, 2, 0, 2, 0, 180, 0},
        {3, 0, 3, 0, 1, 0, 270, 0}, {4, 0, 7, 0, 1, 0, 0, 0},  {5, 0, 0, 0, 1, 0, 0, 0},
        {6, 0, 0, 3, 6, 0, 0, 3},   {7, 0, 0, 2, 1, 0, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("display type " + std::to_string(c.display));
        tagMMVOPENPARAMS params{};
        params.stLocalRender.hRender = window_;
        params.stLocalRender.uiDisplayType = c.display;
        params.stLocalRender.uiMirrorType = c.mirror;
        params.stLocalRender.uiRotateType = c.rotate;
        params.stLocalRender.uiOrientation = c.orientation;
        params.stLocalRender.stShowRect = {1, 2, 640, 480};
        SetLocalRenderParams(inst_.Get(), &params);
        EXPECT_EQ(inst_->uiLclDisplayMode, c.mode);
        EXPECT_EQ(LocalRenderSetParams(inst_.Get()), 0u);
        ZEV_VIDEO_SIM_WINDOW w = Window(window_);
        EXPECT_EQ(w.uiDisplayMode, c.mode);
        EXPECT_EQ(w.bMirror, c.bMirror);
        EXPECT_EQ(w.uiRotation, c.degrees);
        // The orientation reaches the render only in adapt mode.
        EXPECT_EQ(w.uiOrientation, c.windowOrientation);
        EXPECT_EQ(w.uiFrameRate, 15u);
    }
    EXPECT_EQ(LocalRenderSetParams(nullptr), 4u);

    // A remote render gets adapt mode at 30 fps and the remote words, which stay 0.
    void *remoteWindow = ZevVideoSim_CreateWindow(320, 240);
    ZEV_V_HANDLE remote = nullptr;
    ASSERT_EQ(ZEV_V_Render_Create(&remote, remoteWindow, 0), ZEV_V_OK);
    EXPECT_EQ(RemoteRenderSetParams(inst_.Get(), remote), 0u);
    ZEV_VIDEO_SIM_WINDOW w = Window(remoteWindow);
    EXPECT_EQ(w.uiDisplayMode, 6u);
    EXPECT_EQ(w.uiFrameRate, 30u);
    EXPECT_EQ(w.uiRotation, 0u);
    EXPECT_EQ(w.bMirror, 0u);
    EXPECT_EQ(RemoteRenderSetParams(inst_.Get(), nullptr), 0u);
    EXPECT_EQ(RemoteRenderSetParams(nullptr, remote), 4u);
    EXPECT_EQ(ZEV_V_Render_Delete(remote), ZEV_V_OK);
    ZevVideoSim_DestroyWindow(remoteWindow);
}

TEST_F(LocalRenderTest, EmptySourceNeverStartsTheRender)
{
    tagMMVDEVICE empty{};
    empty.uiFlag = MMV_DEVICE_PICTURE;
    snprintf(empty.acFileInName, sizeof(empty.acFileInName), "empty");
    VideoOpenDevice(inst_.Get(), &empty);
    VideoLogCapture logs;
    EXPECT_EQ(StartLocalPreview(inst_.Get()), 1u);
    EXPECT_NE(inst_->hLclRender, nullptr);
    EXPECT_EQ(Window(window_).bStarted, 0u);
    EXPECT_EQ(inst_->ulChannelStarted & MMV_SWITCH_LOCAL_RENDER, 0u);
    EXPECT_EQ(logs.Count("err>capture is empty, do not start"), 1u);
}

// Frames the host's local frame callback got.
struct HostFrames {
    std::mutex mu;
    std::condition_variable cv;
    uint32_t count = 0;
    uint32_t bad = 0;
    uint32_t width = 0;
};
HostFrames *g_frames = nullptr;

void HostLocalFrame(uint32_t uiWidth, uint32_t uiHeight, char *pcData, uint32_t uiLen)
{
    uint32_t number = 0;
    bool ok = ZevVideoSim_CheckPicture(reinterpret_cast<const uint8_t *>(pcData), uiLen, &number) ==
                  ZEV_V_OK &&
              uiLen == uiWidth * uiHeight * 3 / 2;
    std::lock_guard<std::mutex> lock(g_frames->mu);
    g_frames->count++;
    g_frames->bad += ok ? 0 : 1;
    g_frames->width = uiWidth;
    g_frames->cv.notify_all();
}

TEST_F(LocalRenderTest, WithoutAWindowTheHostCallbackGetsTheFrames)
{
    HostFrames frames;
    g_frames = &frames;
    MMVSetExRenderCallBack(HostLocalFrame, nullptr, nullptr);
    inst_->hLclWindow = nullptr;
    UseCamera();
    EXPECT_EQ(StartLocalPreview(inst_.Get()), 1u);
    {
        std::unique_lock<std::mutex> lock(frames.mu);
        EXPECT_TRUE(
            frames.cv.wait_for(lock, std::chrono::seconds(5), [&] { return frames.count >= 3; }));
        EXPECT_EQ(frames.bad, 0u);
        EXPECT_EQ(frames.width, 640u);
    }
    rig_.Down();  // the hook is gone before the recorder
    MMVSetExRenderCallBack(nullptr, nullptr, nullptr);
    g_frames = nullptr;
}

TEST(VideoFrameSizeTest, TextAndLimits)
{
    char text[32] = "";
    EXPECT_EQ(VideoGetFrameSize(1280, 720, text), 1u);
    EXPECT_STREQ(text, "1280*720");
    EXPECT_EQ(VideoGetFrameSize(65535, 65535, text), 1u);
    EXPECT_STREQ(text, "65535*65535");
    EXPECT_EQ(VideoGetFrameSize(65536, 1, text), 0u);
    EXPECT_EQ(VideoGetFrameSize(1, 65536, text), 0u);
    EXPECT_EQ(VideoGetFrameSize(1, 1, nullptr), 0u);
    VideoLogCapture logs;
    MMVCtrlVideoRmtRender(1.5f, 0.1f, 0.2f);
    MMVCtrlDataRmtRender(2.0f, 0.0f, 0.0f);
    EXPECT_EQ(logs.Count("ZEV_VideoRender_SetScaleRate input is null"), 2u);
}

}  // namespace
