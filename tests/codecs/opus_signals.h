// Test speech for the Opus tests at every Opus sample rate (the 16 kHz test speech resampled
// by sox), and small helpers around libopus used as the oracle.
#ifndef TESTS_CODECS_OPUS_SIGNALS_H
#define TESTS_CODECS_OPUS_SIGNALS_H

#include <cstdint>
#include <vector>

#include "signals.h"

namespace codec_test {

constexpr int kOpusRates[] = {8000, 12000, 16000, 24000, 48000};

// About `seconds` of the test speech at `rate` Hz; scaled by `gain` (below 1 keeps the
// decoder's soft clipping out of play).
Pcm SpeechAt(int rate, double seconds, double gain = 1.0);

// Opus packets as byte vectors.
using Packet = std::vector<uint8_t>;

}  // namespace codec_test

#endif  // TESTS_CODECS_OPUS_SIGNALS_H
