#include "opus_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace codec_test {

namespace {

Pcm LoadAt(int rate) {
  const Pcm base = Speech(1.0);  // makes the 16 kHz file
  if (rate == 16000) return LoadRaw(std::string(NUV_BINARY_DIR) + "/tests/codecs/speech_16k.raw");
  const std::string dir = std::string(NUV_BINARY_DIR) + "/tests/codecs";
  const std::string raw = dir + "/speech_" + std::to_string(rate) + ".raw";
  std::ifstream probe(raw, std::ios::binary);
  if (!probe) {
    const std::string tmp = raw + "." + std::to_string(getpid());
    const std::string cmd = "sox -D -t raw -r 16000 -e signed-integer -b 16 -c 1 '" + dir +
                            "/speech_16k.raw' -t raw -r " + std::to_string(rate) +
                            " -e signed-integer -b 16 -c 1 '" + tmp + "' >/dev/null 2>&1 && " +
                            "mv -f '" + tmp + "' '" + raw + "'";
    if (Run(cmd) != 0) {
      ADD_FAILURE() << "sox is needed to resample the test speech";
      return Pcm(rate, 0);
    }
  }
  return LoadRaw(raw);
}

}  // namespace

Pcm SpeechAt(int rate, double seconds, double gain) {
  static std::map<int, Pcm> cache;
  auto it = cache.find(rate);
  if (it == cache.end()) it = cache.emplace(rate, LoadAt(rate)).first;
  const Pcm& base = it->second;
  const size_t want = static_cast<size_t>(seconds * rate);
  Pcm out;
  while (out.size() < want && !base.empty()) out.insert(out.end(), base.begin(), base.end());
  out.resize(want);
  if (gain != 1.0) {
    for (auto& s : out) s = static_cast<int16_t>(std::lround(s * gain));
  }
  return out;
}

}  // namespace codec_test
