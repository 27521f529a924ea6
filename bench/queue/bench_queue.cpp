// Messages per second through a bounded queue between a writer thread and a reader thread:
// the adapter's queue beside a plain std::mutex + std::condition_variable queue.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "nuv_os_adapter.h"

namespace {

const uint32_t kCapacity = 20;  // as the video service's command queue
const int kBatch = 20000;       // messages per benchmark iteration

// The baseline: what one would write by hand with the standard library.
class BaselineQueue {
public:
    explicit BaselineQueue(size_t capacity) : capacity_(capacity) {}

    void Write(const void *msg, size_t len)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        notFull_.wait(lock, [this] { return queue_.size() < capacity_; });
        const char *bytes = static_cast<const char *>(msg);
        queue_.emplace_back(bytes, bytes + len);
        lock.unlock();
        notEmpty_.notify_one();
    }

    size_t Read(void *buf, size_t len)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        notEmpty_.wait(lock, [this] { return !queue_.empty(); });
        std::vector<char> msg = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        notFull_.notify_one();
        size_t n = msg.size() < len ? msg.size() : len;
        memcpy(buf, msg.data(), n);
        return n;
    }

private:
    size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<std::vector<char>> queue_;
};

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
    const size_t size = static_cast<size_t>(state.range(0));
    BaselineQueue queue(kCapacity);
    std::vector<char> msg(size, 'm');
    std::vector<char> buf(size);
    for (auto _ : state) {
        std::thread writer([&] {
            for (int i = 0; i < kBatch; ++i) {
                queue.Write(msg.data(), size);
            }
        });
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(queue.Read(buf.data(), size));
        }
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_NuvQueue)->Arg(64)->Arg(4096)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MutexCondvarQueue)->Arg(64)->Arg(4096)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
