// Merging per-track compounds, the TMMBR table, the bit-rate code and the stand-alone TMMBR and
// TMMBN requests, with tshark reading what is built.

#include <gtest/gtest.h>

#include "rtcp_test_packets.h"
#include "zev_rtcp.h"

namespace {

using namespace rtcp_test;

constexpr uint32_t kMe = 0x0A0B0C0D;
constexpr uint32_t kX = 0x12345678;
constexpr uint32_t kY = 0x9ABCDEF0;

struct Merge {
    uint32_t ret;
    Bytes out;
    _RTCP_TMMBR_INFO table[RTCP_TMMBR_TABLE];
};

Merge MergeOf(const std::vector<Bytes> &tracks, uint32_t max = 1400, uint32_t startLen = 0)
{
    std::vector<_RTCP_PACKET> pkts;
    for (const Bytes &t : tracks) {
        pkts.push_back(Track(0, t));
    }
    Merge m{};
    uint8_t out[RTCP_PACKET_MAX] = {};
    uint32_t len = startLen;
    m.ret = ZEV_ComposeOneTrackRtcp(pkts.data(), static_cast<uint8_t>(pkts.size()), out, &len, max,
                                    m.table);
    EXPECT_EQ(m.ret, len);
    m.out.assign(out, out + len);
    return m;
}

TEST(RtcpComposeTest, TwoReportsWithOneBlockEachMakeOneReport)
{
    const Bytes first = Cat({Sr(1, {kX}, 0x10), Sdes(1, "first")});
    const Bytes last = Cat({Sr(2, {kY}, 0x70), Sdes(2, "last")});
    Merge m = MergeOf({first, last});
    ASSERT_EQ(m.out.size(), 76u + Sdes(2, "last").size());
    EXPECT_EQ(m.out[0], 0x82);
    EXPECT_EQ(m.out[3], 18);
    const Bytes lastSr = Sr(2, {kY}, 0x70);
    const Bytes firstSr = Sr(1, {kX}, 0x10);
    // Sender info and first block from the last packet, the second block from the first.
    EXPECT_TRUE(std::equal(lastSr.begin() + 4, lastSr.end(), m.out.begin() + 4));
    EXPECT_TRUE(std::equal(firstSr.begin() + 28, firstSr.end(), m.out.begin() + 52));
    EXPECT_EQ(Bytes(m.out.begin() + 76, m.out.end()), Sdes(2, "last"));
}

TEST(RtcpComposeTest, TmmbrOfOneSsrcIsTakenOnceAndRecorded)
{
    const Bytes a = Cat({Rr(1, {}), Tmmb(3, 1, {{kX, 500}})});
    const Bytes b = Cat({Rr(2, {}), Tmmb(3, 2, {{kX, 1000}}), Nack(2, kY, 4)});
    const Bytes c = Cat({Rr(3, {}), Tmmb(3, 3, {{kY, 64}})});
    Merge m = MergeOf({a, b, c});
    // Last first: Y from c, X from b; a's request for X is skipped and the NACK after it kept.
    EXPECT_EQ(m.table[0].uiSsrc, kY);
    EXPECT_EQ(m.table[0].uiBitrate, 64u);
    EXPECT_EQ(m.table[1].uiSsrc, kX);
    EXPECT_EQ(m.table[1].uiBitrate, 1000u);
    EXPECT_EQ(m.table[2].uiSsrc, 0u);
    EXPECT_EQ(TsharkProblems({m.out}), "");
    std::vector<std::string> f =
        TsharkFields({m.out},
                     "rtcp.pt rtcp.rtpfb.tmmbr.fci.ssrc rtcp.rtpfb.tmmbr.fci.exp "
                     "rtcp.rtpfb.tmmbr.fci.mantissa rtcp.rtpfb.nack_pid");
    EXPECT_EQ(f[0], "201,205,205\t0x9abcdef0,0x12345678\t0,3\t65536,128000\t4,5,7");
}

TEST(RtcpComposeTest, TableKeepsAnEntryPerSsrcAndStopsWhenFull)
{
    _RTCP_TMMBR_INFO table[RTCP_TMMBR_TABLE] = {};
    for (uint32_t i = 1; i <= RTCP_TMMBR_TABLE + 1; i++) {
        Bytes req = Tmmb(3, kMe, {{i, i * 10}});
        saveTmmbrInfo(req.data(), table, i);
    }
    Bytes again = Tmmb(3, kMe, {{5, 7}});
    saveTmmbrInfo(again.data(), table, 5);
    EXPECT_EQ(table[4].uiSsrc, 5u);
    EXPECT_EQ(table[4].uiBitrate, 7u);
    EXPECT_EQ(table[RTCP_TMMBR_TABLE - 1].uiSsrc, static_cast<uint32_t>(RTCP_TMMBR_TABLE));
}

TEST(RtcpComposeTest, BitRateCode)
{
    struct Row {
        uint32_t rate;
        uint32_t exp;
        uint32_t mantissa;
    };
    for (Row r : {Row{100, 0, 102400}, Row{200, 1, 102400}, Row{0, 0, 0}, Row{127, 0, 130048},
                  Row{128, 1, 65536}, Row{1000, 3, 128000}, Row{4000000, 15, 125000}}) {
        uint8_t fci[8];
        RtcpEncodeFci(fci, kX, r.rate);
        EXPECT_EQ(fci[4] >> 2, r.exp) << r.rate;
        uint32_t mantissa = (fci[4] & 3u) << 15 | fci[5] << 7 | fci[6] >> 1;
        EXPECT_EQ(mantissa, r.mantissa) << r.rate;
        EXPECT_EQ(fci[6] & 1, 0) << r.rate;
        EXPECT_EQ(fci[7], 0) << r.rate;
        EXPECT_EQ(RtcpFciBitrate(fci), r.rate) << r.rate;
    }
}

TEST(RtcpComposeTest, StandAloneRequestsAndNotifications)
{
    std::vector<_RTCP_TMMBR_INFO> items;
    for (uint32_t i = 0; i < 26; i++) {
        items.push_back({0x100 + i, 100 * (i + 1)});
    }
    uint8_t out[RTCP_PACKET_MAX];
    uint32_t len = 0;
    ASSERT_EQ(ZEV_ComposeTMMBRStream(kMe, items.data(), 0, out, &len), 0);
    EXPECT_EQ(len, 36u);
    const Bytes empty(out, out + len);
    len = 0;
    EXPECT_EQ(ZEV_ComposeTMMBRStream(kMe, items.data(), 26, out, &len), 1);
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(ZEV_ComposeTMMBRStream(kMe, items.data(), 25, out, &len), 0);
    EXPECT_EQ(len, 236u);
    const Bytes tmmbr(out, out + len);
    ASSERT_EQ(ZEV_ComposeTMMBNStream(kMe, items.data(), 3, out, &len), 0);
    EXPECT_EQ(len, 8u + 16 + 36);
    const Bytes tmmbn(out, out + len);
    EXPECT_EQ(Bytes(tmmbr.begin(), tmmbr.begin() + 24), Cat({Rr(kMe, {}), Sdes(kMe, "ZEV")}));

    std::vector<Bytes> all = {empty, tmmbr, tmmbn};
    EXPECT_EQ(TsharkProblems(all), "");
    std::vector<std::string> f =
        TsharkFields(all,
                     "rtcp.pt rtcp.rtpfb.fmt rtcp.sdes.text rtcp.rtpfb.tmmbr.fci.ssrc "
                     "rtcp.rtpfb.tmmbr.fci.exp rtcp.rtpfb.tmmbr.fci.mantissa");
    EXPECT_EQ(f[0], "201,202,205\t3\tZEV\t\t\t");
    std::vector<std::string> cols = transport_test::SplitText(f[1], '\t');
    ASSERT_EQ(cols.size(), 6u);
    std::vector<std::string> ssrcs = transport_test::SplitText(cols[3], ',');
    std::vector<std::string> exps = transport_test::SplitText(cols[4], ',');
    std::vector<std::string> mants = transport_test::SplitText(cols[5], ',');
    ASSERT_EQ(ssrcs.size(), 25u);
    for (size_t i = 0; i < 25; i++) {
        EXPECT_EQ(std::stoul(ssrcs[i], nullptr, 16), items[i].uiSsrc);
        // Bit rate in bit/s as tshark reads it: mantissa << exponent.
        EXPECT_EQ(std::stoull(mants[i]) << std::stoul(exps[i]), items[i].uiBitrate * 1024ull);
    }
    EXPECT_EQ(cols[1], "3");
    EXPECT_EQ(f[2].substr(0, 18), "201,202,205\t4\tZEV\t");
}

// Rates of 2^22 units (2^32 bit/s) and more: tshark reads each entry of the request as the
// largest code not above the rate, with the smallest exponent that holds it; read back, the
// rate loses at most what the 17-bit mantissa cannot hold.
TEST(RtcpComposeTest, BitRatesPast32BitsAsTsharkReadsThem)
{
    const uint32_t rates[] = {0,       100,        4194303,    4194304,
                              4194305, 0x40000000, 0x80000000, 0xFFFFFFFF};
    std::vector<_RTCP_TMMBR_INFO> items;
    for (uint32_t r : rates) {
        items.push_back({0x100 + static_cast<uint32_t>(items.size()), r});
    }
    uint8_t out[RTCP_PACKET_MAX];
    uint32_t len = 0;
    ASSERT_EQ(
        ZEV_ComposeTMMBRStream(kMe, items.data(), static_cast<uint8_t>(items.size()), out, &len),
        0);
    const Bytes request(out, out + len);
    std::vector<std::string> cols = transport_test::SplitText(
        TsharkFields({request}, "rtcp.rtpfb.tmmbr.fci.exp rtcp.rtpfb.tmmbr.fci.mantissa")[0], '\t');
    ASSERT_EQ(cols.size(), 2u);
    std::vector<std::string> exps = transport_test::SplitText(cols[0], ',');
    std::vector<std::string> mants = transport_test::SplitText(cols[1], ',');
    ASSERT_EQ(exps.size(), items.size());
    ASSERT_EQ(mants.size(), items.size());
    const uint8_t *fci = out + len - 8 * items.size();
    for (size_t i = 0; i < items.size(); i++) {
        const uint64_t bps = items[i].uiBitrate * 1024ull;
        const uint64_t m = std::stoull(mants[i]);
        const uint32_t e = static_cast<uint32_t>(std::stoul(exps[i]));
        EXPECT_LE(m << e, bps) << bps;
        EXPECT_GT((m + 1) << e, bps) << bps;
        EXPECT_LT(m, 1u << 17) << bps;
        if (e > 0) {
            EXPECT_GT(bps, 0x1FFFFull << (e - 1)) << bps;
        }
        const uint32_t back = RtcpFciBitrate(fci + 8 * i);
        EXPECT_LE(back, items[i].uiBitrate) << bps;
        EXPECT_LE(items[i].uiBitrate - back, items[i].uiBitrate >> 16) << bps;
    }
}

TEST(RtcpComposeTest, BlocksBeyondTheMaximumAreDropped)
{
    const Bytes sr = Sr(1, {kX});
    const Bytes rr = Rr(1, {kY});
    const Bytes sdes = Sdes(1, std::string(60, 'n'));
    Merge m = MergeOf({Cat({sr, rr, sdes})}, static_cast<uint32_t>(sr.size() + rr.size() + 10));
    EXPECT_EQ(m.out, Cat({sr, rr}));
    // The NACK block is held to the maximum as well.
    Bytes nack = Nack(1, kX, 1);
    nack.resize(400, 0);
    nack = Finish(nack);
    Merge n = MergeOf({Cat({sr, nack})}, 300);
    EXPECT_EQ(n.out, sr);
    // The ARQ block goes last and only when it fits.
    Merge a = MergeOf({Cat({sr, Arq(kX)})}, static_cast<uint32_t>(sr.size() + 47));
    EXPECT_EQ(a.out, sr);
    Merge b = MergeOf({Cat({sr, Arq(kX), Arq(kY, 60, false)})}, 1400);
    EXPECT_EQ(b.out, Cat({sr, Arq(kX), Arq(kY, 60, false)}));
}

TEST(RtcpComposeTest, MalformedInputWritesNothing)
{
    const Bytes sr = Sr(1, {kX});
    Bytes bigTmmbn = Tmmb(4, 1, {});
    bigTmmbn.resize(600, 0);
    bigTmmbn = Finish(bigTmmbn);
    Bytes bigFir = Fir(1, {kX});
    bigFir.resize(520, 0);
    bigFir = Finish(bigFir);
    Bytes lying = Sdes(1, "x");
    lying[3] = 40;
    Bytes notArq = Arq(kX);
    notArq[3] = 'X';
    const struct {
        const char *what;
        Bytes track;
    } cases[] = {
        {"first TMMBN beyond its block", Cat({sr, bigTmmbn})},
        {"first FIR beyond its block", Cat({sr, bigFir})},
        {"packet longer than its track", Cat({sr, lying})},
        {"SR shorter than its fixed part", Finish(Bytes(sr.begin(), sr.begin() + 16))},
        {"NACK shorter than its fixed part", Cat({sr, Finish(Bytes{0x81, 205, 0, 0, 0, 0, 0, 1})})},
        {"not a packet start", Cat({sr, Bytes{0x40, 1, 2, 3}})},
        {"1 without ARQ", Cat({sr, notArq})},
        {"ARQ of length 0", Cat({sr, Arq(kX, 0)})},
        {"header cut", Cat({sr, Bytes{0x81, 202}})},
    };
    for (const auto &c : cases) {
        Merge m = MergeOf({Cat({sr, Sdes(1, "ok")}), c.track}, 1400, 0);
        EXPECT_EQ(m.ret, 0u) << c.what;
        EXPECT_TRUE(m.out.empty()) << c.what;
    }
    // A track whose length says more than its 1500 bytes is read only within them.
    std::vector<_RTCP_PACKET> pkts = {Track(0, sr)};
    pkts[0].usLen = 0xFFFF;
    uint8_t out[RTCP_PACKET_MAX];
    uint32_t len = 0;
    ZEV_ComposeOneTrackRtcp(pkts.data(), 1, out, &len, 1400, nullptr);
    EXPECT_EQ(len, 0u);
}

}  // namespace
