#ifndef BASELINE_QUEUE_H_
#define BASELINE_QUEUE_H_

// The peer of the queue and bus benchmarks: a bounded message queue as one would write it by
// hand with the standard library's mutex and condition variables.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace nuvbench {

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

// Messages of state.range(0) bytes from a writer thread to this thread, batch per iteration.
inline void RunBaseline(benchmark::State &state, size_t capacity, int batch)
{
    const size_t size = static_cast<size_t>(state.range(0));
    BaselineQueue queue(capacity);
    std::vector<char> msg(size, 'm');
    std::vector<char> buf(size);
    for (auto _ : state) {
        std::thread writer([&] {
            for (int i = 0; i < batch; ++i) {
                queue.Write(msg.data(), size);
            }
        });
        for (int i = 0; i < batch; ++i) {
            benchmark::DoNotOptimize(queue.Read(buf.data(), size));
        }
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

}  // namespace nuvbench

#endif
