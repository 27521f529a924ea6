// A session's main video stream over the build's video service and engine stand-in: opened
// through the stream request with SRTP, its up streams chosen by the strategy from a watch
// request, the far end at 127.0.0.2 reading every packet with an independent libsrtp2
// session, and the close joining the stream's threads.
#include <string.h>
#include <unistd.h>

#include <set>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "srtp_test_session.h"
#include "video_stream_fixture.h"

namespace {

using transport_test::Bytes;
using videostream::Collector;
using videostream::Contains;
using videostream::Datagram;
using videostream::kSsrcStart;
using videostream::SetH264;

// A session of the service with its video pair pre-opened on 127.0.0.1 (the camera, H.264,
// the local preview in the first window), and its stream request to the far end.
class SessionVideoBuiltTest : public videostream::VideoStreamTest {
protected:
    CMediaSession *NewSession(uint32_t *pId)
    {
        CMediaSession *s = nullptr;
        *pId = svctest::Service()->GetSessionManager()->CreatSession(&s);
        CMediaVideoParams *params = s->GetVideoParamsPtr();
        CMediaTransAddr &local = params->m_Trans.m_LocalAddr;
        // A block of its own, away from the other programs' (they run at the same time).
        local.m_usPortRangeStart =
            transport_test::FreeEvenBlock(static_cast<uint16_t>(28000 + getpid() % 600 * 20), 20);
        local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 19);
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        addr.enAddrType = 2;
        strcpy(addr.unAddrIP.addrIpV4, "127.0.0.1");
        EXPECT_EQ(s->GetLocalAddr(MEDIA_CHANNEL_VIDEO, &addr), 0);
        params->m_Device.m_uiFlag = MMV_DEVICE_CAMERA;
        SetH264(&params->m_Encoder);
        SetH264(&params->m_Decoder);
        params->m_Trans.m_uiMtu = 1200;
        params->m_LocalRender.m_hRender = window_;
        params->m_LocalRender.m_ShowRect = CMediaVideoRect(0, 0, 640, 360);
        return s;
    }
    tagMEDIA_STREAM_PARAMS Request() const
    {
        tagMEDIA_STREAM_PARAMS req;
        memset(&req, 0, sizeof(req));
        req.enMediaType = MEDIA_CHANNEL_VIDEO;
        req.bandwidth = 1000;
        req.stVideo.enProtocolType = 0;  // H.264
        req.stVideo.ulPayloadType = 106;
        req.stVideo.uiWidth = 640;
        req.stVideo.uiHeight = 360;
        req.stVideo.uiFrameRate = 15;
        req.stVideo.uiMaxBitRate = 1000;
        req.stVideo.astDecPt[0].usPayloadType = 106;
        req.stVideo.usDecPtNum = 1;
        req.stVideo.uiSsrcSendStart = kSsrcStart;
        req.stVideo.uiSsrcSendEnd = kSsrcStart + 3;
        req.stVideo.stRemoteAddr.enAddrType = 2;
        strcpy(req.stVideo.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
        req.stVideo.stRemoteAddr.usRtpPort = farPort_;
        return req;
    }
};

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
// leaves as a TMMBR for the window's SSRC to the far end.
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
    tagMEDIA_S_DOWN_STREAM_INFO windows;
    memset(&windows, 0, sizeof(windows));
    windows.ulNum = 1;
    windows.astWnd[0].ulRender = reinterpret_cast<uintptr_t>(window2_);
    windows.astWnd[0].ulSsrc = kDown;
    windows.astWnd[0].ulWidth = 640;
    windows.astWnd[0].ulHeight = 360;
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
    EXPECT_TRUE(nuvtest::Eventually([&] {
        for (const Datagram &d : rtcp->Got()) {
            const uint64_t r = requested(d);
            last = r != 0 ? r : last;
        }
        return last != first;
    }));
    EXPECT_EQ(last * 1000u, first * estimate) << first << " then " << last;
    rtcp.reset();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

}  // namespace
