#include "exit_waiter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr unsigned kRoundsAfterTeardown = 2000;
constexpr int kMaxThreads = 16;

long FileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

struct Waiter {
    std::atomic<unsigned> *rounds = nullptr;
    int threads = 0;
    std::string path;

    ~Waiter()
    {
        if (rounds == nullptr) {
            return;
        }
        long size = FileSize(path);
        unsigned start[kMaxThreads];
        for (int i = 0; i < threads; ++i) {
            start[i] = rounds[i].load();
        }
        // Bounded: the threads are expected to go round in well under a second.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < threads; ++i) {
            while (rounds[i].load() - start[i] < kRoundsAfterTeardown) {
                if (std::chrono::steady_clock::now() > deadline) {
                    fprintf(stderr, "exit waiter: thread %d stopped going round\n", i);
                    _exit(6);
                }
                std::this_thread::yield();
            }
        }
        if (FileSize(path) != size) {
            fprintf(stderr, "exit waiter: the log grew after the library was torn down\n");
            _exit(5);
        }
    }
} g_waiter;

}  // namespace

void ExitWaiterArm(std::atomic<unsigned> *rounds, int threads, const char *path)
{
    g_waiter.rounds = rounds;
    g_waiter.threads = threads < kMaxThreads ? threads : kMaxThreads;
    g_waiter.path = path;
}
