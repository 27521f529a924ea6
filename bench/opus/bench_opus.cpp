// 60 s of speech encoded and decoded through the Opus plug-in's slots and through bare libopus
// calls doing the same work, at 16000 and 48000 Hz (FEC delay and WSOLA off); the decoder
// with WSOLA on is reported apart. Speech comes from espeak-ng resampled by sox; without them a
// harmonic test signal is used instead. Beside them the WSOLA stage's similarity search and the
// playout's search at every lag (the audio engine's time scaling), at the template and range
// the engine takes at 8000, 16000 and 48000 Hz.
#include <benchmark/benchmark.h>
#include <opus.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_speech.h"
#include "wsola.h"
#include "zev_opus.h"

namespace {

constexpr int kSeconds = 60;

using Packet = std::vector<uint8_t>;

const std::vector<int16_t>& Speech(int rate) {
  static std::map<int, std::vector<int16_t>> cache;
  auto it = cache.find(rate);
  if (it == cache.end())
    it = cache
             .emplace(rate, BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench",
                                        "opus_" + std::to_string(rate), rate, kSeconds))
             .first;
  return it->second;
}

const _ZEV_CODEC_FUNCS_STRU* Table() {
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_OPUS_GetAddr(&t);
  return t;
}

// The plug-in's default settings at the rate with complexity class 1 (complexity 5).
_ZEV_CODEC_INFO_STRU Settings(int rate, int wsola) {
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  info.usSampleRate = static_cast<uint16_t>(rate);
  Table()->pfnGetCodecInfo(&info);
  info.uiComplexity = 1;
  info.cWsola = static_cast<int8_t>(wsola);
  return info;
}

// A bare libopus encoder doing what control operation 2 asks.
OpusEncoder* PlainEncoder(int rate, int bit_rate) {
  OpusEncoder* e = opus_encoder_create(rate, 1, OPUS_APPLICATION_VOIP, nullptr);
  opus_encoder_ctl(e, OPUS_SET_BITRATE(bit_rate));
  opus_encoder_ctl(e, OPUS_SET_BANDWIDTH(OPUS_AUTO));
  opus_encoder_ctl(e, OPUS_SET_VBR(1));
  opus_encoder_ctl(e, OPUS_SET_VBR_CONSTRAINT(0));
  opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(5));
  opus_encoder_ctl(e, OPUS_SET_INBAND_FEC(0));
  if (rate <= 16000) opus_encoder_ctl(e, OPUS_SET_DTX(0));
  opus_encoder_ctl(e, OPUS_SET_PACKET_LOSS_PERC(0));
  opus_encoder_ctl(e, OPUS_SET_LSB_DEPTH(16));
  return e;
}

const std::vector<Packet>& Packets(int rate) {
  static std::map<int, std::vector<Packet>> cache;
  auto it = cache.find(rate);
  if (it != cache.end()) return it->second;
  const auto& pcm = Speech(rate);
  OpusEncoder* e = PlainEncoder(rate, static_cast<int>(Settings(rate, 0).uiEncBitRate));
  std::vector<Packet> out;
  const int frame = rate / 50;
  for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
    uint8_t buf[1500];
    const int n = opus_encode(e, &pcm[at], frame, buf, sizeof(buf));
    out.emplace_back(buf, buf + n);
  }
  opus_encoder_destroy(e);
  return cache.emplace(rate, std::move(out)).first->second;
}

void BM_EncodeAdapter(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const auto& pcm = Speech(rate);
  const int frame = rate / 50;
  uint8_t out[1500];
  for (auto _ : state) {
    void* enc = nullptr;
    Table()->pfnCreateEncoder(&enc);
    _ZEV_CODEC_INFO_STRU info = Settings(rate, 0);
    Table()->pfnEncoderControl(enc, ZEV_CODEC_CTRL_INIT, &info);
    for (size_t at = 0; at + frame <= pcm.size(); at += frame) {
      _ZEV_CODEC_ENCODE_IO_STRU io{};
      io.psPcm = &pcm[at];
      io.iSampleNum = frame;
      io.pucOut = out;
      Table()->pfnEncode(enc, &io);
      benchmark::DoNotOptimize(io.iOutLen);
    }
    Table()->pfnDestroyEncoder(enc);
  }
}

void BM_EncodeLibopus(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const auto& pcm = Speech(rate);
  const int frame = rate / 50;
  uint8_t out[1500];
  for (auto _ : state) {
    OpusEncoder* e = PlainEncoder(rate, static_cast<int>(Settings(rate, 0).uiEncBitRate));
    for (size_t at = 0; at + frame <= pcm.size(); at += frame)
      benchmark::DoNotOptimize(opus_encode(e, &pcm[at], frame, out, sizeof(out)));
    opus_encoder_destroy(e);
  }
}

void DecodeAdapter(benchmark::State& state, int wsola) {
  const int rate = static_cast<int>(state.range(0));
  const auto& packets = Packets(rate);
  std::vector<int16_t> pcm(3 * rate / 50);
  for (auto _ : state) {
    void* dec = nullptr;
    Table()->pfnCreateDecoder(&dec);
    _ZEV_CODEC_INFO_STRU info = Settings(rate, wsola);
    Table()->pfnDecoderControl(dec, ZEV_CODEC_CTRL_INIT, &info);
    for (const Packet& p : packets) {
      _ZEV_CODEC_DECODE_IO_STRU io{};
      io.psPcm = pcm.data();
      io.pucPayload = p.data();
      io.iPayloadLen = static_cast<int32_t>(p.size());
      Table()->pfnDecode(dec, &io, 0);
      benchmark::DoNotOptimize(pcm.data());
    }
    Table()->pfnDestroyDecoder(dec);
  }
}

void BM_DecodeAdapter(benchmark::State& state) { DecodeAdapter(state, 0); }
void BM_DecodeAdapterWsola(benchmark::State& state) { DecodeAdapter(state, 1); }

void BM_DecodeLibopus(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const auto& packets = Packets(rate);
  std::vector<int16_t> pcm(3 * rate / 50);
  for (auto _ : state) {
    OpusDecoder* d = opus_decoder_create(rate, 1, nullptr);
    for (const Packet& p : packets) {
      benchmark::DoNotOptimize(opus_decode(d, p.data(), static_cast<opus_int32>(p.size()),
                                           pcm.data(), static_cast<int>(pcm.size()), 0));
      benchmark::DoNotOptimize(pcm.data());
    }
    opus_decoder_destroy(d);
  }
}

// A voiced signal with a little noise: the search's template at the end of `tpl + lags` samples.
std::vector<int16_t> Voiced(int n) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    s[static_cast<size_t>(i)] = static_cast<int16_t>(
        8000 * std::sin(i * 0.11) + 3000 * std::sin(i * 0.33) + (i * 7919) % 401 - 200);
  return s;
}

void Search(benchmark::State& state, bool every_lag) {
  const int tpl = static_cast<int>(state.range(0)), lags = static_cast<int>(state.range(1));
  const std::vector<int16_t> s = Voiced(tpl + lags);
  int32_t similarity = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        every_lag ? QZ_BRV_OPUS_FindsBestMatchAtEveryLag(s.data() + lags, s.data(), tpl, lags,
                                                         &similarity)
                  : QZ_BRV_OPUS_FindsBestMatch(s.data() + lags, s.data(), tpl, lags, &similarity));
  }
}
void BM_SearchDecimated(benchmark::State& state) { Search(state, false); }
void BM_SearchEveryLag(benchmark::State& state) { Search(state, true); }

}  // namespace

BENCHMARK(BM_EncodeAdapter)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLibopus)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAdapter)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibopus)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAdapterWsola)->Arg(16000)->Arg(48000)->Unit(benchmark::kMillisecond);

// The engine's template and range: 10 ms, 2.5 (at least 60 samples) to 15 ms.
BENCHMARK(BM_SearchDecimated)->Args({80, 60})->Args({160, 180})->Args({480, 600});
BENCHMARK(BM_SearchEveryLag)->Args({80, 60})->Args({160, 180})->Args({480, 600});

BENCHMARK_MAIN();
