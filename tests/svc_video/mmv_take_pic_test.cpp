// Camera snapshots over the engine stand-in: the capability choice read back from the capture
// parameters the engine holds, reuse and restore of an instance's capture (the stand-in's start
// and stop counters), the file held against the engine's own snapshot bytes, ImageMagick's
// identify and a Python struct reader, and the error texts.

#include <filesystem>

#include <sys/stat.h>

#include "nuv_test_files.h"
#include "nuv_test_host_files.h"
#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::CaptureState;
using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

const char kBaseCaps[] = "1280x720@30,640x480@30,640x480@15,1920x1080@30";

tagMMVPICTUREREQ Request(void *hMmv, uint32_t camera, uint32_t w, uint32_t h,
                         const std::string &path = "pic.bmp")
{
    tagMMVPICTUREREQ req{};
    req.hMmv = hMmv;
    req.uiCaptureId = camera;
    req.uiWidth = w;
    req.uiHeight = h;
    snprintf(req.acPath, sizeof(req.acPath), "%s", path.c_str());
    return req;
}

std::string ErrInfo(const tagMMVPICTURECTX &ctx)
{
    return std::string(ctx.acErrInfo, strnlen(ctx.acErrInfo, sizeof(ctx.acErrInfo)));
}

// An instance with camera 0 opened as its capture (and started when asked), as a stream open
// leaves it.
struct CameraInstance {
    explicit CameraInstance(bool bStart) : rig(inst.Get())
    {
        inst->stLclShowRect = {0, 0, 640, 480};
        svtest::UseCamera(inst.Get());
        EXPECT_EQ(rig.Open(), 1u);
        if (bStart) {
            EXPECT_EQ(rig.Start(), 1u);
        }
    }
    ListedInstance inst;
    CaptureRig rig;
};

class TakePicTest : public ServiceTest {
protected:
    // Restarts the service over this camera list, so that the camera count is the list's.
    void Cameras(const std::string &list)
    {
        ASSERT_EQ(MMVExit(), 0u);
        ASSERT_EQ(ZevVideoSim_SetCameras(list.c_str()), ZEV_V_OK);
        ASSERT_EQ(Start(), 0u);
    }
};

TEST_F(TakePicTest, CapabilityChoiceOverCameraLists)
{
    std::string many;
    for (int i = 0; i < 60; i++) {
        many += "160x120@15,";
    }
    for (int i = 0; i < 15; i++) {
        many += std::string("640x480@15") + (i < 14 ? "," : "");
    }
    struct Case {
        std::string caps;  // camera 0's capabilities; "-" for no camera at all
        uint32_t camera, w, h;
        uint32_t capW, capH, capFps;  // 0: no choice
        const char *line;             // logged once
    };
    const Case cases[] = {
        {kBaseCaps, 0, 640, 480, 640, 480, 15,
         "Find capture capability: resolution(640*480), fps(15)"},
        {kBaseCaps, 0, 4000, 3000, 1920, 1080, 30, "use max capability!"},
        {"2560x1440@30,1280x720@60", 0, 1280, 720, 1280, 720, 30, "err>wrong params"},
        {"320x240@4,640x480@5", 0, 320, 240, 640, 480, 5, "err>wrong params"},
        {many, 0, 640, 480, 160, 120, 15, "err>camera caps num change:75 to 60"},
        {"2560x1440@30,176x144@4", 0, 320, 240, 0, 0, 0, "No capability found!"},
        {"-", 0, 320, 240, 0, 0, 0, "ZEV_V_Engine_GetCameraCount fail!"},
        {kBaseCaps, 1, 320, 240, 0, 0, 0, "err>input param error, capture ID:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caps.substr(0, 40) + " want " + std::to_string(c.w));
        Cameras(c.caps == "-" ? "" : "cam|c0|0|" + c.caps);
        const uint32_t objects = svtest::EngineObjects();
        tagMMVPICTURECTX ctx;
        tagMMVPICTUREREQ req = Request(nullptr, c.camera, c.w, c.h);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        VideoLogCapture logs;
        EXPECT_EQ(mmvTakePicCapReopen(&ctx), c.capW != 0 ? 1u : 0u);
        EXPECT_GE(logs.Count(c.line), 1u) << logs.Dump();
        EXPECT_EQ(logs.Count("use max capability!"),
                  c.line == std::string("use max capability!") || c.caps == many ? 1u : 0u);
        if (c.capW != 0) {
            // A private capture, started at the choice.
            ZEV_VIDEO_SIM_CAPTURE cap = CaptureState(ctx.hCapture);
            EXPECT_EQ(cap.iCamera, 0);
            EXPECT_EQ(cap.bStarted, 1u);
            EXPECT_EQ(cap.stParams.uiWidth, c.capW);
            EXPECT_EQ(cap.stParams.uiHeight, c.capH);
            EXPECT_EQ(cap.stParams.uiFrameRate, c.capFps);
            EXPECT_EQ(ctx.uiCapWidth, c.capW);
            EXPECT_EQ(ctx.uiCapHeight, c.capH);
            EXPECT_EQ(ctx.uiCapFrameRate, c.capFps);
        }
        logs.Clear();
        EXPECT_EQ(mmvTakePicRestore(&ctx), 1u);
        EXPECT_EQ(logs.CountLine("not current capture, delete the capture!"),
                  c.capW != 0 ? 1u : 0u);
        EXPECT_EQ(svtest::EngineObjects(), objects);
    }
}

TEST_F(TakePicTest, InstanceCaptureIsReusedAndRestored)
{
    Cameras(std::string("front|f0|0|") + kBaseCaps + ";back|b1|0|" + kBaseCaps);
    CameraInstance camera(true);
    ListedInstance &inst = camera.inst;
    ZEV_V_HANDLE own = inst->hCapture;
    ASSERT_NE(own, nullptr);

    struct Case {
        const char *name;
        uint32_t camera;
        ZEV_V_CAPTURE_PARAMS running;  // the instance's capture before the snapshot
        uint32_t restarts;             // stops and starts of the instance's capture, each way
        bool isPrivate;
    };
    const Case cases[] = {
        {"already at the choice", 0, {640, 480, 15, 90, 0}, 0, false},
        {"at another capability", 0, {1280, 720, 30, 90, 0}, 1, false},
        {"another camera", 1, {1280, 720, 30, 90, 0}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ZEV_V_Capture_SetParams(own, &c.running), ZEV_V_OK);
        inst->stCaptureCaps = {c.running.uiWidth, c.running.uiHeight, c.running.uiFrameRate, 100};
        const ZEV_VIDEO_SIM_CAPTURE before = CaptureState(own);
        const uint32_t objects = svtest::EngineObjects();

        tagMMVPICTURECTX ctx;
        tagMMVPICTUREREQ req = Request(inst.Get(), c.camera, 640, 480);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        VideoLogCapture logs;
        ASSERT_EQ(mmvTakePicCapReopen(&ctx), 1u) << logs.Dump();
        ZEV_VIDEO_SIM_CAPTURE during = CaptureState(own);
        EXPECT_EQ(during.uiStops - before.uiStops, c.restarts);
        EXPECT_EQ(during.uiStarts - before.uiStarts, c.restarts);
        EXPECT_EQ(ctx.hCapture == own, !c.isPrivate);
        EXPECT_EQ(svtest::EngineObjects() - objects, c.isPrivate ? 1u : 0u);
        ZEV_VIDEO_SIM_CAPTURE used = CaptureState(ctx.hCapture);
        EXPECT_EQ(used.stParams.uiWidth, 640u);
        EXPECT_EQ(used.stParams.uiHeight, 480u);
        EXPECT_EQ(used.stParams.uiFrameRate, 15u);
        EXPECT_EQ(used.stParams.uiRotation, c.isPrivate ? 0u : 90u) << "other words kept";
        EXPECT_EQ(used.bStarted, 1u);
        // The instance's record follows its own capture only.
        const bool switched = !c.isPrivate;
        EXPECT_EQ(inst->stCaptureCaps.uiWidth, switched ? 640u : c.running.uiWidth);
        EXPECT_EQ(inst->stCaptureCaps.uiFrameRate, switched ? 15u : c.running.uiFrameRate);
        EXPECT_EQ(logs.Count("use current capture, capture's old params"), c.isPrivate ? 0u : 1u);
        EXPECT_EQ(logs.CountLine("resolution not change,not restart capture."),
                  c.restarts == 0 && !c.isPrivate ? 1u : 0u);

        ASSERT_EQ(mmvTakePicRestore(&ctx), 1u);
        ZEV_VIDEO_SIM_CAPTURE after = CaptureState(own);
        EXPECT_EQ(after.uiStops - before.uiStops, 2 * c.restarts);
        EXPECT_EQ(after.uiStarts - before.uiStarts, 2 * c.restarts);
        EXPECT_EQ(after.bStarted, 1u);
        EXPECT_EQ(after.stParams.uiWidth, c.running.uiWidth);
        EXPECT_EQ(after.stParams.uiHeight, c.running.uiHeight);
        EXPECT_EQ(after.stParams.uiFrameRate, c.running.uiFrameRate);
        EXPECT_EQ(inst->stCaptureCaps.uiWidth, c.running.uiWidth);
        EXPECT_EQ(inst->stCaptureCaps.uiHeight, c.running.uiHeight);
        EXPECT_EQ(inst->stCaptureCaps.uiFrameRate, c.running.uiFrameRate);
        EXPECT_EQ(inst->stCaptureCaps.uiType, 100u);
        EXPECT_EQ(svtest::EngineObjects(), objects) << "a private capture is deleted";
        EXPECT_EQ(inst->hCapture, own);
    }
}

TEST_F(TakePicTest, ChannelClosedBeforeRestore)
{
    Cameras(std::string("front|f0|0|") + kBaseCaps);
    // An instance without a capture: the snapshot makes a private one, deleted at restore even
    // when the channel is gone by then.
    {
        ListedInstance inst;
        const uint32_t objects = svtest::EngineObjects();
        tagMMVPICTURECTX ctx;
        tagMMVPICTUREREQ req = Request(inst.Get(), 0, 640, 480);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        ASSERT_EQ(mmvTakePicCapReopen(&ctx), 1u);
        EXPECT_EQ(svtest::EngineObjects(), objects + 1);
        MmvListUnlink(inst.Get());
        EXPECT_EQ(mmvTakePicRestore(&ctx), 1u);
        EXPECT_EQ(svtest::EngineObjects(), objects);
    }
    // The instance's own capture is left to its channel.
    CameraInstance camera(true);
    ListedInstance &inst = camera.inst;
    ZEV_V_CAPTURE_PARAMS running{1280, 720, 30, 0, 0};
    ASSERT_EQ(ZEV_V_Capture_SetParams(inst->hCapture, &running), ZEV_V_OK);
    tagMMVPICTURECTX ctx;
    tagMMVPICTUREREQ req = Request(inst.Get(), 0, 640, 480);
    ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
    ASSERT_EQ(mmvTakePicCapReopen(&ctx), 1u);
    const ZEV_VIDEO_SIM_CAPTURE before = CaptureState(inst->hCapture);
    MmvListUnlink(inst.Get());
    VideoLogCapture logs;
    EXPECT_EQ(mmvTakePicRestore(&ctx), 0u);
    EXPECT_EQ(ErrInfo(ctx), "param error!");
    const ZEV_VIDEO_SIM_CAPTURE after = CaptureState(inst->hCapture);
    EXPECT_EQ(after.uiStops, before.uiStops);
    EXPECT_EQ(after.stParams.uiWidth, 640u);
    EXPECT_EQ(MmvListAppend(inst.Get()), 0u);
}

// The picture file of an instance's capture that is opened at the chosen capability but not
// started: the engine shows the same picture (frame 0) to every snapshot, so the file can be
// held against the engine's own bytes.
class TakePicFileTest : public TakePicTest {
protected:
    void SetUp() override
    {
        TakePicTest::SetUp();
        // 322 pixels make rows of 966 bytes that need padding.
        Cameras("cam|c0|0|640x480@30,322x240@15");
        camera_.reset(new CameraInstance(false));
        ZEV_V_CAPTURE_PARAMS p{322, 240, 15, 0, 0};
        ASSERT_EQ(ZEV_V_Capture_SetParams(Inst()->hCapture, &p), ZEV_V_OK);
    }
    void TearDown() override
    {
        camera_.reset();
        TakePicTest::TearDown();
    }
    tagMMVINSTANCE *Inst() const { return camera_->inst.Get(); }
    std::string EngineSnapshot()
    {
        std::string buf(54 + 968 * 240, '\0');
        ZEV_V_SNAPSHOT snap{ZEV_V_FORMAT_BMP, 0, 0, reinterpret_cast<uint8_t *>(&buf[0]),
                            static_cast<uint32_t>(buf.size())};
        EXPECT_EQ(ZEV_V_Capture_GetSnapshot(Inst()->hCapture, &snap), ZEV_V_OK);
        return buf;
    }

    std::unique_ptr<CameraInstance> camera_;
};

std::string Shell(const std::string &cmd)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(cmd + " 2>&1", &status);
    EXPECT_EQ(status, 0) << cmd << "\n" << out;
    return out;
}

TEST_F(TakePicFileTest, FileIsTheEnginesSnapshotAtTheChosenSize)
{
    nuvtest::ScratchDir dir;
    std::error_code ec;
    const std::string relDir = std::filesystem::relative(dir.Path(), ec).string();
    struct Case {
        std::string path;  // as the host gives it
        std::string file;  // where it lands; empty: nothing is saved
    };
    const Case cases[] = {
        {dir / "snap.bmp", dir / "snap.bmp"},
        {dir / "Schnappschuss \xC3\xA4\xE5\x86\x99\xE7\x9C\x9F.bmp",
         dir / "Schnappschuss \xC3\xA4\xE5\x86\x99\xE7\x9C\x9F.bmp"},
        {relDir + "/rel.bmp", dir / "rel.bmp"},
        {dir / "missing/folder.bmp", ""},
        {"/dev/full", ""},
    };
    const std::string engine = EngineSnapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        tagMMVPICTURECTX ctx;
        tagMMVPICTUREREQ req = Request(Inst(), 0, 320, 240, c.path);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        VideoLogCapture logs;
        const uint32_t result = mmvTakePic(&ctx);
        EXPECT_EQ(result, c.file.empty() ? 0u : 1u) << logs.Dump();
        EXPECT_EQ(ctx.uiPicWidth, 322u);
        EXPECT_EQ(ctx.uiPicHeight, 240u);
        EXPECT_EQ(mmvTakePicRestore(&ctx), 1u);
        EXPECT_EQ(CaptureState(Inst()->hCapture).uiStarts, 0u) << "never restarted";
        if (c.file.empty()) {
            EXPECT_EQ(ErrInfo(ctx), "Fail to save picture! Please check your path carefully.");
            continue;
        }
        EXPECT_EQ(ErrInfo(ctx), "");
        const std::string bytes = nuvtest::ReadFile(c.file);
        EXPECT_TRUE(bytes == engine) << bytes.size() << " bytes against " << engine.size();
        EXPECT_EQ(Shell("/usr/bin/identify -format '%m %w %h %z %[type]' '" + c.file + "'"),
                  "BMP3 322 240 8 TrueColor");
        EXPECT_EQ(Shell(std::string(NUV_PYTHON3) + " " SVC_VIDEO_TEST_DIR "/bmp_stamp.py '" +
                        c.file + "'"),
                  "322 240 0\n");
    }
    // The path a failed save names, on the error channel.
    tagMMVPICTURECTX ctx;
    tagMMVPICTUREREQ req = Request(Inst(), 0, 320, 240, dir / "missing/folder.bmp");
    ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
    VideoLogCapture logs;
    EXPECT_EQ(mmvSavePicture(&ctx, "x", 1), 0u);
    EXPECT_EQ(logs.Count("fail to PathCchCanonicalize: \"" + (dir / "missing/folder.bmp") + "\"."),
              1u)
        << logs.Dump();
    EXPECT_EQ(mmvSavePicture(&ctx, nullptr, 1), 0u);
    EXPECT_EQ(mmvSavePicture(&ctx, "x", 0), 0u);
    EXPECT_EQ(mmvSavePicture(nullptr, "x", 1), 0u);
}

// A snapshot to a path of every kind a host may name, on a thread of its own: only regular
// files are made or replaced (with the engine's bytes), nothing else is opened, and none holds
// the call up (a pipe opened for writing would wait for a reader, or for room, for good).
TEST_F(TakePicFileTest, EveryKindOfHostFileAsTheSnapshot)
{
    nuvtest::ScratchDir dir;
    nuvtest::WriteFile(dir / "old.bmp", "an older picture");
    nuvtest::HostFileKinds kinds(dir, dir / "old.bmp");
    const std::string engine = EngineSnapshot();
    for (const nuvtest::HostFileKinds::Kind &kind : kinds.All()) {
        SCOPED_TRACE(kind.what);
        tagMMVPICTURECTX ctx;
        tagMMVPICTUREREQ req = Request(Inst(), 0, 320, 240, kind.path);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        VideoLogCapture logs;
        nuvtest::CallOnThread &take =
            kinds.Run([&ctx] { return static_cast<int>(mmvTakePic(&ctx)); });
        ASSERT_TRUE(take.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(take.Result(), kind.written ? 1 : 0) << logs.Dump();
        EXPECT_EQ(mmvTakePicRestore(&ctx), 1u);
        if (kind.written) {
            EXPECT_EQ(ErrInfo(ctx), "");
            EXPECT_TRUE(nuvtest::ReadFile(kind.path) == engine);
        } else {
            EXPECT_EQ(ErrInfo(ctx), "Fail to save picture! Please check your path carefully.");
            EXPECT_EQ(logs.Count("fail to create file: \"" + kind.path + "\"."), 1u) << logs.Dump();
        }
    }
}

// A picture saved over a shared one (0660, 65534:3000) by a user who may write it but not own
// it (uid 1000, a member of group 3000): the file keeps its group and mode, and the video log
// says what it could not keep, the owner. The save runs in a child that becomes that user.
TEST(TakePicOwner, APictureSavedOverAnothersKeepsItsGroupAndSaysWhatItCouldNot)
{
    NUV_SKIP_THREADS_IN_A_FORKED_CHILD();
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the save is made by a child that becomes another user";
    }
    nuvtest::ScratchDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const std::string path = dir / "shared.bmp";
    nuvtest::WriteFile(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, nuvtest::kSharedGid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    const int status = nuvtest::RunAsOtherUser([&path] {
        tagMMVPICTURECTX ctx{};
        snprintf(ctx.acPath, sizeof(ctx.acPath), "%s", path.c_str());
        VideoLogCapture logs;
        if (mmvSavePicture(&ctx, "new", 3) != 1) {
            return 3;
        }
        const std::string line = "the picture file: saved without its old owner: \"" + path + "\".";
        return logs.CountLine(line) == 1 ? 0 : 4;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (3: not saved, 4: no such log line)";
    EXPECT_EQ(nuvtest::ReadFile(path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, nuvtest::kSharedGid);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(TakePicTest, ErrorTextsAndTheReportLine)
{
    nuvtest::ScratchDir dir;
    const std::string path = dir / "e.bmp";
    // Requests refused at init.
    tagMMVINSTANCE unlisted{};
    tagMMVPICTUREREQ longPath = Request(nullptr, 0, 640, 480);
    memset(longPath.acPath, 'a', sizeof(longPath.acPath));
    const tagMMVPICTUREREQ refused[] = {
        Request(nullptr, 0, 0, 480, path),     Request(nullptr, 0, 640, 0, path),
        Request(nullptr, 0, 640, 480, ""),     longPath,
        Request(&unlisted, 0, 640, 480, path),
    };
    for (const tagMMVPICTUREREQ &req : refused) {
        tagMMVPICTURECTX ctx{};
        VideoLogCapture logs;
        EXPECT_EQ(mmvTakePicInit(&ctx, &req), 0u);
        EXPECT_EQ(ErrInfo(ctx), "param error!");
        EXPECT_EQ(logs.CountLine("param error"), 1u) << logs.Dump();
    }
    tagMMVPICTURECTX ctx{};
    EXPECT_EQ(mmvTakePicInit(&ctx, nullptr), 0u);
    EXPECT_EQ(mmvTakePicInit(nullptr, &refused[0]), 0u);
    EXPECT_EQ(mmvTakePic(nullptr), 0u);
    EXPECT_EQ(mmvTakePicRestore(nullptr), 0u);
    mmvTakePicSetErrInfo(nullptr, "x");
    mmvTakePicReportResult(nullptr, 1);

    // Engine failures while taking a picture on a private capture.
    struct Case {
        const char *function;
        const char *text;
    };
    const Case failures[] = {
        {"ZEV_V_Capture_Create",
         "Fail to create or reopen capture, invalid device index or param"},  // 63 bytes kept
        {"ZEV_V_Capture_SetParams",
         "Fail to create or reopen capture, invalid device index or param"},
        {"ZEV_V_Capture_GetSnapshot", "Fail to snapshot!"},
    };
    MMVSetCallback(EventLog::Callback, this);
    for (const Case &c : failures) {
        SCOPED_TRACE(c.function);
        MmvErrRingDeliver(nullptr, nullptr, nullptr, false);
        EventLog::Get().Clear();
        const uint32_t objects = svtest::EngineObjects();
        tagMMVPICTUREREQ req = Request(nullptr, 0, 640, 480, path);
        ASSERT_EQ(mmvTakePicInit(&ctx, &req), 1u);
        ASSERT_EQ(ZevVideoSim_FailNext(c.function, ZEV_V_ERR_STATE), ZEV_V_OK);
        VideoLogCapture logs;
        EXPECT_EQ(mmvTakePic(&ctx), 0u);
        EXPECT_EQ(ErrInfo(ctx), c.text);
        EXPECT_EQ(logs.Count(std::string("err>") + c.function), 1u) << logs.Dump();
        EXPECT_EQ(EventLog::Get().Of(MMV_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);
        EXPECT_EQ(mmvTakePicRestore(&ctx), 1u);
        EXPECT_EQ(svtest::EngineObjects(), objects) << "the private capture is deleted";
        // The report names the error for a failure and the path for result 0.
        logs.Clear();
        mmvTakePicReportResult(&ctx, 1);
        mmvTakePicReportResult(&ctx, 0);
        EXPECT_EQ(logs.Count(std::string("Take picture result: result(1), width(0), height(0), "
                                         "path(") +
                             c.text + ")"),
                  1u)
            << logs.Dump();
        EXPECT_EQ(
            logs.Count("Take picture result: result(0), width(0), height(0), path(" + path + ")"),
            1u);
    }
    MMVSetCallback(nullptr, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
