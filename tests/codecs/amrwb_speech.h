// Speech of the test corpus decimated to 12.8 kHz by the codec's own decimator, as the
// wideband tests feed their analysis routines, and the stand-ins of the pitch searches' inputs.
#ifndef TESTS_CODECS_AMRWB_SPEECH_H
#define TESTS_CODECS_AMRWB_SPEECH_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "amrwb_dsp.h"
#include "signals.h"

namespace codec_test {

// 16 kHz samples (whole 20 ms frames) at 12.8 kHz.
inline std::vector<int16_t> At12k8(const Pcm& s) {
  std::vector<int16_t> d;
  int16_t mem[30] = {};
  for (size_t pos = 0; pos + 320 <= s.size(); pos += 320) {
    int16_t o[268];
    QZ_BRV_AMRWB_Decim_12k8(nullptr, &s[pos], o, mem);
    d.insert(d.end(), o, o + 256);
  }
  return d;
}

inline std::vector<int16_t> SpeechAt12k8(double seconds) { return At12k8(Speech(seconds, 16000)); }

// Weighted speech stand-in of the open-loop searches: speech decimated to 6.4 kHz (every other
// sample of the 12.8 kHz signal), scaled down by 2^shift as the encoder scales its weighted
// speech.
inline std::vector<int16_t> DecimatedSpeech(int shift, double seconds = 2.0) {
  std::vector<int16_t> d;
  const std::vector<int16_t> s = SpeechAt12k8(seconds);
  for (size_t i = 0; i < s.size(); i += 2) d.push_back(static_cast<int16_t>(s[i] >> shift));
  return d;
}

// An impulse response of a weighted synthesis filter (decaying, Q12 at the start).
inline void ImpulseResponse(std::mt19937& rng, int16_t* h) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  h[0] = 4096;
  for (int i = 1; i < 64; ++i) h[i] = static_cast<int16_t>(3000 * std::exp(-i / 12.0) * u(rng));
}

}  // namespace codec_test

#endif  // TESTS_CODECS_AMRWB_SPEECH_H
