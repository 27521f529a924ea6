// The narrowband decoder against opencore-amrnb's decoder: streams of opencore's encoder over
// the 8 kHz corpus, in every mode, with DTX off and on, with the mode changing every few frames
// and with frames lost, decoded by both; every sample must be equal. Lost frames reach both
// decoders as no-data frames, as opencore's bad-frame flag has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "amrnb_dec_harness.h"
#include "amrnb_oracle.h"
#include "corpus.h"
#include "zev_amrnb.h"

namespace {

using codec_test::Frame;
using codec_test::Pcm;

const Pcm& NarrowbandCorpus() {
  static const Pcm pcm = codec_test::CorpusSignal(8000);
  return pcm;
}

// Compares our decoding with opencore's: every frame equal, except that from a frame whose
// synthesis saturated on our side the two part ways (TS 26.073 then redoes the subframe with
// a quarter of the excitation and keeps the excitation history scaled; opencore clamps the
// samples instead). Returns the first frame that differs for another reason, or -1.
int FirstUnexplainedDifference(const amrnb_test::Decoded& ours, const Pcm& want,
                               int* partedAt = nullptr) {
  if (ours.pcm.size() != want.size()) return -2;
  for (size_t i = 0; i < want.size(); ++i) {
    if (ours.pcm[i] == want[i]) continue;
    const size_t frame = i / 160;
    if (partedAt) *partedAt = static_cast<int>(frame);
    return ours.rescaled[frame] ? -1 : static_cast<int>(frame);
  }
  return -1;
}

class AmrnbDecOracle : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(AmrnbDecOracle, EveryFrameEqualThroughApiAndFrameEntry) {
  const int mode = std::get<0>(GetParam());
  const bool dtx = std::get<1>(GetParam());
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(NarrowbandCorpus(), mode, dtx);
  const Pcm want = codec_test::OpencoreAmrnbDecode(frames);
  int parted = -1;
  EXPECT_EQ(FirstUnexplainedDifference(amrnb_test::DecodeThroughApi(frames), want, &parted), -1);
  EXPECT_EQ(FirstUnexplainedDifference(amrnb_test::DecodeIf1(frames), want), -1);
  RecordProperty("parted_at_synthesis_overflow", parted);
}

INSTANTIATE_TEST_SUITE_P(AllModes, AmrnbDecOracle,
                         ::testing::Combine(::testing::Range(0, 8), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return "Mode" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Dtx" : "NoDtx");
                         });

TEST(AmrnbDecOracle, ModeChangingEveryFewFrames) {
  const Pcm& pcm = NarrowbandCorpus();
  std::mt19937 rng(11);
  std::vector<int> modes;
  int current = 0;
  for (size_t f = 0; f < pcm.size() / 160; ++f) {
    if (f % 3 == 0) current = static_cast<int>(rng() % 8);
    modes.push_back(current);
  }
  for (bool dtx : {false, true}) {
    SCOPED_TRACE(dtx ? "dtx" : "no dtx");
    const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(pcm, modes, dtx);
    const Pcm want = codec_test::OpencoreAmrnbDecode(frames);
    EXPECT_EQ(FirstUnexplainedDifference(amrnb_test::DecodeThroughApi(frames), want), -1);
    EXPECT_EQ(FirstUnexplainedDifference(amrnb_test::DecodeIf1(frames), want), -1);
  }
}

// Loss patterns: random at 10 and 20 per cent, bursts of 2 to 8 frames, and every SID frame.
TEST(AmrnbDecOracle, LostFrames) {
  const Pcm& pcm = NarrowbandCorpus();
  struct Case {
    const char* name;
    int mode;
    bool dtx;
    int pattern;  // 0: random 10 %, 1: random 20 %, 2: bursts, 3: lost SID frames
  };
  const Case cases[] = {
      {"random 10% MR122", 7, false, 0}, {"random 20% MR475", 0, true, 1},
      {"random 20% MR795", 5, false, 1}, {"bursts MR102", 6, false, 2},
      {"bursts MR59 dtx", 2, true, 2},   {"bursts MR74", 4, false, 2},
      {"lost SID MR67", 3, true, 3},     {"lost SID MR122", 7, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(pcm, c.mode, c.dtx);
    std::vector<bool> lost(frames.size(), false);
    std::mt19937 rng(static_cast<uint32_t>(c.mode * 7 + c.pattern));
    for (size_t f = 0; f < frames.size(); ++f) {
      switch (c.pattern) {
        case 0:
          lost[f] = rng() % 10 == 0;
          break;
        case 1:
          lost[f] = rng() % 5 == 0;
          break;
        case 2:
          if (rng() % 25 == 0) {
            const size_t burst = 2 + rng() % 7;
            for (size_t k = 0; k < burst && f + k < frames.size(); ++k) lost[f + k] = true;
            f += burst;
          }
          break;
        default:
          lost[f] = codec_test::StorageFrameType(frames[f]) == 8;
          break;
      }
    }
    const Pcm want = codec_test::OpencoreAmrnbDecode(frames, lost);
    EXPECT_EQ(FirstUnexplainedDifference(amrnb_test::DecodeThroughApi(frames, lost), want), -1);
  }
}

// opencore decodes nothing for storage frame types 9 to 14 (its output buffer is left as it
// was and its state does not move); our reader takes them as bad frames, so the two differ
// from there on. What opencore does is recorded here.
TEST(AmrnbDecOracle, OpencoreIgnoresFrameTypes9To14) {
  const std::vector<Frame> frames = codec_test::OpencoreAmrnbEncode(
      Pcm(NarrowbandCorpus().begin(), NarrowbandCorpus().begin() + 160 * 20), 7, false);
  std::vector<Frame> odd = frames;
  Frame type12(32, 0);
  type12[0] = static_cast<uint8_t>(12 << 3 | 4);
  odd.insert(odd.begin() + 10, type12);
  const Pcm plain = codec_test::OpencoreAmrnbDecode(frames);
  const Pcm withOdd = codec_test::OpencoreAmrnbDecode(odd);
  ASSERT_EQ(withOdd.size(), plain.size() + 160);
  // The inserted frame leaves the (zeroed) output as it was and the stream continues as if it
  // had not been there.
  for (int i = 0; i < 160; ++i) EXPECT_EQ(withOdd[10 * 160 + i], 0);
  EXPECT_TRUE(std::equal(plain.begin() + 10 * 160, plain.end(), withOdd.begin() + 11 * 160));
}

}  // namespace
