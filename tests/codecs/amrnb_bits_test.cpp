// The AMR narrowband speech parameter formats: parameter-order bytes, the serial form and IF1
// octets, with the IF1 order held against TS 26.101's serial ordering.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "amr_sort_tab.h"
#include "lcg.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Lcg;

constexpr uint32_t kAcceptAll = 0x1FF;

// Random parameter words of a row, each within its width.
std::vector<int16_t> RandomParams(int row, Lcg& rng) {
  std::vector<int16_t> prm(QZ_BRV_AMR_MAX_PRM, 0);
  for (int p = 0; p < QZ_BRV_AMREFR_amr_prmno[row]; ++p) {
    prm[p] = static_cast<int16_t>(rng.Next() & ((1u << QZ_BRV_AMREFR_amr_bitno[row][p]) - 1));
  }
  return prm;
}

TEST(AmrnbBits, PackingFillsWholeBytesAndUnpacks) {
  struct Case {
    int row, bytes, padBits;
  } cases[] = {{0, 12, 1}, {1, 13, 1}, {2, 15, 2}, {3, 17, 2}, {4, 19, 4},
               {5, 20, 1}, {6, 26, 4}, {7, 31, 4}, {8, 5, 5}};
  Lcg rng{101};
  for (const Case& c : cases) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<int16_t> prm = RandomParams(c.row, rng);
      // All ones shows every bit of the last byte that packing sets; 0xEE marks the bytes past it.
      if (trial == 0) {
        for (int p = 0; p < QZ_BRV_AMREFR_amr_prmno[c.row]; ++p) prm[p] = -1;
      }
      uint8_t bytes[40];
      std::memset(bytes, 0xEE, sizeof(bytes));
      QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm.data(), bytes, c.row);
      EXPECT_EQ(bytes[c.bytes], 0xEE) << "row " << c.row << ": wrote past the frame";
      EXPECT_EQ(bytes[c.bytes - 1] & ((1 << c.padBits) - 1), 0) << "row " << c.row;
      if (trial == 0) {
        EXPECT_EQ(bytes[c.bytes - 1], 0xFF & ~((1 << c.padBits) - 1));
      }
      std::vector<int16_t> back(QZ_BRV_AMR_MAX_PRM, 0x5A5A);
      QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(bytes, back.data(), c.row);
      for (int p = 0; p < QZ_BRV_AMR_MAX_PRM; ++p) {
        int n = QZ_BRV_AMREFR_amr_prmno[c.row];
        int16_t want =
            p < n ? static_cast<int16_t>(prm[p] & ((1 << QZ_BRV_AMREFR_amr_bitno[c.row][p]) - 1))
                  : 0x5A5A;  // words beyond the row are left alone
        ASSERT_EQ(back[p], want) << "row " << c.row << " parameter " << p;
      }
    }
  }
}

TEST(AmrnbBits, PackingLayout) {
  // MR475: 8, 8, 7, 8, 7, 2 ... bits; the high bits of a wider word are dropped.
  int16_t prm[QZ_BRV_AMR_MAX_PRM] = {0x1AB, 0x0CD, 0x7F, 0x01};
  uint8_t bytes[31];
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, bytes, 0);
  EXPECT_EQ(bytes[0], 0xAB);                        // 0x1AB loses bit 8
  EXPECT_EQ(bytes[1], 0xCD);                        //
  EXPECT_EQ(bytes[2], 0xFE);                        // 1111111 then the top bit of 0x01
  EXPECT_EQ(bytes[3] & 0xFE, 0x02);                 // the rest of 0x01 (00000001)
  QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, bytes, 9);  // no such row: nothing written
  EXPECT_EQ(bytes[0], 0xAB);
}

// The serial form against the packed bytes and the value layout of Int2bin.
TEST(AmrnbBits, SerialForm) {
  struct Case {
    int16_t value, count;
    const char* bits;
  } cases[] = {
      {5, 4, "0101"}, {-1, 3, "111"}, {0x1FF, 8, "11111111"}, {-2, 4, "1110"}, {0, 1, "0"}};
  for (const Case& c : cases) {
    int16_t serial[16];
    QZ_BRV_AMREFR_Int2bin_amr(c.value, c.count, serial);
    std::string got;
    for (int i = 0; i < c.count; ++i) got += static_cast<char>('0' + serial[i]);
    EXPECT_EQ(got, c.bits) << c.value;
  }
  Lcg rng{102};
  for (int row = 0; row < QZ_BRV_AMR_ROWS; ++row) {
    std::vector<int16_t> prm = RandomParams(row, rng);
    int16_t serial[QZ_BRV_AMR_MAX_BITS];
    uint8_t bytes[31];
    QZ_BRV_AMREFR_Prm2bits_amr(row, prm.data(), serial);
    QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm.data(), bytes, row);
    for (int k = 0; k < QZ_BRV_AMREFR_amr_order_bits[row]; ++k) {
      ASSERT_EQ(serial[k], (bytes[k / 8] >> (7 - k % 8)) & 1) << row << " bit " << k;
    }
  }
}

TEST(AmrnbBits, Getbits) {
  const int32_t cases[][2] = {{0, 0},   {1, 1},   {2, 2},          {3, 2},         {255, 8},
                              {256, 9}, {-1, 32}, {INT32_MIN, 32}, {INT32_MAX, 31}};
  for (const auto& c : cases) EXPECT_EQ(QZ_BRV_AMREFR_Getbits(c[0]), c[1]) << c[0];
}

// IF1 payload bit k is serial bit sort[k] of TS 26.101: the derived pair table and the
// standard's ordering agree for every mode.
TEST(AmrnbIf1, OrderAgreesWithStandardOrdering) {
  Lcg rng{103};
  for (int row = 0; row < 8; ++row) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<int16_t> prm = RandomParams(row, rng);
      int16_t serial[QZ_BRV_AMR_MAX_BITS];
      QZ_BRV_AMREFR_Prm2bits_amr(row, prm.data(), serial);
      uint8_t if1[QZ_BRV_AMR_IF1_MAX];
      ASSERT_EQ(QZ_BRV_AMREFR_amr_prm2if1(row, prm.data(), if1, 0, row),
                QZ_BRV_AMREFR_amr_block_size[row]);
      const amrnb::SortTable& sort = amrnb::kSortTables[row];
      for (int k = 0; k < sort.bits; ++k) {
        ASSERT_EQ((if1[3 + k / 8] >> (7 - k % 8)) & 1, serial[sort.index[k]]) << row << " " << k;
      }
    }
  }
}

TEST(AmrnbIf1, WriteThenReadEveryRow) {
  Lcg rng{104};
  for (int row = 0; row < QZ_BRV_AMR_ROWS; ++row) {
    for (int tx = 0; tx <= 2; ++tx) {
      for (int mode = 0; mode < 8; ++mode) {
        std::vector<int16_t> prm = RandomParams(row, rng);
        std::vector<int16_t> written = prm;
        uint8_t if1[QZ_BRV_AMR_IF1_MAX];
        std::memset(if1, 0xEE, sizeof(if1));
        int n = QZ_BRV_AMREFR_amr_prm2if1(row, written.data(), if1, tx, mode);
        ASSERT_EQ(n, QZ_BRV_AMREFR_amr_block_size[row]);
        if (n < QZ_BRV_AMR_IF1_MAX) {
          ASSERT_EQ(if1[n], 0xEE) << "wrote past the frame";
        }
        EXPECT_EQ(if1[0], (row << 4) | 0x08);
        EXPECT_EQ(if1[1] | if1[2], 0);
        if (row == 8 && tx == 1) {
          for (int p = 0; p < 5; ++p) prm[p] = 0;  // SID first carries no parameters
          EXPECT_EQ(written, prm);
        }
        std::vector<int16_t> read(QZ_BRV_AMR_MAX_PRM, 0x7777);
        int32_t rx = -1;
        int got = QZ_BRV_AMREFR_amr_if12prm(read.data(), if1, &rx, 0, 3, 0, kAcceptAll);
        ASSERT_EQ(read, prm) << row;
        if (row < 8) {
          EXPECT_EQ(rx, 0);
          EXPECT_EQ(got, row);
        } else {
          EXPECT_EQ(rx, tx == 2 ? 5 : 4);  // SID update or SID first by STI
          EXPECT_EQ(got, mode);
        }
      }
    }
  }
}

TEST(AmrnbIf1, WriterCases) {
  struct Case {
    const char* what;
    int row, tx, mode;
    std::vector<uint8_t> head;  // the first octets written
    int size;
  } cases[] = {
      {"no data", 7, 3, 7, {0xF8, 0, 0}, 3},
      {"TX type 7", 0, 7, 0, {0xF8, 0, 0}, 3},
      {"row 9 has no layout (not row 8 + 1)", 9, 0, 0, {0xF8, 0, 0}, 3},
      {"row 10", 10, 0, 0, {0xF8, 0, 0}, 3},
      {"negative row", -1, 0, 0, {0xF8, 0, 0}, 3},
      {"negative TX type", 0, -1, 0, {0xF8, 0, 0}, 3},
      // SID first: 35 zero bits, STI 0, mode 5 as M0 M1 M2 = 1 0 1.
      {"SID first", 8, 1, 5, {0x88, 0, 0, 0, 0, 0, 0, 0x0A}, 8},
      // SID update of zero parameters, mode 6 (M0 M1 M2 = 0 1 1): STI at bit 4.
      {"SID update", 8, 2, 6, {0x88, 0, 0, 0, 0, 0, 0, 0x16}, 8},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> prm(QZ_BRV_AMR_MAX_PRM, c.what == std::string("SID first") ? 0x55 : 0);
    uint8_t if1[QZ_BRV_AMR_IF1_MAX];
    std::memset(if1, 0xEE, sizeof(if1));
    EXPECT_EQ(QZ_BRV_AMREFR_amr_prm2if1(c.row, prm.data(), if1, c.tx, c.mode), c.size) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(if1, if1 + c.head.size()), c.head) << c.what;
  }
}

TEST(AmrnbIf1, ReaderCases) {
  struct Case {
    const char* what;
    uint8_t octet0, last;  // octet 0; for SID also the last octet
    int forcedBad, prevMode, prevRx;
    uint32_t mask;
    int wantRx, wantMode;
  } cases[] = {
      {"good speech", 0x58, 0, 0, 2, 0, kAcceptAll, 0, 5},
      {"speech, quality bit clear", 0x50, 0, 0, 2, 0, kAcceptAll, 3, 5},
      {"speech, forced bad", 0x58, 0, 1, 2, 0, kAcceptAll, 3, 5},
      {"SID first, mode 3", 0x88, 0x0C, 0, 2, 0, kAcceptAll, 4, 3},
      {"SID update, mode 4", 0x88, 0x12, 0, 2, 0, kAcceptAll, 5, 4},
      {"SID, quality bit clear", 0x80, 0x12, 0, 2, 0, kAcceptAll, 6, 2},
      {"SID, forced bad", 0x88, 0x12, 1, 6, 5, kAcceptAll, 6, 6},
      {"no data", 0xF8, 0, 0, 6, 0, kAcceptAll, 7, 6},
      {"no data, quality bit clear", 0xF0, 0, 0, 6, 0, kAcceptAll, 7, 6},
      {"type 9 after SID first", 0x98, 0, 0, 1, 4, kAcceptAll, 6, 1},
      {"type 9 after SID bad", 0x98, 0, 0, 1, 6, kAcceptAll, 6, 1},
      {"type 9 after no data", 0x98, 0, 0, 1, 7, kAcceptAll, 6, 1},
      {"type 9 after speech", 0x98, 0, 0, 1, 0, kAcceptAll, 3, 1},
      {"type 14 bad after SID", 0xE0, 0, 0, 1, 5, kAcceptAll, 3, 1},
      {"type 12 forced bad after SID", 0xC8, 0, 1, 1, 5, kAcceptAll, 3, 1},
      {"SID refused by the mask", 0x88, 0x12, 0, 4, 0, 0x0FF, 3, 4},
      {"type 15 with every mask bit", 0xF8, 0, 0, 4, 0, 0xFFFF, 7, 4},
      {"type 12 with every mask bit", 0xC8, 0, 0, 4, 5, 0xFFFF, 6, 4},
  };
  for (const Case& c : cases) {
    uint8_t if1[QZ_BRV_AMR_IF1_MAX] = {};
    if1[0] = c.octet0;
    if1[7] = c.last;
    std::vector<int16_t> prm(QZ_BRV_AMR_MAX_PRM, 0x1234);
    int32_t rx = -1;
    int mode =
        QZ_BRV_AMREFR_amr_if12prm(prm.data(), if1, &rx, c.forcedBad, c.prevMode, c.prevRx, c.mask);
    EXPECT_EQ(rx, c.wantRx) << c.what;
    EXPECT_EQ(mode, c.wantMode) << c.what;
    EXPECT_EQ(prm, std::vector<int16_t>(QZ_BRV_AMR_MAX_PRM, 0)) << c.what;  // cleared
  }
}

// The reader takes no length: it reads only the block of the frame type in octet 0. Frames in
// buffers of exactly that size, so that the address sanitizer sees any read past them.
TEST(AmrnbIf1, ReaderStaysInsideTheFrame) {
  Lcg rng{105};
  for (int type = 0; type < 16; ++type) {
    int size = type <= 8 ? QZ_BRV_AMREFR_amr_block_size[type] : 1;
    for (int trial = 0; trial < 20; ++trial) {
      std::unique_ptr<uint8_t[]> frame(new uint8_t[size]);
      for (int i = 0; i < size; ++i) frame[i] = static_cast<uint8_t>(rng.Next());
      frame[0] = static_cast<uint8_t>((type << 4) | (frame[0] & 0x0F));
      int16_t prm[QZ_BRV_AMR_MAX_PRM];
      int32_t rx = -1;
      int mode = QZ_BRV_AMREFR_amr_if12prm(prm, frame.get(), &rx, 0, 0, 0, 0xFFFFFFFFu);
      EXPECT_GE(rx, 0);
      EXPECT_LE(rx, 7);
      EXPECT_GE(mode, 0);
      EXPECT_LE(mode, 7);
    }
  }
}

}  // namespace
