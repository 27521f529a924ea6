// 60 s of 16 kHz speech encoded and decoded by our G.722 and by spandsp's. Speech comes from
// espeak-ng resampled by sox; without them a harmonic test signal is used instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp/telephony.h>
#include <spandsp/g722.h>

#include "bench_speech.h"
#include "g722_plc.h"

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 60;

const std::vector<int16_t>& Speech() {
  static const std::vector<int16_t> pcm =
      BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "g722", kRate, kSeconds);
  return pcm;
}

const std::vector<uint8_t>& Codes() {
  static const std::vector<uint8_t> codes = [] {
    g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
    std::vector<uint8_t> c(Speech().size() / 2);
    g722_encode(s, c.data(), Speech().data(), static_cast<int>(Speech().size()));
    g722_encode_free(s);
    return c;
  }();
  return codes;
}

void BM_EncodeOurs(benchmark::State& state) {
  const auto& pcm = Speech();
  std::vector<Word16> codes(pcm.size() / 2);
  for (auto _ : state) {
    QZ_BRV_G722_STATE s;
    QZ_BRV_G722_reset_encoder(&s);
    for (size_t f = 0; f < pcm.size(); f += 160)
      QZ_BRV_G722_encode(pcm.data() + f, codes.data() + f / 2, 160, &s);
    benchmark::DoNotOptimize(codes.data());
  }
}

void BM_EncodeSpandsp(benchmark::State& state) {
  const auto& pcm = Speech();
  std::vector<uint8_t> codes(pcm.size() / 2);
  for (auto _ : state) {
    g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
    for (size_t f = 0; f < pcm.size(); f += 160)
      g722_encode(s, codes.data() + f / 2, pcm.data() + f, 160);
    g722_encode_free(s);
    benchmark::DoNotOptimize(codes.data());
  }
}

// The plug-in's decode path: G.722 plus the concealment's per-frame analysis.
void BM_DecodeOursWithConcealment(benchmark::State& state) {
  const auto& codes = Codes();
  std::vector<Word16> in(codes.begin(), codes.end());
  std::vector<int16_t> pcm(codes.size() * 2);
  for (auto _ : state) {
    QZ_BRV_G722_STATE s;
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_reset_decoder(&s);
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    for (size_t f = 0; f < in.size(); f += 80)
      QZ_BRV_G722_G722DecWithPLC(in.data() + f, pcm.data() + 2 * f, 160, &s, &plc, 0);
    benchmark::DoNotOptimize(pcm.data());
  }
}

// The G.722 decoder alone (the work that spandsp's decoder does).
void BM_DecodeOursCore(benchmark::State& state) {
  const auto& codes = Codes();
  std::vector<Word16> in(codes.begin(), codes.end());
  std::vector<int16_t> pcm(codes.size() * 2);
  for (auto _ : state) {
    QZ_BRV_G722_STATE s;
    QZ_BRV_G722_WB_PLC_STATE plc;
    QZ_BRV_G722_reset_decoder(&s);
    QZ_BRV_G722_Reset_WB_PLC(&plc);
    for (size_t f = 0; f < in.size(); f += 80)
      QZ_BRV_G722_decode(in.data() + f, pcm.data() + 2 * f, 80, &s, &plc);
    benchmark::DoNotOptimize(pcm.data());
  }
}

void BM_DecodeSpandsp(benchmark::State& state) {
  const auto& codes = Codes();
  std::vector<int16_t> pcm(codes.size() * 2);
  for (auto _ : state) {
    g722_decode_state_t* s = g722_decode_init(nullptr, 64000, 0);
    for (size_t f = 0; f < codes.size(); f += 80)
      g722_decode(s, pcm.data() + 2 * f, codes.data() + f, 80);
    g722_decode_free(s);
    benchmark::DoNotOptimize(pcm.data());
  }
}

}  // namespace

BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpandsp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOursCore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOursWithConcealment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSpandsp)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
