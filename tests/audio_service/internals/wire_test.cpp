// The packets the service writes itself, on the wire from 127.0.0.1 to a peer on 127.0.0.2:
// the keep-alive pair and the marker packets, read back byte for byte and by tshark.
#include <algorithm>

#include "audio_test_util.h"
#include "mma_channel.h"
#include "mma_instance.h"
#include "mma_packets.h"
#include "socket_util.h"

namespace audiotest {
namespace {

class WireTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        peer_ = FreeEvenPort();
        peerRtp_ = Bind("127.0.0.2", peer_);
        peerRtcp_ = Bind("127.0.0.2", static_cast<uint16_t>(peer_ + 1));
        ASSERT_GE(peerRtp_, 0);
        ASSERT_GE(peerRtcp_, 0);
        port_ = FreeEvenPort();  // the peer's ports are taken now
        tagMMAPREOPENPARAMS p = PreOpenParams("127.0.0.1", port_, 20);
        void *h = nullptr;
        ASSERT_EQ(MMAPreOpen(&h, &p), 0u);
        port_ = p.usPort;
        tagMMATRANS trans;
        memset(&trans, 0, sizeof(trans));
        snprintf(trans.acRemoteIp, sizeof(trans.acRemoteIp), "127.0.0.2");
        trans.usRemotePort = peer_;
        ASSERT_EQ(MMASetRemoteAddr(nullptr, &trans), 0u);
    }
    void TearDown() override
    {
        EXPECT_EQ(MMAPostClose(), 0u);
        close(peerRtp_);
        close(peerRtcp_);
        ServiceTest::TearDown();
    }

    uint16_t port_ = 0;
    uint16_t peer_ = 0;
    int peerRtp_ = -1;
    int peerRtcp_ = -1;
};

using Bytes = std::vector<uint8_t>;

TEST_F(WireTest, KeepAlivePairIsExact)
{
    EXPECT_EQ(LogSink::Get().Count("MMASetRemoteAddr remoteip 127.**.**.2, remoteport " +
                                   std::to_string(peer_) + " success"),
              1u);
    MMASendEmptyPacket(0x11223344);
    Bytes rtp = Receive(peerRtp_);
    Bytes rtcp = Receive(peerRtcp_);
    EXPECT_EQ(rtp, (Bytes{0x80, 0x78, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(rtcp, (Bytes{0x80, 0x78, 0, 0, 0x11, 0x22, 0x33, 0x44}));

    nuvtest::ScratchDir dir;
    std::vector<std::string> read =
        Tshark(dir, {rtp}, port_, peer_, "udp.port==" + std::to_string(peer_) + ",rtp",
               "-e rtp.version -e rtp.marker -e rtp.p_type -e rtp.seq -e rtp.timestamp -e "
               "rtp.ssrc");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], "2\t0\t120\t0\t0\t0x11223344");
}

TEST_F(WireTest, KeepAliveTimerSendsMarkersWithTheLastSsrcsFirst)
{
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    tagMMAINSTANCE *inst = static_cast<tagMMAINSTANCE *>(h);
    const uint8_t rtpSsrc[4] = {0xA1, 0xB2, 0xC3, 0xD4};  // as they lay in sent packets
    const uint8_t rtcpSsrc[4] = {0x01, 0x02, 0x03, 0x04};
    uint32_t word;
    memcpy(&word, rtpSsrc, 4);
    inst->uiRtpSsrc.store(word);
    memcpy(&word, rtcpSsrc, 4);
    inst->uiRtcpSsrc.store(word);
    inst->uiSsrcSendStart.store(0x55667788);

    struct Case {
        uint32_t markers;
        Bytes rtp[2];
        Bytes rtcp[2];
    };
    const Bytes emptyRtp = {0x80, 0x78, 0, 0, 0, 0, 0, 0, 0x55, 0x66, 0x77, 0x88};
    const Bytes emptyRtcp = {0x80, 0x78, 0, 0, 0x55, 0x66, 0x77, 0x88};
    const Bytes rtpMarker = {0x40, 0x61, 0, 0, 0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4};
    const Bytes rtcpMarker = {0x40, 0x61, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04};
    for (const Case &c : {Case{0, {emptyRtp, {}}, {emptyRtcp, {}}},
                          Case{1, {rtpMarker, emptyRtp}, {rtcpMarker, emptyRtcp}}}) {
        SCOPED_TRACE(c.markers);
        ASSERT_EQ(MMASetEnableECPkt(c.markers), 0u);
        AudioKeepAliveTimerProc(inst);
        for (const Bytes &want : c.rtp) {
            if (!want.empty()) {
                EXPECT_EQ(Receive(peerRtp_), want);
            }
        }
        for (const Bytes &want : c.rtcp) {
            if (!want.empty()) {
                EXPECT_EQ(Receive(peerRtcp_), want);
            }
        }
        EXPECT_TRUE(Receive(peerRtp_, 50).empty());
        EXPECT_TRUE(Receive(peerRtcp_, 50).empty());
    }
    AudioKeepAliveTimerProc(nullptr);
    ASSERT_EQ(MMASetEnableECPkt(0), 0u);
    EXPECT_EQ(MMACloseChannel(h), 0u);
}

// With the marker switch on, the send callback puts a marker with the SSRC of the packet that
// follows before RTP packets 1, 101, 201 and RTCP packets 1, 101, each on that packet's socket;
// an 11-byte RTP packet as the 101st gives a marker with SSRC 0.
TEST_F(WireTest, MarkersBeforeEveryHundredthPacket)
{
    struct Case {
        _ZEV_PACK_TYPE_ENUM kind;
        uint32_t packets;
        uint32_t shortAt;  // the 1-based packet sent 11 bytes long; 0 none
        std::vector<uint32_t> marked;
    };
    ASSERT_EQ(MMASetEnableECPkt(1), 0u);
    for (const Case &c :
         {Case{ZEV_PACK_RTP, 201, 0, {1, 101, 201}}, Case{ZEV_PACK_RTCP, 101, 0, {1, 101}},
          Case{ZEV_PACK_RTP, 101, 101, {1, 101}}}) {
        SCOPED_TRACE(testing::Message() << (c.kind == ZEV_PACK_RTP ? "RTP" : "RTCP") << " "
                                        << c.packets << " short " << c.shortAt);
        void *h = nullptr;
        ASSERT_EQ(MMAOpenChannel(&h), 0u);
        int fd = c.kind == ZEV_PACK_RTP ? peerRtp_ : peerRtcp_;
        size_t ssrcAt = c.kind == ZEV_PACK_RTP ? 8 : 4;
        size_t marker = 0;
        for (uint32_t n = 1; n <= c.packets; ++n) {
            Bytes pkt(ssrcAt + 8, 0);
            pkt[0] = 0x80;
            pkt[1] = c.kind == ZEV_PACK_RTP ? 9 : 200;
            const uint8_t ssrc[4] = {0xAB, 0, static_cast<uint8_t>(n >> 8),
                                     static_cast<uint8_t>(n)};
            memcpy(&pkt[ssrcAt], ssrc, 4);
            if (n == c.shortAt) {
                pkt.resize(11);
            }
            AudioEncoderSendProc(h, 0, pkt.data(), static_cast<int32_t>(pkt.size()), c.kind);
            if (marker < c.marked.size() && c.marked[marker] == n) {
                ++marker;
                Bytes want = {0x40, 0x61, 0, 0, 0, 0, 0, 0, ssrc[0], ssrc[1], ssrc[2], ssrc[3]};
                if (n == c.shortAt) {
                    std::fill(want.begin() + 8, want.end(), 0);
                }
                ASSERT_EQ(Receive(fd), want) << "marker before packet " << n;
            }
            ASSERT_EQ(Receive(fd), pkt) << "packet " << n;
        }
        EXPECT_EQ(marker, c.marked.size());
        EXPECT_TRUE(Receive(peerRtp_, 50).empty());
        EXPECT_TRUE(Receive(peerRtcp_, 50).empty());
        EXPECT_EQ(MMACloseChannel(h), 0u);
    }
    ASSERT_EQ(MMASetEnableECPkt(0), 0u);
}

TEST(SsrcTest, SsrcOfASentPacketAsItLies)
{
    const uint8_t packet[16] = {0x80, 0x09, 0, 1, 0, 0, 0, 2, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4};
    uint32_t at8;
    uint32_t at4;
    memcpy(&at8, packet + 8, 4);
    memcpy(&at4, packet + 4, 4);
    struct Case {
        const void *packet;
        uint32_t length;
        uint32_t kind;
        uint32_t ssrc;
    };
    for (const Case &c : {Case{packet, 12, kMmaRtp, at8}, Case{packet, 11, kMmaRtp, 0},
                          Case{packet, 8, kMmaRtcp, at4}, Case{packet, 7, kMmaRtcp, 0},
                          Case{nullptr, 16, kMmaRtp, 0}, Case{packet, 16, 2, 0}}) {
        EXPECT_EQ(AudioGetSsrc(c.packet, c.length, c.kind), c.ssrc) << c.length << " " << c.kind;
    }
}

}  // namespace
}  // namespace audiotest
