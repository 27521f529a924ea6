// One Media_CompCapSet in mode 1 on two full capability sets, with no log sink: the typical
// case (every capability present, distinct entries) and the worst case (every list at
// capacity with repeated entries: 64 AAC-LD candidates, 64 custom-picture matches cut at
// eight, 14 codes and 256 pairs intersected per match).
#include <benchmark/benchmark.h>

#include <memory>

#include "cap_full_set.h"
#include "media_cap.h"

namespace {

void Negotiate(benchmark::State &state, bool duplicates)
{
    std::unique_ptr<tagMEDIA_CAP_SET> remote(new tagMEDIA_CAP_SET);
    std::unique_ptr<tagMEDIA_CAP_SET> local(new tagMEDIA_CAP_SET);
    std::unique_ptr<tagMEDIA_CAP_SET> common(new tagMEDIA_CAP_SET);
    captest::FillFullSet(*remote, 0, duplicates);
    captest::FillFullSet(*local, 1, duplicates);
    for (auto _ : state) {
        uint32_t result = Media_CompCapSet(1, 1, remote.get(), local.get(), common.get());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    if (Media_CompCapSet(1, 1, remote.get(), local.get(), common.get()) != 0) {
        state.SkipWithError("no common capabilities");
    }
}

void BM_CompCapSetFull(benchmark::State &state)
{
    Negotiate(state, false);
}
BENCHMARK(BM_CompCapSetFull);

void BM_CompCapSetWorstCase(benchmark::State &state)
{
    Negotiate(state, true);
}
BENCHMARK(BM_CompCapSetWorstCase);

}  // namespace

BENCHMARK_MAIN();
