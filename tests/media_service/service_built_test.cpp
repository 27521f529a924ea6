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
#include "service_call_fixture.h"
#include "transport_test_util.h"
#include "zev_audio_sim.h"

namespace {

class ServiceBuiltTest : public svccall::ServiceCallTest {
protected:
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
    // Ranges free now (another program on the machine may hold any fixed one).
    const uint16_t audioFrom = transport_test::FreeEvenBlock(20000, 40);
    const uint16_t videoFrom =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(audioFrom + 40), 40);
    ASSERT_NE(audioFrom, 0);
    ASSERT_NE(videoFrom, 0);
    CMediaServiceConfig c = *Svc()->GetConfigPtr();
    c.m_usAudioStartPort = audioFrom;
    c.m_usAudioEndPort = static_cast<uint16_t>(audioFrom + 39);
    c.m_usVideoStartPort = videoFrom;
    c.m_usVideoEndPort = static_cast<uint16_t>(videoFrom + 39);
    c.m_uiVideoMtu = 1300;
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    const uint32_t after = NewSession();

    const uint16_t audio = LocalPort(after, MEDIA_CHANNEL_AUDIO);
    const uint16_t video = LocalPort(after, MEDIA_CHANNEL_VIDEO);
    EXPECT_GE(audio, audioFrom);
    EXPECT_LE(audio, audioFrom + 39);
    EXPECT_GE(video, videoFrom);
    EXPECT_LE(video, videoFrom + 39);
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

// The channel dump of a session with G.722 audio to the far end and an H.264 stream: the values of
// the records given to the opens, the auxiliary part never filled ("ipv6", zero ports).
TEST_F(ServiceBuiltTest, ChannelDumpIsTheRenderersText)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    tagMEDIA_STREAM_PARAMS req;
    ASSERT_NO_FATAL_FAILURE(VideoStream(id, &req));
    const tagMEDIA_AUDIO_CHAN_PARAMS &a = chan.stAudio;
    const tagMEDIA_VIDEO_STREAM_PARAMS &v = req.stVideo;
    // What the session works out itself, beside the records: the level and the rate of the
    // encrypted stream. The decoder's size comes from the stream received (none yet).
    tagMEDIA_CHAN_INFO info;
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(Svc()->GetChannelInfo(id, &info), 0);

    // Outside AAC-LD the request's AAC fields are not taken: the codec's defaults stay.
    const CMediaAudioCodec codec;
    char audioHalf[512];
    snprintf(audioHalf, sizeof(audioHalf),
             "{\"encrypted\": 0, \"bandwidth\": %u, \"codec_name\": \"G722\", \"codec_type\": %u, "
             "\"pt\": %u, \"packet_time\": 0, \"sample_rate\": %u, \"use_2833\": 0, "
             "\"pt_2833\": 0, \"br_mode\": 0, \"format_type\": %u, \"mux_config\": 0, "
             "\"mux_config0\": 0, \"mux_present\": %u}",
             chan.bandwidth, a.enProtocolType, a.ulPayloadType, a.ulSampleRate, codec.m_bFormatType,
             codec.m_bMuxConfigPresent);
    char video[2048];
    snprintf(video, sizeof(video),
             "{\"local_type\": 2, \"local_port\": %u, \"local_ip\": \"127.0.0.1\", "
             "\"remote_port\": %u, \"remote_ip\": \"127.0.0.2\", "
             "\"encoder\": {\"encrypted\": 0, \"bandwidth\": %u, \"encrypt_bandwidth\": %u, "
             "\"codec_type\": %u, \"pt\": %u, \"profile\": %u, \"level\": %u, \"width\": %u, "
             "\"height\": %u, \"frame_rate\": %u, \"packet_mode\": %u}, "
             "\"decoder\": {\"encrypted\": 0, \"bandwidth\": %u, \"codec_type\": %u, \"pt\": %u, "
             "\"profile\": %u, \"level\": %u, \"width\": 0, \"height\": 0, \"frame_rate\": %u, "
             "\"packet_mode\": %u, \"dec_pts\": [[%u, %u], [%u, %u]]}}",
             videoPort_, v.stRemoteAddr.usRtpPort, req.bandwidth, info.stVideoSend.uiSrtpBitRate,
             v.enProtocolType, v.ulPayloadType, v.ucProfile, info.stVideoSend.usLevel, v.uiWidth,
             v.uiHeight, v.uiFrameRate, v.ucPacketMode, req.bandwidth, v.enProtocolType,
             v.ulPayloadType, v.ucProfile, info.stVideoRecv.usLevel, v.uiFrameRate, v.ucPacketMode,
             v.astDecPt[0].usPayloadType, v.astDecPt[0].usProfile, v.astDecPt[1].usPayloadType,
             v.astDecPt[1].usProfile);
    const std::string zeroVideo =
        "{\"encrypted\": 0, \"bandwidth\": 0, \"encrypt_bandwidth\": 0, \"codec_type\": 0, "
        "\"pt\": 0, \"profile\": 0, \"level\": 0, \"width\": 0, \"height\": 0, \"frame_rate\": 0, "
        "\"packet_mode\": 0, \"aux_format_cap\": 0, \"dec_pts\": []}";
    const std::string zeroAudioRt =
        "{\"bit_rate\": 0, \"lost\": 0, \"lost_pkts\": 0, \"delay\": 0, "
        "\"jitter\": 0, \"mos\": 0.0}";
    const std::string zeroVideoRt =
        "{\"frame_size\": \"\", \"profile\": \"\", \"width\": 0, \"height\": 0, "
        "\"frame_rate\": 0, \"bit_rate\": 0, \"lost\": 0, \"delay\": 0, \"jitter\": 0, "
        "\"pkt_loss_num\": 0}";
    char head[512];
    snprintf(head, sizeof(head),
             "{\"session\": {\"id\": %u, \"call_id\": %u, \"audio\": {\"local_type\": 2, "
             "\"local_port\": %u, \"local_ip\": \"127.0.0.1\", \"remote_port\": %u, "
             "\"remote_ip\": \"127.0.0.2\", \"encoder\": ",
             id, Session(id)->m_pAudioParams->m_uiCallId, audioPort_, a.stRemoteAddr.usRtpPort);
    const std::string json =
        std::string(head) + audioHalf + ", \"decoder\": " + audioHalf + "}, \"video\": " + video +
        ", \"aux\": {\"local_type\": 0, \"local_port\": 0, \"local_ip\": \"\", "
        "\"remote_port\": 0, \"remote_ip\": \"\", \"encoder\": " +
        zeroVideo + ", \"decoder\": " + zeroVideo +
        "}, \"realtime\": {\"audio_send\": " + zeroAudioRt + ", \"audio_recv\": " + zeroAudioRt +
        ", \"video_send\": " + zeroVideoRt + ", \"video_recv\": " + zeroVideoRt +
        ", \"aux_send\": " + zeroVideoRt + ", \"aux_recv\": " + zeroVideoRt + "}}}";
    const dumpcheck::Rendered want = dumpcheck::Render(json);
    EXPECT_NE(want.text.find("type:ipv6, localPort:0, ipaddr:, remotePort:0, ipaddr:\r\n"),
              std::string::npos);
    dumpcheck::ExpectDump(*Svc(), DEBUG_CMD_MEDIA_CHAN_INFO, 0, nullptr, want);
    char one[] = "1";
    char *argv[] = {one};
    const dumpcheck::Dump first = dumpcheck::Run(*Svc(), DEBUG_CMD_MEDIA_CHAN_INFO, 1, argv,
                                                 static_cast<unsigned int>(want.text.size() + 1));
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.buffer.substr(0, first.length), want.text);

    EXPECT_EQ(Session(id)->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
}

// One second of G.722 from the far end: the session's audio count is the far end's.
TEST_F(ServiceBuiltTest, ReceivedPacketsAreTheFarEndsCount)
{
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    ASSERT_TRUE(peer_);
    const std::vector<std::vector<uint8_t>> sent = peer_->SendG722(audiopeer::Tones(1000), 9, 0x77);
    ASSERT_EQ(sent.size(), 50u);
    unsigned long audio = 0, video = 7;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        EXPECT_EQ(Svc()->GetRecvRtpNum(id, &audio, &video), 1);  // no video stream
        return audio >= sent.size();
    }));
    EXPECT_EQ(audio, sent.size());
    EXPECT_EQ(video, 7u);
    EXPECT_EQ(Session(id)->CloseChannel(MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
}

}  // namespace
