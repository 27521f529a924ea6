#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lcg.h"

namespace codec_test {

int Run(const std::string& command) {
  int rc = std::system(command.c_str());
  return rc;
}

static Pcm LoadSpeech(int rate) {
  const std::string dir = std::string(NUV_BINARY_DIR) + "/tests/codecs";
  const std::string raw = dir + "/speech_" + std::to_string(rate / 1000) + "k.raw";
  // ctest runs test processes in parallel: each makes its own files and renames the result
  // into place atomically.
  const std::string own = std::to_string(getpid());
  const std::string wav = dir + "/speech_espeak." + own + ".wav";
  std::ifstream probe(raw, std::ios::binary);
  if (!probe) {
    // sox dithers by default when it writes 16 bits, with a fresh seed every run; -D keeps the
    // speech, and so every test on it, the same from run to run.
    const char* text =
        "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
        "How razorback jumping frogs can level six piqued gymnasts. Voice over internet "
        "protocol carries wideband speech at sixteen kilohertz.";
    std::string cmd = "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav + "' \"" + text +
                      "\" >/dev/null 2>&1 && sox -D '" + wav + "' -r " + std::to_string(rate) +
                      " -c 1 -b 16 -e signed-integer -t raw '" + raw + "." + own +
                      "' >/dev/null 2>&1 && mv -f '" + raw + "." + own + "' '" + raw +
                      "'; rc=$?; rm -f '" + wav + "'; exit $rc";
    if (Run(cmd) != 0) {
      ADD_FAILURE()
          << "espeak-ng and sox are needed to make test speech (scripts/deps/codecs.test)";
      return Pcm(rate, 0);
    }
  }
  return LoadRaw(raw);
}

Pcm LoadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Pcm pcm;
  int16_t s;
  while (in.read(reinterpret_cast<char*>(&s), sizeof(s))) pcm.push_back(s);
  return pcm;
}

// The speech of one rate, made once per process (8000 Hz, else 16000 Hz).
static const Pcm& SpeechAt(int rate) {
  if (rate == 8000) {
    static const Pcm narrow = LoadSpeech(8000);
    return narrow;
  }
  static const Pcm wide = LoadSpeech(16000);
  return wide;
}

Pcm Speech(double seconds, int rate) {
  const Pcm& base = SpeechAt(rate);
  size_t want = static_cast<size_t>(seconds * rate);
  Pcm out;
  while (out.size() < want && !base.empty()) out.insert(out.end(), base.begin(), base.end());
  out.resize(want);
  return out;
}

Pcm Tone(double hz, double amplitude, int samples, int rate) {
  Pcm p(samples);
  for (int i = 0; i < samples; ++i)
    p[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return p;
}

Pcm Sweep(double from_hz, double to_hz, double amplitude, int samples, int rate) {
  Pcm p(samples);
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    double hz = from_hz + (to_hz - from_hz) * i / samples;
    phase += 2 * M_PI * hz / rate;
    p[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
  }
  return p;
}

Pcm Noise(uint32_t seed, double amplitude, int samples) {
  Pcm p(samples);
  Lcg rng{seed};
  for (int i = 0; i < samples; ++i) {
    double u = static_cast<double>(rng.Next()) / (1 << 24) * 2 - 1;
    p[i] = static_cast<int16_t>(std::lround(amplitude * u));
  }
  return p;
}

Pcm Silence(int samples) { return Pcm(samples, 0); }

Pcm Square(int period, int samples) {
  Pcm p(samples);
  for (int i = 0; i < samples; ++i) p[i] = (i % period) < period / 2 ? 32767 : -32768;
  return p;
}

}  // namespace codec_test
