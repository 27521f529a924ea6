// The G.722 encoder and decoder against spandsp's, bit for bit.
#include <gtest/gtest.h>

#include <string>

#include "oracle.h"

using namespace codec_test;

namespace {

struct SignalCase {
  const char* name;
  Pcm (*make)();
};

const SignalCase kSignals[] = {
    {"speech", [] { return Speech(6.0); }},
    {"tone_440", [] { return Tone(440, 12000, 32000); }},
    {"tone_6k", [] { return Tone(6000, 20000, 32000); }},
    {"sweep", [] { return Sweep(50, 7900, 25000, 48000); }},
    {"noise_loud", [] { return Noise(1, 22000, 32000); }},
    {"noise_quiet", [] { return Noise(2, 300, 32000); }},
    {"silence", [] { return Silence(16000); }},
    // Square waves at a third of full scale; full scale overdrives the QMF, where the
    // differences are shown in g722_routines_test.cpp (G722FullScale).
    {"square_third_scale",
     [] {
       Pcm p = Square(40, 32000);
       for (auto& v : p) v = static_cast<int16_t>(v / 3);
       return p;
     }},
};

class G722Oracle : public ::testing::TestWithParam<SignalCase> {};

// Index of the first difference, or -1.
template <typename V>
long FirstDiff(const V& a, const V& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

TEST_P(G722Oracle, EncoderAndDecoderMatchSpandspBitForBit) {
  Pcm pcm = GetParam().make();
  ASSERT_FALSE(pcm.empty());
  auto ours = OurEncode(pcm);
  auto ref = SpandspEncode(pcm);
  ASSERT_EQ(ours.size(), ref.size());
  EXPECT_EQ(FirstDiff(ours, ref), -1) << "codes differ";
  Pcm ourPcm = OurDecode(ref);
  Pcm refPcm = SpandspDecode(ref);
  EXPECT_EQ(FirstDiff(ourPcm, refPcm), -1) << "decoded samples differ";
}

INSTANTIATE_TEST_SUITE_P(Signals, G722Oracle, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
