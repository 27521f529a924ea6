// The wideband decoder against opencore-amrwb on vo-amrwbenc's streams of the 16 kHz corpus,
// frame by frame through the plug-in's entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "amrwb_dec_oracle.h"
#include "corpus.h"
#include "lcg.h"

namespace codec_test {
namespace {

struct Diff {
  size_t count = 0;
  size_t first = SIZE_MAX;
};

Diff Differing(const std::vector<bool>& eq) {
  Diff d;
  for (size_t i = 0; i < eq.size(); ++i) {
    if (!eq[i]) {
      if (d.count++ == 0) d.first = i;
    }
  }
  return d;
}

TEST(AmrwbDecOracle, EveryModeEqualsOutsideClipping) {
  for (const CorpusPiece& piece : Corpus(16000)) {
    for (int mode = 0; mode <= 8; ++mode) {
      const auto stream = WbEncode(
          piece.pcm, [mode](size_t) { return mode; }, false);
      const Diff d = Differing(WbCompare(stream));
      if (!WbClips(piece.name)) {
        EXPECT_EQ(d.count, 0u) << piece.name << " mode " << mode << " first " << d.first;
      } else if (d.count > 0) {
        // The first frame that differs is one whose output comes within 0.1 dB of full scale.
        WbDecoder ours;
        int16_t out[320];
        int peak = 0;
        for (size_t f = 0; f <= d.first; ++f) ours.Decode(WbToCodec(stream[f]), out);
        for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GE(peak, 32400) << piece.name << " mode " << mode << " frame " << d.first;
      }
    }
  }
}

TEST(AmrwbDecOracle, DtxStreamsEqual) {
  // Comfort noise after every mode, 23.85 kbit/s included: opencore takes the high band of the
  // last speech mode for it, as our decoder does.
  const Pcm pcm = WbUnclipped();
  for (int mode = 0; mode <= 8; ++mode) {
    const auto stream = WbEncode(
        pcm, [mode](size_t) { return mode; }, true);
    size_t sid = 0;
    for (const Storage& s : stream) sid += WbType(s) == 9 ? 1 : 0;
    // The stream must reach comfort noise (a few SID frames even in the short emulated corpus).
    EXPECT_GE(sid, 3u);
    const Diff d = Differing(WbCompare(stream));
    EXPECT_EQ(d.count, 0u) << "mode " << mode << " first " << d.first;
  }
}

TEST(AmrwbDecOracle, ModeChangesEqual) {
  const Pcm pcm = WbUnclipped();
  for (bool dtx : {false, true}) {
    const auto stream = WbEncode(
        pcm, [](size_t f) { return static_cast<int>((f / 3) * 5 % 9); }, dtx);
    const Diff d = Differing(WbCompare(stream));
    EXPECT_EQ(d.count, 0u) << "dtx " << dtx << " first " << d.first;
  }
}

}  // namespace
}  // namespace codec_test
