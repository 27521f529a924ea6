#ifndef NUV_TEST_SUPPORT_H_
#define NUV_TEST_SUPPORT_H_

// Helpers shared by the adapter tests: the python3 oracle, time measurement, calendar records
// (scratch folders, files and commands come from nuv_test_files.h).

#include <gtest/gtest.h>

#include "nuv_test_files.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace nuvtest {

inline bool IsDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a python3 program and returns what it wrote to standard output (bytes).
inline std::string RunPython(const std::string &program)
{
    ScratchDir dir;
    std::string script = dir / "oracle.py";
    WriteFile(script, program);
    int status = -1;
    std::string out = RunCommand(std::string(NUV_PYTHON3) + " '" + script + "'", &status);
    EXPECT_EQ(status, 0) << "python3 oracle failed";
    return out;
}

// The calling thread's kernel id.
inline pid_t ThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The kernel's view of a thread of this process: 'S' while it sleeps in a wait, '?' when its
// file cannot be read.
inline char ThreadState(pid_t tid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/task/%d/stat", static_cast<int>(tid));
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        return '?';
    }
    char text[512] = {};
    size_t n = fread(text, 1, sizeof(text) - 1, f);
    fclose(f);
    text[n] = '\0';
    const char *close = strrchr(text, ')');
    return close != nullptr && close[1] == ' ' ? close[2] : '?';
}

// Waits until every listed thread (ids still 0 have not started) sleeps. False when the bound
// passes first.
inline bool AllAsleep(const std::vector<std::atomic<pid_t>> &tids,
                      std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        bool asleep = true;
        for (const auto &tid : tids) {
            pid_t t = tid.load();
            asleep = asleep && t != 0 && ThreadState(t) == 'S';
        }
        if (asleep) {
            return true;
        }
        sched_yield();
    }
    return false;
}

// Microseconds on the monotonic clock, for timing expiries.
inline int64_t MonotonicUs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Milliseconds on the monotonic clock, for checking that a wait lasted long enough.
inline int64_t MonotonicMs()
{
    return MonotonicUs() / 1000;
}

// Calendar record in the adapter's meaning: month 1..12, full year, -1 for "any".
inline struct tm Calendar(int sec, int min, int hour, int mday, int mon, int year)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_sec = sec;
    t.tm_min = min;
    t.tm_hour = hour;
    t.tm_mday = mday;
    t.tm_mon = mon;
    t.tm_year = year;
    return t;
}

}  // namespace nuvtest

#endif
