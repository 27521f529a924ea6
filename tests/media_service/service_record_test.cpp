// Recording at the service over the probe services: every record type with and without a
// session, the records that reach the audio and video services byte for byte, the results and
// the request's result word, the stops that follow the session's stored type, the conference
// record, the closes that stop a recording first, and the refused audio preview open.
#include <inttypes.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using svcprobe::CallRecord;
using svcsession::ServiceSessionTest;

constexpr char kRecFile[] = "/sdcard/rec/call.amr";
constexpr char kRecCodec[] = "AMR";
constexpr uint32_t kRecBandwidth = 64;
constexpr uint32_t kRecMixing = 1;
// Above 32 bits where pointers are: the value must reach the audio service whole.
constexpr uintptr_t kRecCallback = static_cast<uintptr_t>(0x12345678ABCDULL & UINTPTR_MAX);

class ServiceRecordTest : public ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        StartBoth();
    }
    void TearDown() override
    {
        CAudio::SetAudioITMSGCallback(&CMediaService::MediaSendAsynMsgToSelfCallBack);
        ServiceSessionTest::TearDown();
    }
    // A session with an open audio channel (both ways) and, when asked, a video stream.
    uint32_t RecordingSession(bool video)
    {
        const uint32_t id = NewSession();
        CMediaSession *s = Session(id);
        s->SetAudioHandle(&audio_);
        s->SetVideoHandle(video ? &video_ : nullptr);
        s->SetAudioTransOption(MEDIA_DIR_BOTH);
        s->m_uiMixingAudio = kRecMixing;
        s->GetAudioParamsPtr()->m_Encoder.m_uiBitRate = kRecBandwidth;
        return id;
    }
    static CStartRecord StartRequest(uint32_t id, uint16_t type)
    {
        CStartRecord r;
        r.m_uiSessionId = id;
        r.m_usRecordType = type;
        r.m_usCaptureIndex = 2;
        r.m_strFileName = kRecFile;
        r.m_strCodecName = kRecCodec;
        r.m_uiSampleFreq = 16000;
        r.m_uiBitRate = 12200;
        r.m_usFileSize = 300;
        return r;
    }
    // Every later probe call copies the records the service hands over; the video service
    // returns kRecCallback as the record callback.
    static void Watch()
    {
        svcprobe::Reset();
        svcprobe::CopyRecord("MMARecordStart", 1, sizeof(tagMMARECORDPARAMS));
        svcprobe::CopyRecord("MMVRecordEx", 0, sizeof(tagMMVRECORDEXPARAMS));
        svcprobe::CopyRecord("MMARecordEx", 0, sizeof(_RECORD_PARAMS_EX));
        svcprobe::CopyRecord("MMARecordFileEx", 1);
        svcprobe::OnCall("MMVRecordEx", [] {
            auto *rec = svcprobe::CallsOf("MMVRecordEx").back().Arg<tagMMVRECORDEXPARAMS *>(0);
            *rec->pulRecordCallBack = kRecCallback;
        });
    }
    // The probe calls once the posted ones (`posted` of MMARecordStart or MMARecordStop) came.
    static std::vector<std::string> RecCallNames(const char *posted, size_t count)
    {
        if (count != 0) {
            EXPECT_TRUE(svcprobe::WaitCalls(posted, count)) << posted;
        }
        return svcprobe::Names();
    }

    int audio_ = 0;
    int video_ = 0;
};

tagMMARECORDPARAMS RecChannel(uint32_t sw, bool full)
{
    tagMMARECORDPARAMS r;
    memset(&r, 0, sizeof(r));
    r.uiSwitch = sw;
    if (full) {
        strcpy(r.acFileName, kRecFile);
        r.uiMixing = kRecMixing;
        r.uiBandWidth = kRecBandwidth;
        strcpy(r.acCodecName, kRecCodec);
        r.uiSampleRate = 16000;
    }
    return r;
}

// A video record as the service fills it; the callback address word is compared apart.
tagMMVRECORDEXPARAMS RecVideo(bool file, uint32_t mode, uint32_t withAudio, uint32_t size,
                              uint32_t action, uint32_t stream, void *handle)
{
    tagMMVRECORDEXPARAMS r;
    memset(&r, 0, sizeof(r));
    if (file) {
        strcpy(r.acFileName, kRecFile);
    }
    r.uiRecordMode = mode;
    r.uiWithAudio = withAudio;
    r.uiFileSize = size;
    r.uiAction = action;
    r.uiStreamRecord = stream;
    r.hMmv = handle;
    return r;
}

template <class T>
::testing::AssertionResult SameBytes(const T &got, const T &want)
{
    if (memcmp(&got, &want, sizeof(T)) == 0) {
        return ::testing::AssertionSuccess();
    }
    std::string diff;
    const auto *g = reinterpret_cast<const uint8_t *>(&got);
    const auto *w = reinterpret_cast<const uint8_t *>(&want);
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (g[i] != w[i]) {
            diff +=
                " @" + std::to_string(i) + ":" + std::to_string(g[i]) + "!=" + std::to_string(w[i]);
        }
    }
    return ::testing::AssertionFailure() << "bytes differ" << diff;
}

// The video record that reached the probe, its callback address checked and blanked.
tagMMVRECORDEXPARAMS RecVideoCopy(size_t index = 0)
{
    std::vector<CallRecord> calls = svcprobe::CallsOf("MMVRecordEx");
    EXPECT_GT(calls.size(), index);
    if (calls.size() <= index) {
        return tagMMVRECORDEXPARAMS{};
    }
    tagMMVRECORDEXPARAMS r = calls[index].Copy<tagMMVRECORDEXPARAMS>(0);
    EXPECT_NE(r.pulRecordCallBack, nullptr);
    r.pulRecordCallBack = nullptr;
    EXPECT_EQ(calls[index].Arg<void *>(1), r.hMmv);
    return r;
}

TEST_F(ServiceRecordTest, EachRecordTypeReachesItsServiceWithItsRecord)
{
    const uint32_t withVideo = RecordingSession(true);
    const uint32_t audioOnly = RecordingSession(false);
    void *v = &video_;
    struct Row {
        uint32_t id;
        uint16_t type;
        int result;
        std::vector<std::string> calls;
        const char *line;  // info line of the outcome, or the error of a check ("" none)
    };
    const std::vector<Row> rows = {
        {0, 0, 0, {"MMARecordFileEx"}, "--StartRecord, audio start succeeded!"},
        {0, 4, 0, {"MMVRecordEx"}, "---StartRecord, video start successed!"},
        {0, 1, 3, {}, "--StartRecord, input params are invalid"},
        {0, 9, 3, {}, "--StartRecord, input params are invalid"},
        {withVideo, 0, 3, {}, ""},
        {audioOnly, 0, 7, {}, "---StartRecord, no video handle"},
        {withVideo, 1, 0, {"MMARecordStart"}, "---StartRecord audio, Record has started!"},
        {withVideo, 2, 0, {"MMARecordStart"}, "---StartRecord audio, Record has started!"},
        {withVideo, 3, 0, {"MMARecordStart"}, "---StartRecord audio, Record has started!"},
        {withVideo, 4, 3, {}, ""},
        {withVideo, 5, 0, {"MMVRecordEx"}, "---StartRecord video, Record has started!"},
        {withVideo, 6, 0, {"MMVRecordEx"}, "---StartRecord video, Record has started!"},
        {audioOnly, 5, 7, {}, "---StartRecord, no video handle"},
        {withVideo,
         7,
         0,
         {"MMVRecordEx", "MMASetRecordCallBack", "MMARecordStart"},
         "---StartRecord video and audio, audio has started!"},
        {withVideo,
         8,
         0,
         {"MMVRecordEx", "MMASetRecordCallBack", "MMARecordStart"},
         "---StartRecord video and audio, audio has started!"},
        {withVideo, 9, 3, {}, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("session " + std::to_string(r.id) + " type " + std::to_string(r.type));
        Watch();
        mediatest::LogCapture log;
        CStartRecord req = StartRequest(r.id, r.type);
        req.m_iResult = 5;
        EXPECT_EQ(Svc()->StartRecord(&req), r.result);
        EXPECT_EQ(req.m_iResult, r.result == 0 ? 0 : -1);
        const size_t posted = std::count(r.calls.begin(), r.calls.end(), "MMARecordStart");
        EXPECT_EQ(RecCallNames("MMARecordStart", posted), r.calls);
        if (r.line[0] != '\0') {
            EXPECT_TRUE(log.Once(r.line, r.result == 0 ? kInf : kErr));
        }
        if (r.id != 0) {
            EXPECT_EQ(Session(r.id)->m_uiRecordType, r.type);
        }
        switch (r.result != 0 ? 99 : r.type) {
        case 0: {
            CallRecord c = svcprobe::CallsOf("MMARecordFileEx").at(0);
            EXPECT_EQ(c.Arg<uint16_t>(0), 2u);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(c.copies.at(1).data())), kRecFile);
            EXPECT_EQ(c.Arg<uint32_t>(3), 16000u);
            EXPECT_EQ(c.Arg<int32_t>(4), 12200);
            break;
        }
        case 1:
        case 2:
        case 3: {
            const uint32_t sw = r.type == 1 ? 0x30000u : r.type == 2 ? 0x3u : 0x30003u;
            CallRecord c = svcprobe::CallsOf("MMARecordStart").at(0);
            EXPECT_EQ(c.Arg<void *>(0), &audio_);
            EXPECT_TRUE(SameBytes(c.Copy<tagMMARECORDPARAMS>(1), RecChannel(sw, true)));
            break;
        }
        case 4:
            EXPECT_TRUE(SameBytes(RecVideoCopy(), RecVideo(true, 0, 0, 0, 1, 0, nullptr)));
            break;
        case 5:
        case 6:
            EXPECT_TRUE(
                SameBytes(RecVideoCopy(), RecVideo(true, r.type == 5 ? 2 : 1, 0, 300, 1, 1, v)));
            break;
        case 7:
        case 8: {
            EXPECT_TRUE(
                SameBytes(RecVideoCopy(), RecVideo(true, r.type == 7 ? 2 : 1, 1, 300, 1, 0, v)));
            EXPECT_EQ(svcprobe::CallsOf("MMASetRecordCallBack").at(0).Arg<uintptr_t>(0),
                      kRecCallback);
            char text[96];
            snprintf(text, sizeof(text), "video has started, callback is %" PRIxPTR "!",
                     kRecCallback);
            EXPECT_TRUE(log.Once(text, kInf));
            CallRecord c = svcprobe::CallsOf("MMARecordStart").at(0);
            EXPECT_TRUE(SameBytes(c.Copy<tagMMARECORDPARAMS>(1), RecChannel(0x30003u, false)));
            break;
        }
        default:
            break;
        }
    }
}

TEST_F(ServiceRecordTest, TheSendAndReceiveSwitchesFollowTheSessionsTransportOption)
{
    const uint32_t id = RecordingSession(false);
    Session(id)->SetAudioTransOption(MEDIA_DIR_SEND);
    for (uint16_t type : {1, 2}) {
        Watch();
        CStartRecord req = StartRequest(id, type);
        EXPECT_EQ(Svc()->StartRecord(&req), 0);
        ASSERT_TRUE(svcprobe::WaitCalls("MMARecordStart", 1));
        EXPECT_EQ(svcprobe::CallsOf("MMARecordStart")[0].Copy<tagMMARECORDPARAMS>(1).uiSwitch,
                  type == 1 ? 0x30000u : 0u);
    }
}

TEST_F(ServiceRecordTest, ChecksComeInTheirOrder)
{
    struct Row {
        const char *name;
        uint32_t id;
        uint32_t conference;
        uintptr_t func;
        const char *file;
        int result;
        const char *error;
    };
    const uint32_t live = RecordingSession(true);
    const std::vector<Row> rows = {
        {"empty name, no such session", 4242, 0, 0, "", 8, "--StartRecord, filename is empty!"},
        {"empty name, id 0", 0, 0, 0, "", 8, "--StartRecord, filename is empty!"},
        {"no such session", 4242, 0, 0, kRecFile, 6, "---StartRecord, no session!"},
        {"conference without a callback", live, 1, 0, kRecFile, 3,
         "--StartRecord, RecordFunc is NULL!"},
    };
    for (const Row &r : rows) {
        Watch();
        mediatest::LogCapture log;
        CStartRecord req = StartRequest(r.id, 3);
        req.m_uiConference = r.conference;
        req.m_ulRecordFunc = r.func;
        req.m_strFileName = r.file;
        EXPECT_EQ(Svc()->StartRecord(&req), r.result) << r.name;
        EXPECT_EQ(req.m_iResult, -1) << r.name;
        EXPECT_TRUE(log.Once(r.error, kErr)) << r.name;
        EXPECT_TRUE(svcprobe::Calls().empty()) << r.name;
    }
    // A refused start still leaves its type in the session.
    EXPECT_EQ(Session(live)->m_uiRecordType, 0u);
    {
        mediatest::LogCapture log;
        EXPECT_EQ(Svc()->StartRecord(nullptr), -1);
        EXPECT_EQ(Svc()->StopRecord(nullptr), -1);
        EXPECT_TRUE(log.Once("pStartRecord is null", kErr));
        EXPECT_TRUE(log.Once("pStopRecord is null", kErr));
    }
    const uint32_t bare = NewSession();
    CStartRecord req = StartRequest(bare, 5);
    EXPECT_EQ(Svc()->StartRecord(&req), 7);
    EXPECT_EQ(Session(bare)->m_uiRecordType, 5u);
}

TEST_F(ServiceRecordTest, ASessionStopFollowsTheStoredType)
{
    const uint32_t id = RecordingSession(true);
    void *v = &video_;
    struct Row {
        uint16_t startType;
        int result;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows = {
        {3, 0, {"MMARecordStop"}},
        {7, 0, {"MMARecordStop", "MMVRecordEx"}},
        {5, 0, {"MMVRecordEx"}},
        {0, -1, {}},
        {9, -1, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("after type " + std::to_string(r.startType));
        const bool audio = r.startType == 3 || r.startType == 7;
        Watch();
        CStartRecord start = StartRequest(id, r.startType);
        (void)Svc()->StartRecord(&start);
        (void)RecCallNames("MMARecordStart", audio ? 1 : 0);
        Watch();
        CStopRecord stop;
        stop.m_uiSessionId = id;
        stop.m_usRecordType = 4;  // not read for a session
        stop.m_iResult = 5;
        EXPECT_EQ(Svc()->StopRecord(&stop), r.result);
        EXPECT_EQ(stop.m_iResult, r.result == 0 ? 0 : 5);
        // The audio stop runs on the audio thread, the video stop on this one: in any order.
        std::vector<std::string> names = RecCallNames("MMARecordStop", audio ? 1 : 0);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, r.calls);
        if (!svcprobe::CallsOf("MMARecordStop").empty()) {
            EXPECT_EQ(svcprobe::CallsOf("MMARecordStop")[0].Arg<void *>(0), &audio_);
        }
        if (!svcprobe::CallsOf("MMVRecordEx").empty()) {
            EXPECT_TRUE(SameBytes(RecVideoCopy(), RecVideo(false, 0, 0, 0, 0, 0, v)));
        }
    }
    // A session that never recorded, and an unknown one.
    const uint32_t fresh = NewSession();
    for (uint32_t sid : {fresh, 4242u}) {
        Watch();
        mediatest::LogCapture log;
        CStopRecord stop;
        stop.m_uiSessionId = sid;
        stop.m_iResult = 5;
        EXPECT_EQ(Svc()->StopRecord(&stop), sid == fresh ? -1 : 6);
        EXPECT_EQ(stop.m_iResult, sid == fresh ? 5 : -1);
        EXPECT_EQ(log.With("---StopRecord, no session!").size(), sid == fresh ? 0u : 1u);
        EXPECT_TRUE(svcprobe::Calls().empty());
    }
}

TEST_F(ServiceRecordTest, StopsWithoutASessionGoByTheRequestsType)
{
    struct Row {
        uint16_t type;
        int result;
        const char *name;
        const char *line;
    };
    for (const Row &r : std::vector<Row>{
             {0, 0, "MMARecordFileEx", "--StopRecord, audio stop succeeded!"},
             {4, 0, "MMVRecordEx", "--StopRecord, video stop succeeded!"},
             {9, 3, "", "--StopRecord, stop failed!"},
         }) {
        Watch();
        mediatest::LogCapture log;
        CStopRecord stop;
        stop.m_usRecordType = r.type;
        stop.m_usCaptureIndex = 1;
        EXPECT_EQ(Svc()->StopRecord(&stop), r.result) << r.type;
        EXPECT_EQ(stop.m_iResult, r.result == 0 ? 0 : -1) << r.type;
        EXPECT_TRUE(log.Once(r.line, kInf)) << r.type;
        EXPECT_EQ(svcprobe::Names(), r.name[0] == '\0' ? std::vector<std::string>{}
                                                       : std::vector<std::string>{r.name});
    }
    Watch();
    CStopRecord stop;
    stop.m_usCaptureIndex = 1;
    ASSERT_EQ(Svc()->StopRecord(&stop), 0);
    const CallRecord file = svcprobe::CallsOf("MMARecordFileEx").at(0);
    EXPECT_EQ(file.Arg<uint16_t>(0), 1u);
    EXPECT_EQ(file.Arg<const char *>(1), nullptr);
    // A refusal of the audio service is 9.
    svcprobe::SetResult("MMARecordFileEx", 1);
    EXPECT_EQ(Svc()->StopRecord(&stop), 9);
    EXPECT_EQ(stop.m_iResult, -1);
}

// A video record that started is not left running when the audio part of types 7 and 8 is
// refused, and a refused audio stop is not hidden by the video stop after it.
TEST_F(ServiceRecordTest, ARefusedAudioPartIsNotHiddenByTheVideoPart)
{
    const uint32_t id = RecordingSession(true);
    void *v = &video_;
    Watch();
    svcprobe::SetResult("MMASetRecordCallBack", 1);
    mediatest::LogCapture log;
    CStartRecord start = StartRequest(id, 7);
    EXPECT_EQ(Svc()->StartRecord(&start), 9);
    EXPECT_EQ(start.m_iResult, -1);
    EXPECT_TRUE(log.Once("---StartRecord video and audio, set audio callback failed!", kInf));
    EXPECT_EQ(svcprobe::Names(),
              (std::vector<std::string>{"MMVRecordEx", "MMASetRecordCallBack", "MMVRecordEx"}));
    EXPECT_TRUE(SameBytes(RecVideoCopy(1), RecVideo(false, 0, 0, 0, 0, 0, v)));

    // The audio start cannot be posted.
    Watch();
    CAudio::SetAudioITMSGCallback(nullptr);
    EXPECT_EQ(Svc()->StartRecord(&start), 9);
    EXPECT_TRUE(log.Once("---StartRecord video and audio, audio starte failed!", kInf));
    EXPECT_EQ(svcprobe::Names(),
              (std::vector<std::string>{"MMVRecordEx", "MMASetRecordCallBack", "MMVRecordEx"}));

    // The audio stop cannot be posted; the video stop runs and the result stays 9.
    Watch();
    CStopRecord stop;
    stop.m_uiSessionId = id;
    EXPECT_EQ(Svc()->StopRecord(&stop), 9);
    EXPECT_EQ(stop.m_iResult, -1);
    EXPECT_EQ(svcprobe::Names(), std::vector<std::string>{"MMVRecordEx"});
    EXPECT_TRUE(log.Once("---StopRecord audio, Record has not stoped!", kInf));
    EXPECT_TRUE(log.Once("---StopRecord video, Record has stoped!", kInf));
}

TEST_F(ServiceRecordTest, AConferenceRecordGivesTheAudioServicesAnswer)
{
    Watch();
    CStartRecord start;
    start.m_uiConference = 1;
    start.m_ulRecordFunc = kRecCallback;
    start.m_uiRecordUserWord = 77;
    start.m_strCodecName = std::string(40, 'c');
    EXPECT_EQ(Svc()->StartRecord(&start), 0);
    EXPECT_EQ(start.m_iResult, 0);
    _RECORD_PARAMS_EX want;
    memset(&want, 0, sizeof(want));
    memset(want.acCodecName, 'c', 30);
    want.uiSampleRate = 8000;
    want.uiAction = 1;
    want.ulRecordFunc = kRecCallback;
    want.uiRecordUserWord = 77;
    EXPECT_TRUE(SameBytes(svcprobe::CallsOf("MMARecordEx").at(0).Copy<_RECORD_PARAMS_EX>(0), want));

    CStopRecord stop;
    stop.m_uiConference = 1;
    stop.m_iResult = 5;
    EXPECT_EQ(Svc()->StopRecord(&stop), 0);
    EXPECT_EQ(stop.m_iResult, 0);
    memset(&want, 0, sizeof(want));
    want.uiSampleRate = 8000;
    want.uiAction = 2;
    EXPECT_TRUE(SameBytes(svcprobe::CallsOf("MMARecordEx").at(1).Copy<_RECORD_PARAMS_EX>(0), want));

    svcprobe::SetResult("MMARecordEx", 1);
    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->StartRecord(&start), 9);
    EXPECT_EQ(start.m_iResult, -1);
    EXPECT_EQ(Svc()->StopRecord(&stop), 9);
    EXPECT_EQ(stop.m_iResult, -1);
    EXPECT_TRUE(log.Once("--Conference StartRecord, start failed!", kInf));
    EXPECT_TRUE(log.Once("--Conference StopRecord, stop failed!", kInf));
}

TEST_F(ServiceRecordTest, ClosesStopTheRecordingFirstExceptSendOnlyAndIdZero)
{
    const uint32_t id = RecordingSession(true);
    struct Row {
        const char *name;
        std::function<int()> close;
        int result;
        bool stops;
    };
    CMediaService *s = Svc();
    const std::vector<Row> rows = {
        {"channel send", [&] { return s->CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND); },
         0, false},
        {"channel video receive",
         [&] { return s->CloseChannel(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV); }, 0, true},
        {"stream data", [&] { return s->CloseStream(id, MEDIA_CHANNEL_DATA); }, 0, true},
        {"channel id 0", [&] { return s->CloseChannel(0, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH); },
         -1, false},
        {"stream id 0", [&] { return s->CloseStream(0, MEDIA_CHANNEL_AUDIO); }, -1, false},
    };
    for (const Row &r : rows) {
        CStartRecord start = StartRequest(id, 5);
        ASSERT_EQ(s->StartRecord(&start), 0);
        Watch();
        mediatest::LogCapture log;
        EXPECT_EQ(r.close(), r.result) << r.name;
        EXPECT_EQ(svcprobe::CallsOf("MMVRecordEx").size(), r.stops ? 1u : 0u) << r.name;
        EXPECT_TRUE(svcprobe::CallsOf("MMARecordFileEx").empty()) << r.name;
        EXPECT_EQ(log.With("ssD invalid").size(), r.result == 0 ? 0u : 1u) << r.name;
    }
    mediatest::LogCapture log;
    EXPECT_EQ(s->CloseChannel(4242, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV), -1);
    EXPECT_TRUE(log.Once("---StopRecord, no session!", kErr));
    EXPECT_TRUE(log.Once("ssD invalid \n", kErr));
    // The stop's line comes before the close's.
    std::vector<std::string> order;
    for (const mediatest::LogLine &l : log.Get()) {
        for (const char *text : {"---StopRecord, no session!", "ssD invalid"}) {
            if (l.text.find(text) != std::string::npos) {
                order.push_back(text);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"---StopRecord, no session!", "ssD invalid"}));
}

TEST_F(ServiceRecordTest, ARefusedPreviewOpenLeavesNoSession)
{
    svcprobe::SetResult("MMAOpenChannel", 5);
    CStartAudioPreview start;
    start.m_Codec.m_strCodecName = "G722";
    start.m_Codec.m_uiPt = 9;
    start.m_uiPreviewId = 77;
    mediatest::LogCapture log;
    const int result = Svc()->StartAudioPreview(&start);
    EXPECT_NE(result, 0);
    EXPECT_EQ(start.m_uiPreviewId, 0u);
    EXPECT_TRUE(log.Once("StartAudioPreview, Open fail, errorcode=", kErr));
    EXPECT_EQ(Svc()->GetSessionByIndex(1), nullptr);
    EXPECT_EQ(Svc()->StartAudioPreview(nullptr), -1);
    EXPECT_TRUE(log.Once("pStartAudioPreview is null", kErr));
    CStopAudioPreview stop;
    EXPECT_EQ(Svc()->StopAudioPreview(&stop), 0);
    stop.m_uiPreviewId = 4242;
    EXPECT_EQ(Svc()->StopAudioPreview(&stop), 6);
    EXPECT_TRUE(log.Once("pSession is not exist!", kErr));
    EXPECT_EQ(Svc()->StopAudioPreview(nullptr), -1);
    CStartVideoPreview video;
    EXPECT_EQ(Svc()->StartVideoPreview(&video), -1);
    EXPECT_EQ(Svc()->StopVideoPreview(nullptr), -1);
    EXPECT_TRUE(log.Once("pStopVideoPreview is null", kErr));
}

}  // namespace
