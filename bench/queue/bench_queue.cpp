// Messages per second through a bounded queue between a writer thread and a reader thread:
// the adapter's queue beside a plain std::mutex + std::condition_variable queue.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "baseline_queue.h"
#include "nuv_os_adapter.h"

namespace {

const uint32_t kCapacity = 20;  // as the video service's command queue
const int kBatch = 20000;       // messages per benchmark iteration

void BM_NuvQueue(benchmark::State &state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    uint32_t id = 0;
    if (NUV_QueueCreate("bench", kCapacity, &id, 0, size) != 0) {
        state.SkipWithError("create failed");
        return;
    }
    std::vector<char> msg(size, 'm');
    std::vector<char> buf(size);
    for (auto _ : state) {
        std::thread writer([&] {
            for (int i = 0; i < kBatch; ++i) {
                NUV_QueueWrite(id, msg.data(), size, 0);
            }
        });
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(NUV_QueueRead(id, 0, buf.data(), size));
        }
        writer.join();
    }
    NUV_QueueDelete(id);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MutexCondvarQueue(benchmark::State &state)
{
    nuvbench::RunBaseline(state, kCapacity, kBatch);
}

BENCHMARK(BM_NuvQueue)->Arg(64)->Arg(4096)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MutexCondvarQueue)->Arg(64)->Arg(4096)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
