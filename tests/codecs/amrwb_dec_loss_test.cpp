// Lost frames, given to opencore-amrwb and to our decoder alike as storage frame types 14
// (speech lost) and 15 (no data). opencore departs from the standard in steps that only
// concealment reaches: its gain decoder keeps its histories otherwise (its good-frame shift
// repeats the second entry and loses the newest; after a bad frame it takes half the mean of
// the past energies and keeps the oldest), its high-band gain shift and its voicing factor shift
// by the count modulo 16 or 32 where the standard's result goes to 0, and our decoder counts a
// missing frame within seven frames of active speech as speech. In the product build samples
// may therefore part from opencore's only from a lost frame on, and the test prints how many
// frames differ; test_amrwb_oracle_rules builds the decoder with opencore's forms and the
// standard's hangover (AMRWB_ORACLE_RULES), and there every frame of every mode must be equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "amrwb_dec_oracle.h"
#include "corpus.h"
#include "lcg.h"

namespace codec_test {
namespace {

struct Pattern {
  const char* name;
  int percent;    // random losses of speech frames
  int burst_max;  // bursts of 2..burst_max frames instead, when above 1
  bool sids;      // SID frames lost as well
};

// Applies the losses; marks the lost frames.
std::vector<Storage> Lose(const std::vector<Storage>& in, const Pattern& p, uint32_t seed,
                          std::vector<bool>* lost) {
  Lcg rng{seed};
  std::vector<Storage> out = in;
  lost->assign(in.size(), false);
  for (size_t f = 0; f < out.size(); ++f) {
    const int ft = WbType(out[f]);
    const bool speech = ft <= 8;
    if (!(speech || (p.sids && ft == 9))) continue;
    if (rng.Below(100) >= p.percent) continue;
    size_t n = 1;
    if (p.burst_max > 1) n = static_cast<size_t>(2 + rng.Below(p.burst_max - 1));
    for (size_t k = 0; k < n && f + k < out.size(); ++k) {
      out[f + k] = WbEmpty(WbType(out[f + k]) <= 8 && rng.Below(2) == 0 ? kWbLost : kWbNoData);
      (*lost)[f + k] = true;
    }
    f += n;
  }
  return out;
}

constexpr int kChanging = 9;  // the mode changing every three frames

TEST(AmrwbDecLoss, DepartsOnlyFromALostFrame) {
  const Pcm pcm = WbUnclipped();
  const Pattern patterns[] = {{"10 % random", 10, 1, false},
                              {"20 % random", 20, 1, false},
                              {"bursts of 2 to 8", 4, 8, false},
                              {"lost SIDs too", 10, 1, true}};
#ifdef AMRWB_ORACLE_RULES
  const std::vector<int> modes = {0, 1, 2, 3, 4, 5, 6, 7, 8, kChanging};
#else
  const std::vector<int> modes = {0, 2, 8, kChanging};
#endif
  for (int mode : modes) {
    for (bool dtx : {false, true}) {
      const auto clean = WbEncode(
          pcm, [mode](size_t i) { return mode == kChanging ? static_cast<int>(i / 3 % 9) : mode; },
          dtx);
      for (const Pattern& p : patterns) {
        std::vector<bool> lost;
        const auto stream = Lose(clean, p, 1000u + static_cast<uint32_t>(mode), &lost);
        const std::vector<bool> eq = WbCompare(stream);
        size_t differ = 0;
        size_t lost_n = 0;
        bool since_loss = false;
        for (size_t f = 0; f < eq.size(); ++f) {
          since_loss = since_loss || lost[f];
          lost_n += lost[f] ? 1 : 0;
          if (!eq[f]) {
            ++differ;
            EXPECT_TRUE(since_loss) << p.name << " mode " << mode << " frame " << f;
#ifdef AMRWB_ORACLE_RULES
            ADD_FAILURE() << p.name << " mode " << mode << " dtx " << dtx << " frame " << f;
#endif
          }
        }
        const std::string label = mode == kChanging ? "changing" : std::to_string(mode);
        std::printf("mode %-8s dtx %d %-16s: %zu frames, %zu lost, %zu differ\n", label.c_str(),
                    dtx, p.name, eq.size(), lost_n, differ);
      }
    }
  }
}

}  // namespace
}  // namespace codec_test
