// Video control's direct calls against the probe services: each operation reaches its function
// on the caller's thread with the arguments it was given and passes the result on (or only
// traces), without the library each gives 0 with its missing-function line; the extended
// record request answered on the calling thread; the codec list's 32-bit count.
#include "MediaVideoDefine.h"
#include "MediaVideoParams.h"
#include "video_ctl_fixture.h"

namespace {

using ctltest::A;
using ctltest::Arg;
using ctltest::Bytes;
using ctltest::kAny;
using mediatest::kErr;
using svcprobe::CallRecord;
using videoctl::kHandle;
using videoctl::VideoCtlTest;

// What the probe answers in the table: a failure, so that failure lines show.
constexpr int kFail = 7;

// The values the operations are given.
struct Inputs {
    Inputs()
    {
        memset(&record, 0, sizeof(record));
        strcpy(record.acFileName, "/tmp/call.mp4");
        record.uiRecordMode = 2;
        record.uiAction = 1;
        record.hMmv = reinterpret_cast<void *>(uintptr_t{0x4D4D});
    }
    uint32_t count = 0;
    unsigned long rtp = 0;
    tagMMVRECORDEXPARAMS record;
    CMediaVideoDeviceCapsList devices;
    CMediaVideoCodecCapsList codecs;
    CMediaVideoCaptureInfo captures;
    CMediaVideoCaptureCaps camera;
    CMediaVideoCodecCaps codec;
    CMediaVideoParams params;
    int linked = 0;
};

// One operation: its call, the function it reaches (none for those that only trace) with which
// arguments, its result with the probe answering kFail, whether it traces, the lines it logs.
struct Row {
    std::string method;
    const char *function;
    std::function<int()> call;
    std::vector<Arg> args;
    int bound;
    bool traced;
    std::vector<std::string> lines;
};

template <class R>
int I(R value)
{
    return static_cast<int>(value);
}

std::vector<Row> Rows(Inputs &in)
{
    CVideo *v = svctest::Service()->GetVideoPtr();
    void *vm = reinterpret_cast<void *>(uintptr_t{0x1234});
    void *app = kHandle;
    const char *none = nullptr;
    return {
        {"GetDeviceNum",
         "MMVGetCaptureCount",
         [&in, v] { return I(v->GetDeviceNum(in.count)); },
         {A(&in.count)},
         kFail,
         false,
         {}},
        {"GetDeviceCaps",
         "MMVGetCaptureCount",
         [&in, v] { return v->GetDeviceCaps(in.devices); },
         {kAny},
         kFail,
         false,
         {"GetNumDevices failed:7"}},
        {"SetDeviceCaps",
         none,
         [&in, v] { return v->SetDeviceCaps(1, in.camera); },
         {},
         0,
         false,
         {}},
        {"GetCodecsCaps",
         "MMVGetCodecsCount",
         [&in, v] { return v->GetCodecsCaps(in.codecs); },
         {kAny},
         kFail,
         false,
         {}},
        {"SetCodecsCaps",
         none,
         [&in, v] { return v->SetCodecsCaps(1, in.codec); },
         {},
         0,
         false,
         {}},
        {"PxtInitSubTunnel",
         "MMVPxtInitSubTunnel",
         [v] { return I(v->PxtInitSubTunnel()); },
         {},
         kFail,
         false,
         {}},
        {"PxtUninitSubTunnel",
         "MMVPxtUninitSubTunnel",
         [v] { return I(v->PxtUninitSubTunnel()); },
         {},
         kFail,
         false,
         {}},
        {"PxtBindSubTunnel",
         "MMVPxtBindSubTunnel",
         [v] { return I(v->PxtBindSubTunnel(3, -2, 1)); },
         {A(3u), A(0xFFFFFFFEu), A(1u)},
         kFail,
         false,
         {}},
        {"SetKwtOrPxtTunnel",
         "MMVInitTunnel",
         [v] { return I(v->SetKwtOrPxtTunnel(2)); },
         {},
         kFail,
         true,
         {"set InitTunnel failed, errcode: 7"}},
        {"GetCaptureCaps",
         "MMVGetCaptureCount",
         [&in, v] { return v->GetCaptureCaps(in.captures); },
         {kAny},
         -1,
         true,
         {"getCaptureCount failed, errcode: 7"}},
        {"SetIpcHandle",
         none,
         [v] { return v->SetIpcHandle(9); },
         {},
         0,
         true,
         {"SetIpcHandle 9 success"}},
        {"RecordEx",
         "MMVRecordEx",
         [&in, v] { return v->RecordEx(&in.record, kHandle); },
         {A(&in.record), A(in.record.hMmv)},
         -1,
         true,
         {"msg return fail!"}},
        {"VideoControl", none, [v] { return v->VideoControl(kHandle, 1, 2, 3); }, {}, 0, true, {}},
        {"UpdateCodec",
         none,
         [&in, v] { return v->UpdateCodec(kHandle, &in.params, 1); },
         {},
         0,
         true,
         {}},
        {"GetRecvRtpNum",
         "MMVGetRecvRtpNum",
         [&in, v] { return I(v->GetRecvRtpNum(kHandle, &in.rtp)); },
         {A(kHandle), A(&in.rtp)},
         kFail,
         false,
         {}},
        {"SendKeyFrame", none, [v] { return v->SendKeyFrame(kHandle); }, {}, 0, true, {}},
        {"SetEnableAutoTest",
         "MMVEnableAutoTest",
         [v] { return I(v->SetEnableAutoTest(1)); },
         {A(1u)},
         kFail,
         true,
         {}},
        {"SetBackgrounded",
         "MMVSetBackgrounded",
         [v] { return I(v->SetBackgrounded(-1)); },
         {A(0xFFFFFFFFu)},
         kFail,
         true,
         {"SetBackgrounded -1"}},
        {"SetDotdataCollectDuration",
         "MMVSetDotdataCollectDuration",
         [v] { return I(v->SetDotdataCollectDuration(30)); },
         {A(30u)},
         kFail,
         true,
         {"SetDotdataCollectDuration failed, errcode: 7"}},
        {"GetHdEncoderMaxCount",
         "MMVGetHdEncoderMaxCount",
         [&in, v] { return I(v->GetHdEncoderMaxCount(&in.count)); },
         {A(&in.count)},
         kFail,
         true,
         {"GetHdEncoderMaxCount failed, errcode: 7"}},
        {"SetEncoderMaxCap",
         none,
         [v] { return v->SetEncoderMaxCap(kHandle, nullptr); },
         {},
         0,
         true,
         {}},
        {"SetReqIdrUpdateDataWin",
         none,
         [v] { return v->SetReqIdrUpdateDataWin(1); },
         {},
         0,
         true,
         {}},
        {"SetLinkedInfo",
         none,
         [&in, v] { return v->SetLinkedInfo(kHandle, &in.linked, 4); },
         {},
         0,
         true,
         {}},
        {"SetVideoSendECPkt",
         "MMVSetEnableECPkt",
         [v] { return I(v->SetVideoSendECPkt(1)); },
         {A(1u)},
         kFail,
         true,
         {}},
        {"SetVideoAppState",
         "MMVSetAppState",
         [v] { return I(v->SetVideoAppState(2)); },
         {A(2u)},
         kFail,
         true,
         {}},
        {"SetNeedRemainFrame",
         none,
         [v] { return v->SetNeedRemainFrame(kHandle, 1, 2); },
         {},
         0,
         true,
         {}},
        {"SetCabacEnable", none, [v] { return v->SetCabacEnable(1); }, {}, 0, true, {}},
        {"SetCPULevel",
         "MMVSetCPULevel",
         [v] { return I(v->SetCPULevel(3)); },
         {A(3u)},
         kFail,
         true,
         {}},
        {"SetAndroidObjectsForVideo",
         "MMVSetAndroidObjectsForVideo",
         [=] { return I(v->SetAndroidObjectsForVideo(vm, app)); },
         {A(vm), A(app)},
         kFail,
         true,
         {}},
    };
}

using VideoDirectTest = ctltest::FreshJournal<VideoCtlTest>;

TEST_F(VideoDirectTest, EachOperationReachesItsFunctionOrOnlyTraces)
{
    Inputs in;
    std::vector<Row> rows = Rows(in);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.method);
        svcprobe::Reset();
        if (r.function != nullptr) {
            svcprobe::SetResult(r.function, kFail);
        }
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.bound);
        std::vector<CallRecord> calls = svcprobe::Calls();
        ASSERT_EQ(calls.size(), r.function == nullptr ? 0u : 1u);
        if (r.function != nullptr) {
            EXPECT_EQ(calls[0].name, r.function);
            EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
            ASSERT_EQ(calls[0].args.size(), r.args.size());
            for (size_t i = 0; i < r.args.size(); ++i) {
                if (r.args[i].has_value()) {
                    EXPECT_EQ(calls[0].args[i], *r.args[i]) << "argument " << i;
                }
            }
        }
        EXPECT_EQ(ctltest::EnteredOnce(log, r.method), r.traced);
        for (const std::string &line : r.lines) {
            EXPECT_EQ(log.With(line).size(), 1u) << line << log.Dump();
        }
    }

    ASSERT_EQ(MediaunLoadVideo(), 0);
    svcprobe::Reset();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.method);
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), 0);
        if (r.function != nullptr) {
            EXPECT_TRUE(log.Once(std::string("function: [") + r.function + "] not found", kErr));
        }
    }
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// The request is answered on the calling thread: the service is given the caller's record with
// the handle in its last word (the whole pointer) and the handle the caller filled in; its
// result decides.
TEST_F(VideoDirectTest, RecordExIsAnsweredOnTheCallingThread)
{
    Inputs in;
    const std::vector<uint8_t> before = Bytes(in.record);
    svcprobe::CopyRecord("MMVRecordEx", 0);
    mediatest::LogCapture log;
    EXPECT_EQ(Main()->RecordEx(&in.record, kHandle), 0);
    EXPECT_EQ(in.record.pulRecordCallBack, static_cast<uintptr_t *>(kHandle));
    tagMMVRECORDEXPARAMS want = in.record;
    memcpy(&want, before.data(), offsetof(tagMMVRECORDEXPARAMS, pulRecordCallBack));
    EXPECT_EQ(Bytes(in.record), Bytes(want));  // nothing else changed
    std::vector<CallRecord> calls = svcprobe::CallsOf("MMVRecordEx");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
    EXPECT_EQ(calls[0].Arg<tagMMVRECORDEXPARAMS *>(0), &in.record);
    EXPECT_EQ(calls[0].Arg<void *>(1), in.record.hMmv);
    EXPECT_EQ(calls[0].copies.at(0), Bytes(in.record));

    svcprobe::SetResult("MMVRecordEx", 5);
    EXPECT_EQ(Main()->RecordEx(&in.record, kHandle), -1);
    EXPECT_TRUE(log.Once("msg return fail!", kErr));
    EXPECT_EQ(Main()->RecordEx(nullptr, kHandle), -1);
    EXPECT_TRUE(log.Once("pstRecord PTR is Null.", kErr));
    EXPECT_EQ(svcprobe::CallsOf("MMVRecordEx").size(), 2u);
}

// The receive counter is as wide as the caller's word: all of it is the service's.
TEST_F(VideoDirectTest, ReceiveCounterIsWrittenWhole)
{
    const unsigned long count = static_cast<unsigned long>(0x0000000500000003ull);
    svcprobe::SetOutput("MMVGetRecvRtpNum", 1, 0, Bytes(count));
    unsigned long got = ~0UL;
    EXPECT_EQ(Main()->GetRecvRtpNum(kHandle, &got), 0u);
    EXPECT_EQ(got, count);
}

// The codec count comes as 32 bits into the list's 16: every codec is added whatever its query
// gave, the last query's result is returned, and a count the list cannot hold is cut.
TEST_F(VideoDirectTest, CodecListTakesTheServicesCount)
{
    CMediaVideoCodecCapsList list;
    tagMMVCODECCAPS h264{};
    strcpy(h264.acCodecName, "H264");
    h264.uiPayloadType = 106;
    svcprobe::SetOutput("MMVGetCodecsCount", 0, 0, Bytes(uint32_t{2}));
    svcprobe::SetOutput("MMVGetCodecCaps", 1, 0, Bytes(h264));
    svcprobe::SetResults("MMVGetCodecCaps", {0, 9});
    EXPECT_EQ(Main()->GetCodecsCaps(list), 9);
    EXPECT_EQ(list.m_usCodecNum, 2u);
    ASSERT_EQ(list.m_vecCodec.size(), 2u);
    EXPECT_EQ(list.m_vecCodec[1]->m_strCodecName, "H264");
    EXPECT_EQ(svcprobe::CallsOf("MMVGetCodecCaps").at(1).Arg<uint32_t>(0), 1u);

    // A count query that fails ends the list there, with the count as written.
    svcprobe::Reset();
    svcprobe::SetOutput("MMVGetCodecsCount", 0, 0, Bytes(uint32_t{0x00010002}));
    svcprobe::SetResult("MMVGetCodecsCount", 4);
    mediatest::LogCapture log;
    EXPECT_EQ(Main()->GetCodecsCaps(list), 4);
    EXPECT_TRUE(list.m_vecCodec.empty());
    EXPECT_EQ(list.m_usCodecNum, 0xFFFFu);
    EXPECT_TRUE(log.Once("codec count 65538 above 65535", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMVGetCodecCaps").empty());
}

}  // namespace
