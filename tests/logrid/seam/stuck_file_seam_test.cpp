// A log file whose storage stops answering, held at the writer's internal gate as a network
// mount that hangs would hold its writes: the one caller whose own write is held stays in its
// call until the file answers and then returns with its line written; every other thread that
// logs goes on without waiting for it, other logs are written as before, lines that find the
// queue full are dropped and counted, the file says so once it answers, and a close never waits
// for it.

#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "log_write_gate.h"
#include "logrid_test_util.h"
#include "nuv_test_fifo.h"

namespace logrid_test {
namespace {

// Holds the writes into one file at the gate while held; counts the writes that reached it.
class WriteGate {
public:
    static WriteGate &Get()
    {
        static WriteGate s_gate;
        return s_gate;
    }
    static void Pass(const char *path)
    {
        WriteGate &g = Get();
        std::unique_lock<std::mutex> lock(g.mu_);
        if (g.held_.empty() || g.held_ != path) {
            return;
        }
        ++g.entered_;
        g.cv_.notify_all();
        g.cv_.wait(lock, [&] { return g.held_ != path; });
    }
    void Hold(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(mu_);
        held_ = path;
        entered_ = 0;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            held_.clear();
        }
        cv_.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(nuvtest::kBoundMs),
                            [&] { return entered_ > 0; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::string held_;
    int entered_ = 0;
};

// Whether a descriptor of this process is open on the file at `path`. Each descriptor is
// looked at through its /proc link, never used itself: the thread writing that log may close
// it meanwhile.
bool OpenInProcess(const std::string &path)
{
    struct stat target;
    if (stat(path.c_str(), &target) != 0) {
        return false;
    }
    bool open = false;
    for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
        struct stat st;
        if (stat(e.path().c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino) {
            open = true;
        }
    }
    return open;
}

// Declared after the calls a test starts, so that it lets the file answer before they are
// joined, whatever the test found.
struct ReleaseAtEnd {
    ~ReleaseAtEnd() { WriteGate::Get().Release(); }
};

class StuckFile : public ::testing::Test {
protected:
    void SetUp() override { logrid_SetWriteGate(&WriteGate::Pass); }
    void TearDown() override
    {
        WriteGate::Get().Release();
        held_.reset();
    }

    // A log on its own file, with one line written before the file stops answering.
    Logrid *Open(const std::string &name)
    {
        const std::string path = dir_ / name;
        Logrid *log = Logrid_Open(path.c_str());
        EXPECT_NE(log, nullptr);
        log->TraceOut("Mod", "Fn", "stuck.cpp", 1, E_LOG_INFO, "before");
        EXPECT_NE(ReadFile(path).find("]before\r\n"), std::string::npos);
        return log;
    }
    // Holds the writes into the file and logs into it from a thread of its own, with `held`:
    // that caller's own write is held at the gate. Its call stays until the file answers (see
    // AnswerAndCheckHeld).
    void Hold(const std::string &name, std::function<void()> held)
    {
        WriteGate::Get().Hold(dir_ / name);
        held_ = std::make_unique<nuvtest::CallOnThread>([held] {
            held();
            return 0;
        });
        ASSERT_TRUE(WriteGate::Get().WaitEntered());
    }
    void HoldWith(Logrid *log, const std::string &name, const std::string &message = "held")
    {
        Hold(name, [log, message] {
            log->TraceOut("Mod", "Fn", "stuck.cpp", 2, E_LOG_INFO, "%s", message.c_str());
        });
    }
    // The held caller is still in its call; once the file answers it returns, and by then its
    // line and every line queued behind it are in the file.
    void AnswerAndCheckHeld()
    {
        EXPECT_FALSE(held_->Done()) << "the caller whose write is held returned before its line";
        WriteGate::Get().Release();
        ASSERT_TRUE(held_->Wait(nuvtest::kBoundMs))
            << "the held caller stays after the file answers";
    }
    // The messages of the file's record lines, in order.
    std::vector<std::string> Messages(const std::string &name)
    {
        std::vector<std::string> out;
        for (const std::string &l : ReadLines(dir_ / name)) {
            Record r;
            if (MatchRecord(l, &r)) {
                out.push_back(r.message);
            }
        }
        return out;
    }

    TempDir dir_;
    std::unique_ptr<nuvtest::CallOnThread> held_;
};

// While one log's file does not answer, threads logging into it return (the held caller still
// in its write), long lines built in the log's shared line buffer too, and another log of the
// process is written as ever: its line is in its file when its call returns. Once the file
// answers, the held caller writes every line queued meanwhile, in each thread's order, before it
// returns.
TEST_F(StuckFile, ThreadsThatLogGoOnAndOtherLogsAreWritten)
{
    Logrid *stuck = Open("stuck.log");
    Logrid *other = Open("other.log");
    // Longer than a line built on the caller's stack: built in the log's line buffer.
    const std::string longText(1500, 'x');
    const std::string held = "held " + longText;
    ASSERT_NO_FATAL_FAILURE(HoldWith(stuck, "stuck.log", held));

    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    auto message = [&](int t, int i) {
        return "t" + std::to_string(t) + " " + std::to_string(i) + (i % 5 == 0 ? longText : "");
    };
    std::vector<std::unique_ptr<nuvtest::CallOnThread>> calls;
    for (int t = 0; t < kThreads; ++t) {
        calls.push_back(std::make_unique<nuvtest::CallOnThread>([stuck, t, &message] {
            for (int i = 0; i < kLines; ++i) {
                stuck->TraceOut("Mod", "Fn", "stuck.cpp", 3, E_LOG_INFO, "%s",
                                message(t, i).c_str());
            }
            return 0;
        }));
    }
    ReleaseAtEnd release;
    for (auto &c : calls) {
        EXPECT_TRUE(c->Wait(nuvtest::kBoundMs)) << "a thread waits for the stuck file";
    }
    other->TraceOut("Mod", "Fn", "stuck.cpp", 4, E_LOG_INFO, "meanwhile");
    EXPECT_NE(ReadFile(dir_ / "other.log").find("]meanwhile\r\n"), std::string::npos);
    EXPECT_EQ(Messages("stuck.log"), std::vector<std::string>({"before"}));

    ASSERT_NO_FATAL_FAILURE(AnswerAndCheckHeld());
    const std::vector<std::string> got = Messages("stuck.log");
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "before");
    EXPECT_EQ(got[1], held);
    std::vector<int> next(kThreads, 0);
    for (size_t i = 2; i < got.size(); ++i) {
        int t = -1;
        ASSERT_EQ(sscanf(got[i].c_str(), "t%d ", &t), 1) << got[i];
        ASSERT_TRUE(t >= 0 && t < kThreads) << got[i];
        EXPECT_EQ(got[i], message(t, next[t]++));
    }
    EXPECT_EQ(got.size(), 2u + kThreads * kLines) << "lines were lost while the queue had room";
}

// Lines that find the queue full while the file does not answer are dropped; once it answers,
// what was queued is written in order, then one line tells how many went missing, and a line
// logged afterwards is in the file again when its call returns.
TEST_F(StuckFile, LinesThatFindTheQueueFullAreDroppedAndCounted)
{
    Logrid *log = Open("full.log");
    ASSERT_NO_FATAL_FAILURE(HoldWith(log, "full.log"));
    constexpr int kLines = 1000;  // of about 330 bytes each: far more than a queue holds
    const std::string filler(250, 'x');
    nuvtest::CallOnThread write([&] {
        for (int i = 0; i < kLines; ++i) {
            log->TraceOut("Mod", "Fn", "stuck.cpp", 5, E_LOG_INFO, "%d %s", i, filler.c_str());
        }
        return 0;
    });
    ReleaseAtEnd release;
    ASSERT_TRUE(write.Wait(nuvtest::kBoundMs)) << "the lines wait for the stuck file";

    // Once the file answers, the held caller writes the queue and tells of the rest; then a line
    // is in the file again when its call returns.
    ASSERT_NO_FATAL_FAILURE(AnswerAndCheckHeld());
    log->TraceOut("Mod", "Fn", "stuck.cpp", 6, E_LOG_INFO, "after");
    const std::vector<std::string> got = Messages("full.log");
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "before");
    EXPECT_EQ(got[1], "held");
    EXPECT_EQ(got.back(), "after");
    int queued = 0;
    for (size_t i = 2; i + 2 < got.size(); ++i, ++queued) {
        EXPECT_EQ(got[i], std::to_string(queued) + " " + filler);
    }
    std::smatch m;
    const std::string &note = got[got.size() - 2];
    ASSERT_TRUE(std::regex_match(note, m, std::regex(R"((\d+) lines dropped)"))) << note;
    EXPECT_GT(queued, 0);
    EXPECT_EQ(queued + std::stoi(m[1]), kLines);
    // The note is a record line of the library's own.
    EXPECT_NE(ReadFile(dir_ / "full.log").find("[War][Logrid][log_file.cpp:"), std::string::npos);
}

// A log closed through its id while its file does not answer, from the thread that is not
// writing it: the close returns at once, and the held caller finishes the log once the file
// answers: its line is written and the file closed when its call returns.
TEST_F(StuckFile, CloseDoesNotWaitForTheFile)
{
    const std::string path = dir_ / "closed.log";
    WriteFile(path, "");
    LogStartParam p{path.c_str(), 0, 0, E_LOG_DEBUG};
    const int id = Logrid_StartLog(&p);
    ASSERT_GT(id, 0);
    auto output = [id](const char *text) { Output(id, "%s", text); };
    output("before");
    ASSERT_NE(ReadFile(path).find("]before\r\n"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Hold("closed.log", [output] { output("queued"); }));

    nuvtest::CallOnThread close([id] {
        Logrid_CloseLog(id);
        return 0;
    });
    ReleaseAtEnd release;
    EXPECT_TRUE(close.Wait(nuvtest::kBoundMs)) << "the close waits for the stuck file";
    EXPECT_EQ(ReadFile(path).find("]queued\r\n"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(AnswerAndCheckHeld());
    EXPECT_NE(ReadFile(path).find("]queued\r\n"), std::string::npos);
    EXPECT_FALSE(OpenInProcess(path));
}

}  // namespace
}  // namespace logrid_test
