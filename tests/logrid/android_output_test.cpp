// The Android output: priorities per level, the tag, and the library's own lines.
#include "logrid_test_util.h"
#include "nuv_android_log.h"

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
        int priority;
        const char *word;
    };
    const Case cases[] = {
        {E_LOG_ERROR, ANDROID_LOG_ERROR, "Err"},
        {E_LOG_WARNING, ANDROID_LOG_WARN, "War"},
        {E_LOG_INFO, ANDROID_LOG_INFO, "Inf"},
        {E_LOG_DEBUG, ANDROID_LOG_DEBUG, "Dbg"},
    };
    nuvtest::AndroidLogCapture capture;
    for (const Case &c : cases) {
        log->TraceOut("M", "F", "a.cpp", 1, static_cast<tagE_LOG_LEVEL>(c.level), "level %d",
                      c.level);
    }
    // A level outside 0..3 keeps its record in the file; its priority 1 (default) is below
    // what Android's log takes, so no line shows there.
    log->TraceOut("M", "F", "a.cpp", 1, static_cast<tagE_LOG_LEVEL>(-1), "level -1");
    log->FTraceOut("M", "F", "a.cpp", 2, true);

    std::vector<nuvtest::AndroidLogCapture::Line> droid;
    for (const auto &l : capture.Lines()) {
        if (l.tag == "DroidTag") {
            droid.push_back(l);
        }
    }
    ASSERT_EQ(droid.size(), std::size(cases) + 1) << capture.Text();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &l = droid[i];
        EXPECT_EQ(l.priority, cases[i].priority) << l.text;
        // The record keeps its CR LF and the Android format adds "\n".
        ASSERT_GE(l.text.size(), 3u);
        EXPECT_EQ(l.text.substr(l.text.size() - 3), "\r\n\n") << l.text;
        Record r;
        ASSERT_TRUE(MatchRecord(l.text.substr(0, l.text.size() - 2), &r)) << l.text;
        EXPECT_EQ(r.level, cases[i].word);
        EXPECT_EQ(r.message, "level " + std::to_string(cases[i].level));
    }
    const auto &trace = droid.back();
    EXPECT_EQ(trace.priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(trace.text.substr(trace.text.size() - 7), "[Enter]");

    // The same records, whole, in the file.
    int records = 0;
    for (const std::string &l : ReadLines(path)) {
        records += MatchRecord(l) ? 1 : 0;
    }
    EXPECT_EQ(records, static_cast<int>(std::size(cases)) + 2);
}

TEST(AndroidOutput, OpeningTheFileReportsUnderTheLibrarysOwnTag)
{
    TempDir dir;
    std::string path = dir / "own.log";
    WriteFile(path, "");
    Logrid *log = Logrid_Open(path.c_str());
    nuvtest::AndroidLogCapture capture;
    log->TraceOut("M", "F", "a.cpp", 1, E_LOG_INFO, "opens the file");
    int reports = 0;
    for (const auto &l : capture.Lines()) {
        reports += l.priority == ANDROID_LOG_ERROR && l.tag == "rtc_sdk_logrid" &&
                   l.text.rfind("FirstWriteFile, fHandle:", 0) == 0;
    }
    EXPECT_EQ(reports, 1) << capture.Text();
}
