// A log whose name stands for something other than a regular file: the log writes nothing there
// and never waits for it, so that no line of any log of the process waits under the writers' one
// lock.
#include "logrid_test_util.h"
#include "nuv_test_fifo.h"
#include "nuv_test_file_kinds.h"

namespace logrid_test {
namespace {

// More than the 64 KiB a pipe holds before a writer waits for its reader.
constexpr int kFillLines = 1000;
constexpr int kFillLineBytes = 120;

int WriteLines(Logrid *log)
{
    const std::string text(kFillLineBytes, 'x');
    for (int i = 0; i < kFillLines; ++i) {
        log->TraceOut("Mod", "Fn", "src/unit.cpp", i, E_LOG_INFO, "%d %s", i, text.c_str());
    }
    return 0;
}

// Reads whatever a pipe holds until the call that writes into it has returned.
void DrainUntilDone(const std::string &pipe, nuvtest::CallOnThread &call)
{
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    char buf[4096];
    while (fd >= 0 && !call.Wait(1)) {
        while (read(fd, buf, sizeof(buf)) > 0) {
        }
    }
    if (fd >= 0) {
        close(fd);
    }
}

TEST(LogFileKinds, APipeADeviceOrAFolderGetsNoLineAndHoldsNoWriter)
{
    for (nuvtest::FileKind kind : nuvtest::kFileKinds) {
        SCOPED_TRACE(nuvtest::FileKindName(kind));
        TempDir dir;
        const std::string path = dir / "app.log";
        ASSERT_TRUE(nuvtest::MakeFileKind(path, kind));
        Logrid *log = Logrid_Open(path.c_str());
        ASSERT_NE(log, nullptr);
        nuvtest::CallOnThread write([log] { return WriteLines(log); });
        if (!write.Wait(nuvtest::kBoundMs)) {
            ADD_FAILURE() << "the log waits on what stands at its name";
            DrainUntilDone(path, write);
        }
        log->FlushLogToFile();
        EXPECT_EQ(nuvtest::DescriptorsOpenOn(path), 0) << "the log opened it";
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISREG(st.st_mode), false) << "it was replaced";
        // Another log of the process writes on meanwhile.
        const std::string other = dir / "other.log";
        Logrid *next = Logrid_Open(other.c_str());
        ASSERT_NE(next, nullptr);
        next->TraceOut("Mod", "Fn", "src/unit.cpp", 1, E_LOG_INFO, "after");
        EXPECT_NE(ReadFile(other).find("after\r\n"), std::string::npos);
        Logrid_Close(log);
    }
}

}  // namespace
}  // namespace logrid_test
