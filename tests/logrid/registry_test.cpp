// The registry: one object per path text, open and close, and the id-based functions.
#include <cstdlib>
#include <thread>

#include "logrid_test_util.h"
#include "process_counts.h"

using namespace logrid_test;

namespace {

int CountRecords(const std::string &path)
{
    int n = 0;
    for (const std::string &l : ReadLines(path)) {
        n += MatchRecord(l) ? 1 : 0;
    }
    return n;
}

void Write(Logrid *log, const char *message)
{
    log->TraceOut("M", "F", "reg.cpp", 1, E_LOG_INFO, "%s", message);
}

void Outputf(int id, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Logrid_Outputf(id, "M", E_LOG_INFO, "F", "reg.cpp", 1, format, args);
    va_end(args);
}

}  // namespace

TEST(Registry, OnePathTextGivesOneObjectAndClosePausesUntilTheNextOpen)
{
    TempDir dir;
    std::string path = dir / "same.log";
    Logrid *a = Logrid_Open(path.c_str());
    Logrid *b = Logrid_Open(path.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(fs::exists(path));  // Logrid_Open creates a missing file at once

    Write(a, "one");
    Logrid *ref = a;
    Logrid_Close(ref);
    EXPECT_EQ(ref, a);  // the caller's reference is left as it is
    Write(a, "dropped while paused");
    Logrid_Close(path.c_str());
    EXPECT_EQ(Logrid_Open(path.c_str()), a);
    Write(a, "two");
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("]one\r\n"), std::string::npos);
    EXPECT_NE(text.find("]two\r\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);

    Logrid *none = nullptr;
    Logrid_Close(none);
    EXPECT_EQ(none, nullptr);
    Logrid_Close(static_cast<const char *>(nullptr));
    Logrid_Close("");
    EXPECT_EQ(Logrid_Open(nullptr), nullptr);
}

TEST(Registry, TwoTextsForOneFileGiveTwoObjectsThatBothAppend)
{
    TempDir dir;
    Logrid *a = Logrid_Open((dir / "twice.log").c_str());
    Logrid *b = Logrid_Open((dir.Path() + "//twice.log").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    Write(a, "from a");
    Write(b, "from b");
    Write(a, "from a again");
    EXPECT_EQ(CountRecords(dir / "twice.log"), 3);
}

// A file the log makes starts with the header line, as one that existed gets it before its
// first record: a file made by the open, and one made anew when the open resumes a log whose
// file was deleted.
TEST(Registry, EveryFileTheLogMakesStartsWithTheHeader)
{
    TempDir dir;
    const std::string made = dir / "made.log";
    const std::string gone = dir / "gone.log";
    const std::string existing = dir / "existing.log";
    WriteFile(existing, "");
    for (const std::string &path : {made, existing}) {
        Write(Logrid_Open(path.c_str()), "first");
    }
    Logrid *log = Logrid_Open(gone.c_str());
    Write(log, "before");
    fs::remove(gone);
    Write(Logrid_Open(gone.c_str()), "first");
    for (const std::string &path : {made, gone, existing}) {
        SCOPED_TRACE(path);
        std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 2u) << ReadFile(path);
        EXPECT_TRUE(std::regex_match(lines[0], HeaderRe())) << lines[0];
        Record r;
        ASSERT_TRUE(MatchRecord(lines[1], &r)) << lines[1];
        EXPECT_EQ(r.message, "first");
    }
}

TEST(Registry, ConcurrentOpensOfANewPathAllGetTheFirstObject)
{
    TempDir dir;
    std::string path = dir / "race.log";
    constexpr int kThreads = 8;
    Logrid *got[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { got[i] = Logrid_Open(path.c_str()); });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (Logrid *p : got) {
        EXPECT_EQ(p, got[0]);
    }
    EXPECT_NE(got[0], nullptr);
}

TEST(IdFunctions, StartReturnsNextIdsAndAppliesNewSettingsToTheSameLog)
{
    TempDir dir;
    EXPECT_EQ(Logrid_StartLog(nullptr), 0);
    LogStartParam noName{nullptr, 1, 1, 3};
    EXPECT_EQ(Logrid_StartLog(&noName), 0);

    std::string first = dir / "first.log";
    std::string second = dir / "second.log";
    LogStartParam p1{first.c_str(), 0, -1, E_LOG_DEBUG};
    LogStartParam p2{second.c_str(), 0, 0, E_LOG_DEBUG};
    int id1 = Logrid_StartLog(&p1);
    int id2 = Logrid_StartLog(&p2);
    EXPECT_GT(id1, 0);
    EXPECT_EQ(id2, id1 + 1);

    // The same name again: the same id, with the new size, count and level applied.
    LogStartParam again{first.c_str(), 1, 2, E_LOG_ERROR};
    EXPECT_EQ(Logrid_StartLog(&again), id1);
    for (int i = 0; i < 40; ++i) {
        Outputf(id1, "info record %d is filtered but the size test still runs", i);
    }
    EXPECT_EQ(CountRecords(first), 0);
    Logrid_SetPrintLevel(id1, E_LOG_INFO);
    for (int i = 0; i < 40; ++i) {
        Outputf(id1, "info record %d of about a hundred bytes, with padding", i);
    }
    EXPECT_TRUE(fs::exists(dir / "first_2.log"));
    EXPECT_FALSE(fs::exists(dir / "first_3.log"));

    // The id names nothing: nothing happens.
    Outputf(0, "nowhere");
    Logrid_SetPrintLevel(0, 3);
    Logrid_SetMaxSizeKB(0, 1);
    Logrid_FlushLog(0);
    Logrid_CloseLog(0);
    Logrid_FlushLog(id2);

    Logrid_CloseLog(id2);
    Outputf(id2, "after close");
    LogStartParam p3{second.c_str(), 0, 0, E_LOG_DEBUG};
    int id3 = Logrid_StartLog(&p3);
    EXPECT_GT(id3, id2);  // ids are never given twice
    Outputf(id3, "reopened");
    EXPECT_EQ(CountRecords(second), 1);
    Logrid_CloseLog(id3);
    Logrid_CloseLog(id1);
}

// Logrid_CloseLog used to destroy the object that a Logrid_Open caller still held. The
// holder's pointer now stays valid: the log is closed and paused, and writes again after a
// Resume; the registry hands out a new object for the path.
TEST(IdFunctions, CloseLogKeepsObjectsThatOpenCallersHold)
{
    TempDir dir;
    std::string path = dir / "held.log";
    Logrid *held = Logrid_Open(path.c_str());
    LogStartParam p{path.c_str(), 0, 0, E_LOG_DEBUG};
    int id = Logrid_StartLog(&p);
    ASSERT_GT(id, 0);
    Outputf(id, "through the id");
    Logrid_CloseLog(id);

    Write(held, "paused after the close");
    held->SetPrintLevel(E_LOG_DEBUG);
    held->FlushLogToFile();
    held->Resume();
    Write(held, "holder again");
    Logrid *fresh = Logrid_Open(path.c_str());
    EXPECT_NE(fresh, held);
    Write(fresh, "new object");

    std::string text = ReadFile(path);
    EXPECT_NE(text.find("]through the id\r\n"), std::string::npos);
    EXPECT_EQ(text.find("paused after the close"), std::string::npos);
    EXPECT_NE(text.find("]holder again\r\n"), std::string::npos);
    EXPECT_NE(text.find("]new object\r\n"), std::string::npos);
}

// The library starts no thread of its own: a process that writes, pauses, resumes and closes a
// log has the threads it had before (a host compares its threads before its start and after its
// stop). In a process of its own, where no other test's thread runs.
TEST(Registry, LoggingStartsNoThread)
{
    nuvtest::ThreadsafeDeathTests();
    EXPECT_EXIT(
        {
            TempDir dir;
            const std::string path = dir / "alone.log";
            const size_t before = proccount::ThreadNames().size();
            Logrid *log = Logrid_Open(path.c_str());
            Write(log, "one");
            const bool whileWriting = proccount::ThreadNames().size() == before;
            Logrid_Close(log);
            Logrid_Open(path.c_str());
            Write(log, "two");
            Logrid_Close(path.c_str());
            const bool afterClose = proccount::ThreadNames().size() == before;
            std::exit(whileWriting && afterClose && CountRecords(path) == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
