// The media API's session, channel and stream, statistics, multicast and link calls over the
// probe services: the refusals of host records before the session copies them, the edge cases
// of each family, the addresses and keys kept out of the logs, and a session deleted while host
// threads still use it.
#include <stdio.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MediaApiFrame.h"
#include "MediaHostCall.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "api_fixture.h"

namespace apisessions {

using mediatest::kErr;

class ApiSessionsTest : public apitest::ApiTest {
protected:
    void TearDown() override
    {
        for (uint32_t id : ids_) {
            svctest::Service()->DeleteSession(id);  // the stop leaves sessions
        }
        GetMediaServiceGlobal()->g_ulTcLinkState = 0;
        ApiTest::TearDown();
    }
    // Starts the layer and makes one session with MEDIA_ calls. The start's last step, the
    // network adaptation switch, runs on the video thread: it is waited for, so that no call of
    // the start reaches the probes after a test has reset them.
    uint32_t StartWithSession()
    {
        const _MediaInit init = svctest::MakeInit(1, 1);
        EXPECT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        EXPECT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        uint32_t id = 0;
        EXPECT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
        ids_.push_back(id);
        return id;
    }
    static CMediaSession *SessionOf(uint32_t id) { return svctest::Service()->GetSessionById(id); }

    std::vector<uint32_t> ids_;
};

_MEDIA_NET_ADDR_S Ipv4(const char *text, uint16_t port)
{
    _MEDIA_NET_ADDR_S a;
    memset(&a, 0, sizeof(a));
    a.enAddrType = 2;
    snprintf(a.unAddrIP.addrIpV4, sizeof(a.unAddrIP.addrIpV4), "%s", text);
    a.usRtpPort = port;
    return a;
}

// An address whose text fills its 40 bytes with no terminator.
void Unterminated(_MEDIA_NET_ADDR_S *a)
{
    memset(a->unAddrIP.addrIpV6, '1', sizeof(a->unAddrIP.addrIpV6));
}

_MEDIA_CRYPTO_PARAMS Crypto(uint32_t type, uint32_t keyLen)
{
    _MEDIA_CRYPTO_PARAMS c;
    memset(&c, 0, sizeof(c));
    c.enCryptoType = type;
    c.uiCryptoSuite = 1;
    for (size_t i = 0; i < sizeof(c.aucKey); ++i) {
        c.aucKey[i] = static_cast<uint8_t>(0xC0 + i % 16);
    }
    c.uiKeyLen = keyLen;
    return c;
}

uint32_t AudioEncryptedFlag(uint32_t id)
{
    tagMEDIA_CHAN_INFO info;
    memset(&info, 0, sizeof(info));
    EXPECT_EQ(MEDIA_GetChannelInfo(id, &info), 0);
    uint32_t flag = 0;
    memcpy(&flag, reinterpret_cast<const uint8_t *>(&info) + 16, sizeof(flag));
    return flag;
}

TEST_F(ApiSessionsTest, CryptoRefusalsReachTheHost)
{
    const uint32_t id = StartWithSession();
    const struct {
        const char *what;
        uint32_t channel, dir, type, keyLen;
        int result;
    } rows[] = {
        {"crypto type 1", 0, 2, 1, 30, 1},
        {"channel type 5", 5, 2, 2, 30, 1},
        {"direction 3", 0, 3, 2, 30, 3},
        {"key length 65", 0, 0, 2, 65, 3},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const _MEDIA_CRYPTO_PARAMS c = Crypto(r.type, r.keyLen);
        EXPECT_EQ(MEDIA_SetCryptoInfo(id, static_cast<_MEDIA_CHANNEL_TYPE_E>(r.channel),
                                      static_cast<_MEDIA_DIRECTION_E>(r.dir), 0, &c),
                  r.result);
        EXPECT_EQ(AudioEncryptedFlag(id), 0u);
    }
    EXPECT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, nullptr), 3);
    const _MEDIA_CRYPTO_PARAMS c = Crypto(2, 30);
    EXPECT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &c), 0);
    EXPECT_EQ(AudioEncryptedFlag(id), 1u);
}

TEST_F(ApiSessionsTest, HostRecordsBeyondTheirFieldsAreRefusedBeforeTheSession)
{
    const uint32_t id = StartWithSession();
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.stAudio.stRemoteAddr = Ipv4("127.0.0.2", 30000);
    tagMEDIA_STREAM_PARAMS stream;
    tagMEDIA_S_UP_STREAM_INFO up;
    tagMEDIA_S_DOWN_STREAM_INFO down;
    tagMEDIA_S_SVC_STREAM svc;
    _MEDIA_NET_ADDR_S addr = Ipv4("127.0.0.1", 0);
    struct Row {
        const char *what;
        int (*call)(uint32_t, tagMEDIA_CHAN_PARAMS &, tagMEDIA_STREAM_PARAMS &,
                    tagMEDIA_S_UP_STREAM_INFO &, tagMEDIA_S_DOWN_STREAM_INFO &,
                    tagMEDIA_S_SVC_STREAM &, _MEDIA_NET_ADDR_S &);
    };
    const Row rows[] =
        {
            {"open channel, null", [](uint32_t i, auto &, auto &, auto &, auto &, auto &,
                                      auto &) { return MEDIA_OpenChannel(i, nullptr); }},
            {"update channel, null", [](uint32_t i, auto &, auto &, auto &, auto &, auto &,
                                        auto &) { return MEDIA_UpdateChannel(i, nullptr); }},
            {"open channel, remote text",
             [](uint32_t i, auto &c, auto &, auto &, auto &, auto &, auto &) {
                 Unterminated(&c.stAudio.stRemoteAddr);
                 return MEDIA_OpenChannel(i, &c);
             }},
            {"update channel, relay text",
             [](uint32_t i, auto &c, auto &, auto &, auto &, auto &, auto &) {
                 Unterminated(&c.stAudio.stZOBQClientAddr);
                 return MEDIA_UpdateChannel(i, &c);
             }},
            {"open stream, null", [](uint32_t i, auto &, auto &, auto &, auto &, auto &,
                                     auto &) { return MEDIA_OpenStream(i, nullptr); }},
            {"video stream, 19 decoder entries",
             [](uint32_t i, auto &, auto &s, auto &, auto &, auto &, auto &) {
                 s.enMediaType = MEDIA_CHANNEL_VIDEO;
                 s.stVideo.usDecPtNum = MEDIA_DEC_PT_NUM + 1;
                 return MEDIA_OpenStream(i, &s);
             }},
            {"video stream, remote text",
             [](uint32_t i, auto &, auto &s, auto &, auto &, auto &, auto &) {
                 s.enMediaType = MEDIA_CHANNEL_VIDEO;
                 Unterminated(&s.stVideo.stRemoteAddr);
                 return MEDIA_OpenStream(i, &s);
             }},
            {"audio stream, remote text",
             [](uint32_t i, auto &, auto &s, auto &, auto &, auto &, auto &) {
                 s.enMediaType = MEDIA_CHANNEL_AUDIO;
                 Unterminated(&s.stAudio.stRemoteAddr);
                 return MEDIA_OpenStream(i, &s);
             }},
            {"up stream, 17 entries",
             [](uint32_t i, auto &, auto &, auto &u, auto &, auto &v, auto &) {
                 u.ulNum = MEDIA_UP_STREAM_NUM + 1;
                 v = {0, MEDIA_CHANNEL_VIDEO, &u};
                 return MEDIA_UpdateStream(i, &v);
             }},
            {"up stream, 132 characters",
             [](uint32_t i, auto &, auto &, auto &u, auto &, auto &v, auto &) {
                 memset(u.acSeqNo, 'S', sizeof(u.acSeqNo));
                 v = {0, MEDIA_CHANNEL_VIDEO, &u};
                 return MEDIA_UpdateStream(i, &v);
             }},
            {"down stream, 25 windows",
             [](uint32_t i, auto &, auto &, auto &, auto &d, auto &v, auto &) {
                 d.ulNum = STRATEGY_MAX_WND_NUM + 1;
                 v = {1, MEDIA_CHANNEL_VIDEO, &d};
                 return MEDIA_UpdateStream(i, &v);
             }},
            {"local address, null",
             [](uint32_t i, auto &, auto &, auto &, auto &, auto &,
                auto &) { return MEDIA_GetLocalAddr(i, MEDIA_CHANNEL_AUDIO, nullptr); }},
            {"local address, text",
             [](uint32_t i, auto &, auto &, auto &, auto &, auto &, auto &a) {
                 Unterminated(&a);
                 return MEDIA_GetLocalAddr(i, MEDIA_CHANNEL_AUDIO, &a);
             }},
            {"update address, short length",
             [](uint32_t i, auto &, auto &, auto &, auto &, auto &, auto &) {
                 return MEDIA_UpdateLocalAddr(i, "127.0.0.1", 5);
             }},
            {"update address, long length",
             [](uint32_t i, auto &, auto &, auto &, auto &, auto &, auto &) {
                 return MEDIA_UpdateLocalAddr(i, "127.0.0.1", 12);
             }},
            {"update address, null", [](uint32_t i, auto &, auto &, auto &, auto &, auto &,
                                        auto &) { return MEDIA_UpdateLocalAddr(i, nullptr, 0); }},
        };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        memset(&stream, 0, sizeof(stream));
        memset(&up, 0, sizeof(up));
        memset(&down, 0, sizeof(down));
        chan.stAudio.stRemoteAddr = Ipv4("127.0.0.2", 30000);
        chan.stAudio.stZOBQClientAddr = Ipv4("", 0);
        addr = Ipv4("127.0.0.1", 0);
        svcprobe::Reset();
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(id, chan, stream, up, down, svc, addr), MEDIA_RET_NULL_PARAM);
        EXPECT_EQ(log.With("CMediaSession").size(), 0u) << log.Dump();
        EXPECT_TRUE(svcprobe::Calls().empty());
    }
    // Nothing of the refused records reached the session.
    EXPECT_EQ(SessionOf(id)->GetAudioParamsPtr()->m_Trans.m_RemoteAddr.m_strIp, "");
}

TEST_F(ApiSessionsTest, ChannelAndStreamEdgeCases)
{
    EXPECT_EQ(MEDIA_GetAudioCodec(1, 16, nullptr), MEDIA_RET_NOT_INIT);
    const uint32_t id = StartWithSession();
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.enMediaType = MEDIA_CHANNEL_VIDEO;
    {
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_OpenChannel(id, &chan), 1);  // the session refuses the open
        EXPECT_TRUE(log.Once("enMediaType not support, enMediaType : 1", kErr)) << log.Dump();
    }
    EXPECT_EQ(MEDIA_OpenChannel(id + 100, &chan), -1);

    struct {
        uint32_t dir, type;
        const char *line;
    } const svcRows[] = {{2, MEDIA_CHANNEL_VIDEO, "err video dir:2"}, {0, 2, "err mediatype:2"}};
    for (const auto &r : svcRows) {
        SCOPED_TRACE(r.line);
        mediatest::LogCapture log;
        const tagMEDIA_S_SVC_STREAM svc = {r.dir, r.type, nullptr};
        EXPECT_EQ(MEDIA_UpdateStream(id, &svc), 0);
        EXPECT_TRUE(log.Once(r.line, kErr)) << log.Dump();
    }
    EXPECT_EQ(MEDIA_UpdateStream(id, nullptr), 3);

    char local[32];
    EXPECT_EQ(MEDIA_GetCurIPAddr(id, sizeof(local), local, nullptr), -1);

    // The stop forwards its fourth word as 1.
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_StopChannel(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH),
              MEDIA_StopChannelEx(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 1));
    EXPECT_EQ(log.With("enMediaType not support").size(), 2u);
}

// The counts are written whole into unsigned long; guard words on both sides of each show that
// nothing beyond them is touched, on 32-bit builds as on 64-bit ones.
TEST_F(ApiSessionsTest, RecvRtpNumWritesTheAudioCountBeforeTheVideoCheck)
{
    const uint32_t id = StartWithSession();
    SessionOf(id)->SetAudioHandle(reinterpret_cast<void *>(0xA0));
    std::vector<uint8_t> count(sizeof(unsigned long), 0);
    count[0] = 50;
    svcprobe::SetOutput("MMAGetRecvRtpNum", 1, 0, count);
    count[0] = 60;
    svcprobe::SetOutput("MMVGetRecvRtpNum", 1, 0, count);
    constexpr unsigned long kGuard = static_cast<unsigned long>(0x5A5A5A5A5A5A5A5Aull);
    unsigned long audio[3] = {kGuard, 0, kGuard};
    unsigned long video[3] = {kGuard, 7, kGuard};
    EXPECT_EQ(MEDIA_GetRecvRtpNum(id, &audio[1], &video[1]), 1);  // audio only
    EXPECT_EQ(audio[1], 50u);
    EXPECT_EQ(video[1], 7u);
    SessionOf(id)->SetVideoHandle(reinterpret_cast<void *>(0xB0));
    EXPECT_EQ(MEDIA_GetRecvRtpNum(id, &audio[1], &video[1]), 0);
    EXPECT_EQ(video[1], 60u);
    for (const unsigned long *guarded : {audio, video}) {
        EXPECT_EQ(guarded[0], kGuard);
        EXPECT_EQ(guarded[2], kGuard);
    }
    SessionOf(id)->SetAudioHandle(nullptr);
    SessionOf(id)->SetVideoHandle(nullptr);
}

TEST_F(ApiSessionsTest, StatisticsEdgeCases)
{
    const uint32_t id = StartWithSession();
    uint32_t untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(MEDIA_GetSessStatistic(id, untouched), 0);
    EXPECT_EQ(untouched[3], 4u);

    // An unknown session: 1, and the request's defaults written over the listed words only.
    _SessAudioStatistic audio;
    memset(&audio, 0xAB, sizeof(audio));
    EXPECT_EQ(MEDIA_GetSessAudioStatistic(id + 100, &audio), 1);
    EXPECT_EQ(audio.uiBytesSent, 0u);
    EXPECT_EQ(audio.acRemoteIp[0], '\0');
    EXPECT_EQ(audio.uiReserved0, 0xABABABABu);
    EXPECT_EQ(audio.auiReserved3[4], 0xABABABABu);

    // Both entries and texts written; the counters at 176 to 199 for entry 0 only, 156 to 175
    // for neither.
    _SessVideoStatistic video;
    memset(&video, 0xAB, sizeof(video));
    EXPECT_EQ(MEDIA_GetSessVideoStatistic(id, &video), 0);
    EXPECT_EQ(video.stMain.uiSendFrameRate, 0u);
    EXPECT_EQ(video.stMain.aullChr[2], 0u);
    EXPECT_EQ(video.stMain.uiSsrc, 0xABABABABu);
    EXPECT_EQ(video.stData.uiSendFrameRate, 0u);
    EXPECT_EQ(video.stData.aullChr[0], 0xABABABABABABABABull);
    EXPECT_EQ(video.acDataRemoteIp[0], '\0');
    // The multi-stream call leaves entry 0 alone.
    memset(&video, 0xAB, sizeof(video));
    EXPECT_EQ(MEDIA_GetSessSvcVideoStatistic(id, &video), 0);
    EXPECT_EQ(video.stMain.uiSendFrameRate, 0xABABABABu);
    EXPECT_EQ(video.astSvc[23].uiSsrc, 0u);

    // QoS: null records, the link state word at 28.
    EXPECT_EQ(MEDIA_GetSessStatisticQos(id, nullptr), 3);
    tagMEDIA_SESS_QOS qos;
    memset(&qos, 0xAB, sizeof(qos));
    EXPECT_EQ(MEDIA_CheckNeedLastQosNotify(id, &qos, nullptr), 3);
    EXPECT_EQ(qos.uiTcLinkState, 0xABABABABu);
    GetMediaServiceGlobal()->g_ulTcLinkState = 7;
    EXPECT_EQ(MEDIA_GetSessStatisticQos(id, &qos), 0);
    EXPECT_EQ(qos.uiTcLinkState, 7u);
    uint32_t need = 9;
    EXPECT_EQ(MEDIA_CheckNeedLastQosNotify(id, &qos, &need), 0);
    EXPECT_EQ(need, 0u);
}

TEST_F(ApiSessionsTest, SessionEdgeCases)
{
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(MEDIA_CreateSession(&first), 0);
    ASSERT_EQ(MEDIA_CreateSession(&second), 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(MEDIA_DeleteSession(second + 50), 0);
    EXPECT_EQ(MEDIA_SetMixAudio(second + 50, 1), 1);
    uint32_t mix = 9;
    EXPECT_EQ(MEDIA_GetMixAudio(second + 50, &mix), 0);
    EXPECT_EQ(mix, 0u);
    EXPECT_EQ(MEDIA_StartAntiLossCaps(first, 1, 5, MEDIA_DIR_BOTH), 0);

    // The decoder list: type 1 first leaves the array; type 0 names each record.
    tagMEDIA_CHAN_PARAMS decs[2];
    memset(decs, 0, sizeof(decs));
    decs[0].enMediaType = MEDIA_CHANNEL_VIDEO;
    decs[0].stAudio.enProtocolType = 3;
    EXPECT_EQ(MEDIA_SetAllDecParams(first, 2, decs), 0);
    EXPECT_EQ(decs[0].stAudio.acCodecName[0], '\0');
    decs[0].enMediaType = MEDIA_CHANNEL_AUDIO;
    decs[1].stAudio.enProtocolType = AUDIO_PROTOCOL_OPUS;
    decs[1].stAudio.ulPayloadType = 100;
    decs[1].stAudio.ulSampleRate = 48000;  // Hz, written back as kHz
    EXPECT_EQ(MEDIA_SetAllDecParams(first, 2, decs), 0);
    EXPECT_STREQ(decs[1].stAudio.acCodecName, "opus");
    EXPECT_EQ(decs[1].stAudio.ulSampleRate, 48u);
    decs[1].stAudio.enProtocolType = 1;
    EXPECT_EQ(MEDIA_SetAllDecParams(first, 2, decs), 0);
    EXPECT_STREQ(decs[0].stAudio.acCodecName, "G722");
    EXPECT_EQ(decs[0].stAudio.ulPayloadType, 9u);
    EXPECT_EQ(decs[0].stAudio.ulSampleRate, 16u);
    EXPECT_STREQ(decs[1].stAudio.acCodecName, "PCMA");
    EXPECT_EQ(decs[1].stAudio.ulPayloadType, 8u);
    EXPECT_EQ(MEDIA_SetAllDecParams(first, 1, nullptr), 3);
    EXPECT_EQ(MEDIA_DeleteSession(first), 0);
    EXPECT_EQ(MEDIA_DeleteSession(second), 0);
}

TEST_F(ApiSessionsTest, MulticastEdgeCases)
{
    const _MediaInit init = svctest::MakeInit(1, 1);
    ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
    _MEDIA_NET_ADDR_S addr = Ipv4("239.1.2.3", 5004);
    addr.enAddrType = 23;
    svcprobe::Reset();
    EXPECT_EQ(MEDIA_AddMutiCast(&addr), MEDIA_RET_UNKNOWN_CMD);
    Unterminated(&addr);  // read after the type test
    EXPECT_EQ(MEDIA_AddMutiCast(&addr), MEDIA_RET_UNKNOWN_CMD);
    addr.enAddrType = 2;
    EXPECT_EQ(MEDIA_AddMutiCast(&addr), MEDIA_RET_NULL_PARAM);
    EXPECT_TRUE(svcprobe::CallsOf("MMAAddMutiCast").empty());

    addr = Ipv4("239.1.2.3", 5004);
    EXPECT_EQ(MEDIA_SelectMutiCast(&addr, 7), 0);
    ASSERT_EQ(svcprobe::CallsOf("MMASelectMutiCast").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMASelectMutiCast")[0].Arg<uint32_t>(1), 7u);
    EXPECT_EQ(MEDIA_SetMutiCastTimeout(nullptr, 30), 0);
    ASSERT_EQ(svcprobe::CallsOf("MMASetMutiCastTimeout").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMASetMutiCastTimeout")[0].Arg<void *>(0), nullptr);
    EXPECT_EQ(svcprobe::CallsOf("MMASetMutiCastTimeout")[0].Arg<uint32_t>(1), 30u);
    svcprobe::SetResult("MMAAddMutiCast", 4);
    EXPECT_EQ(MEDIA_AddMutiCast(&addr), MEDIA_RET_FAIL);

    mediatest::LogCapture log;
    EXPECT_EQ(MEDIA_OpenMutiCastChannel(nullptr), 3);
    // The entry trace only, among this thread's lines (the start's posts may still log on the
    // service threads).
    const std::string mine = "[T:" + std::to_string(msgtest::ThreadId()) + "]";
    size_t own = 0;
    for (const mediatest::LogLine &line : log.Get()) {
        own += line.text.find(mine) != std::string::npos;
    }
    EXPECT_EQ(own, 2u) << log.Dump();
    EXPECT_EQ(MEDIA_SetMutiCastCodec(nullptr), 3);
    EXPECT_TRUE(log.Once("pstCodec is NULL", kErr));
}

TEST_F(ApiSessionsTest, TunnelsAndTheThinClientLink)
{
    const uint32_t flagsPxtKwt[2] = {1, 2};
    const uint32_t flagsPlain[2] = {0, 5};
    EXPECT_EQ(MEDIA_SetFireWallMode(flagsPxtKwt), MEDIA_RET_NOT_INIT);
    const uint32_t id = StartWithSession();
    struct {
        const uint32_t *flags;
        int64_t audio, video;
        int result;
    } const rows[] = {
        {flagsPxtKwt, 0, 0, 0},
        {flagsPlain, 0, 0, 0},
        {flagsPxtKwt, 1, 0, 1},
        {flagsPxtKwt, 0, 1, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.flags[0] << r.audio << r.video);
        svcprobe::Reset();
        svcprobe::SetResult("MMAInitTunnel", r.audio);
        svcprobe::SetResult("MMVInitTunnel", r.video);
        EXPECT_EQ(MEDIA_SetFireWallMode(r.flags), r.result);
        EXPECT_EQ(svcprobe::CallsOf("MMAInitTunnel").size(), 1u);
        EXPECT_EQ(svcprobe::CallsOf("MMVInitTunnel").size(), 1u);
    }

    struct {
        uint32_t session, action;
        int result;
        size_t binds;
    } const dataconf[] = {
        {id, 0, 0, 2},
        {id, 3, 0, 2},
        {id, 4, 1, 0},
        {id + 100, 1, 1, 0},
    };
    for (const auto &r : dataconf) {
        SCOPED_TRACE(r.action);
        svcprobe::Reset();
        EXPECT_EQ(MEDIA_SetPxtTunnelForDataconf(r.session, r.action), r.result);
        EXPECT_EQ(svcprobe::CallsOf("MMVPxtBindSubTunnel").size(), r.binds);
    }

    // The link's address: a text beyond the IPv4 field arrives empty with type and port.
    svcprobe::SetOutput("MMAGetIPAddr", 0, 0, std::vector<uint8_t>(16, '7'));
    svcprobe::SetOutput("MMAGetIPAddr", 1, 0, {0x70, 0x17});
    _MEDIA_NET_ADDR_S addr = Ipv4("x", 0);
    addr.enAddrType = 9;
    EXPECT_EQ(MEDIA_GetTCIpAddr(&addr), 0);
    EXPECT_EQ(addr.enAddrType, 2u);
    EXPECT_EQ(addr.unAddrIP.addrIpV4[0], '\0');
    EXPECT_EQ(addr.usRtpPort, 0x1770);

    int reason = 0;
    char param[] = "tc";
    EXPECT_EQ(MEDIA_ConnectTC(param, nullptr), 3);
    EXPECT_EQ(MEDIA_ConnectTC(param, &reason), 0);

    // The debug dump: a null buffer or length gives 0 and writes nothing.
    char buf[8] = "keep";
    uint32_t len = sizeof(buf);
    EXPECT_EQ(
        MEDIA_ExecDebugCommand(static_cast<NUV_DEBUG_COMMAND>(0x30000), 0, nullptr, nullptr, &len),
        0);
    EXPECT_EQ(len, sizeof(buf));
    EXPECT_EQ(
        MEDIA_ExecDebugCommand(static_cast<NUV_DEBUG_COMMAND>(0x30000), 0, nullptr, buf, nullptr),
        0);
    EXPECT_STREQ(buf, "keep");
}

// The IPv4 literals (Python's ipaddress) and hex runs of a log dump, one a line.
std::string LeakedLiterals(const std::string &dump)
{
    const std::string path = testing::TempDir() + "api_sessions_log.txt";
    std::ofstream(path) << dump;
    const std::string cmd =
        "python3 -c \"import ipaddress,re,sys\n"
        "for w in re.findall(r'[0-9][0-9.]*[0-9]', open(sys.argv[1]).read()):\n"
        "    try: print(ipaddress.IPv4Address(w))\n"
        "    except ValueError: pass\n"
        "for w in re.findall(r'(?i)c0c1c2c3|c0 c1 c2 c3', open(sys.argv[1]).read()): print(w)\" " +
        path;
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    char line[256];
    while (p != nullptr && fgets(line, sizeof(line), p) != nullptr) {
        out += line;
    }
    if (p != nullptr) {
        pclose(p);
    }
    remove(path.c_str());
    return out;
}

TEST_F(ApiSessionsTest, AddressesAndKeysStayOutOfTheLogs)
{
    mediatest::LogCapture log;
    const uint32_t id = StartWithSession();
    const _MEDIA_NET_ADDR_S group = Ipv4("239.10.20.30", 5004);
    EXPECT_EQ(MEDIA_AddMutiCast(&group), 0);
    EXPECT_EQ(MEDIA_RemoveMutiCast(&group), 0);
    EXPECT_EQ(MEDIA_SelectMutiCast(&group, 1), 0);
    EXPECT_EQ(MEDIA_SetMutiCastTimeout(&group, 30), 0);
    svcprobe::SetOutput("MMAGetIPAddr", 0, 0, {'1', '0', '.', '9', '.', '8', '.', '7', 0});
    _MEDIA_NET_ADDR_S tc = Ipv4("", 0);
    EXPECT_EQ(MEDIA_GetTCIpAddr(&tc), 0);
    EXPECT_STREQ(tc.unAddrIP.addrIpV4, "10.9.8.7");
    EXPECT_EQ(MEDIA_UpdateLocalAddr(id, "192.168.7.7", 11), 0);
    const _MEDIA_CRYPTO_PARAMS c = Crypto(2, 30);
    EXPECT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH, 0, &c), 0);
    ASSERT_FALSE(log.With("AddMutiCast iptype 2").empty()) << log.Dump();
    ASSERT_FALSE(log.With("GetIPAddr(2, ").empty()) << log.Dump();
    EXPECT_EQ(LeakedLiterals(log.Dump()), "") << log.Dump();
}

// What MEDIA_IsChanSrtpInfoChanged answers for video, side by side (send, receive): unknown
// when it could not look (not started, the session's call refused, a channel type or direction
// the layer does not have), each side's change from the
// keys given until an open applies them, and nothing changed after an open, which clears both
// sides' answers and asks the service to renew a side's SRTP (the record's update flag) only
// when that side's keys changed.
TEST_F(ApiSessionsTest, SrtpInfoChangedAnswersOnlyWhatItLookedAt)
{
    EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(1, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV),
              MEDIA_SRTP_INFO_UNKNOWN);  // not started
    const uint32_t id = StartWithSession();
    EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id + 100, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV),
              MEDIA_SRTP_INFO_UNCHANGED);  // no such session: no keys to apply
    const auto kNoType = static_cast<_MEDIA_CHANNEL_TYPE_E>(77);
    const auto kNoDir = static_cast<_MEDIA_DIRECTION_E>(77);
    EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id, kNoType, MEDIA_DIR_RECV), MEDIA_SRTP_INFO_UNKNOWN);
    EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id, MEDIA_CHANNEL_VIDEO, kNoDir),
              MEDIA_SRTP_INFO_UNKNOWN);
    CMediaTransAddr &local = SessionOf(id)->GetVideoParamsPtr()->m_Trans.m_LocalAddr;
    local.m_strIp = "127.0.0.1";
    local.m_usRtpPort = 5100;
    svcprobe::Reset();
    void *const handle = reinterpret_cast<void *>(uintptr_t{0x7B7B7B7B});
    std::vector<uint8_t> handleBytes(sizeof(handle));
    memcpy(handleBytes.data(), &handle, sizeof(handle));
    svcprobe::SetOutput("MMVOpenChannel", 0, 0, handleBytes);
    svcprobe::CopyRecord("MMVEnableSrtpInfo", 1);
    tagMEDIA_STREAM_PARAMS stream;
    memset(&stream, 0, sizeof(stream));
    stream.enMediaType = MEDIA_CHANNEL_VIDEO;
    stream.bSrtp = 1;
    stream.stVideo.uiWidth = 640;
    stream.stVideo.uiHeight = 360;
    stream.stVideo.uiFrameRate = 15;
    stream.stVideo.stRemoteAddr = Ipv4("127.0.0.2", 7000);
    _MEDIA_CRYPTO_PARAMS first = Crypto(2, 30);
    _MEDIA_CRYPTO_PARAMS second = first;
    second.aucKey[3] ^= 0x5A;

    enum class Act { kKeysBoth, kKeysRecv, kOpen };
    struct Row {
        const char *what;
        Act act;
        const _MEDIA_CRYPTO_PARAMS *keys;
        int send, recv;                 // the answers after the step
        uint32_t renewSend, renewRecv;  // an open's update flags
    } const rows[] = {
        {"keys given for both sides", Act::kKeysBoth, &first, 1, 1, 0, 0},
        {"opened", Act::kOpen, nullptr, 0, 0, 1, 1},
        {"receive key renewed", Act::kKeysRecv, &second, 0, 1, 0, 0},
        {"opened again", Act::kOpen, nullptr, 0, 0, 0, 1},
        {"opened again, nothing new", Act::kOpen, nullptr, 0, 0, 0, 0},
        {"the same receive key again", Act::kKeysRecv, &second, 0, 0, 0, 0},
    };
    size_t enables = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.act == Act::kOpen) {
            ASSERT_EQ(MEDIA_OpenStream(id, &stream), 0);
            enables += 2;
            ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableSrtpInfo", enables));
            const std::vector<svcprobe::CallRecord> calls = svcprobe::CallsOf("MMVEnableSrtpInfo");
            ASSERT_EQ(calls.size(), enables);
            for (size_t k = enables - 2; k < enables; k++) {
                const bool send = calls[k].Arg<uint32_t>(2) != 0;
                EXPECT_EQ(calls[k].Copy<tagMMVSRTPPARAMS>(1).bIsChanged,
                          send ? r.renewSend : r.renewRecv)
                    << (send ? "send" : "receive");
            }
        } else {
            ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_VIDEO,
                                          r.act == Act::kKeysBoth ? MEDIA_DIR_BOTH : MEDIA_DIR_RECV,
                                          0, r.keys),
                      0);
        }
        EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_SEND), r.send);
        EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV), r.recv);
    }

    // Refused while another thread's call holds the session: inside a host callback at once,
    // on a host thread after its wait (shortened here from 30 s).
    ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV, 0, &first), 0);
    CMediaSessionManager *manager = svctest::Service()->GetSessionManager();
    const uint32_t waitMs = manager->m_uiOpWaitMs;
    manager->m_uiOpWaitMs = 20;
    {
        CMediaSessionRef held = manager->AcquireSessionForOp(id, "a host call under way");
        ASSERT_TRUE(held);
        for (bool callback : {true, false}) {
            SCOPED_TRACE(callback ? "in a host callback" : "on a host thread");
            int answer = 0;
            std::thread asker([&] {
                std::optional<MediaHostCallScope> inside;
                if (callback) {
                    inside.emplace();
                }
                answer = MEDIA_IsChanSrtpInfoChanged(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV);
            });
            asker.join();
            EXPECT_EQ(answer, MEDIA_SRTP_INFO_UNKNOWN);
        }
    }
    manager->m_uiOpWaitMs = waitMs;
    EXPECT_EQ(MEDIA_IsChanSrtpInfoChanged(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV),
              MEDIA_SRTP_INFO_CHANGED);
}

// A session deleted while four host threads use it: the calls that hold it finish first, and
// later calls answer as for an unknown id.
TEST_F(ApiSessionsTest, DeleteWhileHostThreadsUseTheSession)
{
    const uint32_t id = StartWithSession();
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::atomic<int> unknown{0};
    auto worker = [&](int kind) {
        while (!stop.load()) {
            ++calls;
            tagMEDIA_CHAN_INFO info;
            tagMEDIA_SESS_QOS qos;
            _SessAudioStatistic stat;
            int r = 0;
            switch (kind) {
            case 0:
                r = MEDIA_GetChannelInfo(id, &info) == -1;
                break;
            case 1:
                r = MEDIA_GetSessStatisticQos(id, &qos) == 1;
                break;
            case 2:
                r = MEDIA_GetSessAudioStatistic(id, &stat) == 1;
                break;
            default:
                r = MEDIA_SetSessionUpMix(id, 1) == 1;
                break;
            }
            unknown += r;
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back(worker, k);
    }
    EXPECT_TRUE(nuvtest::Eventually([&] { return calls.load() >= 40; }));
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] { return unknown.load() >= 8; }));
    stop = true;
    for (std::thread &t : threads) {
        t.join();
    }
    tagMEDIA_CHAN_INFO info;
    EXPECT_EQ(MEDIA_GetChannelInfo(id, &info), -1);
    EXPECT_EQ(MEDIA_SetSessionUpMix(id, 1), 1);
}

}  // namespace apisessions
