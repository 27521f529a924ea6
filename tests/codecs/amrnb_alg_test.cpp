// The AMR narrowband instance framework through a function table of the test's own, the
// parameter records and their defaults byte for byte, the version record and the byte and
// text utilities.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "amr_alg_mem.h"
#include "zev_amrnb.h"

namespace {

constexpr int32_t kStateSize = 64;

// What the test table's functions saw.
struct Calls {
  int activate = 0, deactivate = 0, control = 0, apply = 0;
  int32_t lastCmd = -1;
};
Calls g_calls;

void TestActivate(QZ_BRV_ALG_Handle* h) {
  ++g_calls.activate;
  QZ_BRV_AMRENC_algActivate(h);
}
void TestDeactivate(QZ_BRV_ALG_Handle* h) {
  ++g_calls.deactivate;
  QZ_BRV_AMRENC_algDeactivate(h);
}
// cmd 2 initialises as a codec's control does; the record's first word is returned otherwise.
int32_t TestControl(QZ_BRV_ALG_Handle* h, int32_t cmd, void* params) {
  ++g_calls.control;
  g_calls.lastCmd = cmd;
  if (cmd == 2) {
    std::memset(h->persistMem, 0, static_cast<size_t>(h->stateSize));
    h->algState = QZ_BRV_ALG_STATE_INITED;
    return 0;
  }
  return *static_cast<int32_t*>(params);
}
// Counts frames in the state's first word; an input of -77 changes the state, then fails.
int32_t TestApply(void* state, const void* in, void* out, void*) {
  ++g_calls.apply;
  int32_t* s = static_cast<int32_t*>(state);
  ++s[0];
  *static_cast<int32_t*>(out) = s[0];
  return *static_cast<const int32_t*>(in) == -77 ? -77 : 0;
}
void TestVersion(QZ_BRV_AMREFR_Version* v) { QZ_BRV_AMREFR_GetVersion(v); }

const QZ_BRV_ALG_Fxns kTable = {TestActivate, TestControl, TestDeactivate, TestApply, TestVersion};

struct alignas(8) Blocks {
  uint8_t bytes[4 * kStateSize];
};

class AmrnbAlg : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = Calls();
    std::memset(&handle, 0, sizeof(handle));
    handle.stateSize = kStateSize;
  }
  // Creates over mem[0] and mem[1], then initialises.
  void CreateAndInit(void* persist, void* work) {
    void* mem[2] = {persist, work};
    ASSERT_EQ(QZ_BRV_ALG_create(&kTable, mem, &handle), 0);
    int32_t params = 0;
    ASSERT_EQ(QZ_BRV_ALG_control(&handle, 2, &params), 0);
  }
  QZ_BRV_ALG_Handle handle;
  Blocks blocks;
};

TEST_F(AmrnbAlg, CreateChecksInOrder) {
  uint8_t* base = blocks.bytes;
  void* good[2] = {base, nullptr};
  void* nullFirst[2] = {nullptr, base};
  void* oddFirst[2] = {base + 4, nullptr};
  void* oddSecond[2] = {base, base + 2 * kStateSize + 4};
  void* close[2] = {base, base + kStateSize - 8};
  void* closeBelow[2] = {base + kStateSize - 8, base};
  void* apart[2] = {base, base + kStateSize};
  void* same[2] = {base, base};
  struct Case {
    const char* what;
    const QZ_BRV_ALG_Fxns* fxns;
    void** mem;
    QZ_BRV_ALG_Handle* h;
    int32_t want;
  } cases[] = {
      {"all null: the table first", nullptr, nullptr, nullptr, -10},
      {"then the memory pair", &kTable, nullptr, nullptr, -11},
      {"then the handle", &kTable, nullFirst, nullptr, -2},
      {"then the first block", &kTable, nullFirst, &handle, -7},
      {"then its alignment", &kTable, oddFirst, &handle, -8},
      {"then the second block's alignment", &kTable, oddSecond, &handle, -9},
      {"blocks closer than stateSize", &kTable, close, &handle, -3},
      {"the working block below", &kTable, closeBelow, &handle, -3},
      {"blocks exactly stateSize apart", &kTable, apart, &handle, 0},
      {"the same block twice", &kTable, same, &handle, 0},
      {"one block", &kTable, good, &handle, 0},
  };
  for (const Case& c : cases) {
    handle.algState = 0;
    EXPECT_EQ(QZ_BRV_ALG_create(c.fxns, c.mem, c.h), c.want) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(handle.algState, QZ_BRV_ALG_STATE_CREATED) << c.what;
      EXPECT_EQ(handle.fxns, &kTable);
      EXPECT_EQ(handle.persistMem, c.mem[0]) << c.what;
      EXPECT_EQ(handle.workMem, c.mem[1] != nullptr ? c.mem[1] : c.mem[0]) << c.what;
    } else {
      EXPECT_EQ(handle.algState, 0u) << c.what << ": a refused create changed the handle";
    }
  }
}

// The state word holds the four letters with the first in the most significant byte.
TEST_F(AmrnbAlg, StateWordIsBigEndianLetters) {
  auto word = [](const char* s) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
  };
  EXPECT_EQ(QZ_BRV_ALG_STATE_CREATED, word("BRVC"));
  EXPECT_EQ(QZ_BRV_ALG_STATE_INITED, word("BRVI"));
  EXPECT_EQ(QZ_BRV_ALG_STATE_DELETED, word("BRVG"));
  void* mem[2] = {blocks.bytes, nullptr};
  ASSERT_EQ(QZ_BRV_ALG_create(&kTable, mem, &handle), 0);
  EXPECT_EQ(handle.algState, 0x42525643u);
}

TEST_F(AmrnbAlg, ControlAndApplyCheckInOrder) {
  int32_t params = -6, in = 0, out = 0;
  // Before create: control refuses the state word, apply too.
  EXPECT_EQ(QZ_BRV_ALG_control(nullptr, 0, nullptr), -2);
  EXPECT_EQ(QZ_BRV_ALG_control(&handle, 0, nullptr), -12);
  EXPECT_EQ(QZ_BRV_ALG_control(&handle, 0, &params), -13);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(nullptr, nullptr, nullptr, nullptr), -2);
  EXPECT_EQ(QZ_BRV_ALG_DEC_apply(&handle, nullptr, nullptr, nullptr), -4);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, nullptr, nullptr), -5);
  EXPECT_EQ(QZ_BRV_ALG_DEC_apply(&handle, &in, &out, nullptr), -14);
  void* mem[2] = {blocks.bytes, nullptr};
  ASSERT_EQ(QZ_BRV_ALG_create(&kTable, mem, &handle), 0);
  // Created: control goes through to the table with the same arguments, apply does not.
  EXPECT_EQ(QZ_BRV_ALG_control(&handle, 7, &params), -6);
  EXPECT_EQ(g_calls.lastCmd, 7);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), -14);
  EXPECT_EQ(g_calls.apply, 0);
  ASSERT_EQ(QZ_BRV_ALG_control(&handle, 2, &params), 0);
  EXPECT_EQ(handle.algState, QZ_BRV_ALG_STATE_INITED);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  EXPECT_EQ(QZ_BRV_ALG_DEC_apply(&handle, &in, &out, nullptr), 0);
  EXPECT_EQ(out, 2);
  // Deleted (as the codecs' delete leaves it): both refuse.
  handle.algState = QZ_BRV_ALG_STATE_DELETED;
  EXPECT_EQ(QZ_BRV_ALG_control(&handle, 0, &params), -13);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), -14);
}

TEST_F(AmrnbAlg, OneBlockNeverCopies) {
  CreateAndInit(blocks.bytes, blocks.bytes);  // the same pointer twice is one block
  ASSERT_EQ(handle.workMem, handle.persistMem);
  int32_t in = 0, out = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(g_calls.activate + g_calls.deactivate, 0);
  // A failing frame returns its code; with one block its change stays.
  in = -77;
  EXPECT_EQ(QZ_BRV_ALG_DEC_apply(&handle, &in, &out, nullptr), -77);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(blocks.bytes), 4);
}

TEST_F(AmrnbAlg, TwoBlocksCopyAroundEveryFrame) {
  uint8_t* persist = blocks.bytes;
  uint8_t* work = blocks.bytes + 2 * kStateSize;
  CreateAndInit(persist, work);
  int32_t in = 0, out = 0;
  ASSERT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  ASSERT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(persist), 2);
  EXPECT_EQ(g_calls.activate, 2);
  EXPECT_EQ(g_calls.deactivate, 2);
  // A failing frame: no deactivate, persistent memory as before the frame.
  std::vector<uint8_t> before(persist, persist + kStateSize);
  in = -77;
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), -77);
  EXPECT_EQ(std::vector<uint8_t>(persist, persist + kStateSize), before);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(work), 3);  // the working copy went ahead
  EXPECT_EQ(g_calls.deactivate, 2);
  // The next good frame starts again from persistent memory.
  in = 0;
  ASSERT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  EXPECT_EQ(out, 3);
}

TEST_F(AmrnbAlg, MissingSlots) {
  QZ_BRV_ALG_Fxns noMemory = kTable;
  noMemory.activate = nullptr;
  noMemory.deactivate = nullptr;
  uint8_t* persist = blocks.bytes;
  void* two[2] = {persist, persist + 2 * kStateSize};
  ASSERT_EQ(QZ_BRV_ALG_create(&noMemory, two, &handle), 0);
  int32_t params = 0, in = 0, out = 0;
  ASSERT_EQ(QZ_BRV_ALG_control(&handle, 2, &params), 0);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), -1);
  EXPECT_EQ(g_calls.apply, 0);
  EXPECT_EQ(QZ_BRV_ALG_activate(&handle), -1);
  EXPECT_EQ(QZ_BRV_ALG_deactivate(&handle), -1);
  EXPECT_EQ(QZ_BRV_ALG_activate(nullptr), -2);
  // With one block apply needs no copies.
  void* one[2] = {persist, nullptr};
  ASSERT_EQ(QZ_BRV_ALG_create(&noMemory, one, &handle), 0);
  ASSERT_EQ(QZ_BRV_ALG_control(&handle, 2, &params), 0);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), 0);
  // A caller-filled handle without a table is refused, not called through.
  handle.fxns = nullptr;
  EXPECT_EQ(QZ_BRV_ALG_control(&handle, 0, &params), -1);
  EXPECT_EQ(QZ_BRV_ALG_ENC_apply(&handle, &in, &out, nullptr), -1);
  // The framework's own activate and deactivate call the slots.
  void* two2[2] = {persist, persist + 2 * kStateSize};
  ASSERT_EQ(QZ_BRV_ALG_create(&kTable, two2, &handle), 0);
  std::memset(persist, 0x11, kStateSize);
  EXPECT_EQ(QZ_BRV_ALG_activate(&handle), 0);
  EXPECT_EQ(persist[2 * kStateSize + kStateSize - 1], 0x11);
  persist[2 * kStateSize] = 0x22;
  EXPECT_EQ(QZ_BRV_ALG_deactivate(&handle), 0);
  EXPECT_EQ(persist[0], 0x22);
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

TEST(AmrnbRecords, DefaultRecordsByteForByte) {
  const std::vector<uint8_t> enc = {0,    0xFF, 0,    0,    1,    1,    0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0,    1,    1,    0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Bytes(&QZ_BRV_AMREFR_AMRENC_DEFAULT_PARAMS, sizeof(QZ_BRV_AMRENC_Params)), enc);
  std::vector<uint8_t> dec = {1, 0xFF, 0xFF, 4, 1, 0xFF, 0xFF, 1};
  int32_t rate = 4750;
  const uint8_t* r = reinterpret_cast<const uint8_t*>(&rate);
  dec.insert(dec.end(), r, r + 4);  // host byte order
  for (int i = 0; i < 11; ++i) dec.push_back(0xFF);
  dec.push_back(0x00);
  EXPECT_EQ(Bytes(&QZ_BRV_AMREFR_AMRDEC_DEFAULT_PARAMS, sizeof(QZ_BRV_AMRDEC_Params)), dec);
}

// Field offsets beyond those the header asserts: the records are read by the plug-in by field.
TEST(AmrnbRecords, FieldOffsets) {
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_Params, mode), 0u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_Params, homing), 3u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_Params, preProcess), 4u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_Params, vadType), 13u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_Params, reserved2), 15u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRDEC_Params, reserved2), 12u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRDEC_InArgs, frameType), 244u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_OutArgs, txType), 244u);
  EXPECT_EQ(offsetof(QZ_BRV_AMRENC_OutArgs, frameType), 252u);
  EXPECT_EQ(offsetof(QZ_BRV_ALG_Fxns, apply), 3 * sizeof(void*));
  EXPECT_EQ(offsetof(QZ_BRV_AMREFR_FrameIO, input), 2 * sizeof(void*));
}

// The header's layout assertions hold for 32-bit ARM as well, in C and in C++.
TEST(AmrnbRecords, HeaderAssertionsHoldOnArmhf) {
  if (std::system("command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no arm-linux-gnueabihf-g++";
  }
  const std::string src = NUV_SOURCE_DIR;
  for (const char* language : {"c", "c++"}) {
    std::string cmd =
        "echo '#include \"zev_amrnb.h\"' | arm-linux-gnueabihf-g++ -fsyntax-only "
        "-Wall -Wextra -x " +
        std::string(language) + " -I'" + src + "/codecs/amrnb/include' -I'" + src +
        "/codecs/plugin/include' - 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

TEST(AmrnbVersion, ThreeTexts) {
  QZ_BRV_AMREFR_Version v;
  std::memset(&v, 0x7E, sizeof(v));
  QZ_BRV_AMREFR_GetVersion(&v);
  const char* bytes = reinterpret_cast<const char*>(&v);
  EXPECT_STREQ(bytes, "2.5.6");
  EXPECT_EQ(std::strlen(bytes + 64), 34u);
  EXPECT_STREQ(bytes + 128, "10:25:36  Nov 15 2018");
  QZ_BRV_AMREFR_GetVersion(nullptr);  // writes nothing, does not fail
}

TEST(AmrnbUtilities, BytesAndTexts) {
  char buf[16];
  std::memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(QZ_BRV_AMREFR_memset(buf, 'a', 4), buf);
  EXPECT_EQ(QZ_BRV_AMREFR_memset1(buf + 4, 'b', 0), buf + 4);  // nothing for 0 or below
  EXPECT_EQ(QZ_BRV_AMREFR_memset(buf + 4, 'b', -3), buf + 4);
  EXPECT_EQ(QZ_BRV_AMREFR_memset(nullptr, 'b', 3), nullptr);
  EXPECT_EQ(std::string(buf, 6), "aaaaxx");
  QZ_BRV_AMREFR_memcpy(buf + 4, "cd", 2);
  QZ_BRV_AMREFR_memcpy(buf + 6, "ef", -1);
  EXPECT_EQ(std::string(buf, 7), "aaaacdx");
  // Overlapping moves in both directions.
  char m[] = "0123456789";
  QZ_BRV_AMREFR_memmove(m + 2, m, 5);
  EXPECT_STREQ(m, "0101234789");
  QZ_BRV_AMREFR_memmove(m, m + 3, 5);
  EXPECT_STREQ(m, "1234734789");
  char t[16] = "";
  EXPECT_EQ(QZ_BRV_AMREFR_strcpy(t, "ab"), t);
  EXPECT_EQ(QZ_BRV_AMREFR_strcat(t, "cd"), t);
  EXPECT_STREQ(t, "abcd");
  EXPECT_EQ(QZ_BRV_AMREFR_strlen(t), 4);
  EXPECT_EQ(QZ_BRV_AMREFR_strlen(nullptr), 0);
  QZ_BRV_AMREFR_strCpy(t, nullptr);
  QZ_BRV_AMREFR_strCpy(nullptr, "zz");
  EXPECT_STREQ(t, "abcd");
  QZ_BRV_AMREFR_strCpy(t, "zz");
  EXPECT_STREQ(t, "zz");
}

}  // namespace
