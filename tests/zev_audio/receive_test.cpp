// Received packets: hostile RTP and RTCP refused without a read past their end, payload-type
// changes announced once, late and duplicate packets counted.
#include "engine_fixture.h"

namespace zevtest {
namespace {

std::vector<uint8_t> Rtp(uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc, size_t payload)
{
    std::vector<uint8_t> p(12 + payload, 0x55);
    p[0] = 0x80;
    p[1] = pt;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return p;
}

class Receive : public ManualEngine {
protected:
    void SetUp() override
    {
        StartEngine("", "");
        ch_ = G722Channel(&wire_);
        ASSERT_EQ(ZEV_StartListen(ch_), 0);
        ASSERT_EQ(ZEV_StartPlayout(ch_), 0);
    }
    // Hands over an exact-size heap copy, so that any read past the end is an ASan error.
    int32_t Give(const std::vector<uint8_t> &bytes, int32_t kind)
    {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        return ZEV_PacketRecvEX(ch_, copy.get(), static_cast<int32_t>(bytes.size()), kind);
    }
    _ZEV_CHANNEL_STATISTICS_STRU Stats()
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        EXPECT_EQ(ZEV_GetChannelStatistics(ch_, &s), 0);
        return s;
    }

    Wire wire_;
    int32_t ch_ = -1;
};

TEST_F(Receive, HostileInputIsRefused)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int32_t kind;
    };
    std::vector<uint8_t> csrc = Rtp(9, 1, 0, 1, 8);
    csrc[0] = 0x8F;  // 15 CSRCs = 60 bytes, only 8 there
    std::vector<uint8_t> ext = Rtp(9, 1, 0, 1, 8);
    ext[0] = 0x90;
    ext[14] = 0x00;
    ext[15] = 0x09;  // 9 words of extension claimed, 4 bytes there
    std::vector<uint8_t> extCut = Rtp(9, 1, 0, 1, 2);
    extCut[0] = 0x90;  // extension header itself cut
    std::vector<uint8_t> pad = Rtp(9, 1, 0, 1, 4);
    pad[0] = 0xA0;
    pad.back() = 200;  // more padding than payload
    std::vector<uint8_t> padZero = Rtp(9, 1, 0, 1, 4);
    padZero[0] = 0xA0;
    padZero.back() = 0;
    std::vector<uint8_t> version1 = Rtp(9, 1, 0, 1, 80);
    version1[0] = 0x40;
    std::vector<uint8_t> rr = {0x81, 201, 0x00, 0x07, 0, 0, 0, 1};  // RR claiming 32 bytes
    rr.resize(16);
    std::vector<uint8_t> rc = {0x9F, 201, 0x00, 0x01, 0, 0, 0, 1};  // 31 blocks in 8 bytes
    std::vector<uint8_t> sdesFirst = {0x81, 202, 0x00, 0x01, 0, 0, 0, 1};
    std::vector<uint8_t> srShort = {0x80, 200, 0x00, 0x01, 0, 0, 0, 1};  // no sender info
    std::vector<uint8_t> rtcpPad = {0xA0, 201, 0x00, 0x01, 0, 0, 0, 9};  // padding 9 > 4
    std::vector<uint8_t> big(65535, 0x80);
    const Case cases[] = {
        {"RTP header cut", {0x80, 0x09, 0x00}, 0},
        {"RTP of 11 bytes", std::vector<uint8_t>(11, 0x80), 0},
        {"CSRC count past the end", csrc, 0},
        {"extension length lies", ext, 0},
        {"extension header cut", extCut, 0},
        {"padding longer than the payload", pad, 0},
        {"padding count 0", padZero, 0},
        {"version 1", version1, 0},
        {"RTCP length lies", rr, 1},
        {"RTCP report count lies", rc, 1},
        {"RTCP not starting with SR or RR", sdesFirst, 1},
        {"SR without sender information", srShort, 1},
        {"RTCP padding past the packet", rtcpPad, 1},
        {"RTCP header cut", {0x80, 201}, 1},
        {"65535 bytes as RTCP", big, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Give(c.bytes, c.kind), ZEV_ERR_BAD_PACKET) << c.what;
    }
    // 65535 bytes of a well-formed header: taken apart, but too long for the buffer.
    std::vector<uint8_t> longRtp = Rtp(9, 1, 0, 1, 65535 - 12);
    EXPECT_EQ(Give(longRtp, 0), 0);
    EXPECT_EQ(Stats().uiTooLatePackets, 1u);
    std::vector<uint8_t> one = {0x80};
    EXPECT_EQ(ZEV_PacketRecvEX(ch_, one.data(), 0, 0), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_PacketRecvEX(ch_, one.data(), 65536, 0), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_PacketRecvEX(ch_, one.data(), 1, 2), ZEV_ERR_BAD_VALUE);
    EXPECT_EQ(ZEV_PacketRecvEX(ch_, nullptr, 1, 0), ZEV_ERR_NULL_ARG);
    EXPECT_EQ(ZEV_PacketRecvEX(ch_ + 1, one.data(), 1, 0), ZEV_ERR_BAD_CHANNEL);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiRtpInvalid, 8u);
    EXPECT_EQ(s.uiRtcpInvalid, 7u);
    EXPECT_EQ(s.uiPacketsReceived, 1u);
}

TEST_F(Receive, WellFormedPaddingCsrcAndExtensionAreAccepted)
{
    std::vector<uint8_t> p = Rtp(9, 10, 0, 77, 4 + 4 + 4 + 80 + 3);
    p[0] = 0xB1;  // padding, extension, one CSRC
    p[16] = 0xBE;
    p[17] = 0xDE;
    p[18] = 0;
    p[19] = 1;     // one extension word
    p.back() = 3;  // three bytes of padding
    EXPECT_EQ(Give(p, 0), 0);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiPacketsReceived, 1u);
    EXPECT_EQ(s.uiBytesReceived, 80u);
    EXPECT_EQ(s.uiRemoteSsrc, 77u);
}

uint32_t g_word = 0;
int g_count = 0;

void OnNotify(const _ZEV_NOTIFY_CALLBACK_STRU *n)
{
    if (n->uiNotifyType == ZEV_RECV_PT_CHANGE_NOTIFY && n->pData != nullptr) {
        g_word = *static_cast<const uint32_t *>(n->pData);
        ++g_count;
    }
}

TEST_F(Receive, AnotherPayloadTypeIsAnnouncedOncePerChange)
{
    ASSERT_EQ(ZEV_NotifyCallBack_Register(OnNotify), 0);
    g_count = 0;
    for (uint16_t seq = 0; seq < 5; ++seq) {
        EXPECT_EQ(Give(Rtp(0, seq, seq * 160u, 5, 160), 0), 0);
    }
    EXPECT_EQ(g_count, 0) << "delivered by the engine's tick, not on the caller's thread";
    Step(1, {});
    EXPECT_EQ(g_count, 1);
    EXPECT_EQ(g_word, static_cast<uint32_t>(ch_) << 16 | 0u);
    EXPECT_EQ(Give(Rtp(8, 5, 800, 5, 160), 0), 0);
    Step(1, {});
    EXPECT_EQ(g_count, 2);
    EXPECT_EQ(g_word & 0xFFFF, 8u);
    // The service switches the receive codec; packets of that type now count as the stream.
    _ZEV_CODEC_PARAMS_STRU pcma = Codec("PCMA", 8, 8000, 64000, 160);
    ASSERT_EQ(ZEV_SetRecvPayloadType(ch_, &pcma), 0);
    EXPECT_EQ(Give(Rtp(8, 6, 960, 5, 160), 0), 0);
    Step(1, {});
    EXPECT_EQ(g_count, 2);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiForeignPtPackets, 6u);
    EXPECT_EQ(s.uiPtSwitches, 2u);
    EXPECT_EQ(s.uiPacketsReceived, 1u);
    EXPECT_EQ(s.uiRecvPayloadType, 8u);
}

TEST_F(Receive, LateAndDuplicatePacketsAreCounted)
{
    for (uint16_t seq : {100, 101, 101, 103, 102}) {
        EXPECT_EQ(Give(Rtp(9, seq, seq * 160u, 5, 160), 0), 0);
    }
    Step(10, {});  // 60 ms buffered: playout takes 100..103
    EXPECT_EQ(Give(Rtp(9, 100, 0, 5, 160), 0), 0);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiDuplicatePackets, 1u);
    EXPECT_EQ(s.uiLatePackets, 1u);
    EXPECT_EQ(s.uiPacketsLost, 0u);
    EXPECT_EQ(s.uiDecodedFrames, 8u);
}

// The receive statistics follow RFC 3550 A.1: a gap of fewer than 3000 sequence numbers is loss;
// a larger jump is held until the next packet follows it in sequence, and then either continues
// the stream (its timestamps ran on over the gap: an outage, whose packets count as lost) or
// starts a new one (a sender that restarted). Each case is a stream of its own SSRC.
TEST_F(Receive, SequenceJumpsCountAsLossOrAsARestart)
{
    struct Run {
        uint16_t first;
        int count;
        uint32_t firstTs;
    };
    struct Case {
        const char *what;
        std::vector<Run> runs;
        uint32_t received, lost;
    };
    constexpr uint32_t kStep = 160;  // 20 ms at 8000 Hz
    const auto ts = [](uint32_t seq) { return 5000 + seq * kStep; };
    const Case cases[] = {
        {"250 missing", {{100, 10, ts(100)}, {360, 10, ts(360)}}, 20, 250},
        // 60 s of 20 ms packets lost: a jump of 3001.
        {"an outage of 3000 packets", {{100, 10, ts(100)}, {3110, 10, ts(3110)}}, 20, 3000},
        {"the same across the wrap",
         {{65000, 10, ts(65000)}, {2474, 10, ts(65000 + 3010)}},
         20,
         3000},
        {"a second of silence beyond the outage",
         {{100, 10, ts(100)}, {3110, 10, ts(3110) + 8000}},
         20,
         3000},
        // The first packet of the new sequence is held on probation and not counted.
        {"a restart with new timestamps", {{100, 10, ts(100)}, {40000, 10, 0x12345678}}, 9, 0},
        {"a jump whose timestamps stayed", {{100, 10, ts(100)}, {3110, 10, ts(110)}}, 9, 0},
        {"one stray packet far off",
         {{100, 5, ts(100)}, {30000, 1, ts(30000)}, {105, 5, ts(105)}},
         10,
         0},
    };
    uint32_t ssrc = 0x100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++ssrc;
        for (const Run &r : c.runs) {
            for (int i = 0; i < r.count; ++i) {
                const uint16_t seq = static_cast<uint16_t>(r.first + i);
                ASSERT_EQ(
                    Give(Rtp(9, seq, r.firstTs + static_cast<uint32_t>(i) * kStep, ssrc, 160), 0),
                    0);
            }
        }
        _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
        EXPECT_EQ(s.uiRemoteSsrc, ssrc);
        EXPECT_EQ(s.uiPacketsReceived, c.received);
        EXPECT_EQ(s.uiPacketsLost, c.lost);
        EXPECT_EQ(s.uiPacketsExpected, c.received + c.lost);
    }
}

}  // namespace
}  // namespace zevtest
