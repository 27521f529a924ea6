// 60 s of 8 kHz speech encoded by our G.729 encoder and by bcg729's, VAD/DTX off and on, and
// decoded by both decoders from the same frames (bcg729's encoding), without loss and with
// 10 % of the frames lost. Speech comes from espeak-ng resampled by sox; without them a
// harmonic test signal is used instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "g729_decoder.h"
#include "g729_encoder.h"

namespace {

constexpr int kRate = 8000;
constexpr int kSeconds = 60;
constexpr int kFrames = kRate * kSeconds / 80;

std::vector<int16_t> MakeSpeech() {
  const std::string dir = std::string(NUV_BINARY_DIR) + "/bench";
  const std::string wav = dir + "/g729_speech.wav", raw = dir + "/g729_speech.raw";
  std::string cmd =
      "mkdir -p '" + dir + "' && espeak-ng -s 150 -w '" + wav +
      "' \"Voice over internet protocol carries narrowband speech at eight kilohertz. "
      "The quick brown fox jumps over the lazy dog.\" >/dev/null 2>&1 && sox -D '" +
      wav + "' -r 8000 -c 1 -b 16 -e signed-integer -t raw '" + raw + "' >/dev/null 2>&1";
  std::vector<int16_t> base;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(raw, std::ios::binary);
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof(s))) base.push_back(s);
  }
  if (base.empty()) {
    for (int i = 0; i < kRate; ++i)
      base.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1) + 3000 * std::sin(i * 0.63)));
  }
  std::vector<int16_t> pcm;
  while (pcm.size() < static_cast<size_t>(kRate * kSeconds))
    pcm.insert(pcm.end(), base.begin(), base.end());
  pcm.resize(kRate * kSeconds);
  return pcm;
}

const std::vector<int16_t>& Speech() {
  static const std::vector<int16_t> pcm = MakeSpeech();
  return pcm;
}

// bcg729's 10-byte frames of the speech.
const std::vector<uint8_t>& Frames() {
  static const std::vector<uint8_t> frames = [] {
    bcg729EncoderChannelContextStruct* e = initBcg729EncoderChannel(0);
    std::vector<uint8_t> f(kFrames * 10);
    for (int i = 0; i < kFrames; ++i) {
      uint8_t len = 0;
      bcg729Encoder(e, &Speech()[i * 80], &f[i * 10], &len);
    }
    closeBcg729EncoderChannel(e);
    return f;
  }();
  return frames;
}

// Every tenth frame lost (state.range(0) == 1), or none.
bool Lost(int frame, int64_t loss) { return loss != 0 && frame % 10 == 7; }

void BM_DecodeOurs(benchmark::State& state) {
  const auto& frames = Frames();
  std::vector<int16_t> pcm(kFrames * 80);
  for (auto _ : state) {
    G729AB_DEC_STATE st;
    std::memset(&st, 0, sizeof(st));
    QZ_BRV_G729AB_Init_decoder(&st);
    for (int i = 0; i < kFrames; ++i) {
      Word16 words[5];
      for (int k = 0; k < 5; ++k)
        words[k] = static_cast<Word16>(frames[i * 10 + 2 * k] << 8 | frames[i * 10 + 2 * k + 1]);
      st.frame_type = Lost(i, state.range(0)) ? 2 : 0;
      QZ_BRV_G729AB_Decode(&st, words, &pcm[i * 80]);
    }
    benchmark::DoNotOptimize(pcm.data());
  }
}

void BM_DecodeBcg729(benchmark::State& state) {
  const auto& frames = Frames();
  std::vector<int16_t> pcm(kFrames * 80);
  for (auto _ : state) {
    bcg729DecoderChannelContextStruct* d = initBcg729DecoderChannel();
    for (int i = 0; i < kFrames; ++i)
      bcg729Decoder(d, &frames[i * 10], 10, Lost(i, state.range(0)) ? 1 : 0, 0, 0, &pcm[i * 80]);
    closeBcg729DecoderChannel(d);
    benchmark::DoNotOptimize(pcm.data());
  }
}

void BM_EncodeOurs(benchmark::State& state) {
  const auto& pcm = Speech();
  std::vector<Word16> words(kFrames * 5);
  for (auto _ : state) {
    G729AB_ENC_STATE st;
    QZ_BRV_G729AB_Init_encoder(&st, static_cast<Word16>(state.range(0)));
    for (int i = 0; i < kFrames; ++i) QZ_BRV_G729AB_Encode(&st, &pcm[i * 80], &words[i * 5]);
    benchmark::DoNotOptimize(words.data());
  }
}

void BM_EncodeBcg729(benchmark::State& state) {
  const auto& pcm = Speech();
  std::vector<uint8_t> bytes(kFrames * 10);
  for (auto _ : state) {
    bcg729EncoderChannelContextStruct* e =
        initBcg729EncoderChannel(static_cast<uint8_t>(state.range(0)));
    for (int i = 0; i < kFrames; ++i) {
      uint8_t len = 0;
      bcg729Encoder(e, &pcm[i * 80], &bytes[i * 10], &len);
    }
    closeBcg729EncoderChannel(e);
    benchmark::DoNotOptimize(bytes.data());
  }
}

}  // namespace

BENCHMARK(BM_EncodeOurs)->Arg(0)->Arg(1)->ArgName("vad")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBcg729)->Arg(0)->Arg(1)->ArgName("vad")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Arg(0)->Arg(1)->ArgName("loss")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBcg729)->Arg(0)->Arg(1)->ArgName("loss")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
