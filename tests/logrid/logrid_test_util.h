#ifndef LOGRID_TEST_UTIL_H_
#define LOGRID_TEST_UTIL_H_

// Shared helpers of the logging tests: a fresh directory per test, file reading, starting a
// log from an empty file and the record regular expression.

#include <gtest/gtest.h>
#include <stdarg.h>
#include <unistd.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "nuv_logrid.h"
#include "nuv_test_files.h"

namespace logrid_test {

namespace fs = std::filesystem;

// Log paths are registered for the life of the process, so every test uses a folder of its own.
using TempDir = nuvtest::ScratchDir;
using nuvtest::ReadFile;
using nuvtest::WriteFile;

// Lines split at "\n"; each keeps its "\r". A last fragment without "\n" is returned as is,
// so a cut line shows up.
inline std::vector<std::string> ReadLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::string text = ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Registers `path` through the id functions with the given print level, rotation size and
// backup count (0 keeps the default) and returns its object. The file is emptied first, so
// that it holds the header line and this test's records only.
inline Logrid *StartLog(const std::string &path, int level = E_LOG_DEBUG, int maxSizeKB = 0,
                        int fileCount = 0)
{
    WriteFile(path, "");
    LogStartParam p{path.c_str(), maxSizeKB, fileCount, level};
    EXPECT_GT(Logrid_StartLog(&p), 0);
    return Logrid_Open(path.c_str());
}

// A line of level info through the id functions (module "Mod", function "Fn").
inline void Output(int id, const char *format, ...) __attribute__((format(printf, 2, 3)));
inline void Output(int id, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Logrid_Outputf(id, "Mod", E_LOG_INFO, "Fn", "test.cpp", 1, format, args);
    va_end(args);
}

constexpr const char *kTimeRe = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

// The header line, exactly.
inline const std::regex &HeaderRe()
{
    static const std::regex re(std::string(R"(^Logrid\(v3\.0\), Begin Time:)") + kTimeRe + "\r$");
    return re;
}

// A record or trace line, split into its fields. The prefix is matched with a regular
// expression anchored at the start; the message is the rest up to the final "\r" (long
// messages would overflow the stack of a backtracking match).
struct Record {
    std::string time, pid, tid, level, module, base, line, function, message;
};

inline bool MatchRecord(const std::string &text, Record *out = nullptr)
{
    static const std::regex prefix(
        std::string(R"(\[()") + kTimeRe +
        R"()\]\[P:(\d+)/T:(\d+)\]\[(Err|War|Inf|Dbg|Unk)\](?:\[([^\]]*)\])?\[([^:\]]+):(\d+) ([^\]]+)\])");
    if (text.empty() || text.back() != '\r') {
        return false;
    }
    std::smatch m;
    if (!std::regex_search(text.begin(), text.end(), m, prefix,
                           std::regex_constants::match_continuous)) {
        return false;
    }
    if (out != nullptr) {
        *out = Record{m[1], m[2], m[3],
                      m[4], m[5], m[6],
                      m[7], m[8], text.substr(m.length(0), text.size() - m.length(0) - 1)};
    }
    return true;
}

// Local time text as the library writes it, without milliseconds, for range checks.
inline std::string LocalSeconds()
{
    // The clock the log stamps read: time() reads the coarse clock, which can still show the
    // second before theirs.
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    struct tm tm;
    localtime_r(&now, &tm);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace logrid_test

#endif
