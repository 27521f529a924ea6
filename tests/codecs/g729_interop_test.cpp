// Interoperability with bcg729 (not the standard's code, so not bit-exact): bcg729's
// bitstreams of speech at three levels, noise, tones and silence, VAD off and on, decoded by
// our decoder and by bcg729's come out equally close to the input; and our encoder's
// bitstreams, through bcg729's decoder and ours, as close as bcg729's own.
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
  bool speech;
};

Pcm Scaled(Pcm p, double gain) {
  for (auto& v : p) v = static_cast<int16_t>(v * gain);
  return p;
}

const InteropCase kInterop[] = {
    {"speech", [] { return Speech(8.0, 8000); }, true},
    {"speech_minus_12dB", [] { return Scaled(Speech(8.0, 8000), 0.25); }, true},
    {"speech_minus_30dB", [] { return Scaled(Speech(8.0, 8000), 0.0316); }, true},
    {"noise", [] { return Noise(3, 3000, 24000); }, false},
    {"tone_440", [] { return Tone(440, 8000, 24000, 8000); }, false},
    {"tone_1700", [] { return Tone(1700, 12000, 24000, 8000); }, false},
    {"silence", [] { return Silence(16000); }, false},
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

// Our stream and bcg729's, each through bcg729's decoder and through ours: for speech ours is
// as close to the input as bcg729's (within 0.5 dB); for noise and tones, where bcg729 departs
// further from the standard (no taming, its own VAD, which takes a 1700 Hz tone for
// background), it is at least not further from it.
TEST_P(G729Interop, OurEncoderIsAsCloseToTheInputAsBcg729s) {
  const InteropCase& c = std::get<0>(GetParam());
  const bool vad = std::get<1>(GetParam());
  const Pcm input = c.make();
  const auto ours = OurG729Encode(input, vad);
  const auto theirs = Bcg729Encode(input, vad);
  ASSERT_EQ(ours.size(), theirs.size());
  const char* decoder_names[2] = {"bcg729's decoder", "our decoder"};
  for (int d = 0; d < 2; ++d) {
    auto decode = d == 0 ? Bcg729Decode : OurG729Decode;
    const double snr_ours = SegSnr(input, decode(ours), kDelay);
    const double snr_theirs = SegSnr(input, decode(theirs), kDelay);
    if (c.speech) {
      EXPECT_NEAR(snr_ours, snr_theirs, 0.5) << decoder_names[d];
    } else {
      EXPECT_GE(snr_ours, snr_theirs - 0.5) << decoder_names[d];
    }
    std::printf("%s vad %d, %s: segmental SNR of our stream %.2f dB, of bcg729's %.2f dB\n", c.name,
                vad ? 1 : 0, decoder_names[d], snr_ours, snr_theirs);
  }
  size_t sent[2] = {0, 0};
  for (const auto& f : ours) sent[0] += f.size();
  for (const auto& f : theirs) sent[1] += f.size();
  std::printf("%s vad %d: bytes sent, ours %zu, bcg729 %zu\n", c.name, vad ? 1 : 0, sent[0],
              sent[1]);
}

INSTANTIATE_TEST_SUITE_P(Bcg729Streams, G729Interop,
                         ::testing::Combine(::testing::ValuesIn(kInterop), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_vad" : "");
                         });

}  // namespace
