// Another program's lock on a log file: a reader of another user holding a read lock while the
// log writes, and a writer holding a write lock when the log opens the file. Eight threads log
// meanwhile; no call waits for the lock, and every line is in the file, once, each on a line of
// its own.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "logrid_test_util.h"
#include "nuv_test_file_lock.h"

namespace logrid_test {
namespace {

// The lock is held this long, and no call may take as long as the bound: a writer that waited
// for the lock took the whole hold.
constexpr int kHoldMs = 1500;
constexpr long kCallBoundMs = 1000;
constexpr int kThreads = 8;
constexpr int kMostLines = 5000;  // a thread's, at most: the file stays small

// Lines "t<thread> n<number>" of the threads, counted where they are whole; anything else but
// the header and the line before the lock is a fault (an empty line, a note of lost lines). The
// record prefix is not matched whole: a regular expression per line took seconds under the
// sanitizers.
std::map<std::pair<int, int>, int> ThreadLines(const std::string &path,
                                               std::vector<std::string> *other)
{
    static const std::string kAt = "[Inf][Mod][lock.cpp:2 Fn]";
    std::map<std::pair<int, int>, int> seen;
    for (const std::string &line : ReadLines(path)) {
        const size_t at = line.find(kAt);
        int t = -1, n = -1, end = 0;
        if (line[0] == '[' && line.back() == '\r' && at != std::string::npos &&
            sscanf(line.c_str() + at + kAt.size(), "t%d n%d\r%n", &t, &n, &end) == 2 &&
            at + kAt.size() + static_cast<size_t>(end) == line.size()) {
            ++seen[{t, n}];
        } else if (!std::regex_match(line, HeaderRe()) &&
                   line.find("[lock.cpp:1 Fn]before\r") == std::string::npos) {
            other->push_back(line);
        }
    }
    return seen;
}

TEST(ForeignLock, NoCallWaitsForAnotherProgramsLockAndNoLineIsLost)
{
    struct Case {
        const char *name;
        nuvtest::FileLockHolder::Kind kind;
        bool openUnderLock;  // the log opens the file while the lock is held
    };
    const Case cases[] = {
        {"a reader's read lock while the log writes", nuvtest::FileLockHolder::kReader, false},
        {"a writer's write lock when the log opens the file", nuvtest::FileLockHolder::kWriter,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "locked.log";
        WriteFile(path, "");
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);  // the reader may be another user
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        LogStartParam start{path.c_str(), 1024 * 1024, 0, E_LOG_DEBUG};
        int id = 0;
        Logrid *log = nullptr;
        const auto open = [&] {
            id = Logrid_StartLog(&start);
            log = Logrid_Open(path.c_str());
            ASSERT_NE(log, nullptr);
            log->TraceOut("Mod", "Fn", "lock.cpp", 1, E_LOG_INFO, "before");
        };
        if (!c.openUnderLock) {
            ASSERT_NO_FATAL_FAILURE(open());
        }
        nuvtest::FileLockHolder holder(path, c.kind, kHoldMs);
        ASSERT_TRUE(holder.Held());
        const auto opening = std::chrono::steady_clock::now();
        if (c.openUnderLock) {
            ASSERT_NO_FATAL_FAILURE(open());
        }
        const long openMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - opening)
                                                  .count());
        std::vector<int> logged(kThreads, 0);
        nuvtest::TimedCalls calls(kThreads, [&](int t, int n) {
            log->TraceOut("Mod", "Fn", "lock.cpp", 2, E_LOG_INFO, "t%d n%d", t, n);
            logged[t] = n + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pace, not a wait
            return n + 1 < kMostLines;
        });
        EXPECT_TRUE(holder.Gone());
        const long longest = calls.Stop();
        EXPECT_LT(openMs, kCallBoundMs);
        EXPECT_LT(longest, kCallBoundMs);
        Logrid_CloseLog(id);

        std::vector<std::string> other;
        const auto seen = ThreadLines(path, &other);
        size_t expected = 0;
        for (int t = 0; t < kThreads; ++t) {
            for (int n = 0; n < logged[t]; ++n) {
                auto it = seen.find({t, n});
                EXPECT_TRUE(it != seen.end() && it->second == 1) << "t" << t << " n" << n;
            }
            expected += static_cast<size_t>(logged[t]);
        }
        EXPECT_EQ(seen.size(), expected);
        EXPECT_EQ(other, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace logrid_test
