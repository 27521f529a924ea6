#ifndef MEDIA_LOG_CAPTURE_H_
#define MEDIA_LOG_CAPTURE_H_

// Catches the service side's log statements through a host log function for the life of the
// object, then puts the service global's sink back as it was.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "MediaServiceGlobal.h"

namespace mediatest {

struct LogLine {
    unsigned int level;  // host numbering: 3 error, 4 warning, 6 info, 7 debug
    std::string tag;
    std::string text;  // the whole formatted line
};

class LogCapture {
public:
    LogCapture()
    {
        CMediaServiceGlobal *g = GetMediaServiceGlobal();
        savedLogrid_ = g->g_Logrid;
        savedFunc_ = g->g_pfnLogOutput;
        savedMode_ = g->g_logMode;
        Lines().clear();
        g->g_pfnLogOutput = &LogCapture::Sink;
        g->g_logMode = 1;
    }
    ~LogCapture()
    {
        CMediaServiceGlobal *g = GetMediaServiceGlobal();
        g->g_Logrid = savedLogrid_;
        g->g_pfnLogOutput = savedFunc_;
        g->g_logMode = savedMode_;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogLine> &Get() const { return Lines(); }
    void Clear() { Lines().clear(); }

    // The lines whose text contains `part`.
    std::vector<LogLine> With(const std::string &part) const
    {
        std::vector<LogLine> found;
        for (const LogLine &l : Lines()) {
            if (l.text.find(part) != std::string::npos) {
                found.push_back(l);
            }
        }
        return found;
    }
    // True when exactly one line contains `part` and it has the host level given.
    ::testing::AssertionResult Once(const std::string &part, unsigned int level) const
    {
        std::vector<LogLine> found = With(part);
        if (found.size() != 1) {
            return ::testing::AssertionFailure()
                   << found.size() << " lines contain \"" << part << "\"" << Dump();
        }
        if (found[0].level != level) {
            return ::testing::AssertionFailure()
                   << "\"" << part << "\" at level " << found[0].level << ", not " << level;
        }
        return ::testing::AssertionSuccess();
    }
    std::string Dump() const
    {
        std::string all;
        for (const LogLine &l : Lines()) {
            all += "\n  [" + std::to_string(l.level) + "] " + l.text;
        }
        return all;
    }

private:
    static std::vector<LogLine> &Lines()
    {
        static std::vector<LogLine> lines;
        return lines;
    }
    static void Sink(unsigned int level, const char *tag, const char *format, ...)
    {
        char buf[8192];
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, sizeof(buf), format, ap);
        va_end(ap);
        Lines().push_back({level, tag != nullptr ? tag : "", buf});
    }

    Logrid *savedLogrid_;
    LogOutputFunc savedFunc_;
    uint32_t savedMode_;
};

// Host levels.
constexpr unsigned int kErr = 3;
constexpr unsigned int kWar = 4;
constexpr unsigned int kInf = 6;
constexpr unsigned int kDbg = 7;

}  // namespace mediatest

#endif
