// Test signals at 16000 Hz (or the rate given): speech made by espeak-ng and resampled by sox,
// tones, noise, silence and full-scale square waves. Generated at test time; speech is cached
// per run and rate.
#ifndef TESTS_CODECS_SIGNALS_H
#define TESTS_CODECS_SIGNALS_H

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

using Pcm = std::vector<int16_t>;

// About `seconds` of English speech (several sentences, repeated as needed), mono at `rate`
// (8000 or 16000).
// Fails the calling test when espeak-ng or sox is missing.
Pcm Speech(double seconds = 6.0, int rate = 16000);

Pcm Tone(double hz, double amplitude, int samples, int rate = 16000);
Pcm Sweep(double from_hz, double to_hz, double amplitude, int samples, int rate = 16000);
Pcm Noise(uint32_t seed, double amplitude, int samples);
Pcm Silence(int samples);
// Alternates between +32767 and -32768 every half period.
Pcm Square(int period, int samples);

// The 16-bit samples of a raw file in host byte order (empty when it cannot be read).
Pcm LoadRaw(const std::string& path);

// Runs a shell command; returns its exit status.
int Run(const std::string& command);

}  // namespace codec_test

#endif  // TESTS_CODECS_SIGNALS_H
