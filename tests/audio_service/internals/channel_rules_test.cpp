// The pure rules of a channel: the keep-alive schedule, the codec rule, the redundancy decision,
// the adaptation defaults and the receive filter.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "mma_channel.h"
#include "mma_codec.h"

namespace {

// Ticks at which a keep-alive pair goes out, from tick counter `start`, over `ticks` ticks.
std::vector<uint64_t> Sends(uint32_t start, uint32_t period, bool slow, uint64_t ticks,
                            bool *pbEnteredSlow = nullptr)
{
    std::vector<uint64_t> at;
    uint32_t n = start;
    for (uint64_t t = 0; t < ticks; ++t) {
        MmaKeepAliveTick k = MMAKeepAliveStep(n, period, slow);
        if (k.bSend) {
            at.push_back(t);
        }
        if (k.bEnterSlow) {
            slow = true;
            if (pbEnteredSlow != nullptr) {
                *pbEnteredSlow = true;
            }
        }
        n = k.uiNext;
    }
    return at;
}

TEST(KeepAliveScheduleTest, FastPhaseThenEveryPeriod)
{
    bool entered = false;
    uint32_t period = MMAKeepAlivePeriodTicks(15);
    EXPECT_EQ(period, 300u);
    std::vector<uint64_t> at = Sends(0, period, false, 601, &entered);
    EXPECT_EQ(at.size(), 31u);  // ticks 0, 20, ..., 600
    EXPECT_EQ(at.back(), 600u);
    EXPECT_TRUE(entered);
    // Then every period after the hand-over.
    at = Sends(0, period, false, 601 + 3 * 300);
    ASSERT_EQ(at.size(), 34u);
    EXPECT_EQ(at[31], 900u);
    EXPECT_EQ(at[33], 1500u);
    // A channel that starts after the fast phase: tick 0, then every period.
    at = Sends(0, period, true, 901);
    EXPECT_EQ(at, (std::vector<uint64_t>{0, 300, 600, 900}));
}

TEST(KeepAliveScheduleTest, SpacingHoldsAcrossTheWrap)
{
    for (uint32_t period : {1u, 7u, 300u, 65536u * 3 + 1}) {
        SCOPED_TRACE(period);
        uint32_t lastMultiple = UINT32_MAX / period * period;
        std::vector<uint64_t> at = Sends(lastMultiple - period, period, true, 3ull * period + 2);
        ASSERT_GE(at.size(), 3u);
        for (size_t i = 1; i < at.size(); ++i) {
            EXPECT_EQ(at[i] - at[i - 1], period);
        }
    }
}

TEST(KeepAliveScheduleTest, PeriodInTicksNeverZero)
{
    EXPECT_EQ(MMAKeepAlivePeriodTicks(0), 1u);
    EXPECT_EQ(MMAKeepAlivePeriodTicks(1), 20u);
    // The product of a period near the 32-bit top would wrap below 50 in 32 bits.
    EXPECT_EQ(MMAKeepAlivePeriodTicks(4294968u), 85899360u);
    EXPECT_EQ(MMAKeepAlivePeriodTicks(UINT32_MAX), UINT32_MAX);  // 20 times: held at the top
}

// The record comes with a bandwidth of 12345 bit/s, which Opus holds within its rate's range
// and AMR and AMR-WB take the mode at or below (12200, 8850); G.722 runs at its one rate. AMR
// packs the frames of its packet time, as AMR-WB does.
struct RuleCase {
    int32_t codec;
    uint32_t packetTime;
    uint32_t rate;
    int32_t wantRate;  // -1: the record's 12345 unchanged
    int32_t wantSize;  // -1: the record's 777 unchanged
};

TEST(CodecRuleTest, RateAndPacketSizeByCodecAndPacketTime)
{
    const RuleCase cases[] = {
        {0, 20, 8000, 64000, 160},  {0, 0, 8000, 64000, 160},   {0, 25, 8000, 64000, 160},
        {1, 30, 8000, 64000, 240},  {1, 60, 8000, 64000, 480},  {2, 20, 8000, 15200, 160},
        {2, 30, 8000, 13333, 240},  {2, 25, 8000, -1, -1},      {2, 10, 8000, -1, -1},
        {3, 20, 48000, 32000, 960}, {3, 20, 24000, 22000, 480}, {3, 60, 16000, -1, 960},
        {3, 20, 8000, 12000, 160},  {3, 20, 0, -1, 0},          {3, 30, 44110, -1, 882},
        {5, 20, 16000, 8850, 160},  {5, 60, 16000, 8850, 480},  {5, 30, 16000, 8850, 160},
        {4, 20, 8000, 12200, 160},  {4, 40, 8000, 12200, 320},  {4, 60, 8000, 12200, 480},
        {6, 20, 16000, 64000, 320}, {6, 10, 16000, 64000, 160}, {6, 25, 16000, 64000, 160},
        {6, 0, 16000, 64000, 160},  {7, 20, 8000, 8000, 160},   {7, 30, 8000, 8000, 240},
        {8, 20, 48000, -1, 160},    {9, 30, 8000, -1, -1},      {10, 20, 8000, 16000, 160},
        {11, 20, 8000, -1, 160},    {12, 20, 16000, -1, 160},   {13, 20, 16000, 32000, 160},
        {14, 40, 8000, -1, 320},    {-1, 10, 8000, -1, 160},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << " time " << c.packetTime);
        _ZEV_CODEC_PARAMS_STRU rec;
        std::memset(&rec, 0, sizeof(rec));
        rec.iRate = 12345;
        rec.iPacketSize = 777;
        ConfigAMRFormat(c.codec, c.packetTime, c.rate, -1, &rec);
        EXPECT_EQ(rec.iRate, c.wantRate < 0 ? 12345 : c.wantRate);
        EXPECT_EQ(rec.iPacketSize, c.wantSize < 0 ? 777 : c.wantSize);
    }
}

TEST(RedundancyTest, TypeByCodecModeAndPayloadType)
{
    struct Case {
        int32_t enc;
        int32_t netAte;
        uint32_t bNetAte;
        uint8_t redPt;
        uint32_t paramAte;
        uint32_t want;
    };
    const Case cases[] = {
        {3, 1, 0, 255, 1, kMmaRedAuto},  {3, 2, 1, 255, 1, kMmaRedAuto},
        {3, 2, 0, 255, 0, kMmaRedAuto},  {3, 2, 0, 255, 1, kMmaRedNone},
        {3, 0, 0, 100, 0, kMmaRedFixed}, {6, 1, 1, 96, 0, kMmaRedFixed},
        {6, 1, 1, 127, 0, kMmaRedFixed}, {6, 1, 1, 128, 0, kMmaRedNone},
        {6, 2, 1, 95, 0, kMmaRedNone},   {3, 0, 1, 255, 0, kMmaRedNone},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MMARedundancyType(c.enc, c.netAte, c.bNetAte, c.redPt, c.paramAte), c.want)
            << c.enc << "," << c.netAte << "," << c.bNetAte << "," << int(c.redPt);
    }
}

TEST(AdaptationDefaultsTest, RowsByRateAndLink)
{
    struct Case {
        uint32_t rate;
        uint32_t link;
        std::vector<int32_t> want;  // words 0..9; the engine record starts at -1 each
    };
    const Case cases[] = {
        {16000, 6, {-1, 30000, 10000, 120000, -1, -1, -1, 10, -1, -1}},
        {16000, 2, {-1, 30000, 10000, 100000, -1, 320, -1, 10, -1, -1}},
        {16000, 4, {-1, 10000, 7000, 25000, -1, 320, -1, 10, -1, -1}},
        {24000, 4, {-1, 31000, 22000, 160000, 1440, 480, -1, 10, 950, 40}},
        {48000, 1, {-1, 64000, 32000, 280000, 2880, 960, -1, 10, 950, 40}},
        {8000, 1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " link " << c.link);
        _ZEV_NETATE_PARAMS_STRU rec;
        std::memset(&rec, 0xFF, sizeof(rec));
        MMAAdaptationDefaults(c.rate, c.link, 20, &rec);
        const int32_t *w = &rec.iEnable;
        EXPECT_EQ(std::vector<int32_t>(w, w + 10), c.want);
    }
    EXPECT_EQ(MMALinkOpusRate(4), 10000);
    EXPECT_EQ(MMALinkOpusRate(1), 30000);
    EXPECT_EQ(MMALinkOpusRate(6), 0);
}

TEST(RecvFilterTest, AddressPortsAndLooseBits)
{
    auto from = [](const char *addr, uint16_t port) {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, addr, &a.sin_addr);
        return a;
    };
    MmaRecvFilter f = MMAMakeRecvFilter("127.0.0.2", 5000, 0, 0);
    EXPECT_TRUE(MMARecvAccepts(f, from("127.0.0.2", 5000), false));
    EXPECT_FALSE(MMARecvAccepts(f, from("127.0.0.3", 5000), false));
    EXPECT_FALSE(MMARecvAccepts(f, from("127.0.0.2", 5002), false));
    EXPECT_TRUE(MMARecvAccepts(f, from("127.0.0.2", 5001), true));
    EXPECT_FALSE(MMARecvAccepts(f, from("127.0.0.2", 5000), true));  // RTCP from the RTP port
    // A given RTCP port is where the reports come from.
    f = MMAMakeRecvFilter("127.0.0.2", 5000, 6000, 0);
    EXPECT_TRUE(MMARecvAccepts(f, from("127.0.0.2", 6000), true));
    EXPECT_FALSE(MMARecvAccepts(f, from("127.0.0.2", 5001), true));
    f = MMAMakeRecvFilter("127.0.0.2", 5000, 0, 0x10000000);
    EXPECT_TRUE(MMARecvAccepts(f, from("10.1.1.1", 5000), false));
    EXPECT_FALSE(MMARecvAccepts(f, from("10.1.1.1", 5002), false));
    f = MMAMakeRecvFilter("127.0.0.2", 5000, 0, 0x08000000);
    EXPECT_TRUE(MMARecvAccepts(f, from("127.0.0.2", 9), false));
    EXPECT_FALSE(MMARecvAccepts(f, from("127.0.0.9", 5000), false));
}

}  // namespace
