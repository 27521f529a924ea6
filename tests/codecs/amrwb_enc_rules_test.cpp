// The wideband encoder of the rules build (test_amrwb_oracle_rules), which rounds the open-loop
// gain as vo-amrwbenc does, against vo-amrwbenc's E_IF_encode on a steady tone. The product
// build parts from vo-amrwbenc's stream on the tone where that rounding wraps
// (AmrwbEncOracle.SteadyToneCorrelationRoundsToOneWhereTheOracleWraps); with it, every frame is
// equal, so the whole difference on the tone, 2.3 to 2.5 dB of segmental SNR in mode 1, comes
// from that rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "amrwb_dec_oracle.h"
#include "signals.h"

namespace codec_test {
namespace {

TEST(AmrwbEncRules, SteadyToneGivesTheOracleStreamWithItsOpenLoopRounding) {
  for (const double dbfs : {-10.0, -6.0}) {
    const Pcm tone = Tone(1000, 32767 * std::pow(10, dbfs / 20), 25 * 320);
    for (const bool dtx : {false, true}) {
      for (int mode = 0; mode <= 8; ++mode) {
        auto mode_of = [mode](size_t) { return mode; };
        const std::vector<Storage> ref = WbEncode(tone, mode_of, dtx);
        const std::vector<WbCoded> ours = WbEncodeOurs(tone, mode_of, dtx);
        ASSERT_EQ(ref.size(), ours.size());
        size_t f = 0;
        while (f < ref.size() && WbToCodec(ref[f]).frameClass == ours[f].type &&
               WbToCodec(ref[f]).bytes == ours[f].bytes) {
          ++f;
        }
        EXPECT_EQ(f, ref.size()) << "first differing frame at " << dbfs << " dBFS, mode " << mode
                                 << (dtx ? ", dtx" : "");
      }
    }
  }
}

}  // namespace
}  // namespace codec_test
