// A conference host's video through the media API over the probe services, as nuv_media_api.h
// tells it ("Conference video", "Processor load", "The auxiliary video"): which watch requests
// bring notification 116, what the window tables answer, the processor steps a host makes, seen
// in the up streams posted to the video service and in the notifications; and the auxiliary
// video, whose pre-open and control are refused, never answered as if they had bound or applied
// something.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "media_log_capture.h"
#include "mmv_records.h"
#include "svc_strategy.h"

namespace apiconference {

using mediatest::kErr;

constexpr uint32_t kSsrc = 0x100;

_MEDIA_NET_ADDR_S Local()
{
    _MEDIA_NET_ADDR_S a;
    memset(&a, 0, sizeof(a));
    a.enAddrType = MEDIA_ADDR_IPV4;
    strcpy(a.unAddrIP.addrIpV4, "127.0.0.1");
    return a;
}

class ApiConferenceTest : public apitest::ApiTest {
protected:
    void TearDown() override
    {
        if (id_ != 0) {
            svctest::Service()->DeleteSession(id_);  // the stop leaves sessions
        }
        ApiTest::TearDown();
    }
    // The layer started with the main video's port range and the host's callback, and a call.
    void OpenConference()
    {
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        ASSERT_NO_FATAL_FAILURE(OpenCall());
    }
    void StartLayer()
    {
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        _MediaConfig config;
        memset(&config, 0, sizeof(config));
        config.uiParamMask = MEDIA_CONFIG_VIDEO;
        config.stVideoConfig.uiParamMask = MEDIA_VIDEO_CONFIG_PORTS;
        config.stVideoConfig.usStartPort = 42000;
        config.stVideoConfig.usEndPort = 42999;
        ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
        ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host_), MEDIA_RET_OK);
    }
    // A session whose multi-stream video stream is open. The probes' journal starts afresh.
    void OpenCall()
    {
        ASSERT_EQ(MEDIA_CreateSession(&id_), MEDIA_RET_OK);
        _MEDIA_NET_ADDR_S local = Local();
        ASSERT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_VIDEO, &local), 0);

        svcprobe::Reset();
        void *const handle = reinterpret_cast<void *>(uintptr_t{0x7C7C7C7C});
        std::vector<uint8_t> handleBytes(sizeof(handle));
        memcpy(handleBytes.data(), &handle, sizeof(handle));
        svcprobe::SetOutput("MMVOpenChannel", 0, 0, handleBytes);
        svcprobe::CopyRecord("MMVUpdateSvcUpStream", 1);
        host_.Clear();
        tagMEDIA_STREAM_PARAMS stream;
        memset(&stream, 0, sizeof(stream));
        stream.enMediaType = MEDIA_CHANNEL_VIDEO;
        stream.bandwidth = 2000;
        stream.stVideo.uiWidth = 960;
        stream.stVideo.uiHeight = 540;
        stream.stVideo.uiFrameRate = 15;
        stream.stVideo.uiSvcSwitch = 1;
        stream.stVideo.uiSsrcSendStart = kSsrc;
        stream.stVideo.uiSsrcSendEnd = kSsrc + 0xFF;
        stream.stVideo.stRemoteAddr.enAddrType = MEDIA_ADDR_IPV4;
        strcpy(stream.stVideo.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
        stream.stVideo.stRemoteAddr.usRtpPort = 7000;
        ASSERT_EQ(MEDIA_OpenStream(id_, &stream), 0);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVOpenStream", 1));
    }
    // The hang-up of the call.
    void EndCall()
    {
        EXPECT_EQ(MEDIA_CloseStream(id_, MEDIA_CHANNEL_VIDEO), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id_), 0);
        id_ = 0;
    }
    // A watch request set of one row, or of none for width 0.
    int Watch(const char *seqNo, uint16_t width, uint16_t height)
    {
        tagMEDIA_S_UP_STREAM_INFO watch;
        memset(&watch, 0, sizeof(watch));
        snprintf(watch.acSeqNo, sizeof(watch.acSeqNo), "%s", seqNo);
        watch.ulNum = width != 0 ? 1 : 0;
        watch.astRow[0] = {kSsrc, height, width, 0, 0};
        const tagMEDIA_S_SVC_STREAM up = {MEDIA_STREAM_DIR_UP, MEDIA_CHANNEL_VIDEO, &watch};
        return MEDIA_UpdateStream(id_, &up);
    }
    // The watch responses the host got, in order.
    std::vector<tagMEDIA_S_UP_STREAM_INFO> Responses()
    {
        std::vector<tagMEDIA_S_UP_STREAM_INFO> out;
        for (const notifytest::Received &r : host_.OfType(MEDIA_NTF_RESP_UP_STREAM)) {
            tagMEDIA_S_UP_STREAM_INFO answer;
            memcpy(&answer, r.record.aucPayload, sizeof(answer));
            out.push_back(answer);
        }
        return out;
    }
    // The width of the largest layer of the n-th up-stream table the video thread handed the
    // video service (from 1), once it came.
    uint16_t SentWidth(size_t n)
    {
        if (!svcprobe::WaitCalls("MMVUpdateSvcUpStream", n)) {
            return 0;
        }
        const tagMMVSVCRESOLUTIONTABLE table =
            svcprobe::CallsOf("MMVUpdateSvcUpStream")[n - 1].Copy<tagMMVSVCRESOLUTIONTABLE>(1);
        uint16_t width = 0;
        for (uint32_t i = 0; i < std::min<uint32_t>(table.uiNum, MMV_SVC_STREAM_NUM); ++i) {
            width = std::max(width, table.astStream[i].usWidth);
        }
        return width;
    }

    uint32_t id_ = 0;
    notifytest::Host host_;
};

// 116 answers a watch request set whose chosen layers change, and only that: a set repeating
// the last one but for its sequence text is refused as a repeat, one whose rows differ but
// choose the same layers is taken without an answer, and an empty one stops every layer.
TEST_F(ApiConferenceTest, OnlyAChangeOfLayersIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(OpenConference());
    EXPECT_EQ(Watch("seq-0", 0, 0), MEDIA_RET_FAIL);  // repeats the empty start
    ASSERT_EQ(Watch("seq-1", 960, 540), 0);
    ASSERT_EQ(SentWidth(1), 960);
    std::vector<tagMEDIA_S_UP_STREAM_INFO> answers = Responses();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_STREQ(answers[0].acSeqNo, "seq-1");

    EXPECT_EQ(Watch("seq-2", 960, 540), MEDIA_RET_FAIL);  // a repeat
    EXPECT_EQ(Watch("seq-3", 964, 544), MEDIA_RET_OK);    // the same layer, 960x540
    EXPECT_EQ(Watch("seq-4", 640, 360), MEDIA_RET_OK);    // a smaller layer
    EXPECT_EQ(SentWidth(2), 640);
    answers = Responses();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_STREQ(answers[1].acSeqNo, "seq-4");
    EXPECT_EQ(Watch("seq-5", 0, 0), MEDIA_RET_OK);
    EXPECT_EQ(SentWidth(3), 0) << "no layer left";
    EXPECT_EQ(Responses().size(), 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMVUpdateSvcUpStream").size(), 3u);
}

// One processor step of the host's, as the header shows it; the level moved to.
unsigned short StepProcessor(uint32_t result)
{
    unsigned short level = 99;
    SvcStrategyUpdataMaxUpStreamByCpuAdapterCb(nullptr, CPUADAPTER_ITEM_VIDEO, result, &level);
    return level;
}

// The host steps the processor adaptation as the header shows: each lowering caps the largest
// layer one level down (960x540, 480x270, 160x90 with the built-in table for up to two HD
// encoders) and answers the far end anew; a lowering at the lowest level asks the host to close
// its camera (117, word 0); raising climbs back. The next call of the process adapts as well.
TEST_F(ApiConferenceTest, ProcessorStepsMoveTheLargestLayer)
{
    ASSERT_NO_FATAL_FAILURE(OpenConference());
    ASSERT_EQ(Watch("seq-1", 960, 540), 0);
    ASSERT_EQ(SentWidth(1), 960);
    struct Step {
        uint32_t result;        // CPUADAPTER_RESULT_...
        unsigned short level;   // the level moved to, 0 for none
        uint16_t width;         // the largest layer sent afterwards; 0: no new table
        size_t cameraRequests;  // 117 so far
    } const steps[] = {
        {CPUADAPTER_RESULT_LOWER, 2, 480, 0}, {CPUADAPTER_RESULT_LOWER, 1, 160, 0},
        {CPUADAPTER_RESULT_LOWER, 0, 0, 1},   {CPUADAPTER_RESULT_RAISE, 2, 480, 1},
        {CPUADAPTER_RESULT_RAISE, 3, 960, 1}, {CPUADAPTER_RESULT_RAISE, 0, 0, 1},
    };
    size_t tables = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(tables) +
                     (s.result == CPUADAPTER_RESULT_RAISE ? " raise" : " lower"));
        EXPECT_EQ(StepProcessor(s.result), s.level);
        if (s.width != 0) {
            EXPECT_EQ(SentWidth(++tables), s.width);
            EXPECT_EQ(Responses().size(), tables);
        }
        EXPECT_EQ(host_.OfType(MEDIA_NTF_SWITCH_LOCAL_CAMERA).size(), s.cameraRequests);
    }
    const std::vector<notifytest::Received> camera = host_.OfType(MEDIA_NTF_SWITCH_LOCAL_CAMERA);
    ASSERT_EQ(camera.size(), 1u);
    EXPECT_EQ(camera[0].record.uiSessionId, id_);
    uint32_t word = 99;
    memcpy(&word, camera[0].record.aucPayload, sizeof(word));
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(svcprobe::CallsOf("MMVUpdateSvcUpStream").size(), tables);

    EndCall();
    ASSERT_NO_FATAL_FAILURE(OpenCall());
    ASSERT_EQ(Watch("seq-1", 960, 540), 0);
    ASSERT_EQ(SentWidth(1), 960);
    EXPECT_EQ(StepProcessor(CPUADAPTER_RESULT_LOWER), 2);
    EXPECT_EQ(SentWidth(2), 480) << "the next call";
}

// Window tables: 0 windows is refused and reaches nothing; windows naming SSRC 0 are how every
// stream is taken down; more than 24 is refused before the session.
TEST_F(ApiConferenceTest, AWindowTableOfNoWindowsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenConference());
    struct Row {
        const char *what;
        uint32_t windows;
        uint32_t ssrc;
        int result;
        size_t posted;  // tables handed to the video service so far
    } const rows[] = {
        {"a window", 1, 0x500, MEDIA_RET_OK, 1},
        {"no window", 0, 0, MEDIA_RET_FAIL, 1},
        {"windows of SSRC 0", 2, 0, MEDIA_RET_OK, 2},
        {"25 windows", 25, 0x500, MEDIA_RET_NULL_PARAM, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        tagMEDIA_S_DOWN_STREAM_INFO down;
        memset(&down, 0, sizeof(down));
        down.ulNum = r.windows;
        for (uint32_t i = 0; i < std::min<uint32_t>(r.windows, 24); ++i) {
            down.astWnd[i].ulRender = static_cast<uintptr_t>(0x9000 + i);
            down.astWnd[i].ulSsrc = r.ssrc == 0 ? 0 : r.ssrc + i;
            down.astWnd[i].ulWidth = 320;
            down.astWnd[i].ulHeight = 180;
        }
        const tagMEDIA_S_SVC_STREAM svc = {MEDIA_STREAM_DIR_DOWN, MEDIA_CHANNEL_VIDEO, &down};
        EXPECT_EQ(MEDIA_UpdateStream(id_, &svc), r.result);
        EXPECT_TRUE(svcprobe::WaitCalls("MMVSetAllSvcRemoteRenders", r.posted));
        EXPECT_EQ(svcprobe::CallsOf("MMVSetAllSvcRemoteRenders").size(), r.posted);
    }
}

// The auxiliary video has no port range: its pre-open is refused, binds nothing and leaves no
// port 0 behind; the main video's range still serves the main video.
TEST_F(ApiConferenceTest, TheAuxiliaryVideosPreOpenIsRefusedAndBindsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartLayer());
    ASSERT_EQ(MEDIA_CreateSession(&id_), MEDIA_RET_OK);
    svcprobe::Reset();
    mediatest::LogCapture log;
    _MEDIA_NET_ADDR_S data = Local();
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_DATA, &data), -1);
    EXPECT_EQ(data.usRtpPort, 0);
    EXPECT_EQ(data.usRtcpPort, 0);
    EXPECT_TRUE(log.Once("no auxiliary port range", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMVPreOpen").empty());
    // Asked again it is refused again: the refusal left nothing behind that reads as bound.
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_DATA, &data), -1);
    EXPECT_EQ(data.usRtpPort, 0);
    // The main video, which has its range, is bound on it.
    _MEDIA_NET_ADDR_S video = Local();
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_VIDEO, &video), 0);
    EXPECT_EQ(video.usRtpPort, 42000);
    ASSERT_EQ(svcprobe::CallsOf("MMVPreOpen").size(), 1u);
}

// MEDIA_SecondVideoControl answers 1 unless the session has a data stream, which nothing in the
// layer opens (the test sets one in the session).
TEST_F(ApiConferenceTest, TheSecondVideoControlNeedsADataStream)
{
    ASSERT_NO_FATAL_FAILURE(StartLayer());
    ASSERT_EQ(MEDIA_CreateSession(&id_), MEDIA_RET_OK);
    svcprobe::Reset();
    tagMEDIA_S_VIDEO_CONTROL control;
    memset(&control, 0, sizeof(control));
    const struct {
        const char *what;
        uint32_t session;
        void *dataStream;
        int result;
        const char *line;  // its error line; null for none
    } rows[] = {
        {"unknown session", id_ + 1, nullptr, MEDIA_RET_FAIL, "pSession is null!"},
        {"no data stream", id_, nullptr, MEDIA_RET_FAIL, "has no data stream"},
        {"a data stream", id_, &control, MEDIA_RET_OK, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        svctest::Service()->GetSessionById(id_)->SetDataHandle(r.dataStream);
        control.uiSessionId = r.session;
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_SecondVideoControl(&control), r.result);
        if (r.line != nullptr) {
            EXPECT_TRUE(log.Once(r.line, kErr));
            EXPECT_TRUE(log.Once("DataControl fail", kErr));
        } else {
            EXPECT_TRUE(log.With("DataControl fail").empty()) << log.Dump();
        }
    }
    svctest::Service()->GetSessionById(id_)->SetDataHandle(nullptr);
    // The control reaches no service function, with or without a stream.
    EXPECT_TRUE(svcprobe::Calls().empty());
}

}  // namespace apiconference
