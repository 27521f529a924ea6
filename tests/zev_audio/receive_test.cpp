// Received packets: hostile RTP and RTCP refused without a read past their end, payload-type
// changes announced once, late and duplicate packets counted.
#include "engine_fixture.h"

namespace zevtest {
namespace {

class Receive : public ManualEngine {
protected:
    void SetUp() override
    {
        StartEngine("", "", "", SpeechCodecsInitRecord());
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
    // RTP due at a time of the engine's clock (ms, whole ticks).
    struct Timed {
        int atMs;
        std::vector<uint8_t> bytes;
    };
    // Hands the packets to channel `ch` in the order of their times (equal times in the order
    // given), the engine's clock stepped from *nowMs up to each one's time.
    void GiveInTime(int32_t ch, std::vector<Timed> packets, int *nowMs)
    {
        std::stable_sort(packets.begin(), packets.end(),
                         [](const Timed &x, const Timed &y) { return x.atMs < y.atMs; });
        for (const Timed &p : packets) {
            if (p.atMs > *nowMs) {
                Step((p.atMs - *nowMs) / 10, {});
                *nowMs = p.atMs;
            }
            ASSERT_EQ(ZEV_PacketRecvEX(ch, p.bytes.data(), static_cast<int32_t>(p.bytes.size()), 0),
                      0);
        }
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
    // The service switches the receive codec; packets of that type are decoded now.
    _ZEV_CODEC_PARAMS_STRU pcma = Codec("PCMA", 8, 8000, 64000, 160);
    ASSERT_EQ(ZEV_SetRecvPayloadType(ch_, &pcma), 0);
    EXPECT_EQ(Give(Rtp(8, 6, 960, 5, 160), 0), 0);
    Step(10, {});
    EXPECT_EQ(g_count, 2);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiForeignPtPackets, 6u);
    EXPECT_EQ(s.uiPtSwitches, 2u);
    EXPECT_EQ(s.uiPacketsReceived, 7u) << "all of the stream's packets came";
    EXPECT_EQ(s.uiPacketsLost, 0u);
    EXPECT_EQ(s.uiDecodedFrames, 2u);
    EXPECT_EQ(s.uiRecvPayloadType, 8u);
}

TEST_F(Receive, LateAndDuplicatePacketsAreCounted)
{
    for (uint16_t seq : {100, 101, 101, 103, 102}) {
        EXPECT_EQ(Give(Rtp(9, seq, seq * 160u, 5, 160), 0), 0);
    }
    Step(14, {});  // playout starts 60 ms after the first arrival and takes 100..103
    EXPECT_EQ(Give(Rtp(9, 100, 0, 5, 160), 0), 0);
    _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
    EXPECT_EQ(s.uiDuplicatePackets, 1u);
    EXPECT_EQ(s.uiLatePackets, 1u);
    EXPECT_EQ(s.uiPacketsLost, 0u);
    EXPECT_EQ(s.uiDecodedFrames, 8u);
}

// Every packet of the stream's source is one of its sequence, whatever it carries: a packet of a
// payload type the channel does not decode is received and discarded, a telephone event taken as
// one, a payload the decoder cannot take (not whole frames of its codec) received and counted as
// invalid; none of them is lost, and only the others are decoded. 20 ms apart, 10 ms frames.
TEST_F(Receive, PacketsTheDecoderDoesNotTakeAreNeverLost)
{
    struct Case {
        const char *what;
        _ZEV_CODEC_PARAMS_STRU codec;
        int packets;
        // The payload type and size of packet i.
        std::function<std::pair<uint8_t, size_t>(int)> packet;
        uint32_t discarded, invalid, events, decodedFrames;
    };
    const _ZEV_CODEC_PARAMS_STRU g722 = G722Codec();
    const _ZEV_CODEC_PARAMS_STRU g729 = Codec("G729", 18, 8000, 8000, 160);
    const Case cases[] = {
        {"PCMU on a G.722 channel", g722, 300,
         [](int i) { return std::make_pair<uint8_t, size_t>(i % 3 == 2 ? 0 : 9, 160); }, 100, 0, 0,
         200 * 2},
        {"telephone events in a G.722 stream", g722, 60,
         [](int i) {
             return std::make_pair<uint8_t, size_t>(i % 6 == 5 ? 101 : 9, i % 6 == 5 ? 4 : 160);
         },
         0, 0, 10, 50 * 2},
        {"G.722 payloads of 100 bytes", g722, 60,
         [](int i) { return std::make_pair<uint8_t, size_t>(9, i % 2 ? 100 : 160); }, 0, 30, 0,
         30 * 2},
        {"7-byte payloads on a G.729 channel", g729, 200,
         [](int i) { return std::make_pair<uint8_t, size_t>(18, i % 2 ? 7 : 20); }, 0, 100, 0,
         100 * 2},
        // RFC 3551: speech frames, then at most one SID frame of 2 bytes.
        {"G.729 speech with a SID frame after it", g729, 20,
         [](int) { return std::make_pair<uint8_t, size_t>(18, 22); }, 0, 0, 0, 20 * 3},
    };
    uint32_t ssrc = 0x900;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t ch = -1;
        ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
        ASSERT_EQ(ZEV_SetRecvPayloadType(ch, &c.codec), 0);
        ASSERT_EQ(ZEV_SetDTMFPayloadType(ch, 101), 0);
        ASSERT_EQ(ZEV_StartListen(ch), 0);
        ASSERT_EQ(ZEV_StartPlayout(ch), 0);
        ++ssrc;
        for (int i = 0; i < c.packets; ++i) {
            const std::pair<uint8_t, size_t> p = c.packet(i);
            std::vector<uint8_t> bytes = Rtp(p.first, static_cast<uint16_t>(i),
                                             static_cast<uint32_t>(i) * 160u, ssrc, p.second);
            if (p.first == 101) {
                bytes[12] = 5;  // event 5, volume 0, duration 0
            }
            ASSERT_EQ(ZEV_PacketRecvEX(ch, bytes.data(), static_cast<int32_t>(bytes.size()), 0), 0);
            Step(2, {});
        }
        // Time to play what is held: each packet plays what its payload decodes to, and twenty
        // G.729 payloads of three frames last 600 ms.
        Step(40, {});
        _ZEV_CHANNEL_STATISTICS_STRU s;
        ASSERT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        EXPECT_EQ(s.uiPacketsReceived, static_cast<uint32_t>(c.packets));
        EXPECT_EQ(s.uiPacketsLost, 0u);
        EXPECT_EQ(s.uiPacketsDiscarded, c.discarded);
        EXPECT_EQ(s.uiRtpInvalid, c.invalid);
        EXPECT_EQ(s.uiDtmfReceived, c.events);
        EXPECT_EQ(s.uiDecodedFrames, c.decodedFrames);
        EXPECT_EQ(s.uiLatePackets, 0u);
        ASSERT_EQ(ZEV_DeleteChannel(ch), 0);
    }
}

// RFC 3550 A.1 source validation: the first source heard is the stream's; another source takes
// the stream over only with a run of packets in sequence, and, once the stream's own source had a
// run itself, only after it has been quiet for half a second. Until then the other source's
// packets are discarded and change nothing. Sources send every 20 ms from their own time on.
TEST_F(Receive, AnotherSourceTakesTheStreamOverOnlyOnceItsOwnIsQuiet)
{
    struct Source {
        uint32_t ssrc;
        int atMs;
        int count;
    };
    struct Case {
        const char *what;
        std::vector<Source> sources;
        uint32_t remote, foreign, received, restarts;
        int codecAtMs = -1;  // the host sets the codec again then (a renegotiation)
    };
    const Case cases[] = {
        {"another source's run while the stream's own sends on",
         {{0xA, 0, 60}, {0xB, 210, 40}},
         0xA,
         40,
         60,
         1},
        // B's packets from 100 ms after A's last: the one at 500 ms takes the stream over, and
        // B's stream counts from its first packet.
        {"another source's run once the stream's own has stopped",
         {{0xA, 0, 10}, {0xB, 280, 40}},
         0xB,
         20,
         10 + 40,
         2},
        {"one packet of another source heard first",
         {{0xB, 0, 1}, {0xA, 10, 30}},
         0xA,
         1,
         1 + 30,
         2},
        // A far end that renegotiated sends from a new SSRC at once: its run takes the stream
        // over without the half second of quiet.
        {"another source's run after the host set the codec again",
         {{0xA, 0, 10}, {0xB, 210, 40}},
         0xB,
         1,
         10 + 40,
         2,
         200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t ch = -1;
        ASSERT_EQ(ZEV_CreateChannel(&ch), 0);
        const _ZEV_CODEC_PARAMS_STRU g722 = G722Codec();
        ASSERT_EQ(ZEV_SetRecvPayloadType(ch, &g722), 0);
        ASSERT_EQ(ZEV_StartListen(ch), 0);
        std::vector<Timed> packets;
        for (const Source &src : c.sources) {
            for (int i = 0; i < src.count; ++i) {
                const uint16_t seq =
                    static_cast<uint16_t>(src.ssrc * 1000 + static_cast<uint32_t>(i));
                packets.push_back({src.atMs + 20 * i, Rtp(9, seq, seq * 160u, src.ssrc, 160)});
            }
        }
        int nowMs = 0;
        if (c.codecAtMs >= 0) {
            std::vector<Timed> before;
            for (auto it = packets.begin(); it != packets.end();) {
                if (it->atMs < c.codecAtMs) {
                    before.push_back(*it);
                    it = packets.erase(it);
                } else {
                    ++it;
                }
            }
            ASSERT_NO_FATAL_FAILURE(GiveInTime(ch, before, &nowMs));
            ASSERT_EQ(ZEV_SetRecvPayloadType(ch, &g722), 0);
        }
        ASSERT_NO_FATAL_FAILURE(GiveInTime(ch, packets, &nowMs));
        _ZEV_CHANNEL_STATISTICS_STRU s;
        ASSERT_EQ(ZEV_GetChannelStatistics(ch, &s), 0);
        EXPECT_EQ(s.uiRemoteSsrc, c.remote);
        EXPECT_EQ(s.uiForeignSsrcPackets, c.foreign);
        EXPECT_EQ(s.uiPacketsDiscarded, c.foreign);
        EXPECT_EQ(s.uiPacketsReceived, c.received);
        EXPECT_EQ(s.uiPacketsLost, 0u);
        EXPECT_EQ(s.uiStreamRestarts, c.restarts);
        ASSERT_EQ(ZEV_DeleteChannel(ch), 0);
    }
}

// The receive statistics follow RFC 3550 A.1, and a packet far from the sequence is a stray until
// a run of them follows on while the old sequence has gone quiet: then an outage whose timestamps
// ran on over the gap (its packets count as lost), else a new sequence. Each case is a stream of
// its own SSRC after the last one's has been quiet long enough to give way to it; the engine's
// clock moves with the packets (20 ms apart, a run from its own time on), and the channel's
// counts go on over a new source or sequence.
TEST_F(Receive, SequenceJumpsCountAsLossOrAsANewSequence)
{
    struct Run {
        uint16_t first;
        int count;
        uint32_t firstTs;
        int atMs;         // from the case's start
        int stepMs = 20;  // between the run's packets
    };
    struct Case {
        const char *what;
        std::vector<Run> runs;
        uint32_t received, lost, discarded, restarts;
    };
    constexpr uint32_t kStep = 160;  // 20 ms at 8000 Hz
    const auto ts = [](uint32_t seq) { return 5000 + seq * kStep; };
    const auto at = [](uint32_t packets) { return static_cast<int>(packets * 20); };
    const Case cases[] = {
        {"40 missing", {{100, 10, ts(100), 0}, {150, 10, ts(150), at(50)}}, 20, 40, 0, 0},
        // The first packet of a run far ahead is counted when the run is taken, not played.
        {"250 missing", {{100, 10, ts(100), 0}, {360, 10, ts(360), at(260)}}, 20, 250, 1, 0},
        // 60 s of 20 ms packets lost: a jump of 3001.
        {"an outage of 3000 packets",
         {{100, 10, ts(100), 0}, {3110, 10, ts(3110), at(3010)}},
         20,
         3000,
         1,
         0},
        {"the same across the wrap",
         {{65000, 10, ts(65000), 0}, {2474, 10, ts(65000 + 3010), at(3010)}},
         20,
         3000,
         1,
         0},
        {"a second of silence beyond the outage",
         {{100, 10, ts(100), 0}, {3110, 10, ts(3110) + 8000, at(3010)}},
         20,
         3000,
         1,
         0},
        {"a restart with new timestamps after a second",
         {{100, 10, ts(100), 0}, {40000, 10, 0x12345678, at(60)}},
         20,
         0,
         1,
         1},
        {"a jump whose timestamps stayed",
         {{100, 10, ts(100), 0}, {3110, 10, ts(110), at(60)}},
         20,
         0,
         1,
         1},
        // Until the old sequence has been quiet for half a second the new one's packets are
        // strays: a sender that started over at once is taken up with its 25th packet.
        {"a restart straight after the old sequence",
         {{100, 10, ts(100), 0}, {40000, 40, 0x12345678, at(10)}},
         50,
         0,
         24,
         1},
        {"one stray packet far off",
         {{100, 5, ts(100), 0}, {30000, 1, ts(30000), at(5)}, {105, 5, ts(105), at(5)}},
         10,
         0,
         1,
         0},
        // Forged: in the stream's SSRC, 63000 ahead, with timestamps that match the jump, both
        // before the stream's next packet.
        {"two stray packets in sequence between the stream's own",
         {{100, 5, ts(100), 0}, {63100, 2, ts(63100), at(5), 0}, {105, 5, ts(105), at(5)}},
         10,
         0,
         2,
         0},
    };
    uint32_t ssrc = 0x100;
    int nowMs = 0;  // engine time
    _ZEV_CHANNEL_STATISTICS_STRU before = Stats();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++ssrc;
        std::vector<Timed> packets;
        for (const Run &r : c.runs) {
            for (int i = 0; i < r.count; ++i) {
                packets.push_back({nowMs + r.atMs + r.stepMs * i,
                                   Rtp(9, static_cast<uint16_t>(r.first + i),
                                       r.firstTs + static_cast<uint32_t>(i) * kStep, ssrc, 160)});
            }
        }
        ASSERT_NO_FATAL_FAILURE(GiveInTime(ch_, packets, &nowMs));
        // A source after the first takes the stream over with its second packet: the first is
        // discarded then, and counted with its stream.
        const uint32_t takeover = &c == cases ? 0 : 1;
        const _ZEV_CHANNEL_STATISTICS_STRU s = Stats();
        EXPECT_EQ(s.uiRemoteSsrc, ssrc);
        EXPECT_EQ(s.uiPacketsReceived - before.uiPacketsReceived, c.received);
        EXPECT_EQ(s.uiPacketsLost - before.uiPacketsLost, c.lost);
        EXPECT_EQ(s.uiPacketsExpected - before.uiPacketsExpected, c.received + c.lost);
        EXPECT_EQ(s.uiPacketsDiscarded - before.uiPacketsDiscarded, c.discarded + takeover);
        EXPECT_EQ(s.uiStreamRestarts - before.uiStreamRestarts, c.restarts + 1) << "and the source";
        before = s;
        // The source goes quiet: the next case's takes over. Its projected packets go with it.
        Step(100, {});
        nowMs += 1000;
    }
}

}  // namespace
}  // namespace zevtest
