#ifndef NUV_TEST_FILE_LOCK_H_
#define NUV_TEST_FILE_LOCK_H_

// Another program on the device that locks a file of ours: a process of its own holding a POSIX
// lock (fcntl, the lock lockf takes) on the whole file for a while, a reader of another user
// (nobody, when the test runs as root) holding a read lock, or a writer a write lock. And calls
// made over and over on threads of their own meanwhile, with the longest each took.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nuv_test_files.h"

namespace nuvtest {

class FileLockHolder {
public:
    enum Kind { kReader, kWriter };

    // Returns once the other process holds the lock (Held) or failed to take it. It lets the
    // lock go holdMs after it took it and ends.
    FileLockHolder(const std::string &path, Kind kind, int holdMs)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            _exit(Hold(path, kind, holdMs, ready[1]));
        }
        close(ready[1]);
        struct pollfd p = {ready[0], POLLIN, 0};
        char c = 0;
        m_held = m_pid > 0 && poll(&p, 1, kBoundMs) == 1 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~FileLockHolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    FileLockHolder(const FileLockHolder &) = delete;
    FileLockHolder &operator=(const FileLockHolder &) = delete;

    bool Held() const { return m_held; }
    // Whether it let the lock go and ended within the bound.
    bool Gone()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        int status = -1;
        while (m_pid > 0 && std::chrono::steady_clock::now() < until) {
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
        }
        return m_pid < 0;
    }

private:
    // In the child: only calls that are safe after a fork of a threaded process.
    static int Hold(const std::string &path, Kind kind, int holdMs, int ready)
    {
        const int fd = open(path.c_str(), kind == kReader ? O_RDONLY : O_RDWR);
        if (fd < 0) {
            return 2;
        }
        if (kind == kReader && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 3;
        }
        struct flock fl = {};
        fl.l_type = kind == kReader ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file, however long it grows
        const bool held = fcntl(fd, F_SETLK, &fl) == 0;
        if (write(ready, held ? "y" : "n", 1) != 1 || !held) {
            return 4;
        }
        struct timespec hold = {holdMs / 1000, (holdMs % 1000) * 1000000L};
        while (nanosleep(&hold, &hold) != 0) {
        }
        fl.l_type = F_UNLCK;
        return fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 5;
    }

    pid_t m_pid = -1;
    bool m_held = false;
};

// Runs each call over and over on a thread of its own until Stop, and keeps the longest any
// call took.
class TimedCalls {
public:
    // call(thread, n): the n-th call on that thread; false ends that thread.
    TimedCalls(int threads, std::function<bool(int, int)> call) : m_call(std::move(call))
    {
        for (int t = 0; t < threads; ++t) {
            m_threads.emplace_back([this, t] {
                for (int n = 0; !m_stop.load(); ++n) {
                    const auto start = std::chrono::steady_clock::now();
                    const bool more = m_call(t, n);
                    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start);
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_longest = std::max(m_longest, took);
                    }
                    if (!more) {
                        break;
                    }
                }
            });
        }
    }
    ~TimedCalls() { Stop(); }
    TimedCalls(const TimedCalls &) = delete;
    TimedCalls &operator=(const TimedCalls &) = delete;

    // Ends the calls and returns the longest, in milliseconds.
    long Stop()
    {
        m_stop.store(true);
        for (std::thread &t : m_threads) {
            if (t.joinable()) {
                t.join();
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<long>(m_longest.count());
    }

private:
    std::function<bool(int, int)> m_call;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::chrono::milliseconds m_longest{0};
    std::vector<std::thread> m_threads;
};

}  // namespace nuvtest

#endif
