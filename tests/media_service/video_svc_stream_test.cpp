// The adaptation strategy's multi-stream (SVC) records carried through CVideo into the build's
// video service over the engine stand-in: a table of three layers becomes three up streams at
// the far-end sockets, a TMMBR request for the down streams is read by tshark, a granted bit
// rate caps an up stream on the wire, and a render set shows the peer program's up stream in
// the window it names. Streams are kept to a few seconds.
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "sv_peer.h"
#include "sv_side_params.h"
#include "video_stream_fixture.h"

namespace {

using transport_test::Bytes;
using videostream::Collector;
using videostream::Datagram;
using videostream::IsRtpOf;
using videostream::kSsrcStart;
using videostream::VideoStreamTest;
using videostream::Window;

// The strategy's layers: 640x360, 320x180 and 160x90, each from the send range.
struct Layer {
    uint32_t type;
    uint32_t ssrc;
    uint16_t width;
    uint16_t height;
    uint16_t kbps;
};
const Layer kLayers[] = {{2, kSsrcStart, 640, 360, 800},
                         {1, kSsrcStart + 1, 320, 180, 400},
                         {0, kSsrcStart + 2, 160, 90, 200}};

// The layer set as the strategy hands it over: one row per layer, every other word zero.
tagMEDIA_S_SVC_RESOLUTION_TABLE StrategyTable(uint32_t ssrcStart, const Layer *layers, size_t n)
{
    tagMEDIA_S_SVC_RESOLUTION_TABLE t{};
    t.ulSsrcStart = ssrcStart;
    t.ulSsrcEnd = ssrcStart + 3;
    t.ulNum = static_cast<uint32_t>(n);
    for (size_t i = 0; i < n; ++i) {
        const Layer &l = layers[i];
        tagSTRATEGY_UP_STREAM_ITEM &e = t.astStream[i];
        e.enResolutionType = l.type;
        e.ulSsrc = l.ssrc;
        e.usWidth = l.width;
        e.usHeight = l.height;
        e.usBandWidth = l.kbps;
        e.usMaxFrameRate = 15;
        e.ulRowNum = 1;
        e.astRow[0] = {l.height, l.width, 5, 15, l.kbps, static_cast<uint16_t>(l.kbps / 4)};
    }
    return t;
}

tagMEDIA_S_SVC_TMMBR_TABLE Rates(const std::vector<std::pair<uint32_t, uint32_t>> &pairs)
{
    tagMEDIA_S_SVC_TMMBR_TABLE t{};
    t.ulNum = static_cast<uint32_t>(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        t.astItem[i] = {pairs[i].first, pairs[i].second};
    }
    return t;
}

uint16_t Get16(const Bytes &p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}

// The picture size a coded frame of the stand-in carries, from the packet that starts it; 0x0
// for the others.
std::pair<uint16_t, uint16_t> FrameSize(const Bytes &p)
{
    static const char kMagic[] = "ZVF1";
    auto at = std::search(p.begin() + 12, p.end(), kMagic, kMagic + 4);
    if (at == p.end() || p.end() - at < 12) {
        return {0, 0};
    }
    const size_t i = static_cast<size_t>(at - p.begin());
    return {Get16(p, i + 8), Get16(p, i + 10)};
}

// The RTP packets of one SSRC, collected incrementally from a far-end socket.
class SsrcPackets {
public:
    SsrcPackets(Collector &c, uint32_t ssrc) : c_(c), ssrc_(ssrc) {}
    // Takes what came since the last call.
    const std::vector<Datagram> &Take()
    {
        for (Datagram &d : c_.Got(mark_)) {
            ++mark_;
            if (IsRtpOf(d, ssrc_)) {
                got_.push_back(std::move(d));
            }
        }
        return got_;
    }
    // kbit/s over the last `frames` whole frames, timed by their RTP clock (90 kHz), so that
    // delivery jitter does not count; 0 until that many frames and the one after came.
    double RecentKbps(size_t frames)
    {
        Take();
        std::map<uint32_t, size_t> bytes;  // by RTP time; the stand-in's times only rise here
        for (const Datagram &d : got_) {
            bytes[svtest::Get32(d.data, 4)] += d.data.size();
        }
        if (bytes.size() < frames + 2) {
            return 0;
        }
        // The newest frame may still be arriving: it only ends the span.
        auto end = std::prev(bytes.end());
        auto begin = end;
        std::advance(begin, -static_cast<long>(frames));
        size_t sum = 0;
        for (auto it = begin; it != end; ++it) {
            sum += it->second;
        }
        const double seconds = (end->first - begin->first) / 90000.0;
        return seconds > 0 ? sum * 8 / 1000.0 / seconds : 0;
    }
    void Forget() { got_.clear(); }

private:
    Collector &c_;
    uint32_t ssrc_;
    size_t mark_ = 0;
    std::vector<Datagram> got_;
};

class VideoSvcStreamTest : public VideoStreamTest {
protected:
    void SetUp() override
    {
        VideoStreamTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open(svctest::Service()->GetVideoPtr(), false));
        rtp_c_ = std::make_unique<Collector>(rtp_);
        rtcp_c_ = std::make_unique<Collector>(rtcp_);
    }
    void TearDown() override
    {
        rtp_c_.reset();
        rtcp_c_.reset();
        VideoStreamTest::TearDown();
    }
    std::unique_ptr<Collector> rtp_c_;
    std::unique_ptr<Collector> rtcp_c_;
};

// Three layers make three up streams of their sizes; the TMMBR request for the down streams
// reaches the far end as the table says; a granted rate caps its up stream.
TEST_F(VideoSvcStreamTest, LayersTmmbrAndGrantedRate)
{
    const tagMEDIA_S_SVC_RESOLUTION_TABLE table = StrategyTable(kSsrcStart, kLayers, 3);
    ASSERT_EQ(video_->UpdateSvcUpStream(handle_, &table), 0);
    std::vector<SsrcPackets> layers;
    for (const Layer &l : kLayers) {
        layers.emplace_back(*rtp_c_, l.ssrc);
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kLayers[i].width);
        std::pair<uint16_t, uint16_t> size{0, 0};
        EXPECT_TRUE(nuvtest::Eventually([&] {
            for (const Datagram &d : layers[i].Take()) {
                size = std::max(size, FrameSize(d.data));
            }
            return size.first != 0;
        }));
        EXPECT_EQ(size, std::make_pair(kLayers[i].width, kLayers[i].height));
    }

    // The request: its SSRC, exponent and mantissa as tshark reads them, in units of 1024 bit/s.
    constexpr uint32_t kDown = 0xD0000001;
    const tagMEDIA_S_SVC_TMMBR_TABLE down = Rates({{kDown, 300}});
    const size_t mark = rtcp_c_->Size();
    ASSERT_EQ(video_->SvcDownStreamTmmbrSendReq(handle_, &down), 0);
    std::vector<Bytes> requests;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtcp_c_->Got(mark + requests.size())) {
            requests.push_back(d.data);
        }
        for (const Bytes &p : requests) {
            if (svtest::ReadFeedback(p).fmt == 3) {
                return true;
            }
        }
        return false;
    }));
    const std::string fields = transport_test::Tshark(
        requests, "rtcp",
        "-Y rtcp.rtpfb.fmt==3 -T fields -E occurrence=f -E separator=@ -e "
        "rtcp.rtpfb.tmmbr.fci.ssrc -e rtcp.rtpfb.tmmbr.fci.exp -e rtcp.rtpfb.tmmbr.fci.mantissa");
    std::istringstream lines(fields);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << fields;
    const std::vector<std::string> f = transport_test::SplitText(line, '@');
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(std::stoul(f[0], nullptr, 0), kDown);
    EXPECT_EQ((std::stoull(f[2]) << std::stoul(f[1])) / 1024, 300u) << line;

    // The granted rate: the largest layer's rate on the wire goes under 1.1 times it.
    constexpr uint32_t kGranted = 200;
    SsrcPackets &large = layers[0];
    ASSERT_TRUE(nuvtest::Eventually([&] { return large.RecentKbps(10) != 0; }));
    EXPECT_GT(large.RecentKbps(10), 1.5 * kGranted);
    const tagMEDIA_S_SVC_TMMBR_TABLE granted = Rates({{kLayers[0].ssrc, kGranted}});
    ASSERT_EQ(video_->UpdateSvcBitRate(handle_, &granted, 1), 0);
    large.Forget();
    double kbps = 0;
    EXPECT_TRUE(nuvtest::Eventually(
        [&] {
            kbps = large.RecentKbps(10);
            return kbps != 0 && kbps < 1.1 * kGranted;
        },
        2000))
        << kbps << " kbit/s";
    rtp_c_.reset();
    rtcp_c_.reset();
    EndStream();
}

// The strategy's callbacks may come from more than one thread: posts from two of them while
// the stream runs all reach the video thread, and the stream goes on. A post the full bus queue
// refuses is made again, as the strategy's next decision would.
TEST_F(VideoSvcStreamTest, PostsFromTwoThreadsWhileTheStreamRuns)
{
    const tagMEDIA_S_SVC_RESOLUTION_TABLE one = StrategyTable(kSsrcStart, kLayers, 1);
    const tagMEDIA_S_SVC_RESOLUTION_TABLE two = StrategyTable(kSsrcStart, kLayers, 2);
    tagMEDIA_S_SVC_WIN_INFO win{
        kLayers[1].ssrc, reinterpret_cast<uintptr_t>(window2_), 640, 360, 0, 0};
    std::atomic<int> lost{0};
    auto strategy = [&](const tagMEDIA_S_SVC_RESOLUTION_TABLE &t, uint32_t kbps) {
        const tagMEDIA_S_SVC_TMMBR_TABLE rates = Rates({{kLayers[0].ssrc, kbps}});
        const std::function<int()> posts[] = {
            [&] { return video_->UpdateSvcUpStream(handle_, &t); },
            [&] { return video_->UpdateSvcBitRate(handle_, &rates, 1); },
            [&] { return video_->SvcDownStreamTmmbrSendReq(handle_, &rates); },
            [&] { return video_->SetAllSvcRenders(handle_, &win, 1); }};
        for (int i = 0; i < 10; ++i) {
            for (const std::function<int()> &post : posts) {
                lost += nuvtest::Eventually([&] { return post() == 0; }) ? 0 : 1;
            }
        }
    };
    std::thread a(strategy, std::cref(one), 300);
    std::thread b(strategy, std::cref(two), 500);
    a.join();
    b.join();
    EXPECT_EQ(lost.load(), 0);
    ASSERT_TRUE(nuvtest::Eventually([&] { return video_->UpdateSvcUpStream(handle_, &two) == 0; }));
    SsrcPackets second(*rtp_c_, kLayers[1].ssrc);
    EXPECT_TRUE(nuvtest::Eventually([&] { return second.Take().size() >= 3; }));
    rtp_c_.reset();
    rtcp_c_.reset();
    EndStream();
}

// With the peer program's service at 127.0.0.2: our up stream fills its window, and the render
// set with its up stream shows its pictures in the window named.
class VideoSvcPeerTest : public VideoStreamTest {};

TEST_F(VideoSvcPeerTest, UpStreamsShowOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE(Reserve(svctest::Service()->GetVideoPtr()));
    svtest::Peer peer(params_.m_Trans.m_LocalAddr.m_usRtpPort);
    const std::vector<long> peerPort = peer.Answer("PORT");
    ASSERT_EQ(peerPort.size(), 1u);
    ASSERT_NE(peerPort[0], 0);
    ASSERT_EQ(peer.Line(), "READY");
    ASSERT_NO_FATAL_FAILURE(
        OpenTo("127.0.0.2", static_cast<uint16_t>(peerPort[0]), svtest::kTestUp));

    const Layer ours = {2, svtest::kTestUp, svtest::kSideWidth, svtest::kSideHeight, 600};
    const tagMEDIA_S_SVC_RESOLUTION_TABLE table = StrategyTable(svtest::kTestUp, &ours, 1);
    ASSERT_EQ(video_->UpdateSvcUpStream(handle_, &table), 0);
    tagMEDIA_S_SVC_WIN_INFO win{svtest::kPeerUp,
                                reinterpret_cast<uintptr_t>(window2_),
                                svtest::kSideWidth,
                                svtest::kSideHeight,
                                0,
                                0};
    ASSERT_EQ(video_->SetAllSvcRenders(handle_, &win, 1), 0);

    // There: our pictures, whole, from the peer's decoder of our up stream.
    ASSERT_EQ(peer.WindowFilled(5).size(), 2u);

    // Here: the peer's pictures in the window of the render set, not in the preview's.
    const void *preview = Window(window_).hSource;
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window2_, 5, 10000), ZEV_V_OK);
    const ZEV_VIDEO_SIM_WINDOW first = Window(window2_);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window2_, first.uiFrames + 3, 10000), ZEV_V_OK);
    const ZEV_VIDEO_SIM_WINDOW later = Window(window2_);
    EXPECT_GT(later.uiLastFrameNumber, first.uiLastFrameNumber);
    EXPECT_EQ(later.uiCrcFailures, 0u);
    EXPECT_NE(later.hSource, preview);
    ZEV_VIDEO_SIM_DECODER dec{};
    EXPECT_EQ(ZevVideoSim_GetDecoder(later.hSource, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiRemoteSsrc, svtest::kPeerUp);

    ASSERT_NO_FATAL_FAILURE(peer.Quit());
    EndStream();
}

}  // namespace
