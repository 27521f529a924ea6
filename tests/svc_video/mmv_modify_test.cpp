// Capture source and local render changes of a running instance, through the engine stand-in:
// the order of the steps, what runs afterwards, and that engine failures inside a change are
// logged without stopping it.

#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;
using svtest::Window;

// An instance previewing camera 0 in a window, taken down at the end.
class ModifyTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        window_ = ZevVideoSim_CreateWindow(640, 480);
        ASSERT_NE(window_, nullptr);
        svtest::UseLocalWindow(inst_.Get(), window_);
        svtest::UseCamera(inst_.Get());
    }
    void TearDown() override
    {
        Down(inst_.Get());
        rig_.Down();
        ServiceTest::TearDown();
        ZevVideoSim_DestroyWindow(window_);
    }
    static void Down(tagMMVINSTANCE *p)
    {
        p->ulStartSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
        StopLocalRender(p);
        p->ulOpenSwitch &= ~MMV_SWITCH_LOCAL_RENDER;
        CloseLocalRender(p);
    }
    void Preview() { ASSERT_EQ(StartLocalPreview(inst_.Get()), 1u); }
    static tagMMVDEVICE Camera(uint32_t id, uint32_t orient = 0)
    {
        tagMMVDEVICE d{};
        d.uiFlag = MMV_DEVICE_CAMERA;
        d.uiCaptureId = id;
        d.uiVideoOrient = orient;
        return d;
    }
    // Position of the first log line holding `part` at or after `from`, or the line count.
    static size_t LineOf(const std::vector<svtest::LogLine> &lines, const std::string &part,
                         size_t from = 0)
    {
        for (size_t i = from; i < lines.size(); i++) {
            if (lines[i].text.find(part) != std::string::npos) {
                return i;
            }
        }
        return lines.size();
    }

    void *window_ = nullptr;
    ListedInstance inst_;
    CaptureRig rig_{inst_.Get()};
};

TEST_F(ModifyTest, CameraChangeRunsTheStepsInOrderAndDrawsTheNewCamera)
{
    Preview();
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 2, 5000), ZEV_V_OK);
    const uint32_t open = inst_->ulOpenSwitch;
    const uint32_t start = inst_->ulStartSwitch;
    VideoLogCapture logs;
    tagMMVDEVICE d = Camera(1);
    ASSERT_EQ(MMVModifyDevice(inst_.Get(), &d), 0u);

    std::vector<svtest::LogLine> lines = logs.Get();
    size_t at = 0;
    // Render stopped, capture detached, stopped and closed, camera 1 opened and started,
    // attached, render started.
    for (const char *step :
         {"uiCaptureId:", "zev_V_StopRender Local", "ZEV_V_Render_RemoveStream ok",
          "not Stoped, Stoping", "not Closed, Closing", "new capture type:3", "not Opened, Opening",
          "not Started, Starting", "ZEV_V_Render_AddStream ok ", "ZEV_V_Render_Start ok",
          "RETURN"}) {
        size_t next = LineOf(lines, step, at);
        EXPECT_LT(next, lines.size()) << step << logs.Dump();
        at = next < lines.size() ? next + 1 : at;
    }
    EXPECT_EQ(inst_->uiCaptureId, 1u);
    EXPECT_EQ(svtest::CaptureState(inst_->hCapture).iCamera, 1);
    EXPECT_EQ(inst_->ulOpenSwitch, open);
    EXPECT_EQ(inst_->ulStartSwitch, start);
    EXPECT_EQ(inst_->ulChannelStarted & 3u, 3u);
    const uint32_t shown = Window(window_).uiFrames;
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, shown + 2, 5000), ZEV_V_OK);
    EXPECT_EQ(Window(window_).hSource, inst_->hCapture);
}

TEST_F(ModifyTest, SourceChangesAndArguments)
{
    Preview();
    ZEV_V_HANDLE capture = inst_->hCapture;
    // The same camera with a new orientation only sets the capture parameters again.
    tagMMVDEVICE d = Camera(0, 1);
    ASSERT_EQ(MMVModifyDevice(inst_.Get(), &d), 0u);
    EXPECT_EQ(inst_->hCapture, capture);
    EXPECT_EQ(inst_->uiCaptureRotation, 1u);
    EXPECT_EQ(svtest::CaptureState(capture).stParams.uiRotation, 90u);
    EXPECT_EQ(svtest::CaptureState(capture).bStarted, 1u);

    uint32_t cameras = 0;
    ASSERT_EQ(MMVGetCaptureCount(&cameras), 0u);
    d = Camera(cameras);
    EXPECT_EQ(MMVModifyDevice(inst_.Get(), &d), 4u);
    EXPECT_EQ(inst_->hCapture, capture);

    struct Case {
        uint32_t flag;
        const char *file;
        uint32_t type;
    };
    const Case cases[] = {{MMV_DEVICE_PICTURE, "empty", MMV_CAPTURE_EMPTY},
                          {MMV_DEVICE_PICTURE, "", MMV_CAPTURE_DEFAULT},
                          {MMV_DEVICE_DATA, "", MMV_CAPTURE_DATA},
                          {MMV_DEVICE_CAMERA | MMV_DEVICE_PICTURE, "", MMV_CAPTURE_CAMERA}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        tagMMVDEVICE dev{};
        dev.uiFlag = c.flag;
        snprintf(dev.acFileInName, sizeof(dev.acFileInName), "%s", c.file);
        ASSERT_EQ(MMVModifyDevice(inst_.Get(), &dev), 0u);
        EXPECT_EQ(inst_->enCaptureType, c.type);
        // Nothing to draw from the empty source: its render stays stopped.
        EXPECT_EQ(inst_->ulChannelStarted & 3u, c.type == MMV_CAPTURE_EMPTY ? 1u : 3u);
    }
    // A data source while the type is already 5 does nothing.
    tagMMVDEVICE data{};
    data.uiFlag = MMV_DEVICE_DATA;
    ASSERT_EQ(MMVModifyDevice(inst_.Get(), &data), 0u);
    capture = inst_->hCapture;
    ASSERT_EQ(MMVModifyDevice(inst_.Get(), &data), 0u);
    EXPECT_EQ(inst_->hCapture, capture);

    int notAnInstance = 0;
    EXPECT_EQ(MMVModifyDevice(nullptr, &d), 3u);
    EXPECT_EQ(MMVModifyDevice(inst_.Get(), nullptr), 4u);
    EXPECT_EQ(MMVModifyDevice(&notAnInstance, &d), 1u);
}

TEST_F(ModifyTest, NoCameraAtAll)
{
    ASSERT_EQ(MMVExit(), 0u);
    ASSERT_EQ(ZevVideoSim_SetCameras(""), ZEV_V_OK);
    ASSERT_EQ(Start(), 0u);
    tagMMVDEVICE d = Camera(0);
    EXPECT_EQ(MMVModifyDevice(inst_.Get(), &d), 1u);
}

TEST_F(ModifyTest, EngineFailuresInsideAChangeAreLoggedAndItGoesOn)
{
    Preview();
    const char *steps[] = {"ZEV_V_Render_Stop",      "ZEV_V_Render_RemoveStream",
                           "ZEV_V_Capture_Stop",     "ZEV_V_Capture_Delete",
                           "ZEV_V_Capture_Create",   "ZEV_V_Capture_Start",
                           "ZEV_V_Render_AddStream", "ZEV_V_Render_Start"};
    MMVSetCallback(EventLog::Callback, nullptr);
    for (const char *step : steps) {
        SCOPED_TRACE(step);
        MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
        ASSERT_EQ(ZevVideoSim_FailNext(step, ZEV_V_ERR_STATE), ZEV_V_OK);
        const uint32_t camera = inst_->uiCaptureId ^ 1u;
        tagMMVDEVICE d = Camera(camera);
        EXPECT_EQ(MMVModifyDevice(inst_.Get(), &d), 0u);
        EXPECT_EQ(inst_->uiCaptureId, camera);
        // Recorded for the host: event 41 for the first failure since the ring was emptied.
        EXPECT_EQ(EventLog::Get().Of(41).size(), 1u);
        EventLog::Get().Clear();
        ZevVideoSim_FailNext(step, 0);
        // Whatever failed, capture and render come back up for the next step.
        Down(inst_.Get());
        rig_.Down();
        Preview();
    }
}

TEST_F(ModifyTest, RenderChanges)
{
    Preview();
    // Moving the preview onto the window of another instance takes it from that instance.
    ListedInstance other;
    tagMMVDEVICE empty{};
    empty.uiFlag = MMV_DEVICE_PICTURE;
    snprintf(empty.acFileInName, sizeof(empty.acFileInName), "empty");
    VideoOpenDevice(other.Get(), &empty);
    CaptureRig otherCapture(other.Get());
    ASSERT_EQ(otherCapture.Open(), 1u);
    void *otherWindow = ZevVideoSim_CreateWindow(320, 240);
    other->hLclWindow = otherWindow;
    other->ulOpenSwitch = MMV_SWITCH_LOCAL_RENDER;
    ASSERT_EQ(OpenLocalRender(other.Get()), 1u);
    ASSERT_NE(other->hLclRender, nullptr);
    const uint32_t otherOpen = other->ulOpenSwitch;
    const uint32_t otherStart = other->ulStartSwitch;

    tagMMVRENDER r{};
    r.uiFlag = MMV_RENDER_WINDOW;
    r.hRender = otherWindow;
    ASSERT_EQ(MMVModifyRender(inst_.Get(), &r, 0x1), 0u);
    EXPECT_EQ(other->hLclRender, nullptr);
    EXPECT_EQ(other->hLclWindow, nullptr);
    EXPECT_EQ(other->ulOpenSwitch, otherOpen);
    EXPECT_EQ(other->ulStartSwitch, otherStart);
    EXPECT_EQ(inst_->hLclWindow, otherWindow);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(otherWindow, 2, 5000), ZEV_V_OK);
    EXPECT_EQ(Window(otherWindow).hSource, inst_->hCapture);
    other->ulOpenSwitch = 0;

    // Display settings: type 3 goes to the engine as 1.
    r = {};
    r.uiFlag = MMV_RENDER_DISPLAY_TYPE | MMV_RENDER_MIRROR;
    r.uiDisplayType = 3;
    r.uiMirrorType = 2;
    ASSERT_EQ(MMVModifyRender(inst_.Get(), &r, 0x1), 0u);
    EXPECT_EQ(inst_->uiLclDisplayMode, 1u);
    EXPECT_EQ(Window(otherWindow).uiDisplayMode, 1u);
    EXPECT_EQ(Window(otherWindow).bMirror, 1u);
    // Refused by the engine: 1.
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Render_SetParams", ZEV_V_ERR_STATE), ZEV_V_OK);
    EXPECT_EQ(MMVModifyRender(inst_.Get(), &r, 0x1), 1u);

    // Remote renders only, or no render at all.
    const uint32_t mode = inst_->uiLclDisplayMode;
    r.uiDisplayType = 2;
    EXPECT_EQ(MMVModifyRender(inst_.Get(), &r, 0x2), 0u);
    EXPECT_EQ(inst_->uiLclDisplayMode, mode);
    EXPECT_EQ(MMVModifyRender(inst_.Get(), &r, 0), 4u);
    EXPECT_EQ(MMVModifyRender(inst_.Get(), nullptr, 1), 4u);
    EXPECT_EQ(MMVModifyRender(nullptr, &r, 1), 3u);
    int notAnInstance = 0;
    EXPECT_EQ(MMVModifyRender(&notAnInstance, &r, 1), 1u);

    // The remote render settings: checked handle, every remote render.
    EXPECT_EQ(MMVSvcSetRmtRenderParam(nullptr), 1u);
    EXPECT_EQ(MMVSvcSetRmtRenderParam(&notAnInstance), 1u);
    EXPECT_EQ(MMVSvcSetRmtRenderParam(inst_.Get()), 0u);

    Down(inst_.Get());
    ZevVideoSim_DestroyWindow(otherWindow);
}

}  // namespace
