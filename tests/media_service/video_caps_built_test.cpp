// Video control's capability queries over the build's video service and the engine stand-in's
// cameras and codecs. The stand-in's own enumeration is the oracle for names, orientations and
// capture sets, Python's zlib.crc32 for the device ids.
#include <algorithm>
#include <string>
#include <vector>

#include "MediaVideoDefine.h"
#include "service_fixture.h"
#include "sv_device_ids.h"
#include "zev_video_sim.h"

namespace {

// The stand-in reports at most 60 capture capabilities of a camera.
constexpr uint32_t kMaxCaps = 60;

// One camera as the stand-in enumerates it.
struct Camera {
    std::string name;
    std::string id;
    uint32_t orientation = 0;
    std::vector<ZEV_V_CAMERA_CAPABILITY> caps;
};

std::vector<Camera> StandInCameras()
{
    std::vector<Camera> cameras;
    uint32_t n = 0;
    EXPECT_EQ(ZEV_V_Engine_GetCameraCount(&n), ZEV_V_OK);
    for (uint32_t i = 0; i < n; ++i) {
        ZEV_V_CAMERA_INFO info{};
        EXPECT_EQ(ZEV_V_Engine_EnumCamera(i, &info), ZEV_V_OK);
        Camera c;
        c.name = info.szCameraName;
        c.id = info.szCameraID;
        EXPECT_EQ(ZEV_V_Engine_GetOrientation(&info, &c.orientation), ZEV_V_OK);
        uint32_t caps = 0;
        EXPECT_EQ(ZEV_V_Engine_GetCapabilityCount(&info, &caps), ZEV_V_OK);
        for (uint32_t j = 0; j < std::min(caps, kMaxCaps); ++j) {
            ZEV_V_CAMERA_CAPABILITY cap{};
            EXPECT_EQ(ZEV_V_Engine_EnumCapability(&info, j, &cap), ZEV_V_OK);
            c.caps.push_back(cap);
        }
        cameras.push_back(c);
    }
    return cameras;
}

std::vector<ZEV_V_CODEC_INFO> StandInCodecs()
{
    std::vector<ZEV_V_CODEC_INFO> codecs;
    uint32_t n = 0;
    EXPECT_EQ(ZEV_V_Engine_GetCodecCount(&n), ZEV_V_OK);
    for (uint32_t i = 0; i < n; ++i) {
        ZEV_V_CODEC_INFO info{};
        EXPECT_EQ(ZEV_V_Engine_EnumCodec(i, &info), ZEV_V_OK);
        codecs.push_back(info);
    }
    return codecs;
}

// Whether the stand-in's codec list has a codec of one of the types.
bool HasCodec(std::initializer_list<uint32_t> types)
{
    const std::vector<ZEV_V_CODEC_INFO> codecs = StandInCodecs();
    return std::any_of(codecs.begin(), codecs.end(), [&](const ZEV_V_CODEC_INFO &c) {
        return std::find(types.begin(), types.end(), c.uiType) != types.end();
    });
}

std::string CapsList(uint32_t n, uint32_t width)
{
    std::string list;
    for (uint32_t k = 0; k < n; ++k) {
        list += (k != 0 ? "," : "") + std::to_string(width + 16 * k) + "x" +
                std::to_string(90 + 2 * k) + "@" + std::to_string(5 + k % 25);
    }
    return list;
}

// The service with video over the build's libraries and two cameras of the stand-in: one with
// 75 capture capabilities, one turned by 270 degrees.
class VideoCapsBuiltTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        const std::string cameras = "Wide Cam|usb:0a5c/\xc3\xa9t\xc3\xa9|0|" + CapsList(75, 160) +
                                    ";Side Cam|side-2|270|" + CapsList(3, 640);
        ASSERT_EQ(ZevVideoSim_SetCameras(cameras.c_str()), ZEV_V_OK);
        ASSERT_EQ(Start(svctest::MakeInit(0, 1)), 0u);
        ASSERT_NE(pfnMMVInit, nullptr);
        video_ = svctest::Service()->GetVideoPtr();
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        ZevVideoSim_SetCameras(nullptr);
        ZevVideoSim_SetCodecList(nullptr, 0);
        ZevVideoSim_FailNext("ZEV_V_Engine_EnumCamera", 0);
    }
    CVideo *video_ = nullptr;
};

TEST_F(VideoCapsBuiltTest, CamerasAndCaptureSetsAreTheStandIns)
{
    const std::vector<Camera> cameras = StandInCameras();
    ASSERT_EQ(cameras.size(), 2u);
    const std::vector<uint32_t> ids = svtest::PythonDeviceIds({cameras[0].id, cameras[1].id});

    CMediaVideoDeviceCapsList list;
    ASSERT_EQ(video_->GetDeviceCaps(list), 0);
    EXPECT_EQ(list.m_uiCaptureNum, 2u);
    ASSERT_EQ(list.m_vecCapture.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cameras[i].name);
        const CMediaVideoCaptureCaps &c = *list.m_vecCapture[i];
        EXPECT_EQ(c.m_strDeviceName, cameras[i].name);
        EXPECT_EQ(c.m_uiDeviceId, ids[i]);
        EXPECT_EQ(c.m_uiOrientation, cameras[i].orientation);
        EXPECT_EQ(c.m_uiReserved, 0u);
    }
    EXPECT_EQ(list.m_vecCapture[1]->m_uiOrientation, 270u);

    CMediaVideoCaptureInfo info;
    ASSERT_EQ(video_->GetCaptureCaps(info), 0);
    ASSERT_EQ(info.m_mapCapsSet.size(), 2u);
    EXPECT_EQ(cameras[0].caps.size(), 60u);  // 75 reported as 60
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CMediaVideoCapsSet &set = *info.m_mapCapsSet.at(i);
        EXPECT_EQ(set.m_strCameraName, cameras[i].name);
        ASSERT_EQ(set.m_vecCaps.size(), cameras[i].caps.size());
        for (size_t j = 0; j < set.m_vecCaps.size(); ++j) {
            const ZEV_V_CAMERA_CAPABILITY &want = cameras[i].caps[j];
            EXPECT_EQ(set.m_vecCaps[j]->m_uiWidth, want.uiWidth) << j;
            EXPECT_EQ(set.m_vecCaps[j]->m_uiHeight, want.uiHeight) << j;
            EXPECT_EQ(set.m_vecCaps[j]->m_uiFrameRate, want.uiFrameRate) << j;
        }
    }
}

// One camera's description failing leaves that camera out; the query goes on and answers 0.
TEST_F(VideoCapsBuiltTest, ACameraThatFailsIsLeftOut)
{
    // The first enumeration the query makes is camera 0's.
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_EnumCamera", ZEV_V_ERR_STATE), ZEV_V_OK);
    CMediaVideoCaptureInfo info;
    mediatest::LogCapture log;
    ASSERT_EQ(video_->GetCaptureCaps(info), 0);
    ASSERT_EQ(info.m_mapCapsSet.size(), 1u);
    EXPECT_EQ(info.m_mapCapsSet.at(1)->m_strCameraName, "Side Cam");
    EXPECT_TRUE(log.Once("GetCaptureCapsCount failed, errcode: 1", mediatest::kErr));

    // The second camera gone after the start: the service still counts two, the second fails.
    ASSERT_EQ(ZevVideoSim_SetCameras("Wide Cam|usb|0|640x360@30"), ZEV_V_OK);
    CMediaVideoDeviceCapsList list;
    ASSERT_EQ(video_->GetDeviceCaps(list), 0);
    EXPECT_EQ(list.m_uiCaptureNum, 1u);
    ASSERT_EQ(list.m_vecCapture.size(), 1u);
    EXPECT_EQ(list.m_vecCapture[0]->m_strDeviceName, "Wide Cam");
    EXPECT_TRUE(log.Once("Get video device caps failed", mediatest::kErr));
}

// "H264" 106 and "H263" 34, the first with the hardware coders of the stand-in's codec list; the
// list follows a codec list without the hardware decoder after a new start.
TEST_F(VideoCapsBuiltTest, CodecsCarryTheStandInsHardwareFlags)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            std::vector<ZEV_V_CODEC_INFO> kept = StandInCodecs();
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [](const ZEV_V_CODEC_INFO &c) {
                                          return c.uiType == 2001 || c.uiType == 2002;
                                      }),
                       kept.end());
            ASSERT_EQ(ZevVideoSim_SetCodecList(kept.data(), static_cast<uint32_t>(kept.size())),
                      ZEV_V_OK);
            ASSERT_EQ(Stop(), 0u);
            ASSERT_EQ(Start(svctest::MakeInit(0, 1)), 0u);
        }
        const uint16_t hdEnc = HasCodec({1001}) ? 1 : 0;
        const uint16_t hdDec = HasCodec({2001, 2002}) ? 1 : 0;
        EXPECT_EQ(hdDec, round == 0 ? 1 : 0);
        CMediaVideoCodecCapsList list;
        ASSERT_EQ(video_->GetCodecsCaps(list), 0);
        EXPECT_EQ(list.m_usCodecNum, 2u);
        ASSERT_EQ(list.m_vecCodec.size(), 2u);
        const CMediaVideoCodecCaps &h264 = *list.m_vecCodec[0];
        const CMediaVideoCodecCaps &h263 = *list.m_vecCodec[1];
        EXPECT_EQ(h264.m_strCodecName, "H264");
        EXPECT_EQ(h264.m_uiPayloadType, 106u);
        EXPECT_EQ(h264.m_usHdEncoder, hdEnc);
        EXPECT_EQ(h264.m_usHdDecoder, hdDec);
        EXPECT_EQ(h263.m_strCodecName, "H263");
        EXPECT_EQ(h263.m_uiPayloadType, 34u);
        EXPECT_EQ(h263.m_usHdEncoder, 0u);
        EXPECT_EQ(h263.m_usHdDecoder, 0u);
    }
}

}  // namespace
