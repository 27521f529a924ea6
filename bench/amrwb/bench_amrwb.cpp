// 60 s of 16 kHz speech coded at 23.85 kbit/s, DTX off, by our encoder and by vo-amrwbenc's
// E_IF_encode; and vo-amrwbenc's stream of it decoded by our decoder (through the entries the
// plug-in calls) and by opencore-amrwb's D_IF_decode.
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

const std::vector<int16_t> &Pcm()
{
    static const std::vector<int16_t> pcm =
        BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "amrwb", kRate, kSeconds);
    return pcm;
}

// Storage-format frames, padded to the 64 bytes opencore's decoder may read.
const std::vector<Frame> &Frames()
{
    static const std::vector<Frame> frames = [] {
        std::vector<Frame> out = codec_test::WbEncode(
            Pcm(), [](size_t) { return kMode; }, false);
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

void BM_EncodeOurs(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Pcm();
    QZ_BRV_AMRWB_EncState st;
    uint8_t buf[QZ_BRV_AMRWB_MAX_FRAME_BYTES];
    for (auto _ : state) {
        QZ_BRV_AMRWB_encode_init(&st);
        QZ_BRV_AMRWB_Handle h{};
        h.state = &st;
        for (size_t pos = 0; pos + kFrame <= pcm.size(); pos += kFrame) {
            QZ_BRV_AMRWB_EncInput in{};
            in.pcm = &pcm[pos];
            in.bitRate = 23850;
            QZ_BRV_AMRWB_EncOutput out{};
            out.buffer = buf;
            QZ_BRV_ARM_AMRWB_code_main(&h, &in, &out);
            benchmark::DoNotOptimize(buf);
        }
    }
}

void BM_EncodeVoAmrwbenc(benchmark::State &state)
{
    const std::vector<int16_t> &pcm = Pcm();
    uint8_t buf[64];
    for (auto _ : state) {
        void *enc = E_IF_init();
        for (size_t pos = 0; pos + kFrame <= pcm.size(); pos += kFrame) {
            E_IF_encode(enc, kMode, &pcm[pos], buf, 0);
            benchmark::DoNotOptimize(buf);
        }
        E_IF_exit(enc);
    }
}

}  // namespace

BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeVoAmrwbenc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOpencore)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
