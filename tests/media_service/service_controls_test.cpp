// The session controls of the service (bandwidth, strategy tables, FEC, mixing, MTU, tunnel,
// CABAC, face beauty, local address, RTP index, output device) over the probe services: the
// result and the log line of each for an unknown session and for a live one, and the calls that
// reach the service libraries.
#include <functional>
#include <memory>

#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using svcprobe::CallRecord;
using svcsession::ServiceSessionTest;

class ServiceControlsTest : public ServiceSessionTest {};

void ControlsStrategyCallback(void *, void *) {}

// An operation of the table, its result and the one error line it logs ("" none).
struct ControlRow {
    const char *name;
    std::function<int()> call;
    int result;
    const char *error;
};

void ExpectControlRows(const std::vector<ControlRow> &rows)
{
    for (const ControlRow &r : rows) {
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.result) << r.name;
        if (r.error[0] == '\0') {
            EXPECT_TRUE(log.With("failed!").empty()) << r.name << log.Dump();
        } else {
            EXPECT_TRUE(log.Once(r.error, kErr)) << r.name;
        }
    }
}

TEST_F(ServiceControlsTest, AnUnknownSessionGivesEachOperationsResultAndText)
{
    const uint32_t id = 4242;
    tagMEDIA_S_UP_STREAM_INFO up{};
    tagMEDIA_S_DOWN_STREAM_INFO down{};
    tagVideoResolutionTbl table{};
    unsigned int buffer = 0;
    CMediaService *s = Svc();
    const char *kNone = "ssD invalid!";
    const char *kNotFound = "The Session is not founded\n";
    ExpectControlRows({
        {"RecvTmmbr", [&] { return s->RecvTmmbr(id, 1, 300); }, -1, kNotFound},
        {"SetZentaAuxMTU", [&] { return s->SetZentaAuxMTU(id, 1200); }, -1, kNotFound},
        {"SetMixingAudio", [&] { return s->SetMixingAudio(id, 1); }, -1, kNotFound},
        {"GetMixingAudio", [&] { return s->GetMixingAudio(id); }, 0, kNotFound},
        {"SetTmmbr", [&] { return s->SetTmmbr(id, MEDIA_CHANNEL_VIDEO, 300); }, -1, kNone},
        {"GetVideoTmmbrBuffer", [&] { return s->GetVideoTmmbrBuffer(id, &buffer); }, -1, kNone},
        {"ResetOutputDevice", [&] { return s->ResetOutputDevice(id); }, -1, kNone},
        {"SetAllUpStream", [&] { return s->MediaServiceSetAllUpStream(id, &up); }, -1, kNone},
        {"SetAllUpStream null", [&] { return s->MediaServiceSetAllUpStream(id, nullptr); }, -1,
         "pstSvcReqTable is null!"},
        {"SetAllDownStream", [&] { return s->MediaServiceSetAllDownStream(id, &down); }, -1, kNone},
        {"SetAllDownStream null", [&] { return s->MediaServiceSetAllDownStream(id, nullptr); }, -1,
         "pstSvcDownStream is null!"},
        {"RegisterStrategyCallback",
         [&] { return s->MediaServiceRegisterStrategyCallback(id, &ControlsStrategyCallback); }, -1,
         kNone},
        {"GetVideoResolutionTable",
         [&] { return s->MediaServiceGetVideoResolutionTable(id, &table); }, -1, kNone},
        {"GetVideoResolutionTable null",
         [&] { return s->MediaServiceGetVideoResolutionTable(id, nullptr); }, -1,
         "pstStrategyParams is null"},
        {"SetPxtTunnelForDataconf", [&] { return s->SetPxtTunnelForDataconf(id, 1); }, -1, kNone},
        {"SetCabacEnableEx", [&] { return s->SetCabacEnableEx(id, 1, 0); }, -1, kNone},
        {"SetFaceBeauty", [&] { return s->SetFaceBeauty(id, 3); }, -1, kNone},
        {"UpdateLocalAddr", [&] { return s->UpdateLocalAddr(id, "10.0.0.1", 8); }, -1, kNone},
        {"ReleaseRTPIndex", [&] { return s->ReleaseRTPIndex(id); }, -1, "ssd invalid \n"},
        {"ResetVideoParamByData", [&] { return s->ResetVideoParamByData(id); }, -1,
         "pSession is null!"},
        {"StartAntiLossCaps",
         [&] {
             s->StartAntiLossCaps(id, 1, 3, MEDIA_DIR_SEND);
             return 0;
         },
         0, "The Session is not founded."},
    });
    EXPECT_TRUE(svcprobe::Calls().empty());
}

TEST_F(ServiceControlsTest, ALiveSessionWithoutStreamsPassesTheSessionsResultsOn)
{
    const uint32_t id = NewSession();
    CMediaSession *session = Session(id);
    ASSERT_NE(session->GetVideoParamsPtr(), nullptr);
    session->GetVideoParamsPtr()->m_uiTmmbrBandWidth = 640;
    unsigned int buffer = 0;
    CMediaService *s = Svc();
    tagMEDIA_S_DOWN_STREAM_INFO down{};
    down.ulNum = 2;
    tagVideoResolutionTbl table{};
    ExpectControlRows({
        // No stream is open: the handles are null.
        {"RecvTmmbr main", [&] { return s->RecvTmmbr(id, 0, 300); }, -1,
         "pHandle((nil)) or pVideo(0x"},
        {"RecvTmmbr aux", [&] { return s->RecvTmmbr(id, 1, 300); }, -1,
         "pHandle((nil)) or pVideo(0x"},
        {"SetZentaAuxMTU", [&] { return s->SetZentaAuxMTU(id, 1200); }, -1,
         "pHandle((nil)) or pVideo(0x"},
        {"SetTmmbr video", [&] { return s->SetTmmbr(id, MEDIA_CHANNEL_VIDEO, 300); }, 1,
         "SetTmmbr failed!"},
        {"SetTmmbr audio", [&] { return s->SetTmmbr(id, MEDIA_CHANNEL_AUDIO, 300); }, 0,
         "enMediaType not support"},
        {"GetVideoTmmbrBuffer", [&] { return s->GetVideoTmmbrBuffer(id, &buffer); }, 0, ""},
        {"GetVideoTmmbrBuffer null", [&] { return s->GetVideoTmmbrBuffer(id, nullptr); }, 1,
         "GetVideoTmmbrBuffer failed!"},
        {"ResetOutputDevice", [&] { return s->ResetOutputDevice(id); }, -1,
         "ResetOutputDevice failed!"},
        {"RegisterStrategyCallback null",
         [&] { return s->MediaServiceRegisterStrategyCallback(id, nullptr); }, -1, ""},
        {"RegisterStrategyCallback",
         [&] { return s->MediaServiceRegisterStrategyCallback(id, &ControlsStrategyCallback); }, 0,
         ""},
        {"GetVideoResolutionTable",
         [&] { return s->MediaServiceGetVideoResolutionTable(id, &table); }, 0, ""},
        // The auxiliary flag picks the data stream, whose handle is missing.
        {"SetCabacEnableEx aux", [&] { return s->SetCabacEnableEx(id, 1, 1); }, -1,
         "SetCabacEncoderEx failed!"},
        {"SetFaceBeauty", [&] { return s->SetFaceBeauty(id, 3); }, -1, "SetFaceBeauty failed!"},
        {"SetMixingAudio", [&] { return s->SetMixingAudio(id, 1); }, -1, ""},
        {"GetMixingAudio", [&] { return s->GetMixingAudio(id); }, 1, ""},  // kept for the open
        {"ResetVideoParamByData", [&] { return s->ResetVideoParamByData(id); }, -1,
         "handle is null!"},
    });
    EXPECT_EQ(buffer, 640u);

    // The watch requests are logged as the host counts them, before the strategy sees them,
    // but never past the record's rows (the session then refuses the count); an exact-size
    // record shows an over-read.
    auto up = std::make_unique<tagMEDIA_S_UP_STREAM_INFO>();
    for (uint32_t i = 0; i < MEDIA_UP_STREAM_NUM; ++i) {
        up->astRow[i] = {100 + i, 360, 640, 512, static_cast<uint16_t>(i % 2)};
    }
    const struct {
        uint32_t count;
        int result;
        const char *next;  // the first line after the rows
    } ups[] = {{3, 0, "[svcwatch-req]"}, {1000, 1, "MediaSessionSetAllUpStream failed!"}};
    for (const auto &u : ups) {
        const uint32_t count = u.count;
        up->ulNum = count;
        mediatest::LogCapture log;
        EXPECT_EQ(s->MediaServiceSetAllUpStream(id, up.get()), u.result) << count;
        std::vector<mediatest::LogLine> rows = log.With("kbps");
        ASSERT_EQ(rows.size(), std::min<size_t>(count, MEDIA_UP_STREAM_NUM)) << count;
        EXPECT_EQ(rows[0].level, kInf);
        EXPECT_NE(rows[0].text.find("100 360*640 512kbps 0"), std::string::npos) << rows[0].text;
        EXPECT_NE(rows[2].text.find("102 360*640 512kbps 0"), std::string::npos) << rows[2].text;
        EXPECT_EQ(log.With("MediaSessionSetAllUpStream failed!").size(), u.result != 0 ? 1u : 0u);
        // Every row line comes before what the session logs.
        const std::vector<mediatest::LogLine> all = log.Get();
        size_t last = 0;
        size_t next = all.size();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].text.find("kbps ") != std::string::npos) {
                last = i;
            }
            if (next == all.size() && all[i].text.find(u.next) != std::string::npos) {
                next = i;
            }
        }
        EXPECT_LT(last, next) << count;
    }
    {
        mediatest::LogCapture log;
        EXPECT_EQ(s->MediaServiceSetAllDownStream(id, &down), 0);
        EXPECT_TRUE(log.Once("count:2", kInf));
        EXPECT_TRUE(log.With("failed!").empty());
    }
    EXPECT_TRUE(svcprobe::Calls().empty());
}

TEST_F(ServiceControlsTest, StreamControlsReachTheServicesWithTheSessionsHandles)
{
    StartBoth();
    const uint32_t id = NewSession();
    CMediaSession *session = Session(id);
    int audio = 0;
    int video = 0;
    session->SetAudioHandle(&audio);
    session->SetVideoHandle(&video);
    CMediaService *s = Svc();
    svcprobe::Reset();

    // Face beauty for id 0 is the device's, with no session and a null handle.
    EXPECT_EQ(s->SetFaceBeauty(0, 7), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVSetFaceBeauty", 1));
    CallRecord beauty = svcprobe::CallsOf("MMVSetFaceBeauty").at(0);
    EXPECT_EQ(beauty.Arg<void *>(0), nullptr);
    EXPECT_EQ(beauty.Arg<uint32_t>(1), 7u);
    // A session's goes with its video handle.
    EXPECT_EQ(s->SetFaceBeauty(id, 4), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVSetFaceBeauty", 2));
    EXPECT_EQ(svcprobe::CallsOf("MMVSetFaceBeauty").at(1).Arg<void *>(0), &video);

    // FEC: audio on for method 1, off for any other; video streams only log.
    const struct {
        uint32_t method;
        uint32_t type;
        const char *info;
        const char *error;
        int fec;  // the switch posted, -1 none
    } fec[] = {
        {1, 3, "enAntiFecMethod 1, uiStreamType 3", "", 1},
        {2, 3, "enAntiFecMethod 2, uiStreamType 3", "", 0},
        {1, 1, "enAntiFecMethod 1, uiStreamType 1", "", -1},
        {1, 2, "enAntiFecMethod 1, uiStreamType 2", "handle is null uiStreamType is 2.", -1},
        {1, 4, "", "uiStreamType[4] is err.", -1},
    };
    size_t posted = 0;
    for (const auto &f : fec) {
        mediatest::LogCapture log;
        s->StartAntiLossCaps(id, f.method, f.type, MEDIA_DIR_SEND);
        if (f.info[0] != '\0') {
            EXPECT_TRUE(log.Once(f.info, kInf));
        }
        if (f.error[0] != '\0') {
            EXPECT_TRUE(log.Once(f.error, kErr));
        }
        if (f.fec >= 0) {
            ++posted;
            ASSERT_TRUE(svcprobe::WaitCalls("MMASetAudioFec", posted));
            CallRecord c = svcprobe::CallsOf("MMASetAudioFec").back();
            EXPECT_EQ(c.Arg<void *>(0), &audio);
            EXPECT_EQ(c.Arg<int32_t>(1), f.fec);
        }
    }

    // The RTP index goes back to the audio service, whose answer is the result.
    svcprobe::SetResult("MMAReleaseIndex", 9);
    {
        mediatest::LogCapture log;
        EXPECT_EQ(s->ReleaseRTPIndex(id), 9);
        EXPECT_TRUE(log.Once("ReleaseIndex", kInf));
    }
    EXPECT_EQ(svcprobe::CallsOf("MMAReleaseIndex").size(), 1u);

    // The encoder settings are re-applied through the video thread, whatever it answers.
    EXPECT_EQ(s->ResetVideoParamByData(id), 0);
    // A main-stream TMMBR is posted; the auxiliary one still lacks its handle.
    EXPECT_EQ(s->RecvTmmbr(id, 0, 300), 0);
    EXPECT_EQ(s->RecvTmmbr(id, 1, 300), -1);

    // Mixing goes to the audio channel and is kept.
    EXPECT_EQ(s->SetMixingAudio(id, 1), 0);
    EXPECT_EQ(s->GetMixingAudio(id), 1);
    EXPECT_TRUE(svcprobe::CallsOf("MMASetAudioFec").size() == posted);
}

}  // namespace
