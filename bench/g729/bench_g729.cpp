// 60 s of 8 kHz speech encoded by our G.729 encoder and by bcg729's, VAD/DTX off and on, and
// decoded by both decoders from the same frames (bcg729's encoding), without loss and with
// 10 % of the frames lost. Speech comes from espeak-ng resampled by sox; without them a
// harmonic test signal is used instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "bench_speech.h"
#include "g729_decoder.h"
#include "g729_encoder.h"

namespace {

constexpr int kRate = 8000;
constexpr int kSeconds = 60;
constexpr int kFrames = kRate * kSeconds / 80;

const std::vector<int16_t>& Speech() {
  static const std::vector<int16_t> pcm =
      BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "g729", kRate, kSeconds);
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
