// The journal of the probe service libraries.
#include "probe_journal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace svcprobe {
namespace {

// A held call gives up after this long, so that a test that forgets to release cannot hang.
constexpr std::chrono::seconds kHoldBound(60);
// Texts longer than this are not copied whole.
constexpr size_t kTextMax = 4096;

struct Output {
    size_t offset;
    std::vector<uint8_t> bytes;
};

struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CallRecord> calls;
    // Looked up by every probe call with the function's name as it is (std::less<>), without
    // making a string of it.
    std::map<std::string, std::deque<int64_t>, std::less<>> results;  // in turn, last kept
    std::map<std::pair<std::string, size_t>, Output> outputs;
    std::map<std::pair<std::string, size_t>, size_t> copies;
    std::map<std::string, std::function<void()>, std::less<>> actions;
    std::set<std::string, std::less<>> held;
    std::map<std::string, size_t> waiting;  // calls at the latch, by name
    uint64_t generation = 0;                // bumped by Reset: lets held calls go
};

// The function of CountOnly: a name and an action that never change once published. Those set
// before are kept, so that a call that has just read one may still use it.
struct CountOnlyEntry {
    std::string name;
    void (*action)();
};
std::atomic<const CountOnlyEntry *> g_countOnly{nullptr};

Journal &J()
{
    static Journal *journal = new Journal;  // never destroyed: probes may still run at exit
    return *journal;
}

// The caller's kernel thread id, asked of the kernel once per thread: a probe call is a
// service call that a benchmark times, and the system call was most of its cost.
pid_t ThreadId()
{
    static thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

std::vector<uint8_t> CopyOf(const ArgDesc &arg, size_t size)
{
    if (arg.pointee == nullptr) {
        return {};
    }
    if (size == 0 && arg.text) {
        size = strnlen(static_cast<const char *>(arg.pointee), kTextMax - 1) + 1;
    }
    if (size == 0) {
        size = arg.pointeeSize;
    }
    const auto *p = static_cast<const uint8_t *>(arg.pointee);
    return std::vector<uint8_t>(p, p + size);
}

}  // namespace

void Reset()
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    g_countOnly.store(nullptr);
    j.calls.clear();
    j.results.clear();
    j.outputs.clear();
    j.copies.clear();
    j.actions.clear();
    j.held.clear();
    ++j.generation;
    j.changed.notify_all();
}

std::vector<CallRecord> Calls()
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    return j.calls;
}

std::vector<CallRecord> CallsOf(const std::string &name)
{
    std::vector<CallRecord> found;
    for (CallRecord &c : Calls()) {
        if (c.name == name) {
            found.push_back(std::move(c));
        }
    }
    return found;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const CallRecord &c : Calls()) {
        names.push_back(c.name);
    }
    return names;
}

void SetResult(const std::string &name, int64_t value)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.results[name] = {value};
}

void SetResults(const std::string &name, const std::vector<int64_t> &values)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.results[name] = std::deque<int64_t>(values.begin(), values.end());
}

void SetOutput(const std::string &name, size_t arg, size_t offset,
               const std::vector<uint8_t> &bytes)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.outputs[{name, arg}] = Output{offset, bytes};
}

void CopyRecord(const std::string &name, size_t arg, size_t size)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.copies[{name, arg}] = size;
}

void OnCall(const std::string &name, std::function<void()> action)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.actions[name] = std::move(action);
}

void CountOnly(const std::string &name, void (*action)())
{
    // Never destroyed, as the journal: probes may still run at exit.
    static auto *kept = new std::vector<std::unique_ptr<CountOnlyEntry>>;
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    kept->push_back(std::make_unique<CountOnlyEntry>(CountOnlyEntry{name, action}));
    g_countOnly.store(kept->back().get());
}

void Hold(const std::string &name)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.held.insert(name);
}

void Release(const std::string &name)
{
    Journal &j = J();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.held.erase(name);
    j.changed.notify_all();
}

bool WaitHeld(const std::string &name, unsigned timeoutMs)
{
    Journal &j = J();
    std::unique_lock<std::mutex> lock(j.mutex);
    return j.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return j.waiting[name] > 0; });
}

bool WaitCalls(const std::string &name, size_t count, unsigned timeoutMs)
{
    Journal &j = J();
    std::unique_lock<std::mutex> lock(j.mutex);
    return j.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const CallRecord &c : j.calls) {
            n += c.name == name ? 1 : 0;
        }
        return n >= count;
    });
}

int64_t Enter(const char *name, const ArgDesc *args, size_t count)
{
    const CountOnlyEntry *countOnly = g_countOnly.load();
    if (countOnly != nullptr && countOnly->name == name) {
        countOnly->action();
        return 0;
    }
    Journal &j = J();
    std::unique_lock<std::mutex> lock(j.mutex);
    CallRecord record;
    record.seq = j.calls.size() + 1;
    record.name = name;
    record.tid = ThreadId();
    record.thread = pthread_self();
    record.args.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto *p = static_cast<const uint8_t *>(args[i].value);
        record.args.emplace_back(p, p + args[i].size);
        auto copy = j.copies.empty() ? j.copies.end() : j.copies.find({name, i});
        if (copy != j.copies.end()) {
            record.copies[i] = CopyOf(args[i], copy->second);
        }
        auto output = j.outputs.empty() ? j.outputs.end() : j.outputs.find({name, i});
        if (output != j.outputs.end() && args[i].pointee != nullptr) {
            // A typed pointee smaller than the output is the test's fault (an unsigned long
            // is 4 bytes on the 32-bit targets): writing on would overwrite the caller's
            // neighbouring variables and fail far from the cause.
            const size_t end = output->second.offset + output->second.bytes.size();
            if (args[i].pointeeSize != 0 && end > args[i].pointeeSize) {
                fprintf(stderr,
                        "probe %s: the output of argument %zu ends at byte %zu, past its %zu\n",
                        name, i, end, args[i].pointeeSize);
                abort();
            }
            memcpy(static_cast<uint8_t *>(args[i].pointee) + output->second.offset,
                   output->second.bytes.data(), output->second.bytes.size());
        }
    }
    j.calls.push_back(std::move(record));
    int64_t value = 0;
    auto result = j.results.find(name);
    if (result != j.results.end() && !result->second.empty()) {
        value = result->second.front();
        if (result->second.size() > 1) {
            result->second.pop_front();
        }
    }
    j.changed.notify_all();

    auto action = j.actions.find(name);
    if (action != j.actions.end()) {
        std::function<void()> run = action->second;
        lock.unlock();
        run();
        lock.lock();
    }
    if (j.held.find(name) != j.held.end()) {
        uint64_t generation = j.generation;
        ++j.waiting[name];
        j.changed.notify_all();
        bool released = j.changed.wait_for(lock, kHoldBound, [&] {
            return j.held.count(name) == 0 || j.generation != generation;
        });
        --j.waiting[name];
        if (!released) {
            fprintf(stderr, "probe: %s held for %lld s without release\n", name,
                    static_cast<long long>(kHoldBound.count()));
        }
    }
    return value;
}

}  // namespace svcprobe
