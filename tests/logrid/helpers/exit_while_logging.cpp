// Starts four threads that log without pause, waits until each has written, and returns
// from main while they are still at it: libnuv_logrid is torn down under their feet. The
// exit waiter (finalised after the library) then keeps the process alive while the threads
// go round many more times against the torn-down library, and checks that nothing more
// reaches the file. A freed object or closed stream touched by a thread shows up as a
// sanitizer report and a non-zero exit.
// Usage: logrid_exit_helper <directory>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "exit_waiter.h"
#include "nuv_logrid.h"

namespace {

constexpr int kThreads = 4;
std::atomic<int> g_started{0};
std::atomic<unsigned> g_rounds[kThreads];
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
            g_log->Resume();
            g_log->FlushLogToFile();
            Logrid_Close("never opened");
        }
        g_rounds[index].fetch_add(1);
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
    g_log->SetFileCount(3);
    ExitWaiterArm(g_rounds, kThreads, path.c_str());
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
