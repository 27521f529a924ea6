// The service's sessions, queries and debug dump over the build's audio and video services and
// the engine stand-ins: the ports a new session binds (`ss`), the capability lists against the
// stand-ins' own, the received-packet count against the far end's, and the dump against
// debug_dump.py's rendering of the values the test gave.
#include <string>
#include <vector>

#include "MediaAudioCaps.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaVideoDefine.h"
#include "debug_dump_check.h"
#include "service_session_fixture.h"
#include "socket_util.h"
#include "zev_audio_sim.h"
#include "zev_video_sim.h"

namespace {

using svcsession::ServiceSessionTest;

class ServiceBuiltTest : public ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        ASSERT_NE(pfnMMAInit, nullptr);
        ASSERT_NE(pfnMMVInit, nullptr);
    }
    // The local RTP port the session binds for the medium on 127.0.0.1; 0 when refused.
    static uint16_t LocalPort(uint32_t id, _MEDIA_CHANNEL_TYPE_E type)
    {
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        addr.enAddrType = 2;
        strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
        return Svc()->GetLocalAddr(id, type, &addr) == 0 ? addr.usRtpPort : 0;
    }
    static std::string ConfigJson(const CMediaServiceConfig &c)
    {
        char json[512];
        snprintf(json, sizeof(json),
                 "{\"config\": {\"audio_start\": %u, \"audio_end\": %u, \"qos\": %u, "
                 "\"mos_time\": %u, \"net_ate_level\": %u, \"system_vqe\": %u, "
                 "\"video_start\": %u, \"video_end\": %u, \"video_key_interval\": %u, "
                 "\"aux_start\": %u, \"aux_end\": %u, \"aux_key_interval\": %u, "
                 "\"rdc_start\": %u, \"rdc_end\": %u}}",
                 c.m_usAudioStartPort, c.m_usAudioEndPort, c.m_uiQos, c.m_uiMosTime,
                 c.m_uiNetAteLevel, c.m_bSystemVqe, c.m_usVideoStartPort, c.m_usVideoEndPort,
                 c.m_uiVideoKeyInterval, c.m_usAuxStartPort, c.m_usAuxEndPort, c.m_uiAuxKeyInterval,
                 c.m_usRdcStartPort, c.m_usRdcEndPort);
        return json;
    }
};

TEST_F(ServiceBuiltTest, ANewSessionBindsInsideTheConfiguredRanges)
{
    const uint32_t before = NewSession();
    CMediaServiceConfig c = *Svc()->GetConfigPtr();
    c.m_usAudioStartPort = 20000;
    c.m_usAudioEndPort = 20039;
    c.m_usVideoStartPort = 20100;
    c.m_usVideoEndPort = 20139;
    c.m_uiVideoMtu = 1300;
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    const uint32_t after = NewSession();

    const uint16_t audio = LocalPort(after, MEDIA_CHANNEL_AUDIO);
    const uint16_t video = LocalPort(after, MEDIA_CHANNEL_VIDEO);
    EXPECT_GE(audio, 20000);
    EXPECT_LE(audio, 20039);
    EXPECT_GE(video, 20100);
    EXPECT_LE(video, 20139);
    const std::set<std::string> sockets = audiotest::UdpSockets();
    EXPECT_EQ(sockets.count(audiotest::At("127.0.0.1", audio)), 1u);
    EXPECT_EQ(sockets.count(audiotest::At("127.0.0.1", video)), 1u);
    EXPECT_EQ(Session(after)->GetVideoParamsPtr()->m_Trans.m_uiMtu, 1300u);

    // The earlier session keeps the ranges (none) and the MTU it was made with.
    CMediaSession *s = Session(before);
    EXPECT_EQ(s->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart, 0);
    EXPECT_EQ(s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart, 0);
    EXPECT_EQ(s->GetVideoParamsPtr()->m_Trans.m_uiMtu, 1400u);
    EXPECT_EQ(s->GetDataParamsPtr()->m_Trans.m_uiMtu, 1500u);
}

TEST_F(ServiceBuiltTest, CapabilitiesAreTheStandIns)
{
    CGetAudioCaps audio;
    ASSERT_EQ(Svc()->GetAudioCaps(&audio), 0);
    EXPECT_EQ(audio.m_iResult, 0);
    ASSERT_EQ(audio.m_DeviceCapsList.m_vecInput.size(), 1u);
    ASSERT_EQ(audio.m_DeviceCapsList.m_vecOutput.size(), 1u);
    EXPECT_EQ(audio.m_DeviceCapsList.m_vecInput[0]->m_strDeviceName, "microphone");
    EXPECT_EQ(audio.m_DeviceCapsList.m_vecOutput[0]->m_strDeviceName, "speaker");
    int32_t codecs = 0;
    ASSERT_EQ(ZEV_GetNofCodecs(&codecs), 0);
    ASSERT_EQ(audio.m_CodecCapsList.m_vecCodec.size(), static_cast<size_t>(codecs));
    for (int32_t i = 0; i < codecs; ++i) {
        _ZEV_CODEC_PARAMS_STRU engine;
        _ZEV_ENCODE_MODE_STRU mode;
        ASSERT_EQ(ZEV_GetCodecInfor(i, &engine, &mode), 0);
        EXPECT_EQ(audio.m_CodecCapsList.m_vecCodec[static_cast<size_t>(i)]->m_uiPayloadType,
                  static_cast<uint32_t>(engine.iPayloadType));
    }
    char version[128] = {};
    ASSERT_EQ(ZEV_GetVersion(version, sizeof(version)), 0);
    EXPECT_EQ(audio.m_strVersion, version);
    EXPECT_EQ(audio.m_uiInGain, 10u);
    EXPECT_EQ(audio.m_uiOutGain, 10u);

    CGetVideoCaps video;
    ASSERT_EQ(Svc()->GetVideoCaps(&video), 0);
    EXPECT_EQ(video.m_iResult, 0);
    uint32_t cameras = 0;
    ASSERT_EQ(ZEV_V_Engine_GetCameraCount(&cameras), ZEV_V_OK);
    ASSERT_GT(cameras, 0u);
    ASSERT_EQ(video.m_DeviceCapsList.m_vecCapture.size(), cameras);
    for (uint32_t i = 0; i < cameras; ++i) {
        ZEV_V_CAMERA_INFO info{};
        ASSERT_EQ(ZEV_V_Engine_EnumCamera(i, &info), ZEV_V_OK);
        EXPECT_EQ(video.m_DeviceCapsList.m_vecCapture[i]->m_strDeviceName, info.szCameraName);
    }
    unsigned int count = 0;
    EXPECT_EQ(Svc()->GetVideoDeviceNum(count), 0);
    EXPECT_EQ(count, cameras);
}

TEST_F(ServiceBuiltTest, ConfigurationDumpIsTheRenderersText)
{
    // Fresh: key-frame intervals 10, MOS time 1.
    CMediaServiceConfig fresh;
    const dumpcheck::Rendered want = dumpcheck::Render(ConfigJson(fresh));
    EXPECT_NE(want.text.find("keyFrameInterval:10 "), std::string::npos);
    EXPECT_NE(want.text.find("Mostime:1,"), std::string::npos);
    ASSERT_EQ(Svc()->MediaServiceConfig(&fresh), 0);
    dumpcheck::ExpectDump(*Svc(), DEBUG_CMD_GLOBAL_CFG, 0, nullptr, want);

    CMediaServiceConfig c = fresh;
    c.m_usAudioStartPort = 20000;
    c.m_usAudioEndPort = 20039;
    c.m_uiQos = 46;
    c.m_uiMosTime = 5;
    c.m_uiNetAteLevel = 2;
    c.m_bSystemVqe = 1;
    c.m_usVideoStartPort = 20100;
    c.m_usVideoEndPort = 20139;
    c.m_uiVideoKeyInterval = 3;
    c.m_usAuxStartPort = 20200;
    c.m_usAuxEndPort = 20239;
    c.m_uiAuxKeyInterval = 65535;
    c.m_usRdcStartPort = 65000;
    c.m_usRdcEndPort = 65535;
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    dumpcheck::ExpectDump(*Svc(), DEBUG_CMD_GLOBAL_CFG, 0, nullptr,
                          dumpcheck::Render(ConfigJson(c)));
}

TEST_F(ServiceBuiltTest, DumpCommandsAndArgumentsOutsideTheDump)
{
    char buf[64];
    mediatest::LogCapture log;
    unsigned int len = sizeof(buf);
    EXPECT_EQ(
        Svc()->ExecDebugCommand(static_cast<NUV_DEBUG_COMMAND>(0x30002), 0, nullptr, buf, &len),
        -1);
    EXPECT_EQ(len, sizeof(buf));
    EXPECT_TRUE(log.Once("Command not support, cmd:196610", mediatest::kErr));
    EXPECT_EQ(Svc()->ExecDebugCommand(DEBUG_CMD_GLOBAL_CFG, 0, nullptr, nullptr, &len), -1);
    EXPECT_TRUE(log.Once("pCmdBuff NULL !", mediatest::kErr));
    EXPECT_EQ(Svc()->ExecDebugCommand(DEBUG_CMD_GLOBAL_CFG, 0, nullptr, buf, nullptr), -1);
    // A count without texts is not read.
    len = sizeof(buf);
    EXPECT_EQ(Svc()->ExecDebugCommand(DEBUG_CMD_MEDIA_CHAN_INFO, 1, nullptr, buf, &len), -1);
    EXPECT_EQ(len, 0u);
    char *none[] = {nullptr};
    len = sizeof(buf);
    EXPECT_EQ(Svc()->ExecDebugCommand(DEBUG_CMD_MEDIA_CHAN_INFO, 1, none, buf, &len), -1);

    // No session: the text of its own, for any index.
    dumpcheck::Rendered none21{"No media chan exist !", {21}};
    dumpcheck::ExpectDump(*Svc(), DEBUG_CMD_MEDIA_CHAN_INFO, 0, nullptr, none21);
    char two[] = "2";
    char *argv[] = {two};
    len = sizeof(buf);
    EXPECT_EQ(Svc()->ExecDebugCommand(DEBUG_CMD_MEDIA_CHAN_INFO, 1, argv, buf, &len), 0);
    EXPECT_EQ(len, 21u);
    EXPECT_STREQ(buf, "No media chan exist !");
}

}  // namespace
