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
    FileGroup group;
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

// The hold of one group's file threads.
struct Hold {
    std::mutex mu;
    std::condition_variable released;
    std::atomic<bool> held{false};
    std::atomic<int> waiting{0};  // file threads held at the gate
};

Hold &HoldOf(FileGroup group)
{
    static Hold s_host;
    static Hold s_device;
    return group == FileGroup::kHost ? s_host : s_device;
}

bool AllEnded(const Registry &r, bool hostOnly)
{
    for (const FileThread &t : r.threads) {
        if (!t.ended->load() && (!hostOnly || t.group == FileGroup::kHost)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void StartFileThread(std::function<void()> body, FileGroup group)
{
    Registry &r = R();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(r.mu);
    JoinEnded(r);
    const char *name = group == FileGroup::kHost ? "ZevAudioFile" : "ZevAudioDevFile";
    r.threads.push_back({std::thread([body = std::move(body), ended, name] {
                             pthread_setname_np(pthread_self(), name);
                             body();
                             Registry &reg = R();
                             std::lock_guard<std::mutex> done(reg.mu);
                             ended->store(true);
                             reg.anEnd.notify_all();
                         }),
                         ended, group});
}

bool JoinFileThreads(int timeoutMs)
{
    Registry &r = R();
    std::unique_lock<std::mutex> lock(r.mu);
    bool all = r.anEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return AllEnded(r, false); });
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
    bool all = r.anEnd.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return AllEnded(r, true); });
    JoinEnded(r);
    return all;
}

void FileGate(FileGroup group)
{
    Hold &h = HoldOf(group);
    if (!h.held.load()) {
        return;
    }
    std::unique_lock<std::mutex> lock(h.mu);
    ++h.waiting;
    h.released.wait(lock, [&] { return !h.held.load(); });
    --h.waiting;
}

int FilesWaiting(FileGroup group)
{
    return HoldOf(group).waiting.load();
}

bool FilesHeld(FileGroup group)
{
    return HoldOf(group).held.load();
}

namespace {
std::atomic<bool> g_paced{false};
}  // namespace

void PaceFiles(bool bPaced)
{
    g_paced.store(bPaced);
}

bool FilesPaced()
{
    return g_paced.load();
}

void HoldFiles(bool bHold, FileGroup group)
{
    Hold &h = HoldOf(group);
    {
        std::lock_guard<std::mutex> lock(h.mu);
        h.held.store(bHold);
    }
    h.released.notify_all();
}

}  // namespace zev
