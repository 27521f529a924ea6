// Starts four threads that log without pause, waits until each has written, and returns
// from main while they are still at it: the library is torn down under their feet.
// Usage: logrid_exit_helper <directory>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "nuv_logrid.h"

namespace {

constexpr int kThreads = 4;
std::atomic<int> g_started{0};
Logrid *g_log = nullptr;

void Writer(int index)
{
    static const char kModule[] = "Exit";
    bool counted = false;
    for (unsigned i = 0;; ++i) {
        {
            FunctionTrace trace(&g_log, kModule, "Writer", "exit_while_logging.cpp", __LINE__,
                                nullptr, 0, nullptr);
            g_log->TraceOut(kModule, "Writer", "exit_while_logging.cpp", index, E_LOG_INFO,
                            "thread %d record %u", index, i);
        }
        if ((i % 64) == 63) {
            Logrid *ref = g_log;
            Logrid_Close(ref);
            Logrid_Open(nullptr);
            g_log->Resume();
            g_log->FlushLogToFile();
        }
        if (!counted && i >= 100) {
            counted = true;
            g_started.fetch_add(1);
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    std::string path = std::string(argv[1]) + "/exit.log";
    g_log = Logrid_Open(path.c_str());
    if (g_log == nullptr) {
        return 3;
    }
    g_log->SetMaxSizeKB(64);
    for (int i = 0; i < kThreads; ++i) {
        std::thread(Writer, i).detach();
    }
    // Bounded wait for every thread to be writing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_started.load() < kThreads) {
        if (std::chrono::steady_clock::now() > deadline) {
            return 4;
        }
        std::this_thread::yield();
    }
    return 0;
}
