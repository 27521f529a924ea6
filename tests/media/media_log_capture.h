#ifndef MEDIA_LOG_CAPTURE_H_
#define MEDIA_LOG_CAPTURE_H_

// Catches the log statements of libZEV_Media through a host log function for the life of the
// object: the service side's ("MediaService") and the RTC media layer's and message threads'
// ("RTCMedia"); the line's tag tells them apart. Lines may come from any thread. Afterwards
// both sinks are put back as they were. OnLine runs an action once, on the thread that logs
// the first line containing a text (a way into the media threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "MediaServiceGlobal.h"
#include "rtc_media_global.h"

namespace mediatest {

struct LogLine {
    unsigned int level;  // host numbering: 3 error, 4 warning, 6 info, 7 debug
    std::string tag;     // "MediaService" or "RTCMedia"
    std::string text;    // the whole formatted line
};

class LogCapture {
public:
    LogCapture()
    {
        Clear();
        m_service.Install(GetMediaServiceGlobal());
        m_rtc.Install(CMediaGlobal::GetMediaGlobalVar());
    }
    ~LogCapture()
    {
        OnLine("", nullptr);
        m_service.Restore(GetMediaServiceGlobal());
        m_rtc.Restore(CMediaGlobal::GetMediaGlobalVar());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<LogLine> Get() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }
    // The next line that contains `part` runs `action` on its thread, after it is recorded and
    // outside the capture's lock (the action may log).
    void OnLine(const std::string &part, std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Hook().part = part;
        Hook().action = std::move(action);
    }

    // The number of lines caught so far, and those from line `from` on: a test that catches a
    // flood of lines (every function trace of a busy media thread) copies each part once.
    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines().size();
    }
    std::vector<LogLine> Since(size_t from) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        const std::vector<LogLine> &all = Lines();
        return std::vector<LogLine>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                    all.end());
    }
    // The lines whose text contains `part`.
    std::vector<LogLine> With(const std::string &part) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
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
        for (const LogLine &l : Get()) {
            all += "\n  [" + std::to_string(l.level) + " " + l.tag + "] " + l.text;
        }
        return all;
    }

private:
    // The three sink fields of one global, as they were before the capture.
    struct Saved {
        Logrid *logrid = nullptr;
        LogOutputFunc func = nullptr;
        uint32_t mode = 0;

        template <class Sink>
        void Install(Sink *g)
        {
            logrid = g->g_Logrid;
            func = g->g_pfnLogOutput;
            mode = g->g_logMode;
            g->g_pfnLogOutput = &LogCapture::Sink;
            g->g_logMode = 1;
        }
        template <class Sink>
        void Restore(Sink *g) const
        {
            g->g_Logrid = logrid;
            g->g_pfnLogOutput = func;
            g->g_logMode = mode;
        }
    };

    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<LogLine> &Lines()
    {
        static std::vector<LogLine> lines;
        return lines;
    }
    struct LineHook {
        std::string part;
        std::function<void()> action;
    };
    static LineHook &Hook()
    {
        static LineHook hook;
        return hook;
    }
    static void Sink(unsigned int level, const char *tag, const char *format, ...)
    {
        char buf[8192];
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, sizeof(buf), format, ap);
        va_end(ap);
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Lines().push_back({level, tag != nullptr ? tag : "", buf});
            if (Hook().action && strstr(buf, Hook().part.c_str()) != nullptr) {
                action = std::move(Hook().action);
                Hook().action = nullptr;
            }
        }
        if (action) {
            action();
        }
    }

    Saved m_service;
    Saved m_rtc;
};

// Host levels.
constexpr unsigned int kErr = 3;
constexpr unsigned int kWar = 4;
constexpr unsigned int kInf = 6;
constexpr unsigned int kDbg = 7;

}  // namespace mediatest

#endif
