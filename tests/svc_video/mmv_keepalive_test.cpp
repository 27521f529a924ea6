// Keep-alive packets of a video stream: their pace, their bytes as sent on the video pair (tshark
// decodes them as RTP), and the thread that sends them.

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "mmv_stream.h"
#include "rtc_media_socket.h"
#include "sv_test.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;
using transport_test::Bytes;

// Restores the shared fast-phase word for the next test.
class FastPhase {
public:
    explicit FastPhase(uint32_t uiValue) { g_bEmptyPktFastPhase.store(uiValue); }
    ~FastPhase() { g_bEmptyPktFastPhase.store(1); }
};

// Ticks [from, from + count) of the pace that send, starting at tick `from`.
std::vector<uint32_t> SendingTicks(uint32_t *puiTick, uint32_t uiPeriod, uint32_t uiCount)
{
    std::vector<uint32_t> sent;
    for (uint32_t i = 0; i < uiCount; i++) {
        uint32_t at = *puiTick;
        if (MmvKeepAliveTick(puiTick, uiPeriod)) {
            sent.push_back(at);
        }
    }
    return sent;
}

TEST(MmvKeepAlivePaceTest, PeriodOfTheInterval)
{
    struct Row {
        uint32_t interval;
        uint32_t period;
    };
    const Row rows[] = {
        {0, 1},
        {1, 20},
        {5, 100},
        {214748364, 4294967280u},  // the largest that fits
        {1u << 29, 0xFFFFFFFFu},   // 32 bits would give 0
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(MmvKeepAlivePeriod(r.interval), r.period) << r.interval;
    }
}

TEST(MmvKeepAlivePaceTest, FastPhaseThenEveryPeriod)
{
    FastPhase phase(1);
    uint32_t tick = 0;
    // Ticks 0 to 600 all send; tick 600 ends the phase for every stream and goes on at 1.
    std::vector<uint32_t> fast = SendingTicks(&tick, 100, 601);
    ASSERT_EQ(fast.size(), 601u);
    EXPECT_EQ(fast.back(), 600u);
    EXPECT_EQ(g_bEmptyPktFastPhase.load(), 0u);
    EXPECT_EQ(tick, 1u);
    EXPECT_EQ(SendingTicks(&tick, 100, 250), (std::vector<uint32_t>{100, 200}));
}

TEST(MmvKeepAlivePaceTest, LaterStreamsAndWrappedCounter)
{
    struct Row {
        const char *what;
        uint32_t start;
        uint32_t period;
        uint32_t count;
        std::vector<uint32_t> sent;
        uint32_t after;
    };
    const Row rows[] = {
        {"a later stream sends at once, then every period", 0, 100, 201, {0, 100, 200}, 201},
        {"a period of one tick sends on every tick", 7, 1, 3, {7, 8, 9}, 10},
        // 0xFFFFFFFF mod 100 is 95: the counter goes on at 96 and keeps the pace.
        {"a wrapped counter", 0xFFFFFFFEu, 100, 6, {}, 100},
        {"interval 2^29 clamped", 0, 0xFFFFFFFFu, 3, {0}, 3},
    };
    FastPhase phase(0);
    for (const Row &r : rows) {
        uint32_t tick = r.start;
        EXPECT_EQ(SendingTicks(&tick, r.period, r.count), r.sent) << r.what;
        EXPECT_EQ(tick, r.after) << r.what;
    }
    uint32_t tick = 0xFFFFFFFFu;
    EXPECT_FALSE(MmvKeepAliveTick(&tick, 100));
    EXPECT_EQ(tick, 96u);
    EXPECT_EQ(SendingTicks(&tick, 100, 5), (std::vector<uint32_t>{100}));
}

TEST(MmvKeepAlivePaceTest, TwoStreamsShareTheFastPhase)
{
    FastPhase phase(1);
    // Two paces run their fast phase at once; whichever reaches tick 600 first ends it for both.
    std::atomic<uint32_t> ready{0};
    auto run = [&](std::vector<uint32_t> *sent) {
        ready++;
        while (ready.load() < 2) {
        }
        uint32_t tick = 590;
        *sent = SendingTicks(&tick, 20, 60);
    };
    std::vector<uint32_t> a;
    std::vector<uint32_t> b;
    std::thread ta(run, &a);
    std::thread tb(run, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(g_bEmptyPktFastPhase.load(), 0u);
    // The pace that ended the phase sent ticks 590 to 600; the other sent them until the phase
    // ended. After it, both send once every 20 ticks only.
    const std::vector<uint32_t> fastTicks = {590, 591, 592, 593, 594, 595, 596, 597, 598, 599, 600};
    bool oneEnded = false;
    for (const auto *sent : {&a, &b}) {
        ASSERT_FALSE(sent->empty());
        oneEnded = oneEnded || (sent->size() >= fastTicks.size() &&
                                std::equal(fastTicks.begin(), fastTicks.end(), sent->begin()));
        for (uint32_t t : *sent) {
            EXPECT_TRUE(t <= 600 || t % 20 == 0) << t;
        }
    }
    EXPECT_TRUE(oneEnded);
}

// The video pair pointed at the far end on 127.0.0.2.
class KeepAliveWire : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        far_ = std::make_unique<svtest::FarEnd>();
        RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, "127.0.0.2", far_->Port());
    }
    void TearDown() override
    {
        far_.reset();
        ServiceTest::TearDown();
    }

    std::unique_ptr<svtest::FarEnd> far_;
};

TEST_F(KeepAliveWire, EmptyPacketsByteForByte)
{
    for (uint32_t ssrc : {0u, 0x01020304u, 0xFFFFFFFFu}) {
        MMVSendEmptyPacket(ssrc);
        const uint8_t s[4] = {static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16),
                              static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc)};
        EXPECT_EQ(svtest::FarEnd::Recv(far_->Rtp()),
                  (Bytes{0x80, 0x78, 0, 0, 0, 0, 0, 0, s[0], s[1], s[2], s[3]}))
            << ssrc;
        EXPECT_EQ(svtest::FarEnd::Recv(far_->Rtcp()),
                  (Bytes{0x80, 0x78, 0, 0, s[0], s[1], s[2], s[3]}))
            << ssrc;
    }
}

TEST_F(KeepAliveWire, ThreadSendsRtpThatTsharkDecodes)
{
    FastPhase phase(1);
    ListedInstance mmv;
    mmv->uiKeepAliveInterval = 5;
    mmv->uiSsrcSendStart = 0x5EED0001;
    mmvStartRTPKeepAliveThread(mmv.Get());
    ASSERT_NE(mmv->hEmptySendThread, 0u);
    std::vector<Bytes> packets;
    for (int i = 0; i < 3; i++) {
        packets.push_back(svtest::FarEnd::Recv(far_->Rtp()));
        EXPECT_EQ(svtest::FarEnd::Recv(far_->Rtcp()).size(), 8u);
    }
    mmvStopRTPKeepAliveThread(&mmv->hEmptySendThread, &mmv->bEmptySendThreadExit);
    EXPECT_EQ(mmv->hEmptySendThread, 0u);
    EXPECT_EQ(mmv->bEmptySendThreadExit, 1u);
    std::string fields = transport_test::Tshark(
        packets, "rtp",
        "-T fields -E separator=, -e rtp.version -e rtp.p_type -e rtp.seq -e rtp.timestamp "
        "-e rtp.ssrc");
    EXPECT_EQ(fields, "2,120,0,0,0x5eed0001\n2,120,0,0,0x5eed0001\n2,120,0,0,0x5eed0001\n");
}

TEST_F(KeepAliveWire, TwoStreamsSendTogetherInTheFastPhase)
{
    FastPhase phase(1);
    ListedInstance first;
    ListedInstance second;
    first->uiKeepAliveInterval = 1;
    first->uiSsrcSendStart = 0x11111111;
    second->uiKeepAliveInterval = 2;
    second->uiSsrcSendStart = 0x22222222;
    mmvStartRTPKeepAliveThread(first.Get());
    mmvStartRTPKeepAliveThread(second.Get());
    // Both send every 50 ms while the shared phase lasts: each SSRC comes at least twice.
    std::map<uint32_t, int> seen;
    for (int i = 0; i < 40 && (seen[0x11111111] < 2 || seen[0x22222222] < 2); i++) {
        Bytes p = svtest::FarEnd::Recv(far_->Rtp());
        ASSERT_EQ(p.size(), 12u);
        seen[static_cast<uint32_t>(p[8]) << 24 | p[9] << 16 | p[10] << 8 | p[11]]++;
    }
    EXPECT_GE(seen[0x11111111], 2);
    EXPECT_GE(seen[0x22222222], 2);
    mmvStopRTPKeepAliveThread(&first->hEmptySendThread, &first->bEmptySendThreadExit);
    mmvStopRTPKeepAliveThread(&second->hEmptySendThread, &second->bEmptySendThreadExit);
    EXPECT_EQ(g_bEmptyPktFastPhase.load(), 1u);
}

}  // namespace
