// CRC-16 and CRC-32 against outside oracles: zlib's crc32 (which starts from all ones and
// inverts the result, so ours equals ~crc32 over the same data started from ~0) and Python's
// binascii.crc_hqx, which is CRC-16/XMODEM.

#include "commlib_crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "test_util.h"

namespace {

const uint8_t *Bytes(const std::string &s)
{
    return reinterpret_cast<const uint8_t *>(s.data());
}

uint32_t Ours32(const std::string &s)
{
    uint32_t c = 0xDEADBEEF;
    EXPECT_EQ(OSAK_CRC_32(Bytes(s), static_cast<uint32_t>(s.size()), &c), 0u);
    return c;
}

uint16_t Ours16(const std::string &s)
{
    uint16_t c = 0xBEEF;
    EXPECT_EQ(OSAK_CRC_16(Bytes(s), static_cast<uint32_t>(s.size()), &c), 0u);
    return c;
}

uint32_t Zlib32(const std::string &s)
{
    return ~static_cast<uint32_t>(crc32(0xFFFFFFFFul, Bytes(s), static_cast<uInt>(s.size())));
}

TEST(Crc, CheckValues)
{
    EXPECT_EQ(Ours16("123456789"), 0x31C3);
    EXPECT_EQ(Ours32("123456789"), 0x2DFD2D88u);
    EXPECT_EQ(Ours16("abc"), 0x9DD6);
    EXPECT_EQ(Ours32("abc"), 0xCA6598D0u);
    // Started from all ones and inverted, the same table gives the IEEE 802.3 check value.
    uint32_t c = 0;
    EXPECT_EQ(OSAK_CRC_Accumulate_32(0xFFFFFFFFu, Bytes("123456789"), 9, &c), 0u);
    EXPECT_EQ(~c, 0xCBF43926u);
}

TEST(Crc, NullDataIsRefusedEvenWhenEmpty)
{
    uint16_t c16 = 0x1234;
    uint32_t c32 = 0x12345678;
    EXPECT_EQ(OSAK_CRC_16(nullptr, 0, &c16), 10u);
    EXPECT_EQ(OSAK_CRC_Accumulate_16(1, nullptr, 0, &c16), 10u);
    EXPECT_EQ(OSAK_CRC_32(nullptr, 0, &c32), 10u);
    EXPECT_EQ(OSAK_CRC_Accumulate_32(1, nullptr, 0, &c32), 10u);
    EXPECT_EQ(c16, 0x1234);
    EXPECT_EQ(c32, 0x12345678u);
    EXPECT_EQ(OSAK_CRC_16(Bytes("a"), 1, nullptr), 10u);
    EXPECT_EQ(OSAK_CRC_32(Bytes("a"), 1, nullptr), 10u);
}

// Every length up to a few blocks of the eight-byte loop, odd alignments, and a megabyte.
TEST(Crc, Crc32MatchesZlib)
{
    std::mt19937 rng(7);
    std::string big = commlib_test::RandomBytes(rng, (1 << 20) + 13);
    for (size_t len = 0; len <= 80; len++) {
        for (size_t off = 0; off < 8; off++) {
            std::string s = big.substr(off, len);
            ASSERT_EQ(Ours32(s), Zlib32(s)) << "len " << len << " off " << off;
        }
    }
    EXPECT_EQ(Ours32(big), Zlib32(big));
}

TEST(Crc, AccumulatingOverRandomSplitsEqualsWhole)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 50; round++) {
        std::string s = commlib_test::RandomBytes(rng, rng() % 5000);
        uint32_t c32 = 0;
        uint16_t c16 = 0;
        size_t pos = 0;
        while (pos < s.size()) {
            size_t n = std::min<size_t>(s.size() - pos, rng() % 300);
            ASSERT_EQ(OSAK_CRC_Accumulate_32(c32, Bytes(s) + pos, static_cast<uint32_t>(n), &c32),
                      0u);
            ASSERT_EQ(OSAK_CRC_Accumulate_16(c16, Bytes(s) + pos, static_cast<uint32_t>(n), &c16),
                      0u);
            pos += n;
        }
        EXPECT_EQ(c32, Zlib32(s));
        EXPECT_EQ(c16, Ours16(s));
    }
}

// Python's crc_hqx(data, 0) is CRC-16/XMODEM; the file holds chunks of random lengths.
TEST(Crc, Crc16MatchesPythonCrcHqx)
{
    commlib_test::TempDir dir;
    std::mt19937 rng(3);
    std::vector<std::string> chunks;
    std::string all;
    for (size_t len : {0, 1, 2, 7, 64, 255, 1000, 65536}) {
        chunks.push_back(commlib_test::RandomBytes(rng, len));
        all += chunks.back();
    }
    commlib_test::WriteFile(dir / "data", all);
    std::string lens;
    for (const auto &p : chunks) {
        lens += " " + std::to_string(p.size());
    }
    std::string script =
        "import binascii,sys\n"
        "d=open(sys.argv[1],'rb').read(); pos=0\n"
        "for n in map(int, sys.argv[2:]):\n"
        "    print(binascii.crc_hqx(d[pos:pos+n], 0)); pos+=n\n";
    commlib_test::WriteFile(dir / "crc.py", script);
    std::vector<std::string> want = commlib_test::SplitLines(commlib_test::Run(
        commlib_test::Python() + " " + (dir / "crc.py") + " " + (dir / "data") + lens));
    ASSERT_EQ(want.size(), chunks.size());
    for (size_t i = 0; i < chunks.size(); i++) {
        EXPECT_EQ(std::to_string(Ours16(chunks[i])), want[i]) << "length " << chunks[i].size();
    }
}

}  // namespace
