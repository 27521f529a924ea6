// The RTP header-extension stamp, read back by tshark; packets it must not touch stay as they
// are, byte for byte, and nothing outside a packet is read or written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nuv_mask_keyword.h"
#include "transport_test_util.h"

namespace {

using transport_test::Bytes;
using transport_test::SplitText;
using transport_test::Tshark;

constexpr int kStampId = 3;

// An RTP packet of `size` bytes with one CSRC, RTP padding of 4 bytes and a one-byte header
// extension holding: element 1 (1 byte), one padding byte, element 3 (11 bytes), element 2
// (2 bytes), padding to the word.
Bytes StampedShape(size_t size, uint16_t seq)
{
    Bytes p = {0xB1,
               96,
               static_cast<uint8_t>(seq >> 8),
               static_cast<uint8_t>(seq),
               0,
               0,
               0,
               9,
               0x11,
               0x22,
               0x33,
               0x44,
               0xCA,
               0xFE,
               0xBA,
               0xBE};
    Bytes elems = {0x10, 0xAA, 0x00, 0x3A};
    elems.insert(elems.end(), 11, 0);
    elems.insert(elems.end(), {0x21, 0x01, 0x02});
    while (elems.size() % 4 != 0) {
        elems.push_back(0);
    }
    p.insert(p.end(), {0xBE, 0xDE, 0, static_cast<uint8_t>(elems.size() / 4)});
    p.insert(p.end(), elems.begin(), elems.end());
    p.resize(size, 0x55);
    p[size - 1] = 4;  // RTP padding count
    return p;
}

uint32_t Be(const std::string &hex, size_t byte, size_t count)
{
    return static_cast<uint32_t>(std::stoul(hex.substr(2 * byte, 2 * count), nullptr, 16));
}

TEST(RtpStampTest, StampsFlagCounterAndRunningTotal)
{
    std::vector<Bytes> packets = {StampedShape(100, 1), StampedShape(200, 2)};
    for (Bytes &p : packets) {
        Bytes before = p;
        ZEV_ProcessRtpHeader(p.data(), static_cast<unsigned>(p.size()), kStampId);
        // Only bytes 1, 2-3 and 8-11 of element 3 (at byte 23) change.
        for (size_t i = 0; i < p.size(); i++) {
            bool stamped = i == 24 || i == 25 || i == 26 || (i >= 31 && i <= 34);
            if (!stamped) {
                EXPECT_EQ(p[i], before[i]) << i;
            }
        }
    }
    std::string out = Tshark(
        packets, "rtp", "-T fields -e rtp.ext.rfc5285.id -e rtp.ext.rfc5285.data -E occurrence=a");
    std::vector<std::string> lines = SplitText(out, '\n');
    ASSERT_GE(lines.size(), 2u) << out;
    uint32_t counters[2];
    for (int i = 0; i < 2; i++) {
        std::vector<std::string> cols = SplitText(lines[i], '\t');
        ASSERT_EQ(cols.size(), 2u) << lines[i];
        EXPECT_EQ(cols[0], "1,3,2") << "elements as tshark walks them";
        std::vector<std::string> data = SplitText(cols[1], ',');
        ASSERT_EQ(data.size(), 3u);
        EXPECT_EQ(data[0], "aa");
        EXPECT_EQ(data[2], "0102");
        ASSERT_EQ(data[1].size(), 22u);
        // tshark shows the data bytes, which begin at the element's byte 1.
        EXPECT_EQ(Be(data[1], 0, 1) & 1u, 1u) << "flag";
        counters[i] = Be(data[1], 1, 2);
        EXPECT_EQ(Be(data[1], 7, 4), i == 0 ? 100u : 300u) << "running total";
    }
    EXPECT_EQ(counters[1], (counters[0] + 1) & 0xFFFF);
}

TEST(RtpStampTest, PacketsWithoutAStampableElementStayAsTheyAre)
{
    auto with = [](size_t size, auto change) {
        Bytes p = StampedShape(size, 7);
        change(p);
        return p;
    };
    struct Case {
        const char *what;
        Bytes packet;
        int id;
    };
    const std::vector<Case> cases = {
        {"no X bit", with(100, [](Bytes &p) { p[0] &= ~0x10; }), kStampId},
        {"two-byte profile", with(100, [](Bytes &p) { p[16] = 0x10, p[17] = 0x00; }), kStampId},
        {"no element with the id", StampedShape(100, 7), 5},
        {"element shorter than 11 data bytes", with(100, [](Bytes &p) { p[23] = 0x39; }),
         kStampId},  // L = 9
        {"extension longer than the packet", with(100, [](Bytes &p) { p[19] = 40; }), kStampId},
        {"element past the packet", with(34, [](Bytes &) {}), kStampId},
        {"CSRCs past the packet", with(40, [](Bytes &p) { p[0] = 0x9F; }), kStampId},
        {"extension header cut", with(18, [](Bytes &) {}), kStampId},
        {"shorter than an RTP header", with(11, [](Bytes &) {}), kStampId},
        {"element crosses the extension end", with(100, [](Bytes &p) { p[19] = 2; }), kStampId},
    };
    for (const Case &c : cases) {
        Bytes p = c.packet;  // exactly its own size: the sanitizer sees any read past it
        ZEV_ProcessRtpHeader(p.data(), static_cast<unsigned>(p.size()), c.id);
        EXPECT_EQ(p, c.packet) << c.what;
    }
    std::vector<Bytes> decodable = {cases[0].packet, cases[1].packet};
    std::string out = Tshark(decodable, "rtp", "-T fields -e rtp.ext -e rtp.ext.profile");
    EXPECT_EQ(SplitText(out, '\n')[0], "0\t") << "no extension";
    EXPECT_EQ(SplitText(out, '\n')[1], "1\t0x1000") << "another profile";
    ZEV_ProcessRtpHeader(nullptr, 100, kStampId);
}

TEST(ByteOrderTest, SwapsAndBigEndianStores)
{
    uint8_t four[] = {1, 2, 3, 4};
    ByteStreamSwap(four, 4);
    EXPECT_EQ(g_byteEndianType.load(), 1);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{4, 3, 2, 1}));
    uint8_t five[] = {1, 2, 3, 4, 5};
    ByteStreamSwap(five, 5);
    EXPECT_EQ(Bytes(five, five + 5), (Bytes{5, 4, 3, 2, 1}));
    ByteStreamSwap(five, 0);
    ByteStreamSwap(nullptr, 4);
    g_byteEndianType = 2;  // any other value leaves buffers alone
    ByteStreamSwap(four, 4);
    EXPECT_EQ(Bytes(four, four + 4), (Bytes{4, 3, 2, 1}));
    g_byteEndianType = 1;

    EXPECT_EQ(MVcheckCPUendian(), 0);
    EXPECT_EQ(MVhtonl(0x01020304u), 0x04030201u);
    EXPECT_EQ(MVntohl(0x04030201u), 0x01020304u);
    EXPECT_EQ(MVhtons(0x0102), 0x0201);
    EXPECT_EQ(MVntohs(0x0201), 0x0102);
    uint8_t buf[6] = {};
    assignUWord16ToBuf(buf, 0xABCD);
    assignUWord32ToBuf(buf + 2, 0x01020304u);
    EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{0xAB, 0xCD, 1, 2, 3, 4}));
}

}  // namespace
