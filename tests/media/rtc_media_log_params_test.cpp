// The RTC media layer's log settings: where "rtc_media.log" goes, its print level, a second
// call while it is open, the switch-off, the engines' settings kept for the start, and the
// media message threads' lines in the file.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "RtcMediaLog.h"
#include "RtcMediaLogStore.h"
#include "rtc_audio_fixture.h"

namespace {

_tagMediaFullLogInfo LogInfo(const std::string &folder, uint32_t logSwitch, uint8_t level,
                             uint32_t engineLevel = 0)
{
    _tagMediaFullLogInfo info;
    memset(&info, 0, sizeof(info));
    snprintf(info.szLogPath, sizeof(info.szLogPath), "%s", folder.c_str());
    info.uiLogSwitch = logSwitch;
    info.ucLogLevel = level;
    info.uiLogMaxSizeKB = 64;
    info.uiLogFileCount = 2;
    info.iAudioLogLevel = engineLevel;
    info.iAudioMaxSize = 100 + engineLevel;
    info.iAudioTrace = -1;
    info.iVideoLogLevel = 2 * engineLevel;
    info.iVideoMaxSize = 3;
    return info;
}

tagRTC_ENGINE_LOG_STORE Store()
{
    tagRTC_ENGINE_LOG_STORE store;
    RtcMediaGetEngineLogStore(&store);
    return store;
}

class RtcMediaLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        _tagMediaFullLogInfo off = LogInfo("", 0, 0);
        (void)CMedia::SetMediaLogParams(&off);
    }
    nuvtest::ScratchDir dir_;
};

TEST_F(RtcMediaLogTest, TheLogFileIsRtcMediaLogInTheFolderGiven)
{
    ASSERT_EQ(mkdir((dir_ / "cwd").c_str(), 0700), 0);
    const struct {
        std::string folder;
        std::string stored;
        std::string file;
    } rows[] = {
        {dir_ / "plain", dir_ / "plain/", dir_ / "plain/rtc_media.log"},
        {dir_ / "slash/", dir_ / "slash/", dir_ / "slash/rtc_media.log"},
        {"", "", dir_ / "cwd/rtc_media.log"},
    };
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir((dir_ / "cwd").c_str()), 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.folder);
        _tagMediaFullLogInfo on = LogInfo(row.folder, 1, 3, 4);
        EXPECT_EQ(CMedia::SetMediaLogParams(&on), 0);
        EXPECT_NE(nuvtest::ReadFile(row.file).find("[RTCMedia]"), std::string::npos);
        tagRTC_ENGINE_LOG_STORE store = Store();
        EXPECT_EQ(std::string(store.szLogPath), row.stored);
        EXPECT_EQ(store.iAudioLogLevel, 4u);
        EXPECT_EQ(store.iAudioMaxSize, 104u);
        EXPECT_EQ(store.iAudioTrace, -1);
        EXPECT_EQ(store.iVideoLogLevel, 8u);
        EXPECT_EQ(store.iVideoMaxSize, 3u);
        // Switched off: -1 even though it closed an open log.
        _tagMediaFullLogInfo off = LogInfo(row.folder, 0, 3);
        EXPECT_EQ(CMedia::SetMediaLogParams(&off), -1);
        EXPECT_EQ(CMediaGlobal::GetMediaGlobalVar()->g_Logrid.load(), nullptr);
    }
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(CMedia::SetMediaLogParams(nullptr), -1);
}

// A level above 3 prints errors only; a second call while the log is open changes its level and
// the engines' settings; the switch-off leaves the engines' settings as they were.
TEST_F(RtcMediaLogTest, LevelsASecondCallAndTheSwitchOff)
{
    const std::string file = dir_ / "rtc_media.log";
    _tagMediaFullLogInfo on = LogInfo(dir_.Path(), 1, 7, 1);
    ASSERT_EQ(CMedia::SetMediaLogParams(&on), 0);
    RTCMEDIA_LOG(E_LOG_ERROR, "error probe 1");
    RTCMEDIA_LOG(E_LOG_INFO, "info probe 1");
    std::string text = nuvtest::ReadFile(file);
    EXPECT_NE(text.find("error probe 1"), std::string::npos);
    EXPECT_EQ(text.find("info probe 1"), std::string::npos);

    _tagMediaFullLogInfo again = LogInfo(dir_.Path(), 1, 2, 9);
    again.uiLogMaxSizeKB = 1;
    ASSERT_EQ(CMedia::SetMediaLogParams(&again), 0);
    RTCMEDIA_LOG(E_LOG_DEBUG, "debug probe 2");
    for (int i = 0; i < 20; ++i) {
        RTCMEDIA_LOG(E_LOG_INFO, "info probe 2, line %d of a few kilobytes", i);
    }
    text = nuvtest::ReadFile(file);
    EXPECT_NE(text.find("info probe 2"), std::string::npos);
    EXPECT_EQ(text.find("debug probe 2"), std::string::npos);
    EXPECT_EQ(Store().iAudioLogLevel, 9u);

    _tagMediaFullLogInfo off = LogInfo(dir_.Path(), 0, 3, 5);
    EXPECT_EQ(CMedia::SetMediaLogParams(&off), -1);
    RTCMEDIA_LOG(E_LOG_ERROR, "error probe 3");
    text = nuvtest::ReadFile(file);
    EXPECT_EQ(text.find("error probe 3"), std::string::npos);
    EXPECT_EQ(Store().iAudioLogLevel, 9u);
    // The size of the open log stayed 64 KiB: 1 KiB would have rotated it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "rtc_media_1.log"));
}

TEST_F(RtcMediaLogTest, TheMediaMessageThreadsLogIntoIt)
{
    _tagMediaFullLogInfo on = LogInfo(dir_.Path(), 1, 3);
    ASSERT_EQ(CMedia::SetMediaLogParams(&on), 0);
    {
        msgtest::Monitor monitor;
        ASSERT_TRUE(monitor.Running());
        ASSERT_EQ(rtctest::MediaMsg().Init(), 0);
        EXPECT_EQ(rtctest::MediaMsg().Finish(), 0);
    }
    const std::string text = nuvtest::ReadFile(dir_ / "rtc_media.log");
    EXPECT_NE(text.find("OSAK_MSG_Init ok"), std::string::npos) << text;
    // SetMediaLogParams traces its scope.
    EXPECT_NE(text.find("SetMediaLogParams"), std::string::npos);
}

}  // namespace
