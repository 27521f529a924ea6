// 60 s of 16 kHz speech coded at 23.85 kbit/s by vo-amrwbenc, then decoded by our decoder
// (through the entry the plug-in calls) and by opencore-amrwb's D_IF_decode.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencore-amrwb/dec_if.h>

#include "amrwb_dec_oracle.h"
#include "bench_speech.h"
#include "zev_amrwb.h"

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 60;
constexpr int kFrame = 320;
constexpr int kMode = 8;

using Frame = std::vector<uint8_t>;

// Storage-format frames, padded to the 64 bytes opencore's decoder may read.
const std::vector<Frame> &Frames()
{
    static const std::vector<Frame> frames = [] {
        const std::vector<int16_t> pcm =
            BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "amrwb", kRate, kSeconds);
        std::vector<Frame> out = codec_test::WbEncode(
            pcm, [](size_t) { return kMode; }, false);
        for (Frame &fr : out)
            fr.resize(64, 0);
        return out;
    }();
    return frames;
}

// The same frames as our frame bytes (parameters in the coder's order).
const std::vector<Frame> &Ours()
{
    static const std::vector<Frame> ours = [] {
        std::vector<Frame> out;
        for (const Frame &s : Frames())
            out.push_back(codec_test::WbToCodec(s).bytes);
        return out;
    }();
    return ours;
}

void BM_DecodeOurs(benchmark::State &state)
{
    const auto &frames = Ours();
    std::vector<int16_t> pcm(frames.size() * kFrame);
    QZ_BRV_AMRWB_DecState st;
    for (auto _ : state) {
        QZ_BRV_AMRWB_decode_init(&st);
        QZ_BRV_AMRWB_Handle h{};
        h.state = &st;
        for (size_t f = 0; f < frames.size(); ++f) {
            QZ_BRV_AMRWB_DecInput in{};
            in.payload = frames[f].data();
            in.length = static_cast<int32_t>(frames[f].size());
            in.frameType = 0;
            in.bitRate = 23850;
            int16_t *out = pcm.data() + f * kFrame;
            QZ_BRV_ARM_AMRWB_decoder_main(&h, &in, &out);
        }
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_DecodeOpencore(benchmark::State &state)
{
    const auto &frames = Frames();
    std::vector<int16_t> pcm(frames.size() * kFrame);
    for (auto _ : state) {
        void *dec = D_IF_init();
        for (size_t f = 0; f < frames.size(); ++f)
            D_IF_decode(dec, frames[f].data(), pcm.data() + f * kFrame, 0);
        D_IF_exit(dec);
        benchmark::DoNotOptimize(pcm.data());
    }
}

}  // namespace

BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOpencore)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
