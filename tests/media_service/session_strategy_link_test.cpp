// A session's link to the adaptation strategy over the build's video service and engine
// stand-in: a watch request turned into up streams with their encoders, SSRCs and rates, the
// far end's TMMBR re-splitting them, and engine messages for a session that is gone.
#include <set>
#include <vector>

#include "media_log_capture.h"
#include "session_video_fixture.h"

namespace {

using sessionvideo::EncodersFollow;
using sessionvideo::Responses;
using sessionvideo::WatchRows;
using transport_test::Bytes;
using videostream::Collector;
using videostream::Datagram;
using videostream::kFar;
using videostream::kSsrcStart;

class SessionStrategyLinkTest : public sessionvideo::SessionVideoTest {
protected:
    void SetUp() override
    {
        SessionVideoTest::SetUp();
        Responses::Clear();
    }
};

// Three watch rows give three encoders of the stand-in with those SSRCs, whose packets reach
// the far end. A TMMBR from the far end for the largest (event 31) splits the granted rate over
// the three anew: each encoder is capped to its share, which the watch response gives the host.
// (The first split, of the stream's bandwidth, is raised before the layers it is for are made.)
TEST_F(SessionStrategyLinkTest, WatchRowsBecomeUpStreamsThatAFarTmmbrResplits)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    auto rtp = std::make_unique<Collector>(rtp_);
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    s->GetVideoParamsPtr()->m_pfnCallBack = Responses::HostVideoCallback;

    const tagMEDIA_S_UP_STREAM_INFO watch = WatchRows(3);
    ASSERT_EQ(s->MediaSessionSetAllUpStream(&watch), 0u);
    const tagMEDIA_S_UP_STREAM_INFO first = Responses::Last();
    ASSERT_EQ(first.ulNum, 3u);
    uint32_t total = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first.astRow[i].ulSsrc, kSsrcStart + i);
        EXPECT_EQ(first.astRow[i].usWidth, watch.astRow[i].usWidth);
        EXPECT_NE(first.astRow[i].usBandWidth, 0u);
        total += first.astRow[i].usBandWidth;
    }
    EXPECT_LE(total, req.bandwidth);
    EXPECT_TRUE(nuvtest::Eventually([&] { return EncodersFollow(first, false); }));
    std::set<uint32_t> ssrcs;
    size_t mark = 0;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        std::vector<Datagram> got = rtp->Got(mark);
        mark += got.size();
        for (const Datagram &d : got) {
            for (uint32_t i = 0; i < 3; ++i) {
                if (videostream::IsRtpOf(d, kSsrcStart + i)) {
                    ssrcs.insert(kSsrcStart + i);
                }
            }
        }
        return ssrcs.size() == 3;
    })) << ssrcs.size()
        << " SSRCs";
    rtp.reset();

    // The far end grants 500 kbit/s for the largest: the three shares change and add up to it
    // at most.
    constexpr uint32_t kGranted = 500;
    const Bytes tmmbr = svtest::Cat({svtest::Report(201, kFar, {}), svtest::Sdes(kFar),
                                     svtest::Feedback(3, kFar, {{kSsrcStart, kGranted}})});
    const sockaddr_in to =
        transport_test::Loopback(s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usRtcpPort);
    tagMEDIA_S_UP_STREAM_INFO after = first;
    for (int attempt = 0; attempt < 20 && memcmp(&after, &first, sizeof(after)) == 0; ++attempt) {
        ASSERT_EQ(sendto(rtcp_, tmmbr.data(), tmmbr.size(), 0,
                         reinterpret_cast<const sockaddr *>(&to), sizeof(to)),
                  static_cast<ssize_t>(tmmbr.size()));
        (void)nuvtest::Eventually(
            [&] {
                after = Responses::Last();
                return memcmp(&after, &first, sizeof(after)) != 0;
            },
            250);
    }
    ASSERT_EQ(after.ulNum, 3u);
    total = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after.astRow[i].ulSsrc, kSsrcStart + i);
        total += after.astRow[i].usBandWidth;
    }
    EXPECT_NE(total, 0u);
    EXPECT_LE(total, kGranted);
    EXPECT_TRUE(nuvtest::Eventually([&] { return EncodersFollow(after, true); }));

    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

// A session deleted with its stream and a window open hangs up: the stream's threads are gone
// when the deletion returns, and an engine receive estimate that still comes reaches neither a
// session nor its strategy.
TEST_F(SessionStrategyLinkTest, ADeletedSessionsStreamIsClosed)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    tagMEDIA_S_DOWN_STREAM_INFO windows = Windows(window2_, 0x5000);
    ASSERT_EQ(s->MediaSessionSetAllDownStream(&windows), 0u);
    // The window's down stream is made on the video thread; the estimate is taken from then on.
    mediatest::LogCapture log;
    const uint32_t estimate = 300;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        EXPECT_EQ(ZevVideoSim_InjectMessage(620, nullptr, &estimate, sizeof(estimate)), ZEV_V_OK);
        return !log.With("eventid:32, bandwidth:300").empty();
    }));
    svctest::Service()->GetSessionManager()->DeleteSession(id);
    // Joined by then; a joined thread stays listed a moment (process_counts.h).
    EXPECT_TRUE(nuvtest::Eventually([this] { return Tasks() == tasks_; }))
        << Tasks() << " tasks, " << tasks_ << " before: the stream's threads outlived the deletion";
    log.Clear();
    ASSERT_EQ(ZevVideoSim_InjectMessage(620, nullptr, &estimate, sizeof(estimate)), ZEV_V_OK);
    EXPECT_TRUE(log.With("bandwidth:300").empty()) << log.Dump();
}

}  // namespace
