// Video control over the build's video service and the engine stand-in: a preview stream and a
// stream to far-end sockets at 127.0.0.2 carried through CVideo (SRTP read by an independent
// libsrtp2 session, a TMMBR from the far end, render, device and local address changes), and
// the auxiliary object's keep-alive packets on the wire. Streams are kept to a few seconds.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "srtp_test_session.h"
#include "video_stream_fixture.h"

namespace {

using videostream::Collector;
using videostream::Contains;
using videostream::Datagram;
using videostream::Event;
using videostream::Events;
using videostream::IsRtpOf;
using videostream::kFar;
using videostream::kSessionTag;
using videostream::kSsrcStart;
using videostream::kUp;
using videostream::VideoStreamTest;
using videostream::Window;
using Clock = std::chrono::steady_clock;
using transport_test::Bytes;

// Equal address texts make a preview: the window shows the camera's pictures, each whole.
TEST_F(VideoStreamTest, APreviewShowsTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(Open(svctest::Service()->GetVideoPtr(), true));
    uint32_t first = Window(window_).uiLastFrameNumber;
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 15, 5000), ZEV_V_OK);
    ZEV_VIDEO_SIM_WINDOW w = Window(window_);
    EXPECT_GT(w.uiLastFrameNumber, first);
    EXPECT_EQ(w.uiCrcFailures, 0u);
    EndStream();
}

// A stream to the far end with one up stream: protected and clear by turns, a TMMBR raised to
// the session less the maximum set, the preview moved, a picture file for a device, and the
// sockets moved to another local address.
TEST_F(VideoStreamTest, AStreamToTheFarEnd)
{
    ASSERT_NO_FATAL_FAILURE(Open(svctest::Service()->GetVideoPtr(), false));
    auto collector = std::make_unique<Collector>(rtp_);
    Collector &rtp = *collector;
    tagMMVSVCRESOLUTIONTABLE table{};
    table.uiSsrcStart = kSsrcStart;
    table.uiSsrcEnd = kSsrcStart + 3;
    table.uiNum = 1;
    tagMMVSVCSTREAMENTRY &e = table.astStream[0];
    e.uiSsrc = kUp;
    e.usWidth = 640;
    e.usHeight = 360;
    e.usBandWidth = 800;
    e.usFrameRate = 15;
    e.uiCfgNum = 1;
    e.astCfg[0] = {360, 640, 5, 15, 800, 200};
    ASSERT_EQ(pfnMMVUpdateSvcUpStream(handle_, &table), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtp.Got()) {
            if (IsRtpOf(d, kUp)) {
                return true;
            }
        }
        return false;
    }));

    // SRTP on: what arrives from the up stream unprotects with the key given.
    Bytes key(30);
    for (size_t i = 0; i < key.size(); i++) {
        key[i] = static_cast<uint8_t>(0x41 + 13 * i);
    }
    tagMMVSRTPPARAMS srtp{};
    srtp.uiCipherType = 1;
    srtp.uiKeyLen = 30;
    srtp.uiAuthType = 3;
    srtp.uiAuthKeyLen = 20;
    srtp.uiAuthTagLen = 10;
    memcpy(srtp.aucKey, key.data(), key.size());
    srtp_t far = transport_test::NewSrtpTestSession(key.data(), {});
    size_t mark = rtp.Size();
    ASSERT_EQ(video_->SetSrtpSend(handle_, &srtp), 0);
    size_t unprotected = 0;
    bool frameSeen = false;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        std::vector<Datagram> got = rtp.Got(mark);
        mark += got.size();
        for (const Datagram &d : got) {
            Bytes p = d.data;
            int len = static_cast<int>(p.size());
            if (IsRtpOf(d, kUp) && srtp_unprotect(far, p.data(), &len) == srtp_err_status_ok) {
                ++unprotected;
                frameSeen = frameSeen || Contains(Bytes(p.begin(), p.begin() + len), "ZVF1");
            }
        }
        return unprotected >= 5 && frameSeen;
    }));
    srtp_dealloc(far);

    // SRTP off: the coded frames show in clear again.
    ASSERT_EQ(video_->SetRtpSend(handle_), 0);
    mark = rtp.Size();
    ASSERT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtp.Got(mark)) {
            if (IsRtpOf(d, kUp) && Contains(d.data, "ZVF1")) {
                return true;
            }
        }
        return false;
    }));

    // A TMMBR from the far end: event 31 on the session callback with its rate less the maximum
    // set, at least 63. The setting is posted: the far end sends until the event shows it.
    ASSERT_EQ(video_->SetModifyArsMaxBR(handle_, 500), 0);
    for (const auto &c : {std::pair<uint32_t, uint32_t>{600, 100}, {510, 63}}) {
        SCOPED_TRACE(c.first);
        const Bytes tmmbr = svtest::Cat({svtest::Report(201, kFar, {}), svtest::Sdes(kFar),
                                         svtest::Feedback(3, kFar, {{kUp, c.first}})});
        bool raised = false;
        for (int attempt = 0; attempt < 50 && !raised; ++attempt) {
            Events::Get().Clear();
            SendRtcp(tmmbr);
            raised = nuvtest::Eventually(
                [&] {
                    for (const Event &ev : Events::Get().Of(MMV_RECV_SVC_TMMBR)) {
                        uint32_t rate = 0;
                        if (ev.data.size() == 4 && ev.user == kSessionTag) {
                            memcpy(&rate, ev.data.data(), 4);
                        }
                        if (rate == c.second) {
                            return true;
                        }
                    }
                    return false;
                },
                200);
        }
        EXPECT_TRUE(raised);
    }

    // The preview moves to the second window.
    CMediaVideoRender render;
    render.m_hRender = window2_;
    render.m_ShowRect = CMediaVideoRect(0, 0, 640, 360);
    ASSERT_EQ(video_->ModifyRender(handle_, &render, 1, MMV_RENDER_WINDOW), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window2_, 3, 5000), ZEV_V_OK);
    EXPECT_EQ(Window(window_).hRender, nullptr);

    // A picture file for a device: the pictures the window shows come from a capture fed with
    // the file's rows, as python reads them.
    nuvtest::ScratchDir dir;
    const std::string bmp = dir / "p.bmp";
    const std::string bgr = dir / "p.bgr";
    int status = -1;
    nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " + NUV_SOURCE_DIR +
                            "/tests/svc_video/bmp_write.py '" + bmp + "' 176 144 24 --bgr '" + bgr +
                            "'",
                        &status);
    ASSERT_EQ(status, 0);
    const std::string rows = nuvtest::ReadFile(bgr);
    ASSERT_EQ(rows.size(), 176u * 144u * 3u);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef *>(rows.data()), static_cast<uInt>(rows.size())));
    ASSERT_EQ(video_->ModifyDevice(handle_, 0, 0, 0, bmp, 0), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        ZEV_VIDEO_SIM_INPUT in{};
        return ZevVideoSim_GetLastInput(Window(window2_).hSource, &in, nullptr, 0) == ZEV_V_OK &&
               in.uiWidth == 176 && in.uiHeight == 144 && in.uiCrc == crc;
    }));

    // The sockets move to 127.0.0.3: the far end hears the stream from there.
    mark = rtp.Size();
    ASSERT_EQ(video_->UpdateLocalAddr(handle_, "127.0.0.3", 9), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtp.Got(mark)) {
            if (d.from == "127.0.0.3") {
                return true;
            }
        }
        return false;
    }));
    collector.reset();
    EndStream();
}

// The auxiliary object keeps the path open once its encoder stopped: 12-byte keep-alives with
// SSRC 0, the first at once, then one a second.
TEST_F(VideoStreamTest, TheAuxiliaryObjectSendsKeepAlivesOnceItsEncoderStopped)
{
    CVideo *data = svctest::Service()->GetDataPtr();
    data->SetKeepAliveInterval(1);
    ASSERT_NO_FATAL_FAILURE(Open(data, false));
    auto rtp = std::make_unique<Collector>(rtp_);
    const Bytes keepAlive = {0x80, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Clock::time_point stopped = Clock::now();
    ASSERT_EQ(data->Stop(handle_, 4), 0);
    std::vector<Clock::time_point> at;
    // Three packets take two seconds; a loaded machine may hold up the sender or the reader, so
    // the wait is bounded well above that.
    ASSERT_TRUE(nuvtest::Eventually(
        [&] {
            at.clear();
            for (const Datagram &d : rtp->Got()) {
                if (d.data == keepAlive) {
                    at.push_back(d.at);
                }
            }
            return at.size() >= 3;
        },
        10000));
    EXPECT_EQ(at.size(), 3u);
    // The first before the second would be due.
    EXPECT_LT(at[0] - stopped, std::chrono::milliseconds(1000));
    // Arrival stamps carry the reader's delays, so a gap alone may come out short; nothing
    // arrives before it is sent, so the third comes two intervals after the stop, and an
    // interval of two seconds or more would have it come after four.
    EXPECT_GE(at[2] - stopped, std::chrono::milliseconds(1950));
    EXPECT_LT(at[2] - stopped, std::chrono::milliseconds(3900));
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], std::chrono::milliseconds(800)) << i;
    }
    EXPECT_EQ(svctest::TasksNamed("vidEmptySendThr").size(), 1u);
    rtp.reset();
    EndStream();
    EXPECT_TRUE(svctest::TasksNamed("vidEmptySendThr").empty());
}

}  // namespace
