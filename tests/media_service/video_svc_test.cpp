// Video control's multi-stream (SVC) operations against the probe services, beyond what the
// table of posted operations shows: counts that exceed the service's tables, render sets at and
// past what one message carries, and the arguments refused before anything is posted.
#include <memory>

#include "video_ctl_fixture.h"

namespace {

using ctltest::Bytes;
using ctltest::Cat;
using mediatest::kErr;
using videoctl::kHandle;
using videoctl::PostLog;
using videoctl::VideoCtlTest;

class VideoSvcTest : public VideoCtlTest {
protected:
    // The one record the named function was given on the video thread.
    template <class T>
    T Reached(const char *function)
    {
        EXPECT_TRUE(DrainVideo());
        std::vector<svcprobe::CallRecord> calls = svcprobe::CallsOf(function);
        EXPECT_EQ(calls.size(), 1u) << function;
        return calls.empty() ? T{} : calls[0].Copy<T>(1);
    }
};

// The strategy's tables are read within their own sizes and cut to the service's; one line
// tells of the cut. The host records sit on the heap at their exact sizes: a read past them
// stops the program under ASan.
TEST_F(VideoSvcTest, CountsAboveTheTablesAreCut)
{
    auto up = std::make_unique<tagMEDIA_S_SVC_RESOLUTION_TABLE>(videoctl::HostUpTable(17, 17));
    auto rates = std::make_unique<tagMEDIA_S_SVC_TMMBR_TABLE>(videoctl::HostTmmbr(25));
    svcprobe::CopyRecord("MMVUpdateSvcUpStream", 1);
    svcprobe::CopyRecord("MMVUpdateSvcBitRate", 1);
    svcprobe::CopyRecord("MMVSvcSendDownStreamTmmbr", 1);
    mediatest::LogCapture log;

    ASSERT_EQ(Main()->UpdateSvcUpStream(kHandle, up.get()), 0);
    auto table = Reached<tagMMVSVCRESOLUTIONTABLE>("MMVUpdateSvcUpStream");
    EXPECT_EQ(Bytes(table), Bytes(videoctl::ServiceUpTable(*up, 16, 16)));
    EXPECT_EQ(log.With("svc resolution table above 16 entries of 16 items").size(), 1u);
    // One entry too many items is cut as well.
    up->ulNum = 1;
    ASSERT_EQ(Main()->UpdateSvcUpStream(kHandle, up.get()), 0);
    EXPECT_EQ(log.With("svc resolution table above").size(), 2u);

    ASSERT_EQ(Main()->UpdateSvcBitRate(kHandle, rates.get(), 1), 0);
    EXPECT_EQ(Bytes(Reached<tagMMVSVCTMMBRTABLE>("MMVUpdateSvcBitRate")),
              Bytes(videoctl::ServiceTmmbr(*rates, 24)));
    ASSERT_EQ(Main()->SvcDownStreamTmmbrSendReq(kHandle, rates.get()), 0);
    EXPECT_EQ(Bytes(Reached<tagMMVSVCTMMBRTABLE>("MMVSvcSendDownStreamTmmbr")),
              Bytes(videoctl::ServiceTmmbr(*rates, 24)));
    EXPECT_EQ(log.With("svc tmmbr table above 24 pairs").size(), 2u);

    // Within the tables nothing is cut; an empty TMMBR table posts zeros.
    svcprobe::Reset();
    svcprobe::CopyRecord("MMVSvcSendDownStreamTmmbr", 1);
    log.Clear();
    rates->ulNum = 24;
    ASSERT_EQ(Main()->SvcDownStreamTmmbrSendReq(kHandle, rates.get()), 0);
    rates->ulNum = 0;
    ASSERT_EQ(Main()->SvcDownStreamTmmbrSendReq(kHandle, rates.get()), 0);
    ASSERT_TRUE(DrainVideo());
    std::vector<svcprobe::CallRecord> calls = svcprobe::CallsOf("MMVSvcSendDownStreamTmmbr");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(Bytes(calls[1].Copy<tagMMVSVCTMMBRTABLE>(1)), Bytes(tagMMVSVCTMMBRTABLE{}));
    up->ulNum = 16;
    for (tagSTRATEGY_UP_STREAM_ITEM &e : up->astStream) {
        e.ulRowNum = 16;
    }
    ASSERT_EQ(Main()->UpdateSvcUpStream(kHandle, up.get()), 0);
    EXPECT_TRUE(log.With("svc ").empty()) << log.Dump();
}

// A render set travels whole in one message: the largest that fits reaches the service, one
// more (or any count up to the largest u32, whose renders would wrap the sizes on 32-bit
// builds) posts nothing, before anything is sized from it.
TEST_F(VideoSvcTest, RenderSetsUpToOneMessage)
{
    EXPECT_EQ(CVideo::kMaxSvcRenders, sizeof(void *) == 4 ? 508u : 423u);
    const uint32_t most = CVideo::kMaxSvcRenders;
    std::vector<tagMEDIA_S_SVC_WIN_INFO> wins;
    std::vector<tagMMVSVCRENDER> want;
    for (uint32_t i = 0; i <= most; ++i) {
        wins.push_back(videoctl::Win(0x1000 + i, videoctl::kWindow - i, 16 * i, 9 * i, i & 1));
        want.push_back(videoctl::Render(videoctl::kWindow - i, 0x1000 + i, 16 * i, 9 * i, i & 1));
    }
    want.pop_back();
    svcprobe::CopyRecord("MMVSetAllSvcRemoteRenders", 1, most * sizeof(tagMMVSVCRENDER));
    mediatest::LogCapture log;
    ASSERT_EQ(Main()->SetAllSvcRenders(kHandle, wins.data(), most), 0);
    ASSERT_TRUE(DrainVideo());
    std::vector<svcprobe::CallRecord> calls = svcprobe::CallsOf("MMVSetAllSvcRemoteRenders");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arg<uint32_t>(2), most);
    const auto *p = reinterpret_cast<const uint8_t *>(want.data());
    EXPECT_EQ(calls[0].copies.at(1), std::vector<uint8_t>(p, p + most * sizeof(tagMMVSVCRENDER)));
    EXPECT_EQ(log.With("render:").size(), most);

    PostLog::Get().Clear();
    tagMEDIA_S_SVC_WIN_INFO one = wins[0];
    const struct {
        tagMEDIA_S_SVC_WIN_INFO *wins;
        uint32_t count;
    } refused[] = {{wins.data(), most + 1}, {&one, 0xFFFFFFFFu}, {&one, 0x0CCCCCCDu}, {&one, 0}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.count);
        EXPECT_EQ(Main()->SetAllSvcRenders(kHandle, r.wins, r.count), -1);
    }
    EXPECT_TRUE(PostLog::Get().Posts().empty());
    EXPECT_EQ(log.With("svc render count").size(), 4u);
}

// Null handles and records are refused with their lines and post nothing; removing a render
// posts nothing and answers 0.
TEST_F(VideoSvcTest, RefusedBeforePosting)
{
    tagMEDIA_S_SVC_RESOLUTION_TABLE up = videoctl::HostUpTable(1, 1);
    tagMEDIA_S_SVC_TMMBR_TABLE rates = videoctl::HostTmmbr(1);
    tagMEDIA_S_SVC_WIN_INFO win = videoctl::Win(7, videoctl::kWindow, 640, 360, 1);
    CVideo &v = *Main();
    const struct {
        const char *what;
        std::function<int()> call;
        int result;
        const char *line;
    } rows[] = {
        {"up stream, no handle", [&] { return v.UpdateSvcUpStream(nullptr, &up); }, -1,
         "pHandle or pstSvcResolutionTable is null"},
        {"up stream, no table", [&] { return v.UpdateSvcUpStream(kHandle, nullptr); }, -1,
         "pHandle or pstSvcResolutionTable is null"},
        {"bit rate, no handle", [&] { return v.UpdateSvcBitRate(nullptr, &rates, 1); }, -1,
         "pHandle or pstTmmbrTable is null"},
        {"bit rate, no table", [&] { return v.UpdateSvcBitRate(kHandle, nullptr, 1); }, -1,
         "pHandle or pstTmmbrTable is null"},
        {"down TMMBR, no table", [&] { return v.SvcDownStreamTmmbrSendReq(kHandle, nullptr); }, -1,
         "pHandle or pstTmmbrTable is null"},
        {"down TMMBR, no handle", [&] { return v.SvcDownStreamTmmbrSendReq(nullptr, &rates); }, -1,
         "pHandle or pstTmmbrTable is null"},
        {"render set, no handle", [&] { return v.SetAllSvcRenders(nullptr, &win, 1); }, -1,
         "handle PTR is Null."},
        {"render set, no renders", [&] { return v.SetAllSvcRenders(kHandle, nullptr, 1); }, -1,
         "pstWinInfo is NULL"},
        {"add, no handle", [&] { return v.AddSvcRender(nullptr, &win); }, -1,
         "handle PTR is Null."},
        {"add, no render", [&] { return v.AddSvcRender(kHandle, nullptr); }, -1,
         "pstWinInfo is NULL"},
        {"update, no render", [&] { return v.UpdateSvcRender(kHandle, nullptr); }, -1,
         "pstWinInfo is NULL"},
        {"remove, no handle", [&] { return v.RemoveSvcRender(nullptr, &win); }, -1,
         "handle PTR is Null."},
        {"remove", [&] { return v.RemoveSvcRender(kHandle, nullptr); }, 0, nullptr},
        {"TMMBR, no handle", [&] { return v.SetTmmbr(nullptr, 5); }, -1, "handle PTR is Null."},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.result);
        if (r.line != nullptr) {
            EXPECT_TRUE(log.Once(r.line, kErr));
        }
    }
    EXPECT_TRUE(PostLog::Get().Posts().empty());
}

}  // namespace
