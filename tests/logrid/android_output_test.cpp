// The Android output: priorities per level, the tag, and the library's own lines.
#include "logrid_test_util.h"

using namespace logrid_test;

TEST(AndroidOutput, RecordsCarryTheirLevelsPriorityAndTheTag)
{
    TempDir dir;
    std::string path = dir / "droid.log";
    Logrid *log = Logrid_Open(path.c_str());
    log->SetPrintStrategy(LOGRID_PRINT_FILE | LOGRID_PRINT_ANDROID);
    log->SetPrintTag("DroidTag");

    struct Case {
        int level;
        char priority;  // letter the Android log shows: E 6, W 5, I 4, D 3, ? 1
        const char *word;
    };
    const Case cases[] = {
        {E_LOG_ERROR, 'E', "Err"}, {E_LOG_WARNING, 'W', "War"},
        {E_LOG_INFO, 'I', "Inf"},  {E_LOG_DEBUG, 'D', "Dbg"},
        {-1, '?', "Unk"},  // a level outside 0..3 keeps its record, with priority 1
    };
    StderrCapture capture;
    for (const Case &c : cases) {
        log->TraceOut("M", "F", "a.cpp", 1, static_cast<tagE_LOG_LEVEL>(c.level), "level %d",
                      c.level);
    }
    log->FTraceOut("M", "F", "a.cpp", 2, true);
    capture.Restore();

    std::vector<std::string> droid;
    for (const std::string &l : capture.Lines()) {
        if (l.rfind("E/rtc_sdk_logrid: ", 0) != 0 && !l.empty()) {
            droid.push_back(l);
        }
    }
    ASSERT_EQ(droid.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string &l = droid[i];
        ASSERT_EQ(l.substr(0, 12), std::string(1, cases[i].priority) + "/DroidTag: ") << l;
        Record r;
        ASSERT_TRUE(MatchRecord(l.substr(12), &r)) << l;
        EXPECT_EQ(r.level, cases[i].word);
        EXPECT_EQ(r.message, "level " + std::to_string(cases[i].level));
    }
    // The record keeps its CR LF and the Android format adds "\n".
    std::string raw = capture.Text();
    size_t ends = 0;
    for (size_t at = raw.find("\r\n\n"); at != std::string::npos; at = raw.find("\r\n\n", at + 1)) {
        ++ends;
    }
    EXPECT_EQ(ends, std::size(cases));
    const std::string &trace = droid.back();
    EXPECT_EQ(trace.substr(0, 12), "D/DroidTag: ");
    EXPECT_EQ(trace.substr(trace.size() - 7), "[Enter]");

    // The same records, whole, in the file.
    int records = 0;
    for (const std::string &l : ReadLines(path)) {
        records += MatchRecord(l) ? 1 : 0;
    }
    EXPECT_EQ(records, static_cast<int>(std::size(cases)) + 1);
}

TEST(AndroidOutput, OpeningTheFileReportsUnderTheLibrarysOwnTag)
{
    TempDir dir;
    std::string path = dir / "own.log";
    WriteFile(path, "");
    Logrid *log = Logrid_Open(path.c_str());
    StderrCapture capture;
    log->TraceOut("M", "F", "a.cpp", 1, E_LOG_INFO, "opens the file");
    capture.Restore();
    int reports = 0;
    for (const std::string &l : capture.Lines()) {
        reports += l.rfind("E/rtc_sdk_logrid: FirstWriteFile, fHandle:", 0) == 0;
    }
    EXPECT_EQ(reports, 1);
}
