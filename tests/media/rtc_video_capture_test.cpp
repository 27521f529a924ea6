// The RTC video capture over the video engine stand-in: parameters and restarts read back from
// the stand-in's stored records and counters, the restart rule, and the picture feeder.
#include <chrono>
#include <memory>
#include <thread>

#include "process_counts.h"
#include "rtc_video_fixture.h"

namespace {

using rtcvtest::RtcVideoTest;
using Clock = std::chrono::steady_clock;

constexpr char kFeeder[] = "RTCVActiveCaptu";  // as the kernel keeps the name

// Whether the process comes to have `n` feeder threads (a joined one may be listed a moment
// longer: process_counts.h).
bool FeedersSettleTo(size_t n)
{
    return proccount::ThreadsSettle([n](const std::vector<std::string> &names) {
        return proccount::Named(names, kFeeder) == n;
    });
}

// Waits (at most 3 s) until `done` holds.
template <class F>
bool WaitFor(F done)
{
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

tagMEDIA_VIDEO_CAPTURE_INFO Info(tagMEDIA_VIDEO_CAPTURE_TYPE type, uint32_t index, uint32_t id,
                                 const std::string &path, uint8_t rotation = 0)
{
    tagMEDIA_VIDEO_CAPTURE_INFO info{};
    info.enCaptureType = type;
    info.uiCaptureId = index;
    info.uiDeviceId = id;
    info.ucRotation = rotation;
    snprintf(info.acPicturePath, sizeof(info.acPicturePath), "%s", path.c_str());
    return info;
}

class RtcCaptureTest : public RtcVideoTest {
protected:
    // A started camera capture at 640x480, 15 fps.
    void StartCamera()
    {
        ASSERT_EQ(ZevVideoSim_SetCameras("cam|cam-id|0|640x480@15,320x240@15"), ZEV_V_OK);
        tagCAPTURE_CAPABILITY wanted = {640, 480, 15};
        capture_.SetCaptureCapability(&wanted);
        ASSERT_EQ(capture_.EnableCapture(), 0);
        ASSERT_NE(capture_.m_hCapture.load(), nullptr);
        ZEV_VIDEO_SIM_CAPTURE s = CaptureState(capture_.m_hCapture);
        ASSERT_EQ(s.stParams.uiWidth, 640u);
        ASSERT_EQ(s.stParams.uiFrameRate, 15u);
    }
    void StartPicture(const std::string &path)
    {
        tagMEDIA_VIDEO_CAPTURE_INFO info = Info(MEDIA_VIDEO_CAPTURE_PICTURE, 0, 0, path);
        ASSERT_EQ(capture_.SetCaptureInfo(&info), 0);
        ASSERT_EQ(capture_.EnableCapture(), 0);
        ASSERT_NE(capture_.m_hCapture.load(), nullptr);
    }
    void TearDown() override
    {
        capture_.DisableCapture();
        RtcVideoTest::TearDown();
    }

    CRTCVideoCapture capture_;
    nuvtest::ScratchDir dir_;
};

TEST_F(RtcCaptureTest, ParametersAreClampedAndRotated)
{
    StartCamera();
    capture_.m_bCaptureStarted = 0;  // parameters alone, no restart
    struct Case {
        ZEV_V_CAMERA_CAPABILITY cap;
        uint32_t rotation;
        ZEV_V_CAPTURE_PARAMS sent;
    };
    const Case cases[] = {
        {{2000, 1300, 30, 100}, 0, {1920, 1200, 20, 0, 0}},
        {{50, 50, 15, 100}, 1, {96, 96, 15, 90, 0}},
        {{640, 480, 15, 100}, 2, {640, 480, 15, 180, 0}},
        {{640, 480, 15, 100}, 3, {640, 480, 15, 270, 0}},
        {{640, 480, 15, 100}, 45, {640, 480, 15, 45, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rotation);
        capture_.m_uiRotation = c.rotation;
        ZEV_V_CAMERA_CAPABILITY cap = c.cap;
        ASSERT_EQ(capture_.SetCaptureParam(&cap), 0);
        ZEV_VIDEO_SIM_CAPTURE s = CaptureState(capture_.m_hCapture);
        EXPECT_EQ(memcmp(&s.stParams, &c.sent, sizeof(c.sent)), 0)
            << s.stParams.uiWidth << "x" << s.stParams.uiHeight << "@" << s.stParams.uiFrameRate
            << " " << s.stParams.uiRotation;
        EXPECT_EQ(s.stProcess.bDenoise, 1u);
        EXPECT_EQ(s.uiChrParam, 33u);
    }
    EXPECT_TRUE(log_.Once("UC use camera orient nego result", 6));
}

TEST_F(RtcCaptureTest, RunningCaptureRestartsOnlyToGrow)
{
    StartCamera();
    ZEV_V_HANDLE h = capture_.m_hCapture;
    const ZEV_VIDEO_SIM_CAPTURE start = CaptureState(h);

    // 640x480 at 20 fps: stopped, set, started.
    ZEV_V_CAMERA_CAPABILITY faster = {640, 480, 20, 100};
    ASSERT_EQ(capture_.SetCaptureParam(&faster), 0);
    ZEV_VIDEO_SIM_CAPTURE s = CaptureState(h);
    EXPECT_EQ(s.uiStops, start.uiStops + 1);
    EXPECT_EQ(s.uiStarts, start.uiStarts + 1);
    EXPECT_EQ(s.stParams.uiFrameRate, 20u);
    EXPECT_TRUE(s.bStarted);

    // 320x240: set only.
    ZEV_V_CAMERA_CAPABILITY smaller = {320, 240, 15, 100};
    ASSERT_EQ(capture_.SetCaptureParam(&smaller), 0);
    s = CaptureState(h);
    EXPECT_EQ(s.uiStops, start.uiStops + 1);
    EXPECT_EQ(s.uiStarts, start.uiStarts + 1);
    EXPECT_EQ(s.stParams.uiWidth, 320u);

    // A failed set after the stop leaves the capture stopped: the restart ends there.
    FailNext("ZEV_V_Capture_SetParams");
    EXPECT_EQ(capture_.SetCaptureParam(&faster), -1);
    s = CaptureState(h);
    EXPECT_EQ(s.uiStops, start.uiStops + 2);
    EXPECT_EQ(s.uiStarts, start.uiStarts + 1);
    EXPECT_FALSE(s.bStarted);
    EXPECT_TRUE(log_.Once("err>ZEV_V_Capture_SetParams:", 3));

    // A partial answer of the parameter query counts as one, unlogged.
    ZevVideoSim_SetPartialAnswer("ZEV_V_Capture_GetParams", 1);
    log_.Clear();
    EXPECT_EQ(capture_.SetCaptureParam(&smaller), 0);
    EXPECT_TRUE(log_.With("err>ZEV_V_Capture_GetParams").empty());
}

TEST_F(RtcCaptureTest, RotationChangeOfARunningCameraReappliesParameters)
{
    StartCamera();
    tagMEDIA_VIDEO_CAPTURE_INFO info = Info(MEDIA_VIDEO_CAPTURE_CAMERA, 0, 0, "", 2);
    ASSERT_EQ(capture_.SetCaptureInfo(&info), 0);
    EXPECT_EQ(CaptureState(capture_.m_hCapture).stParams.uiRotation, 180u);
    // Started flag clear: only stored.
    capture_.m_bCaptureStarted = 0;
    info.ucRotation = 1;
    ASSERT_EQ(capture_.SetCaptureInfo(&info), 0);
    EXPECT_EQ(CaptureState(capture_.m_hCapture).stParams.uiRotation, 180u);
    capture_.m_bCaptureStarted = 1;

    tagMEDIA_VIDEO_CAPTURE_INFO got{};
    ASSERT_EQ(capture_.GetCaptureInfo(&got), 0);
    EXPECT_EQ(got.uiParamMask, 0xFFFFFFFFu);
    EXPECT_EQ(got.ucRotation, 1u);
    EXPECT_EQ(capture_.SetCaptureInfo(nullptr), -1);
    EXPECT_EQ(capture_.GetCaptureInfo(nullptr), -1);
}

TEST_F(RtcCaptureTest, ShouldCaptureRestartTable)
{
    struct Case {
        const char *name;
        tagMEDIA_VIDEO_CAPTURE_INFO stored;
        tagMEDIA_VIDEO_CAPTURE_INFO asked;
        int32_t restart;
    };
    const tagMEDIA_VIDEO_CAPTURE_TYPE cam = MEDIA_VIDEO_CAPTURE_CAMERA;
    const tagMEDIA_VIDEO_CAPTURE_TYPE pic = MEDIA_VIDEO_CAPTURE_PICTURE;
    const auto other = static_cast<tagMEDIA_VIDEO_CAPTURE_TYPE>(5);
    const Case cases[] = {
        {"type", Info(cam, 0, 7, ""), Info(pic, 0, 7, ""), 1},
        {"camera index", Info(cam, 0, 7, ""), Info(cam, 1, 7, ""), 1},
        {"camera id", Info(cam, 0, 7, ""), Info(cam, 0, 8, ""), 1},
        {"camera ignores the path", Info(cam, 0, 7, "/a"), Info(cam, 0, 7, "/b"), 0},
        {"picture path", Info(pic, 0, 7, "/a"), Info(pic, 0, 7, "/b"), 1},
        {"picture ignores the camera", Info(pic, 0, 7, "/a"), Info(pic, 3, 9, "/a"), 0},
        {"other types", Info(other, 0, 7, "/a"), Info(other, 3, 9, "/b"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CRTCVideoCapture capture;
        ASSERT_EQ(capture.SetCaptureInfo(&c.stored), 0);
        EXPECT_EQ(capture.ShouldCaptureRestart(&c.asked), c.restart);
    }
    // The interval follows the type.
    unsigned interval = 0;
    capture_.m_enCaptureType = pic;
    capture_.GetActiveCaptureTimeInterval(&interval);
    EXPECT_EQ(interval, 500u);
    capture_.m_enCaptureType = other;
    capture_.GetActiveCaptureTimeInterval(&interval);
    EXPECT_EQ(interval, 33u);
    capture_.m_enCaptureType = cam;
}

TEST_F(RtcCaptureTest, CameraThatCannotBeOpenedBecomesAPictureCapture)
{
    // No such camera: the picture capture opens at once and its feeder runs.
    ASSERT_EQ(ZevVideoSim_SetCameras("cam|cam-id|0|640x480@15"), ZEV_V_OK);
    capture_.m_uiCaptureId = 4;
    ASSERT_EQ(capture_.EnableCapture(), 0);
    EXPECT_EQ(capture_.m_enCaptureType.load(), MEDIA_VIDEO_CAPTURE_PICTURE);
    EXPECT_EQ(CaptureState(capture_.m_hCapture).iCamera, -1);
    EXPECT_EQ(capture_.EnableCapture(), 0);
    EXPECT_TRUE(log_.Once("Capture has been started.", 6));
    // The output callbacks install no frame hook; an encoder must be given.
    EXPECT_EQ(capture_.RegisterCaptureOutputCallback(), 0);
    EXPECT_EQ(CaptureState(capture_.m_hCapture).bHook, 0u);
    EXPECT_EQ(capture_.DeRegisterCaptureOutputCallback(), 0);
    EXPECT_EQ(capture_.ConnectEncoder(nullptr), -1);
    ASSERT_EQ(capture_.DisableCapture(), 0);
    EXPECT_EQ(capture_.m_hCapture.load(), nullptr);
    EXPECT_EQ(capture_.DisableCapture(), 0);
    EXPECT_EQ(capture_.StopCapture(), 0);
    EXPECT_EQ(capture_.CloseCapture(), 0);

    // A camera whose capture cannot be created: the type turns, no capture, the start fails.
    CRTCVideoCapture camera;
    FailNext("ZEV_V_Capture_Create");
    EXPECT_EQ(camera.EnableCapture(), -1);
    EXPECT_EQ(camera.m_enCaptureType.load(), MEDIA_VIDEO_CAPTURE_PICTURE);
    EXPECT_EQ(camera.m_hCapture.load(), nullptr);
    // The next open of the object opens the picture capture.
    ASSERT_EQ(camera.EnableCapture(), 0);
    EXPECT_EQ(camera.DisableCapture(), 0);
}

TEST_F(RtcCaptureTest, FeederHandsThePictureToTheEngine)
{
    const std::string bgr = dir_ / "pic.bgr";
    const std::string path = rtcvtest::PyBmp(dir_, "pic.bmp", 112, 96, 24, "--bgr '" + bgr + "'");
    const auto started = Clock::now();
    StartPicture(path);
    ZEV_V_HANDLE h = capture_.m_hCapture;
    ASSERT_TRUE(WaitFor([&] { return CaptureState(h).uiInputs >= 2; }));
    EXPECT_TRUE(FeedersSettleTo(1));
    // The second picture comes one interval after the first.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(500));
    ZEV_VIDEO_SIM_INPUT input{};
    ASSERT_EQ(ZevVideoSim_GetLastInput(h, &input, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(input.uiFormat, 201u);
    EXPECT_EQ(input.uiWidth, 112u);
    EXPECT_EQ(input.uiHeight, 96u);
    EXPECT_EQ(input.uiLength, 32256u);
    EXPECT_EQ(input.uiCrc, rtcvtest::Crc32(nuvtest::ReadFile(bgr)));

    // The stop ends the interval's wait at once and joins the thread.
    const auto stopping = Clock::now();
    ASSERT_EQ(capture_.StopCapture(), 0);
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(400));
    EXPECT_EQ(capture_.m_hCaptureThread, 0u);
    // Its last lines came before the stop returned.
    EXPECT_TRUE(log_.Once("[MEMORY]memory OSAK_MemFree-ed", 6));
    EXPECT_TRUE(log_.Once("RTCVActiveCapture leave", 6));
    EXPECT_TRUE(FeedersSettleTo(0));
}

// A feeder is ended before its capture can go: by StopCapture also when the host's own
// SetCaptureInfo has turned the type into a camera's under it, and by the destructor of a capture
// that nobody stopped. Its last line comes before the call returns.
TEST_F(RtcCaptureTest, EveryFeederEndsBeforeItsCaptureGoes)
{
    const std::string path = rtcvtest::PyBmp(dir_, "pic.bmp", 112, 96, 24);
    for (const bool bTypeTurned : {true, false}) {
        SCOPED_TRACE(bTypeTurned ? "type turned to camera, then stopped" : "destroyed");
        log_.Clear();
        auto capture = std::make_unique<CRTCVideoCapture>();
        tagMEDIA_VIDEO_CAPTURE_INFO info = Info(MEDIA_VIDEO_CAPTURE_PICTURE, 0, 0, path);
        ASSERT_EQ(capture->SetCaptureInfo(&info), 0);
        ASSERT_EQ(capture->EnableCapture(), 0);
        ZEV_V_HANDLE h = capture->m_hCapture;
        ASSERT_TRUE(WaitFor([&] { return CaptureState(h).uiInputs >= 1; }));
        if (bTypeTurned) {
            info.enCaptureType = MEDIA_VIDEO_CAPTURE_CAMERA;
            ASSERT_EQ(capture->SetCaptureInfo(&info), 0);
            EXPECT_EQ(capture->StopCapture(), 0);
            EXPECT_EQ(capture->m_hCaptureThread, 0u);
            EXPECT_TRUE(log_.Once("RTCVActiveCapture leave", 6));
            EXPECT_EQ(capture->CloseCapture(), 0);
            capture->m_bCaptureStarted = 0;
        }
        capture.reset();
        EXPECT_TRUE(log_.Once("RTCVActiveCapture leave", 6));
        EXPECT_TRUE(FeedersSettleTo(0));
    }
}

TEST_F(RtcCaptureTest, PictureOfAWidthNotFedEndsTheFeeder)
{
    StartPicture(rtcvtest::PyBmp(dir_, "odd.bmp", 100, 96, 24));
    ASSERT_TRUE(WaitFor([this] { return !log_.With("err>bmp width or height error").empty(); }));
    EXPECT_TRUE(log_.Once("err>bmp width or height error:100x96", 3));
    // The thread has ended before its join.
    ASSERT_TRUE(FeedersSettleTo(0));
    EXPECT_EQ(CaptureState(capture_.m_hCapture).uiInputs, 0u);
}

TEST_F(RtcCaptureTest, MissingPictureFeedsTheDefaultFrame)
{
    StartPicture(dir_ / "missing.bmp");
    void *window = ZevVideoSim_CreateWindow(320, 240);
    CRTCVideoRender render;
    render.m_hWindow = window;
    ASSERT_EQ(render.EnableRender(capture_.m_hCapture), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window, 1, 3000), ZEV_V_OK);
    ZEV_VIDEO_SIM_INPUT input{};
    ASSERT_EQ(ZevVideoSim_GetLastInput(capture_.m_hCapture, &input, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(input.uiFormat, 0u);  // the all-zero record
    ZEV_VIDEO_SIM_WINDOW w = WindowState(window);
    EXPECT_EQ(w.hSource, capture_.m_hCapture.load());
    EXPECT_EQ(w.uiCrcFailures, 0u);
    EXPECT_TRUE(log_.Once("err>VideoBmpReader err, use default frame", 3));
    EXPECT_EQ(render.DisableRender(nullptr), 0);
    ZevVideoSim_DestroyWindow(window);
}

// The feeder runs while another thread changes the settings, stops and disables the capture.
TEST_F(RtcCaptureTest, FeederBesideSettingsAndStopsOnAnotherThread)
{
    const std::string path = rtcvtest::PyBmp(dir_, "pic.bmp", 112, 96, 24);
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        StartPicture(round == 1 ? dir_ / "missing.bmp" : path);
        std::thread other([&] {
            tagMEDIA_VIDEO_CAPTURE_INFO info =
                Info(MEDIA_VIDEO_CAPTURE_PICTURE, 0, 0, dir_ / "other.bmp", 2);
            EXPECT_EQ(capture_.SetCaptureInfo(&info), 0);
            if (round == 2) {
                EXPECT_EQ(capture_.StopCapture(), 0);
                EXPECT_EQ(capture_.CloseCapture(), 0);
            } else {
                EXPECT_EQ(capture_.DisableCapture(), 0);
            }
        });
        other.join();
        capture_.m_bCaptureStarted = 0;
        EXPECT_EQ(capture_.m_hCapture.load(), nullptr);
        EXPECT_TRUE(FeedersSettleTo(0));
    }
}

}  // namespace
