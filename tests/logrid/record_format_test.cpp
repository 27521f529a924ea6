// The file format: header line, record lines, trace lines, level filter and the buffer
// limit.
#include <sys/syscall.h>

#include "logrid_test_util.h"
#include "nuv_android_log.h"

using namespace logrid_test;

TEST(RecordFormat, EveryLineMatchesTheRecordFormatAndTheHeaderIsExact)
{
    TempDir dir;
    std::string path = dir / "app.log";
    Logrid *log = StartLog(path);
    ASSERT_NE(log, nullptr);
    std::string before = LocalSeconds();
    log->TraceOut("Mod", "Fn", "src/a/unit", 12, E_LOG_INFO, "x=%d", 5);
    log->TraceOut("", "Fn2", "unit.cpp", 7, E_LOG_ERROR, "%s", "no module");
    log->TraceOut("Mod", "Fn3", "b\\c\\win.cpp", 99, E_LOG_WARNING, "%s", "");
    log->TraceOut("Mod", "Fn4", "d.cpp", 1, E_LOG_DEBUG, L"wide %ls %d", L"text", 3);
    log->FTraceOut("Mod", "Fn5", "e.cpp", 2, true);
    log->FTraceOut("Mod", "Fn5", "e.cpp", 3, false);
    std::string after = LocalSeconds();

    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 7u);
    ASSERT_TRUE(std::regex_match(lines[0], HeaderRe())) << lines[0];
    std::string headerTime = lines[0].substr(strlen("Logrid(v3.0), Begin Time:"), 19);
    EXPECT_LE(before, headerTime);
    EXPECT_GE(after, headerTime);

    struct Expect {
        const char *level, *module, *base, *line, *function, *message;
    };
    const Expect expected[] = {
        {"Inf", "Mod", "unit", "12", "Fn", "x=5"},
        {"Err", "", "unit.cpp", "7", "Fn2", "no module"},
        {"War", "Mod", "win.cpp", "99", "Fn3", ""},
        {"Dbg", "Mod", "d.cpp", "1", "Fn4", "Content:wide text 3"},
        {"Dbg", "Mod", "e.cpp", "2", "Fn5", "[Enter]"},
        {"Dbg", "Mod", "e.cpp", "3", "Fn5", "[Leave]"},
    };
    const std::string pid = std::to_string(getpid());
    const std::string tid = std::to_string(syscall(SYS_gettid));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const std::string &l = lines[i + 1];
        Record r;
        ASSERT_TRUE(MatchRecord(l, &r)) << l;
        EXPECT_LE(before, r.time.substr(0, 19));
        EXPECT_GE(after, r.time.substr(0, 19));
        EXPECT_EQ(r.pid, pid);
        EXPECT_EQ(r.tid, tid);
        EXPECT_EQ(r.level, expected[i].level) << l;
        EXPECT_EQ(r.module, expected[i].module) << l;
        EXPECT_EQ(r.base, expected[i].base) << l;
        EXPECT_EQ(r.line, expected[i].line) << l;
        EXPECT_EQ(r.function, expected[i].function) << l;
        EXPECT_EQ(r.message, expected[i].message) << l;
    }
    // Without a module the module block is left out entirely.
    EXPECT_NE(lines[2].find("][Err][unit.cpp:7 Fn2]no module"), std::string::npos) << lines[2];
}

TEST(RecordFormat, RecordsAboveThePrintLevelAreDroppedAndTracesNeedLevelThree)
{
    for (int printLevel = E_LOG_ERROR; printLevel <= E_LOG_DEBUG; ++printLevel) {
        TempDir dir;
        std::string path = dir / "lvl.log";
        Logrid *log = StartLog(path, printLevel);
        for (int level = E_LOG_ERROR; level <= E_LOG_DEBUG; ++level) {
            log->TraceOut("M", "F", "f.cpp", level, static_cast<tagE_LOG_LEVEL>(level), "level %d",
                          level);
        }
        log->FTraceOut("M", "F", "f.cpp", 9, true);
        std::vector<std::string> lines = ReadLines(path);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines[0], HeaderRe()));
        std::vector<std::string> messages;
        for (size_t i = 1; i < lines.size(); ++i) {
            Record r;
            ASSERT_TRUE(MatchRecord(lines[i], &r)) << lines[i];
            messages.push_back(r.message);
        }
        std::vector<std::string> want;
        for (int level = 0; level <= printLevel; ++level) {
            want.push_back("level " + std::to_string(level));
        }
        if (printLevel == E_LOG_DEBUG) {
            want.push_back("[Enter]");
        }
        EXPECT_EQ(messages, want) << "print level " << printLevel;
    }
}

TEST(RecordFormat, AFilteredRecordStillOpensTheFile)
{
    TempDir dir;
    std::string path = dir / "quiet.log";
    Logrid *log = StartLog(path, E_LOG_ERROR);
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_DEBUG, "dropped");
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], HeaderRe()));
}

TEST(RecordFormat, ARecordLongerThanTheBufferIsDroppedWholeNotCut)
{
    TempDir dir;
    std::string path = dir / "long.log";
    Logrid *log = StartLog(path);
    // Measure the prefix once: everything but the message and CR LF.
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", "probe");
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const size_t prefix = lines[1].size() - 1 - strlen("probe");  // the line keeps its "\r"

    const size_t longest = 16383;  // bytes of the longest line, CR LF included
    std::string fits(longest - 2 - prefix, 'a');
    std::string tooLong(fits.size() + 1, 'b');
    std::string huge(20000, 'c');
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", tooLong.c_str());
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", huge.c_str());
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", fits.c_str());
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, L"%s", huge.c_str());
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", "after");

    lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].size() + 1, longest);
    Record r;
    ASSERT_TRUE(MatchRecord(lines[2], &r));
    EXPECT_EQ(r.message, fits);
    ASSERT_TRUE(MatchRecord(lines[3], &r));
    EXPECT_EQ(r.message, "after");
}

// A line is formatted outside the lock when it fits a 1,024-byte stack buffer and under the
// lock otherwise: lines on both sides of that size come out whole, in order and alike.
TEST(RecordFormat, LinesAroundOneKilobyteAreWrittenWholeEitherWay)
{
    TempDir dir;
    std::string path = dir / "kb.log";
    Logrid *log = StartLog(path);
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", "probe");
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    const size_t prefix = lines[1].size() - 1 - strlen("probe");

    std::vector<std::string> messages;
    for (size_t total = 1016; total <= 1032; ++total) {  // bytes with CR LF and terminator
        std::string message(total - 3 - prefix, static_cast<char>('a' + total % 26));
        log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "%s", message.c_str());
        messages.push_back(message);
    }
    lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2 + messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        Record r;
        ASSERT_TRUE(MatchRecord(lines[i + 2], &r)) << lines[i + 2];
        EXPECT_EQ(r.message, messages[i]);
        EXPECT_EQ(lines[i + 2].size() + 1, prefix + messages[i].size() + 2);
    }
}

TEST(RecordFormat, RecordsWithoutAUsableSourceOrArgumentsAreDropped)
{
    TempDir dir;
    std::string path = dir / "bad.log";
    Logrid *log = StartLog(path);
    log->TraceOut("M", "F", "dir/", 1, E_LOG_INFO, "empty base name");
    log->TraceOut(nullptr, "F", "f.cpp", 1, E_LOG_INFO, "null module");
    log->TraceOut("M", nullptr, "f.cpp", 1, E_LOG_INFO, "null function");
    log->TraceOut("M", "F", nullptr, 1, E_LOG_INFO, "null file");
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, static_cast<const char *>(nullptr));
    log->FTraceOut("M", "", "f.cpp", 1, true);
    log->FTraceOut("M", "F", "", 1, true);
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "kept");
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u) << ReadFile(path);
    EXPECT_NE(lines[1].find("]kept\r"), std::string::npos);
}

TEST(RecordFormat, AndroidOnlyStrategyStillCreatesTheFileWithItsHeader)
{
    TempDir dir;
    std::string path = dir / "android.log";
    Logrid *log = StartLog(path);
    log->SetPrintStrategy(LOGRID_PRINT_ANDROID);
    log->SetPrintTag("T");
    nuvtest::AndroidLogCapture capture;
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, "to android");
    log->TraceOut("M", "F", "f.cpp", 1, E_LOG_INFO, L"wide goes nowhere");
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], HeaderRe()));
    int seen = 0;
    for (const auto &l : capture.Lines()) {
        seen += l.tag == "T" && l.text.find("to android") != std::string::npos;
        EXPECT_EQ(l.text.find("wide goes nowhere"), std::string::npos);
    }
    EXPECT_EQ(seen, 1) << capture.Text();
}
