// The RTC video object: its stream opened from a host thread, the bandwidth estimation, the
// posted capture and local render settings with their restarts, and the empty packets.
#include <arpa/inet.h>

#include <chrono>
#include <set>

#include "rtc_media_fixture.h"
#include "rtc_media_socket.h"
#include "socket_util.h"

namespace {

using mediatest::kErr;
using rtcmtest::RtcMediaTest;
using rtcmtest::VideoEngine;
using rtcmtest::VideoStream;

// One camera: the smallest capability of 5 fps or more is 320x240.
constexpr char kCamera[] = "cam|id0|0|640x480@30,160x120@4,320x240@15,1280x720@30";

class RtcVideoObjectTest : public RtcMediaTest {
protected:
    void SetUp() override
    {
        RtcMediaTest::SetUp();
        ASSERT_EQ(ZevVideoSim_SetCameras(kCamera), ZEV_V_OK);
        LoadVideo();
        media_ = Create();
        ASSERT_NE(media_, nullptr);
        video_ = media_->m_pVideo;
    }
    void TearDown() override
    {
        for (void *w : windows_) {
            ZevVideoSim_DestroyWindow(w);
        }
        RtcMediaTest::TearDown();
    }
    void *Window()
    {
        windows_.push_back(ZevVideoSim_CreateWindow(320, 240));
        return windows_.back();
    }
    // A window for the local render, set by a posted 144.
    void *LocalWindow()
    {
        void *window = Window();
        tagMEDIA_VIDEO_RENDER_INFO render;
        memset(&render, 0, sizeof(render));
        render.uiParamMask = 0x1;
        render.hWindow = window;
        EXPECT_EQ(media_->SetVideoLclRenderInfo(&render), 0);
        return window;
    }
    // Opens the stream from this (host) thread and waits until the video thread ran it.
    void Open(const tagMEDIA_STREAM_PARAMS &params)
    {
        ASSERT_EQ(media_->OpenStream(&params), 0);
        DrainVideo(log_);
    }
    ZEV_VIDEO_SIM_CAPTURE Capture()
    {
        ZEV_VIDEO_SIM_CAPTURE s{};
        EXPECT_EQ(ZevVideoSim_GetCapture(video_->m_pCapture->m_hCapture.load(), &s), ZEV_V_OK);
        return s;
    }
    static ZEV_VIDEO_SIM_WINDOW WindowState(void *w)
    {
        ZEV_VIDEO_SIM_WINDOW s{};
        EXPECT_EQ(ZevVideoSim_GetWindow(w, &s, nullptr, 0), ZEV_V_OK);
        return s;
    }

    CMedia *media_ = nullptr;
    CRTCVideo *video_ = nullptr;
    std::vector<void *> windows_;
};

// An open from a host thread is posted (142) and runs on the video thread: camera at its
// smallest capability of 5 fps or more, the local render set by 144 showing it, the
// bandwidth estimation, the payload list cut to 18 entries, and the empty packets' SSRC.
TEST_F(RtcVideoObjectTest, AnOpenFromAHostThreadRunsOnTheVideoThread)
{
    void *window = LocalWindow();
    tagMEDIA_STREAM_PARAMS params = VideoStream(2048, 0x1234, 19);
    Open(params);
    EXPECT_TRUE(log_.Once("Send Msg MEDIA_MSG_ASYN_VIDEO_SET_LCLRENDERINFO", 6));
    EXPECT_TRUE(log_.Once("Send Msg MEDIA_MSG_ASYN_VIDEO_OPENSTREAM", 6));
    EXPECT_TRUE(log_.Once("Handle Msg MEDIA_MSG_ASYN_VIDEO_OPENSTREAM", 6));
    EXPECT_TRUE(log_.With("Error App Msg").empty()) << log_.Dump();
    EXPECT_EQ(video_->m_pfnCallback, &CRTCMediaCallback::OnVideoCallBack);
    EXPECT_EQ(video_->m_pUser, media_);

    ZEV_VIDEO_SIM_CAPTURE capture = Capture();
    EXPECT_EQ(capture.bStarted, 1u);
    EXPECT_EQ(capture.stParams.uiWidth, 320u);
    EXPECT_EQ(capture.stParams.uiHeight, 240u);
    EXPECT_EQ(capture.stParams.uiFrameRate, 5u);  // the wanted rate, 0, taken as 5
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window, 2, nuvtest::kBoundMs), ZEV_V_OK);
    const uint32_t first = WindowState(window).uiLastFrameNumber;
    ASSERT_EQ(
        ZevVideoSim_WaitWindowFrames(window, WindowState(window).uiFrames + 1, nuvtest::kBoundMs),
        ZEV_V_OK);
    EXPECT_GT(WindowState(window).uiLastFrameNumber, first);
    EXPECT_EQ(WindowState(window).uiCrcFailures, 0u);

    const ZEV_VIDEO_SIM_ENGINE engine = VideoEngine();
    const ZEV_V_BWE_PARAMS bwe = {0, 1984, 64, 1984, 0};
    EXPECT_EQ(memcmp(&engine.stBwe, &bwe, sizeof(bwe)), 0);
    EXPECT_EQ(video_->m_uiEmptyPktSsrc.load(), 0x1234u);
    ASSERT_EQ(video_->m_usPayloadNum, 18u);
    for (uint16_t i = 0; i < 18; ++i) {
        EXPECT_EQ(video_->m_ausPayloadType[i], 96 + i);
        EXPECT_EQ(video_->m_ausPayloadKind[i], i % 3);
    }
    EXPECT_NE(video_->m_hEmptyPktSendThread, 0u);
    EXPECT_NE(video_->m_hRtcpPktSendThread, 0u);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return !log_.With("RTCPPacketSendThreadProcess enter!").empty(); }));
    // Closing the video type leaves the stream open.
    EXPECT_EQ(media_->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(Capture().bStarted, 1u);
}

// Bandwidth 0 sets nothing; otherwise the rate is 64 below it, at least 64.
TEST_F(RtcVideoObjectTest, BandwidthEstimation)
{
    const struct {
        uint32_t kbps;
        uint32_t rate;
    } cases[] = {{100, 64}, {127, 64}, {128, 64}, {129, 65}, {2048, 1984}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kbps);
        EXPECT_EQ(video_->SetBWEParam(c.kbps), 0);
        const ZEV_V_BWE_PARAMS want = {0, c.rate, 64, c.rate, 0};
        const ZEV_VIDEO_SIM_ENGINE engine = VideoEngine();
        EXPECT_EQ(memcmp(&engine.stBwe, &want, sizeof(want)), 0);
    }
    const uint32_t calls = VideoEngine().uiBweCalls;
    EXPECT_EQ(video_->SetBWEParam(0), 0);
    EXPECT_EQ(VideoEngine().uiBweCalls, calls);
    EXPECT_TRUE(log_.Once("uiBandwidth(0)", 6));
}

// 143 merges by its mask; a change that needs a restart stops render and capture and starts
// them again in that order, and a failing step ends it there.
TEST_F(RtcVideoObjectTest, CaptureSettingsMergeAndRestart)
{
    void *window = LocalWindow();
    Open(VideoStream(0, 1));
    ZEV_V_HANDLE camera = video_->m_pCapture->m_hCapture.load();
    ASSERT_NE(camera, nullptr);

    // Rotation alone: the other settings stay, no restart.
    tagMEDIA_VIDEO_CAPTURE_INFO info;
    memset(&info, 0, sizeof(info));
    info.uiParamMask = 0x4;
    info.ucRotation = 2;
    info.uiCaptureId = 7;
    info.enCaptureType = MEDIA_VIDEO_CAPTURE_PICTURE;
    ASSERT_EQ(media_->SetVideoCaptureInfo(&info), 0);
    DrainVideo(log_);
    EXPECT_TRUE(log_.Once("Handle Msg MEDIA_MSG_ASYN_VIDEO_SET_CAPTUREINFO", 6));
    EXPECT_EQ(video_->m_pCapture->m_uiRotation, 2u);
    EXPECT_EQ(video_->m_pCapture->m_uiCaptureId, 0u);
    EXPECT_EQ(video_->m_pCapture->m_enCaptureType.load(), MEDIA_VIDEO_CAPTURE_CAMERA);
    EXPECT_EQ(video_->m_pCapture->m_hCapture.load(), camera);

    // The type: render off, capture off, settings, capture on (a picture capture), render on.
    info.uiParamMask = 0x8;
    ASSERT_EQ(media_->SetVideoCaptureInfo(&info), 0);
    DrainVideo(log_);
    // A new engine capture (it may reuse the old one's address) without a camera.
    EXPECT_EQ(video_->m_pCapture->m_enCaptureType.load(), MEDIA_VIDEO_CAPTURE_PICTURE);
    EXPECT_EQ(Capture().iCamera, -1);
    EXPECT_EQ(Capture().uiStarts, 1u);
    EXPECT_EQ(WindowState(window).bStarted, 1u);
    EXPECT_EQ(video_->m_pLclRender->m_bRenderStarted, 1u);

    // Back to the camera, with its start failing: the restart ends there, render left off.
    FailNext("ZEV_V_Capture_Start");
    info.enCaptureType = MEDIA_VIDEO_CAPTURE_CAMERA;
    ASSERT_EQ(media_->SetVideoCaptureInfo(&info), 0);
    DrainVideo(log_);
    EXPECT_TRUE(log_.Once("EnableCapture failed, ret = ", kErr));
    EXPECT_EQ(video_->m_pCapture->m_bCaptureStarted, 0u);
    EXPECT_EQ(video_->m_pLclRender->m_bRenderStarted, 0u);
    EXPECT_EQ(WindowState(window).hRender, nullptr);
}

// 144 merges by its mask (0x2 unused); a new window on a started render moves it.
TEST_F(RtcVideoObjectTest, LocalRenderSettingsMergeAndMove)
{
    void *first = Window();
    void *second = Window();
    tagMEDIA_VIDEO_RENDER_INFO render;
    memset(&render, 0, sizeof(render));
    render.uiParamMask = 0x1 | 0x2 | 0x4;
    render.hWindow = first;
    render.ucDisplayMode = 2;
    render.ucMirrorType = 1;
    ASSERT_EQ(media_->SetVideoLclRenderInfo(&render), 0);
    Open(VideoStream(0, 1));
    EXPECT_EQ(video_->m_pLclRender->m_uiDisplayMode, 2u);
    EXPECT_EQ(video_->m_pLclRender->m_uiMirrorType, 0u);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(first, 1, nuvtest::kBoundMs), ZEV_V_OK);

    render.uiParamMask = 0x1 | 0x10;
    render.hWindow = second;
    ASSERT_EQ(media_->SetVideoLclRenderInfo(&render), 0);
    DrainVideo(log_);
    EXPECT_EQ(video_->m_pLclRender->m_uiMirrorType, 1u);
    EXPECT_EQ(video_->m_pLclRender->m_hWindow, second);
    EXPECT_EQ(WindowState(first).hRender, nullptr);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(second, 1, nuvtest::kBoundMs), ZEV_V_OK);
}

// The empty packets' cadence by tick: every tick to 600, none from 601 to 619, then every
// 20th; the count goes from 0xFFFFFFFF to 16.
TEST(RtcVideoEmptyPackets, Cadence)
{
    uint32_t counter = 0;
    uint32_t first = 1;
    std::set<uint32_t> due;
    for (uint32_t tick = 0; tick < 700; ++tick) {
        if (CRTCVideo::EmptyPacketDue(&counter, &first)) {
            due.insert(tick);
        }
    }
    std::set<uint32_t> want;
    for (uint32_t tick = 0; tick <= 600; ++tick) {
        want.insert(tick);
    }
    want.insert({620, 640, 660, 680});
    EXPECT_EQ(due, want);
    const struct {
        uint32_t counter;
        bool due;
        uint32_t next;
    } wraps[] = {{0xFFFFFFFFu, false, 16}, {16, false, 17}, {0xFFFFFFF0u, true, 0xFFFFFFF1u}};
    for (const auto &w : wraps) {
        counter = w.counter;
        first = 0;
        EXPECT_EQ(CRTCVideo::EmptyPacketDue(&counter, &first), w.due) << w.counter;
        EXPECT_EQ(counter, w.next);
    }
}

// On a pair opened by the socket layer the empty packets reach the peer: tshark reads the
// RTP form; the RTCP socket gets the 8-byte form. Without the pair nothing leaves, logged once.
TEST_F(RtcVideoObjectTest, EmptyPacketsOnTheVideoPair)
{
    const uint16_t peer = audiotest::FreeEvenPort();
    ASSERT_NE(peer, 0);
    unsigned short local = static_cast<unsigned short>(peer + 40);
    ASSERT_EQ(RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, "127.0.0.1", 0, &local), 0);
    RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", peer);
    const int rtp = audiotest::Bind("127.0.0.2", peer);
    const int rtcp = audiotest::Bind("127.0.0.2", static_cast<uint16_t>(peer + 1));
    ASSERT_GE(rtp, 0);
    ASSERT_GE(rtcp, 0);

    Open(VideoStream(0, 0xA1B2C3D4u));
    std::vector<std::vector<uint8_t>> packets;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> p = audiotest::Receive(rtp, 100);
        if (!p.empty()) {
            packets.push_back(p);
        }
    }
    const std::vector<uint8_t> shortForm = audiotest::Receive(rtcp);
    video_->StopEmptyPacketSendThread();
    EXPECT_TRUE(log_.With("err>SendEmptyPacket").empty()) << log_.Dump();
    RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
    close(rtp);
    close(rtcp);

    // 20 ticks a second; a loaded machine may lose a few.
    EXPECT_GE(packets.size(), 8u);
    EXPECT_LE(packets.size(), 24u);
    nuvtest::ScratchDir dir;
    std::vector<std::string> lines =
        audiotest::Tshark(dir, packets, local, peer, "udp.port==" + std::to_string(peer) + ",rtp",
                          "-e rtp.version -e rtp.p_type -e rtp.seq -e rtp.timestamp -e rtp.ssrc");
    ASSERT_EQ(lines.size(), packets.size());
    for (const std::string &l : lines) {
        EXPECT_EQ(l, "2\t120\t0\t0\t0xa1b2c3d4");
    }
    const std::vector<uint8_t> want = {0x80, 120, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(shortForm, want);
}

TEST_F(RtcVideoObjectTest, WithoutAPairNothingLeaves)
{
    Open(VideoStream(0, 5));
    ASSERT_TRUE(nuvtest::Eventually([&] { return !log_.With("err>SendEmptyPacket").empty(); }));
    video_->StopEmptyPacketSendThread();
    EXPECT_EQ(log_.With("err>SendEmptyPacket").size(), 1u);
}

}  // namespace
