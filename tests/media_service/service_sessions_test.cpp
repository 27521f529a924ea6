// The service's sessions, configuration, capability queries and channel operations over the
// probe services: the templates a new session takes, the lookups and handle queries, the
// capability result word, the forwarders' answers for unknown and live sessions, and the
// received-packet counts.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MediaAudioParams.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "MediaVideoParams.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using svcsession::ServiceSessionTest;

class ServiceSessionsTest : public ServiceSessionTest {
protected:
    // A configuration whose every template value differs from the defaults.
    static CMediaServiceConfig Distinct()
    {
        CMediaServiceConfig c = *Svc()->GetConfigPtr();
        c.m_usAudioStartPort = 20000;
        c.m_usAudioEndPort = 20039;
        c.m_usAudioStartPort2 = 20300;
        c.m_usAudioEndPort2 = 20339;
        c.m_usVideoStartPort = 20100;
        c.m_usVideoEndPort = 20139;
        c.m_usAuxStartPort = 20200;
        c.m_usAuxEndPort = 20239;
        c.m_uiQos = 0x12345;
        for (int32_t i = 0; i < 9; ++i) {
            c.m_aiNetAteParams[i] = 100 + i;
        }
        c.m_uiVideoMtu = 1300;
        c.m_uiAuxMtu = 1234;
        return c;
    }
};

TEST_F(ServiceSessionsTest, ANewSessionTakesTheTemplatesItsEnableWordsSelect)
{
    const CMediaAudioParams audioDefaults;
    const CMediaVideoParams videoDefaults;
    struct Row {
        uint32_t audio, video, data;
    } const rows[] = {{1, 1, 0}, {0, 0, 1}, {1, 0, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.audio) + std::to_string(r.video) + std::to_string(r.data));
        CMediaServiceConfig c = Distinct();
        c.m_uiAudioEnable = r.audio;
        c.m_uiVideoEnable = r.video;
        c.m_uiExtSwitch1 = r.data;
        ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
        mediatest::LogCapture log;
        CMediaSession *s = Session(NewSession());
        ASSERT_NE(s, nullptr);

        const CMediaAudioTrans &at = s->GetAudioParamsPtr()->m_Trans;
        const CMediaAudioTrans &want =
            r.audio ? Svc()->GetAudioParamsPtr()->m_Trans : audioDefaults.m_Trans;
        EXPECT_EQ(at.m_LocalAddr.m_usPortRangeStart, r.audio ? 20000 : 0);
        EXPECT_EQ(at.m_LocalAddr.m_usPortRangeEnd, r.audio ? 20039 : 0);
        EXPECT_EQ(at.m_LocalAddr2.m_usPortRangeStart, r.audio ? 20300 : 0);
        EXPECT_EQ(at.m_LocalAddr2.m_usPortRangeEnd, r.audio ? 20339 : 0);
        EXPECT_EQ(at.m_sQos, want.m_sQos);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_iMaxCodecBitrate, r.audio ? 100 : 0);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_iLongSolvePercent,
                  r.audio ? 108 : audioDefaults.m_iLongSolvePercent);

        const CMediaVideoTrans &vt = s->GetVideoParamsPtr()->m_Trans;
        EXPECT_EQ(vt.m_LocalAddr.m_usPortRangeStart, r.video ? 20100 : 0);
        EXPECT_EQ(vt.m_LocalAddr.m_usPortRangeEnd, r.video ? 20139 : 0);
        EXPECT_EQ(vt.m_uiMtu, r.video ? 1300u : videoDefaults.m_Trans.m_uiMtu);
        EXPECT_EQ(log.With("m_strCarmeraName is empty").size(), r.video ? 1u : 0u);

        const CMediaVideoTrans &dt = s->GetDataParamsPtr()->m_Trans;
        EXPECT_EQ(dt.m_LocalAddr.m_usPortRangeStart, r.data ? 20200 : 0);
        EXPECT_EQ(dt.m_LocalAddr.m_usPortRangeEnd, r.data ? 20239 : 0);
        EXPECT_EQ(dt.m_uiMtu, r.data ? 1234u : videoDefaults.m_Trans.m_uiMtu);
    }
    EXPECT_EQ(Svc()->GetAudioParamsPtr()->m_Trans.m_sQos, 0x2345);  // the QoS word's low half
}

TEST_F(ServiceSessionsTest, ATemplateChangeReachesOnlyLaterSessionsAndDefaultsStand)
{
    // The defaults: MTUs 1400 and 1500, the data template not copied.
    EXPECT_EQ(Svc()->GetVideoParamsPtr()->m_Trans.m_uiMtu, 1400u);
    EXPECT_EQ(Svc()->GetDataParamsPtr()->m_Trans.m_uiMtu, 1500u);
    Svc()->GetDataParamsPtr()->m_Trans.m_uiMtu = 999;  // refreshed back on the next fetch
    CMediaSession *before = Session(NewSession());
    EXPECT_EQ(before->GetDataParamsPtr()->m_Trans.m_uiMtu, 1500u);
    EXPECT_EQ(Svc()->GetDataParamsPtr()->m_Trans.m_uiMtu, 1500u);

    const CMediaServiceConfig c = Distinct();
    ASSERT_EQ(Svc()->MediaServiceConfig(&c), 0);
    CMediaSession *after = Session(NewSession());
    EXPECT_EQ(after->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart, 20000);
    EXPECT_EQ(after->GetVideoParamsPtr()->m_Trans.m_uiMtu, 1300u);
    EXPECT_EQ(before->GetAudioParamsPtr()->m_Trans.m_LocalAddr.m_usPortRangeStart, 0);
    EXPECT_EQ(before->GetVideoParamsPtr()->m_Trans.m_uiMtu, 1400u);

    // The whole object is copied, the enable words and the words no template reads included.
    CMediaServiceConfig all;
    uint32_t *first = &all.m_uiReserved;
    const size_t bytes = static_cast<size_t>(
        reinterpret_cast<char *>(&all.m_uiKeepAliveInterval + 1) - reinterpret_cast<char *>(first));
    for (size_t i = 0; i < bytes / 4; ++i) {
        first[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
    }
    ASSERT_EQ(Svc()->MediaServiceConfig(&all), 0);
    EXPECT_EQ(memcmp(&Svc()->GetConfigPtr()->m_uiReserved, first, bytes), 0);

    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->MediaServiceConfig(nullptr), -1);
    EXPECT_TRUE(log.Once("pConfig is null", kErr));
}

TEST_F(ServiceSessionsTest, LookupsRegistrationAndDeletion)
{
    const uint32_t id1 = NewSession();
    const uint32_t id2 = NewSession();
    ASSERT_LT(id1, id2);
    EXPECT_EQ(Svc()->GetSessionByIndex(1), Session(id1));
    EXPECT_EQ(Svc()->GetSessionByIndex(2), Session(id2));
    EXPECT_EQ(Svc()->GetSessionByIndex(0), nullptr);
    EXPECT_EQ(Svc()->GetSessionByIndex(3), nullptr);
    {
        mediatest::LogCapture log;
        EXPECT_EQ(Svc()->GetSessionById(0), nullptr);
        EXPECT_TRUE(log.Once("ssd is invalid!", kErr));
    }

    // A session registered by CreatSession takes no template.
    Svc()->GetAudioParamsPtr()->m_Volume.m_usInGain = 7;
    CMediaSession *own = new CMediaSession;
    CMediaSession *given = own;
    const uint32_t id3 = Svc()->CreatSession(&given);
    ids_.push_back(id3);
    EXPECT_EQ(given, own);
    EXPECT_EQ(Session(id3), own);
    EXPECT_EQ(own->GetAudioParamsPtr()->m_Volume.m_usInGain, 10);
    CMediaSession *built = nullptr;
    const uint32_t id4 = Svc()->CreatSession(&built);
    ids_.push_back(id4);
    EXPECT_EQ(Session(id4), built);
    Svc()->GetAudioParamsPtr()->m_Volume.m_usInGain = 10;

    mediatest::LogCapture log;
    Svc()->DeleteSession(0x7FFFFFF0);
    EXPECT_TRUE(log.Once("ssd[2147483632] is not in map do not need delete!", kErr));
    Svc()->DeleteSession(id2);
    EXPECT_EQ(Svc()->GetSessionById(id2), nullptr);
    EXPECT_EQ(Svc()->GetSessionByIndex(2), own);
    EXPECT_EQ(Svc()->SendKeyFrame(id1, 1), 0);
    EXPECT_EQ(Svc()->SendKeyFrame(id2, 1), 0);
}

TEST_F(ServiceSessionsTest, HandleQueriesGiveWholePointers)
{
    struct Row {
        const char *medium;
        int (CMediaService::*query)(unsigned int, void **) const;
        void (CMediaSession::*set)(void *);
    } const rows[] = {
        {"Audio", &CMediaService::GetAudioHandleBySessionID, &CMediaSession::SetAudioHandle},
        {"Video", &CMediaService::GetVideoHandleBySessionID, &CMediaSession::SetVideoHandle},
        {"Data", &CMediaService::GetDataHandleBySessionID, &CMediaSession::SetDataHandle},
    };
    const uint32_t id = NewSession();
    // A handle above 4 GiB on 64-bit builds: an unsigned out-parameter would cut it.
    void *const handle = reinterpret_cast<void *>(~uintptr_t{0} - 0xFF0);
    void *const untouched = reinterpret_cast<void *>(0x5A5A);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.medium);
        void *out = untouched;
        mediatest::LogCapture log;
        EXPECT_EQ((Svc()->*r.query)(0x7FFFFFF0, &out), -1);
        EXPECT_TRUE(log.Once("pSession is null!", kErr));
        EXPECT_EQ((Svc()->*r.query)(id, &out), -1);
        EXPECT_TRUE(log.Once(std::string("handle") + r.medium + " is null!", kErr));
        EXPECT_EQ(out, untouched);
        (Session(id)->*r.set)(handle);
        EXPECT_EQ((Svc()->*r.query)(id, &out), 0);
        EXPECT_EQ(out, handle);
        EXPECT_EQ(log.With(std::string(r.medium) + " Handle is ").size(), 1u);
        (Session(id)->*r.set)(nullptr);
    }
}

TEST_F(ServiceSessionsTest, AudioCapsResultWordIsTheAndOfBothQueries)
{
    ASSERT_EQ(Start(svctest::MakeInit(1, 0)), 0u);
    Svc()->GetAudioPtr()->m_strZevVersion = "engine 1.2";
    struct Row {
        int64_t numDevices, deviceCaps, numCodecs;
        int32_t word;
        size_t inputs;
    } const rows[] = {
        {0, 0, 0, 0, 1},           // both good
        {0, 5, 0, 0, 0},           // each device fails: no entry, result 0
        {0x30, 0, 0x11, 0x10, 0},  // both fail with a common bit
        {0x20, 0, 0x11, 0, 0},     // both fail, no common bit
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        svcprobe::Reset();
        svcprobe::SetResult("MMAGetNumDevices", r.numDevices);
        svcprobe::SetOutput("MMAGetNumDevices", 1, 0, {1, 0, 0, 0});
        svcprobe::SetResult("MMAGetDeviceCaps", r.deviceCaps);
        svcprobe::SetResult("MMAGetNumCodecs", r.numCodecs);
        CGetAudioCaps caps;
        EXPECT_EQ(Svc()->GetAudioCaps(&caps), 0);
        EXPECT_EQ(caps.m_iResult, r.word);
        EXPECT_EQ(caps.m_DeviceCapsList.m_vecInput.size(), r.inputs);
        EXPECT_EQ(caps.m_strVersion, "engine 1.2");
    }

    // Gains: the template's for session 0, the session's for its id, the defaults for an
    // unknown id.
    const uint32_t id = NewSession();
    Session(id)->GetAudioParamsPtr()->m_Volume.m_usInGain = 3;
    Session(id)->GetAudioParamsPtr()->m_Volume.m_usOutGain = 4;
    Svc()->GetAudioParamsPtr()->m_Volume.m_usOutGain = 12;
    struct Gains {
        uint32_t session, in, out;
        const char *line;
    } const gains[] = {{0, 10, 12, "GetAudioCaps, get common params!"},
                       {id, 3, 4, "params!"},
                       {0x7FFFFFF0, 10, 10, "GetAudioCaps, get ssn[2147483632] params!"}};
    for (const Gains &g : gains) {
        SCOPED_TRACE(g.session);
        mediatest::LogCapture log;
        CGetAudioCaps caps;
        caps.m_uiSessionId = g.session;
        EXPECT_EQ(Svc()->GetAudioCaps(&caps), 0);
        EXPECT_EQ(caps.m_uiInGain, g.in);
        EXPECT_EQ(caps.m_uiOutGain, g.out);
        EXPECT_EQ(log.With(g.line).size(), 1u);
    }
    Svc()->GetAudioParamsPtr()->m_Volume.m_usOutGain = 10;

    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetAudioCaps(nullptr), -1);
    EXPECT_EQ(Svc()->GetVideoCaps(nullptr), -1);
    EXPECT_EQ(Svc()->GetDataCaps(nullptr), -1);
    EXPECT_TRUE(log.Once("pGetAudioCaps is null", kErr));
    EXPECT_TRUE(log.Once("pGetVideoCaps is null", kErr));
    EXPECT_TRUE(log.Once("pGetDataCaps is null", kErr));
}

TEST_F(ServiceSessionsTest, VideoCapsDataCapsAndDeviceCounts)
{
    StartBoth();
    svcprobe::SetResult("MMVGetCaptureCount", 0x30);
    svcprobe::SetResult("MMVGetCodecsCount", 0x11);
    CGetVideoCaps video;
    EXPECT_EQ(Svc()->GetVideoCaps(&video), 0);
    EXPECT_EQ(video.m_iResult, 0x10);
    CGetDataCaps data;
    data.m_uiSessionId = 77;
    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetDataCaps(&data), 0);
    EXPECT_EQ(data.m_iResult, 0x11);
    EXPECT_TRUE(log.Once("GetDataCaps, get ssd[77] params!", kInf));

    svcprobe::SetResult("MMAGetNumDevices", 6);
    svcprobe::SetOutput("MMAGetNumDevices", 1, 0, {2, 0, 0, 0});
    unsigned int count = 0;
    EXPECT_EQ(Svc()->GetAudioDeviceNum(4096, count), 6);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMAGetNumDevices").back().Arg<uint32_t>(0), 4096u);
    svcprobe::SetResult("MMVGetCaptureCount", 0);
    svcprobe::SetOutput("MMVGetCaptureCount", 0, 0, {3, 0, 0, 0});
    EXPECT_EQ(Svc()->GetVideoDeviceNum(count), 0);
    EXPECT_EQ(count, 3u);
}

TEST_F(ServiceSessionsTest, ReleaseRenderClearsTheSessionsOrTheTemplatesWindows)
{
    void *const window = reinterpret_cast<void *>(0x1234);
    CMediaVideoParams *tmpl = Svc()->GetVideoParamsPtr();
    const uint32_t id = NewSession();
    CMediaVideoParams *own = Session(id)->GetVideoParamsPtr();
    for (CMediaVideoParams *p : {tmpl, own}) {
        p->m_LocalRender.m_hRender = window;
        p->m_RemoteRender.m_hRender = window;
    }
    Svc()->ReleaseRender(0x7FFFFFF0);
    EXPECT_EQ(tmpl->m_LocalRender.m_hRender, nullptr);
    EXPECT_EQ(tmpl->m_RemoteRender.m_hRender, nullptr);
    EXPECT_EQ(own->m_LocalRender.m_hRender, window);
    tmpl->m_LocalRender.m_hRender = window;
    Svc()->ReleaseRender(id);
    EXPECT_EQ(own->m_LocalRender.m_hRender, nullptr);
    EXPECT_EQ(own->m_RemoteRender.m_hRender, nullptr);
    EXPECT_EQ(tmpl->m_LocalRender.m_hRender, window);
    tmpl->m_LocalRender.m_hRender = nullptr;
}

TEST(FirewallMode, SocketTypes)
{
    const uint32_t rows[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}, {0xFFFFFFFF, 0}};
    for (const auto &r : rows) {
        EXPECT_EQ(FirewallModeConvert2MediaSockType(r[0]), r[1]) << r[0];
    }
}

// Every forwarder: for an unknown id its value and its line; for a live session the
// session's own answer to the same call.
TEST_F(ServiceSessionsTest, ForwardersAnswerForUnknownAndLiveSessions)
{
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    _MEDIA_CRYPTO_PARAMS crypto;
    memset(&crypto, 0, sizeof(crypto));
    tagMEDIA_CHAN_PARAMS chan;  // a medium no channel operation takes
    memset(&chan, 0, sizeof(chan));
    chan.enMediaType = 3;
    tagMEDIA_CHAN_PARAMS audio;
    memset(&audio, 0, sizeof(audio));
    tagMEDIA_STREAM_PARAMS stream;
    memset(&stream, 0, sizeof(stream));
    stream.enMediaType = 5;
    tagMEDIA_S_SVC_STREAM svc = {0, 1, nullptr};
    tagMEDIA_CHAN_INFO info;
    tagMEDIA_REALTIME_INFO rt;
    const auto type = static_cast<_MEDIA_CHANNEL_TYPE_E>(3);
    using Call = std::function<int(CMediaService *, uint32_t)>;
    using Own = std::function<int(CMediaSession *)>;
    struct Row {
        const char *name;
        Call call;
        Own own;  // null: the value for a live session is `live`
        int unknown;
        const char *line;  // %u: the id
        int live;
    } const rows[] = {
        {"GetLocalAddr",
         [&](CMediaService *s, uint32_t id) { return s->GetLocalAddr(id, type, &addr); },
         [&](CMediaSession *s) { return s->GetLocalAddr(type, &addr); }, -1, "ssD invalid \n", 0},
        {"SetCryptoInfo",
         [&](CMediaService *s, uint32_t id) {
             return s->SetCryptoInfo(id, type, MEDIA_DIR_BOTH, 0, &crypto);
         },
         [&](CMediaSession *s) { return static_cast<int>(s->SetCryptoInfo(3, 2, 0, &crypto)); }, -1,
         "ssD invalid \n", 0},
        {"OpenChannel", [&](CMediaService *s, uint32_t id) { return s->OpenChannel(id, &chan); },
         [&](CMediaSession *s) { return s->OpenChannel(&chan); }, -1, "ssD invalid \n", 0},
        {"OpenStream", [&](CMediaService *s, uint32_t id) { return s->OpenStream(id, &stream); },
         [&](CMediaSession *s) { return s->OpenStream(&stream); }, -1, "ssD invalid \n", 0},
        {"CloseVideoStream", [&](CMediaService *s, uint32_t id) { return s->CloseVideoStream(id); },
         [&](CMediaSession *s) { return s->CloseVideoStream(); }, -1, "ssD invalid \n", 0},
        {"UpdateAudioStream",
         [&](CMediaService *s, uint32_t id) { return s->UpdateAudioStream(id, &svc); },
         [&](CMediaSession *s) { return s->UpdataAudioStream(&svc); }, -1, "ssD invalid \n", 0},
        {"StartChannel",
         [&](CMediaService *s, uint32_t id) { return s->StartChannel(id, type, MEDIA_DIR_BOTH); },
         [&](CMediaSession *s) { return s->StartChannel(3, 2); }, -1, "ssD invalid \n", 0},
        {"StopChannel",
         [&](CMediaService *s, uint32_t id) { return s->StopChannel(id, type, MEDIA_DIR_BOTH, 9); },
         [&](CMediaSession *s) { return s->StopChannel(3, 2, 9); }, -1, "ssD invalid \n", 0},
        {"IsMediaChanSrtpInfoChanged",
         [&](CMediaService *s, uint32_t id) {
             return s->IsMediaChanSrtpInfoChanged(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH);
         },
         [&](CMediaSession *s) { return static_cast<int>(s->IsMediaChanSrtpInfoChanged(0, 2)); }, 0,
         "ssd invalid, ssd:%u", 0},
        {"IsNeedRestartChannel",
         [&](CMediaService *s, uint32_t id) { return s->IsNeedRestartChannel(id, &audio); },
         [&](CMediaSession *s) { return static_cast<int>(s->IsNeedRestartChannel(&audio)); }, 0,
         "ssd invalid, ssd:%u", 0},
        {"UpdateChannel",
         [&](CMediaService *s, uint32_t id) { return s->UpdateChannel(id, &chan); },
         [&](CMediaSession *s) { return s->UpdateChannel(&chan); }, -1, "ssd invalid \n", 0},
        {"UpdateZentaAuxCodec",
         [&](CMediaService *s, uint32_t id) { return s->UpdateZentaAuxCodec(id, 1, 2, 3); },
         nullptr, -1, "ssD invalid \n", 0},
        {"GetRecvRtpNum",
         [&](CMediaService *s, uint32_t id) { return s->GetRecvRtpNum(id, nullptr, nullptr); },
         nullptr, 1, "ssD invalid, id:%u", 1},
        {"GetChannelInfo",
         [&](CMediaService *s, uint32_t id) { return s->GetChannelInfo(id, &info); },
         [&](CMediaSession *s) { return s->GetChannelInfo(&info); }, -1, "ssD invalid, id:%u", 0},
        {"GetRealTimeInfo",
         [&](CMediaService *s, uint32_t id) { return s->GetRealTimeInfo(id, &rt); },
         [&](CMediaSession *s) { return s->GetRealTimeInfo(&rt); }, -1, "ssD invalid, id:%u", 0},
    };
    const uint32_t id = NewSession();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        for (uint32_t unknown : {0u, 0x7FFFFFF0u}) {
            mediatest::LogCapture log;
            EXPECT_EQ(r.call(Svc(), unknown), r.unknown);
            char line[64];
            snprintf(line, sizeof(line), r.line, unknown);
            EXPECT_TRUE(log.Once(line, kErr));
        }
        const int want = r.own ? r.own(Session(id)) : r.live;
        EXPECT_EQ(r.call(Svc(), id), want);
    }
}

TEST_F(ServiceSessionsTest, NullRecordsAreRefusedUnread)
{
    const uint32_t id = NewSession();
    struct Row {
        const char *name;
        std::function<int(uint32_t)> call;
        int value;
        const char *line;
    } const rows[] = {
        {"OpenChannel", [](uint32_t i) { return Svc()->OpenChannel(i, nullptr); }, -1,
         "pstChanParams is null!"},
        {"OpenStream", [](uint32_t i) { return Svc()->OpenStream(i, nullptr); }, -1,
         "pstStreamParams is null!"},
        {"UpdateAudioStream", [](uint32_t i) { return Svc()->UpdateAudioStream(i, nullptr); }, -1,
         "pstSvcStream is null!"},
        {"GetChannelInfo", [](uint32_t i) { return Svc()->GetChannelInfo(i, nullptr); }, -1,
         "Invalid param, pstChanInfo NULL !"},
        {"GetRealTimeInfo", [](uint32_t i) { return Svc()->GetRealTimeInfo(i, nullptr); }, -1,
         "Invalid param, pstRealTimeInfo NULL !"},
        {"IsNeedRestartChannel", [](uint32_t i) { return Svc()->IsNeedRestartChannel(i, nullptr); },
         0, "pstChan"},
        {"UpdateChannel", [](uint32_t i) { return Svc()->UpdateChannel(i, nullptr); }, -1, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(id), r.value);
        if (r.line[0] != '\0') {
            EXPECT_EQ(log.With(r.line).size(), 1u) << log.Dump();
        }
        EXPECT_TRUE(log.With("ssD invalid").empty());
    }
    // An unknown id with a null record: only the record's line.
    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetChannelInfo(0x7FFFFFF0, nullptr), -1);
    EXPECT_EQ(log.Get().size(), 1u) << log.Dump();
}

TEST_F(ServiceSessionsTest, OpenSetsThePreviewTypeFromTheRequest)
{
    const uint32_t id = NewSession();
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.enMediaType = 3;  // nothing opens: the type is set all the same
    tagMEDIA_STREAM_PARAMS stream;
    memset(&stream, 0, sizeof(stream));
    stream.enMediaType = 5;
    struct Row {
        uint32_t flag, type;
    } const rows[] = {{5, 2}, {0, 0}, {1, 2}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.flag);
        chan.stAudio.ulSampleRate = r.flag;  // a channel's flag: the word at byte 44
        Session(id)->m_uiPreviewType = 7;
        Svc()->OpenChannel(id, &chan);
        EXPECT_EQ(Session(id)->m_uiPreviewType, r.type);
        stream.bPreview = r.flag;
        Session(id)->m_uiPreviewType = 7;
        Svc()->OpenStream(id, &stream);
        EXPECT_EQ(Session(id)->m_uiPreviewType, r.type);
    }
    static_assert(offsetof(tagMEDIA_CHAN_PARAMS, stAudio.ulSampleRate) == 44, "the flag's word");
}

TEST_F(ServiceSessionsTest, RecvRtpNumReportsTheFirstFailure)
{
    StartBoth();
    const uint32_t id = NewSession();
    CMediaSession *s = Session(id);
    void *const audio = reinterpret_cast<void *>(0xA0);
    void *const video = reinterpret_cast<void *>(0xB0);
    // Each count as the caller's word: 4 bytes on the 32-bit targets, 8 on the 64-bit ones.
    const auto word = [](unsigned long n) {
        std::vector<uint8_t> bytes(sizeof(n));
        memcpy(bytes.data(), &n, sizeof(n));
        return bytes;
    };
    svcprobe::SetOutput("MMAGetRecvRtpNum", 1, 0, word(50));
    svcprobe::SetOutput("MMVGetRecvRtpNum", 1, 0, word(60));
    struct Row {
        void *videoHandle;
        int64_t audioResult, videoResult;
        int result;
        unsigned long videoCount;
    } const rows[] = {
        {video, 0, 0, 0, 60},
        {video, 5, 0, 5, 60},  // a failed audio query is not hidden by the video one
        {video, 0, 6, 6, 60},
        {video, 5, 6, 5, 60},
        {nullptr, 0, 0, 1, 0},  // no video stream: 1, the audio count written
    };
    s->SetAudioHandle(audio);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.result);
        s->SetVideoHandle(r.videoHandle);
        svcprobe::SetResult("MMAGetRecvRtpNum", r.audioResult);
        svcprobe::SetResult("MMVGetRecvRtpNum", r.videoResult);
        unsigned long a = 0, v = 0;
        EXPECT_EQ(Svc()->GetRecvRtpNum(id, &a, &v), r.result);
        EXPECT_EQ(a, 50u);
        EXPECT_EQ(v, r.videoCount);
        EXPECT_EQ(svcprobe::CallsOf("MMAGetRecvRtpNum").back().Arg<void *>(0), audio);
    }
    s->SetAudioHandle(nullptr);
    s->SetVideoHandle(nullptr);
    unsigned long a = 0;
    EXPECT_EQ(Svc()->GetRecvRtpNum(id, &a, nullptr), 1);
}

}  // namespace
