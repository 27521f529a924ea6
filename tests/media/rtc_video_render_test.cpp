// The RTC video render over the video engine stand-in's windows and stored render records.
#include <unistd.h>

#include "rtc_video_fixture.h"

namespace {

using rtcvtest::RtcVideoTest;

class RtcRenderTest : public RtcVideoTest {
protected:
    void SetUp() override
    {
        RtcVideoTest::SetUp();
        window_ = ZevVideoSim_CreateWindow(320, 240);
        render_.m_hWindow = window_;
    }
    void TearDown() override
    {
        render_.DisableRender(nullptr);
        capture_.DisableCapture();
        RtcVideoTest::TearDown();
        ZevVideoSim_DestroyWindow(window_);
    }
    // A picture capture that is created but makes no picture yet.
    ZEV_V_HANDLE IdleCapture()
    {
        capture_.m_enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
        EXPECT_EQ(capture_.OpenPictureCapture(), 0);
        return capture_.m_hCapture;
    }
    ZEV_VIDEO_SIM_RENDER RenderState()
    {
        ZEV_VIDEO_SIM_RENDER s{};
        EXPECT_EQ(ZevVideoSim_GetRender(render_.m_hRender, &s), ZEV_V_OK);
        return s;
    }
    void SetStartImage(const std::string &path)
    {
        tagMEDIA_VIDEO_RENDER_INFO info{};
        ASSERT_EQ(render_.GetRenderInfo(&info), 0);
        snprintf(info.acStartImage, sizeof(info.acStartImage), "%s", path.c_str());
        ASSERT_EQ(render_.SetRenderInfo(&info), 0);
    }

    void *window_ = nullptr;
    CRTCVideoRender render_;
    CRTCVideoCapture capture_;
    nuvtest::ScratchDir dir_;
};

TEST_F(RtcRenderTest, CameraPicturesReachTheWindow)
{
    ASSERT_EQ(ZevVideoSim_SetCameras("cam|cam-id|0|320x240@30"), ZEV_V_OK);
    tagCAPTURE_CAPABILITY wanted = {320, 240, 15};
    capture_.SetCaptureCapability(&wanted);
    ASSERT_EQ(capture_.EnableCapture(), 0);
    ASSERT_EQ(render_.EnableRender(capture_.m_hCapture), 0);
    EXPECT_EQ(render_.m_bRenderStarted, 1u);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 3000), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW w = WindowState(window_);
    EXPECT_EQ(w.hSource, capture_.m_hCapture.load());
    EXPECT_EQ(w.uiCrcFailures, 0u);
    EXPECT_EQ(w.uiPicWidth, 320u);
    const uint32_t frames = w.uiFrames;
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, frames + 1, 3000), ZEV_V_OK);

    // Enabling again builds a new render on the window.
    ZEV_V_HANDLE first = render_.m_hRender;
    ASSERT_EQ(render_.EnableRender(capture_.m_hCapture), 0);
    EXPECT_NE(render_.m_hRender, nullptr);
    EXPECT_EQ(WindowState(window_).hRender, render_.m_hRender);
    (void)first;
    EXPECT_EQ(render_.DisableRender(nullptr), 0);
    EXPECT_EQ(render_.m_hRender, nullptr);
    EXPECT_EQ(render_.m_bRenderStarted, 0u);
}

TEST_F(RtcRenderTest, ParameterRecordTable)
{
    struct Case {
        uint8_t display, mirror, rotation, orientation;
        ZEV_V_RENDER_PARAMS sent;
        uint32_t attribute;  // orientation the render took, 0 none sent
    };
    const Case cases[] = {
        {0, 0, 2, 0, {0, 180, 0, 0, 15}, 0}, {0, 0, 45, 0, {0, 0, 0, 0, 15}, 0},
        {0, 0, 1, 0, {0, 90, 0, 0, 15}, 0},  {0, 0, 3, 0, {0, 270, 0, 0, 15}, 0},
        {0, 2, 0, 0, {0, 0, 0, 1, 15}, 0},   {0, 1, 0, 0, {0, 0, 0, 0, 15}, 0},
        {6, 0, 0, 3, {6, 0, 0, 0, 15}, 3},   {5, 0, 0, 3, {5, 0, 0, 0, 15}, 0},
    };
    ZEV_V_HANDLE capture = IdleCapture();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + "/" + std::to_string(c.mirror) + "/" +
                     std::to_string(c.rotation));
        tagMEDIA_VIDEO_RENDER_INFO info{};
        info.hWindow = window_;
        info.ucDisplayMode = c.display;
        info.ucMirrorType = c.mirror;
        info.ucRotation = c.rotation;
        info.ucDevOrientation = c.orientation;
        ASSERT_EQ(render_.SetRenderInfo(&info), 0);
        ASSERT_EQ(render_.EnableRender(capture), 0);
        ZEV_VIDEO_SIM_RENDER s = RenderState();
        EXPECT_EQ(memcmp(&s.stParams, &c.sent, sizeof(c.sent)), 0)
            << s.stParams.eDisplayMode << " " << s.stParams.eRotateAngle << " "
            << s.stParams.bMirror;
        EXPECT_EQ(s.uiOrientation, c.attribute);
        EXPECT_EQ(s.hStream, capture);
    }
    // A started render takes new values in place; one not started only stores them.
    tagMEDIA_VIDEO_RENDER_INFO info{};
    ASSERT_EQ(render_.GetRenderInfo(&info), 0);
    EXPECT_EQ(info.uiParamMask, 0xFFFFFFFFu);
    EXPECT_EQ(info.hWindow, window_);
    info.ucRotation = 2;
    info.ucMirrorType = 2;
    EXPECT_EQ(render_.ShouldRenderRestart(&info), 0);
    ASSERT_EQ(render_.SetRenderInfo(&info), 0);
    EXPECT_EQ(RenderState().stParams.eRotateAngle, 180u);
    render_.m_bRenderStarted = 0;
    info.ucRotation = 1;
    ASSERT_EQ(render_.SetRenderInfo(&info), 0);
    EXPECT_EQ(RenderState().stParams.eRotateAngle, 180u);
    render_.m_bRenderStarted = 1;
    info.hWindow = nullptr;
    EXPECT_EQ(render_.ShouldRenderRestart(&info), 1);

    // A remote stream's settings.
    CRTCVideoRender remote;
    tagRTCV_RENDER_PARAM param = {1, window_, 6, 2, 3};
    ASSERT_EQ(remote.RTCSetVideoRenderParams(&param), 0);
    EXPECT_EQ(remote.getWindowHandle(), window_);
    EXPECT_EQ(remote.m_uiRenderType, 1u);
    EXPECT_EQ(remote.m_uiRotation, 3u);
    EXPECT_EQ(remote.RTCSetVideoRenderParams(nullptr), 1);
    EXPECT_EQ(remote.SetRenderInfo(nullptr), -1);
    EXPECT_EQ(remote.GetRenderInfo(nullptr), -1);
}

TEST_F(RtcRenderTest, StartImage)
{
    ZEV_V_HANDLE capture = IdleCapture();
    const std::string image = rtcvtest::PyBmp(dir_, "start.bmp", 32, 16, 24);
    SetStartImage(image);
    ASSERT_EQ(render_.EnableRender(capture), 0);
    ZEV_VIDEO_SIM_WINDOW w = WindowState(window_);
    const std::string bytes = nuvtest::ReadFile(image);
    EXPECT_EQ(w.bStartImageShown, 1u);
    EXPECT_EQ(w.uiStartImageLength, bytes.size());
    EXPECT_EQ(w.uiStartImageCrc, rtcvtest::Crc32(bytes));

    // 0 bytes, a file above the bound, no file, no path: -1 and nothing sent; the render goes on.
    const std::string empty = dir_ / "empty.bmp";
    nuvtest::WriteFile(empty, "");
    const std::string huge = dir_ / "huge.bmp";
    nuvtest::WriteFile(huge, "");
    ASSERT_EQ(truncate(huge.c_str(), RTCV_MAX_START_IMAGE + 1), 0);
    for (const std::string &path : {empty, huge, dir_ / "none.bmp", std::string()}) {
        SCOPED_TRACE(path);
        log_.Clear();
        SetStartImage(path);
        ASSERT_EQ(render_.EnableRender(capture), 0);
        EXPECT_EQ(RenderState().uiStartImageLength, 0u);
        EXPECT_EQ(render_.SetStartImage(), -1);
        EXPECT_EQ(log_.With("err>SetStartImage:ret(-1)").size(), 1u);
        EXPECT_EQ(log_.With("err>SetStartImage:ret(-1)")[0].level, 7u);
    }
    EXPECT_EQ(log_.With("m_acStartImage is null!").size(), 2u);
    CRTCVideoRender none;
    EXPECT_EQ(none.SetStartImage(), -1);
}

TEST_F(RtcRenderTest, EngineFailures)
{
    ZEV_V_HANDLE capture = IdleCapture();
    ZEV_VIDEO_SIM_ENGINE engine{};
    ZevVideoSim_GetEngine(&engine);
    const uint32_t objects = engine.uiObjects;  // the capture

    // Disable before any enable.
    EXPECT_EQ(render_.DisableRender(nullptr), 0);
    EXPECT_TRUE(log_.Once("Render is not enabled, don't need to disable.", 6));

    // Creation: 0, no render.
    FailNext("ZEV_V_Render_Create");
    EXPECT_EQ(render_.EnableRender(capture), 0);
    EXPECT_EQ(render_.m_hRender, nullptr);
    // Attach and parameters: -1, the render deleted.
    for (const char *step : {"ZEV_V_Render_AddStream", "ZEV_V_Render_SetParams"}) {
        SCOPED_TRACE(step);
        FailNext(step);
        EXPECT_EQ(render_.EnableRender(capture), -1);
        EXPECT_EQ(render_.m_hRender, nullptr);
        ZevVideoSim_GetEngine(&engine);
        EXPECT_EQ(engine.uiObjects, objects);
    }
    // Orientation attribute of mode 6: its result.
    render_.m_uiDisplayMode = 6;
    FailNext("ZEV_V_Render_SetHighExtAttribute", ZEV_V_ERR_PARAM);
    EXPECT_EQ(render_.EnableRender(capture), -1);
    EXPECT_EQ(render_.m_hRender, nullptr);
    render_.m_uiDisplayMode = 0;
    // Start: the engine's result, the render stays created and not started.
    FailNext("ZEV_V_Render_Start", ZEV_V_ERR_STATE);
    EXPECT_EQ(render_.EnableRender(capture), ZEV_V_ERR_STATE);
    EXPECT_NE(render_.m_hRender, nullptr);
    EXPECT_EQ(render_.m_bRenderStarted, 0u);
    EXPECT_EQ(RenderState().bStarted, 0u);
    // The next enable tears it down and builds a started one.
    ASSERT_EQ(render_.EnableRender(capture), 0);
    ZevVideoSim_GetEngine(&engine);
    EXPECT_EQ(engine.uiObjects, objects + 1);
    // A failed delete keeps handle and flag; the next disable deletes.
    FailNext("ZEV_V_Render_Delete");
    EXPECT_EQ(render_.DisableRender(nullptr), 0);
    EXPECT_NE(render_.m_hRender, nullptr);
    EXPECT_EQ(render_.m_bRenderStarted, 1u);
    EXPECT_EQ(render_.DisableRender(nullptr), 0);
    EXPECT_EQ(render_.m_hRender, nullptr);
    ZevVideoSim_GetEngine(&engine);
    EXPECT_EQ(engine.uiObjects, objects);
}

}  // namespace
