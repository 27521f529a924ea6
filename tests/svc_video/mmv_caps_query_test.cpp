// The capability queries over the stand-in's codec and camera lists. Device ids are held
// against Python's zlib.crc32: the id is the complement of the standard CRC-32, top bit clear.

#include "sv_device_ids.h"
#include "sv_test.h"

namespace {

using svtest::EventLog;
using svtest::ServiceTest;

class CapsQueryTest : public ServiceTest {};

TEST_F(CapsQueryTest, DeviceIdEqualsComplementedZlibCrc)
{
    const std::string utf8 =
        "Cam\xc3\xa9ra fa\xc3\xa7"
        "ade \xe6\x91\x84\xe5\x83\x8f";
    std::string longId(1023, 'x');
    for (size_t i = 0; i < longId.size(); i++) {
        longId[i] = static_cast<char>('a' + i % 26);
    }
    const std::vector<std::string> ids = {"", "abc", utf8, longId};
    const std::vector<uint32_t> want = svtest::PythonDeviceIds(ids);
    // The register alone would give 0x7FFFFFFF for no bytes; an empty id has no device id.
    EXPECT_EQ(want[0], 0x7FFFFFFFu);
    EXPECT_EQ(want[1], 0x4ADBBE3Du);
    for (size_t k = 0; k < ids.size(); k++) {
        SCOPED_TRACE(ids[k].size());
        std::string list = "Cam|" + ids[k] + "|90|640x480@30";
        ASSERT_EQ(ZevVideoSim_SetCameras(list.c_str()), ZEV_V_OK);
        tagMMVCAPTURECAPS caps;
        memset(&caps, 0xAB, sizeof(caps));
        ASSERT_EQ(MMVGetCaptureCaps(0, &caps), 0u);
        EXPECT_EQ(caps.uiDeviceId, ids[k].empty() ? 0u : want[k]);
        EXPECT_STREQ(caps.acDeviceName, "Cam");
        EXPECT_EQ(caps.uiOrientation, 90u);
    }
}

TEST_F(CapsQueryTest, CodecCaps)
{
    uint32_t count = 0;
    EXPECT_EQ(MMVGetCodecsCount(&count), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(MMVGetCodecsCount(nullptr), 4u);

    // The default list has a 1001 hardware encoder and a hardware decoder.
    struct Case {
        uint32_t id;
        uint32_t result;
        const char *name;
        uint32_t pt;
        uint16_t hdEnc;
        uint16_t hdDec;
    };
    const Case cases[] = {{0, 0, "H264", 106, 1, 1}, {1, 0, "H263", 34, 0, 0}, {2, 4, "", 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        tagMMVCODECCAPS caps{};
        ASSERT_EQ(MMVGetCodecCaps(c.id, &caps), c.result);
        EXPECT_STREQ(caps.acCodecName, c.name);
        EXPECT_EQ(caps.uiPayloadType, c.pt);
        EXPECT_EQ(caps.usHdEncoder, c.hdEnc);
        EXPECT_EQ(caps.usHdDecoder, c.hdDec);
    }
    EXPECT_EQ(MMVGetCodecCaps(0, nullptr), 4u);

    // Without a 1001 encoder (software H.264 only), after a new start.
    ZEV_V_CODEC_INFO soft[2] = {};
    uint32_t n = 0;
    for (uint32_t k = 0; k < 8 && n < 2; k++) {
        ZEV_V_CODEC_INFO info{};
        if (ZEV_V_Engine_EnumCodec(k, &info) == ZEV_V_OK && info.uiType != 1001) {
            soft[n++] = info;
        }
    }
    ASSERT_EQ(ZevVideoSim_SetCodecList(soft, n), ZEV_V_OK);
    ASSERT_EQ(MMVExit(), 0u);
    ASSERT_EQ(Start(), 0u);
    tagMMVCODECCAPS caps{};
    ASSERT_EQ(MMVGetCodecCaps(0, &caps), 0u);
    EXPECT_EQ(caps.usHdEncoder, 0u);
}

TEST_F(CapsQueryTest, CamerasAndCapabilities)
{
    std::string caps75;
    for (int k = 0; k < 75; k++) {
        caps75 += (k != 0 ? "," : "") + std::to_string(160 + 16 * k) + "x120@15";
    }
    std::string list = "A|ida|0|" + caps75 + ";B|idb|180|;C|idc|0|320x240@7";
    ASSERT_EQ(ZevVideoSim_SetCameras(list.c_str()), ZEV_V_OK);

    tagMMVCAPTURECAPS cam{};
    EXPECT_EQ(MMVGetCaptureCaps(3, &cam), 4u);  // index equal to the count
    EXPECT_EQ(MMVGetCaptureCaps(0, nullptr), 4u);

    struct Case {
        uint32_t camera;
        uint32_t before;
        uint32_t want;
        const char *name;
        const char *id;
    };
    // 75 reported as 60; 0 leaves the caller's value.
    const Case cases[] = {{0, 7, 60, "A", "ida"}, {1, 7, 7, "B", "idb"}, {2, 7, 1, "C", "idc"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.camera);
        tagMMVCAPTUREINFO info{};
        info.uiCaptureId = c.camera;
        info.uiCapsNum = c.before;
        ASSERT_EQ(MMVGetCaptureCapsCount(&info), 0u);
        EXPECT_EQ(info.uiCapsNum, c.want);
        EXPECT_STREQ(info.acCameraName, c.name);
        EXPECT_STREQ(info.acCameraId, c.id);
    }
    EXPECT_EQ(MMVGetCaptureCapsCount(nullptr), 4u);

    _tagMMVCAPS one{};
    ASSERT_EQ(MMVEnumCaptureCaps(2, 0, &one), 0u);
    EXPECT_EQ(one.uiWidth, 320u);
    EXPECT_EQ(one.uiHeight, 240u);
    EXPECT_EQ(one.uiFrameRate, 7u);
    ASSERT_EQ(MMVEnumCaptureCaps(0, 74, &one), 0u);
    EXPECT_EQ(one.uiWidth, 160u + 16 * 74);
    _tagMMVCAPS untouched{1, 2, 3};
    EXPECT_EQ(MMVEnumCaptureCaps(2, 1, &untouched), 1u);  // no such capability
    EXPECT_EQ(untouched.uiWidth, 1u);
    EXPECT_EQ(MMVEnumCaptureCaps(0, 0, nullptr), 4u);
}

TEST_F(CapsQueryTest, EngineFailuresAndStartState)
{
    MMVSetCallback(EventLog::Callback, nullptr);
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_EnumCamera", ZEV_V_ERR_STATE), ZEV_V_OK);
    tagMMVCAPTUREINFO info{};
    EXPECT_EQ(MMVGetCaptureCapsCount(&info), 1u);
    EXPECT_EQ(EventLog::Get().Of(41).size(), 1u);

    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_GetOrientation", ZEV_V_ERR_STATE), ZEV_V_OK);
    tagMMVCAPTURECAPS cam{};
    EXPECT_EQ(MMVGetCaptureCaps(1, &cam), 0u);  // orientation failure still answers
    EXPECT_EQ(cam.uiOrientation, 0u);

    // Only the capability enumeration needs a started service.
    ASSERT_EQ(MMVExit(), 0u);
    _tagMMVCAPS one{};
    EXPECT_EQ(MMVEnumCaptureCaps(0, 0, &one), 2u);
    uint32_t count = 0;
    EXPECT_EQ(MMVGetCodecsCount(&count), 0u);
    EXPECT_EQ(MMVGetCaptureCaps(0, &cam), 0u);
    EXPECT_STREQ(cam.acDeviceName, "Front Camera");
    info = {};
    EXPECT_EQ(MMVGetCaptureCapsCount(&info), 0u);
    ASSERT_EQ(Start(), 0u);
}

}  // namespace
