// Two channels through a relay of the test's own on the engine's clock: A sends speech coded by
// the G.722 plug-in, the relay delays, reorders, drops or forges, B plays. What B's playout and
// statistics show is held against what the relay did.
#include <algorithm>
#include <random>

#include "relay.h"

namespace zevtest {
namespace {

constexpr int64_t kPacketMs = 20;

class Network : public ManualEngine {
protected:
    void SetUp() override
    {
        WriteWavFile(dir_ / "mic.wav", Speech(20.0), 16000);
        StartEngine(dir_ / "mic.wav", "");
        a_ = G722Channel(&wa_);
        b_ = G722Channel(&wb_);
        relay_.reset(new Relay(b_));
        ASSERT_EQ(ZEV_SetSendTransport(a_, &Relay::Transport, relay_.get()), 0);
        ASSERT_EQ(ZEV_EnableRTCP(a_, 1), 0);
        ASSERT_EQ(ZEV_StartListen(b_), 0);
        ASSERT_EQ(ZEV_StartPlayout(b_), 0);
        ASSERT_EQ(ZEV_StartSend(a_), 0);
    }
    _ZEV_CHANNEL_STATISTICS_STRU StatsB()
    {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        EXPECT_EQ(ZEV_GetChannelStatistics(b_, &s), 0);
        return s;
    }
    float MosB()
    {
        float mos = 0.0f;
        EXPECT_EQ(ZEV_GetVQMResult(b_, &mos), 0);
        return mos;
    }
    static int Ticks(int64_t ms) { return static_cast<int>(ms / 10); }

    nuvtest::ScratchDir dir_;
    Wire wa_, wb_;
    int32_t a_ = -1, b_ = -1;
    std::unique_ptr<Relay> relay_;
};

// Uniform jitter of 60 and 150 ms on a path of 30 ms: packets overtake each other, none is lost.
// Once the delay has followed the jitter (the first two seconds), every packet is played in its
// place: none late, none concealed.
TEST_F(Network, ReorderingWithinTheDelayIsPlayedInOrder)
{
    for (int64_t jitter : {60, 150}) {
        SCOPED_TRACE("jitter " + std::to_string(jitter) + " ms");
        std::mt19937 rng(static_cast<uint32_t>(jitter));
        std::uniform_int_distribution<int64_t> extra(0, jitter);
        relay_->due = [&](int64_t sentMs, uint32_t) { return sentMs + 30 + extra(rng); };
        relay_->Ticks(Ticks(2000));
        const _ZEV_CHANNEL_STATISTICS_STRU warm = StatsB();
        relay_->Ticks(Ticks(4000));
        const _ZEV_CHANNEL_STATISTICS_STRU s = StatsB();
        EXPECT_EQ(s.uiPacketsLost, 0u);
        EXPECT_EQ(s.uiLatePackets, warm.uiLatePackets);
        EXPECT_EQ(s.uiConcealedFrames, warm.uiConcealedFrames);
        EXPECT_GE(s.usTargetDelayMs, jitter * 8 / 10);
        EXPECT_LE(s.usTargetDelayMs, jitter + 40);
        // The next round starts on a path without reordering.
        relay_->due = [](int64_t sentMs, uint32_t) { return sentMs; };
        relay_->Ticks(Ticks(2000));
    }
}

// After a burst of 400 ms of loss (the buffer ran dry while it lasted) and after 10 s of
// congestion (a queue on the path that grew to 700 ms and then emptied at once into B), the delay
// B keeps is back under 100 ms within 5 s and stays there. The burst's packets count as lost,
// the congestion lost none; the burst's gap was passed over once it had ended: only the three
// packets the decoder concealed on the dry buffer, none after the fact.
TEST_F(Network, TheDelayComesBackAfterABurstAndAfterCongestion)
{
    struct Case {
        const char *what;
        std::function<int64_t(int64_t)> due;  // -1: lost
        int64_t endMs;                        // of the disturbance
        uint32_t lost;
        uint32_t peakAbove;        // ms of delay B held once the disturbance ended
        uint32_t concealedAtMost;  // frames
    };
    int64_t queueFree = 0;  // the congested queue hands packets on in their order
    const Case cases[] = {
        {"a burst of 400 ms",
         [](int64_t sentMs) { return sentMs >= 2000 && sentMs < 2400 ? -1 : sentMs + 20; }, 2400,
         20, 0, 2 * 3},
        {"10 s of congestion",
         [&](int64_t sentMs) {
             const int64_t queued =
                 sentMs >= 1000 && sentMs < 11000 ? (sentMs - 1000) * 700 / 10000 : 0;
             queueFree = std::max(queueFree, sentMs + 20 + queued);
             return queueFree;
         },
         11000, 0, 400, UINT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t start = relay_->NowMs();
        relay_->due = [&](int64_t sentMs, uint32_t) {
            const int64_t at = c.due(sentMs - start);
            return at < 0 ? -1 : start + at;
        };
        const _ZEV_CHANNEL_STATISTICS_STRU before = StatsB();
        relay_->Ticks(Ticks(c.endMs));
        uint32_t peak = 0, late = 0;
        relay_->Ticks(Ticks(5000), [&] {
            const uint32_t held = StatsB().usBufferDelayMs;
            peak = std::max(peak, held);
            late = held;
        });
        EXPECT_GE(peak, c.peakAbove);
        EXPECT_LT(late, 100u) << "5 s after the end";
        uint32_t most = 0;
        relay_->Ticks(Ticks(2000),
                      [&] { most = std::max<uint32_t>(most, StatsB().usBufferDelayMs); });
        EXPECT_LT(most, 100u) << "and after";
        EXPECT_EQ(StatsB().uiPacketsLost - before.uiPacketsLost, c.lost);
        EXPECT_LE(StatsB().uiConcealedFrames - before.uiConcealedFrames, c.concealedAtMost);
    }
}

// A path that drops everything for 5 s while A sends on: during the outage B's loss and MOS show
// it (the packets A would have sent are expected), and once A is heard again the loss is the
// outage's packets exactly; no count B reports goes back meanwhile. A's report after it stopped
// sending says it sends no more: no outage then.
TEST_F(Network, AnOutageShowsInLossAndMosWhileItLasts)
{
    const auto outage = [](int64_t sentMs) { return sentMs >= 3000 && sentMs < 8000; };
    relay_->due = [&](int64_t sentMs, uint32_t) { return outage(sentMs) ? -1 : sentMs + 20; };
    relay_->rtcpPasses = [&](int64_t sentMs) { return !outage(sentMs); };
    _ZEV_CHANNEL_STATISTICS_STRU last = StatsB();
    auto monotonic = [&] {
        const _ZEV_CHANNEL_STATISTICS_STRU s = StatsB();
        ASSERT_GE(s.uiPacketsReceived, last.uiPacketsReceived);
        ASSERT_GE(s.uiBytesReceived, last.uiBytesReceived);
        ASSERT_GE(s.uiPacketsExpected, last.uiPacketsExpected);
        ASSERT_GE(s.uiPacketsLost, last.uiPacketsLost);
        last = s;
    };
    relay_->Ticks(Ticks(3000), monotonic);
    const float clean = MosB();
    EXPECT_GT(clean, 4.0f);
    EXPECT_EQ(StatsB().uiPacketsLost, 0u);
    relay_->Ticks(Ticks(3000), monotonic);
    const _ZEV_CHANNEL_STATISTICS_STRU during = StatsB();
    // 3 s into the outage: at least what lies beyond the first half second of quiet.
    EXPECT_GE(during.uiPacketsLost, 2500u / kPacketMs);
    EXPECT_LE(during.uiPacketsLost, 3000u / kPacketMs);
    EXPECT_EQ(during.ucLossPercent, 100) << "the last second's";
    EXPECT_GE(during.ucCumLossPercent, 20);
    EXPECT_LT(MosB(), clean - 1.0f);
    relay_->Ticks(Ticks(4000), monotonic);
    EXPECT_EQ(StatsB().uiPacketsLost, 5000u / kPacketMs);
    EXPECT_EQ(StatsB().uiPacketsReceived, relay_->delivered[ZEV_PACK_RTP]);
    // A stops sending but listens on: its first report says it sent nothing more, its silence
    // is no outage. Until that report came the loss grew; it goes back.
    ASSERT_EQ(ZEV_StopSend(a_), 0);
    ASSERT_EQ(ZEV_StartListen(a_), 0);
    relay_->Ticks(Ticks(3000));
    EXPECT_EQ(StatsB().uiPacketsLost, 5000u / kPacketMs);
}

// On plain RTP anyone can send to B's port. Beside A's stream, from its second packet on, come
// packets of 40 other SSRCs
// (each genuine packet followed by a forged copy of another source, numbered at random), one
// more source sending in sequence ten times a second, and two packets in A's SSRC 63000 ahead
// with timestamps that match the jump; the path also loses every tenth genuine packet. B decodes
// A's stream throughout, its loss is what the path lost, and the forged packets are counted as
// discarded and change nothing else.
TEST_F(Network, ForgedPacketsTouchNeitherTheStreamNorItsLoss)
{
    std::mt19937 rng(7);
    uint32_t forged = 0, wireLost = 0;
    uint16_t steadySeq = 1;
    relay_->due = [&](int64_t sentMs, uint32_t index) -> int64_t {
        if (index == 0) {
            return sentMs + 20;  // A's stream is B's first
        }
        const std::vector<uint8_t> genuine = relay_->sent.back();
        const std::vector<uint8_t> body(genuine.begin() + 12, genuine.end());
        std::vector<uint8_t> copy = genuine;
        const uint32_t ssrc = 0xBAD00000u + index % 40;
        for (int i = 0; i < 4; ++i) {
            copy[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
        }
        copy[2] = static_cast<uint8_t>(rng());
        copy[3] = static_cast<uint8_t>(rng());
        relay_->Queue(sentMs + 10, copy, ZEV_PACK_RTP);
        ++forged;
        if (index % 5 == 0) {
            const uint32_t ts = Be32(genuine.data() + 4);
            relay_->Queue(sentMs + 15, RtpPacket(9, false, steadySeq++, ts, 0xBAD0FFFFu, body),
                          ZEV_PACK_RTP);
            ++forged;
        }
        if (index == 100) {
            const uint16_t seq = static_cast<uint16_t>(genuine[2] << 8 | genuine[3]);
            const uint32_t ts = Be32(genuine.data() + 4);
            const uint32_t ssrc = Be32(genuine.data() + 8);
            for (uint16_t k : {63000, 63001}) {
                relay_->Queue(
                    sentMs + 5,
                    RtpPacket(9, false, static_cast<uint16_t>(seq + k), ts + k * 160u, ssrc, body),
                    ZEV_PACK_RTP);
            }
        }
        if (index % 10 == 9) {
            ++wireLost;
            return -1;
        }
        return sentMs + 20;
    };
    relay_->Ticks(Ticks(6000));
    ASSERT_EQ(ZEV_StopSend(a_), 0);
    relay_->Ticks(Ticks(200));
    const _ZEV_CHANNEL_STATISTICS_STRU s = StatsB();
    const uint32_t genuine = static_cast<uint32_t>(relay_->sent.size());
    // The last packet A sent was lost on the path: nothing after it shows it.
    const uint32_t lastLost = genuine % 10 == 0 ? 1 : 0;
    EXPECT_EQ(s.uiPacketsLost, wireLost - lastLost);
    EXPECT_EQ(s.uiPacketsReceived, genuine - wireLost);
    EXPECT_EQ(s.uiDecodedFrames, 2 * (genuine - wireLost));
    EXPECT_EQ(s.uiForeignSsrcPackets, forged);
    EXPECT_EQ(s.uiPacketsDiscarded, forged + 2);
    EXPECT_EQ(s.uiStreamRestarts, 1u) << "A's stream, once";
    ZEV_SIM_CHANNEL_STATE a;
    ASSERT_EQ(ZevAudioSim_GetChannelState(a_, &a), 0);
    EXPECT_EQ(s.uiRemoteSsrc, a.uiSsrc);
    EXPECT_EQ(s.auiLossBurst[0], wireLost - lastLost) << "single losses only";
}

}  // namespace
}  // namespace zevtest
