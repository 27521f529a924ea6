// A session's main video stream over the build's video service and engine stand-in: opened
// through the stream request with SRTP, its up streams chosen by the strategy from a watch
// request, the far end at 127.0.0.2 reading every packet with an independent libsrtp2
// session, and the close joining the stream's threads.
#include <set>

#include "session_video_fixture.h"
#include "srtp_test_session.h"

namespace {

using transport_test::Bytes;
using videostream::Collector;
using videostream::Contains;
using videostream::Datagram;
using videostream::kSsrcStart;

using SessionVideoBuiltTest = sessionvideo::SessionVideoTest;

TEST_F(SessionVideoBuiltTest, SrtpStreamWithTheStrategysUpStreams)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    Bytes key(30);
    for (size_t i = 0; i < key.size(); i++) {
        key[i] = static_cast<uint8_t>(0x41 + 13 * i);
    }
    _MEDIA_CRYPTO_PARAMS crypto;
    memset(&crypto, 0, sizeof(crypto));
    crypto.enCryptoType = 2;
    crypto.uiCryptoSuite = 1;
    crypto.uiKeyLen = 30;
    memcpy(crypto.aucKey, key.data(), key.size());
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 0, &crypto), 0u);

    tagMEDIA_STREAM_PARAMS req = Request();
    req.bSrtp = 1;
    auto collector = std::make_unique<Collector>(rtp_);
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);

    // One watch request: the strategy sets up streams from the send range.
    tagMEDIA_S_UP_STREAM_INFO watch;
    memset(&watch, 0, sizeof(watch));
    watch.ulNum = 1;
    watch.astRow[0] = {kSsrcStart, 360, 640, 800, 0};
    ASSERT_EQ(s->MediaSessionSetAllUpStream(&watch), 0u);

    srtp_t far = transport_test::NewSrtpTestSession(key.data(), {});
    size_t unprotected = 0;
    size_t mark = 0;
    bool frameSeen = false;
    std::set<uint32_t> ssrcs;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        std::vector<Datagram> got = collector->Got(mark);
        mark += got.size();
        for (const Datagram &d : got) {
            if (d.data.size() <= 12 || d.data[0] >> 6 != 2) {
                continue;
            }
            Bytes p = d.data;
            int len = static_cast<int>(p.size());
            EXPECT_EQ(srtp_unprotect(far, p.data(), &len), srtp_err_status_ok);
            ++unprotected;
            ssrcs.insert(svtest::Get32(d.data, 8));
            frameSeen = frameSeen || Contains(Bytes(p.begin(), p.begin() + len), "ZVF1");
        }
        return unprotected >= 5 && frameSeen;
    }));
    srtp_dealloc(far);
    for (uint32_t ssrc : ssrcs) {
        EXPECT_GE(ssrc, kSsrcStart);
        EXPECT_LE(ssrc, kSsrcStart + 3);
    }

    collector.reset();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(s->GetVideoHandle(), nullptr);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
    EXPECT_TRUE(nuvtest::Eventually([this] { return Tasks() == tasks_; }))
        << Tasks() << " tasks, " << tasks_ << " before";
}

// The receive estimate of the engine (message 620) over one window: the strategy's split
// leaves as a TMMBR for the window's SSRC to the far end, read there by tshark.
TEST_F(SessionVideoBuiltTest, ReceiveEstimateLeavesAsTmmbr)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    req.stVideo.bTmmbrEnabled = 1;
    auto rtcp = std::make_unique<Collector>(rtcp_);
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);

    constexpr uint32_t kDown = 0x5000;
    tagMEDIA_S_DOWN_STREAM_INFO windows = Windows(window2_, kDown);
    ASSERT_EQ(s->MediaSessionSetAllDownStream(&windows), 0u);
    // The rate a TMMBR of the compound asks for the window's SSRC (205, format 3: FCI SSRC at
    // 12, then exponent, mantissa and overhead); 0 for none.
    auto requested = [&](const Datagram &d) {
        for (size_t at = 0; at + 4 <= d.data.size();
             at += 4 * (1 + ((size_t{d.data[at + 2]} << 8) | d.data[at + 3]))) {
            if (at + 20 <= d.data.size() && (d.data[at] & 0x1F) == 3 && d.data[at + 1] == 205 &&
                svtest::Get32(d.data, at + 12) == kDown) {
                const uint32_t w = svtest::Get32(d.data, at + 16);
                return static_cast<uint64_t>((w >> 9) & 0x1FFFF) << (w >> 26);
            }
        }
        return uint64_t{0};
    };
    // The window set asks for the stream's bandwidth; the estimate then asks for its split, all
    // of it for the one window.
    uint64_t first = 0;
    ASSERT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtcp->Got()) {
            first = first != 0 ? first : requested(d);
        }
        return first != 0;
    }));
    const uint32_t estimate = 200;
    ASSERT_EQ(ZevVideoSim_InjectMessage(620, nullptr, &estimate, sizeof(estimate)), ZEV_V_OK);
    uint64_t last = first;
    Bytes request;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtcp->Got()) {
            const uint64_t r = requested(d);
            if (r != 0) {
                last = r;
                request = d.data;
            }
        }
        return last != first;
    }));
    EXPECT_EQ(last * 1000u, first * estimate) << first << " then " << last;
    // As tshark reads the request: the window's SSRC and, in units of 1024 bit/s, the whole
    // estimate (one window takes all of it).
    const std::string fields = transport_test::Tshark(
        {request}, "rtcp",
        "-Y rtcp.rtpfb.fmt==3 -T fields -E occurrence=f -E separator=@ -e "
        "rtcp.rtpfb.tmmbr.fci.ssrc -e rtcp.rtpfb.tmmbr.fci.exp -e rtcp.rtpfb.tmmbr.fci.mantissa");
    const std::vector<std::string> f =
        transport_test::SplitText(fields.substr(0, fields.find('\n')), '@');
    ASSERT_EQ(f.size(), 3u) << fields;
    EXPECT_EQ(std::stoul(f[0], nullptr, 0), kDown);
    EXPECT_EQ((std::stoull(f[2]) << std::stoul(f[1])) / 1024, estimate) << fields;
    rtcp.reset();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

}  // namespace
