// Local time text and the ids of the calling thread and process. Every record needs all
// three, so they are cached: the broken-down time per thread and per second (local time
// conversion takes a process-wide lock in the C library), the ids until a fork.
#include "log_clock.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "logrid_trace.h"
#include "nuv_os_adapter.h"

namespace logrid {
namespace {

struct TimeCache {
    time_t second = -1;
    struct tm local = {};
};

thread_local TimeCache t_time;
thread_local unsigned long t_tid = 0;
std::atomic<unsigned long> g_pid{0};

// After a fork only the forking thread lives on, in a process with new ids.
void ResetIdsInChild()
{
    t_tid = 0;
    g_pid.store(0, std::memory_order_relaxed);
}

struct ForkHook {
    ForkHook() { pthread_atfork(nullptr, nullptr, ResetIdsInChild); }
} g_forkHook;

char *PutDigits(char *p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

}  // namespace

int FormatLocalTime(char *out, int size)
{
    if (out == nullptr || size <= 0) {
        return 0;
    }
    out[0] = '\0';
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        return 0;
    }
    TimeCache &c = t_time;
    if (c.second != tv.tv_sec) {
        if (localtime_r(&tv.tv_sec, &c.local) == nullptr) {
            c.second = -1;
            return 0;
        }
        c.second = tv.tv_sec;
    }
    const struct tm &t = c.local;
    int year = t.tm_year + 1900;
    int ms = static_cast<int>(tv.tv_usec / 1000);
    if (year < 1000 || year > 9999) {
        // Outside the fixed-width form: let the general formatter do it.
        int n = nuv_snprintf_s(out, size, size - 1, "%d-%02d-%02d %02d:%02d:%02d.%03d", year,
                               t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
        if (n <= 0) {
            out[0] = '\0';
            return 0;
        }
        return n;
    }
    constexpr int kLen = 23;  // "YYYY-MM-DD hh:mm:ss.mmm"
    if (size < kLen + 1) {
        return 0;
    }
    char *p = PutDigits(out, year, 4);
    *p++ = '-';
    p = PutDigits(p, t.tm_mon + 1, 2);
    *p++ = '-';
    p = PutDigits(p, t.tm_mday, 2);
    *p++ = ' ';
    p = PutDigits(p, t.tm_hour, 2);
    *p++ = ':';
    p = PutDigits(p, t.tm_min, 2);
    *p++ = ':';
    p = PutDigits(p, t.tm_sec, 2);
    *p++ = '.';
    p = PutDigits(p, ms, 3);
    *p = '\0';
    return kLen;
}

unsigned long CachedThreadId()
{
    if (t_tid == 0) {
        t_tid = static_cast<unsigned long>(syscall(SYS_gettid));
    }
    return t_tid;
}

unsigned long CachedProcessId()
{
    unsigned long pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = static_cast<unsigned long>(OSAK_GetPID());
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

}  // namespace logrid

void GetCurTime(char *buffer, int size)
{
    char text[64];
    int n = logrid::FormatLocalTime(text, sizeof(text));
    if (n <= 0 || buffer == nullptr || size <= n) {
        return;  // unavailable, or it does not fit: write nothing
    }
    nuv_memcpy_s(buffer, static_cast<size_t>(size), text, static_cast<size_t>(n) + 1);
}

unsigned long GetThreadID()
{
    return logrid::CachedThreadId();
}

unsigned long GetProcessID()
{
    return logrid::CachedProcessId();
}

int GetCurrentDir(char *buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return -1;
    }
    buffer[0] = '\0';
    if (size == 1) {
        return -1;
    }
    ssize_t n = readlink("/proc/self/exe", buffer, static_cast<size_t>(size) - 1);
    if (n <= 0 || n >= size - 1) {
        // readlink does not say whether it cut the link short: a full buffer may hold half a
        // path, which must not pass for a directory.
        buffer[0] = '\0';
        return -1;
    }
    buffer[n] = '\0';
    char *slash = strrchr(buffer, '/');
    if (slash == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    *slash = '\0';
    return 0;
}
