// Speech for the codec benchmarks: espeak-ng speech resampled by sox to the codec's rate and
// repeated to the length wanted; a harmonic test signal when the tools are missing.
#ifndef BENCH_COMMON_BENCH_SPEECH_H
#define BENCH_COMMON_BENCH_SPEECH_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// `seconds` of speech at `rate` Hz; the files go to <dir>/<tag>_speech.* so that benchmarks do
// not share them.
inline std::vector<int16_t> BenchSpeech(const std::string &dir, const std::string &tag, int rate,
                                        int seconds)
{
    const std::string wav = dir + "/" + tag + "_speech.wav", raw = dir + "/" + tag + "_speech.raw";
    std::string cmd =
        "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav +
        "' \"Voice over internet protocol carries wideband speech at sixteen kilohertz. "
        "The quick brown fox jumps over the lazy dog.\" >/dev/null 2>&1 && sox -D '" +
        wav + "' -r " + std::to_string(rate) + " -c 1 -b 16 -e signed-integer -t raw '" + raw +
        "' >/dev/null 2>&1";
    std::vector<int16_t> base;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(raw, std::ios::binary);
        int16_t s;
        while (in.read(reinterpret_cast<char *>(&s), sizeof(s)))
            base.push_back(s);
    }
    if (base.empty()) {
        for (int i = 0; i < rate; ++i)
            base.push_back(
                static_cast<int16_t>(8000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31)));
    }
    std::vector<int16_t> pcm;
    while (pcm.size() < static_cast<size_t>(rate) * seconds)
        pcm.insert(pcm.end(), base.begin(), base.end());
    pcm.resize(static_cast<size_t>(rate) * seconds);
    return pcm;
}

#endif  // BENCH_COMMON_BENCH_SPEECH_H
