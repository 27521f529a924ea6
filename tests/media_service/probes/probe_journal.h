#ifndef PROBE_JOURNAL_H_
#define PROBE_JOURNAL_H_

// The journal of the probe service libraries: test builds of libZEV_SVC_Audio.so and
// libZEV_SVC_Video.so, generated from libZEV_Media's binding lists, whose every function records
// its call here and answers as the test has set. The journal is a library of its own, so it
// outlives the probes' loading and unloading and the test program sees the same one.
//
// Each call records its name, its thread and the bytes of each argument. For a named function
// a test may set the result it returns (or the results of its calls in turn), bytes it writes
// into what a pointer argument points to (device lists and the like), a copy of the record a
// pointer argument points to, and a latch that holds its calls until the test releases them.

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#define PROBE_API __attribute__((visibility("default")))

namespace svcprobe {

struct CallRecord {
    uint64_t seq;                                   // order of entry, from 1
    std::string name;                               // the function
    pid_t tid;                                      // kernel thread id of the caller
    pthread_t thread;                               // and its pthread id
    std::vector<std::vector<uint8_t>> args;         // the bytes of each argument's value
    std::map<size_t, std::vector<uint8_t>> copies;  // records copied at entry, by argument

    // Argument i as a value of type T (pointers come back as the caller passed them).
    template <class T>
    T Arg(size_t i) const
    {
        T value{};
        if (i < args.size() && args[i].size() == sizeof(T)) {
            memcpy(&value, args[i].data(), sizeof(T));
        }
        return value;
    }
    // The record copied from argument i, as a T (zero when none was copied).
    template <class T>
    T Copy(size_t i) const
    {
        T value{};
        auto it = copies.find(i);
        if (it != copies.end()) {
            memcpy(&value, it->second.data(),
                   it->second.size() < sizeof(T) ? it->second.size() : sizeof(T));
        }
        return value;
    }
};

// ---- Test side -----------------------------------------------------------------------------

// Forgets every call and every setting, and lets held calls go.
PROBE_API void Reset();
PROBE_API std::vector<CallRecord> Calls();
PROBE_API std::vector<CallRecord> CallsOf(const std::string &name);
// The names of the calls, in order.
PROBE_API std::vector<std::string> Names();
// The value the function returns (0 unless set).
PROBE_API void SetResult(const std::string &name, int64_t value);
// The values the function returns in turn; the last one is kept for every later call.
PROBE_API void SetResults(const std::string &name, const std::vector<int64_t> &values);
// Bytes written at an offset into what argument `arg` points to, on every later call. Bytes
// past the end of a typed pointee (an `unsigned long *` is 4 bytes on the 32-bit targets) stop
// the program with a message naming the function.
PROBE_API void SetOutput(const std::string &name, size_t arg, size_t offset,
                         const std::vector<uint8_t> &bytes);
// Copies what argument `arg` points to at entry: `size` bytes, or for a typed pointer the size
// of its type, or for a text the text with its terminator.
PROBE_API void CopyRecord(const std::string &name, size_t arg, size_t size = 0);
// Later calls of the function wait at entry (after being recorded) until Release.
PROBE_API void Hold(const std::string &name);
PROBE_API void Release(const std::string &name);
// Runs `action` in every later call of the function, on the caller's thread, after the call
// is recorded and before the latch.
PROBE_API void OnCall(const std::string &name, std::function<void()> action);
// Later calls of the function only run `action` on the caller's thread and return 0: nothing
// is recorded and no setting of the function applies, so a benchmark that times calls through
// the service times the service's caller and not the journal. Reset ends it.
PROBE_API void CountOnly(const std::string &name, void (*action)());
// True once a call of the function waits at the latch, false when the bound passes first.
PROBE_API bool WaitHeld(const std::string &name, unsigned timeoutMs = 10000);
// True once the function has been called at least `count` times.
PROBE_API bool WaitCalls(const std::string &name, size_t count, unsigned timeoutMs = 10000);

// ---- Probe side ----------------------------------------------------------------------------

struct ArgDesc {
    const void *value;   // the argument
    size_t size;         // sizeof the argument
    void *pointee;       // what a pointer argument points to, else null
    size_t pointeeSize;  // sizeof what a typed pointer points to, 0 when unknown
    bool text;           // a char pointer
};

PROBE_API int64_t Enter(const char *name, const ArgDesc *args, size_t count);

}  // namespace svcprobe

#endif
