// The media API's capability reports and their lists over the build's service libraries and the
// engine stand-ins: what the stand-ins enumerate (the video service's own enumeration and
// Python's zlib.crc32 for the camera ids, api_records.py for the record's bytes), the release of
// every list (LeakSanitizer in the sanitizer build), lists that cannot be allocated, and reports
// fetched and released from several threads.
#include <dlfcn.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MediaAudio.h"
#include "MediaRequestAudio.h"
#include "api_fixture.h"
#include "nuv_test_files.h"
#include "osak_mem.h"
#include "sv_device_ids.h"
#include "zev_video_sim.h"

namespace {

// The allocation of the report lists that fails next: its number from 1 among the lists that
// the capability calls allocate (0: none).
std::atomic<int> g_capsListFailAt{0};

}  // namespace

// Stands in front of the OS adapter's allocator for this program (libZEV_Media's objects are
// linked into it, so their calls come here first).
extern "C" void *OSAK_MemMallocS(uint32_t uiSize, uint32_t uiFill, uint32_t uiLine,
                                 const char *pcFile)
{
    using Fn = void *(*)(uint32_t, uint32_t, uint32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_MemMallocS"));
    if (pcFile != nullptr && strstr(pcFile, "MediaApiDeviceCaps") != nullptr &&
        g_capsListFailAt.load() > 0 && g_capsListFailAt.fetch_sub(1) == 1) {
        return nullptr;
    }
    return real(uiSize, uiFill, uiLine, pcFile);
}

namespace apicaps {
namespace {

class ApiCapsTest : public apitest::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    }
    void TearDown() override
    {
        g_capsListFailAt = 0;
        ApiTest::TearDown();
    }
};

using apitest::Has;
using apitest::PyFields;

TEST_F(ApiCapsTest, TheAudioReportNamesTheStandInsDevicesAndTheServicesCodecs)
{
    CGetAudioCaps expected;
    ASSERT_EQ(svctest::Service()->GetAudioCaps(&expected), 0);
    ASSERT_FALSE(expected.m_CodecCapsList.m_vecCodec.empty());

    _AudioCapsInfo info;
    memset(&info, 0xA5, sizeof(info));
    info.uiSessionId = 0;
    ASSERT_EQ(MEDIA_GetAudioCaps(&info), MEDIA_RET_OK);
    std::string version;
    svctest::Service()->GetAudioPtr()->GetZevVersion(version);
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(std::string(info.acVersion), version);
    ASSERT_EQ(info.stDeviceInfo.uiInputNum, 1);
    ASSERT_EQ(info.stDeviceInfo.uiOutputNum, 1);
    EXPECT_STREQ(info.stDeviceInfo.pstInput[0].strName, "microphone");
    EXPECT_EQ(info.stDeviceInfo.pstInput[0].ucCaptureIndex, 0);
    EXPECT_STREQ(info.stDeviceInfo.pstOutput[0].strName, "speaker");
    ASSERT_EQ(info.uiCodecNum, expected.m_CodecCapsList.m_vecCodec.size());
    bool opus = false;
    for (size_t i = 0; i < info.uiCodecNum; ++i) {
        const CMediaAudioCodecCaps &c = *expected.m_CodecCapsList.m_vecCodec[i];
        EXPECT_EQ(std::string(info.pstCodec[i].acCodecName), c.m_strCodecName.substr(0, 29));
        EXPECT_EQ(info.pstCodec[i].uiPayloadType, c.m_uiPayloadType & 0xFF);
        EXPECT_STRNE(info.pstCodec[i].acCodecName, "OPUS16K");
        opus = opus || strcmp(info.pstCodec[i].acCodecName, "opus") == 0;
    }
    EXPECT_TRUE(opus);
    EXPECT_EQ(info.uiInGain, 10u);
    EXPECT_EQ(info.uiOutGain, 10u);

    // The same values as Python's struct reads them from the record's and the lists' bytes.
    const std::string fields = PyFields("_AudioCapsInfo", info);
    for (const std::string &field :
         {"acVersion=" + version, std::string("uiInputNum=1"), std::string("uiOutputNum=1"),
          "uiCodecNum=" + std::to_string(info.uiCodecNum), std::string("uiInGain=10"),
          std::string("uiOutGain=10"), std::string("uiMinVolume=0"), std::string("uiMaxVolume=100"),
          std::string("iMinPitch=-10"), std::string("iMaxPitch=10"),
          "pstCodec=" + std::to_string(reinterpret_cast<uintptr_t>(info.pstCodec))}) {
        EXPECT_TRUE(Has(fields, field)) << field << fields;
    }
    EXPECT_TRUE(Has(PyFields("_DeviceInfo", info.stDeviceInfo.pstOutput[0]), "strName=speaker"));
    const std::string codec = PyFields("_AudioCodecInfo", info.pstCodec[0]);
    EXPECT_TRUE(Has(codec, std::string("acCodecName=") + info.pstCodec[0].acCodecName)) << codec;
    EXPECT_TRUE(Has(codec, "uiPayloadType=" + std::to_string(info.pstCodec[0].uiPayloadType)));
    EXPECT_EQ(MEDIA_ReleaseMem(&info, ENUM_FREE_AUDIO_CAPS), MEDIA_RET_OK);

    // A session's gains, once set.
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiSessionId = id;
    caps.uiParamMask = 0x2;
    caps.stAudioParams.uiParamMask = 0x3;
    caps.stAudioParams.iInGain = 15;
    caps.stAudioParams.iOutGain = 20;
    ASSERT_EQ(MEDIA_SetAudioCaps(&caps), MEDIA_RET_OK);
    info.uiSessionId = id;
    ASSERT_EQ(MEDIA_GetAudioCaps(&info), MEDIA_RET_OK);
    EXPECT_EQ(info.uiInGain, 15u);
    EXPECT_EQ(info.uiOutGain, 20u);
    EXPECT_EQ(MEDIA_ReleaseMem(&info, ENUM_FREE_AUDIO_CAPS), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
}

TEST_F(ApiCapsTest, TheVideoReportListsTheStandInsCameras)
{
    uint32_t n = 0;
    ASSERT_EQ(ZEV_V_Engine_GetCameraCount(&n), ZEV_V_OK);
    ASSERT_GE(n, 2u);
    std::vector<std::string> ids;
    _VideoCapsInfo info;
    memset(&info, 0x5A, sizeof(info));
    info.uiSessionId = 0;
    const _VideoCapsInfo before = info;
    ASSERT_EQ(MEDIA_GetVideoCaps(&info), MEDIA_RET_OK);
    ASSERT_EQ(info.stDeviceInfo.ucCaptureNum, n);
    for (uint32_t i = 0; i < n; ++i) {
        ZEV_V_CAMERA_INFO camera{};
        ASSERT_EQ(ZEV_V_Engine_EnumCamera(i, &camera), ZEV_V_OK);
        uint32_t orientation = 0;
        ASSERT_EQ(ZEV_V_Engine_GetOrientation(&camera, &orientation), ZEV_V_OK);
        const _DeviceInfo &e = info.stDeviceInfo.pstCapture[i];
        EXPECT_EQ(e.ucCaptureIndex, i);
        EXPECT_STREQ(e.strName, camera.szCameraName);
        EXPECT_EQ(e.uiOrientation, orientation);
        ids.push_back(camera.szCameraID);
    }
    const std::vector<uint32_t> expected = svtest::PythonDeviceIds(ids);
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(info.stDeviceInfo.pstCapture[i].uiDeviceID, expected[i]) << i;
    }
    // Session 0: the resolution table is not touched.
    EXPECT_EQ(memcmp(&info.stResolution, &before.stResolution, sizeof(info.stResolution)), 0);
    const std::string fields = PyFields("_VideoCapsInfo", info);
    EXPECT_TRUE(Has(fields, "ucCaptureNum=" + std::to_string(n))) << fields;
    EXPECT_TRUE(Has(PyFields("_DeviceInfo", info.stDeviceInfo.pstCapture[1]),
                    "uiDeviceID=" + std::to_string(expected[1])));
    EXPECT_EQ(MEDIA_ReleaseMem(&info, ENUM_FREE_VIDEO_CAPS), MEDIA_RET_OK);

    // With a session: its strategy's table.
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
    tagVideoResolutionTbl table;
    memset(&table, 0, sizeof(table));
    ASSERT_EQ(svctest::Service()->MediaServiceGetVideoResolutionTable(id, &table), 0);
    ASSERT_GT(table.usNum, 0);
    info.uiSessionId = id;
    ASSERT_EQ(MEDIA_GetVideoCaps(&info), MEDIA_RET_OK);
    EXPECT_EQ(memcmp(&info.stResolution, &table, sizeof(table)), 0);
    EXPECT_EQ(MEDIA_ReleaseMem(&info, ENUM_FREE_VIDEO_CAPS), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
}

// Every list goes back through MEDIA_ReleaseMem (a leak fails the sanitizer build); each pointer
// is nulled, so a second release does nothing.
TEST_F(ApiCapsTest, ReleaseGivesBackEveryListOnce)
{
    _AudioCapsInfo audio;
    memset(&audio, 0, sizeof(audio));
    ASSERT_EQ(MEDIA_GetAudioCaps(&audio), MEDIA_RET_OK);
    _VideoCapsInfo video;
    memset(&video, 0, sizeof(video));
    ASSERT_EQ(MEDIA_GetVideoCaps(&video), MEDIA_RET_OK);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(MEDIA_ReleaseMem(&audio, ENUM_FREE_AUDIO_CAPS), MEDIA_RET_OK);
        EXPECT_EQ(MEDIA_ReleaseMem(&video, ENUM_FREE_VIDEO_CAPS), MEDIA_RET_OK);
        EXPECT_EQ(audio.pstCodec, nullptr);
        EXPECT_EQ(audio.stDeviceInfo.pstInput, nullptr);
        EXPECT_EQ(audio.stDeviceInfo.pstOutput, nullptr);
        EXPECT_EQ(video.stDeviceInfo.pstCapture, nullptr);
    }
    {
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_ReleaseMem(nullptr, ENUM_FREE_AUDIO_CAPS), MEDIA_RET_NULL_PARAM);
        EXPECT_EQ(MEDIA_ReleaseMem(&audio, 5), MEDIA_RET_NULL_PARAM);
        EXPECT_EQ(MEDIA_ReleaseMem(&audio, 0), MEDIA_RET_NULL_PARAM);
        EXPECT_EQ(log.With("pFreeMem is null!").size(), 1u);
        EXPECT_EQ(log.With("eFreeType is invalid!").size(), 2u);
    }

    // Types 3 and 4, on records whose blocks come from the layer's allocator.
    _DataCapsInfo data = {0, 2, OSAK_MemMallocS(64, 0, __LINE__, __FILE__)};
    EXPECT_EQ(MEDIA_ReleaseMem(&data, ENUM_FREE_DATA_CAPS), MEDIA_RET_OK);
    EXPECT_EQ(data.pstVideoCodec, nullptr);
    EXPECT_EQ(MEDIA_ReleaseMem(&data, ENUM_FREE_DATA_CAPS), MEDIA_RET_OK);
    _CaptureCapsInfo capture;
    capture.uiNum = 3;
    capture.pstEntry = static_cast<_CaptureCapsEntry *>(
        OSAK_MemMallocS(3 * sizeof(_CaptureCapsEntry), 0, __LINE__, __FILE__));
    ASSERT_NE(capture.pstEntry, nullptr);
    capture.pstEntry[0].pData = OSAK_MemMallocS(16, 0, __LINE__, __FILE__);
    capture.pstEntry[2].pData = OSAK_MemMallocS(32, 0, __LINE__, __FILE__);
    EXPECT_EQ(MEDIA_ReleaseMem(&capture, ENUM_FREE_CAPTURE_INFO), MEDIA_RET_OK);
    EXPECT_EQ(capture.pstEntry, nullptr);
    EXPECT_EQ(MEDIA_ReleaseMem(&capture, ENUM_FREE_CAPTURE_INFO), MEDIA_RET_OK);
}

// A list that cannot be allocated: the lists made before it go back, the report holds no list
// and no count, and the call fails.
TEST_F(ApiCapsTest, AListThatCannotBeAllocatedLeavesNoListBehind)
{
    for (int failAt : {1, 2, 3}) {
        SCOPED_TRACE(failAt);
        _AudioCapsInfo info;
        memset(&info, 0, sizeof(info));
        mediatest::LogCapture log;
        g_capsListFailAt = failAt;
        EXPECT_EQ(MEDIA_GetAudioCaps(&info), MEDIA_RET_FAIL);
        EXPECT_EQ(g_capsListFailAt.load(), 0);
        EXPECT_TRUE(log.Once("GetAudioCaps fail", mediatest::kErr));
        EXPECT_EQ(info.stDeviceInfo.pstInput, nullptr);
        EXPECT_EQ(info.stDeviceInfo.pstOutput, nullptr);
        EXPECT_EQ(info.pstCodec, nullptr);
        EXPECT_EQ(info.stDeviceInfo.uiInputNum, 0);
        EXPECT_EQ(info.stDeviceInfo.uiOutputNum, 0);
        EXPECT_EQ(info.uiCodecNum, 0);
    }
    _VideoCapsInfo video;
    memset(&video, 0, sizeof(video));
    mediatest::LogCapture log;
    g_capsListFailAt = 1;
    EXPECT_EQ(MEDIA_GetVideoCaps(&video), MEDIA_RET_FAIL);
    EXPECT_TRUE(log.Once("GetVideoCaps fail", mediatest::kErr));
    EXPECT_EQ(video.stDeviceInfo.pstCapture, nullptr);
    EXPECT_EQ(video.stDeviceInfo.ucCaptureNum, 0);
}

TEST_F(ApiCapsTest, ReportsFetchedAndReleasedFromFourThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures] {
            for (int i = 0; i < 20; ++i) {
                _AudioCapsInfo audio;
                memset(&audio, 0, sizeof(audio));
                _VideoCapsInfo video;
                memset(&video, 0, sizeof(video));
                if (MEDIA_GetAudioCaps(&audio) != 0 || MEDIA_GetVideoCaps(&video) != 0 ||
                    audio.stDeviceInfo.uiInputNum != 1 ||
                    MEDIA_ReleaseMem(&audio, ENUM_FREE_AUDIO_CAPS) != 0 ||
                    MEDIA_ReleaseMem(&video, ENUM_FREE_VIDEO_CAPS) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace apicaps
