// WriteLog, the function tracer and the utilities.
#include <locale.h>
#include <sys/syscall.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "logrid_test_util.h"

using namespace logrid_test;

namespace {

struct HostLine {
    unsigned level;
    std::string tag, format, text;
};

std::mutex g_hostMutex;
std::vector<HostLine> g_hostLines;

void HostSink(unsigned level, const char *tag, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char buf[8192];
    vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_hostLines.push_back({level, tag, format, buf});
}

std::vector<HostLine> TakeHostLines()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    return std::move(g_hostLines);
}

const std::regex &HostPrefixRe()
{
    static const std::regex re(std::string(R"(^\[)") + kTimeRe +
                               R"(\]\[T:(\d+)\]\[([^:\]]*):(\d+)\](.*)$)");
    return re;
}

std::string Tid()
{
    return std::to_string(syscall(SYS_gettid));
}

}  // namespace

TEST(WriteLog, FormatsOneLineForTheHostFunction)
{
    TakeHostLines();
    static const _LogBasicInfo info = {"x=%d", "T", "Fn", 12, 6};
    WriteLog(HostSink, &info, 5);
    std::vector<HostLine> lines = TakeHostLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 6u);
    EXPECT_EQ(lines[0].tag, "T");
    EXPECT_EQ(lines[0].format, "%s");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0].text, m, HostPrefixRe())) << lines[0].text;
    EXPECT_EQ(m[1], Tid());
    EXPECT_EQ(m[2], "Fn");
    EXPECT_EQ(m[3], "12");
    EXPECT_EQ(m[4], "x=5");  // no line end is added
}

TEST(WriteLog, WritesNothingForMissingFieldsEmptyMessagesAndTooLongLines)
{
    TakeHostLines();
    static const _LogBasicInfo empty = {"", "T", "Fn", 1, 6};
    static const _LogBasicInfo noFormat = {nullptr, "T", "Fn", 1, 6};
    static const _LogBasicInfo noTag = {"m", nullptr, "Fn", 1, 6};
    static const _LogBasicInfo noFunction = {"m", "T", nullptr, 1, 6};
    static const _LogBasicInfo text = {"%s", "T", "Fn", 1, 6};
    WriteLog(HostSink, &empty);
    WriteLog(HostSink, &noFormat);
    WriteLog(HostSink, &noTag);
    WriteLog(HostSink, &noFunction);
    WriteLog(HostSink, nullptr);
    WriteLog(nullptr, &text, "x");
    EXPECT_TRUE(TakeHostLines().empty());

    // The longest line is 4,095 bytes; find the message length that just fits.
    WriteLog(HostSink, &text, "probe");
    std::vector<HostLine> probe = TakeHostLines();
    ASSERT_EQ(probe.size(), 1u);
    size_t prefix = probe[0].text.size() - 5;
    std::string fits(4095 - prefix, 'a');
    WriteLog(HostSink, &text, fits.c_str());
    WriteLog(HostSink, &text, (fits + "b").c_str());
    std::vector<HostLine> lines = TakeHostLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), 4095u);
}

TEST(FunctionTrace, HostModeTracesEnterAtSevenAndLeaveAtSix)
{
    TakeHostLines();
    char tag[] = "UserTag";
    {
        FunctionTrace trace(nullptr, "Mod", "Traced", "t.cpp", 33, HostSink, 1, tag);
        std::vector<HostLine> enter = TakeHostLines();
        ASSERT_EQ(enter.size(), 1u);
        EXPECT_EQ(enter[0].level, 7u);
        EXPECT_EQ(enter[0].tag, "UserTag");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(enter[0].text, m, HostPrefixRe())) << enter[0].text;
        EXPECT_EQ(m[2], "Traced");
        EXPECT_EQ(m[3], "33");
        EXPECT_EQ(m[4], "Enter Traced");
    }
    std::vector<HostLine> leave = TakeHostLines();
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(leave[0].level, 6u);
    EXPECT_NE(leave[0].text.find("][Traced:33]Leave Traced"), std::string::npos) << leave[0].text;

    // Missing texts: no entry line; the exit line carries empty texts and no tag.
    {
        FunctionTrace trace(nullptr, nullptr, "Fn", "t.cpp", 1, HostSink, 1, tag);
    }
    std::vector<HostLine> bare = TakeHostLines();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].tag, "");
    EXPECT_NE(bare[0].text.find("][:0]Leave "), std::string::npos) << bare[0].text;
}

TEST(FunctionTrace, LoggerModeReadsTheLoggerAgainOnExit)
{
    TempDir dir;
    std::string path = dir / "trace.log";
    Logrid *logger = nullptr;
    {
        FunctionTrace trace(&logger, "Mod", "Late", "late.cpp", 7, HostSink, 0, nullptr);
        logger = Logrid_Open(path.c_str());
    }
    {
        FunctionTrace trace(&logger, "Mod", "Both", "both.cpp", 8, nullptr, 1, nullptr);
    }
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], HeaderRe())) << lines[0];
    Record r;
    ASSERT_TRUE(MatchRecord(lines[1], &r));
    EXPECT_EQ(r.function, "Late");
    EXPECT_EQ(r.message, "[Leave]");
    ASSERT_TRUE(MatchRecord(lines[2], &r));
    EXPECT_EQ(r.message, "[Enter]");
    EXPECT_EQ(r.level, "Dbg");
    EXPECT_EQ(r.module, "Mod");
    EXPECT_EQ(r.base, "both.cpp");
    EXPECT_EQ(r.line, "8");
    ASSERT_TRUE(MatchRecord(lines[3], &r));
    EXPECT_EQ(r.message, "[Leave]");
    EXPECT_TRUE(TakeHostLines().empty());
}

TEST(Utilities, TimeIdsAndExecutableDirectory)
{
    char text[64] = "unchanged";
    std::string before = LocalSeconds();
    GetCurTime(text, sizeof(text));
    std::string after = LocalSeconds();
    ASSERT_TRUE(std::regex_match(std::string(text), std::regex(kTimeRe))) << text;
    EXPECT_LE(before, std::string(text).substr(0, 19));
    EXPECT_GE(after, std::string(text).substr(0, 19));
    char small[10] = "keep";
    GetCurTime(small, sizeof(small));  // does not fit: nothing written
    EXPECT_STREQ(small, "keep");

    EXPECT_EQ(std::to_string(GetThreadID()), Tid());
    EXPECT_EQ(GetProcessID(), static_cast<unsigned long>(getpid()));
    unsigned long other = 0;
    std::thread([&] { other = GetThreadID(); }).join();
    EXPECT_NE(other, GetThreadID());

    char dir[4096];
    ASSERT_EQ(GetCurrentDir(dir, sizeof(dir)), 0);
    EXPECT_EQ(std::string(dir), fs::read_symlink("/proc/self/exe").parent_path().string());
    char tiny[4] = "xyz";
    EXPECT_EQ(GetCurrentDir(tiny, sizeof(tiny)), -1);  // never half a path
    EXPECT_STREQ(tiny, "");
}

TEST(Conversions, CountConvertAndFailWithoutALocale)
{
    unsigned long length = 0;
    WideCharToMultiChar(nullptr, L"abc", length);
    EXPECT_EQ(length, 3u);
    char narrow[8] = {};
    length = sizeof(narrow);
    WideCharToMultiChar(narrow, L"abc", length);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(narrow, "abc");

    MultCharToWideChar(nullptr, "hello", length);
    EXPECT_EQ(length, 5u);
    wchar_t wide[8] = {};
    length = 3;
    MultCharToWideChar(wide, "hello", length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::wstring(wide, 3), L"hel");

    length = 77;
    WideCharToMultiChar(nullptr, nullptr, length);
    Utf8ToWideChar(wide, "x", length);
    EXPECT_EQ(length, 77u);  // nothing changes
}

// A text the "C" locale cannot convert is converted again under the environment's locale,
// on the calling thread only: the process-wide LC_CTYPE, which other threads see, never
// changes.
TEST(Conversions, RetryUnderTheEnvironmentLocaleLeavesTheProcessLocaleAlone)
{
    ASSERT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
    const char *saved = getenv("LC_ALL");
    std::string savedText = saved != nullptr ? saved : "";

    setenv("LC_ALL", "C", 1);
    unsigned long length = 0;
    WideCharToMultiChar(nullptr, L"\u00e9", length);
    EXPECT_EQ(length, static_cast<unsigned long>(-1));  // no locale can take it

    setenv("LC_ALL", "C.UTF-8", 1);
    std::atomic<bool> stop{false};
    std::atomic<int> changed{0};
    std::thread watcher([&] {
        while (!stop) {
            changed += strcmp(setlocale(LC_CTYPE, nullptr), "C") != 0;
        }
    });
    for (int i = 0; i < 500; ++i) {
        char out[8] = {};
        length = sizeof(out);
        WideCharToMultiChar(out, L"\u00e9", length);
        ASSERT_EQ(length, 2u);
        ASSERT_STREQ(out, "\xc3\xa9");
        wchar_t back[4] = {};
        length = 4;
        MultCharToWideChar(back, "\xc3\xa9", length);
        ASSERT_EQ(length, 1u);
        ASSERT_EQ(back[0], L'\u00e9');
    }
    stop = true;
    watcher.join();
    EXPECT_EQ(changed, 0);
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");

    if (saved != nullptr) {
        setenv("LC_ALL", savedText.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}
