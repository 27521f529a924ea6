// The service's log sink set by the log switches: which sink each statement reaches, the lines
// a file log opens with, pause and resume, the settings kept for the next start and the
// refusals of the log update.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "MediaLogSwitch.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaServiceLogSwitch.h"
#include "nuv_test_files.h"

namespace {

// The host's log function: every line it is handed, with its level.
struct HostLine {
    unsigned int level;
    std::string tag, text;
};
std::mutex g_hostMutex;
std::vector<HostLine> g_host;

void HostSink(unsigned int level, const char *tag, const char *format, ...)
{
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_host.push_back({level, tag, buf});
}

std::vector<HostLine> HostWith(const std::string &part)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    std::vector<HostLine> found;
    for (const HostLine &l : g_host) {
        if (l.text.find(part) != std::string::npos) {
            found.push_back(l);
        }
    }
    return found;
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class LogSwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset();
        std::lock_guard<std::mutex> lock(g_hostMutex);
        g_host.clear();
    }
    void TearDown() override
    {
        if (Logrid *l = GetMediaServiceGlobal()->g_Logrid.load()) {
            Logrid_Close(l);
        }
        Reset();
    }
    static void Reset()
    {
        CMediaServiceGlobal *g = GetMediaServiceGlobal();
        g->g_Logrid = nullptr;
        g->g_pfnLogOutput = nullptr;
        g->g_logMode = 0;
    }
    static CMediaService *Service() { return GetMediaServiceGlobal()->m_pMediaService; }
    // A switch-on in file mode (a file under the scratch folder) or host mode.
    int FileMode(const std::string &file, int level = -1, int pause = -1)
    {
        CMediaLogSwitch s;
        s.m_uiSwitch = 1;
        s.m_strLogFile = m_dir / file;
        s.m_iLevel = level;
        s.m_iPause = pause;
        return Service()->OnLogSwitch(&s);
    }
    int HostMode()
    {
        CMediaLogSwitch s;
        s.m_uiSwitch = 1;
        s.m_iMode = 1;
        s.m_pfnLogOutput = &HostSink;
        return Service()->OnLogSwitch(&s);
    }
    int Off()
    {
        CMediaLogSwitch s;
        return Service()->OnLogSwitch(&s);
    }
    std::string File(const std::string &file) const { return nuvtest::ReadFile(m_dir / file); }

    nuvtest::ScratchDir m_dir;
};

void LogMarkers(const std::string &tag)
{
    MEDIASERVICE_LOG(E_LOG_ERROR, "marker-err-%s", tag.c_str());
    MEDIASERVICE_LOG(E_LOG_WARNING, "marker-war-%s", tag.c_str());
    MEDIASERVICE_LOG(E_LOG_INFO, "marker-inf-%s", tag.c_str());
    MEDIASERVICE_LOG(E_LOG_DEBUG, "marker-dbg-%s", tag.c_str());
}

TEST_F(LogSwitchTest, AFreshFileLogOpensAtInformationLevelWithItsOpeningLines)
{
    ASSERT_EQ(FileMode("service.log"), 0);
    ASSERT_NE(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
    LogMarkers("a");
    std::string text = File("service.log");
    for (const char *line :
         {"[Inf][MediaService]", "CMediaServiceManager::E_LOG_INFO", "NUV MediaService,built at ",
          "Open log sucess! MediaServiceGlobal(0x", "[Err][MediaService]", "marker-err-a",
          "[War][MediaService]", "marker-war-a", "marker-inf-a"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("marker-dbg-a"), std::string::npos) << text;
}

TEST_F(LogSwitchTest, ASecondFileSwitchAppliesOnlyLevelAndPause)
{
    ASSERT_EQ(FileMode("first.log", 1), 0);
    ASSERT_EQ(FileMode("second.log", 3), 0);
    LogMarkers("b");
    struct Step {
        int pause;
        bool written;
    } const steps[] = {{1, false}, {-1, false}, {0, true}, {-1, true}};
    for (const Step &s : steps) {
        ASSERT_EQ(FileMode("second.log", -1, s.pause), 0);
        std::string marker = "marker-pause" + std::to_string(s.pause) + (s.written ? "w" : "d");
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s", marker.c_str());
        EXPECT_EQ(File("first.log").find(marker) != std::string::npos, s.written) << marker;
    }
    std::string text = File("first.log");
    EXPECT_EQ(Count(text, "Change log param"), 2u) << text;  // the others came while paused
    EXPECT_NE(text.find("marker-dbg-b"), std::string::npos) << text;
    EXPECT_NE(access((m_dir / "second.log").c_str(), F_OK), 0);
}

// Each statement reaches exactly one sink: the host function in host mode (syslog levels), the
// file otherwise, also while the host function is still set.
TEST_F(LogSwitchTest, HostModeAndFileModeTakeTurnsOverOneFileLog)
{
    struct Row {
        const char *what;
        bool fileFirst;
    } const rows[] = {{"file opened before", true}, {"file never opened", false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        std::string file = std::string(r.fileFirst ? "before" : "never") + ".log";
        if (r.fileFirst) {
            ASSERT_EQ(FileMode(file, 3), 0);
        }
        ASSERT_EQ(HostMode(), 0);
        LogMarkers("host");
        struct Level {
            const char *marker;
            unsigned int level;
        } const levels[] = {{"marker-err-host", 3},
                            {"marker-war-host", 4},
                            {"marker-inf-host", 6},
                            {"marker-dbg-host", 7}};
        for (const Level &l : levels) {
            std::vector<HostLine> got = HostWith(l.marker);
            ASSERT_EQ(got.size(), 1u) << l.marker;
            EXPECT_EQ(got[0].level, l.level);
            EXPECT_EQ(got[0].tag, "MediaService");
        }
        ASSERT_EQ(FileMode(file, 3), 0);
        EXPECT_EQ(GetMediaServiceGlobal()->g_pfnLogOutput.load(), &HostSink);
        LogMarkers("file");
        EXPECT_TRUE(HostWith("marker-err-file").empty());
        std::string text = File(file);
        EXPECT_EQ(text.find("marker-err-host"), std::string::npos) << text;
        for (const char *m : {"[Err]", "[War]", "[Inf]", "[Dbg]"}) {
            EXPECT_NE(text.find(std::string(m) + "[MediaService][service_log_switch_test.cpp:"),
                      std::string::npos)
                << m;
        }
        EXPECT_NE(text.find("marker-dbg-file"), std::string::npos) << text;
        EXPECT_EQ(Count(text, "Open log sucess!"), 1u) << text;
        EXPECT_EQ(Count(text, "Change log param"), r.fileFirst ? 1u : 0u) << text;
        TearDown();
    }
}

TEST_F(LogSwitchTest, SwitchOffClosesTheFileAndForgetsTheHostFunction)
{
    ASSERT_EQ(FileMode("closed.log"), 0);
    ASSERT_EQ(Off(), 0);
    EXPECT_EQ(GetMediaServiceGlobal()->g_Logrid.load(), nullptr);
    MEDIASERVICE_LOG(E_LOG_ERROR, "marker-after-close");
    std::string text = File("closed.log");
    EXPECT_NE(text.find("Close log"), std::string::npos) << text;
    EXPECT_EQ(text.find("marker-after-close"), std::string::npos) << text;

    // Off while in host mode: silent, the mode stays.
    ASSERT_EQ(HostMode(), 0);
    ASSERT_EQ(Off(), 0);
    EXPECT_EQ(GetMediaServiceGlobal()->g_pfnLogOutput.load(), nullptr);
    EXPECT_EQ(GetMediaServiceGlobal()->g_logMode.load(), 1u);
    MEDIASERVICE_LOG(E_LOG_ERROR, "marker-silent");
    EXPECT_TRUE(HostWith("marker-silent").empty());
}

TEST_F(LogSwitchTest, TheSwitchIsKeptForTheServicesAtTheNextStart)
{
    struct Row {
        uint32_t on;
        std::string dir;
        uint32_t savedOn;
        std::string savedDir;
    } const rows[] = {
        {7, "/data/log/", 1, "/data/log/"},
        {1, std::string(255, 'd'), 1, std::string(255, 'd')},
        {1, std::string(256, 'd'), 1, ""},  // does not fit the field: left empty
        {0, "/off/", 0, "/off/"},
    };
    for (const Row &r : rows) {
        CMediaLogSwitch s;
        s.m_uiSwitch = r.on;
        s.m_iMode = 1;
        s.m_pfnLogOutput = &HostSink;
        s.m_strLogDir = r.dir;
        s.m_uiMaxSizeKB = 77;
        s.m_uiFileCount = 4;
        s.m_iLevel = 2;
        s.m_iPause = 1;
        ASSERT_EQ(Service()->OnLogSwitch(&s), 0);
        const tagMEDIA_SERVICE_LOG_SWITCH &saved = g_stServiceLogSwitch;
        EXPECT_EQ(saved.uiSwitch, r.savedOn);
        EXPECT_EQ(std::string(saved.acLogDir), r.savedDir);
        EXPECT_EQ(saved.uiMaxSizeKB, 77u);
        EXPECT_EQ(saved.uiFileCount, 4u);
        EXPECT_EQ(saved.iLevel, 2);
        EXPECT_EQ(saved.iPause, 1);
        EXPECT_EQ(saved.pfnLogOutput, &HostSink);
        EXPECT_EQ(saved.uiMode, 1u);
    }
    CMediaLogSwitch support;
    support.m_iAudioLogLevel = 1;
    support.m_iAudioMaxSize = 2;
    support.m_iAudioTrace = 3;
    support.m_iVideoLogLevel = 4;
    support.m_iVideoMaxSize = 5;
    ASSERT_EQ(Service()->OnSupportLogSwitch(&support), 0);
    EXPECT_EQ(g_ZEVLogParams.iAudioLogLevel, 1);
    EXPECT_EQ(g_ZEVLogParams.iAudioMaxSize, 2);
    EXPECT_EQ(g_ZEVLogParams.iAudioTrace, 3);
    EXPECT_EQ(g_ZEVLogParams.iVideoLogLevel, 4);
    EXPECT_EQ(g_ZEVLogParams.iVideoMaxSize, 5);

    ASSERT_EQ(HostMode(), 0);
    EXPECT_EQ(Service()->OnLogSwitch(nullptr), -1);
    EXPECT_EQ(Service()->OnSupportLogSwitch(nullptr), -1);
    EXPECT_EQ(HostWith("pPrs is null").size(), 2u);
}

TEST_F(LogSwitchTest, UpdateParamsRefusesBadValuesAndCapsTheSize)
{
    Service()->OnLogUpdateParams(2, 100);
    ASSERT_EQ(HostMode(), 0);
    Service()->OnLogUpdateParams(2, 100);
    EXPECT_EQ(HostWith("g_logMode is CALLBACK, so return!").size(), 1u);

    // Without a file logger (file mode, nothing opened) the update has nothing to change.
    GetMediaServiceGlobal()->g_logMode = 0;
    ASSERT_EQ(FileMode("update.log", 3), 0);
    struct Row {
        int level, size;
        const char *line;
    } const rows[] = {
        {4, 100, "input param is invalid!"},
        {-1, 100, "input param is invalid!"},
        {2, 0, "input param is invalid!"},
        {2, -5, "input param is invalid!"},
        {3, 20000, "log params has been changed to [loglevel:3 maxsize:10240 KB]"},
        {3, 10240, "log params has been changed to [loglevel:3 maxsize:10240 KB]"},
        {1, 512, "log params has been changed to [loglevel:1 maxsize:512 KB]"},
    };
    std::string before;
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.level) + "/" + std::to_string(r.size));
        Service()->OnLogUpdateParams(r.level, r.size);
        std::string text = File("update.log");
        EXPECT_EQ(Count(text, r.line), Count(before, r.line) + 1) << text;
        before = text;
    }
    // Level 1 applies: information lines no longer reach the file.
    MEDIASERVICE_LOG(E_LOG_INFO, "marker-after-level-1");
    EXPECT_EQ(File("update.log").find("marker-after-level-1"), std::string::npos);
}

// The operations trace their entry and exit on the sink of the moment.
TEST_F(LogSwitchTest, OperationsTraceEntryAndExitOnTheirSink)
{
    CMediaLogSwitch support;
    // The file opened by a switch gets that switch's exit line; trace lines need level 3.
    ASSERT_EQ(FileMode("trace.log", 3), 0);
    ASSERT_EQ(Service()->OnSupportLogSwitch(&support), 0);
    std::string text = File("trace.log");
    EXPECT_EQ(Count(text, "OnLogSwitch][Leave]"), 1u) << text;
    EXPECT_EQ(Count(text, "OnSupportLogSwitch][Enter]"), 1u) << text;
    EXPECT_EQ(Count(text, "OnSupportLogSwitch][Leave]"), 1u) << text;

    ASSERT_EQ(HostMode(), 0);
    ASSERT_EQ(Service()->OnSupportLogSwitch(&support), 0);
    std::vector<HostLine> enter = HostWith("Enter OnSupportLogSwitch");
    std::vector<HostLine> leave = HostWith("Leave OnSupportLogSwitch");
    ASSERT_EQ(enter.size(), 1u);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(enter[0].level, 7u);
    EXPECT_EQ(leave[0].level, 6u);
    EXPECT_EQ(Count(File("trace.log"), "OnSupportLogSwitch][Enter]"), 1u);
}

}  // namespace
