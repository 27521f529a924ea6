// Where a log file goes for the different forms of its path text.
#include "logrid_test_util.h"

using namespace logrid_test;

namespace {

// Runs the test body inside a fresh working directory and restores the old one.
class InDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        fs::current_path(dir_.Path());
    }
    void TearDown() override { fs::current_path(old_); }

    TempDir dir_;
    fs::path old_;
};

using LogPath = InDir;

TEST_F(LogPath, PathFormsLandInTheExpectedFile)
{
    fs::create_directories("sub/deep");
    struct Case {
        std::string path;  // as given to Logrid_Open
        std::string file;  // where the record must land, relative to the working directory
    };
    const Case cases[] = {
        {"bare.log", "bare.log"},
        {"rel/dir/made.log", "rel/dir/made.log"},
        {"./dot/./x.log", "dot/x.log"},
        {"sub/deep/../up.log", "sub/up.log"},
        {"win\\style\\w.log", "win/style/w.log"},
        {dir_.Path() + "/abs/a.log", "abs/a.log"},
        {dir_.Path() + "\\back\\b.log", "back/b.log"},
    };
    for (const Case &c : cases) {
        Logrid *log = Logrid_Open(c.path.c_str());
        ASSERT_NE(log, nullptr) << c.path;
        log->TraceOut("M", "F", "p.cpp", 1, E_LOG_INFO, "%s", c.path.c_str());
        std::string text = ReadFile(c.file);
        EXPECT_NE(text.find("]" + c.path + "\r\n"), std::string::npos)
            << c.path << " -> " << c.file;
    }
}

TEST_F(LogPath, ADirectoryThatCannotBeMadeFallsBackToLogMyLog)
{
    WriteFile("blocker", "a file where a directory should be");
    const std::string paths[] = {"blocker/x/y.log", std::string(300, 'd') + "/long.log"};
    for (const std::string &p : paths) {
        Logrid *log = Logrid_Open(p.c_str());
        ASSERT_NE(log, nullptr);
        log->TraceOut("M", "F", "p.cpp", 1, E_LOG_INFO, "fallback %zu", p.size());
        EXPECT_NE(ReadFile("Log/MyLog.log").find("]fallback " + std::to_string(p.size()) + "\r\n"),
                  std::string::npos)
            << p;
    }
}

}  // namespace
