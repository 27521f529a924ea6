// A log whose file could not be opened, or whose storage filled up: the lines logged meanwhile are
// counted, and once the cause ends the next line is in the file, after a note of how many went
// missing; whatever the storage refused, every line in the file is whole.
#include <limits.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>

#include "logrid_test_util.h"
#include "nuv_test_small_fs.h"

namespace logrid_test {
namespace {

// Takes every descriptor the process has left, under a limit lowered to a few above the highest
// one open (so that filling is quick), and gives them back when it goes.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 2;
        for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
            highest = std::max(highest, std::stoi(e.path().filename().string()));
        }
        struct rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(highest) + 16);
        setrlimit(RLIMIT_NOFILE, &low);
        const int base = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (base >= 0) {
            fds_.push_back(base);
            for (int fd; (fd = fcntl(base, F_DUPFD_CLOEXEC, 0)) >= 0;) {
                fds_.push_back(fd);
            }
            full_ = errno == EMFILE;
        }
    }
    ~NoDescriptorsLeft()
    {
        for (int fd : fds_) {
            close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    bool Full() const { return full_; }

private:
    struct rlimit saved_ = {};
    std::vector<int> fds_;
    bool full_ = false;
};

void Line(Logrid *log, const char *message)
{
    log->TraceOut("Mod", "Fn", "recover.cpp", 1, E_LOG_INFO, "%s", message);
}

// The lines of the file from its first header on: the header, the library's note that `dropped`
// lines went missing, then records with the messages `after`.
void ExpectPickedUp(const std::string &path, unsigned dropped,
                    const std::vector<std::string> &after)
{
    std::vector<std::string> lines = ReadLines(path);
    size_t header = 0;
    while (header < lines.size() && !std::regex_match(lines[header], HeaderRe())) {
        ++header;
    }
    ASSERT_LT(header, lines.size()) << "no line after the cause ended:\n" << ReadFile(path);
    lines.erase(lines.begin(), lines.begin() + header + 1);
    ASSERT_EQ(lines.size(), 1 + after.size()) << ReadFile(path);
    Record note;
    ASSERT_TRUE(MatchRecord(lines[0], &note)) << lines[0];
    EXPECT_EQ(note.level + "/" + note.module, "War/Logrid");
    EXPECT_EQ(note.message, std::to_string(dropped) + " lines dropped");
    for (size_t i = 0; i < after.size(); ++i) {
        Record r;
        ASSERT_TRUE(MatchRecord(lines[1 + i], &r)) << lines[1 + i];
        EXPECT_EQ(r.message, after[i]);
    }
}

// A pipe at the log's name gets no line, and is never opened (its other end would see a reader
// or a writer come and go at every line); once a regular file takes its place, the next line is
// in it. Closing and opening the log again, and a pause, change nothing meanwhile.
TEST(LogRecovery, APipeAtTheNameThenAFile)
{
    TempDir dir;
    const std::string path = dir / "app.log";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, path.c_str(), IN_OPEN), 0);
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    Line(log, "lost 1");
    Logrid_Close(log);
    log = Logrid_Open(path.c_str());
    Line(log, "lost 2");
    log->Pause();
    log->Resume();
    Line(log, "lost 3");
    char event[sizeof(struct inotify_event) + NAME_MAX + 1];
    EXPECT_LT(read(opens, event, sizeof(event)), 0) << "the pipe was opened";
    close(opens);

    ASSERT_EQ(unlink(path.c_str()), 0);
    WriteFile(path, "");
    Line(log, "after");
    Line(log, "after again");
    ExpectPickedUp(path, 3, {"after", "after again"});
}

// Last run's file is there when the first line comes while the process has no descriptor left.
TEST(LogRecovery, NoDescriptorLeftAtTheFirstLine)
{
    TempDir dir;
    const std::string path = dir / "app.log";
    WriteFile(path, "last run\r\n");
    Logrid *log = Logrid_Open(path.c_str());
    ASSERT_NE(log, nullptr);
    {
        NoDescriptorsLeft none;
        ASSERT_TRUE(none.Full());
        Line(log, "lost 1");
        Line(log, "lost 2");
    }
    Line(log, "after");
    EXPECT_EQ(ReadLines(path)[0], "last run\r");
    ExpectPickedUp(path, 2, {"after"});
}

// Last run's file ends in a cut line (the process died in a write, or a full disk kept a part it
// could not lose): the line is ended before the header, which starts a line of its own.
TEST(LogRecovery, ACutLineLeftInTheFileIsEndedFirst)
{
    for (const char *cut : {"cut sho", "cut short\r"}) {
        SCOPED_TRACE(cut);
        TempDir dir;
        const std::string path = dir / "app.log";
        WriteFile(path, std::string("whole\r\n") + cut);
        Logrid *log = Logrid_Open(path.c_str());
        ASSERT_NE(log, nullptr);
        Line(log, "next");
        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 4u) << ReadFile(path);
        EXPECT_EQ(lines[1], std::string(cut).substr(0, 9) + "\r");
        EXPECT_TRUE(std::regex_match(lines[2], HeaderRe())) << lines[2];
        Record r;
        ASSERT_TRUE(MatchRecord(lines[3], &r)) << lines[3];
        EXPECT_EQ(r.message, "next");
    }
}

// The log "app.log" on a 64 KiB file system of its own, through the id functions; the test is
// skipped where no such file system can be mounted.
class SmallDiskLog : public ::testing::Test {
protected:
    void Start(unsigned inodes, int maxSizeKB, int fileCount)
    {
        small_ = std::make_unique<nuvtest::SmallFileSystem>(dir_, 64, inodes);
        if (!small_->Why().empty()) {
            GTEST_SKIP() << small_->Why();
        }
        path_ = *small_ / "app.log";
        LogStartParam p{path_.c_str(), maxSizeKB, fileCount, E_LOG_DEBUG};
        id_ = Logrid_StartLog(&p);
        ASSERT_GT(id_, 0);
    }
    void TearDown() override
    {
        if (id_ > 0) {
            Logrid_CloseLog(id_);  // lets go of the file system
        }
    }

    TempDir dir_;
    std::unique_ptr<nuvtest::SmallFileSystem> small_;
    std::string path_;
    int id_ = 0;
};

// A file system that holds two files besides its root: a rotation moves the live file to
// app_1.log and cannot make a new one. Once the backup is gone, the next line opens the file.
TEST_F(SmallDiskLog, ARotationWhoseNewFileIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, 1, 1));
    if (IsSkipped()) {
        return;
    }
    const std::string backup = *small_ / "app_1.log";
    int lines = 0;
    while (!fs::exists(backup) && lines < 100) {
        Output(id_, "line %03d of about ninety bytes, a few of them to a kilobyte", lines++);
    }
    ASSERT_TRUE(fs::exists(backup));
    ASSERT_FALSE(fs::exists(path_)) << "the file system took a third file";
    Output(id_, "lost");
    ASSERT_EQ(unlink(backup.c_str()), 0);
    Output(id_, "after");
    // The line that rotated went missing too.
    ExpectPickedUp(path_, 2, {"after"});
}

// The file system filled up while lines are written, then freed: the file ends in a whole line
// while the storage refuses, and once it takes lines again, the note of the missing ones stands
// on its own line and every line in the file is whole.
TEST_F(SmallDiskLog, AFullDiskLeavesOnlyWholeLines)
{
    ASSERT_NO_FATAL_FAILURE(Start(0, 0, 0));
    if (IsSkipped()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(small_->FillLeaving("filler", 8192));
    // About 16 KB in lines of 60 to 200 bytes, whose ends fall anywhere in a page.
    constexpr int kLines = 120;
    for (int i = 0; i < kLines; ++i) {
        Output(id_, "line %03d %s", i, std::string(40 + i * 37 % 140, 'x').c_str());
    }
    const std::string full = ReadFile(path_);
    ASSERT_GT(full.size(), 0u);
    EXPECT_EQ(full.substr(full.size() - 2), "\r\n") << "the file ends in a cut line";

    ASSERT_EQ(unlink((*small_ / "filler").c_str()), 0);
    Output(id_, "after");
    // Every line whole; each gap in the numbers told by the notes before the next line.
    const std::vector<std::string> lines = ReadLines(path_);
    ASSERT_TRUE(std::regex_match(lines.at(0), HeaderRe())) << lines[0];
    int next = 0;       // the number of the next line logged
    int written = 0;    // of the numbered lines
    unsigned told = 0;  // lines the notes since the last numbered line tell of
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        Record r;
        ASSERT_TRUE(MatchRecord(lines[i], &r)) << "line " << i << ": " << lines[i];
        unsigned dropped = 0;
        int n = -1;
        char word[16] = "";
        if (sscanf(r.message.c_str(), "%u lines %15s", &dropped, word) == 2 &&
            std::string(word) == "dropped") {
            told += dropped;
            continue;
        }
        ASSERT_EQ(sscanf(r.message.c_str(), "line %d ", &n), 1) << lines[i];
        EXPECT_EQ(static_cast<unsigned>(n - next), told) << "lines missing before " << lines[i];
        next = n + 1;
        told = 0;
        ++written;
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kLines) << "the storage took every line";
    EXPECT_EQ(static_cast<unsigned>(kLines - next), told) << "missing at the end";
    Record after;
    ASSERT_TRUE(MatchRecord(lines.back(), &after)) << lines.back();
    EXPECT_EQ(after.message, "after");
}

}  // namespace
}  // namespace logrid_test
