// The media log channels: host function and file modes, the switch's steps and the size cap.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media_log.h"
#include "transport_test_util.h"

namespace {

using transport_test::HostLogged;
using transport_test::HostSink;
using transport_test::TakeHostLines;

class MediaLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (unsigned ch = 0; ch < MEDIA_LOG_BUTT; ch++) {
            MediaLogSwitch(ch, false, nullptr, 0, 0, -1, -1, nullptr, 0);
            MediaLogSwitch(ch, true, nullptr, 0, 0, -1, -1, nullptr, 0);
        }
        TakeHostLines();
    }

    static long FileSize(const std::string &path)
    {
        std::error_code ec;
        auto n = std::filesystem::file_size(path, ec);
        return ec ? -1 : static_cast<long>(n);
    }

    nuvtest::ScratchDir dir_;
};

TEST_F(MediaLogTest, IndexAboveTwoIsRefusedEverywhere)
{
    EXPECT_EQ(MediaLogSwitch(3, true, dir_.Path().c_str(), 10, 1, 2, -1, nullptr, 0), -1);
    EXPECT_EQ(MediaLogSwitch(3, false, nullptr, 0, 0, -1, -1, nullptr, 0), -1);
    EXPECT_EQ(MediaLogUpdateParams(3, 2, 10), -1);
    EXPECT_EQ(MediaLogGetHandle(3), nullptr);
    EXPECT_EQ(MediaLogGetFunc(3), nullptr);
    EXPECT_EQ(MediaLogGetMode(3), 0);
    EXPECT_EQ(MediaLogGetTag(3), nullptr);
}

TEST_F(MediaLogTest, HostModeHandsLinesToTheHostWithTagAndSyslogLevels)
{
    struct Row {
        unsigned channel;
        const char *tag;
    };
    for (Row r : {Row{0, "NuvAudio"}, Row{1, "NuvVideo"}, Row{2, "NuvVideoTrace"}}) {
        ASSERT_EQ(MediaLogSwitch(r.channel, true, nullptr, 0, 0, -1, -1, HostSink, 1), 0);
        EXPECT_EQ(MediaLogGetMode(r.channel), 1);
        EXPECT_STREQ(MediaLogGetTag(r.channel), r.tag);
        MEDIA_LOG_ERR(r.channel, "err %d", 1);
        MEDIA_LOG_WARN(r.channel, "warn %s", "x");
        MEDIA_LOG_INFO(r.channel, "info");
        MEDIA_LOG_DBG(r.channel, "debug");
        auto lines = TakeHostLines();
        ASSERT_EQ(lines.size(), 4u);
        const unsigned levels[] = {3, 4, 6, 7};
        const char *texts[] = {"err 1", "warn x", "info", "debug"};
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(lines[i].level, levels[i]);
            EXPECT_EQ(lines[i].tag, r.tag);
            EXPECT_NE(lines[i].text.find(texts[i]), std::string::npos) << lines[i].text;
            EXPECT_NE(lines[i].text.find("[TestBody:"), std::string::npos);  // the function
        }
    }
}

TEST_F(MediaLogTest, OffKeepsTheModeSoLaterLinesAreDropped)
{
    ASSERT_EQ(MediaLogSwitch(0, true, nullptr, 0, 0, -1, -1, HostSink, 1), 0);
    ASSERT_EQ(MediaLogSwitch(0, false, nullptr, 0, 0, -1, -1, nullptr, 0), 0);
    EXPECT_EQ(MediaLogGetMode(0), 1);
    EXPECT_EQ(MediaLogGetFunc(0), nullptr);
    MEDIA_LOG_ERR(0, "dropped");
    EXPECT_TRUE(TakeHostLines().empty());
}

TEST_F(MediaLogTest, FileModeWithoutDirectoryFailsAndLeavesNoLogger)
{
    ASSERT_EQ(MediaLogSwitch(1, true, nullptr, 0, 0, -1, -1, HostSink, 1), 0);
    for (const char *d : {static_cast<const char *>(nullptr), ""}) {
        EXPECT_EQ(MediaLogSwitch(1, true, d, 10, 1, 2, -1, HostSink, 0), -1);
        EXPECT_EQ(MediaLogGetMode(1), 0);
        EXPECT_EQ(MediaLogGetHandle(1), nullptr);
    }
}

TEST_F(MediaLogTest, FileModeOpensTheChannelFileAtLevelTwoByDefault)
{
    struct Row {
        unsigned channel;
        const char *file;
    };
    for (Row r : {Row{0, "ZEV_SVC_Audio.log"}, Row{1, "ZEV_SVC_Video.log"},
                  Row{2, "ZEV_SVC_Videotrace.log"}}) {
        ASSERT_EQ(MediaLogSwitch(r.channel, true, dir_.Path().c_str(), 100, 1, -1, -1, nullptr, 0),
                  0);
        ASSERT_NE(MediaLogGetHandle(r.channel), nullptr);
        MEDIA_LOG_INFO(r.channel, "info line %d", 7);
        MEDIA_LOG_DBG(r.channel, "debug line");
        std::string text = nuvtest::ReadFile(dir_ / r.file);
        EXPECT_NE(text.find("info line 7"), std::string::npos) << r.file;
        EXPECT_EQ(text.find("debug line"), std::string::npos) << r.file;
    }
}

TEST_F(MediaLogTest, TrailingSlashGivesTheSameFile)
{
    ASSERT_EQ(MediaLogSwitch(0, true, dir_.Path().c_str(), 100, 1, 2, -1, nullptr, 0), 0);
    Logrid *first = MediaLogGetHandle(0);
    ASSERT_EQ(MediaLogSwitch(0, false, nullptr, 0, 0, -1, -1, nullptr, 0), 0);
    EXPECT_EQ(MediaLogGetHandle(0), nullptr);
    std::string slashed = dir_.Path() + "/";
    ASSERT_EQ(MediaLogSwitch(0, true, slashed.c_str(), 100, 1, 2, -1, nullptr, 0), 0);
    EXPECT_EQ(MediaLogGetHandle(0), first);  // the registry's object for the same path text
    EXPECT_EQ(MediaLogGetHandle(0), Logrid_Open((dir_.Path() + "/ZEV_SVC_Audio.log").c_str()));
}

TEST_F(MediaLogTest, SwitchOnAnOpenLoggerChangesLevelAndPauseOnly)
{
    ASSERT_EQ(MediaLogSwitch(2, true, dir_.Path().c_str(), 100, 1, 2, -1, nullptr, 0), 0);
    Logrid *logger = MediaLogGetHandle(2);
    // Another folder is ignored while a logger is open: only the level and the pause apply.
    nuvtest::ScratchDir other;
    ASSERT_EQ(MediaLogSwitch(2, true, other.Path().c_str(), 100, 1, 3, -1, nullptr, 0), 0);
    EXPECT_EQ(MediaLogGetHandle(2), logger);
    MEDIA_LOG_DBG(2, "debug now");
    ASSERT_EQ(MediaLogSwitch(2, true, other.Path().c_str(), 100, 1, -1, 1, nullptr, 0), 0);
    MEDIA_LOG_ERR(2, "while paused");
    ASSERT_EQ(MediaLogSwitch(2, true, other.Path().c_str(), 100, 1, -1, 0, nullptr, 0), 0);
    MEDIA_LOG_ERR(2, "resumed");
    std::string text = nuvtest::ReadFile(dir_ / "ZEV_SVC_Videotrace.log");
    EXPECT_NE(text.find("debug now"), std::string::npos);
    EXPECT_EQ(text.find("while paused"), std::string::npos);
    EXPECT_NE(text.find("resumed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(other / "ZEV_SVC_Videotrace.log"));
}

TEST_F(MediaLogTest, UpdateOfAHostChannelOrAChannelWithoutLogger)
{
    ASSERT_EQ(MediaLogSwitch(1, true, nullptr, 0, 0, -1, -1, HostSink, 1), 0);
    EXPECT_EQ(MediaLogUpdateParams(1, 3, 20000), 0);
    EXPECT_EQ(MediaLogGetHandle(1), nullptr);
    EXPECT_EQ(MediaLogSwitch(1, true, nullptr, 0, 0, -1, -1, nullptr, 0), -1);  // back to files
    EXPECT_EQ(MediaLogUpdateParams(1, 3, 20000), -1);
}

// The update caps the size at 10240 KB: a file opened with a 1 KB limit and raised to "20000"
// grows past 10 MB minus a little without rotating and rotates once it passes 10240 KB.
TEST_F(MediaLogTest, UpdateCapsTheSizeAt10240KB)
{
    const std::string live = dir_ / "ZEV_SVC_Audio.log";
    const std::string backup = dir_ / "ZEV_SVC_Audio_1.log";
    ASSERT_EQ(MediaLogSwitch(0, true, dir_.Path().c_str(), 1, 1, -1, -1, nullptr, 0), 0);
    ASSERT_EQ(MediaLogUpdateParams(0, 2, 20000), 0);
    const std::string filler(1000, 'x');
    const long cap = 10240L * 1024;
    while (FileSize(live) < cap - 20000) {
        MEDIA_LOG_INFO(0, "%s", filler.c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(backup));
    while (FileSize(live) < cap && !std::filesystem::exists(backup)) {
        MEDIA_LOG_INFO(0, "%s", filler.c_str());
    }
    MEDIA_LOG_INFO(0, "%s", filler.c_str());
    EXPECT_TRUE(std::filesystem::exists(backup));
}

}  // namespace
