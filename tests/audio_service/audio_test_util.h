// Shared pieces of the audio service tests: the service's log lines caught through its host
// log function, the events it raises, the engine's devices switched off, and the check that
// no log line shows an unmasked IPv4 address.
#ifndef TESTS_AUDIO_SERVICE_AUDIO_TEST_UTIL_H
#define TESTS_AUDIO_SERVICE_AUDIO_TEST_UTIL_H

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "mma_api.h"
#include "zev_audio_sim.h"

namespace audiotest {

// Host levels of the log lines.
constexpr unsigned int kErr = 3;
constexpr unsigned int kWar = 4;
constexpr unsigned int kInf = 6;
constexpr unsigned int kDbg = 7;

struct LogLine {
    unsigned int level;
    std::string text;
};

// Every line the service logs while host mode is on, from any thread.
class LogSink {
public:
    static LogSink &Get()
    {
        static LogSink sink;
        return sink;
    }
    // Switches the service's log channel to this sink.
    static void On() { EXPECT_EQ(MMALogSwitch(1, nullptr, 0, 0, -1, -1, &LogSink::Write, 1), 0); }
    // Back to file mode without a file: the service logs nowhere.
    static void Off() { (void)MMALogSwitch(1, nullptr, 0, 0, -1, -1, nullptr, 0); }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu_);
        lines_.clear();
    }
    std::vector<LogLine> Lines()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return lines_;
    }
    // The lines whose text contains `part`.
    std::vector<LogLine> With(const std::string &part)
    {
        std::vector<LogLine> found;
        for (const LogLine &l : Lines()) {
            if (l.text.find(part) != std::string::npos) {
                found.push_back(l);
            }
        }
        return found;
    }
    size_t Count(const std::string &part) { return With(part).size(); }
    std::string Dump()
    {
        std::string all;
        for (const LogLine &l : Lines()) {
            all += "\n  [" + std::to_string(l.level) + "] " + l.text;
        }
        return all;
    }

private:
    static void Write(unsigned int level, const char *, const char *format, ...)
    {
        char buf[8192];
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, sizeof(buf), format, ap);
        va_end(ap);
        LogSink &s = Get();
        std::lock_guard<std::mutex> lock(s.mu_);
        s.lines_.push_back({level, buf});
    }

    std::mutex mu_;
    std::vector<LogLine> lines_;
};

// An address a.b.c.d left whole in a log line (masked ones show "**").
inline ::testing::AssertionResult NoUnmaskedIpv4(const std::vector<LogLine> &lines)
{
    static const std::regex kIpv4(R"((^|[^0-9.])(\d{1,3}\.){3}\d{1,3}($|[^0-9.]))");
    for (const LogLine &l : lines) {
        if (std::regex_search(l.text, kIpv4)) {
            return ::testing::AssertionFailure() << "unmasked address in: " << l.text;
        }
    }
    return ::testing::AssertionSuccess();
}

// One event the service raised.
struct Event {
    void *hMma;
    uint32_t uiEvent;
    void *pUserData;
    std::vector<uint8_t> data;
    bool bNullData;
    std::string thread;  // name of the raising thread
    std::chrono::steady_clock::time_point at;
};

// Collects events; its address is the user value of the callbacks it stands behind.
class EventLog {
public:
    static int Callback(void *hMma, uint32_t uiEvent, void *pUserData, void *pData,
                        uint32_t uiLength)
    {
        EventLog *log = static_cast<EventLog *>(pUserData);
        Event e{hMma,
                uiEvent,
                pUserData,
                {},
                pData == nullptr,
                ThreadName(),
                std::chrono::steady_clock::now()};
        if (pData != nullptr) {
            const uint8_t *p = static_cast<const uint8_t *>(pData);
            e.data.assign(p, p + uiLength);
        }
        std::lock_guard<std::mutex> lock(log->mu_);
        log->events_.push_back(std::move(e));
        log->cv_.notify_all();
        return 0;
    }
    std::vector<Event> All()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return events_;
    }
    std::vector<Event> Of(uint32_t uiEvent)
    {
        std::vector<Event> out;
        for (const Event &e : All()) {
            if (e.uiEvent == uiEvent) {
                out.push_back(e);
            }
        }
        return out;
    }
    // Waits, at most `ms`, until `count` events of the id have come.
    bool WaitFor(uint32_t uiEvent, size_t count, int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t n = 0;
            for (const Event &e : events_) {
                n += e.uiEvent == uiEvent ? 1 : 0;
            }
            return n >= count;
        });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu_);
        events_.clear();
    }

private:
    static std::string ThreadName()
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        return name;
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

// No microphone, speaker or taps for the engine's next start.
inline void QuietDevices()
{
    for (const char *name :
         {"ZEV_AUDIO_MIC", "ZEV_AUDIO_SPEAKER", "ZEV_AUDIO_SPEAKER_RATE", "ZEV_AUDIO_TAP_DIR"}) {
        unsetenv(name);
    }
}

inline tagMMAINITPARAMS InitParams(char *pszLogPath = nullptr, const char *pszDevice = "")
{
    tagMMAINITPARAMS p;
    std::memset(&p, 0, sizeof(p));
    p.pszLogPath = pszLogPath;
    std::snprintf(p.acDeviceName, sizeof(p.acDeviceName), "%s", pszDevice);
    return p;
}

// The service's log lines and events caught by this fixture's sinks; at the end the service
// is stopped, armed engine failures are cleared, the engine error ring is emptied (it lives for
// the process, and announces only its first failure) and every log line is checked for
// unmasked addresses.
class SinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietDevices();
        LogSink::On();
        LogSink::Get().Clear();
        ASSERT_EQ(MMASetCallback(&EventLog::Callback, &events_), 0u);
    }
    void TearDown() override
    {
        ZevAudioSim_FailNext("", 0);
        // MMAStop delivers the ring, on any channel; there is none while the service is down.
        void *channel = nullptr;
        if (MMAOpenChannel(&channel) == 0) {
            EXPECT_EQ(MMAStop(channel, 0), 0u);
            EXPECT_EQ(MMACloseChannel(channel), 0u);
        }
        EXPECT_EQ(MMAExit(), 0u);
        EXPECT_EQ(MMASetCallback(nullptr, nullptr), 0u);
        LogSink::On();
        EXPECT_TRUE(NoUnmaskedIpv4(LogSink::Get().Lines()));
    }

    EventLog events_;
};

// The same with the service started.
class ServiceTest : public SinksTest {
protected:
    void SetUp() override
    {
        SinksTest::SetUp();
        tagMMAINITPARAMS init = InitParams();
        ASSERT_EQ(MMAInit(&init), 0u);
    }
};

}  // namespace audiotest

#endif
