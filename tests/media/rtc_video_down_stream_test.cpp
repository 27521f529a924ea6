// The RTC video object's down streams: the host's window table spread over the slots, the
// engine records of each stream, later tables, refusals, failures at each creation step, and
// frames of one stream reaching its window only.
#include <atomic>
#include <functional>
#include <mutex>

#include "rtc_media_fixture.h"

namespace {

using mediatest::kErr;
using rtcmtest::RtcMediaTest;
using rtcmtest::VideoEngine;
using rtcmtest::VideoStream;

// RTP packets of a stand-in sender, collected.
struct Sender {
    std::mutex mu;
    std::vector<std::vector<uint8_t>> rtp;
    ZEV_V_HANDLE enc = nullptr;
    ZEV_V_HANDLE cap = nullptr;

    static int Collect(uint64_t user, int rtcp, const uint8_t *p, uint32_t n)
    {
        auto *s = reinterpret_cast<Sender *>(static_cast<uintptr_t>(user));
        if (rtcp == 0) {
            std::lock_guard<std::mutex> lock(s->mu);
            s->rtp.emplace_back(p, p + n);
        }
        return 0;
    }
    // Three frames of the stream ssrc at payload type 119.
    std::vector<std::vector<uint8_t>> Frames(uint32_t ssrc)
    {
        EXPECT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        ZEV_V_ENCODER_PARAMS ep{};
        ep.uiPayloadType = 119;
        ep.uiWidth = 320;
        ep.uiHeight = 240;
        ep.uiBitRate = 256;
        EXPECT_EQ(ZEV_V_Encoder_SetParams(enc, &ep), ZEV_V_OK);
        ZEV_V_LOCAL_SSRC s{0, ssrc, ssrc};
        EXPECT_EQ(ZEV_V_Encoder_SetLocalSSRC(enc, &s), ZEV_V_OK);
        EXPECT_EQ(
            ZEV_V_Encoder_SetPktCallBack(enc, Collect, reinterpret_cast<uintptr_t>(this), Collect),
            ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Create(&cap, nullptr, ZEV_V_CAMERA1_SURFACETEXTURE), ZEV_V_OK);
        ZEV_V_CAPTURE_PARAMS cp{320, 240, 15, 0, 0};
        EXPECT_EQ(ZEV_V_Capture_SetParams(cap, &cp), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Connect(cap, enc), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Encoder_Start(enc), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Start(cap), ZEV_V_OK);
        const ZEV_V_FRAME zero{};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ZEV_V_Capture_InputData(cap, &zero), ZEV_V_OK);
        }
        EXPECT_EQ(ZEV_V_Encoder_Stop(enc), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Stop(cap), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Capture_Delete(cap), ZEV_V_OK);
        EXPECT_EQ(ZEV_V_Encoder_Delete(enc), ZEV_V_OK);
        std::lock_guard<std::mutex> lock(mu);
        return rtp;
    }
};

class RtcDownStreamTest : public RtcMediaTest {
protected:
    void SetUp() override
    {
        RtcMediaTest::SetUp();
        LoadVideo();
        video_ = Create()->m_pVideo;
        base_ = VideoEngine().uiObjects;
        for (void *&w : windows_) {
            w = ZevVideoSim_CreateWindow(320, 240);
        }
        // The stream's payload list: one entry (the adds make it 119, kind 0).
        tagMEDIA_STREAM_PARAMS stream = VideoStream(0, 1, 1);
        video_->m_usPayloadNum = stream.stVideo.usDecPtNum;
    }
    void TearDown() override
    {
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        RtcMediaTest::TearDown();
    }
    // A table of (SSRC, window index or -1 for none) at 320x240.
    static tagMEDIA_S_DOWN_STREAM_INFO Table(std::vector<std::pair<uint32_t, int>> rows,
                                             const std::vector<void *> &windows)
    {
        tagMEDIA_S_DOWN_STREAM_INFO t;
        memset(&t, 0, sizeof(t));
        t.ulNum = static_cast<uint32_t>(rows.size());
        for (size_t i = 0; i < rows.size() && i < MEDIA_SVC_STREAM_NUM; ++i) {
            t.astWnd[i].ulSsrc = rows[i].first;
            t.astWnd[i].ulRender =
                rows[i].second < 0 ? 0 : reinterpret_cast<uintptr_t>(windows[rows[i].second]);
            t.astWnd[i].ulWidth = 320;
            t.astWnd[i].ulHeight = 240;
        }
        return t;
    }
    // Posts the table of (SSRC, window index or -1) as 145 and waits until it has run.
    int32_t Post(const std::vector<std::pair<uint32_t, int>> &rows)
    {
        const tagMEDIA_S_DOWN_STREAM_INFO t = Table(rows, windows_);
        const int32_t result = video_->SetAllRemoteRenders(&t);
        DrainVideo(log_);
        return result;
    }
    CRTCVideoDownStream *Slot(uint32_t ssrc)
    {
        uint32_t index = 0;
        return video_->IsExistInSvcDownStream(ssrc, index) != 0 ? video_->m_apDownStream[index]
                                                                : nullptr;
    }
    static ZEV_VIDEO_SIM_WINDOW WindowState(void *w)
    {
        ZEV_VIDEO_SIM_WINDOW s{};
        EXPECT_EQ(ZevVideoSim_GetWindow(w, &s, nullptr, 0), ZEV_V_OK);
        return s;
    }
    uint32_t Used()
    {
        uint32_t n = 0;
        for (CRTCVideoDownStream *s : video_->m_apDownStream) {
            n += s->GetSsrc() != 0;
        }
        return n;
    }

    CRTCVideo *video_ = nullptr;
    uint32_t base_ = 0;
    std::vector<void *> windows_ = std::vector<void *>(4);
};

// Three windows give three decoders, three connected feedback encoders and three renders, with
// the records of a down stream; frames fed to one decoder reach its window only.
TEST_F(RtcDownStreamTest, ThreeWindowsThreeStreams)
{
    ASSERT_EQ(Post({{11, 0}, {12, 1}, {13, 2}}), 0);
    EXPECT_TRUE(log_.Once("Handle Msg MEDIA_MSG_ASYN_VIDEO_DOWNSTREAM", 6));
    EXPECT_EQ(Used(), 3u);
    EXPECT_EQ(VideoEngine().uiObjects, base_ + 9);
    for (uint32_t ssrc : {11u, 12u, 13u}) {
        SCOPED_TRACE(ssrc);
        CRTCVideoDownStream *s = Slot(ssrc);
        ASSERT_NE(s, nullptr);
        ZEV_VIDEO_SIM_DECODER dec{};
        ASSERT_EQ(ZevVideoSim_GetDecoder(s->m_hDecChannel, &dec), ZEV_V_OK);
        ZEV_VIDEO_SIM_ENCODER enc{};
        ASSERT_EQ(ZevVideoSim_GetEncoder(s->m_hEncChannel, &enc), ZEV_V_OK);
        EXPECT_EQ(enc.uiRole, 2u);
        EXPECT_EQ(enc.bStarted, 1u);
        EXPECT_EQ(enc.hDecoder, s->m_hDecChannel);
        EXPECT_EQ(enc.stRtcp.uiRtcpMode, 1u);
        EXPECT_EQ(enc.stRtcp.bEnableTmmbr, 1u);
        EXPECT_EQ(enc.stRtcp.ucReserved, 0u);
        EXPECT_EQ(enc.stSsrc.uiMediaSsrc, ssrc);
        EXPECT_EQ(enc.stSsrc.uiSenderSsrc, 100u);
        EXPECT_EQ(enc.bPacketCallback, 1u);
        EXPECT_EQ(dec.uiRole, 0u);
        EXPECT_EQ(dec.bStarted, 1u);
        EXPECT_EQ(dec.stJb.uiMaxJbDepth, 2500u);
        EXPECT_EQ(dec.stChr.auiWord[0], 33u);
        EXPECT_EQ(dec.stChr.auiWord[1], 5u);
        EXPECT_EQ(dec.stChr.auiWord[2], 25u);
        EXPECT_EQ(dec.stParams.uiPayloadType, 119u);
        EXPECT_EQ(dec.stParams.uiCodecType, 2000u);
        EXPECT_EQ(dec.stParams.uiWidth, 320u);
        EXPECT_EQ(dec.stParams.eAntiPktLoss, 30u);
        EXPECT_EQ(dec.uiFirMethod, 1u);
        EXPECT_EQ(dec.uiHarqId, 1u);
        EXPECT_EQ(dec.bHook, 1u);
        EXPECT_EQ(s->m_bRenderEnabled, 1u);
    }
    EXPECT_EQ(video_->m_ausPayloadType[0], 119u);

    Sender sender;
    const std::vector<std::vector<uint8_t>> rtp = sender.Frames(12);
    ASSERT_FALSE(rtp.empty());
    for (const std::vector<uint8_t> &p : rtp) {
        ASSERT_EQ(ZEV_V_Decoder_InputPacket(Slot(12)->m_hDecChannel, p.data(),
                                            static_cast<uint32_t>(p.size()), 0),
                  ZEV_V_OK);
    }
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(windows_[1], 1, nuvtest::kBoundMs), ZEV_V_OK);
    EXPECT_EQ(WindowState(windows_[1]).hSource, Slot(12)->m_hDecChannel);
    EXPECT_EQ(WindowState(windows_[0]).uiFrames, 0u);
    EXPECT_EQ(WindowState(windows_[2]).uiFrames, 0u);
}

// Later tables, each from the three streams of windows 0, 1, 2.
TEST_F(RtcDownStreamTest, LaterTables)
{
    const struct {
        const char *name;
        std::vector<std::pair<uint32_t, int>> rows;
        uint32_t objectsAdded;  // engine objects beyond the start
        const char *line;       // a line the set logs
    } cases[] = {
        {"one removed", {{11, 0}, {13, 2}}, 6, "Release Down Stream coder m_uiSsrc (12)"},
        {"unchanged",
         {{11, 0}, {12, 1}, {13, 2}},
         9,
         "render is not changed, do nothing for downstream(12)"},
        {"another window", {{11, 0}, {12, 3}, {13, 2}}, 9, nullptr},
        {"window 0", {{11, 0}, {12, 1}, {13, 2}, {14, -1}}, 11, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Post({{11, 0}, {12, 1}, {13, 2}}), 0);
        log_.Clear();
        const ZEV_V_HANDLE render12 = Slot(12)->GetVideoRender()->m_hRender;
        ASSERT_EQ(Post(c.rows), 0);
        EXPECT_EQ(VideoEngine().uiObjects, base_ + c.objectsAdded) << log_.Dump();
        EXPECT_EQ(Used(), c.rows.size());
        if (c.line != nullptr) {
            EXPECT_FALSE(log_.With(c.line).empty()) << log_.Dump();
        }
        EXPECT_TRUE(log_.With("ZEV_V_Decoder_Create(").empty() || c.rows.size() == 4)
            << log_.Dump();
        if (std::string(c.name) == "unchanged") {
            EXPECT_EQ(Slot(12)->GetVideoRender()->m_hRender, render12);
        }
        if (std::string(c.name) == "another window") {
            EXPECT_EQ(WindowState(windows_[1]).hRender, nullptr);
            EXPECT_NE(WindowState(windows_[3]).hRender, nullptr);
            EXPECT_EQ(WindowState(windows_[3]).hRender, Slot(12)->GetVideoRender()->m_hRender);
        }
        if (std::string(c.name) == "window 0") {
            EXPECT_EQ(Slot(14)->m_bDecStarted, 1u);
            EXPECT_EQ(Slot(14)->m_bRenderEnabled, 0u);
            EXPECT_EQ(Slot(14)->GetVideoRender()->m_hRender, nullptr);
        }
        // Back to nothing: every engine object goes, every slot is free.
        ASSERT_EQ(Post({}), 0);
        EXPECT_EQ(VideoEngine().uiObjects, base_);
        EXPECT_EQ(Used(), 0u);
    }
}

// Refused tables: an SSRC, width or height of 0 adds nothing; more than 24 windows are refused
// whole.
TEST_F(RtcDownStreamTest, RefusedWindows)
{
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        tagRTCV_DOWN_STREAM_PARAM p = {21, 320, 240, 0, nullptr, 0, 1, 1, 100};
        (field == 0 ? p.uiSsrc : field == 1 ? p.uiWidth : p.uiHeight) = 0;
        log_.Clear();
        EXPECT_EQ(video_->m_apDownStream[0]->RTCAddDownStream(&p, 0, nullptr), 1);
        EXPECT_TRUE(log_.Once("Fields of in_pDownStreamParam error", kErr));
        EXPECT_EQ(Used(), 0u);
        EXPECT_EQ(VideoEngine().uiObjects, base_);
    }
    tagMEDIA_S_DOWN_STREAM_INFO t = Table({{21, 0}}, windows_);
    t.ulNum = 25;
    ASSERT_EQ(video_->SetAllRemoteRenders(&t), 0);
    DrainVideo(log_);
    EXPECT_TRUE(log_.Once("25 windows (at most 24)", kErr));
    EXPECT_EQ(Used(), 0u);
    EXPECT_EQ(video_->SetAllRemoteRenders(nullptr), -1);
    EXPECT_EQ(video_->m_apDownStream[0]->RTCSetDownStreamCallBackFunc(nullptr), 1);
    EXPECT_EQ(video_->m_apDownStream[0]->SetRemoteVideoParams(0, nullptr), 1);

    // On the video thread a refused window is the call's result; the windows after it are
    // still added.
    const tagMEDIA_S_DOWN_STREAM_INFO mixed = Table({{41, 0}, {0, 1}, {43, 2}}, windows_);
    std::atomic<int32_t> result(99);
    log_.OnLine("pVideo is null!", [&] { result = video_->SetAllRemoteRenders(&mixed); });
    DrainVideo(log_);
    ASSERT_TRUE(nuvtest::Eventually([&] { return result.load() != 99; }));
    EXPECT_EQ(result.load(), 1);
    EXPECT_NE(Slot(41), nullptr);
    EXPECT_NE(Slot(43), nullptr);
    EXPECT_EQ(Used(), 2u);
}

// A failure at each creation step: settings steps go on, the others stop the creation, which
// is undone (no engine object left, slot free) so that the next table retries.
TEST_F(RtcDownStreamTest, FailuresWhileCreating)
{
    const struct {
        const char *function;
        bool stops;
    } cases[] = {
        {"ZEV_V_Encoder_Create", true},         {"ZEV_V_Decoder_Create", true},
        {"ZEV_V_DFX_SetHookCallback", true},    {"ZEV_V_Encoder_Connect", true},
        {"ZEV_V_Encoder_SetRtcpParams", false}, {"ZEV_V_Decoder_SetFirParams", true},
        {"ZEV_V_Decoder_SetParams", true},      {"ZEV_V_Decoder_SetHighExtAttribute", false},
        {"ZEV_V_Encoder_SetLocalSSRC", true},   {"ZEV_V_Decoder_Start", false},
    };
    const tagMEDIA_S_DOWN_STREAM_INFO one = Table({{31, 0}}, windows_);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        log_.Clear();
        FailNext(c.function);
        ASSERT_EQ(video_->SetAllRemoteRenders(&one), 0);
        DrainVideo(log_);
        EXPECT_EQ(log_.With("create down stream coder failed").size(), c.stops ? 1u : 0u)
            << log_.Dump();
        bool failed = false;
        for (const mediatest::LogLine &l : log_.With(c.function)) {
            failed = failed || l.level == kErr;
        }
        EXPECT_TRUE(failed) << log_.Dump();
        if (c.stops) {
            EXPECT_EQ(Used(), 0u);
            EXPECT_EQ(VideoEngine().uiObjects, base_);
            ASSERT_EQ(video_->SetAllRemoteRenders(&one), 0);
            DrainVideo(log_);
        }
        ASSERT_NE(Slot(31), nullptr);
        EXPECT_EQ(Slot(31)->m_bDecStarted, 1u);
        EXPECT_EQ(VideoEngine().uiObjects, base_ + 3);
        ASSERT_EQ(Post({}), 0);
        EXPECT_EQ(VideoEngine().uiObjects, base_);
    }
}

}  // namespace
