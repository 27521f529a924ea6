// The camera capability choice over the stand-in's camera lists, and the capture parameters it
// hands the engine, read back from the stand-in's stored records.

#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

class CapabilityTest : public ServiceTest {
protected:
    // Restarts the service over one camera with the capabilities given ("WxH@fps,...").
    void Cameras(const std::string &caps)
    {
        ASSERT_EQ(MMVExit(), 0u);
        std::string cameras = caps.empty() ? "" : "cam|cam-0|0|" + caps;
        ASSERT_EQ(ZevVideoSim_SetCameras(cameras.c_str()), ZEV_V_OK);
        ASSERT_EQ(Start(), 0u);
    }
};

std::string Repeat(const std::string &cap, int n)
{
    std::string all;
    for (int i = 0; i < n; i++) {
        all += (i > 0 ? "," : "") + cap;
    }
    return all;
}

TEST_F(CapabilityTest, ChoiceOverCameraLists)
{
    struct Case {
        const char *name;
        std::string caps;
        uint32_t w, h;        // wanted
        uint32_t cw, ch, cf;  // chosen; cw 0 means no choice
    };
    const Case cases[] = {
        {"big enough before the right shape", "640x480@30,1280x720@30", 640, 360, 1280, 720, 30},
        {"equal area, fast: the lower rate", "1280x720@30,1280x720@15", 1280, 720, 1280, 720, 15},
        {"too small and slow: the higher rate", "1280x720@10,1280x720@12", 1920, 1080, 1280, 720,
         12},
        {"full tie: the lower index", "1600x576@30,1152x800@30", 320, 180, 1600, 576, 30},
        {"never chosen", "480x480@30,2048x1536@30,64x48@30,640x480@4,1280x720@3,1280x1300@30", 640,
         480, 0, 0, 0},
        {"the one fit among the others", "480x480@30,640x480@4,800x600@25", 640, 480, 800, 600, 25},
        {"120 fps competes, ends at 30", "640x480@120", 640, 480, 640, 480, 30},
        {"the 61st is never examined", Repeat("64x48@30", 60) + ",640x480@30", 640, 480, 0, 0, 0},
        {"the 60th is", Repeat("64x48@30", 59) + ",640x480@30", 640, 480, 640, 480, 30},
        {"the right shape among the small", "320x240@30,640x360@30,424x240@30", 1280, 720, 640, 360,
         30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Cameras(c.caps));
        ListedInstance inst;
        bool found = GetCaptureCapability(inst.Get(), 0, c.w, c.h, 15);
        EXPECT_EQ(found, c.cw != 0);
        if (found) {
            EXPECT_EQ(inst->stCaptureCaps.uiWidth, c.cw);
            EXPECT_EQ(inst->stCaptureCaps.uiHeight, c.ch);
            EXPECT_EQ(inst->stCaptureCaps.uiFrameRate, c.cf);
        }
    }
}

TEST_F(CapabilityTest, NoCameraOrAnIndexBeyondTheCount)
{
    ListedInstance inst;
    VideoLogCapture logs;
    EXPECT_FALSE(GetCaptureCapability(inst.Get(), 2, 640, 480, 15));
    EXPECT_EQ(logs.Count("err>input param error, capture ID:2"), 1u);
    ASSERT_NO_FATAL_FAILURE(Cameras(""));
    EXPECT_EQ(g_uiCameraCount, 0u);
    EXPECT_FALSE(GetCaptureCapability(inst.Get(), 0, 640, 480, 15));
}

TEST_F(CapabilityTest, CameraOpenRunsAtFifteenWithTypeHundred)
{
    ASSERT_NO_FATAL_FAILURE(Cameras("1280x720@30,640x480@30"));
    ListedInstance inst;
    inst->stLclShowRect = {0, 0, 640, 480};
    CaptureRig rig(inst.Get());
    svtest::UseCamera(inst.Get());
    ASSERT_EQ(rig.Open(), 1u);
    EXPECT_EQ(inst->stCaptureCaps.uiWidth, 640u);
    EXPECT_EQ(inst->stCaptureCaps.uiFrameRate, 15u);
    EXPECT_EQ(inst->stCaptureCaps.uiType, 100u);
    ZEV_VIDEO_SIM_CAPTURE c = svtest::CaptureState(inst->hCapture);
    EXPECT_EQ(c.stParams.uiWidth, 640u);
    EXPECT_EQ(c.stParams.uiHeight, 480u);
    EXPECT_EQ(c.stParams.uiFrameRate, 15u);
}

class CaptureParamsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        inst_->stLclShowRect = {0, 0, 640, 480};
        svtest::UseCamera(inst_.Get());
        ASSERT_EQ(rig_.Open(), 1u);
    }
    void TearDown() override
    {
        ZevVideoSim_FailNext("ZEV_V_Capture_Stop", 0);
        ZevVideoSim_FailNext("ZEV_V_Capture_SetParams", 0);
        ZevVideoSim_FailNext("ZEV_V_Capture_Start", 0);
        rig_.Down();
        ServiceTest::TearDown();
    }
    ZEV_VIDEO_SIM_CAPTURE Set(uint32_t w, uint32_t h, uint32_t f, uint32_t *ret)
    {
        inst_->stCaptureCaps.uiWidth = w;
        inst_->stCaptureCaps.uiHeight = h;
        inst_->stCaptureCaps.uiFrameRate = f;
        *ret = CaptureSetParams(inst_.Get());
        return svtest::CaptureState(inst_->hCapture);
    }

    ListedInstance inst_;
    CaptureRig rig_{inst_.Get()};
};

TEST_F(CaptureParamsTest, SizeRateRotationAndProcessing)
{
    MmvSetFaceBeautyLevel(3);
    struct Case {
        uint32_t w, h, f, rotation, type;
        uint32_t pw, ph, pf, angle;
    };
    const Case cases[] = {
        {2560, 1440, 30, 0, MMV_CAPTURE_CAMERA, 1920, 1200, 20, 0},
        {64, 64, 15, 1, MMV_CAPTURE_CAMERA, 96, 96, 15, 90},
        {640, 480, 20, 90, MMV_CAPTURE_CAMERA, 640, 480, 20, 90},
        {640, 480, 25, 2, MMV_CAPTURE_CAMERA, 640, 480, 20, 180},
        {640, 480, 10, 7, MMV_CAPTURE_CAMERA, 640, 480, 10, 7},
        {640, 480, 10, 1, MMV_CAPTURE_DEFAULT, 640, 480, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " rotation " + std::to_string(c.rotation));
        inst_->uiCaptureRotation = c.rotation;
        inst_->enCaptureType = c.type;
        uint32_t ret = 1;
        ZEV_VIDEO_SIM_CAPTURE s = Set(c.w, c.h, c.f, &ret);
        EXPECT_EQ(ret, 0u);
        EXPECT_EQ(s.stParams.uiWidth, c.pw);
        EXPECT_EQ(s.stParams.uiHeight, c.ph);
        EXPECT_EQ(s.stParams.uiFrameRate, c.pf);
        EXPECT_EQ(s.stParams.uiRotation, c.angle);
        EXPECT_EQ(s.stParams.uiSource, 0u);
        EXPECT_EQ(s.stProcess.bDenoise, 1u);
        EXPECT_EQ(s.stProcess.auiReserved[0], 0u);
        EXPECT_EQ(s.stProcess.auiReserved[1], 0u);
        EXPECT_EQ(s.stProcess.uiFaceBeauty, 3u);
        EXPECT_EQ(s.stProcess.uiReserved, 0u);
        EXPECT_EQ(s.uiChrParam, 33u);
    }
    inst_->enCaptureType = MMV_CAPTURE_CAMERA;
    EXPECT_EQ(CaptureSetParams(nullptr), 4u);
}

TEST_F(CaptureParamsTest, LargerFormatRestartsARunningCapture)
{
    ASSERT_EQ(rig_.Start(), 1u);
    uint32_t ret = 1;
    Set(640, 480, 15, &ret);
    // A stop that fails tells whether the step tried one.
    struct Step {
        uint32_t w, h, f;
        bool restarts;
    };
    for (const Step &s :
         {Step{320, 240, 15, false}, Step{640, 480, 15, true}, Step{640, 480, 15, false},
          Step{640, 480, 20, true}, Step{1280, 720, 10, true}}) {
        SCOPED_TRACE(std::to_string(s.w) + "@" + std::to_string(s.f));
        ZevVideoSim_FailNext("ZEV_V_Capture_Stop", ZEV_V_ERR_STATE);
        Set(s.w, s.h, s.f, &ret);
        EXPECT_EQ(ret, s.restarts ? 1u : 0u);
        ZevVideoSim_FailNext("ZEV_V_Capture_Stop", 0);
        // Now for real: the capture runs at the new format afterwards.
        ZEV_VIDEO_SIM_CAPTURE c = Set(s.w, s.h, s.f, &ret);
        EXPECT_EQ(ret, 0u);
        EXPECT_EQ(c.bStarted, 1u);
        EXPECT_EQ(c.stParams.uiWidth, s.w);
    }
}

TEST_F(CaptureParamsTest, FailedSetAfterAStopRestartsWithTheOldFormat)
{
    ASSERT_EQ(rig_.Start(), 1u);
    uint32_t ret = 1;
    Set(320, 240, 15, &ret);
    ZevVideoSim_FailNext("ZEV_V_Capture_SetParams", ZEV_V_ERR_STATE);
    ZEV_VIDEO_SIM_CAPTURE c = Set(1280, 720, 15, &ret);
    EXPECT_EQ(ret, 1u);
    EXPECT_EQ(c.bStarted, 1u);
    EXPECT_EQ(c.stParams.uiWidth, 320u);
    EXPECT_NE(inst_->ulChannelStarted & MMV_SWITCH_CAPTURE, 0u);

    // When the capture will not start again, it is no longer marked started.
    ZevVideoSim_FailNext("ZEV_V_Capture_SetParams", ZEV_V_ERR_STATE);
    ZevVideoSim_FailNext("ZEV_V_Capture_Start", ZEV_V_ERR_STATE);
    c = Set(1280, 720, 15, &ret);
    EXPECT_EQ(ret, 1u);
    EXPECT_EQ(c.bStarted, 0u);
    EXPECT_EQ(inst_->ulChannelStarted & MMV_SWITCH_CAPTURE, 0u);
}

}  // namespace
