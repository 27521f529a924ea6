// Many writers on one log, and a process that exits while its threads still log.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "logrid_test_util.h"

using namespace logrid_test;

extern char **environ;

TEST(Concurrency, SixteenThreadsWriteEveryRecordWholeExactlyOnce)
{
    TempDir dir;
    std::string path = dir / "many.log";
    constexpr int kThreads = 16;
    constexpr int kRecords = 10000;
    constexpr int kBackups = 100;
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    log->SetMaxSizeKB(1024);  // about 16 MB in all: rotation runs under contention too
    log->SetFileCount(kBackups);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([log, t] {
            for (int i = 0; i < kRecords; ++i) {
                log->TraceOut("Conc", "Writer", "conc.cpp", t, E_LOG_INFO, "t=%02d i=%05d %s", t, i,
                              "0123456789abcdefghijklmnopqrstuvwxyz");
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }

    std::vector<std::string> files;
    for (int n = kBackups; n >= 1; --n) {
        std::string f = dir / ("many_" + std::to_string(n) + ".log");
        if (fs::exists(f)) {
            files.push_back(f);
        }
    }
    ASSERT_FALSE(fs::exists(dir / ("many_" + std::to_string(kBackups) + ".log")));
    files.push_back(path);
    EXPECT_GT(files.size(), 10u);

    std::vector<int> next(kThreads, 0);  // per thread, the records appear in order
    std::set<std::string> tids;
    long total = 0;
    for (const std::string &f : files) {
        for (const std::string &l : ReadLines(f)) {
            if (std::regex_match(l, HeaderRe())) {
                continue;
            }
            Record r;
            ASSERT_TRUE(MatchRecord(l, &r)) << f << ": " << l;
            int t = -1;
            int i = -1;
            char tail[64] = "";
            ASSERT_EQ(sscanf(r.message.c_str(), "t=%d i=%d %63s", &t, &i, tail), 3) << l;
            ASSERT_EQ(std::string(tail), "0123456789abcdefghijklmnopqrstuvwxyz") << l;
            ASSERT_EQ(std::to_string(t), r.line) << l;
            ASSERT_EQ(i, next[t]) << "thread " << t << " in " << f;
            ++next[t];
            tids.insert(r.tid);
            ++total;
        }
    }
    EXPECT_EQ(total, static_cast<long>(kThreads) * kRecords);
    EXPECT_EQ(tids.size(), static_cast<size_t>(kThreads));
}

// Threads that log at once have their lines written together by whichever of them writes the
// log: still, every line is in the file when its own call returns. Each thread notes the file's
// size as its call returns; its line must end within it. Every fourth line is longer than a line
// built on the caller's stack.
TEST(Concurrency, EveryLineIsInTheFileWhenItsCallReturns)
{
    TempDir dir;
    const std::string path = dir / "returns.log";
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    constexpr int kThreads = 8;
    constexpr int kRecords = 400;
    const std::string longText(1100, 'y');
    // sizeAtReturn[t][i]: the file's size when thread t's call for record i returned.
    std::vector<std::vector<off_t>> sizeAtReturn(kThreads, std::vector<off_t>(kRecords, -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const int fd = open(path.c_str(), O_RDONLY);
            for (int i = 0; i < kRecords; ++i) {
                log->TraceOut("Conc", "Writer", "conc.cpp", t, E_LOG_INFO, "t=%d i=%d %s", t, i,
                              i % 4 == 0 ? longText.c_str() : "short");
                struct stat st;
                sizeAtReturn[t][i] = fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : -1;
            }
            if (fd >= 0) {
                close(fd);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }

    const std::string text = ReadFile(path);
    std::vector<int> next(kThreads, 0);
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        ASSERT_NE(nl, std::string::npos) << "a cut line at byte " << start;
        const std::string line = text.substr(start, nl - start);
        start = nl + 1;
        Record r;
        if (!MatchRecord(line, &r)) {
            continue;  // the header line
        }
        int t = -1;
        int i = -1;
        ASSERT_EQ(sscanf(r.message.c_str(), "t=%d i=%d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ++next[t];
        EXPECT_GE(sizeAtReturn[t][i], static_cast<off_t>(start))
            << "thread " << t << " record " << i << " returned before its line was written";
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kRecords));
}

// Sixty-four threads logging on one core: none of them is in its call for two seconds, whether
// its line is written by itself, by another thread with others' lines, or built in the log's
// shared line buffer (every sixteenth is longer than a line built on the stack). They log for a
// few seconds: a caller starved of the core showed within that time.
TEST(Concurrency, OnOneCoreNoCallLastsTwoSeconds)
{
    using Clock = std::chrono::steady_clock;
    // This thread's processors, given back at the end; the threads made meanwhile inherit one.
    struct Affinity {
        cpu_set_t saved;
        ~Affinity() { sched_setaffinity(0, sizeof(saved), &saved); }
    } affinity;
    ASSERT_EQ(sched_getaffinity(0, sizeof(affinity.saved), &affinity.saved), 0);
    int cpu = sched_getcpu();
    if (cpu < 0 || !CPU_ISSET(cpu, &affinity.saved)) {
        for (cpu = 0; !CPU_ISSET(cpu, &affinity.saved); ++cpu) {
        }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);

    TempDir dir;
    const std::string path = dir / "one.log";
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    log->SetMaxSizeKB(1024);
    log->SetFileCount(2);
    constexpr int kThreads = 64;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(4);
    const std::string longText(1100, 'y');
    std::vector<Clock::duration> longest(kThreads, Clock::duration::zero());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; Clock::now() < end; ++i) {
                const Clock::time_point start = Clock::now();
                log->TraceOut("Conc", "Writer", "conc.cpp", t, E_LOG_INFO, "t=%d i=%d %s", t, i,
                              i % 16 == 15 ? longText.c_str() : "short");
                longest[t] = std::max(longest[t], Clock::now() - start);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    const Clock::duration worst = *std::max_element(longest.begin(), longest.end());
    EXPECT_LT(worst, std::chrono::seconds(2))
        << "a call took " << std::chrono::duration<double>(worst).count() << " s";
}

// Settings and pauses from other threads while records are written: every line stays whole.
TEST(Concurrency, SettersAndPausesRaceWritersHarmlessly)
{
    TempDir dir;
    std::string path = dir / "race.log";
    Logrid *log = Logrid_Open(path.c_str());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i) {
            log->TraceOut("M", "F", "r.cpp", 1, static_cast<tagE_LOG_LEVEL>(i % 4), "record %d", i);
            log->FTraceOut("M", "F", "r.cpp", 2, (i & 1) != 0);
        }
        stop = true;
    });
    std::thread setter([&] {
        for (int i = 0; !stop; ++i) {
            log->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(i % 4));
            log->SetPrintTag((i & 1) != 0 ? "odd" : "even");
            log->SetMaxSizeKB(1 + i % 8);
            log->SetFileCount(1 + i % 3);
            log->SetPrintStrategy(LOGRID_PRINT_FILE);
            log->Pause();
            log->Resume();
            log->FlushLogToFile();
        }
    });
    writer.join();
    setter.join();
    for (const char *f : {"race.log", "race_1.log", "race_2.log", "race_3.log"}) {
        for (const std::string &l : ReadLines(dir / f)) {
            EXPECT_TRUE(std::regex_match(l, HeaderRe()) || MatchRecord(l)) << l;
        }
    }
}

namespace {

// Waits for the child at most `ms` milliseconds; its wait status, or -1 on a time-out.
int WaitChild(pid_t pid, int ms)
{
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        struct pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, ms);
        close(fd);
        if (ready != 1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? status : -1;
}

}  // namespace

// The process ends (static destructors run, the registry is torn down) while four threads
// keep writing, tracing, pausing and resuming. None of them may touch a freed object or a
// closed stream; the sanitizers turn any such access into a non-zero exit.
TEST(Concurrency, ExitWhileThreadsStillLogIsClean)
{
    TempDir dir;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> args = {LOGRID_EXIT_HELPER, dir.Path()};
        std::vector<char *> argv = nuvtest::OwnProgramArgv(args);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        int status = WaitChild(pid, 120000);
        ASSERT_NE(status, -1) << "helper did not finish";
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    int records = 0;
    for (const std::string &l : ReadLines(dir / "exit.log")) {
        EXPECT_TRUE(std::regex_match(l, HeaderRe()) || MatchRecord(l)) << l;
        records += MatchRecord(l) ? 1 : 0;
    }
    EXPECT_GT(records, 0);
}
