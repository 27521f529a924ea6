#ifndef NUV_TEST_FIFO_H_
#define NUV_TEST_FIFO_H_

// A named pipe that nobody reads or writes: whoever opens it for reading or writing waits for
// the other end, as on a full pipe or a mount that does not answer. Calls that may wait on it
// run on threads of their own, so the test waits for each only as long as it chooses; at its
// end the pipe frees every waiter (also a writer waiting for room) and the threads are joined.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nuv_test_files.h"

namespace nuvtest {

// One call on a thread of its own: its answer, and how long it took from its start.
class CallOnThread {
public:
    explicit CallOnThread(std::function<int()> call)
        : thread_([this, call] {
              const auto start = std::chrono::steady_clock::now();
              const int result = call();
              const auto took = std::chrono::steady_clock::now() - start;
              {
                  std::lock_guard<std::mutex> lock(mu_);
                  result_ = result;
                  tookUs_ = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
                  done_ = true;
              }
              cv_.notify_all();
          })
    {
    }
    ~CallOnThread() { thread_.join(); }
    CallOnThread(const CallOnThread &) = delete;
    CallOnThread &operator=(const CallOnThread &) = delete;

    // Whether the call returned within `ms`.
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
    }
    bool Done()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return done_;
    }
    // Once it returned: its answer and its time in milliseconds.
    int Result()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return result_;
    }
    double TookMs()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return static_cast<double>(tookUs_) / 1000.0;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    int result_ = -1;
    int64_t tookUs_ = 0;
    std::thread thread_;  // last: it starts once the members it sets are made
};

class BlockingFifo {
public:
    explicit BlockingFifo(std::string path) : path_(std::move(path))
    {
        // Whatever a waiter writes after the pipe freed it fails (EPIPE), and must not end the
        // test program.
        signal(SIGPIPE, SIG_IGN);
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        EXPECT_TRUE(made_) << path_;
    }
    // Frees whatever waits on the pipe (and on the other pipes named by AlsoFree), joins the
    // calls, removes the pipe.
    ~BlockingFifo()
    {
        const bool freed = Eventually(
            [&] {
                Free();
                for (BlockingFifo *other : others_) {
                    other->Free();
                }
                for (auto &call : calls_) {
                    if (!call->Done()) {
                        return false;
                    }
                }
                return true;
            },
            kBoundMs);
        EXPECT_TRUE(freed) << "a call still waits on " << path_;
        calls_.clear();
        if (made_) {
            unlink(path_.c_str());
        }
    }
    BlockingFifo(const BlockingFifo &) = delete;
    BlockingFifo &operator=(const BlockingFifo &) = delete;

    const std::string &Path() const { return path_; }
    // Whether it is still there as a pipe (nothing removed or replaced it).
    bool StillAPipe() const
    {
        struct stat st;
        return stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    // Starts a call that may wait on the pipe; it is joined once the pipe has freed it.
    CallOnThread &Run(std::function<int()> call)
    {
        calls_.push_back(std::make_unique<CallOnThread>(std::move(call)));
        return *calls_.back();
    }
    // The calls of this pipe may also wait on the other, which must outlive this one: it is
    // freed with this one's.
    void AlsoFree(BlockingFifo &other) { others_.push_back(&other); }

private:
    // Opening both ends at once never waits, and wakes an open waiting for either end; what
    // is in the pipe is read away, so that a writer waiting for room (one that holds a reading
    // end itself) goes on; closing again makes a waiting read see the end of the file and a
    // write fail. A call that opens the pipe once more is freed on the next turn.
    void Free()
    {
        const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) {
            return;
        }
        char sink[4096];
        while (read(fd, sink, sizeof(sink)) > 0) {
        }
        close(fd);
    }

    std::string path_;
    bool made_ = false;
    std::list<std::unique_ptr<CallOnThread>> calls_;
    std::vector<BlockingFifo *> others_;
};

}  // namespace nuvtest

#endif
