// The wideband encoder's algebraic codebook search of one subframe beside vo-amrwbenc's
// routines, per mode, over 1000 subframes cut from the benchmark speech.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "amrwb_enc_search.h"
#include "amrwb_speech.h"
#include "amrwb_voenc.h"
#include "bench_speech.h"

namespace {

constexpr int16_t kBits[9] = {12, 20, 36, 44, 52, 64, 72, 88, 88};
constexpr int16_t kSerSize[9] = {132, 177, 253, 285, 317, 365, 397, 461, 477};

struct Subframe {
    int16_t h[64], dn[64], cn[64];
};

const std::vector<Subframe> &Subframes()
{
    static const std::vector<Subframe> out = [] {
        const std::vector<int16_t> pcm =
            BenchSpeech(std::string(NUV_BINARY_DIR) + "/bench", "amrwb", 16000, 60);
        std::mt19937 rng(3);
        std::vector<Subframe> v;
        for (size_t pos = 64 * 200; pos + 64 <= pcm.size() && v.size() < 1000; pos += 64 * 7) {
            Subframe f;
            codec_test::ImpulseResponse(rng, f.h);
            int16_t x[64];
            for (int i = 0; i < 64; ++i) {
                x[i] = static_cast<int16_t>(pcm[pos + i] / 2);
                f.cn[i] = static_cast<int16_t>((pcm[pos + i] - pcm[pos + i - 1]) / 4);
            }
            QZ_BRV_AMRWB_cor_h_x(f.h, x, f.dn);
            v.push_back(f);
        }
        return v;
    }();
    return out;
}

// One search of every subframe per iteration.
template <typename Search>
void SearchAll(benchmark::State &state, Search search)
{
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (const Subframe &s : Subframes()) {
            Subframe f = s;
            int16_t code[64], y[64], index[8];
            search(mode, f, code, y, index);
            benchmark::DoNotOptimize(y);
        }
    }
}

void BM_SearchOurs(benchmark::State &state)
{
    SearchAll(state, [](int mode, Subframe &f, int16_t *code, int16_t *y, int16_t *index) {
        if (mode == 0)
            QZ_BRV_AMRWB_ACELP_2t64_fx(nullptr, f.dn, f.cn, f.h, code, y, index);
        else
            QZ_BRV_AMRWB_ACELP_4t64_fx(nullptr, f.dn, f.cn, f.h, code, y, kBits[mode],
                                       static_cast<int16_t>(mode), index);
    });
}

void BM_SearchVo(benchmark::State &state)
{
    SearchAll(state, [](int mode, Subframe &f, int16_t *code, int16_t *y, int16_t *index) {
        if (mode == 0)
            voenc::ACELP_2t64_fx(f.dn, f.cn, f.h, code, y, index);
        else
            voenc::ACELP_4t64_fx(f.dn, f.cn, f.h, code, y, kBits[mode], kSerSize[mode], index);
    });
}

}  // namespace

BENCHMARK(BM_SearchOurs)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchVo)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
