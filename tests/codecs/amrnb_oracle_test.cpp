// opencore-amrnb's bitstreams through our bit formats: every frame of its encoder over the
// 8 kHz corpus, in every mode with DTX off and on, read by our IF1 reader, packed and unpacked
// in parameter order, and written back by our IF1 writer to the same octets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "amrnb_oracle.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Frame;

constexpr uint32_t kAcceptAll = 0x1FF;
constexpr int kSidFirst = 4, kSidUpdate = 5, kNoData = 7;

const codec_test::Pcm& NarrowbandCorpus() {
  static const codec_test::Pcm pcm = codec_test::CorpusSignal(8000);
  return pcm;
}

// The 35 comfort-noise bits of a storage SID frame cleared, the SID type and mode kept.
Frame WithoutComfortNoise(Frame storage) {
  for (int i = 1; i <= 4; ++i) storage[i] = 0;
  storage[5] &= 0x1F;
  return storage;
}

class AmrnbOracleModes : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(AmrnbOracleModes, OpencoreFramesThroughOurFormats) {
  const int mode = std::get<0>(GetParam());
  const bool dtx = std::get<1>(GetParam());
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(NarrowbandCorpus(), mode, dtx);
  ASSERT_FALSE(frames.empty());
  int prevMode = 0, prevRx = 0, sids = 0, sidFirstWithBits = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& storage = frames[f];
    const int type = codec_test::StorageFrameType(storage);
    const Frame if1 = codec_test::StorageToIf1(storage);
    int16_t prm[QZ_BRV_AMR_MAX_PRM];
    int32_t rx = -1;
    const int got =
        QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, prevMode, prevRx, kAcceptAll);
    prevMode = got;
    prevRx = rx;
    // What opencore sends: speech of the configured mode, SID frames naming that mode, and
    // no-data frames only with DTX on.
    int tx;
    if (type < 8) {
      ASSERT_EQ(type, mode);
      ASSERT_EQ(rx, 0);
      tx = 0;
    } else if (type == 8) {
      ASSERT_TRUE(dtx);
      ASSERT_TRUE(rx == kSidFirst || rx == kSidUpdate) << rx;
      tx = rx == kSidFirst ? 1 : 2;
      ++sids;
    } else {
      ASSERT_EQ(type, 15);
      ASSERT_TRUE(dtx);
      ASSERT_EQ(rx, kNoData);
      tx = 3;
    }
    ASSERT_EQ(got, mode);
    // Parameter order: packed and unpacked to the same words.
    if (type <= 8) {
      uint8_t bytes[QZ_BRV_AMR_MAX_BITS / 8 + 1];
      int16_t back[QZ_BRV_AMR_MAX_PRM];
      std::memset(back, 0, sizeof(back));
      QZ_BRV_AMREFR_ownPrm2Bits_GSMAMR(prm, bytes, type);
      QZ_BRV_AMREFR_ownBits2Prm_GSMAMR(bytes, back, type);
      ASSERT_EQ(0, std::memcmp(back, prm, sizeof(prm)));
    }
    // Our IF1 writer gives the same octets and so the same storage frame, except that a SID
    // first frame carries no comfort-noise bits (opencore fills them in, receivers ignore them).
    uint8_t out[QZ_BRV_AMR_IF1_MAX];
    const int n = QZ_BRV_AMREFR_amr_prm2if1(type <= 8 ? type : 15, prm, out, tx, mode);
    const Frame written(out, out + n);
    if (tx == 1) {
      sidFirstWithBits += storage != WithoutComfortNoise(storage);
      ASSERT_EQ(codec_test::If1ToStorage(written), WithoutComfortNoise(storage));
    } else {
      ASSERT_EQ(written, Frame(if1.begin(), if1.begin() + n));
      ASSERT_EQ(codec_test::If1ToStorage(written), storage);
    }
  }
  if (dtx) {
    EXPECT_GT(sids, 0) << "the corpus's silence and noise should bring SID frames";
    RecordProperty("sid_first_frames_with_comfort_noise_bits", sidFirstWithBits);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, AmrnbOracleModes,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Mode" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Dtx" : "NoDtx");
                         });

// opencore writes the SID mode indication least significant bit first, as IF1 does: modes
// whose three bits are not palindromes (1, 3, 4, 6) tell the two orders apart.
TEST(AmrnbOracle, SidModeIndicationBitOrder) {
  const codec_test::Pcm noise = codec_test::AtLevel(codec_test::Noise(3, 1, 160 * 100), -40);
  for (int mode = 0; mode < 8; ++mode) {
    int sids = 0;
    for (const Frame& f : codec_test::OpencoreAmrnbEncode(noise, mode, true)) {
      if (codec_test::StorageFrameType(f) != 8) continue;
      ++sids;
      const uint8_t last = f[5];  // b32 b33 b34 STI M? M? M? 0
      int lsbFirst = ((last >> 3) & 1) | ((last >> 2) & 1) << 1 | ((last >> 1) & 1) << 2;
      EXPECT_EQ(lsbFirst, mode);
      EXPECT_EQ(last & 1, 0);
    }
    EXPECT_GT(sids, 0) << mode;
  }
}

// An independent check of the IF1 order: the encoder homing frame (160 samples of 0x0008)
// coded from reset gives the decoder homing parameters, which begin 0x00F8, 0x009D, 0x001C,
// 0x0066 in MR475.
TEST(AmrnbOracle, HomingFrameParametersThroughOurReader) {
  const codec_test::Pcm homing(160, 0x0008);
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(homing, 0, false);
  ASSERT_EQ(frames.size(), 1u);
  const Frame if1 = codec_test::StorageToIf1(frames[0]);
  int16_t prm[QZ_BRV_AMR_MAX_PRM];
  int32_t rx = -1;
  ASSERT_EQ(QZ_BRV_AMREFR_amr_if12prm(prm, if1.data(), &rx, 0, 0, 0, kAcceptAll), 0);
  EXPECT_EQ(prm[0], 0x00F8);
  EXPECT_EQ(prm[1], 0x009D);
  EXPECT_EQ(prm[2], 0x001C);
  EXPECT_EQ(prm[3], 0x0066);
}

}  // namespace
