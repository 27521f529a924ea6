#include "file_threads.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace zev {
namespace {

struct FileThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

// Lives to the end of the process: a thread that was let go still reports its end here.
struct Registry {
    std::mutex mu;
    std::condition_variable anEnd;
    std::list<FileThread> threads;
};

Registry &R()
{
    static Registry *registry = new Registry();
    return *registry;
}

// Joins the threads that have ended (caller holds the registry's lock; a thread that has
// ended only returns from its last lines, so the join is short).
void JoinEnded(Registry &r)
{
    for (auto it = r.threads.begin(); it != r.threads.end();) {
        if (it->ended->load()) {
            it->thread.join();
            it = r.threads.erase(it);
        } else {
            ++it;
        }
    }
}

std::mutex g_holdMu;
std::condition_variable g_released;
std::atomic<bool> g_hold{false};
std::atomic<int> g_waiting{0};  // file threads held at the gate

}  // namespace

void StartFileThread(std::function<void()> body)
{
    Registry &r = R();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(r.mu);
    JoinEnded(r);
    r.threads.push_back({std::thread([body = std::move(body), ended] {
                             pthread_setname_np(pthread_self(), "ZevAudioFile");
                             body();
                             Registry &reg = R();
                             std::lock_guard<std::mutex> done(reg.mu);
                             ended->store(true);
                             reg.anEnd.notify_all();
                         }),
                         ended});
}

bool JoinFileThreads(int timeoutMs)
{
    Registry &r = R();
    std::unique_lock<std::mutex> lock(r.mu);
    bool all = r.anEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const FileThread &t : r.threads) {
            if (!t.ended->load()) {
                return false;
            }
        }
        return true;
    });
    JoinEnded(r);
    for (FileThread &t : r.threads) {
        t.thread.detach();
    }
    r.threads.clear();
    return all;
}

bool WaitFileThreads(int timeoutMs)
{
    Registry &r = R();
    std::unique_lock<std::mutex> lock(r.mu);
    bool all = r.anEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const FileThread &t : r.threads) {
            if (!t.ended->load()) {
                return false;
            }
        }
        return true;
    });
    JoinEnded(r);
    return all;
}

void FileGate()
{
    if (!g_hold.load()) {
        return;
    }
    std::unique_lock<std::mutex> lock(g_holdMu);
    ++g_waiting;
    g_released.wait(lock, [] { return !g_hold.load(); });
    --g_waiting;
}

int FilesWaiting()
{
    return g_waiting.load();
}

void HoldFiles(bool bHold)
{
    {
        std::lock_guard<std::mutex> lock(g_holdMu);
        g_hold.store(bHold);
    }
    g_released.notify_all();
}

}  // namespace zev
