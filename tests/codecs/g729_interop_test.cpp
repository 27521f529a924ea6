// Interoperability with bcg729 (not the standard's code, so not bit-exact): bcg729's
// bitstreams of speech at three levels, noise, tones and silence, VAD off and on, decoded by
// our decoder and by bcg729's come out equally close to the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "g729_oracle.h"

using namespace codec_test;

namespace {

// The decoded signal lags the input by the encoder's 5 ms look-ahead.
constexpr int kDelay = 40;

struct InteropCase {
  const char* name;
  Pcm (*make)();
};

Pcm Scaled(Pcm p, double gain) {
  for (auto& v : p) v = static_cast<int16_t>(v * gain);
  return p;
}

const InteropCase kInterop[] = {
    {"speech", [] { return Speech8k(8.0); }},
    {"speech_minus_12dB", [] { return Scaled(Speech8k(8.0), 0.25); }},
    {"speech_minus_30dB", [] { return Scaled(Speech8k(8.0), 0.0316); }},
    {"noise", [] { return Noise(3, 3000, 24000); }},
    {"tone_440", [] { return Tone8k(440, 8000, 24000); }},
    {"tone_1700", [] { return Tone8k(1700, 12000, 24000); }},
    {"silence", [] { return Silence(16000); }},
};

class G729Interop : public ::testing::TestWithParam<std::tuple<InteropCase, bool>> {};

TEST_P(G729Interop, OurDecoderIsAsCloseToTheInputAsBcg729s) {
  const InteropCase& c = std::get<0>(GetParam());
  const bool vad = std::get<1>(GetParam());
  const Pcm input = c.make();
  const auto frames = Bcg729Encode(input, vad);
  const Pcm ours = OurG729Decode(frames);
  const Pcm theirs = Bcg729Decode(frames);
  const double snr_ours = SegSnr(input, ours, kDelay);
  const double snr_theirs = SegSnr(input, theirs, kDelay);
  EXPECT_NEAR(snr_ours, snr_theirs, 0.5);
  std::printf(
      "%s vad %d: segmental SNR ours %.2f dB, bcg729 %.2f dB, ours against bcg729 %.2f dB\n",
      c.name, vad ? 1 : 0, snr_ours, snr_theirs, SegSnr(theirs, ours, 0));
}

INSTANTIATE_TEST_SUITE_P(Bcg729Streams, G729Interop,
                         ::testing::Combine(::testing::ValuesIn(kInterop), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_vad" : "");
                         });

}  // namespace
