// Splitting received compounds per SSRC: the split's rules case by case as one table, a three-stream
// compound read through tshark and merged back, and hostile compounds.

#include <gtest/gtest.h>

#include <memory>

#include "rtcp_test_packets.h"
#include "zev_rtcp.h"

namespace {

using namespace rtcp_test;

constexpr uint32_t kPeer = 0x11110000;
constexpr uint32_t kA = 0xA0000001;
constexpr uint32_t kB = 0xB0000002;
constexpr uint32_t kC = 0xC0000003;
constexpr uint32_t kZ = 0x2000000F;

struct Outputs {
    int ret = -1;
    uint8_t count = 0xEE;
    std::vector<_RTCP_PACKET> pkts = std::vector<_RTCP_PACKET>(20);
    _RTCP_FBTMMBR_INFO info{};
};

Outputs SplitOf(const Bytes &compound, bool kx47, uint8_t max = 20)
{
    Outputs o;
    // An exactly sized copy: the sanitizer sees any read past the compound.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[compound.size() + 1]);
    std::copy(compound.begin(), compound.end(), copy.get());
    o.ret = kx47 ? ZEV_ParseRtcpToSingleStreamForKX47(copy.get(),
                                                      static_cast<uint32_t>(compound.size()),
                                                      o.pkts.data(), &o.count, max, &o.info)
                 : ZEV_ParseRtcpToSingleStream(copy.get(), static_cast<uint32_t>(compound.size()),
                                               o.pkts.data(), &o.count, max);
    return o;
}

Bytes SrBase(const Bytes &sr)
{
    Bytes b(sr.begin(), sr.begin() + 28);
    b[0] = 0x80;
    b[2] = 0;
    b[3] = 6;
    return b;
}

// The SR reduced to report block i.
Bytes SrWith(const Bytes &sr, size_t i)
{
    Bytes b = SrBase(sr);
    b.insert(b.end(), sr.begin() + 28 + 24 * i, sr.begin() + 52 + 24 * i);
    b[0] = 0x81;
    b[3] = 12;
    return b;
}

Bytes FirItem(const Bytes &fir, size_t entry)
{
    Bytes b(fir.begin(), fir.begin() + 12);
    b.insert(b.end(), fir.begin() + 12 + 8 * entry, fir.begin() + 20 + 8 * entry);
    b[2] = 0;
    b[3] = 4;
    return b;
}

struct Expected {
    uint32_t ssrc;
    Bytes data;
};

struct SplitCase {
    const char *what;
    Bytes compound;
    bool kx47;
    std::vector<Expected> out;
};

TEST(RtcpSplitTest, RulesCaseByCase)
{
    const Bytes srAB = Sr(kPeer, {kA, kB});
    const Bytes sr0 = Sr(kPeer, {});
    const Bytes sdes = Sdes(kPeer, "peer@example");
    const Bytes nackB = Nack(kPeer, kB, 77);
    const Bytes firZ = Fir(kPeer, {kZ});
    const Bytes firZZ = Fir(kPeer, {kZ, kZ});
    const Bytes rrAB = Rr(kPeer, {kA, kB});
    Bytes padded = Nack(kPeer, kA, 1);
    padded[0] |= 0x20;  // padding bit with a pad count of 0 in the last byte
    padded.back() = 0;
    Bytes notArq = Arq(kA);
    notArq[2] = 'X';
    Bytes rrBase(rrAB.begin(), rrAB.begin() + 8);
    rrBase[0] = 0x80, rrBase[3] = 1;
    auto rrWith = [&](size_t i) {
        Bytes b = rrBase;
        b.insert(b.end(), rrAB.begin() + 8 + 24 * i, rrAB.begin() + 32 + 24 * i);
        b[0] = 0x81, b[3] = 7;
        return b;
    };
    const Bytes srA = Sr(kPeer, {kA});
    const Bytes rrB = Rr(kPeer, {kB});
    const Bytes bye = Bye(kPeer);
    const Bytes firB = Fir(kPeer, {kB});
    // The packet with 4 bytes of padding, as the last packet of a compound may have.
    auto withPadding = [](Bytes b) {
        b[0] |= 0x20;
        b.insert(b.end(), {0, 0, 0, 4});
        return Finish(b);
    };

    const std::vector<SplitCase> cases = {
        {"SR of A and B, SDES, NACK for B",
         Cat({srAB, sdes, nackB}),
         false,
         {{kA, Cat({SrWith(srAB, 0), sdes})}, {kB, Cat({SrWith(srAB, 1), sdes, nackB})}}},
        {"SR without blocks, SDES, FIR for Z",
         Cat({sr0, sdes, firZ}),
         false,
         {{kZ, Cat({SrBase(sr0), sdes, FirItem(firZ, 0)})}}},
        {"two FIR entries for one unknown SSRC",
         Cat({sr0, firZZ}),
         false,
         {{kZ, Cat({SrBase(sr0), FirItem(firZZ, 0)})},
          {kZ, Cat({SrBase(sr0), FirItem(firZZ, 1)})}}},
        {"RR of A and B, BYE",
         Cat({rrAB, Bye(kPeer)}),
         false,
         {{kA, Cat({rrWith(0), Bye(kPeer)})}, {kB, Cat({rrWith(1), Bye(kPeer)})}}},
        {"SR of A, then an RR with B's block",
         Cat({srA, rrB, sdes}),
         false,
         {{kA, Cat({SrWith(srA, 0), sdes})}, {kB, Cat({rrWith(1), sdes})}}},
        {"padded SDES last",
         Cat({srAB, nackB, withPadding(sdes)}),
         false,
         {{kA, Cat({SrWith(srAB, 0), sdes})}, {kB, Cat({SrWith(srAB, 1), sdes, nackB})}}},
        {"padded BYE last",
         Cat({srAB, sdes, nackB, withPadding(bye)}),
         false,
         {{kA, Cat({SrWith(srAB, 0), sdes, bye})}, {kB, Cat({SrWith(srAB, 1), sdes, bye, nackB})}}},
        {"padded NACK last, after a FIR",
         Cat({srAB, firB, withPadding(nackB)}),
         false,
         {{kA, SrWith(srAB, 0)}, {kB, Cat({SrWith(srAB, 1), nackB, FirItem(firB, 0)})}}},
        {"padding with a pad count of 0 ends the walk",
         Cat({srAB, sdes, padded, nackB}),
         false,
         {{kA, Cat({SrWith(srAB, 0), sdes})}, {kB, Cat({SrWith(srAB, 1), sdes})}}},
        {"first byte 1 without \"ARQ\" ends the walk",
         Cat({srAB, notArq, sdes}),
         false,
         {{kA, SrWith(srAB, 0)}, {kB, SrWith(srAB, 1)}}},
        {"APP is dropped, ARQ goes to its SSRC",
         Cat({srAB, App(kPeer), Arq(kB), Arq(kC, 52, false)}),
         false,
         {{kA, SrWith(srAB, 0)},
          {kB, Cat({SrWith(srAB, 1), Arq(kB)})},
          {kC, Cat({SrBase(srAB), Arq(kC, 52, false)})}}},
        {"KX47: TMMBR for Z makes no compound", Cat({sr0, Tmmb(3, kPeer, {{kZ, 1000}})}), true, {}},
        {"KX47: NACK is merged, TMMBN is not",
         Cat({srAB, nackB, Tmmb(4, kPeer, {{kA, 300}})}),
         true,
         {{kA, SrWith(srAB, 0)}, {kB, Cat({SrWith(srAB, 1), nackB})}}},
        {"no report: nothing", Cat({sdes, nackB}), false, {}},
        {"empty compound", Bytes{}, false, {}},
        {"not an RTCP start", Bytes{0x40, 200, 0, 0}, false, {}},
    };
    std::vector<Bytes> decodable;  // every output without the non-standard ARQ, for tshark
    for (const SplitCase &c : cases) {
        Outputs o = SplitOf(c.compound, c.kx47);
        EXPECT_EQ(o.ret, 0) << c.what;
        ASSERT_EQ(o.count, c.out.size()) << c.what;
        for (size_t i = 0; i < c.out.size(); i++) {
            EXPECT_EQ(o.pkts[i].uiSsrc, c.out[i].ssrc) << c.what << " output " << i;
            EXPECT_EQ(Of(o.pkts[i]), c.out[i].data) << c.what << " output " << i;
            if (std::string(c.what).find("ARQ") == std::string::npos) {
                decodable.push_back(Of(o.pkts[i]));
            }
        }
    }
    EXPECT_EQ(TsharkProblems(decodable), "");
}

TEST(RtcpSplitTest, Kx47ReturnsTmmbrAndTmmbnLists)
{
    // Exponent 10, mantissa 1000: 1000 x 1024 bit/s.
    Bytes tmmbr = Tmmb(3, kPeer, {{kZ, 0}, {kA, 5}});
    tmmbr[12 + 4] = static_cast<uint8_t>(10 << 2 | (1000 >> 15));
    tmmbr[12 + 5] = static_cast<uint8_t>(1000 >> 7);
    tmmbr[12 + 6] = static_cast<uint8_t>(1000 << 1);
    Outputs o = SplitOf(Cat({Sr(kPeer, {}), tmmbr, Tmmb(4, kPeer, {{kB, 2048}})}), true);
    ASSERT_EQ(o.ret, 0);
    EXPECT_EQ(o.count, 0);
    ASSERT_EQ(o.info.ucTmmbrNum, 2);
    EXPECT_EQ(o.info.astTmmbr[0].uiSsrc, kZ);
    EXPECT_EQ(o.info.astTmmbr[0].uiBitrate, 1000u);
    EXPECT_EQ(o.info.astTmmbr[1].uiSsrc, kA);
    EXPECT_EQ(o.info.astTmmbr[1].uiBitrate, 5u);
    ASSERT_EQ(o.info.ucTmmbnNum, 1);
    EXPECT_EQ(o.info.astTmmbn[0].uiSsrc, kB);
    EXPECT_EQ(o.info.astTmmbn[0].uiBitrate, 2048u);
}

// An entry's rate is mantissa << exponent bit/s, up to 2^80: read in 64 bits, held at the
// largest 32-bit rate (in units of 1024 bit/s) beyond it.
TEST(RtcpSplitTest, TmmbrRatesBeyond32BitsAreHeldAtTheLargest)
{
    const struct {
        uint32_t exp, mantissa, units;
    } rows[] = {
        {10, 1000, 1000},    {0, 0x1FFFF, 0x7F},        {31, 0x1FFFF, UINT32_MAX},
        {32, 1, 1u << 22},   {41, 0x1FFFF, UINT32_MAX}, {41, 1, 1u << 31},
        {42, 1, UINT32_MAX}, {63, 0x1FFFF, UINT32_MAX}, {63, 0, 0},
    };
    Bytes tmmbr = Tmmb(3, kPeer, {});
    for (const auto &r : rows) {
        Put32(tmmbr, kZ);
        tmmbr.insert(tmmbr.end(), {static_cast<uint8_t>(r.exp << 2 | r.mantissa >> 15),
                                   static_cast<uint8_t>(r.mantissa >> 7),
                                   static_cast<uint8_t>(r.mantissa << 1), 0});
    }
    Outputs o = SplitOf(Cat({Sr(kPeer, {}), Finish(tmmbr)}), true);
    ASSERT_EQ(o.ret, 0);
    ASSERT_EQ(o.info.ucTmmbrNum, std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        EXPECT_EQ(o.info.astTmmbr[i].uiBitrate, rows[i].units)
            << "exponent " << rows[i].exp << ", mantissa " << rows[i].mantissa;
    }
}

TEST(RtcpSplitTest, ZeroLengthRetransmissionRequestFailsTheCall)
{
    Outputs o = SplitOf(Cat({Sr(kPeer, {kA}), Arq(kA, 0)}), false);
    EXPECT_EQ(o.ret, 1);
    EXPECT_EQ(o.count, 0xEE);  // not written
}

TEST(RtcpSplitTest, MaximumLimitsTheOutputs)
{
    Outputs o = SplitOf(Sr(kPeer, {kA, kB, kC}), false, 2);
    EXPECT_EQ(o.ret, 0);
    ASSERT_EQ(o.count, 2);
    EXPECT_EQ(o.pkts[1].uiSsrc, kB);
}

// Three streams: each output carries its report block and its feedback, as tshark reads it;
// merged back, they make one report with the three blocks.
TEST(RtcpSplitTest, ThreeStreamsSplitAndMergeBack)
{
    const Bytes sr = Sr(kPeer, {kA, kB, kC});
    const Bytes compound = Cat({sr, Sdes(kPeer, "peer"), Nack(kPeer, kA, 5), Nack(kPeer, kC, 9),
                                Fir(kPeer, {kB}), Tmmb(3, kPeer, {{kC, 700}})});
    Outputs o = SplitOf(compound, false);
    ASSERT_EQ(o.ret, 0);
    ASSERT_EQ(o.count, 3);
    std::vector<_RTCP_PACKET> tracks(o.pkts.begin(), o.pkts.begin() + 3);
    uint8_t merged[RTCP_PACKET_MAX];
    uint32_t len = 0;
    _RTCP_TMMBR_INFO table[RTCP_TMMBR_TABLE] = {};
    ASSERT_GT(ZEV_ComposeOneTrackRtcp(tracks.data(), 3, merged, &len, 1400, table), 0u);
    std::vector<Bytes> all = {Of(o.pkts[0]), Of(o.pkts[1]), Of(o.pkts[2]),
                              Bytes(merged, merged + len)};
    EXPECT_EQ(TsharkProblems(all), "");
    // Report block and SDES chunk SSRCs, feedback media SSRCs, FIR and TMMBR entries (700 x
    // 1024 bit/s = mantissa 89600 << exponent 3).
    std::vector<std::string> f = TsharkFields(
        all,
        "rtcp.pt rtcp.ssrc.identifier rtcp.mediassrc rtcp.psfb.fir.fci.ssrc "
        "rtcp.rtpfb.tmmbr.fci.ssrc rtcp.rtpfb.tmmbr.fci.exp rtcp.rtpfb.tmmbr.fci.mantissa");
    EXPECT_EQ(f[0], "200,202,205\t0xa0000001,0x11110000\t0xa0000001\t\t\t\t");
    EXPECT_EQ(f[1], "200,202,206\t0xb0000002,0x11110000\t0x00000000\t0xb0000002\t\t\t");
    EXPECT_EQ(f[2],
              "200,202,205,205\t0xc0000003,0x11110000\t0xc0000003,0x00000000\t\t"
              "0xc0000003\t3\t89600");
    // Merged: the blocks of the last track first; one SR, SDES, NACK, TMMBR and FIR.
    EXPECT_EQ(f[3],
              "200,202,205,205,206\t0xc0000003,0xb0000002,0xa0000001,0x11110000\t"
              "0xc0000003,0x00000000,0x00000000\t0xb0000002\t0xc0000003\t3\t89600");
    EXPECT_EQ(table[0].uiSsrc, kC);
    EXPECT_EQ(table[0].uiBitrate, 700u);
}

// Hostile compounds: a malformed packet ends the walk with what came before it; nothing is
// read past the compound or written past an item.
TEST(RtcpSplitTest, HostileCompounds)
{
    const Bytes srA = Sr(kPeer, {kA});
    auto lying = [](Bytes b, uint16_t words) {
        b[2] = static_cast<uint8_t>(words >> 8);
        b[3] = static_cast<uint8_t>(words);
        return b;
    };
    Bytes bigSdes = Sdes(kPeer, std::string(255, 'x'));
    Bytes hugeSdes;
    for (int i = 0; i < 6; i++) {
        hugeSdes.insert(hugeSdes.end(), bigSdes.begin() + (i == 0 ? 0 : 4), bigSdes.end());
    }
    hugeSdes = Finish(hugeSdes);  // 6 chunks' worth: over 1500 bytes
    Bytes hugeNack = Nack(kPeer, kA, 1);
    hugeNack.resize(1600, 0);
    hugeNack = Finish(hugeNack);
    Bytes hugeArq = Arq(kA, 65535);
    const struct {
        const char *what;
        Bytes compound;
    } cases[] = {
        {"truncated SR", Bytes(srA.begin(), srA.begin() + 30)},
        {"SR shorter than its fixed part", Finish(Bytes(srA.begin(), srA.begin() + 20))},
        {"RR shorter than its fixed part", Cat({srA, Bytes{0x80, 201, 0, 0}})},
        {"length beyond the compound", Cat({srA, lying(Sdes(kPeer, "x"), 200)})},
        {"header cut", Cat({srA, Bytes{0x81, 202}})},
        {"one byte left", Cat({srA, Bytes{0x81}})},
        {"NACK without media SSRC", Cat({srA, Finish(Bytes{0x81, 205, 0, 0, 1, 2, 3, 4})})},
        {"SDES longer than its buffer", Cat({srA, hugeSdes})},
        {"NACK longer than its buffer", Cat({srA, hugeNack})},
        {"ARQ of 65,535 bytes", Cat({srA, hugeArq})},
        {"ARQ shorter than its SSRC", Cat({srA, Arq(kA, 40)})},
        {"ARQ length beyond the compound", Cat({srA,
                                                [] {
                                                    Bytes b = Arq(kA, 60);
                                                    b.resize(52);
                                                    return b;
                                                }()})},
        {"ARQ cut before its length", Cat({srA, Bytes{1, 'A', 'R', 'Q', 0}})},
        {"padding larger than the packet", Cat({srA,
                                                [] {
                                                    Bytes b = Nack(kPeer, kA, 3);
                                                    b[0] |= 0x20;
                                                    b.back() = 200;
                                                    return b;
                                                }()})},
        {"SDES padding of 3 bytes", Cat({srA,
                                         [] {
                                             Bytes b = Sdes(kPeer, "abcdef");
                                             b[0] |= 0x20;
                                             b.back() = 3;
                                             return b;
                                         }()})},
        {"unknown type with a lying length", Cat({srA, lying(Bytes{0x80, 210, 0, 0}, 9)})},
    };
    for (const auto &c : cases) {
        Outputs o = SplitOf(c.compound, false);
        EXPECT_EQ(o.ret, 0) << c.what;
        if (c.compound.size() >= srA.size() &&
            std::equal(srA.begin(), srA.end(), c.compound.begin())) {
            ASSERT_EQ(o.count, 1) << c.what;
            EXPECT_EQ(Of(o.pkts[0]), SrWith(srA, 0)) << c.what;
        } else {
            EXPECT_EQ(o.count, 0) << c.what;
        }
        Outputs k = SplitOf(c.compound, true);
        EXPECT_EQ(k.ret, 0) << c.what;
    }
}

TEST(RtcpSplitTest, ParsersAloneCheckTheirPacket)
{
    _RTCP_BLOCK blocks[RTCP_LIST_ROOM];
    uint8_t count = 0;
    uint32_t consumed = 0;
    const Bytes sr = Sr(kPeer, {kA, kB});
    EXPECT_EQ(ZEV_ParseSRPacket(sr.data(), &consumed, blocks, &count, RTCP_LIST_ROOM,
                                static_cast<uint32_t>(sr.size())),
              0);
    EXPECT_EQ(consumed, sr.size());
    ASSERT_EQ(count, 3);  // the base and one item per block
    EXPECT_EQ(blocks[0].usLen, 28);
    EXPECT_EQ(blocks[0].uiSsrc, 0u);
    EXPECT_EQ(blocks[2].uiSsrc, kB);
    EXPECT_EQ(blocks[2].usLen, 52);
    count = 0;
    EXPECT_EQ(ZEV_ParseSRPacket(sr.data(), &consumed, blocks, &count, 2,
                                static_cast<uint32_t>(sr.size())),
              0);
    EXPECT_EQ(count, 2);  // the list's room
    count = 0;
    EXPECT_EQ(ZEV_ParseSRPacket(sr.data(), &consumed, blocks, &count, RTCP_LIST_ROOM,
                                static_cast<uint32_t>(sr.size() - 4)),
              1);
    const Bytes rr = Rr(kPeer, {kA});
    count = 0;
    EXPECT_EQ(ZEV_ParseRRPacket(rr.data(), &consumed, blocks, &count, RTCP_LIST_ROOM,
                                static_cast<uint32_t>(rr.size())),
              0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(blocks[1].usLen, 32);
    const Bytes sdes = Sdes(kPeer, "abc");
    uint8_t present = 0;
    EXPECT_EQ(ZEV_ParseSDESPacket(sdes.data(), &consumed, blocks, &present,
                                  static_cast<uint32_t>(sdes.size())),
              0);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(Bytes(blocks[0].aucData, blocks[0].aucData + blocks[0].usLen), sdes);
    const Bytes fir = Fir(kPeer, {kA, kB});
    count = 0;
    EXPECT_EQ(ZEV_ParsePSFBPacket(fir.data(), &consumed, blocks, &count, RTCP_LIST_ROOM,
                                  static_cast<uint32_t>(fir.size())),
              0);
    EXPECT_EQ(count, 2);
    const Bytes pli = Pli(kPeer, kA);
    count = 0;
    EXPECT_EQ(ZEV_ParsePSFBPacket(pli.data(), &consumed, blocks, &count, RTCP_LIST_ROOM,
                                  static_cast<uint32_t>(pli.size())),
              0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(consumed, pli.size());
}

}  // namespace
