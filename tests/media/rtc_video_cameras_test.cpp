// The RTC video layer's cameras: device ids against zlib's CRC-32, the capability report, and
// the choice of a camera capability over the stand-in's lists.
#include <atomic>
#include <new>
#include <random>

#include "rtc_video_fixture.h"

namespace {

// The next array allocation without exceptions fails when this is set (the report's array).
std::atomic<bool> g_failNextArrayNew{false};

}  // namespace

#if defined(NUV_WRAP_NOTHROW_ARRAY_NEW)
// The sanitizer's run-time defines the operator (tests/media/CMakeLists.txt): the library's calls
// of it come here.
extern "C" void *__real__ZnamRKSt9nothrow_t(std::size_t size, const std::nothrow_t &) noexcept;
extern "C" void *__wrap__ZnamRKSt9nothrow_t(std::size_t size, const std::nothrow_t &tag) noexcept
{
    if (g_failNextArrayNew.exchange(false)) {
        return nullptr;
    }
    return __real__ZnamRKSt9nothrow_t(size, tag);
}
#else
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    if (g_failNextArrayNew.exchange(false)) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
#endif

namespace {

using rtcvtest::RtcVideoTest;

uint32_t ExpectedId(const std::string &text)
{
    return text.empty() ? 0 : ~rtcvtest::Crc32(text) & 0x7FFFFFFFu;
}

TEST_F(RtcVideoTest, DeviceIdsAreComplementedCrcOfTheIdText)
{
    std::mt19937 rng(81);
    std::vector<std::string> ids = {"abc", ""};
    for (int i = 0; i < 200; i++) {
        std::string text(std::uniform_int_distribution<int>(1, 1023)(rng), ' ');
        for (char &c : text) {
            do {
                c = static_cast<char>(std::uniform_int_distribution<int>(0x21, 0x7E)(rng));
            } while (c == ';' || c == '|');
        }
        ids.push_back(text);
    }
    std::string list;
    for (size_t i = 0; i < ids.size(); i++) {
        list += (i == 0 ? "" : ";") + std::string("cam") + std::to_string(i) + "|" + ids[i] + "|" +
                std::to_string(i * 90 % 360) + "|640x480@30";
    }
    ASSERT_EQ(ZevVideoSim_SetCameras(list.c_str()), ZEV_V_OK);
    unsigned count = 0;
    ASSERT_EQ(CRTCVideoCapture::GetCameraCount(&count), 0);
    ASSERT_EQ(count, ids.size());
    for (uint32_t i = 0; i < count; i++) {
        _DeviceInfo info{};
        ASSERT_EQ(CRTCVideoCapture::GetCameraInfo(i, &info), 0) << i;
        EXPECT_EQ(info.uiDeviceID, ExpectedId(ids[i])) << i;
        EXPECT_EQ(info.ucCaptureIndex, static_cast<uint8_t>(i));
        EXPECT_EQ(info.uiOrientation, i * 90 % 360);
        EXPECT_EQ(std::string(info.strName), "cam" + std::to_string(i));
    }
    _DeviceInfo abc{};
    ASSERT_EQ(CRTCVideoCapture::GetCameraInfo(0, &abc), 0);
    EXPECT_EQ(abc.uiDeviceID, 0x4ADBBE3Du);
    EXPECT_EQ(log_.With("GetDeviceIDFromName, DeviceName=NULL").size(), 1u);

    // A refused orientation query still reports the camera, with orientation 0.
    FailNext("ZEV_V_Engine_GetOrientation");
    _DeviceInfo refused{};
    ASSERT_EQ(CRTCVideoCapture::GetCameraInfo(3, &refused), 0);
    EXPECT_EQ(refused.uiOrientation, 0u);
    EXPECT_TRUE(log_.Once("err>ZEV_V_Engine_GetOrientation:ret(", 3));
    // A bad index, a failed count and a null record.
    EXPECT_EQ(CRTCVideoCapture::GetCameraInfo(count, &refused), -1);
    FailNext("ZEV_V_Engine_GetCameraCount");
    EXPECT_EQ(CRTCVideoCapture::GetCameraInfo(0, &refused), -1);
    EXPECT_EQ(CRTCVideoCapture::GetCameraInfo(0, nullptr), -1);
}

TEST_F(RtcVideoTest, VideoCapsListsTheCamerasThatCanBeDescribed)
{
    _VideoCapsInfo caps;
    memset(&caps, 0xA5, sizeof(caps));
    const _VideoCapsInfo untouched = caps;
    ASSERT_EQ(ZevVideoSim_SetCameras(""), ZEV_V_OK);
    EXPECT_EQ(CRTCVideo::GetVideoCaps(&caps), 0);
    EXPECT_EQ(memcmp(&caps, &untouched, sizeof(caps)), 0);
    EXPECT_EQ(CRTCVideo::GetVideoCaps(nullptr), -1);

    ASSERT_EQ(ZevVideoSim_SetCameras("A|id-a|0|640x480@30;B|id-b|90|640x480@30;C|id-c|270|"
                                     "640x480@30"),
              ZEV_V_OK);
    FailNext("ZEV_V_Engine_EnumCamera");  // camera 0 cannot be described
    ASSERT_EQ(CRTCVideo::GetVideoCaps(&caps), 0);
    ASSERT_EQ(caps.stDeviceInfo.ucCaptureNum, 2u);
    ASSERT_NE(caps.stDeviceInfo.pstCapture, nullptr);
    const _DeviceInfo *list = caps.stDeviceInfo.pstCapture;
    EXPECT_EQ(list[0].ucCaptureIndex, 1u);
    EXPECT_STREQ(list[0].strName, "B");
    EXPECT_EQ(list[0].uiOrientation, 90u);
    EXPECT_EQ(list[0].uiDeviceID, ExpectedId("id-b"));
    EXPECT_EQ(list[1].ucCaptureIndex, 2u);
    EXPECT_STREQ(list[1].strName, "C");
    EXPECT_EQ(list[1].uiDeviceID, ExpectedId("id-c"));
    EXPECT_TRUE(log_.Once("GetCameraInfo fail, index(0)", 3));
    delete[] caps.stDeviceInfo.pstCapture;

    // Without the array no count is left beside a null list.
    memset(&caps, 0xA5, sizeof(caps));
    g_failNextArrayNew = true;
    EXPECT_EQ(CRTCVideo::GetVideoCaps(&caps), -1);
    g_failNextArrayNew = false;
    EXPECT_EQ(caps.stDeviceInfo.ucCaptureNum, 0u);
    EXPECT_EQ(caps.stDeviceInfo.pstCapture, nullptr);
    EXPECT_TRUE(log_.Once("GetVideoCaps fail, new pstCapture failed", 3));

    FailNext("ZEV_V_Engine_GetCameraCount");
    EXPECT_EQ(CRTCVideo::GetVideoCaps(&caps), -1);
}

struct ChoiceCase {
    const char *name;
    const char *caps;  // the camera's capabilities, in the stand-in's syntax
    tagCAPTURE_CAPABILITY wanted;
    bool found;
    ZEV_V_CAMERA_CAPABILITY chosen;  // width, height, rate (type not compared)
    const char *line;                // a line the choice logs
};

std::string Repeat(const std::string &item, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += (i == 0 ? "" : ",") + item;
    }
    return s;
}

TEST_F(RtcVideoTest, CapabilityChoiceTable)
{
    const std::string sixtyOne = Repeat("320x240@15", 60) + ",640x480@30";
    const ChoiceCase cases[] = {
        {"0x0 at 0 fps: smallest area, lowest rate",
         "640x480@30,320x240@15,320x240@10,1280x720@30",
         {0, 0, 0},
         true,
         {320, 240, 10, 0},
         "class:1"},
        {"class 1",
         "640x480@30,1280x720@30,352x288@30",
         {640, 480, 30},
         true,
         {640, 480, 30, 0},
         "class:1"},
        {"class 2",
         "1280x720@30,1920x1080@30",
         {640, 480, 30},
         true,
         {1280, 720, 30, 0},
         "class:2"},
        {"class 6", "640x480@30,320x240@15", {1280, 720, 30}, true, {640, 480, 30, 0}, "class:6"},
        {"480x480 never", "480x480@30", {480, 480, 30}, false, {}, "err to find capability"},
        {"2048x1536 and 4 fps skipped",
         "2048x1536@30,1280x720@4,640x360@15",
         {1280, 720, 30},
         true,
         {640, 360, 15, 0},
         "err>wrong params"},
        {"60 fps winner reported at 30",
         "640x480@60",
         {640, 480, 30},
         true,
         {640, 480, 30, 0},
         "[output]640 x 480 @ 30fps"},
        {"61 capabilities, best last",
         sixtyOne.c_str(),
         {640, 480, 30},
         true,
         {320, 240, 15, 0},
         "err>camera caps num change:61 to 60"},
        {"equal area class 1: lower rate",
         "640x480@30,640x480@20",
         {640, 480, 15},
         true,
         {640, 480, 20, 0},
         "class:1"},
        {"equal area class 2: lower rate",
         "1280x720@20,1280x720@30",
         {640, 480, 15},
         true,
         {1280, 720, 20, 0},
         "class:2"},
        {"equal area class 3: higher rate",
         "640x480@15,640x480@20",
         {640, 480, 30},
         true,
         {640, 480, 20, 0},
         "class:3"},
        {"equal area class 4: higher rate",
         "1280x720@20,1280x720@15",
         {640, 480, 30},
         true,
         {1280, 720, 20, 0},
         "class:4"},
        {"equal area class 5: lower rate",
         "640x480@30,640x480@20",
         {1280, 960, 15},
         true,
         {640, 480, 20, 0},
         "class:5"},
        {"equal area class 6: lower rate",
         "640x360@20,640x360@30",
         {1280, 960, 15},
         true,
         {640, 360, 20, 0},
         "class:6"},
        {"equal area class 7: higher rate",
         "640x480@15,640x480@20",
         {1280, 960, 30},
         true,
         {640, 480, 20, 0},
         "class:7"},
        {"equal area class 8: higher rate",
         "640x360@20,640x360@15",
         {1280, 960, 30},
         true,
         {640, 360, 20, 0},
         "class:8"},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        ASSERT_EQ(ZevVideoSim_SetCameras((std::string("cam|id|0|") + c.caps).c_str()), ZEV_V_OK);
        CRTCVideoCapture capture;
        tagCAPTURE_CAPABILITY wanted = c.wanted;
        capture.SetCaptureCapability(&wanted);
        ZEV_V_CAMERA_CAPABILITY got{};
        ASSERT_EQ(capture.GetCameraCapability(&got), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(got.uiWidth, c.chosen.uiWidth);
            EXPECT_EQ(got.uiHeight, c.chosen.uiHeight);
            EXPECT_EQ(got.uiFrameRate, c.chosen.uiFrameRate);
        }
        EXPECT_FALSE(log_.With(c.line).empty()) << c.line;
        if (c.wanted.uiFrameRate < 5) {
            EXPECT_EQ(capture.m_uiFrameRate, 5u);
        }
    }
}

TEST_F(RtcVideoTest, FailedRereadWritesTheChosenCapability)
{
    ASSERT_EQ(ZevVideoSim_SetCameras("cam|id|0|640x480@30,320x240@15"), ZEV_V_OK);
    CRTCVideoCapture capture;
    tagCAPTURE_CAPABILITY wanted = {640, 480, 30};
    capture.SetCaptureCapability(&wanted);
    // The re-read of the chosen capability fails: it follows the class line.
    log_.OnLine("found capability from ZEV, index class:1",
                [this] { FailNext("ZEV_V_Engine_EnumCapability"); });
    ZEV_V_CAMERA_CAPABILITY got{};
    ASSERT_EQ(capture.GetCameraCapability(&got), 1);
    EXPECT_EQ(got.uiWidth, 640u);
    EXPECT_EQ(got.uiHeight, 480u);
    EXPECT_EQ(got.uiFrameRate, 30u);
    EXPECT_EQ(log_.With("err>ZEV_V_Engine_EnumCapability:ret(").size(), 1u);

    // No camera, a camera index out of range.
    ASSERT_EQ(ZevVideoSim_SetCameras(""), ZEV_V_OK);
    EXPECT_EQ(capture.GetCameraCapability(&got), 0);
    ASSERT_EQ(ZevVideoSim_SetCameras("cam|id|0|640x480@30"), ZEV_V_OK);
    capture.m_uiCaptureId = 1;
    EXPECT_EQ(capture.GetCameraCapability(&got), 0);
    EXPECT_TRUE(log_.Once("err>input param error, capture ID:1", 3));
}

}  // namespace
