// Up-stream tables posted through the command queue to a running camera stream (local
// 127.0.0.1, far end 127.0.0.2), awaited through the worker's stream dump and read back from the
// engine stand-in; the encoder kinds and granted rates; posting refused; close right after a post.

#include <atomic>
#include <memory>
#include <thread>

#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_test_files.h"
#include "sv_test.h"

namespace {

using svtest::EventLog;
using svtest::FarEnd;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::UpEntry;
using svtest::UpTable;
using svtest::VideoLogCapture;

// What the worker left, read under its lock.
struct UpView {
    tagMMVUPSTREAM up[MMV_MAX_SVC_UP_STREAM_NUM];
    uint32_t uiUpStreamNum;
    bool keepAlive;
    uint32_t Index(uint32_t ssrc) const
    {
        for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
            if (up[i].uiSsrc == ssrc) {
                return i;
            }
        }
        return 99;
    }
};

UpView View(const tagMMVINSTANCE *pstMmv)
{
    // The worker's lock over the tables, then the send path's, under which the encoder's packet
    // callback counts what it sends.
    MmvLockHeld held(g_hSvcHanderLock);
    MmvLockHeld sending(g_hSvcSendLock);
    UpView v;
    memcpy(v.up, pstMmv->astSvcUpStream, sizeof(v.up));
    v.uiUpStreamNum = pstMmv->uiUpStreamNum;
    v.keepAlive = pstMmv->hEmptySendThread != 0;
    return v;
}

ZEV_VIDEO_SIM_ENCODER Encoder(ZEV_V_HANDLE h)
{
    ZEV_VIDEO_SIM_ENCODER e{};
    EXPECT_EQ(ZevVideoSim_GetEncoder(h, &e), ZEV_V_OK);
    return e;
}

class SvcUpStreamStreamTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        logs_ = std::make_unique<VideoLogCapture>();
        far_ = std::make_unique<FarEnd>();
        window_ = ZevVideoSim_CreateWindow(640, 360);
    }
    void TearDown() override
    {
        if (h_ != nullptr) {
            EXPECT_EQ(MMVCloseChannel(h_), 0u);
        }
        EXPECT_EQ(svtest::EngineObjects(), 0u);
        far_.reset();
        ZevVideoSim_DestroyWindow(window_);
        logs_.reset();
        ServiceTest::TearDown();
    }
    void *Open()
    {
        void *h = nullptr;
        EXPECT_EQ(MMVOpenChannel(&h), 0u);
        tagMMVOPENPARAMS p = svtest::CameraStreamParams(*far_, window_);
        p.stEncoder.uiEncWidth = 1280;
        p.stEncoder.uiEncHeight = 720;
        p.uiSsrcSendStart = 0x100;
        p.uiSsrcSendEnd = 0x1FF;
        EXPECT_EQ(MMVOpenStream(h, &p), 0u);
        return h;
    }
    // Posts the table and waits for the worker to have handled it.
    void Post(tagMMVSVCRESOLUTIONTABLE t)
    {
        size_t before = logs_->Count("SVC UP STREAM PARAM(");
        ASSERT_EQ(MMVUpdateSvcUpStream(h_, &t), 0u);
        ASSERT_TRUE(nuvtest::Eventually(
            [&] { return logs_->Count("SVC UP STREAM PARAM(") == before + 1; }));
    }
    tagMMVINSTANCE *Mmv() const { return static_cast<tagMMVINSTANCE *>(h_); }

    std::unique_ptr<VideoLogCapture> logs_;
    std::unique_ptr<FarEnd> far_;
    void *window_ = nullptr;
    void *h_ = nullptr;
};

TEST_F(SvcUpStreamStreamTest, ThreeLayersGiveThreeEncodersFedByTheCamera)
{
    h_ = Open();
    Post(UpTable(
        {UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360), UpEntry(0, 0x103, 320, 180)}));
    UpView v = View(Mmv());
    EXPECT_EQ(v.uiUpStreamNum, 3u);
    EXPECT_FALSE(v.keepAlive);  // the stream open's keep-alive sender ends with the first streams
    // Free entries are taken from the top.
    EXPECT_EQ(v.Index(0x101), 3u);
    EXPECT_EQ(v.Index(0x102), 2u);
    EXPECT_EQ(v.Index(0x103), 1u);
    for (uint32_t i = 1; i <= 3; i++) {
        SCOPED_TRACE(i);
        ZEV_VIDEO_SIM_ENCODER e = Encoder(v.up[i].hEncChannel);
        EXPECT_EQ(e.bStarted, 1u);
        EXPECT_EQ(e.stSsrc.uiSenderSsrc, v.up[i].uiSsrc);
        EXPECT_EQ(e.stParams.uiWidth, v.up[i].uiWidth);
        EXPECT_EQ(v.up[i].bCaptureConnected, 1u);
    }
    EXPECT_EQ(svtest::CaptureState(Mmv()->hCapture).uiEncoders, 3u);
    // The camera feeds all three.
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (uint32_t i = 1; i <= 3; i++) {
            if (Encoder(v.up[i].hEncChannel).uiFrames < 3) {
                return false;
            }
        }
        return true;
    }));
}

TEST_F(SvcUpStreamStreamTest, TablesReconcileTheUpStreams)
{
    h_ = Open();
    const uint32_t objectsBefore = svtest::EngineObjects();
    auto a = UpEntry(2, 0x101, 1280, 720);
    auto b = UpEntry(1, 0x102, 640, 360);
    auto c = UpEntry(0, 0x103, 320, 180);
    auto d = UpEntry(0, 0x104, 160, 90);
    auto e = UpEntry(0, 0x105, 160, 90);
    auto f = UpEntry(0, 0x106, 160, 90);

    // Six entries are handled as the first four.
    Post(UpTable({a, b, c, d, e, f}));
    UpView first = View(Mmv());
    EXPECT_EQ(first.uiUpStreamNum, 4u);
    EXPECT_EQ(first.Index(0x105), 99u);
    EXPECT_EQ(first.Index(0x101), 3u);
    EXPECT_EQ(first.Index(0x104), 0u);

    struct Step {
        const char *name;
        tagMMVSVCRESOLUTIONTABLE table;
        uint32_t updates;  // "Update UpStream" lines
        uint32_t moved;    // SSRC whose encoder is made anew (0: none)
    };
    auto bFps = b;
    bFps.usFrameRate = 30;
    auto b480 = b;
    b480.usWidth = 480;
    auto b480fps = b480;
    b480fps.usFrameRate = 30;
    auto c2 = UpEntry(0, 0x103, 320, 180, 15, 2);
    const Step steps[] = {
        {"same table again", UpTable({a, b, c, d}), 0, 0},
        {"a new frame rate", UpTable({a, bFps, c, d}), 0, 0},
        {"a new width", UpTable({a, b480, c, d}), 1, 0},
        {"only the frame rate of that", UpTable({a, b480fps, c, d}), 0, 0},
        {"a new item count", UpTable({a, b480fps, c2, d}), 1, 0},
    };
    UpView last = first;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        logs_->Clear();
        Post(s.table);
        UpView now = View(Mmv());
        EXPECT_EQ(logs_->Count("Update UpStream["), s.updates);
        EXPECT_EQ(logs_->Count("Add UpStream[") + logs_->Count("trace in index"), s.updates);
        for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
            EXPECT_EQ(now.up[i].uiSsrc, last.up[i].uiSsrc) << i;
            EXPECT_EQ(now.up[i].hEncChannel, last.up[i].hEncChannel) << i;
        }
        last = now;
    }
    // Re-parameterised in place.
    uint32_t bi = last.Index(0x102);
    EXPECT_EQ(Encoder(last.up[bi].hEncChannel).stParams.uiWidth, 480u);
    EXPECT_EQ(last.up[bi].uiFrameRate, 15u);  // the modify pass does not take the frame rate
    EXPECT_EQ(Encoder(last.up[last.Index(0x103)].hEncChannel).stQuality.usCount, 2u);

    // A replaced by G at the same resolution: A's encoder goes, G takes the highest free entry.
    auto g = UpEntry(2, 0x107, 1280, 720);
    const uint32_t objects = svtest::EngineObjects();
    logs_->Clear();
    Post(UpTable({g, b480fps, c2, d}));
    UpView replaced = View(Mmv());
    EXPECT_EQ(replaced.Index(0x101), 99u);
    EXPECT_EQ(replaced.Index(0x107), 3u);
    // The engine may give the new encoder the old one's handle: the removal shows in the log.
    EXPECT_EQ(logs_->Count("Delete UpStream[3] Ssrc(257)"), 1u);
    EXPECT_EQ(logs_->Count("Add UpStream[3] Ssrc(263)"), 1u);
    EXPECT_EQ(svtest::EngineObjects(), objects);
    EXPECT_EQ(Encoder(replaced.up[3].hEncChannel).stSsrc.uiSenderSsrc, 0x107u);

    // An empty table from a stream close removes everything and starts no keep-alive sender.
    Post(UpTable({}, 1));
    UpView empty = View(Mmv());
    EXPECT_EQ(empty.uiUpStreamNum, 0u);
    EXPECT_FALSE(empty.keepAlive);
    for (const tagMMVUPSTREAM &up : empty.up) {
        EXPECT_EQ(up.uiSsrc, 0u);
        EXPECT_EQ(up.hEncChannel, nullptr);
    }
    EXPECT_EQ(svtest::EngineObjects(), objectsBefore);
    // The host's empty table starts it when the stream has an interval.
    Post(UpTable({a}));
    EXPECT_FALSE(View(Mmv()).keepAlive);
    Post(UpTable({}));
    EXPECT_TRUE(View(Mmv()).keepAlive);
    EXPECT_EQ(svtest::EngineObjects(), objectsBefore);
}

TEST_F(SvcUpStreamStreamTest, GrantedRateCapsThatStreamOnly)
{
    h_ = Open();
    Post(UpTable({UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360)}));
    UpView v = View(Mmv());
    tagMMVSVCTMMBRTABLE rates{};
    rates.uiNum = 2;
    rates.astPair[0] = {0xDEAD, 100};  // no such up stream
    rates.astPair[1] = {0x101, 64};
    rates.astPair[2] = {0x102, 32};  // beyond the count
    ASSERT_EQ(MMVUpdateSvcBitRate(h_, &rates), 0u);
    ZEV_V_HANDLE big = v.up[v.Index(0x101)].hEncChannel;
    ZEV_V_HANDLE small = v.up[v.Index(0x102)].hEncChannel;
    ASSERT_TRUE(nuvtest::Eventually([&] { return Encoder(big).uiAssignedBps == 64u * 1024; }));
    EXPECT_EQ(Encoder(small).uiAssignedBps, 0u);
    EXPECT_EQ(logs_->Count("->>>"), 1u);
    // The encoder's measured rate falls to the grant.
    EXPECT_TRUE(nuvtest::Eventually([&] {
        ZEV_VIDEO_SIM_ENCODER e = Encoder(big);
        return e.uiRateBps != 0 && e.uiRateBps <= 64u * 1024;
    }));
}

TEST_F(SvcUpStreamStreamTest, PostsOfBadArgumentsOrWithoutAWorkerGiveOne)
{
    tagMMVSVCRESOLUTIONTABLE t = UpTable({UpEntry(2, 0x101, 1280, 720)});
    tagMMVSVCTMMBRTABLE rates{};
    void *h = nullptr;
    ASSERT_EQ(MMVOpenChannel(&h), 0u);
    h_ = h;
    EXPECT_EQ(MMVUpdateSvcUpStream(h, nullptr), 1u);
    EXPECT_EQ(MMVUpdateSvcUpStream(nullptr, &t), 1u);
    EXPECT_EQ(MMVUpdateSvcBitRate(h, nullptr), 1u);
    EXPECT_EQ(MMVSvcSendDownStreamTmmbr(h, nullptr), 1u);
    EXPECT_EQ(MMVSvcSendDownStreamTmmbr(nullptr, &rates), 1u);
    // No stream opened, no worker: refused, the copy released (the leak check sees it).
    EXPECT_EQ(MMVUpdateSvcUpStream(h, &t), 1u);
    EXPECT_EQ(MMVUpdateSvcBitRate(h, &rates), 1u);
}

TEST_F(SvcUpStreamStreamTest, CloseRightAfterAPostLeavesNoEncoder)
{
    const int cycles = getenv("NUV_EMULATED") != nullptr ? 10 : 50;
    for (int i = 0; i < cycles; i++) {
        SCOPED_TRACE(i);
        void *h = Open();
        tagMMVSVCRESOLUTIONTABLE t =
            UpTable({UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360),
                     UpEntry(0, 0x103, 320, 180)});
        EXPECT_EQ(MMVUpdateSvcUpStream(h, &t), 0u);
        if (i % 2 == 0) {
            EXPECT_EQ(MMVCloseStream(h), 0u);
        }
        EXPECT_EQ(MMVCloseChannel(h), 0u);
        ASSERT_EQ(svtest::EngineObjects(), 0u);
    }
}

TEST_F(SvcUpStreamStreamTest, ChannelCloseRemovesWhatTheQueueNeverReached)
{
    void *h = Open();
    h_ = h;
    Post(UpTable({UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360)}));
    // The worker is gone before the close: the close's empty table is refused.
    VideoQueueStopAll();
    h_ = nullptr;
    EXPECT_EQ(MMVCloseChannel(h), 0u);
    EXPECT_EQ(svtest::EngineObjects(), 0u);
}

TEST_F(SvcUpStreamStreamTest, ReconcilingBesideBitRatePosts)
{
    h_ = Open();
    std::atomic<bool> stop{false};
    std::thread host([&] {
        tagMMVSVCTMMBRTABLE rates{};
        rates.uiNum = 2;
        rates.astPair[0] = {0x101, 300};
        rates.astPair[1] = {0x102, 200};
        while (!stop.load()) {
            MMVUpdateSvcBitRate(h_, &rates);
            std::this_thread::yield();
        }
    });
    const std::vector<tagMMVSVCRESOLUTIONTABLE> tables = {
        UpTable({UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360)}),
        UpTable({UpEntry(1, 0x102, 480, 270), UpEntry(0, 0x103, 320, 180)}),
        UpTable({}, 1),
    };
    for (int i = 0; i < 12; i++) {
        Post(tables[i % tables.size()]);
    }
    stop = true;
    host.join();
    Post(UpTable({}, 1));
    UpView v = View(Mmv());
    for (const tagMMVUPSTREAM &up : v.up) {
        EXPECT_EQ(up.hEncChannel, nullptr);
    }
}

// Direct calls: the encoder kind of each added stream by the hardware facts of the service.
class SvcUpStreamKindTest : public ServiceTest {
protected:
    void TearDown() override
    {
        g_bSupportH264HdEncoder = saved_[0];
        g_uiH264HdEncoderMaxCount = saved_[1];
        g_uiMaxScalePNum = saved_[2];
        ServiceTest::TearDown();
    }
    uint32_t saved_[3] = {g_bSupportH264HdEncoder, g_uiH264HdEncoderMaxCount, g_uiMaxScalePNum};
};

TEST_F(SvcUpStreamKindTest, HardwareGoesWhereTheFactsAllow)
{
    struct Kind {
        uint32_t hard, pnum;
    };
    struct Case {
        const char *name;
        uint32_t support, count, maxPNum;
        Kind type2, type1, type0;  // 1280x720, 640x360, 320x180
    };
    const Case cases[] = {
        {"no hardware encoder", 0, 2, 2, {0, 3}, {0, 3}, {0, 1}},
        {"two, P scale 2", 1, 2, 2, {1, 2}, {1, 2}, {1, 2}},
        {"two, P scale 1", 1, 2, 1, {0, 3}, {0, 3}, {0, 1}},
        {"one goes to the largest", 1, 1, 2, {1, 2}, {0, 3}, {0, 1}},
        {"count 0 leaves the fields", 1, 0, 2, {0, 0}, {0, 0}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_bSupportH264HdEncoder = c.support;
        g_uiH264HdEncoderMaxCount = c.count;
        g_uiMaxScalePNum = c.maxPNum;
        ListedInstance inst;
        tagMMVSVCRESOLUTIONTABLE t = UpTable(
            {UpEntry(0, 0x103, 320, 180), UpEntry(2, 0x101, 1280, 720), UpEntry(1, 0x102, 640, 360),
             UpEntry(0, 0x104, 160, 90), UpEntry(0, 0x105, 160, 90), UpEntry(0, 0x106, 160, 90)});
        MmvLockHeld held(g_hSvcHanderLock);
        SVCUpdateUpStream(inst.Get(), &t);
        EXPECT_EQ(t.uiNum, 4u);  // the table itself is clamped
        uint32_t index = 0;
        const std::pair<uint32_t, Kind> want[] = {
            {0x101, c.type2}, {0x102, c.type1}, {0x103, c.type0}};
        for (const auto &w : want) {
            ASSERT_EQ(VideoFindUpStreamBySsrc(inst.Get(), w.first, &index), 0u);
            EXPECT_EQ(inst->astSvcUpStream[index].bHardEncoder, w.second.hard) << w.first;
            EXPECT_EQ(inst->astSvcUpStream[index].uiScalePNum, w.second.pnum) << w.first;
        }
        ASSERT_EQ(VideoFindUpStreamBySsrc(inst.Get(), 0x104, &index), 0u);
        ZEV_VIDEO_SIM_ENCODER tiny = Encoder(inst->astSvcUpStream[index].hEncChannel);
        EXPECT_EQ(tiny.stParams.uiCodecType, 1000u);  // 160x90 is software in any case
        EXPECT_EQ(tiny.stH264.uiScalePNum, 1u);
        tagMMVSVCRESOLUTIONTABLE empty = UpTable({}, 1);
        SVCUpdateUpStream(inst.Get(), &empty);
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
}

TEST_F(SvcUpStreamKindTest, DownStreamsReportAsTheLargestUpStream)
{
    ListedInstance inst;
    tagMMVDOWNSTREAM &down = inst->astSvcDownStream[5];
    down.uiSsrc = 0xD0;
    ASSERT_EQ(ZEV_V_Encoder_Create(&down.hEncChannel, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    auto a = UpEntry(2, 0x101, 1280, 720);
    auto b = UpEntry(1, 0x102, 640, 360);
    auto x = UpEntry(1, 0x103, 640, 360);
    struct Step {
        const char *name;
        tagMMVSVCRESOLUTIONTABLE table;
        uint32_t sender;
    };
    const Step steps[] = {
        {"the largest", UpTable({b, a}), 0x101},
        {"the largest removed", UpTable({b}), 0x102},
        {"equal sizes: the later entry", UpTable({b, x}), 0x102},  // b in entry 3, x in 2
        {"none", UpTable({}, 1), 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        tagMMVSVCRESOLUTIONTABLE t = s.table;
        {
            MmvLockHeld held(g_hSvcHanderLock);
            SVCUpdateUpStream(inst.Get(), &t);
        }
        ZEV_VIDEO_SIM_ENCODER e = Encoder(down.hEncChannel);
        EXPECT_EQ(e.stSsrc.uiMediaSsrc, 0xD0u);
        EXPECT_EQ(e.stSsrc.uiSenderSsrc, s.sender);
    }
    EXPECT_EQ(ZEV_V_Encoder_Delete(down.hEncChannel), ZEV_V_OK);
}

}  // namespace
