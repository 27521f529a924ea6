// Two processes logging into one file on storage that fills up: the storage cuts a line short,
// and the writer whose line it is ends it where it stands instead of cutting it off or writing
// its rest later, since the other writer's lines may already follow it. The other writer ends
// such a line first when it finds it at the file's end. No writer touches the other's lines,
// every line in the file is whole or a line cut short and ended, and each writer's lines are
// each in the file or told by its own notes, which are whole. The writers are held at the
// writer's internal gate where the storage cut a line, as a writer taken off the processor
// there would be.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log_file.h"
#include "log_write_gate.h"
#include "logrid_test_util.h"
#include "nuv_test_small_fs.h"

namespace logrid_test {
namespace {

void Put(Logrid *log, const std::string &message)
{
    log->TraceOut("Mod", "Fn", "shared.cpp", 1, E_LOG_INFO, "%s", message.c_str());
}

// Line n of writer w: 60 to 200 bytes, whose ends fall anywhere in a page.
std::string WriterLine(int w, int n)
{
    char head[32];
    snprintf(head, sizeof(head), "w%d line %03d ", w, n);
    return head + std::string(static_cast<size_t>(20 + n * 37 % 140), 'x');
}

// What one writer left in a shared file: its numbered lines whole in it, the lines its notes
// tell of, its other whole lines and its lines cut short (and ended).
struct Left {
    std::set<int> whole;
    unsigned told = 0;
    std::vector<std::string> others;
    int cut = 0;
};

// Whether `message` is a strict beginning of a message writer w logs: a numbered line, a note of
// missing lines or one of `known`.
bool CutShort(const std::string &message, int w, const std::vector<std::string> &known)
{
    auto begins = [&](const std::string &whole) {
        return message.size() < whole.size() && whole.compare(0, message.size(), message) == 0;
    };
    for (int n = 0; n < 1000; ++n) {
        if (begins(WriterLine(w, n))) {
            return true;
        }
    }
    const size_t digits = message.find_first_not_of("0123456789");
    if (digits == std::string::npos ||
        (digits > 0 && begins(message.substr(0, digits) + " lines dropped"))) {
        return true;
    }
    return std::any_of(known.begin(), known.end(), begins);
}

// Reads a file that several processes wrote (`pids`: writer 0, 1, ...; `known`: the messages
// they log besides their numbered lines). Every line is a header line, a whole record of one of
// the writers (a numbered line of its own, a note of its missing lines or another line) or a
// line cut short and ended where it stood: the start of one header or record, nothing after it.
// A line end is written only where a line was cut: no line is empty.
std::map<int, Left> ReadShared(const std::string &path, const std::vector<pid_t> &pids,
                               const std::vector<std::string> &known)
{
    static const std::regex start(std::string(R"(\[)") + kTimeRe + R"(\]|Logrid\(v3\.0\))");
    std::map<int, Left> left;
    for (const std::string &line : ReadLines(path)) {
        if (std::regex_match(line, HeaderRe())) {
            continue;
        }
        EXPECT_NE(line, "\r") << "an empty line";
        Record r;
        const auto pid = MatchRecord(line, &r) ? std::find(pids.begin(), pids.end(),
                                                           static_cast<pid_t>(std::stol(r.pid)))
                                               : pids.end();
        if (pid != pids.end()) {
            const int w = static_cast<int>(pid - pids.begin());
            Left &mine = left[w];
            unsigned dropped = 0;
            int n = -1;
            char word[16] = "";
            if (r.module == "Logrid" &&
                sscanf(r.message.c_str(), "%u lines %15s", &dropped, word) == 2 &&
                std::string(word) == "dropped") {
                mine.told += dropped;
            } else if (sscanf(r.message.c_str(), "w%*d line %d ", &n) == 1 &&
                       r.message == WriterLine(w, n)) {
                EXPECT_TRUE(mine.whole.insert(n).second) << "twice: " << line;
            } else if (CutShort(r.message, w, known)) {
                ++mine.cut;
            } else {
                mine.others.push_back(r.message);
            }
            continue;
        }
        std::smatch m;
        const std::string rest = line.substr(1);
        EXPECT_TRUE(line[0] == '[' || line[0] == 'L') << "torn: " << line;
        EXPECT_FALSE(std::regex_search(rest, m, start)) << "torn: " << line;
    }
    return left;
}

// A pipe between the test and a child, one byte a message; a wait for one is bounded.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (int f : fd) {
            if (f >= 0) {
                close(f);
            }
        }
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    void Tell() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
    bool Heard()
    {
        struct pollfd p = {fd[0], POLLIN, 0};
        char c;
        return poll(&p, 1, nuvtest::kBoundMs) == 1 && read(fd[0], &c, 1) == 1;
    }
};

// A child process that runs `body` and exits with its result; one still there when the test
// ends (a failed check left it stopped or waiting) is ended then.
class ChildProcess {
public:
    template <typename Body>
    explicit ChildProcess(Body body) : m_pid(fork())
    {
        if (m_pid == 0) {
            _exit(body());
        }
        EXPECT_GT(m_pid, 0);
    }
    ~ChildProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t Pid() const { return m_pid; }
    bool Stopped()
    {
        int status = -1;
        return waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    // Waits for its end (it ends on its own: its waits are bounded).
    bool ExitedCleanly()
    {
        int status = -1;
        const bool exited = waitpid(m_pid, &status, 0) == m_pid;
        if (exited) {
            m_pid = -1;
        }
        return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid;
};

// Two processes that start logging together into a new file, two threads each: every line of
// each is in the file, whole and once, and no line is empty. With `refused`, every lock on the
// file fails in both, as on a file system without open file description locks.
constexpr int kStartThreads = 2, kStartLines = 200;

void TwoWritersStartTogether(const std::string &path, bool refused)
{
    Pipe ready[2], go[2];
    std::unique_ptr<ChildProcess> writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = std::make_unique<ChildProcess>([&, w] {
            logrid_SetLocksRefused(refused);
            ready[w].Tell();
            if (!go[w].Heard()) {
                return 3;
            }
            Logrid *log = Logrid_Open(path.c_str());
            std::vector<std::thread> threads;
            for (int t = 0; t < kStartThreads; ++t) {
                threads.emplace_back([log, w, t] {
                    for (int n = t; n < kStartLines; n += kStartThreads) {
                        Put(log, WriterLine(w, n));
                    }
                });
            }
            for (std::thread &t : threads) {
                t.join();
            }
            return 0;
        });
    }
    ASSERT_TRUE(ready[0].Heard() && ready[1].Heard());
    go[0].Tell();
    go[1].Tell();
    const std::vector<pid_t> pids = {writers[0]->Pid(), writers[1]->Pid()};
    for (int w = 0; w < 2; ++w) {
        EXPECT_TRUE(writers[w]->ExitedCleanly()) << "writer " << w;
    }
    const std::map<int, Left> left = ReadShared(path, pids, {});
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        const Left mine = left.count(w) != 0 ? left.at(w) : Left{};
        EXPECT_EQ(mine.whole.size(), static_cast<size_t>(kStartLines));
        EXPECT_EQ(mine.told, 0u);
        EXPECT_EQ(mine.cut, 0);
        EXPECT_EQ(mine.others, std::vector<std::string>{});
    }
}

// Each writer that opens the file while the other may be in a write, 20 times: one that looked
// at the file's end while the other's write was under way (a write across a page shows its first
// part first) took it for a cut line and ended it, an empty line once that write was done.
TEST(SharedStart, TwoWritersStartingTogetherOnANewFileLeaveNoEmptyLine)
{
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        TwoWritersStartTogether(dir / "new.log", false);
    }
}

// Where the file system refuses the locks, a writer cannot tell whether others write the file,
// nor keep them out while it looks at its end: it looks at its own cut lines only.
TEST(SharedStart, TwoWritersWithTheLocksRefusedLeaveNoEmptyLine)
{
    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        TwoWritersStartTogether(dir / "unlocked.log", true);
    }
}

// A writer of ours stopped in its turn (the test holds the turn here as that writer would): the
// log waits for it once, kLockWaitNs at most, then writes without it, every line at once and into
// the file. Waiting at every write had taken 100 waits for 100 lines.
TEST(TurnHeld, AWriterStoppedInItsTurnCostsOneWaitAndNoLine)
{
    constexpr int kLines = 100;
    TempDir dir;
    const std::string path = dir / "turn.log";
    WriteFile(path, "");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock turn = {};
    turn.l_type = F_WRLCK;
    turn.l_whence = SEEK_SET;
    turn.l_start = logrid::kTurnAt;
    turn.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &turn), 0);
    LogStartParam start{path.c_str(), 0, 0, E_LOG_DEBUG};
    const int id = Logrid_StartLog(&start);
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    const auto begin = std::chrono::steady_clock::now();
    for (int n = 0; n < kLines; ++n) {
        Put(log, WriterLine(0, n));
    }
    const long tookMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - begin)
                                              .count());
    EXPECT_LT(tookMs, static_cast<long>(logrid::kLockWaitNs / 1000000 * 20));
    Logrid_CloseLog(id);
    close(fd);
    const std::map<int, Left> left = ReadShared(path, {getpid()}, {});
    EXPECT_EQ(left.count(0) != 0 ? left.at(0).whole.size() : 0u, static_cast<size_t>(kLines));
}

class SharedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        small_ = std::make_unique<nuvtest::SmallFileSystem>(dir_, 64);
        if (!small_->Why().empty()) {
            GTEST_SKIP() << small_->Why();
        }
        path_ = *small_ / "shared.log";
    }
    void TearDown() override
    {
        if (id_ > 0) {
            Logrid_CloseLog(id_);  // lets go of the file system
        }
    }

    int id_ = 0;
    TempDir dir_;
    std::unique_ptr<nuvtest::SmallFileSystem> small_;
    std::string path_;
};

// Two processes log 150 lines each into the file, the first 40 while it is full, the rest while
// it is filled and freed every few milliseconds; a writer whose line the storage cut is held a
// moment there, as one taken off the processor would be, while the other goes on.
TEST_F(SharedFile, TwoProcessesOnAFillingDiskKeepEachOthersLines)
{
    // The lines written on the full disk are more than the slack of the file's last page can
    // take, however a loaded machine schedules the writers and the filling.
    constexpr int kLines = 150, kOnFull = 40;
    Pipe opened[2], go[2], full[2], goOn[2], done[2], end[2];
    std::unique_ptr<ChildProcess> writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = std::make_unique<ChildProcess>([&, w] {
            logrid_SetCutGate(
                [](const char *) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
            Logrid *log = Logrid_Open(path_.c_str());
            Put(log, WriterLine(w, 0));
            opened[w].Tell();
            if (!go[w].Heard()) {
                return 3;
            }
            for (int n = 1; n < kLines; ++n) {
                Put(log, WriterLine(w, n));
                if (n == kOnFull) {
                    full[w].Tell();
                    if (!goOn[w].Heard()) {
                        return 5;
                    }
                }
            }
            done[w].Tell();
            if (!end[w].Heard()) {
                return 4;
            }
            Put(log, "end");
            return 0;
        });
    }
    ASSERT_TRUE(opened[0].Heard() && opened[1].Heard());
    // Both have the file open; a writer looks up who else has it open at its first write once
    // kProbeNs have passed since its last look (its first line at the latest), and that wait is
    // what this one gives them.
    std::this_thread::sleep_for(std::chrono::nanoseconds(logrid::kProbeNs * 2));
    // Full while both write their first lines, then filled and freed until both have written
    // the rest.
    const std::string filler = *small_ / "filler";
    const std::string block(64 * 1024, 'f');
    const auto fill = [&] {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) {
            close(fd);
        }
    };
    fill();
    for (Pipe &p : go) {
        p.Tell();
    }
    for (Pipe &p : full) {
        EXPECT_TRUE(p.Heard()) << "a writer did not write its lines on the full disk";
    }
    for (Pipe &p : goOn) {
        p.Tell();
    }
    struct pollfd ends[2] = {{done[0].fd[0], POLLIN, 0}, {done[1].fd[0], POLLIN, 0}};
    int finished = 0;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(nuvtest::kBoundMs);
    for (bool first = true; finished < 2 && std::chrono::steady_clock::now() < until;
         first = false) {
        if (!first) {
            fill();
        }
        for (int phase = 0; phase < 2; ++phase) {
            if (poll(ends, 2, 1) > 0) {
                for (struct pollfd &e : ends) {
                    char c;
                    if ((e.revents & POLLIN) != 0 && read(e.fd, &c, 1) == 1) {
                        ++finished;
                        e.fd = -1;
                    }
                }
            }
            if (phase == 0) {
                unlink(filler.c_str());
            }
        }
    }
    unlink(filler.c_str());
    EXPECT_EQ(finished, 2) << "the writers did not finish";
    const std::vector<pid_t> pids = {writers[0]->Pid(), writers[1]->Pid()};
    for (int w = 0; w < 2; ++w) {
        end[w].Tell();
        EXPECT_TRUE(writers[w]->ExitedCleanly()) << "writer " << w;
    }

    const std::map<int, Left> left = ReadShared(path_, pids, {"end"});
    size_t whole = 0;
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        const Left mine = left.count(w) != 0 ? left.at(w) : Left{};
        EXPECT_EQ(mine.whole.size() + mine.told, static_cast<size_t>(kLines));
        EXPECT_EQ(mine.others, std::vector<std::string>({"end"}));
        whole += mine.whole.size();
    }
    EXPECT_LT(whole, 2u * kLines) << "the storage took every line";
}

// A writer stopped (SIGSTOP) right after the storage cut its line, before it did anything about
// it, while the other writes 10 lines into the file freed meanwhile: the 10 lines stand whole,
// each on a line of its own, and the stopped writer, once it goes on, neither takes them away
// nor writes the rest of its line behind them.
TEST_F(SharedFile, AWriterStoppedAtItsCutLineLeavesTheOthersLinesWhole)
{
    Pipe opened, go, stopping;
    ChildProcess cut([&] {
        Logrid *log = Logrid_Open(path_.c_str());
        Put(log, "before");
        opened.Tell();
        if (!go.Heard()) {
            return 3;
        }
        static int s_stopping = -1;
        s_stopping = stopping.fd[1];
        logrid_SetCutGate([](const char *) {
            logrid_SetCutGate(nullptr);
            if (write(s_stopping, "x", 1) == 1) {
                raise(SIGSTOP);
            }
        });
        // Longer than the room left in the file's last page.
        Put(log, "cut " + std::string(6000, 'c'));
        Put(log, "after");
        return 0;
    });
    ASSERT_TRUE(opened.Heard());
    LogStartParam start{path_.c_str(), 0, 0, E_LOG_DEBUG};
    id_ = Logrid_StartLog(&start);
    Logrid *log = Logrid_Open(path_.c_str());
    ASSERT_NE(log, nullptr);
    Put(log, "other before");
    ASSERT_NO_FATAL_FAILURE(small_->FillLeaving("filler", 0));
    go.Tell();
    ASSERT_TRUE(stopping.Heard()) << "the storage took the whole line";
    ASSERT_TRUE(cut.Stopped());
    ASSERT_EQ(unlink((*small_ / "filler").c_str()), 0);
    for (int n = 0; n < 10; ++n) {
        Put(log, WriterLine(1, n));
    }
    const pid_t stoppedPid = cut.Pid();
    ASSERT_EQ(kill(stoppedPid, SIGCONT), 0);
    EXPECT_TRUE(cut.ExitedCleanly());
    Put(log, "other after");

    const std::string cutLine = "cut " + std::string(6000, 'c');
    const std::map<int, Left> left = ReadShared(
        path_, {stoppedPid, getpid()}, {"before", cutLine, "after", "other before", "other after"});
    const Left stopped = left.count(0) != 0 ? left.at(0) : Left{};
    const Left other = left.count(1) != 0 ? left.at(1) : Left{};
    EXPECT_EQ(other.whole, std::set<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << ReadFile(path_);
    EXPECT_EQ(other.told, 0u);
    EXPECT_EQ(other.others, std::vector<std::string>({"other before", "other after"}));
    EXPECT_EQ(stopped.others, std::vector<std::string>({"before", "after"}));
    EXPECT_EQ(stopped.cut, 1) << "the part of the cut line the storage took stays, ended";
    EXPECT_EQ(stopped.told, 1u) << "the cut line is told";
}

}  // namespace
}  // namespace logrid_test
