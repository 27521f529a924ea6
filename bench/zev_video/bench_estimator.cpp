// The receive-bandwidth estimate over every case of the simulated path (tests/zev_video's
// PathSim, a simulated clock): the least the sender was held at, how soon it was back, what it
// used and the queue it kept. The estimate trades these cases against each other, so a change
// is judged by the whole table, which BM_EstimatorTable prints; BM_EstimatorCall times one 30 s
// call of the simulated path.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "../../tests/zev_video/zv_path_sim.h"

namespace {

constexpr uint32_t kSeeds = 8;

// Each figure at its worst over the seeds of the path's randomness (back -1: never within the
// case's time).
void PrintTable()
{
    printf("worst of %u seeds\n%-42s %8s %8s %8s %9s\n", kSeeds, "case", "lowest%", "back s",
           "used%", "queue ms");
    for (const zvtest::Profile &p : zvtest::AllProfiles()) {
        zvtest::ProfileRow w = zvtest::RunProfile(p, 1);
        for (uint32_t seed = 2; seed <= kSeeds; seed++) {
            const zvtest::ProfileRow r = zvtest::RunProfile(p, seed);
            w.lowestPct = std::min(w.lowestPct, r.lowestPct);
            w.backS = w.backS < 0 || r.backS < 0 ? -1 : std::max(w.backS, r.backS);
            w.usedPct = std::min(w.usedPct, r.usedPct);
            w.queueMs = std::max(w.queueMs, r.queueMs);
        }
        printf("%-42s %8.0f %8.1f %8.0f %9.0f\n", p.name.c_str(), w.lowestPct, w.backS, w.usedPct,
               w.queueMs);
    }
    fflush(stdout);
}

void BM_EstimatorTable(benchmark::State &state)
{
    for (auto _ : state) {
        PrintTable();
    }
}
BENCHMARK(BM_EstimatorTable)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EstimatorCall(benchmark::State &state)
{
    zvtest::Profile p{"jitter 40 ms from T+8", zvtest::Profile::kJitter, 8, 0, 0, 0, 40};
    for (auto _ : state) {
        benchmark::DoNotOptimize(zvtest::RunProfile(p).usedPct);
    }
}
BENCHMARK(BM_EstimatorCall)->Unit(benchmark::kMillisecond);

}  // namespace
