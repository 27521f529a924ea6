// The engine's calls one by one: stored records, registrations, cameras and codecs, and
// hostile arguments, which must get an error and never a read or write out of bounds.

#include "zv_test.h"

#include <cstddef>
#include <cstdlib>
#include <string>

namespace zvtest {
namespace {

class ApiTest : public EngineTest {};

TEST(ZevVideoRecords, OffsetsTheCallersRelyOn)
{
    EXPECT_EQ(offsetof(ZEV_V_INIT_PARAMS, acLogPath), 8u);
    EXPECT_EQ(offsetof(ZEV_V_INIT_PARAMS, uiSetting), 252u);
    EXPECT_EQ(offsetof(ZEV_V_INIT_PARAMS, bEnableAutoTestLog), 256u);
    EXPECT_EQ(offsetof(ZEV_V_CAMERA_INFO, szCameraID), 256u);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, astLayer), 0x20u);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, uiKeyInterval), 0xA0u);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, fFrameRate), 0xACu);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, uiBitRate), 0xB4u);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, uiMtu), 0xC0u);
    EXPECT_EQ(offsetof(ZEV_V_ENCODER_PARAMS, uiQpLimit), 0xC8u);
    EXPECT_EQ(offsetof(ZEV_V_H264_PARAMS, uiScalePNum), 0x18u);
    EXPECT_EQ(offsetof(ZEV_V_DECODER_CHR_STAT, uiBadFrames), 8u);
    EXPECT_EQ(offsetof(ZEV_V_DECODER_CHR_STAT, ullBytes), 80u);
    EXPECT_EQ(offsetof(ZEV_V_DECODER_CHR_STAT, ullFrameBytes), 112u);
    // Pointers and windows keep their full width in the frame records.
    EXPECT_EQ(sizeof(ZEV_V_FRAME::pucData), sizeof(void *));
    EXPECT_EQ(sizeof(ZEV_V_HOOK_FRAME::pucData), sizeof(void *));
    EXPECT_EQ(sizeof(ZEV_VIDEO_SIM_RENDER::hWindow), sizeof(void *));
}

// The engine's picture CRC against zlib's, for lengths and alignments around its block sizes.
TEST(ZevVideoPictures, StampCheckAgreesWithZlib)
{
    std::vector<uint8_t> buf(5000 + 8);
    uint32_t seed = 1;
    for (auto &b : buf) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t len : {8, 9, 15, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 4099, 5000}) {
        for (size_t offset = 0; offset < 4; offset++) {
            SCOPED_TRACE(testing::Message() << len << " at +" << offset);
            uint8_t *p = buf.data() + offset;
            memset(p + 4, 0, 4);
            const uint32_t crc = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(len)));
            memcpy(p + 4, &crc, 4);  // little-endian host, as the stamp is
            uint32_t number = 0;
            EXPECT_EQ(ZevVideoSim_CheckPicture(p, static_cast<uint32_t>(len), &number), ZEV_V_OK);
            EXPECT_EQ(number, Le32(p));
            p[len - 1] ^= 0x40;
            EXPECT_EQ(ZevVideoSim_CheckPicture(p, static_cast<uint32_t>(len), &number),
                      ZEV_V_ERR_BAD_DATA);
            p[len - 1] ^= 0x40;
        }
    }
    EXPECT_EQ(ZevVideoSim_CheckPicture(buf.data(), 7, nullptr), ZEV_V_ERR_BAD_DATA);
}

TEST_F(ApiTest, EngineRecordsAreKeptAndPartialAnswersCountAsSuccess)
{
    ZEV_V_INIT_PARAMS p{};
    p.uiLogLevel = 3;
    p.uiLogSize = 5 * 1048576 + 1;
    strcpy(p.acLogPath, "/data/log/");
    p.uiSetting = 95;
    ASSERT_EQ(ZEV_V_Engine_Init(&p), ZEV_V_OK);  // a second start keeps the engine
    ZEV_V_INIT_PARAMS got{};
    ASSERT_EQ(ZEV_V_Engine_GetInitParams(&got), ZEV_V_OK);
    EXPECT_EQ(memcmp(&got, &p, sizeof(p)), 0);
    ASSERT_EQ(ZevVideoSim_SetPartialAnswer("ZEV_V_Engine_GetInitParams", 1), ZEV_V_OK);
    memset(&got, 0, sizeof(got));
    EXPECT_EQ(ZEV_V_Engine_GetInitParams(&got), ZEV_V_PARTIAL);
    EXPECT_EQ(got.uiLogLevel, 3u);
    ASSERT_EQ(ZevVideoSim_SetPartialAnswer("ZEV_V_Engine_GetInitParams", 0), ZEV_V_OK);
    p.bEnableAutoTestLog = 1;
    ASSERT_EQ(ZEV_V_Engine_SetParams(&p), ZEV_V_OK);
    ZEV_V_BWE_PARAMS bwe{1, 936, 64, 936, 0};
    ASSERT_EQ(ZEV_V_Engine_SetBWEParam(&bwe), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Engine_SetNetATEMode(2), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Engine_SetAppState(1), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Engine_SetAppState(3), ZEV_V_ERR_PARAM);
    int vm = 0, ctx = 0;
    ASSERT_EQ(ZEV_V_Engine_SetAndroidObjects(&vm, &ctx), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Render_UseIndex(), ZEV_V_OK);
    ZEV_VIDEO_SIM_ENGINE e;
    ASSERT_EQ(ZevVideoSim_GetEngine(&e), ZEV_V_OK);
    EXPECT_EQ(e.bInited, 1u);
    EXPECT_EQ(e.stInit.bEnableAutoTestLog, 1u);
    EXPECT_EQ(e.uiSetParamsCalls, 1u);
    EXPECT_EQ(memcmp(&e.stBwe, &bwe, sizeof(bwe)), 0);
    EXPECT_EQ(e.iNetAteMode, 2);
    EXPECT_EQ(e.uiAppState, 1u);
    EXPECT_EQ(e.pJavaVM, &vm);
    EXPECT_EQ(e.pContext, &ctx);
    EXPECT_EQ(e.uiUseIndexCalls, 1u);

    char version[101] = {};
    EXPECT_EQ(ZEV_V_Engine_GetVersion(version, 100), ZEV_V_OK);
    EXPECT_NE(version[0], '\0');
    char tiny[4];
    EXPECT_EQ(ZEV_V_Engine_GetVersion(tiny, sizeof(tiny)), ZEV_V_ERR_SHORT_BUFFER);
    EXPECT_EQ(strlen(tiny), 3u);

    // The named call fails once with the code given, then works again.
    ASSERT_EQ(ZevVideoSim_FailNext("ZEV_V_Engine_SetBWEParam", 0x1234), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Engine_SetBWEParam(&bwe), 0x1234);
    EXPECT_EQ(ZEV_V_Engine_SetBWEParam(&bwe), ZEV_V_OK);
}

TEST_F(ApiTest, MessageRegistrationsAreKeyedAndANullCallbackRemovesOne)
{
    ZEV_V_HANDLE dec = nullptr;
    ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    MsgLog a, b;
    ASSERT_EQ(a.Register(ZEV_V_MSG_IDR_REQUEST, dec), ZEV_V_OK);
    ASSERT_EQ(b.Register(ZEV_V_MSG_IDR_REQUEST, nullptr), ZEV_V_OK);
    ASSERT_EQ(b.Register(ZEV_V_MSG_CAMERA_CHANGED, nullptr), ZEV_V_OK);
    // Registering the same key again replaces it: one call per message.
    ASSERT_EQ(a.Register(ZEV_V_MSG_IDR_REQUEST, dec), ZEV_V_OK);
    uint32_t word = 77;
    ASSERT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_IDR_REQUEST, dec, &word, 4), ZEV_V_OK);
    // Engine-wide messages reach only the registrations without an object.
    ASSERT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_IDR_REQUEST, nullptr, &word, 4), ZEV_V_OK);
    EXPECT_EQ(a.Of(ZEV_V_MSG_IDR_REQUEST).size(), 1u);
    EXPECT_EQ(b.Of(ZEV_V_MSG_IDR_REQUEST).size(), 2u);
    ZEV_V_CAMERA_INFO cam{};
    strcpy(cam.szCameraName, "USB");
    ASSERT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_CAMERA_CHANGED, nullptr, &cam, sizeof(cam)),
              ZEV_V_OK);
    EXPECT_EQ(b.Of(ZEV_V_MSG_CAMERA_CHANGED).size(), 1u);
    EXPECT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_CAMERA_CHANGED, nullptr, &cam, 4),
              ZEV_V_ERR_PARAM);

    ASSERT_EQ(ZEV_V_Engine_SetMsgCallback(a.User(), ZEV_V_MSG_IDR_REQUEST, dec, nullptr), ZEV_V_OK);
    ASSERT_EQ(ZevVideoSim_InjectMessage(ZEV_V_MSG_IDR_REQUEST, dec, &word, 4), ZEV_V_OK);
    EXPECT_EQ(a.Of(ZEV_V_MSG_IDR_REQUEST).size(), 1u);
    // Removing what is not there is no error; registering on a dead object is.
    EXPECT_EQ(ZEV_V_Engine_SetMsgCallback(a.User(), 999, dec, nullptr), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_Delete(dec), ZEV_V_OK);
    EXPECT_EQ(a.Register(ZEV_V_MSG_IDR_REQUEST, dec), ZEV_V_ERR_HANDLE);

    // Every message the service handles can be raised.
    MsgLog all;
    const uint32_t ids[] = {102, 401, 404, 408, 409, 600, 609, 620};
    for (uint32_t id : ids) {
        ASSERT_EQ(all.Register(id, nullptr), ZEV_V_OK);
        uint32_t v = id * 10;
        ASSERT_EQ(ZevVideoSim_InjectMessage(id, nullptr, &v, 4), ZEV_V_OK);
        auto got = all.Of(id);
        ASSERT_EQ(got.size(), 1u) << id;
        EXPECT_EQ(got[0].word, id * 10);
    }
}

TEST_F(ApiTest, DefaultCamerasCoverTheCapabilityEdgeCases)
{
    uint32_t count = 0;
    ASSERT_EQ(ZEV_V_Engine_GetCameraCount(&count), ZEV_V_OK);
    ASSERT_EQ(count, 2u);
    bool fps60 = false, fps4 = false, wide = false, square = false, big = false;
    for (uint32_t i = 0; i < count; i++) {
        ZEV_V_CAMERA_INFO cam;
        ASSERT_EQ(ZEV_V_Engine_EnumCamera(i, &cam), ZEV_V_OK);
        uint32_t orientation = 0, caps = 0;
        ASSERT_EQ(ZEV_V_Engine_GetOrientation(&cam, &orientation), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Engine_GetCapabilityCount(&cam, &caps), ZEV_V_OK);
        ASSERT_GT(caps, 0u);
        for (uint32_t k = 0; k < caps; k++) {
            ZEV_V_CAMERA_CAPABILITY c;
            ASSERT_EQ(ZEV_V_Engine_EnumCapability(&cam, k, &c), ZEV_V_OK);
            fps60 |= c.uiFrameRate == 60;
            fps4 |= c.uiFrameRate == 4;
            wide |= c.uiWidth > 1920;
            square |= c.uiWidth == 480 && c.uiHeight == 480;
            big |= c.uiWidth == 2048 && c.uiHeight == 1536;
        }
        ZEV_V_CAMERA_CAPABILITY c;
        EXPECT_EQ(ZEV_V_Engine_EnumCapability(&cam, caps, &c), ZEV_V_ERR_PARAM);
    }
    EXPECT_TRUE(fps60 && fps4 && wide && square && big);
    ZEV_V_CAMERA_INFO cam;
    EXPECT_EQ(ZEV_V_Engine_EnumCamera(count, &cam), ZEV_V_ERR_PARAM);
    ZEV_V_CAMERA_INFO unknown{};
    strcpy(unknown.szCameraID, "no such camera");
    uint32_t n = 0;
    EXPECT_EQ(ZEV_V_Engine_GetCapabilityCount(&unknown, &n), ZEV_V_ERR_PARAM);
    ZEV_V_HANDLE cap = nullptr;
    EXPECT_EQ(ZEV_V_Capture_Create(&cap, &unknown, 102), ZEV_V_ERR_PARAM);
    // A camera record without a terminating zero is read within its fields only.
    memset(&unknown, 'x', sizeof(unknown));
    EXPECT_EQ(ZEV_V_Engine_GetOrientation(&unknown, &n), ZEV_V_ERR_PARAM);
}

TEST_F(ApiTest, CameraListFromAText)
{
    const struct {
        const char *text;
        int32_t result;
        uint32_t cameras;
    } cases[] = {
        {"USB|usb-1|0|1280x720@30,640x480@15", ZEV_V_OK, 1},
        {"A|a|90|;B|b|180|320x240@5", ZEV_V_OK, 2},
        {"", ZEV_V_OK, 0},
        {"A|a|90", ZEV_V_ERR_PARAM, 0},
        {"A|a|x|320x240@5", ZEV_V_ERR_PARAM, 0},
        {"A|a|0|320x@5", ZEV_V_ERR_PARAM, 0},
        {"A|a|0|320x240@99999999999", ZEV_V_ERR_PARAM, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(ZevVideoSim_SetCameras(c.text), c.result);
        if (c.result == ZEV_V_OK) {
            uint32_t count = 99;
            ASSERT_EQ(ZEV_V_Engine_GetCameraCount(&count), ZEV_V_OK);
            EXPECT_EQ(count, c.cameras);
        }
    }
    ASSERT_EQ(ZevVideoSim_SetCameras("USB|usb-1|270|1280x720@30"), ZEV_V_OK);
    ZEV_V_CAMERA_INFO cam{};
    strcpy(cam.szCameraName, "USB");  // found by name when the id text is empty
    uint32_t orientation = 0;
    ASSERT_EQ(ZEV_V_Engine_GetOrientation(&cam, &orientation), ZEV_V_OK);
    EXPECT_EQ(orientation, 270u);
}

// Without a running engine, so no engine thread reads the environment while it changes.
TEST(ZevVideoCameras, TheVariableGivesTheList)
{
    ASSERT_EQ(setenv("ZEV_VIDEO_CAMERAS", "Env|e|0|640x480@30", 1), 0);
    ASSERT_EQ(ZevVideoSim_SetCameras(nullptr), ZEV_V_OK);
    ZEV_V_CAMERA_INFO cam;
    ASSERT_EQ(ZEV_V_Engine_EnumCamera(0, &cam), ZEV_V_OK);
    EXPECT_STREQ(cam.szCameraName, "Env");
    ASSERT_EQ(unsetenv("ZEV_VIDEO_CAMERAS"), 0);
    ASSERT_EQ(ZevVideoSim_SetCameras(nullptr), ZEV_V_OK);
    uint32_t count = 0;
    ASSERT_EQ(ZEV_V_Engine_GetCameraCount(&count), ZEV_V_OK);
    EXPECT_EQ(count, 2u);
}

TEST_F(ApiTest, CodecListDefaultAndSet)
{
    uint32_t count = 0;
    ASSERT_EQ(ZEV_V_Engine_GetCodecCount(&count), ZEV_V_OK);
    bool hdEnc = false, hdDec = false;
    for (uint32_t i = 0; i < count; i++) {
        ZEV_V_CODEC_INFO c;
        ASSERT_EQ(ZEV_V_Engine_EnumCodec(i, &c), ZEV_V_OK);
        hdEnc |= c.uiType == 1001 && c.uiHdEncoderCount > 0;
        hdDec |= c.uiType == 2001 || c.uiType == 2002;
    }
    EXPECT_TRUE(hdEnc && hdDec);
    const ZEV_V_CODEC_INFO one[] = {{1000, 1280, 720, 30, 0, 1}};
    ASSERT_EQ(ZevVideoSim_SetCodecList(one, 1), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Engine_GetCodecCount(&count), ZEV_V_OK);
    EXPECT_EQ(count, 1u);
    ZEV_V_CODEC_INFO c;
    EXPECT_EQ(ZEV_V_Engine_EnumCodec(1, &c), ZEV_V_ERR_PARAM);
    ASSERT_EQ(ZevVideoSim_SetCodecList(nullptr, 0), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Engine_GetCodecCount(&count), ZEV_V_OK);
    EXPECT_EQ(count, 5u);
}

TEST_F(ApiTest, ObjectRecordsAreKept)
{
    ZEV_V_HANDLE enc = nullptr, dec = nullptr;
    ASSERT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    ZEV_V_ENCODER_PARAMS ep{};
    ep.uiCodecType = 1001;
    ep.uiLayerCount = 2;
    ep.astLayer[0] = {640, 360, 15, 30};
    ep.fFrameRate = 30.0f;
    ep.uiMtu = 1500;
    ASSERT_EQ(ZEV_V_Encoder_SetParams(enc, &ep), ZEV_V_OK);
    ZEV_V_H264_PARAMS h{};
    h.uiPacketMode = 1;
    h.uiScalePNum = 2;
    ASSERT_EQ(ZEV_V_Encoder_SetH264Params(enc, &h), ZEV_V_OK);
    ZEV_V_H264_PARAMS back{};
    ASSERT_EQ(ZEV_V_Encoder_GetH264Params(enc, &back), ZEV_V_OK);
    EXPECT_EQ(back.uiScalePNum, 2u);
    ZEV_V_QUALITY_PARAMS q{};
    q.usCount = 1;
    q.astPair[0] = {128, 512};
    ASSERT_EQ(ZEV_V_Encoder_SetQulityModeParams(enc, 1, &q), ZEV_V_OK);
    ZEV_V_ARS_PARAMS ars{1, 1, 1, 1, 0, 512, 128, 30, 15};
    ASSERT_EQ(ZEV_V_Encoder_SetArsParams(enc, 1, &ars), ZEV_V_OK);
    ZEV_V_FEC_PARAMS fec{5.0f, 1};
    ASSERT_EQ(ZEV_V_Encoder_SetFecParams(enc, &fec), ZEV_V_OK);
    ZEV_V_PREPROCESS_PARAMS pre{{0, 0, 2}};
    ASSERT_EQ(ZEV_V_Encoder_SetPreProcessParams(enc, &pre), ZEV_V_OK);
    ZEV_V_CODER_CHR_PARAMS chr{{33, 5, 18}};
    ASSERT_EQ(ZEV_V_Encoder_SetChrParams(enc, &chr), ZEV_V_OK);
    ZEV_V_RTCP_PARAMS rtcp{1, 1, 0};
    ASSERT_EQ(ZEV_V_Encoder_SetRtcpParams(enc, &rtcp), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Encoder_SetArqParams(enc, 1000), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Encoder_SetFirResponseInterval(enc, 300), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Encoder_Connect(enc, dec), ZEV_V_OK);
    ZEV_VIDEO_SIM_ENCODER es;
    ASSERT_EQ(ZevVideoSim_GetEncoder(enc, &es), ZEV_V_OK);
    EXPECT_EQ(memcmp(&es.stParams, &ep, sizeof(ep)), 0);
    EXPECT_EQ(es.stQuality.astPair[0].usMaxBitRate, 512);
    EXPECT_EQ(es.stArs.uiMaxBitRate, 512u);
    EXPECT_EQ(es.stFec.fRedundancy, 5.0f);
    EXPECT_EQ(es.stPreProcess.auiWord[2], 2u);
    EXPECT_EQ(es.stChr.auiWord[2], 18u);
    EXPECT_EQ(es.stRtcp.bEnableTmmbr, 1u);
    EXPECT_EQ(es.uiArq, 1000u);
    EXPECT_EQ(es.uiFirResponseInterval, 300u);
    EXPECT_EQ(es.hDecoder, dec);

    ZEV_V_DECODER_PARAMS dp{0, 2, 2030, 98, 640, 360, 0, 0, 0, 1, 1, 30};
    ASSERT_EQ(ZEV_V_Decoder_SetParams(dec, &dp), ZEV_V_OK);
    dp.uiCodecType = 2010;
    EXPECT_EQ(ZEV_V_Decoder_SetParams(dec, &dp), ZEV_V_ERR_UNSUPPORTED);
    dp.uiCodecType = 2000;
    dp.uiPayloadType = 128;
    EXPECT_EQ(ZEV_V_Decoder_SetParams(dec, &dp), ZEV_V_ERR_PARAM) << "no such RTP payload type";
    ZEV_V_PXT_PARAMS pxt{1500, 0};
    ASSERT_EQ(ZEV_V_Decoder_SetPXTParam(dec, 1, &pxt), ZEV_V_OK);
    ZEV_V_JB_PARAMS jb{0, 6000};
    ASSERT_EQ(ZEV_V_Decoder_SetJBParam(dec, &jb), ZEV_V_OK);
    ZEV_V_CODER_CHR_PARAMS dchr{{33, 5, 25}};
    ASSERT_EQ(ZEV_V_Decoder_SetChrParams(dec, &dchr), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_SetFirParams(dec, 1), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_SetArqParams(dec, 500), ZEV_V_OK);
    uint32_t profile = 0;
    ASSERT_EQ(ZEV_V_Decoder_GetVideoProfileInfo(dec, &profile), ZEV_V_OK);
    EXPECT_EQ(profile, 66u);
    ZEV_VIDEO_SIM_DECODER ds;
    ASSERT_EQ(ZevVideoSim_GetDecoder(dec, &ds), ZEV_V_OK);
    EXPECT_EQ(ds.stParams.uiCodecType, 2030u);
    EXPECT_EQ(ds.uiParamsCalls, 1u);
    EXPECT_EQ(ds.bPxtEnable, 1u);
    EXPECT_EQ(ds.stPxt.uiFrameBuildDelay, 1500u);
    EXPECT_EQ(ds.stJb.uiMaxJbDepth, 6000u);
    EXPECT_EQ(ds.stChr.auiWord[2], 25u);
    EXPECT_EQ(ds.uiFirMethod, 1u);
    EXPECT_EQ(ds.uiArq, 500u);
    EXPECT_EQ(ds.hEncoder, enc);

    ASSERT_EQ(ZEV_V_Encoder_Disconnect(enc), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Encoder_Disconnect(enc), ZEV_V_ERR_STATE);
    ASSERT_EQ(ZevVideoSim_GetDecoder(dec, &ds), ZEV_V_OK);
    EXPECT_EQ(ds.hEncoder, nullptr);
}

TEST_F(ApiTest, AttributesCheckTheSizeOfTheirValue)
{
    ZEV_V_HANDLE enc = nullptr, dec = nullptr, render = nullptr;
    ASSERT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    void *win = ZevVideoSim_CreateWindow(64, 64);
    ASSERT_EQ(ZEV_V_Render_Create(&render, win, 0), ZEV_V_OK);
    const uint8_t value[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        int family;  // 0 encoder, 1 decoder, 2 render
        uint32_t attribute;
        uint32_t size;
        int32_t result;
    } cases[] = {
        {0, ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID, 1, ZEV_V_OK},
        {0, ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID, 4, ZEV_V_ERR_PARAM},
        {0, ZEV_V_ENCODER_RTP_SEQ_EXT, 2, ZEV_V_OK},
        {0, ZEV_V_ENCODER_RTP_SEQ_EXT, 4, ZEV_V_ERR_PARAM},
        {0, ZEV_V_ENCODER_STOP_SEND_RTCP, 4, ZEV_V_OK},
        {0, ZEV_V_ENCODER_STOP_SEND_RTCP, 1, ZEV_V_ERR_PARAM},
        {0, ZEV_V_ENCODER_STOP_SEND_RTCP, 8, ZEV_V_ERR_PARAM},
        {0, 105, 4, ZEV_V_ERR_UNSUPPORTED},
        {1, ZEV_V_DECODER_RTPHEADEXT_HARQ_ID, 1, ZEV_V_OK},
        {1, ZEV_V_DECODER_RTPHEADEXT_HARQ_ID, 2, ZEV_V_ERR_PARAM},
        {1, 106, 4, ZEV_V_ERR_UNSUPPORTED},
        {2, ZEV_V_RENDER_DEV_ORITATION, 4, ZEV_V_OK},
        {2, ZEV_V_RENDER_DEV_ORITATION, 1, ZEV_V_ERR_PARAM},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << "/" << c.attribute << "/" << c.size);
        int32_t r =
            c.family == 0   ? ZEV_V_Encoder_SetHighExtAttribute(enc, c.attribute, value, c.size)
            : c.family == 1 ? ZEV_V_Decoder_SetHighExtAttribute(dec, c.attribute, value, c.size)
                            : ZEV_V_Render_SetHighExtAttribute(render, c.attribute, value, c.size);
        EXPECT_EQ(r, c.result);
    }
    EXPECT_EQ(ZEV_V_Encoder_SetHighExtAttribute(enc, 106, nullptr, 4), ZEV_V_ERR_PARAM);
    const uint8_t id15 = 15;
    EXPECT_EQ(ZEV_V_Encoder_SetHighExtAttribute(enc, 101, &id15, 1), ZEV_V_ERR_PARAM);
    ZEV_VIDEO_SIM_ENCODER es;
    ASSERT_EQ(ZevVideoSim_GetEncoder(enc, &es), ZEV_V_OK);
    EXPECT_EQ(es.uiHarqId, 5u);
    EXPECT_EQ(es.uiNextSeq, 5u);
    EXPECT_EQ(es.bStopRtcp, 1u);
    ZEV_VIDEO_SIM_RENDER rs;
    ASSERT_EQ(ZevVideoSim_GetRender(render, &rs), ZEV_V_OK);
    EXPECT_EQ(rs.uiOrientation, 5u);
    ZevVideoSim_DestroyWindow(win);
}

TEST_F(ApiTest, HandlesOfAnotherFamilyOrDeadObjectsAreRefused)
{
    ZEV_V_HANDLE enc = nullptr, dec = nullptr, cap = nullptr;
    ASSERT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Create(&cap, nullptr, 102), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Encoder_Start(dec), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Decoder_Start(enc), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Capture_Start(enc), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Render_AddStream(enc, cap), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_DFX_SetHookCallback(cap, nullptr, 0, ZEV_V_HOOK_DECODER_OUTPUT, nullptr),
              ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_DFX_SetHookCallback(cap, nullptr, 0, 3, nullptr), ZEV_V_ERR_UNSUPPORTED);
    // Removing a hook that was never set is no error (the RTC layer does it).
    EXPECT_EQ(ZEV_V_DFX_SetHookCallback(cap, nullptr, 0, ZEV_V_HOOK_CAPTURE_OUTPUT, nullptr),
              ZEV_V_OK);
    ZEV_V_HANDLE fb = nullptr;
    ASSERT_EQ(ZEV_V_Encoder_Create(&fb, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Capture_Connect(cap, fb), ZEV_V_ERR_PARAM);
    EXPECT_EQ(ZEV_V_Encoder_ForceKeyFrame(fb), ZEV_V_ERR_STATE);
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, enc), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Capture_Connect(cap, enc), ZEV_V_ERR_STATE);
    ASSERT_EQ(ZEV_V_Encoder_Delete(enc), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Encoder_Delete(enc), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Encoder_SetArqParams(enc, 1), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Capture_Disconnect(cap, enc), ZEV_V_OK);  // forgets the dead encoder
    EXPECT_EQ(ZEV_V_Encoder_Create(&enc, 1, 7), ZEV_V_ERR_PARAM);
    EXPECT_EQ(ZEV_V_Decoder_Start(dec), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Decoder_Start(dec), ZEV_V_ERR_STATE);
    ASSERT_EQ(ZEV_V_Engine_Exit(), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Decoder_Stop(dec), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Encoder_Create(&enc, 1, 0), ZEV_V_ERR_NOT_INIT);
    EXPECT_EQ(ZEV_V_Engine_Exit(), ZEV_V_ERR_NOT_INIT);
    ZEV_V_INIT_PARAMS p{};
    ASSERT_EQ(ZEV_V_Engine_Init(&p), ZEV_V_OK);
}

TEST_F(ApiTest, RenderCreateRefusesAValueThatIsNoWindowWithoutReadingIt)
{
    // Freed memory: reading it would be reported by AddressSanitizer.
    void *block = malloc(64);
    volatile uintptr_t freed = reinterpret_cast<uintptr_t>(block);
    free(block);
    ZEV_V_HANDLE render = nullptr;
    EXPECT_EQ(ZEV_V_Render_Create(&render, reinterpret_cast<void *>(freed), 0), ZEV_V_ERR_HANDLE);
    int local = 0;
    EXPECT_EQ(ZEV_V_Render_Create(&render, &local, 0), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Render_Create(&render, reinterpret_cast<void *>(uintptr_t{0x10}), 0),
              ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZEV_V_Render_Create(&render, nullptr, 0), ZEV_V_ERR_PARAM);
    void *win = ZevVideoSim_CreateWindow(32, 32);
    ASSERT_EQ(ZevVideoSim_DestroyWindow(win), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Render_Create(&render, win, 0), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(render, nullptr);
}

TEST_F(ApiTest, StartImageIsCopiedDuringTheCallAndShowsUntilTheFirstPicture)
{
    void *win = ZevVideoSim_CreateWindow(320, 240);
    ZEV_V_HANDLE render = nullptr;
    ASSERT_EQ(ZEV_V_Render_Create(&render, win, 0), ZEV_V_OK);
    std::vector<uint8_t> *bytes = new std::vector<uint8_t>(1000);
    for (size_t i = 0; i < bytes->size(); i++) {
        (*bytes)[i] = static_cast<uint8_t>(i * 13);
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, bytes->data(), 1000));
    ZEV_V_START_IMAGE img{ZEV_V_FORMAT_BMP, {0, 0}, bytes->data(), 1000};
    ASSERT_EQ(ZEV_V_Render_SetStartImage(render, &img), ZEV_V_OK);
    delete bytes;  // the caller frees its bytes when the call returns
    img.pucData = reinterpret_cast<const uint8_t *>("x");
    img.uiLength = 0;
    EXPECT_EQ(ZEV_V_Render_SetStartImage(render, &img), ZEV_V_ERR_PARAM);
    img.uiLength = 1;
    img.uiFormat = 100;
    EXPECT_EQ(ZEV_V_Render_SetStartImage(render, &img), ZEV_V_ERR_UNSUPPORTED);

    ZEV_V_RENDER_PARAMS rp{6, 90, 0, 1, 15};
    ASSERT_EQ(ZEV_V_Render_SetParams(render, &rp), ZEV_V_OK);
    ZEV_V_HANDLE cap = InputCapture(320, 240, 15);
    ASSERT_EQ(ZEV_V_Render_AddStream(render, cap), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Render_Start(render), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW w;
    ASSERT_EQ(ZevVideoSim_GetWindow(win, &w, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(w.bStartImageShown, 1u);
    EXPECT_EQ(w.uiStartImageLength, 1000u);
    EXPECT_EQ(w.uiStartImageCrc, crc);
    EXPECT_EQ(w.uiDisplayMode, 6u);
    EXPECT_EQ(w.uiRotation, 90u);
    EXPECT_EQ(w.bMirror, 1u);
    EXPECT_EQ(w.hRender, render);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(ZevVideoSim_GetWindow(win, &w, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(w.bStartImageShown, 0u);
    EXPECT_EQ(w.uiFrames, 1u);
    EXPECT_EQ(w.hSource, cap);
    EXPECT_EQ(w.uiCrcFailures, 0u);
    // A stopped render draws nothing; a removed stream feeds it no more.
    ASSERT_EQ(ZEV_V_Render_Stop(render), ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Render_Start(render), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Render_RemoveStream(render), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Render_RemoveStream(render), ZEV_V_ERR_STATE);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(ZevVideoSim_GetWindow(win, &w, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(w.uiFrames, 1u);
    ZevVideoSim_DestroyWindow(win);
}

TEST_F(ApiTest, InputDataChecksEveryLengthAndFormat)
{
    ZEV_V_HANDLE cap = InputCapture(64, 48, 15);
    std::vector<uint8_t> big(4096 * 3 * 16, 0x55);
    const struct {
        const char *what;
        ZEV_V_FRAME frame;
        int32_t result;
    } cases[] = {
        {"I420 exact", {100, 64, 48, big.data(), 64 * 48 * 3 / 2}, ZEV_V_OK},
        {"I420 one byte short", {100, 64, 48, big.data(), 64 * 48 * 3 / 2 - 1}, ZEV_V_ERR_PARAM},
        {"I420 odd sides", {100, 7, 5, big.data(), 35 + 2 * 4 * 3}, ZEV_V_OK},
        {"I420 odd sides short", {100, 7, 5, big.data(), 35 + 2 * 4 * 3 - 1}, ZEV_V_ERR_PARAM},
        {"RGB24 exact", {201, 64, 48, big.data(), 64 * 48 * 3}, ZEV_V_OK},
        {"RGB24 short", {201, 64, 48, big.data(), 64 * 48 * 3 - 1}, ZEV_V_ERR_PARAM},
        {"no data", {100, 64, 48, nullptr, 64 * 48 * 3 / 2}, ZEV_V_ERR_PARAM},
        {"zero width", {100, 0, 48, big.data(), 100}, ZEV_V_ERR_PARAM},
        {"too wide", {201, 5000, 1, big.data(), 15000}, ZEV_V_ERR_PARAM},
        {"huge sides", {201, 0xFFFFFFFFu, 0xFFFFFFFFu, big.data(), 16}, ZEV_V_ERR_PARAM},
        {"unknown format", {7, 64, 48, big.data(), 64 * 48 * 3}, ZEV_V_ERR_UNSUPPORTED},
        {"default picture", {0, 0, 0, nullptr, 0}, ZEV_V_OK},
    };
    uint32_t taken = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZEV_V_Capture_InputData(cap, &c.frame), c.result);
        taken += c.result == ZEV_V_OK ? 1 : 0;
    }
    EXPECT_EQ(ZEV_V_Capture_InputData(cap, nullptr), ZEV_V_ERR_PARAM);
    ZEV_VIDEO_SIM_CAPTURE st;
    ASSERT_EQ(ZevVideoSim_GetCapture(cap, &st), ZEV_V_OK);
    EXPECT_EQ(st.uiInputs, taken);
    EXPECT_EQ(st.uiInputsRejected, 8u);

    // The last picture as given, and its CRC-32.
    std::vector<uint8_t> rgb(8 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); i++) {
        rgb[i] = static_cast<uint8_t>(i);
    }
    ZEV_V_FRAME f{201, 8, 4, rgb.data(), static_cast<uint32_t>(rgb.size())};
    ASSERT_EQ(ZEV_V_Capture_InputData(cap, &f), ZEV_V_OK);
    ZEV_VIDEO_SIM_INPUT in;
    std::vector<uint8_t> copy(rgb.size());
    ASSERT_EQ(ZevVideoSim_GetLastInput(cap, &in, copy.data(), copy.size()), ZEV_V_OK);
    EXPECT_EQ(in.uiFormat, 201u);
    EXPECT_EQ(in.uiLength, rgb.size());
    EXPECT_EQ(in.uiCrc, static_cast<uint32_t>(crc32(0L, rgb.data(), rgb.size())));
    EXPECT_EQ(copy, rgb);

    ASSERT_EQ(ZEV_V_Capture_Stop(cap), ZEV_V_OK);
    EXPECT_EQ(Feed(cap), ZEV_V_ERR_STATE);
}

// Hostile packets: each is refused or dropped; AddressSanitizer watches every read.
TEST_F(ApiTest, InputPacketRefusesMalformedRtpAndRtcp)
{
    ZEV_V_HANDLE dec = nullptr, fb = nullptr;
    ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Encoder_Create(&fb, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Encoder_Connect(fb, dec), ZEV_V_OK);
    uint8_t one = 0x80;
    EXPECT_EQ(ZEV_V_Decoder_InputPacket(dec, &one, 1, 0), ZEV_V_ERR_STATE) << "not started";
    ASSERT_EQ(ZEV_V_Decoder_Start(dec), ZEV_V_OK);
    using Bytes = std::vector<uint8_t>;
    auto rtp = [](Bytes head, size_t payload) {
        head.resize(head.size() + payload, 0xAB);
        return head;
    };
    const struct {
        const char *what;
        Bytes pkt;
        uint32_t rtcp;
        int32_t result;
    } cases[] = {
        {"RTP of 11 bytes", Bytes(11, 0x80), 0, ZEV_V_ERR_BAD_DATA},
        {"RTP version 1", rtp({0x40, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 10), 0, ZEV_V_ERR_BAD_DATA},
        {"CSRC count past the end", rtp({0x8F, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 8), 0,
         ZEV_V_ERR_BAD_DATA},
        {"extension length past the end",
         rtp({0x90, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0xFF, 0xFF}, 4), 0,
         ZEV_V_ERR_BAD_DATA},
        {"padding longer than the payload",
         {0xA0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 200},
         0,
         ZEV_V_ERR_BAD_DATA},
        {"padding count zero",
         {0xA0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0},
         0,
         ZEV_V_ERR_BAD_DATA},
        {"marker frame of garbage", rtp({0x80, 0xE0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 1}, 40), 0,
         ZEV_V_OK},
        {"marker frame shorter than a header", rtp({0x80, 0xE0, 0, 3, 0, 0, 0, 10, 0, 0, 0, 1}, 3),
         0, ZEV_V_OK},
        // A decoder given no payload type takes every type, but no RTP without payload.
        {"keep-alive", {0x80, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, ZEV_V_OK},
        {"RTCP of 3 bytes", {0x80, 200, 0}, 1, ZEV_V_ERR_BAD_DATA},
        {"RTCP length past the end", {0x80, 201, 0, 9, 0, 0, 0, 1}, 1, ZEV_V_ERR_BAD_DATA},
        {"SR shorter than its sender info", {0x80, 200, 0, 1, 0, 0, 0, 1}, 1, ZEV_V_ERR_BAD_DATA},
        {"RR with a block count past its length",
         {0x81, 201, 0, 1, 0, 0, 0, 1},
         1,
         ZEV_V_ERR_BAD_DATA},
        {"SDES item past its chunk",
         {0x81, 202, 0, 2, 0, 0, 0, 1, 1, 200, 'a', 'b'},
         1,
         ZEV_V_ERR_BAD_DATA},
        {"SDES chunk without its end", {0x81, 202, 0, 1, 0, 0, 0, 1}, 1, ZEV_V_ERR_BAD_DATA},
        {"TMMBR with half an item",
         {0x83, 205, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2},
         1,
         ZEV_V_ERR_BAD_DATA},
        {"FIR with half an item",
         {0x84, 206, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2},
         1,
         ZEV_V_ERR_BAD_DATA},
        {"feedback shorter than its header", {0x81, 206, 0, 1, 0, 0, 0, 1}, 1, ZEV_V_ERR_BAD_DATA},
        {"RTCP padding past the packet", {0xA0, 201, 0, 1, 0, 0, 0, 9}, 1, ZEV_V_ERR_BAD_DATA},
        {"second packet cut short",
         {0x80, 201, 0, 1, 0, 0, 0, 1, 0x80, 202},
         1,
         ZEV_V_ERR_BAD_DATA},
        {"well-formed RR and SDES",
         {0x80, 201, 0, 1, 0, 0, 0, 1, 0x81, 202, 0, 2, 0, 0, 0, 1, 1, 1, 'a', 0},
         1,
         ZEV_V_OK},
        {"unknown RTCP type skipped", {0x80, 210, 0, 1, 0, 0, 0, 1}, 1, ZEV_V_OK},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size heap copy, so a read past the end is caught.
        std::unique_ptr<uint8_t[]> heap(new uint8_t[c.pkt.size()]);
        memcpy(heap.get(), c.pkt.data(), c.pkt.size());
        EXPECT_EQ(
            ZEV_V_Decoder_InputPacket(dec, heap.get(), static_cast<uint32_t>(c.pkt.size()), c.rtcp),
            c.result);
    }
    EXPECT_EQ(ZEV_V_Decoder_InputPacket(dec, nullptr, 12, 0), ZEV_V_ERR_PARAM);
    EXPECT_EQ(ZEV_V_Decoder_InputPacket(dec, &one, 0, 0), ZEV_V_ERR_PARAM);
    EXPECT_EQ(ZEV_V_Decoder_InputPacket(dec, &one, 1, 2), ZEV_V_ERR_PARAM);
    ZEV_VIDEO_SIM_DECODER st;
    ASSERT_EQ(ZevVideoSim_GetDecoder(dec, &st), ZEV_V_OK);
    EXPECT_EQ(st.uiFrames, 0u);
    EXPECT_EQ(st.uiBadFrames, 2u) << "the two marker frames of garbage";
    EXPECT_EQ(st.uiIgnoredPackets, 1u) << "the keep-alive";
}

}  // namespace
}  // namespace zvtest
