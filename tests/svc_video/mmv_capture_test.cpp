// The capture steps: each in each case of its wanted and actual bit, the device records that pick
// the source, and the camera captures made over the stand-in's cameras.

#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

enum class Op { kOpen, kStart, kStop, kClose };

struct StateCase {
    Op op;
    bool opened, started;  // the real state made first
    bool wanted;           // the wanted bit of the operation's switch word
    const char *line;
    bool openedAfter, startedAfter;
    int objects;  // engine objects made (+) or deleted (-) by the operation
};

uint32_t Call(Op op, tagMMVINSTANCE *p)
{
    switch (op) {
    case Op::kOpen:
        return OpenCapture(p);
    case Op::kStart:
        return StartCapture(p);
    case Op::kStop:
        return StopCapture(p);
    default:
        return CloseCapture(p);
    }
}

TEST_F(ServiceTest, CaptureStepsInEachCaseOfTheirBits)
{
    const StateCase cases[] = {
        {Op::kOpen, false, false, true, "not Opened, Opening", true, false, 1},
        {Op::kOpen, true, false, true, "Opened, Opening", true, false, 0},
        {Op::kOpen, true, false, false, "Opened, not Opening", true, false, 0},
        {Op::kOpen, false, false, false, "not Opened, not Opening", false, false, 0},
        {Op::kStart, true, false, true, "not Started, Starting", true, true, 0},
        {Op::kStart, true, true, true, "Started, Starting", true, true, 0},
        {Op::kStart, true, true, false, "Started, not Starting", true, true, 0},
        {Op::kStart, true, false, false, "not Started, not Starting", true, false, 0},
        {Op::kStop, true, true, false, "not Stoped, Stoping", true, false, 0},
        {Op::kStop, true, true, true, "not Stoped, not Stoping", true, true, 0},
        {Op::kStop, true, false, false, "Stoped, Stoping", true, false, 0},
        {Op::kStop, true, false, true, "Stoped, not Stoping", true, false, 0},
        {Op::kClose, true, true, false, "not Closed, Closing", false, false, -1},
        {Op::kClose, true, false, true, "not Closed, not Closing", true, false, 0},
        {Op::kClose, false, false, false, "Closed, Closing", false, false, 0},
        {Op::kClose, false, false, true, "Closed, not Closing", false, false, 0},
    };
    int n = 0;
    for (const StateCase &c : cases) {
        SCOPED_TRACE(std::to_string(n++) + ": " + c.line);
        ListedInstance inst;
        inst->enCaptureType = MMV_CAPTURE_DEFAULT;
        inst->stLclShowRect = {0, 0, 320, 240};
        CaptureRig rig(inst.Get());
        if (c.opened) {
            ASSERT_EQ(rig.Open(), 1u);
        }
        if (c.started) {
            ASSERT_EQ(rig.Start(), 1u);
        }
        uint32_t &word =
            c.op == Op::kOpen || c.op == Op::kClose ? inst->ulOpenSwitch : inst->ulStartSwitch;
        word = c.wanted ? word | MMV_SWITCH_CAPTURE : word & ~MMV_SWITCH_CAPTURE;
        uint32_t before = svtest::EngineObjects();
        VideoLogCapture logs;
        EXPECT_EQ(Call(c.op, inst.Get()), 1u);
        EXPECT_EQ(logs.CountLine(c.line), 1u) << logs.Dump();
        EXPECT_EQ(static_cast<int>(svtest::EngineObjects()) - static_cast<int>(before), c.objects);
        EXPECT_EQ((inst->ulChannelOpened & MMV_SWITCH_CAPTURE) != 0, c.openedAfter);
        EXPECT_EQ((inst->ulChannelStarted & MMV_SWITCH_CAPTURE) != 0, c.startedAfter);
        if (inst->hCapture != nullptr) {
            EXPECT_EQ(svtest::CaptureState(inst->hCapture).bStarted != 0, c.startedAfter);
        }
    }
    for (Op op : {Op::kOpen, Op::kStart, Op::kStop, Op::kClose}) {
        EXPECT_EQ(Call(op, nullptr), 0u);
    }
}

TEST_F(ServiceTest, DeviceRecordsPickTheSource)
{
    struct Case {
        const char *name;
        tagMMVDEVICE device;
        uint32_t type;
    };
    auto dev = [](uint32_t flag, const char *file, uint32_t data) {
        tagMMVDEVICE d{};
        d.uiFlag = flag;
        snprintf(d.acFileInName, sizeof(d.acFileInName), "%s", file);
        d.uiDataParam = data;
        return d;
    };
    const Case cases[] = {
        {"camera", dev(MMV_DEVICE_CAMERA, "", 0), MMV_CAPTURE_CAMERA},
        {"picture", dev(MMV_DEVICE_PICTURE, "/tmp/a.bmp", 0), MMV_CAPTURE_PICTURE},
        {"empty", dev(MMV_DEVICE_PICTURE, "empty", 0), MMV_CAPTURE_EMPTY},
        {"file without name", dev(MMV_DEVICE_PICTURE, "", 0), MMV_CAPTURE_DEFAULT},
        {"data", dev(MMV_DEVICE_DATA, "", 0), MMV_CAPTURE_DATA},
        {"other flag", dev(2, "", 0), MMV_CAPTURE_DEFAULT},
        {"zenta aux", dev(MMV_DEVICE_CAMERA, "", 7), MMV_CAPTURE_ZENTA_AUX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListedInstance inst;
        tagMMVDEVICE d = c.device;
        inst->ulChannelOpened = 0xF0;
        EXPECT_EQ(VideoOpenDevice(inst.Get(), &d), 0u);
        EXPECT_EQ(inst->enCaptureType, c.type);
        EXPECT_EQ(inst->ulChannelOpened, 0u);
        EXPECT_EQ(inst->hCapture, nullptr);
    }
    // The zenta aux rule holds for a first open only.
    ListedInstance inst;
    tagMMVDEVICE d = dev(MMV_DEVICE_PICTURE, "empty", 0);
    VideoOpenDevice(inst.Get(), &d);
    d = dev(MMV_DEVICE_DATA, "", 7);
    VideoOpenDevice(inst.Get(), &d);
    EXPECT_EQ(inst->enCaptureType, static_cast<uint32_t>(MMV_CAPTURE_DATA));
    EXPECT_EQ(inst->pfnAuxSourceFunc, &MDGetData);
}

TEST_F(ServiceTest, CameraIndexBeyondTheCountAndTheSameSourceAgain)
{
    ASSERT_EQ(g_uiCameraCount, 2u);
    ListedInstance inst;
    inst->stLclShowRect = {0, 0, 640, 360};
    CaptureRig rig(inst.Get());
    tagMMVDEVICE camera{};
    camera.uiFlag = MMV_DEVICE_CAMERA;
    camera.uiCaptureId = 2;
    VideoOpenDevice(inst.Get(), &camera);
    EXPECT_EQ(camera.uiCaptureId, 0u);
    EXPECT_EQ(inst->uiCaptureId, 0u);
    ASSERT_EQ(rig.Open(), 1u);
    ZEV_V_HANDLE h = inst->hCapture;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(svtest::CaptureState(h).iCamera, 0);
    EXPECT_EQ(svtest::CaptureState(h).uiKind, static_cast<uint32_t>(ZEV_V_CAMERA1_SURFACETEXTURE));

    // The same camera, picture or data source again closes nothing.
    VideoOpenDevice(inst.Get(), &camera);
    EXPECT_EQ(inst->hCapture, h);
    EXPECT_NE(inst->ulChannelOpened & MMV_SWITCH_CAPTURE, 0u);

    // Another camera closes the first.
    camera.uiCaptureId = 1;
    VideoLogCapture logs;
    VideoOpenDevice(inst.Get(), &camera);
    EXPECT_EQ(inst->hCapture, nullptr);
    EXPECT_EQ(logs.Count("capture ID change:from 0 to 1"), 1u);
    ASSERT_EQ(rig.Open(), 1u);
    EXPECT_EQ(svtest::CaptureState(inst->hCapture).iCamera, 1);

    tagMMVDEVICE data{};
    data.uiFlag = MMV_DEVICE_DATA;
    VideoOpenDevice(inst.Get(), &data);
    EXPECT_EQ(logs.Count("capture change:from 3 to 5"), 1u);
    ASSERT_EQ(rig.Open(), 1u);
    h = inst->hCapture;
    VideoOpenDevice(inst.Get(), &data);
    EXPECT_EQ(inst->hCapture, h);

    tagMMVDEVICE picture{};
    picture.uiFlag = MMV_DEVICE_PICTURE;
    snprintf(picture.acFileInName, sizeof(picture.acFileInName), "/nowhere/p.bmp");
    VideoOpenDevice(inst.Get(), &picture);
    ASSERT_EQ(rig.Open(), 1u);
    h = inst->hCapture;
    VideoOpenDevice(inst.Get(), &picture);
    EXPECT_EQ(inst->hCapture, h);
    EXPECT_EQ(logs.Count("same picture"), 1u);
}

TEST_F(ServiceTest, NamedCameraAndFailedCreate)
{
    ZEV_V_CAMERA_INFO second{};
    ASSERT_EQ(ZEV_V_Engine_EnumCamera(1, &second), ZEV_V_OK);
    ListedInstance inst;
    inst->pfnCallBack = EventLog::Callback;
    inst->stLclShowRect = {0, 0, 640, 480};
    CaptureRig rig(inst.Get());
    tagMMVDEVICE camera{};
    camera.uiFlag = MMV_DEVICE_CAMERA;
    snprintf(camera.szCameraName, sizeof(camera.szCameraName), "%s", second.szCameraName);
    snprintf(camera.szCameraID, sizeof(camera.szCameraID), "%.255s", second.szCameraID);
    VideoOpenDevice(inst.Get(), &camera);
    EXPECT_STREQ(inst->acCameraName, second.szCameraName);
    EXPECT_STREQ(inst->acCameraId, second.szCameraID);
    ASSERT_EQ(rig.Open(), 1u);
    ZEV_VIDEO_SIM_CAPTURE c = svtest::CaptureState(inst->hCapture);
    EXPECT_EQ(c.uiKind, static_cast<uint32_t>(ZEV_V_CAMERA_NAMED));
    EXPECT_EQ(c.iCamera, 1);
    rig.Down();

    // A camera that cannot be created: event 11, then the default source for good.
    ListedInstance other;
    other->pfnCallBack = EventLog::Callback;
    other->stLclShowRect = {0, 0, 320, 240};
    CaptureRig otherRig(other.Get());
    tagMMVDEVICE indexed{};
    indexed.uiFlag = MMV_DEVICE_CAMERA;
    VideoOpenDevice(other.Get(), &indexed);
    ZevVideoSim_FailNext("ZEV_V_Capture_Create", ZEV_V_ERR_STATE);
    EventLog::Get().Clear();
    ASSERT_EQ(otherRig.Open(), 1u);
    EXPECT_EQ(other->enCaptureType, static_cast<uint32_t>(MMV_CAPTURE_DEFAULT));
    ASSERT_NE(other->hCapture, nullptr);
    EXPECT_EQ(svtest::CaptureState(other->hCapture).iCamera, -1);
    std::vector<svtest::Event> ev = EventLog::Get().Of(MMV_ERROR_START_SEND_ERROR);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].hMmv, other.Get());
    EXPECT_EQ(ev[0].uiLength, 0u);
}

// Message 100 names the lost camera's owner for as long as its capture lives, whatever other
// captures come and go meanwhile.
TEST_F(ServiceTest, OnlyItsOwnCloseForgetsTheCurrentCamera)
{
    int user = 0;
    ASSERT_EQ(MMVSetCallback(EventLog::Callback, &user), 0u);
    ZEV_V_CAMERA_INFO first{};
    ASSERT_EQ(ZEV_V_Engine_EnumCamera(0, &first), ZEV_V_OK);
    auto cameraLost = [&](void **phOwner) {
        EventLog::Get().Clear();
        std::thread engine([&] {
            ZevVideoSim_InjectMessage(ZEV_V_MSG_CAMERA_CHANGED, nullptr, &first, sizeof(first));
        });
        engine.join();
        std::vector<svtest::Event> ev = EventLog::Get().Of(MMV_DEVICE_CHANGE);
        EXPECT_EQ(ev.size(), 1u);
        *phOwner = ev.empty() ? nullptr : ev[0].hMmv;
        return ev.empty() ? 0u : svtest::Word(ev[0], 0);
    };

    ListedInstance main;
    main->stLclShowRect = {0, 0, 320, 240};
    CaptureRig mainRig(main.Get());
    svtest::UseCamera(main.Get());
    ASSERT_EQ(mainRig.Open(), 1u);
    for (uint32_t flag : {0u, static_cast<uint32_t>(MMV_DEVICE_DATA)}) {
        SCOPED_TRACE(flag);
        ListedInstance aux;
        aux->stLclShowRect = {0, 0, 160, 120};
        tagMMVDEVICE device{};
        device.uiFlag = flag;
        VideoOpenDevice(aux.Get(), &device);
        CaptureRig auxRig(aux.Get());
        ASSERT_EQ(auxRig.Open(), 1u);
        ASSERT_EQ(auxRig.Start(), 1u);
        auxRig.Down();
        ASSERT_EQ(aux->hCapture, nullptr);
        void *owner = nullptr;
        EXPECT_EQ(cameraLost(&owner), 1u);
        EXPECT_EQ(owner, main.Get());
    }
    mainRig.Down();
    void *owner = main.Get();
    EXPECT_EQ(cameraLost(&owner), 0u);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(ServiceTest, FailedCapabilityChoiceLeavesNothingOpen)
{
    ASSERT_EQ(MMVExit(), 0u);
    // Square and too slow: nothing to choose.
    ASSERT_EQ(ZevVideoSim_SetCameras("sq|sq-id|0|480x480@30,640x480@4"), ZEV_V_OK);
    ASSERT_EQ(Start(), 0u);
    ListedInstance inst;
    inst->stLclShowRect = {0, 0, 640, 480};
    CaptureRig rig(inst.Get());
    svtest::UseCamera(inst.Get());
    uint32_t before = svtest::EngineObjects();
    VideoLogCapture logs;
    EXPECT_EQ(rig.Open(), 0u);
    EXPECT_EQ(logs.Count("err>OpenCapture, err to find video capability"), 1u);
    EXPECT_EQ(inst->hCapture, nullptr);
    EXPECT_EQ(inst->ulChannelOpened & MMV_SWITCH_CAPTURE, 0u);
    EXPECT_EQ(svtest::EngineObjects(), before);
    // The next open tries a create again, not a null handle.
    logs.Clear();
    EXPECT_EQ(rig.Open(), 0u);
    EXPECT_EQ(logs.CountLine("not Opened, Opening"), 1u);
}

TEST_F(ServiceTest, UpStreamEncodersAreConnectedAndDisconnected)
{
    ListedInstance inst;
    inst->enCaptureType = MMV_CAPTURE_DEFAULT;
    inst->stLclShowRect = {0, 0, 320, 240};
    ZEV_V_HANDLE enc[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(ZEV_V_Encoder_Create(&enc[i], 0, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        inst->astSvcUpStream[i * 2].uiSsrc = 100 + i;
        inst->astSvcUpStream[i * 2].hEncChannel = enc[i];
    }
    {
        CaptureRig rig(inst.Get());
        ASSERT_EQ(rig.Open(), 1u);
        EXPECT_EQ(inst->astSvcUpStream[0].bCaptureConnected, 1u);
        EXPECT_EQ(inst->astSvcUpStream[2].bCaptureConnected, 1u);
        EXPECT_EQ(inst->astSvcUpStream[1].bCaptureConnected, 0u);
        EXPECT_EQ(svtest::CaptureState(inst->hCapture).uiEncoders, 2u);
    }
    EXPECT_EQ(inst->astSvcUpStream[0].bCaptureConnected, 0u);
    EXPECT_EQ(inst->astSvcUpStream[2].bCaptureConnected, 0u);
    for (ZEV_V_HANDLE h : enc) {
        EXPECT_EQ(ZEV_V_Encoder_Delete(h), ZEV_V_OK);
    }
}

}  // namespace
