// The service side's log statement: one sink per statement, chosen from the service global.
#include <gtest/gtest.h>

#include <string>

#include "MediaServiceLog.h"
#include "RtcMediaLog.h"
#include "media_log_capture.h"
#include "nuv_test_files.h"

namespace {

int g_evaluated = 0;
int Evaluated()
{
    return ++g_evaluated;
}

// Puts the sink fields back however a test leaves them.
class MediaLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMediaServiceGlobal *g = GetMediaServiceGlobal();
        g->g_Logrid = nullptr;
        g->g_pfnLogOutput = nullptr;
        g->g_logMode = 0;
        CMediaGlobal *r = CMediaGlobal::GetMediaGlobalVar();
        r->g_Logrid = nullptr;
        r->g_pfnLogOutput = nullptr;
        r->g_logMode = 0;
    }
    void TearDown() override { SetUp(); }
};

void LogAllLevels()
{
    MEDIASERVICE_LOG(E_LOG_ERROR, "error line %d", 1);
    MEDIASERVICE_LOG(E_LOG_WARNING, "warning line %s", "two");
    MEDIASERVICE_LOG(E_LOG_INFO, "info line %u", 3u);
    MEDIASERVICE_LOG(E_LOG_DEBUG, "debug line");
}

TEST_F(MediaLogTest, WithoutSinkNothingIsFormatted)
{
    g_evaluated = 0;
    MEDIASERVICE_LOG(E_LOG_ERROR, "%d", Evaluated());
    // Mode 1 without a host function and no file logger is silent too.
    GetMediaServiceGlobal()->g_logMode = 1;
    MEDIASERVICE_LOG(E_LOG_ERROR, "%d", Evaluated());
    EXPECT_EQ(g_evaluated, 0);
}

TEST_F(MediaLogTest, HostFunctionGetsSyslogLevelsAndTag)
{
    mediatest::LogCapture log;
    LogAllLevels();
    struct {
        const char *text;
        unsigned int level;
    } const rows[] = {
        {"error line 1", 3}, {"warning line two", 4}, {"info line 3", 6}, {"debug line", 7}};
    ASSERT_EQ(log.Get().size(), 4u) << log.Dump();
    for (const auto &r : rows) {
        EXPECT_TRUE(log.Once(r.text, r.level));
        auto found = log.With(r.text);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].tag, "MediaService");
        EXPECT_NE(found[0].text.find("LogAllLevels"), std::string::npos) << found[0].text;
    }
}

TEST_F(MediaLogTest, FileLoggerGetsFileLevelsAndModule)
{
    nuvtest::ScratchDir dir;
    std::string path = dir / "service.log";
    Logrid *logger = Logrid_Open(path.c_str());
    ASSERT_NE(logger, nullptr);
    logger->SetPrintLevel(E_LOG_DEBUG);
    CMediaServiceGlobal *g = GetMediaServiceGlobal();
    g->g_Logrid = logger;
    LogAllLevels();
    // Mode 1 without a host function still writes to the file.
    g->g_logMode = 1;
    MEDIASERVICE_LOG(E_LOG_INFO, "mode one without function");
    // A host function takes over; the file sees nothing more.
    mediatest::LogCapture capture;
    MEDIASERVICE_LOG(E_LOG_INFO, "only at the host");
    EXPECT_TRUE(capture.Once("only at the host", mediatest::kInf));
    Logrid_Close(logger);

    std::string text = nuvtest::ReadFile(path);
    const char *rows[] = {
        "[Err][MediaService][media_log_test.cpp:", "[War][MediaService][media_log_test.cpp:",
        "[Inf][MediaService][media_log_test.cpp:", "[Dbg][MediaService][media_log_test.cpp:"};
    for (const char *r : rows) {
        EXPECT_NE(text.find(r), std::string::npos) << r << "\n" << text;
    }
    EXPECT_NE(text.find("LogAllLevels]error line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("debug line"), std::string::npos) << text;
    EXPECT_NE(text.find("mode one without function"), std::string::npos) << text;
    EXPECT_EQ(text.find("only at the host"), std::string::npos) << text;
}

// The RTC media layer and the message threads log through their own sink, as "RTCMedia".
TEST_F(MediaLogTest, RtcMediaStatementsUseTheirOwnSink)
{
    nuvtest::ScratchDir dir;
    Logrid *logger = Logrid_Open((dir / "rtc.log").c_str());
    ASSERT_NE(logger, nullptr);
    logger->SetPrintLevel(E_LOG_DEBUG);
    CMediaGlobal::GetMediaGlobalVar()->g_Logrid = logger;
    GetMediaServiceGlobal()->g_Logrid = nullptr;
    RTCMEDIA_LOG(E_LOG_WARNING, "rtc file line %d", 5);
    MEDIASERVICE_LOG(E_LOG_WARNING, "service line without sink");
    Logrid_Close(logger);
    CMediaGlobal::GetMediaGlobalVar()->g_Logrid = nullptr;
    std::string text = nuvtest::ReadFile(dir / "rtc.log");
    EXPECT_NE(text.find("[War][RTCMedia][media_log_test.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("rtc file line 5"), std::string::npos) << text;
    EXPECT_EQ(text.find("service line without sink"), std::string::npos) << text;

    mediatest::LogCapture log;
    RTCMEDIA_LOG(E_LOG_DEBUG, "rtc host line");
    EXPECT_TRUE(log.Once("rtc host line", mediatest::kDbg));
    EXPECT_EQ(log.With("rtc host line").at(0).tag, "RTCMedia");
}

}  // namespace
